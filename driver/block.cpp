/*
 * Describes the series store after each processing stage: a page with all series, then mean
 * correlations, a common-period analysis and a running table. stage_block does the plot first and
 * the statistics second, and both halves can be called alone. What differs between stages comes
 * from stage_rows, while the options, base name and span come from filestate. The store tsi1 is
 * shared and is changed here: the common-period step rewrites group numbers, and the plot step
 * blanks the first mean value.
 */
#include "driver/block.h"

#include <algorithm>
#include <cmath>

#include "analysis/comper.h"
#include "analysis/grouping.h"
#include "driver/setup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/crnplt3.h"

namespace tobrik {

// The rows must stand in the order of the Stage values, since stage_row uses the stage as an
// unchecked index.
const std::array<StageRow, 4> stage_rows = {{
    {"tree ring measurements", "measurements (y)", 1, true, 1, "_raw_rbar.txt",
     "|======================= raw data common period analyses ======================|",
     "calculate raw data chronology running rbar"},
    {"transformed measurements", "measurements (y)", 2, true, 2, "_trn_rbar.txt",
     "|================= transformed raw data common period analyses ================|",
     "calculate transformed data running rbar"},
    {"tree ring indices", "indices (y)", 3, true, 3, "_ind_rbar.txt",
     "|==================== detrended data common period analyses ===================|",
     "calculate standard chronology running rbar"},
    {"tree ring residuals", "indices (y)", 4, false, 4, "_res_rbar.txt",
     "|=================== prewhitened data common period analyses ==================|",
     "calculate residual chronology running rbar"},
}};

StageTables stage_tables;

namespace {

// Fw.d for the tab-separated file: a number wider than its field is written
// in full rather than as asterisks.
std::string ff_full(double v, int w, int d) {
  // A finite value that fills its field with asterisks is formatted again in 40 columns and
  // stripped of leading blanks: -1234.5678 needs ten characters, so with w = 8 and d = 4 it comes
  // out whole. Tabs separate the columns, so the extra width shifts nothing.
  std::string s = ff(v, w, d);
  if (std::isfinite(v) && !s.empty() && s[0] == '*') {
    s = ff(v, 40, d);
    s.erase(0, s.find_first_not_of(' '));
  }
  return s;
}

// Step 4: the common period. Except in the residual stage the trees are
// numbered from the saved mask and every series that does not cover the
// whole period is left out (cpa 0); the residual stage keeps the groups of
// the stage before. Then the heading and the analysis.
void common_period(Stage s) {
  const StageRow& row = stage_row(s);
  const int first = filestate.opt.o14_1, last = filestate.opt.o14_2;
  if (row.numbering) {
    commands.mask = commands.savmask;
    stc(tsi1, commands.mask);
    // Exclusion follows the numbering, so nothing stc writes can bring a short series back. For
    // the period 1900-1950 (51 years) a series of 1910-1980 covers 41 years and gets group 0.
    for (int j = 1; j <= tsi1.nc; ++j) {
      const long long cover = static_cast<long long>(std::min(tsi1.itab(j, ily), last)) -
                              std::max(tsi1.itab(j, ify), first) + 1;
      if (cover < static_cast<long long>(last) - first + 1) tsi1.itab(j, cpa) = 0;
    }
  }
  channels().write(logunits.luout, "");
  channels().write(logunits.luout, std::string(" ") + row.cp_heading);
  comper(tsi1, stats, row.cpkind, logunits.luout);
}

}  // namespace

void write_rrfile(const std::string& name, const RrSeg& seg) {
  Channels& ch = channels();
  const int unit = logunits.lufile;
  if (!ch.open(unit, name, OpenStatus::fresh)) {
    con().put(" *** the running rbar file cannot be created: " + name);
    return;
  }
  ch.write(unit, "year\tcorrs\trbar\tsdev\tserr\teps \tcores");
  // Rows count from 1; a table with nwin 0 leaves a file with the heading line alone.
  for (int r = 1; r <= seg.nwin; ++r) {
    ch.write(unit, ff_full(seg(r, rr_year), 7, 0) + "\t" + ff_full(seg(r, rr_corrs), 7, 0) + "\t" +
                       ff_full(seg(r, rr_rbar), 8, 4) + "\t" + ff_full(seg(r, rr_sdev), 8, 4) + "\t" +
                       ff_full(seg(r, rr_serr), 8, 4) + "\t" + ff_full(seg(r, rr_eps), 8, 4) + "\t" +
                       ff_full(seg(r, rr_nss), 7, 2));
  }
  ch.close(unit);
}

void stage_allplot(Stage s) {
  const OptionCopies& o = filestate.opt;
  if ((o.o19_1 == 1 || o.o19_1 == 3) && o.o12_1 == 0) {
    // The value is written into the shared store and is not put back here.
    tsi1.tsmean[0] = missing;  // no mean line on the page
    const StageRow& row = stage_row(s);
    crnplt3(row.title, "years", row.ylabel, row.apkind);
  }
}

void stage_analysis(Stage s) {
  if (tsi1.nc <= 1) return;
  const StageRow& row = stage_row(s);
  const OptionCopies& o = filestate.opt;

  rbar(tsi1, logunits.luout, filestate.rbarall);

  if (o.o14_1 != 0 && o.o14_2 != 0) common_period(s);

  const int w = o.o16_1;
  const int nyears = filestate.nyears;
  // The span must exceed twice the window: with w = 50, 101 years give a table and 100 give the
  // note. In the note branch the stage's table is not touched, so its old row count stands until
  // reset() clears it.
  if (w > 0 && static_cast<long long>(nyears) > 2LL * w) {
    con().blank_line();
    con().put(std::string(" ") + row.rr_text);
    RrSeg& seg = stage_tables.table(s);
    runr(tsi1, nyears, seg);
    stage_tables.latest = static_cast<int>(s);
    write_rrfile(output_name(filestate.base, row.suffix), seg);
  } else if (w > 0) {
    const std::string l1 = "no running rbar segments calculated: total chronology";
    const std::string l2 = "length less then 2x the running window width: " + fi(w, 4);
    Channels& ch = channels();
    ch.write(logunits.luout, "");
    ch.write(logunits.luout, std::string(14, ' ') + l1);
    ch.write(logunits.luout, std::string(15, ' ') + l2);
    con().blank_line();
    con().put(" " + l1);
    con().put("  " + l2);
  }
}

void stage_block(Stage s) {
  // The plot does not test the number of series, so a store with a single series can still get its
  // page.
  stage_allplot(s);
  stage_analysis(s);
}

}  // namespace tobrik
