// Reading a data set into the series store `tsi1`, with the first section
// of the report: the header lines, the missing-value scan of every series,
// the per-series statistics and their summary.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "blocks.h"

namespace tobrik {

// What became of each series position of the data file in the last read.
enum class SeriesFate : std::int8_t {
  kept,     // stored as series `kept_as` of the store
  dropped,  // left out by its use flag (icu = 0) in a batch run
  skipped,  // no values, or none valid under the missing rule (named on the
            // console and in the reading section)
};

struct SeriesPosition {
  SeriesFate fate = SeriesFate::skipped;
  int kept_as = 0;                   // the series number in the store (fate kept)
  std::string name = std::string(8, ' ');
  int first = 0, last = 0;           // the years as read (last = first + n - 1)
};

struct ReadPositions {
  int npos = 0;  // series positions read from the data file
  std::array<SeriesPosition, maxser> at;
  SeriesPosition& operator()(int p) { return at[p - 1]; }  // p = 1..npos
  const SeriesPosition& operator()(int p) const { return at[p - 1]; }
};
extern ReadPositions read_positions;

// Reads every series of the data file open on channel `ludata` with the
// reader that `commands.skind` selects ("mr", "ir", "cr", "cd", either case),
// keeping in a batch run (`commands.batchmode` y or Y) only the positions whose
// use flag itab(p, icu) is 1. Fills x, itab, ident and nc of the store s;
// stats columns 1..7 (per series, then with two or more series the summary in
// rows 1..8); maxmean; ngaps (series with missing values); title (85). `site`
// is the 8-character name buffer. work and mask are scratch of maxlen values
// (maxlen <= 5000, maxser <= 1500). Writes to the report (`luout`), with the
// reader's notes on damaged lines after each series' read and every skipped
// series named, and the console; its documented failures stop the program. The data set's span
// (itab row nc+1) is the smallest first and the largest last year kept.
void trread(SeriesStore& s, float* work, int* mask, std::string& site, int maxlen, int maxser,
            std::string& title, float& maxmean, SeriesStats& st, int& ngaps);

}  // namespace tobrik
