// The series transformation: natural logarithm, logarithm of the value plus
// one sixth, inverse hypersine, or a power found from the slope of each
// series' spread against its level; every transformed series is mapped back
// linearly onto its own former minimum and maximum.
//
// Index mapping: positions 1..n of the descriptions are array elements
// 0..n-1; the store, `stats` and `crn` keep their 1-based accessors.
#pragma once

#include "blocks.h"

namespace tobrik {

// Undefined statistic of a series without a spread-versus-level relation;
// the same code as an undefined moment, so the summary and the transform
// statistics page leave both out alike.
constexpr float trn_undefined = -99.0f;
static_assert(trn_undefined == undef_moment);

// Spread-versus-level pairs of the adjacent values of x(1..n): level the
// pair mean (mode 1) or the later value (mode 2), spread |x(i+1) - x(i)|;
// pairs with a level and a spread above 0 are kept as natural logarithms in
// loglev(1..m) and logspr(1..m). n below 2 gives m = 0.
void mndf(const float* x, int n, int& m, float* loglev, float* logspr, int mode);

// As mndf over the pairs whose two positions both have mask > 0.
void mndf1(const float* x, const int* mask, int n, int& m, float* loglev, float* logspr, int mode);

// The power of the spread-versus-level slope b: 1 - b, 0 below 0.05, at
// most 1.
float trn_power(float b);

// Transforms every series of the store in place by option 3 (in batch mode
// by each series' `itn`), writes the statistics table and its summary into
// the report, stores the type into `itn` (interactive runs), leaves the
// statistics in `st` (columns 1-10) and the transform statistics for the
// statistics page in rows 1..nc of `chron` columns 1-6; plots by option
// 3's plot switch and the summary-plot option. A series without a
// spread-versus-level relation (fewer than 2 pairs, no spread in the log
// levels) or without a range after transforming stays unchanged, its
// correlations, 1 - b and power -99, with a "***" line in the report.
// The summary rows and the statistics page leave every -99 out.
void trnfrm(SeriesStore& store, SeriesStats& st, ChronologyMatrix& chron);

}  // namespace tobrik
