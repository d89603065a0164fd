// Moments, medians and sorting and the exact percent helper.
//
// Calling conventions shared by every kernel of series/:
//   - Arrays are plain pointers to 0-based storage: element j of the documented
//     1-based description is x[j-1]. n is the number of elements used.
//   - Masks are `const int*` of n flags; a position is valid when mask[i] > 0.
//   - Scalar results are returned through references, in the documented order.
//   - All arithmetic is single precision with sums in index order, as the
//     documented method says; undefined statistics are `undef_moment` (-99, tlimits.h).
//   - Nothing is allocated; no result survives from one call to the next.
#pragma once

#include "tlimits.h"

namespace tobrik {

// moment(x, n, ave, adev, sdev, var, skew, curt, sens, ac1)
// Mean, mean absolute deviation, standard deviation and variance (divisor
// n-1), small-sample corrected skewness and kurtosis (no 3 subtracted), mean
// sensitivity (divisor n-1) and lag-1 autocorrelation (divisor n) of x[0..n-1].
//   n = 0: all eight -99.  n = 1: all but ave -99.
//   variance <= 0: sdev, skew, curt and ac1 are -99 (ave, adev, var, sens kept).
// x is read only (never modified, not even in its last bit).
void moment(const float* x, int n, float& ave, float& adev, float& sdev, float& var, float& skew,
            float& curt, float& sens, float& ac1);

// moment1(x, mask, n, ave, adev, sdev, var, skew, curt, sens, ac1)
// As `moment` over the c positions with mask > 0 (c replaces n everywhere).
// Mean sensitivity is divided by P, the number of adjacent valid pairs (j and
// j+1 both valid), ac1 by the number of such pairs.
// Defined here for the cases the documented method leaves open:
//   c = 0: all eight -99 (also for n = 0).   c = 1: all but ave -99.
//   P = 0 (no two valid positions adjacent): sens = -99 and ac1 = -99.
void moment1(const float* x, const int* mask, int n, float& ave, float& adev, float& sdev,
             float& var, float& skew, float& curt, float& sens, float& ac1);

// mfs(x, n, median, uhinge, lhinge, hspread, xmin, xmax)
// Five-number summary. x[0..n-1] is sorted ascending in place (qcksrt).
// Hinges are those of the exploratory five-number summary (n = 5: x(2), x(4)).
// n < 1 (not defined by the documented method): all six outputs -99, x untouched.
void mfs(float* x, int n, float& median, float& uhinge, float& lhinge, float& hspread,
         float& xmin, float& xmax);

// mfs1(x, work, mask, n, median, uhinge, lhinge, hspread, xmin, xmax)
// As `mfs` over the valid positions: the valid values are copied in index
// order into work[0..c-1] and sorted there; x is not changed. work must hold
// at least n values. c = 0: all six outputs -99.
void mfs1(const float* x, float* work, const int* mask, int n, float& median, float& uhinge,
          float& lhinge, float& hspread, float& xmin, float& xmax);

// qcksrt(n, arr): arr[0..n-1] sorted ascending in place (quicksort with the
// documented pseudo-random pivot, explicit stack, insertion sort for ranges of
// at most 7 elements). n <= 1 leaves arr unchanged.
void qcksrt(int n, float* arr);

// The exact percent of a length: (n * |w|) / 100 in integer arithmetic
// (truncating). Every percent window or stiffness of the program goes through
// it (spline periods below -9, variance-stabilization stiffness, running
// median and LOWESS windows, regional-curve windows): the single-precision
// product of the documented form comes out one short for some pairs
// (53 % of 100 gives 52 there, 53 here). The product is formed in 64 bits.
int pct_of(int n, int w);

}  // namespace tobrik
