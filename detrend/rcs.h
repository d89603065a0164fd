// Regional curve standardization: every series aligned by cambial age
// (pith offset + ring number), the aligned series averaged into one regional
// mean by age, one growth curve (the regional curve, option 5's code) fitted
// to that mean, and every series divided by (or differenced from) the curve at
// its own ages, then put back on its calendar years.
#pragma once

#include <string>

namespace tobrik {

// The pass over the series store (tsi1), run in place of the first detrending
// pass when option 4 is -2. Arrays hold age rows 1..L as elements 0..L-1.
//   curve   out: the regional curve (maxlen values)
//   depth   out: series by age row (from the chronology builder)
//   maxmean in: largest series mean, for the builder's bar scale
//   pith    out: the pith offsets of series 1..nc (at least nc values)
//   title   in/out: the data title (" age-aligned rcs chronology" label)
//   err, lo, hi  out: standard errors and bootstrap limits of the mean by age
//   pages   in/out: the page switch of the band page (0: not drawn; "n" in
//           its menu sets it to 0), shared with the caller's other pages
// On return the store holds the indices by calendar year; itab keeps the
// calendar first and last years, yfp the offsets, idt -2, row nc+2 the age
// span; tsmean the index of the regional mean; crn columns 2, 3 and 8-12 the
// results by age row (crn column 1 is not touched); stats the statistics of
// the indices. Writes the regional curve's files, records, report tables and
// pages. Bad pith offsets stop the program; a negative curve that is kept
// ends the data file.
void rcs(float* curve, int* depth, float maxmean, int* pith, std::string& title, float* err, float* lo, float* hi,
         int& pages);

}  // namespace tobrik
