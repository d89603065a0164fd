// Gap infilling: every missing year inside a series is estimated from the
// series' own 20-year growth curve and a stabilized robust mean chronology of
// all series.
#pragma once

namespace tobrik {

// fillin: replaces every missing year inside every series of the store `tsi1`
// (from its ify to its ily; the data set's span is itab row nc+1) by an
// estimate, so that no series holds the missing code or a value below 0
// inside its span afterwards. A value below 0, and with a transformation
// chosen (option 3 > 0) a value of 0, is missing.
//
// 1. Each series gets a growth curve: gaps of more than 20 years are first
//    bridged by the least-squares line through their up to 10 valid
//    neighbour years on each side (a flat line through a single neighbour;
//    without neighbours they are left to the spline), then `spl2w` with
//    weight 1 for values and 999 for missing years and a 20-year period.
//    With option 7 at 1 or 3 the series page is shown and another period can
//    be typed. A band-solver failure gives a flat curve at the mean of the
//    present values, with a console line naming the series.
// 2. The biweight mean of all series per year, divided by its spline of
//    N/3 years (ratio 1 for a data set under 3 years), stabilized by `stabit`
//    with 50 years, gives the chronology C.
// 3. Each missing year gets the index (C - mc)/sc si + mi, where mc, sc are
//    the mean and standard deviation of C over the series' years and mi, si
//    those of the series' indices (values / growth curve); the index is mi
//    when a standard deviation is missing or 0, and 0 when negative. The
//    index times the growth curve is stored (never below 0). Every value
//    present before the call comes back bit for bit.
//
// mask, y, ys and w are work arrays of at least maxlen values. Option 12 is
// set to 2 while the chronology is built and restored; option 2 column 2
// (plot every infilled series) is set to 0 when a page is left with "n".
void fillin(int* mask, float* y, float* ys, float* w);

}  // namespace tobrik
