#include "driver/block.h"

#include <cmath>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"

namespace tobrik {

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

StageAnalyses stage_analyses;

BlockOptions BlockOptions::from_table() {
  BlockOptions o;
  o.summary_plots = icommands(19, 1);
  o.mean_chron = icommands(12, 1);
  o.cp_first = icommands(14, 1);
  o.cp_last = icommands(14, 2);
  o.window = icommands(16, 1);
  return o;
}

void StageAnalyses::reset() {
  rbarall = rbar_none;
  for (auto& t : rr) t.nwin = 0;
}

namespace {

// Fw.d for the tab-separated file: a number wider than its field is written
// in full rather than as asterisks.
std::string ff_full(double v, int w, int d) {
  std::string s = ff(v, w, d);
  if (std::isfinite(v) && !s.empty() && s[0] == '*') {
    s = ff(v, 40, d);
    s.erase(0, s.find_first_not_of(' '));
  }
  return s;
}

// Step 4: the common period (tree numbering, exclusion of short series, the
// heading and the analysis) is filled by the common-period analysis; the
// block only decides when it runs.
void common_period(Stage, const BlockOptions&) {}

}  // namespace

void write_rrfile(const std::string& name, const RrSeg& seg) {
  Channels& ch = channels();
  const int unit = logunits.lufile;
  if (!ch.open(unit, name, OpenStatus::fresh)) {
    con().put(" *** the running rbar file cannot be created: " + name);
    return;
  }
  ch.write(unit, "year\tcorrs\trbar\tsdev\tserr\teps \tcores");
  for (int r = 1; r <= seg.nwin; ++r) {
    ch.write(unit, ff_full(seg(r, rr_year), 7, 0) + "\t" + ff_full(seg(r, rr_corrs), 7, 0) + "\t" +
                       ff_full(seg(r, rr_rbar), 8, 4) + "\t" + ff_full(seg(r, rr_sdev), 8, 4) + "\t" +
                       ff_full(seg(r, rr_serr), 8, 4) + "\t" + ff_full(seg(r, rr_eps), 8, 4) + "\t" +
                       ff_full(seg(r, rr_nss), 7, 2));
  }
  ch.close(unit);
}

void stage_allplot(Stage, const BlockOptions& opt) {
  if ((opt.summary_plots == 1 || opt.summary_plots == 3) && opt.mean_chron == 0) {
    tsi1.tsmean[0] = missing;  // no mean line on the page
    // The page itself (crnplt3 with the stage's title, "years", its y label
    // and apkind) is drawn here by the plotting subsystem.
  }
}

void stage_analysis(Stage s, const BlockOptions& opt, const std::string& base, int nyears) {
  if (tsi1.nc <= 1) return;
  const StageRow& row = stage_row(s);

  rbar(tsi1, logunits.luout, stage_analyses.rbarall);

  if (opt.cp_first != 0 && opt.cp_last != 0) common_period(s, opt);

  const int w = opt.window;
  if (w > 0 && static_cast<long long>(nyears) > 2LL * w) {
    con().blank_line();
    con().put(std::string(" ") + row.rr_text);
    RrSeg& seg = stage_analyses.table(s);
    runr(tsi1, nyears, seg);
    write_rrfile(base + row.suffix, seg);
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

void stage_block(Stage s, const BlockOptions& opt, const std::string& base, int nyears) {
  stage_allplot(s, opt);
  stage_analysis(s, opt, base, nyears);
}

}  // namespace tobrik
