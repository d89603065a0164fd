// The stage analysis block: after the raw, transformed, detrended and
// residual stages the run driver describes the series of the store as they
// then stand: the all-series plot, the all-series rbar, the common-period
// analysis and the running rbar with its tab-separated file.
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

// The run driver's working copies of the options the block tests.
struct BlockOptions {
  int summary_plots = 0;  // option 19 (first copy)
  int mean_chron = 0;     // option 12
  int cp_first = 0;       // option 14: first and last year of the common period
  int cp_last = 0;
  int window = 0;         // option 16: running-rbar window in years
  // The copies as the option table holds them.
  static BlockOptions from_table();
};

// What the block leaves for the rest of the data file: the latest all-series
// rbar (handed to the chronology builder) and one running-rbar table per
// stage, each with its own row count (read by the summary pages).
struct StageAnalyses {
  float rbarall = rbar_none;
  std::array<RrSeg, 4> rr;
  RrSeg& table(Stage s) { return rr[static_cast<int>(s)]; }
  // Empties every table and sets rbarall to rbar_none; the run driver calls
  // it at the start of every data file.
  void reset();
};

extern StageAnalyses stage_analyses;

// The whole block of a stage (steps 1-6). `base` is the data file's base
// name, `nyears` the years of the data set.
void stage_block(Stage s, const BlockOptions& opt, const std::string& base, int nyears);

// Step 1 alone: the all-series plot, when option 19 is 1 or 3 and no mean
// chronology is built. The detrending stage calls it after each pass.
void stage_allplot(Stage s, const BlockOptions& opt);

// Steps 2-6 alone: rbar, common period, running rbar and its file, when the
// store holds more than one series. The detrending stage calls it once after
// all passes.
void stage_analysis(Stage s, const BlockOptions& opt, const std::string& base, int nyears);

// Writes the running-rbar table to the tab-separated file `name` (created
// fresh on channel lufile, closed and kept): a heading line and rows 1..nwin.
void write_rrfile(const std::string& name, const RrSeg& seg);

}  // namespace tobrik
