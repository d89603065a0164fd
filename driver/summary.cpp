// The summary step of a data file: the chronology pages, the segment length
// and tree age page, the running-rbar pages of the stages, and the power
// spectra of the std, res and tob chronologies with their file and page.
#include <string>

#include "analysis/blackman_tukey.h"
#include "blocks.h"
#include "driver/block.h"
#include "driver/stages.h"
#include "driver/state.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "series/spline.h"

namespace tobrik {

namespace {

constexpr int chron_period_div = 10;  // chronology pages: spline period nyears / 10
constexpr int seg_period_div = 3;     // segment length page: nyears / 3
constexpr int spectra_first_col = 5;  // std, then res and tob
constexpr int spectra_count = 3;

bool plotting(int w) { return w == 2 || w == 3; }

// The smoothed curve of a page: the spline, or the column itself where the
// period is 0 or the spline could not be fitted.
void smooth(int n, const float* y, float* ys, int period) {
  if (n < 1) return;
  if (period <= 0) {
    for (int i = 0; i < n; ++i) ys[i] = y[i];
    return;
  }
  spline_or_input(n, y, ys, period);
}

// One page of two chronologies (or segment length and age) with their curves.
void pair_page(int col1, int col2, int period, int psub, const char* t1, const char* t2, const char* ylab,
               const char* zlab, int pkind, int& w) {
  const int n = filestate.nyears;
  smooth(n, tsi2.column(col1), yr.w1, period);
  smooth(n, tsi2.column(col2), yr.w2, period);
  year_page(tsi2.column(col1), yr.w1, yr.w3, tsi2.column(col2), yr.w2, yr.w4, yr.depth, n, filestate.iyr1, psub,
            commands.fname, t1, t2, "years", ylab, "years", zlab, pkind, w);
}

struct RrPage {
  Stage stage;
  const char* label;   // first title, then window and overlap
  const char* title2;
  int psub;
};

void running_rbar_page(const RrPage& p, int& w) {
  const RrSeg& seg = stage_tables.table(p.stage);
  // Only a table computed in this data file, with its own row count.
  if (seg.nwin < 1) return;
  const OptionCopies& o = filestate.opt;
  std::string title = fixlen(std::string(p.label) + " " + fi(o.o16_1, 4) + fi(o.o16_2, 4), 85);
  year_page(seg.column(rr_rbar), seg.column(rr_year), yr.w3, seg.column(rr_eps), seg.column(rr_serr), yr.w4,
            yr.depth, seg.nwin, static_cast<int>(seg(1, rr_year)), p.psub, commands.fname, title, p.title2, "years",
            "rbar (y)", "years", "eps (z)", 5, w);
}

void no_running_rbar(const char* why) {
  con().blank_line();
  con().put(" *** no running rbar plotted ***");
  con().put(std::string(" ") + why);
}

}  // namespace

void stage_summary_plots_spectra() {
  OptionCopies& o = filestate.opt;
  const int v = o.o19_1;
  int& w = o.plot19;
  const int n = filestate.nyears;
  w = v;

  if (plotting(w) && o.o12_1 != 0)
    pair_page(4, 5, n / chron_period_div, 1, " raw ring width chronology", " standard chronology",
              "measurements (y)", "indices (z)", 3, w);

  if (o.o4_1 != 0 && o.o12_1 != 0) {
    if (o.o9_1 != 0) {
      if (w < v) w = 0;
      else if (plotting(w))
        pair_page(6, 7, n / chron_period_div, 2, " residual chronology", " tobrik chronology", "indices (y)",
                  "indices (z)", 3, w);
    }
    sfreq(maxlen, tsi2.column(1), n, spectra_count, spectra_first_col, v, commands.fname, logunits.lufile);
  }
  if (v > w) w = 0;

  const int nwin = stage_tables.latest_nwin();
  if (plotting(w) && o.o12_1 != 0 && tsi1.nc > 1 && nwin > 0)
    pair_page(2, 3, n / seg_period_div, 1, " mean segment length", " mean tree age", "segment length (y)",
              "tree age (z)", 4, w);
  if (v > w) w = 0;

  if (w < 2 && o.o16_3 > 0) w = 2;
  if (!plotting(w)) return;
  if (tsi1.nc == 1) {
    no_running_rbar("*** only 1 series processed ***");
    return;
  }
  if (nwin < 2) {
    no_running_rbar("*** number of segments is 1 ***");
    return;
  }
  if (v > w) w = 0;
  if (!plotting(w)) return;
  // Drawn one after the other, without testing the switch between them.
  running_rbar_page({Stage::raw, " raw running rbar,", " raw running eps", 3}, w);
  if (o.o3_1 > 0)
    running_rbar_page({Stage::transformed, " transform running rbar,", " transform running eps", 4}, w);
  if (o.o4_1 == 0) return;
  running_rbar_page({Stage::detrended, " detrend running rbar,", " detrend running eps", 5}, w);
  if (o.o9_1 != 0)
    running_rbar_page({Stage::residual, " residual running rbar,", " residual series running eps", 6}, w);
}

}  // namespace tobrik
