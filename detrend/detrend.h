// One detrending pass over every series of the store: the growth curve of
// the pass's option, the positivity check, the report row, the indices in
// place, the N-year means report, the fit display and refit dialogue, and
// after the last series the curves page, the curve file and the statistics
// of the indices.
#pragma once

#include "blocks.h"

namespace tobrik {

// The curves of a pass: a matrix of the store's shape (column k series k,
// rows as in the store), filled only when option 18 > 0 or option 19 is 1
// or 3; cells without a curve value hold the missing code.
struct CurveMatrix {
  float xs[static_cast<long>(maxser) * maxlen];
  float* column(int k) { return &xs[static_cast<long>(k - 1) * maxlen]; }
  float& x(int row, int k) { return xs[static_cast<long>(k - 1) * maxlen + (row - 1)]; }
};
extern CurveMatrix pass_curves;

// Runs pass `icommands.ipass` (1: option 4, 2: option 5) over tsi1.
//   crv        out: the fitted curve of the current series (5000)
//   copy       work: the series before fitting (5000)
//   smooth     work (5000); work: work (5000)
//   first_fit  out: the start curve of options 7 and 8, else first value -999
//   coef       out: the curve parameters (7)
//   page       in: the seventh array of the series page (may be null)
//   st         out: statistics of the indices
// With the pass option -1 every series and the data set start one year
// later and the store is moved one row up (row r is again year first + r - 1).
void detrend(float* crv, float* copy, float* smooth, float* work, float* first_fit, float* coef, const int* page,
             SeriesStats& st);

// The number of threads on which a pass without the interactive dialogue
// and curve pages fits its series (0, the start value: one per CPU the
// process may use; 1: every series in turn in the pass's loop). Reports, files and
// console are the same for every number.
void set_pass_workers(int workers);

// The block length of the N-year means report for a series of n values.
int nyear_block(int n);

// The window of a running median or LOWESS fit (and the parameter of a
// relative spline) as the pass converts it for a series of n values: capped
// at n, a negative value w taken as |w| percent of n, an even median window
// reduced by 1.
int pass_window(int option, int window, int n);

// The report heading of the curve fits: the bar, the list of curve options
// and the coefficient note (the regional curve's list words the relative
// spline line its own way).
void report_curve_options(int o6, bool regional);

}  // namespace tobrik
