// The stage analysis block: after the raw, transformed, detrended and
// residual stages the run driver describes the series of the store as they
// then stand: the all-series plot, the all-series rbar (kept in
// filestate.rbarall), the common-period analysis and the running rbar with
// its tab-separated file. The block reads the option working copies, the
// base name and the span from `filestate`.
#pragma once

#include <array>
#include <string>

#include "analysis/rbar.h"
#include "analysis/runr.h"

namespace tobrik {

enum class Stage : int { raw = 0, transformed = 1, detrended = 2, residual = 3 };

// What differs between the stages.
struct StageRow {
  const char* title;       // all-series plot title
  const char* ylabel;      // its y label
  int apkind;              // its page kind
  bool numbering;          // trees numbered and short series excluded before the common period
  int cpkind;              // stage code of the common-period analysis
  const char* suffix;      // running-rbar file: base name + suffix
  const char* cp_heading;  // common-period heading of the report
  const char* rr_text;     // console text before the running rbar
};

extern const std::array<StageRow, 4> stage_rows;

inline const StageRow& stage_row(Stage s) { return stage_rows[static_cast<int>(s)]; }

// The running-rbar tables of the four stages, each with its own row count,
// kept for the summary pages of the data file.
struct StageTables {
  std::array<RrSeg, 4> rr;
  RrSeg& table(Stage s) { return rr[static_cast<int>(s)]; }
  const RrSeg& table(Stage s) const { return rr[static_cast<int>(s)]; }
  // Empties every table; the run driver calls it at the start of every data file.
  void reset() {
    for (auto& t : rr) t.nwin = 0;
  }
};

extern StageTables stage_tables;

// The whole block of a stage (steps 1-6).
void stage_block(Stage s);

// Step 1 alone: the all-series page, when option 19 is 1 or 3 and no mean
// chronology is built (the mean line is switched off first). The detrending
// stage calls it after each pass, and not for regional curve standardization.
void stage_allplot(Stage s);

// Steps 2-6 alone, only when the store holds more than one series: rbar,
// common period (when both years of option 14 are set), running rbar and its
// file (window w > 0 and nyears > 2w; for w > 0 otherwise a two-line note).
// The detrending stage calls it once after all passes.
void stage_analysis(Stage s);

// Writes the running-rbar table to the tab-separated file `name` (created
// fresh on channel lufile, closed and kept): a heading line and rows 1..nwin.
void write_rrfile(const std::string& name, const RrSeg& seg);

}  // namespace tobrik
