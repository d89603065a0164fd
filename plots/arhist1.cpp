/*
 * Draws four bar panels, two by two, from one table of lag coefficients. arhist1 checks its input,
 * hands its arguments to a static page object and passes control to page_cycle; setup unpacks the
 * table and fixes the axis limits, and panels draws from those copies. Setup has to run first,
 * since bar heights, lags, title and the constant band width are computed there.
 */
#include "plots/arhist1.h"

#include <array>
#include <cmath>
#include <string>

#include "plots/plplib.h"
#include "plots/style.h"
#include "series/text.h"
#include "platform/fields.h"

namespace tobrik {

namespace {

constexpr int nlag = 11;

constexpr std::string_view box_lines[] = {
    "|************* plot options menu ***************|",
    "| replot             [0] line color         [4] |",
    "| background color   [1] bar fill  color    [5] |",
    "| frame color        [2] curve style        [6] |",
    "| text color         [3] curve width        [7] |",
    "|                                               |",
    "|              reset options  [99]              |",
    "|-----------------------------------------------|",
    "|             [s]ave   <[c]ontinue>             |",
    "|_______________________________________________|",
};

struct PanelSpec {
  std::array<double, 4> viewport;
  const char* xlabel;
  const char* title;
  int band;  // 0 none, 1 Bartlett, 2 constant
};

constexpr PanelSpec panel_specs[4] = {
    {{0.2, 0.9, 0.1, 0.75}, "    ", "autocorrelations", 1},
    {{0.2, 0.9, 0.1, 0.75}, "    ", " partial autocorrelations", 2},
    {{0.2, 0.9, 0.2, 0.85}, "lags", "autoregressive model", 0},
    {{0.2, 0.9, 0.2, 0.85}, "lags", "impulse response function", 0},
};

struct ArPage final : PlotPage {
  const float* table = nullptr;
  int nrow = nlag, nobs = 0;
  std::string_view fname;

  std::array<std::array<float, nlag>, 4> v{};
  std::array<float, nlag> lag{};
  float b = 0.0f;
  std::string title;

  void setup(PlotStyle& s) override {
    for (int r = 0; r < nlag; ++r) {
      lag[r] = static_cast<float>(r);
      // The table is stored by column, so row r of column c sits at c * nrow + r: with nrow 11,
      // lag 3 of column 2 is element 25. A larger nrow changes the stride, and rows past the
      // eleventh are skipped.
      for (int c = 0; c < 4; ++c) v[c][r] = table[c * nrow + r];
    }
    // 400 observations give 2 / 20 = 0.1; a count of zero or less gives 0, which puts both band
    // lines on the zero line.
    b = nobs > 0 ? 2.0f / std::sqrt(static_cast<float>(nobs)) : 0.0f;
    title = fixlen(trimmed(fname) + " Pooled Autoregression", 65);
    lalign(title);
    s.icol[0] = 1;
    s.icol[1] = 9;
    s.xtick = 1.0f;
    s.ytick = 0.5f;
    s.nxsub = s.nysub = 0;
    s.xmin = 0.0f;
    s.xmax = 10.5f;
    s.ymin = -0.5f;
    s.ymax = 1.0f;
  }

  void panels(PlotStyle& s) override {
    PlotBackend& pl = plib();
    pl.vpor(0.1, 0.9, 0.1, 0.9);
    pl.col0(s.itxcol);
    pl.lab("    ", "    ", trimmed(title));
    pl.ssub(2, 2);
    for (int p = 0; p < 4; ++p) {
      const PanelSpec& ps = panel_specs[p];
      pl.adv(0);
      pl.vpor(ps.viewport[0], ps.viewport[1], ps.viewport[2], ps.viewport[3]);
      pl.wind(s.xmin, s.xmax, s.ymin, s.ymax);
      pl.col0(s.ifrcol);
      pl.axes(s.xmin, s.ymin, "abitnr", s.xtick, s.nxsub, "abinstv", s.ytick, s.nysub);
      pl.col0(s.itxcol);
      pl.lab(ps.xlabel, "coeffs", ps.title);
      pl.psty(3);
      pl.col0(s.icol[1]);
      for (int k = 0; k < nlag; ++k) {
        // Lag 3 covers 2.65 to 3.4; lag 0 is cut at 0, where the x axis starts.
        const float a = k == 0 ? 0.0f : static_cast<float>(k) - 0.35f;
        const float c = static_cast<float>(k) + 0.4f;
        const float bx[4] = {a, a, c, c};
        const float by[4] = {0.0f, v[p][k], v[p][k], 0.0f};
        pl.fill(4, bx, by);
        pl.line(4, bx, by);
      }
      if (ps.band != 0) {
        float up[nlag - 1], lo[nlag - 1];
        float sum = 0.0f;
        for (int k = 1; k < nlag; ++k) {
          float w = b;
          // The Bartlett width at lag k uses the squared autocorrelations of lags 1 to k - 1, so
          // the sum must grow in lag order and lag 1 keeps the plain b. With 100 observations and
          // 0.5 at lag 1, lag 2 gets 2 * sqrt(1.5) / 10, about 0.245.
          if (ps.band == 1 && k > 1 && nobs > 0) {
            sum = sum + v[0][k - 1] * v[0][k - 1];
            w = 2.0f * std::sqrt(1.0f + 2.0f * sum) / std::sqrt(static_cast<float>(nobs));
          }
          up[k - 1] = w;
          lo[k - 1] = -w;
        }
        pl.col0(s.icol[0]);
        pl.width(s.lsty[1]);
        pl.lsty(s.lsty[0]);
        // The band arrays begin at lag 1, hence the offset into lag.
        pl.line(nlag - 1, lag.data() + 1, up);
        pl.line(nlag - 1, lag.data() + 1, lo);
        pl.col0(15);
        pl.width(1);
        pl.lsty(1);
      }
      const std::array<float, nlag> zero{};
      pl.line(nlag, lag.data(), zero.data());
    }
  }
};

}  // namespace

void arhist1(const float* table, int nrow, int /*ip*/, std::string_view fname, int nobs, int /*plotopt*/) {
  static ArPage page;
  static PlotStyle style;
  // setup reads eleven rows from each column, so a shorter table is refused before the page is
  // touched.
  if (!table || nrow < nlag) return;
  page.table = table;
  page.nrow = nrow;
  page.nobs = nobs;
  page.fname = fname;
  page_cycle(style, page, MenuBox{box_lines, 7, "Unknown option {} re-enter a valid choise"});
}

}  // namespace tobrik
