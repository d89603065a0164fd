// The run driver's own state: what lives for the whole run, and the per-data-
// file state that its stages share (span, working copies of the options, the
// per-year results of the latest chronology build and the work arrays).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "blocks.h"

namespace tobrik {

// Run-level state, set by the start-up questions.
struct RunState {
  std::string listname = std::string(60, ' ');  // the data-file list
  std::string runtitle = std::string(80, ' ');  // overall run title
  int count = 0;   // names counted in the list at start-up
  int nfiles = 0;  // data files whose command file was read
  int position = 0;  // running number of the list line in hand
  int finished = 0;  // data files processed to their end
  std::vector<std::string> unfinished;  // data files taken up and not finished
  std::vector<std::string> not_started;  // names of the list after a failure that ended the run
};
extern RunState runstate;

// Working copies of the option cells that the stages test, taken once the
// command file (and in batch mode the detail file) was read.
struct OptionCopies {
  int o3_1 = 0, o3_2 = 0, o4_1 = 0, o5_1 = 0, o9_1 = 0, o9_3 = 0, o10_1 = 0, o10_2 = 0;
  int o12_1 = 0, o12_2 = 0, o12_3 = 0, o12_4 = 0, o13_1 = 0, o14_1 = 0, o14_2 = 0;
  int o16_1 = 0, o16_2 = 0, o16_3 = 0, o18_1 = 0;
  int o19_1 = 0;   // option 19 for the whole data file
  int plot19 = 0;  // second copy: the plot switch of the summary pages, set anew by their step
  // The switch of the stages' own pages before the summary step (the bands,
  // the endogenous outlier counts): 1 until "n" in the menu of one of them,
  // and the later ones of the data file then stay undrawn.
  int pages = 1;
  int o20_1 = 0, o20_2 = 0, o20_3 = 0, o20_4 = 0, o20_5 = 0;
};
void take_option_copies(OptionCopies& o);

// One record of the batch detail file: identifier and the ten itab columns.
struct DetailRecord {
  std::string ident = std::string(8, ' ');
  std::array<int, 10> col = {};
};

// Per-data-file state of the stages.
struct FileState {
  std::string base;  // base name of the data file
  std::string site = std::string(8, ' ');
  std::string title = std::string(85, ' ');
  std::array<std::string, 3> savedhdr = {std::string(85, ' '), std::string(85, ' '), std::string(85, ' ')};
  int iyr1 = 0, iyr2 = 0, nyears = 0;
  float maxmean = 0;
  int ngaps = 0;
  float rbarall = -99.9f;  // no rbar until the signal statistics set it
  int first_diff_passes = 0;  // detrending passes by first differences: each moved every first year one later
  OptionCopies opt;
  std::vector<DetailRecord> detail_read;       // records of the detail file read
  std::array<int, maxser> pith = {};           // pith offsets for the regional curve
};
extern FileState filestate;

// Per-year results of the latest chronology build and the work arrays of the
// chronology stages (static storage: 5000 values each).
struct YearArrays {
  int depth[maxlen] = {};
  float err[maxlen] = {};
  float lo[maxlen] = {};
  float hi[maxlen] = {};
  char limited[maxlen] = {};  // 1: the year has limits (a limit may be 0)
  float w1[maxlen] = {}, w2[maxlen] = {}, w3[maxlen] = {}, w4[maxlen] = {}, w5[maxlen] = {};
};
extern YearArrays yr;

// The TAB between the fields of the driver's tab-separated files.
inline constexpr char tabsep = '\t';

}  // namespace tobrik
