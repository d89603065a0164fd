// The growth-curve fit by detrending option code, and the simple curves:
// the negative exponential, the least-squares line and the mean.
//
// Every family fits against the positions t = 1..n of the series. Index
// mapping: position t and coef(k) of the descriptions are y[t-1] and
// coef[k-1] here.
//
// Option codes: 1, 2 negative exponential (fallbacks 4, 5, 6); 3 general
// negative exponential (fallback 4); 4 line; 5 falling line (fallback 6);
// 6 mean; 7 Hugershoff; 8 general exponential; -1 first differences;
// -3 repeated running median; -4 LOWESS; -5 super smoother; -6 age-dependent
// spline; above 9 a smoothing spline of that period; below -9 a smoothing
// spline of |code| percent of n. Any other code is a failed fit: the mean,
// 6 recorded.
#pragma once

#include <string>

namespace tobrik {

// coef: (1) a, (2) b, (3) c, (5) d, (6) pith offset or iterations, (7) code
// or sum; (4) is never set. See detrend1.
constexpr int ncoef = 7;

// Fits the curve of `option` to y(1..n).
//   curve   out: curve(1..N) (curve(1..n) for the smoothers); spline failure
//           codes -9998 and -9999 in curve(1) are passed on.
//   work1   work: positions or a copy of y.
//   work2   work; after 7 and 8 the start curve of the fit.
//   n       in/out: reduced by one for -1 (first differences), whose
//           differences replace y(2..n) and y(1) becomes -9.99.
//   coef    out: the curve parameters (all 0 first).
//   option  in/out: replaced by the code used after a fallback.
//   param   in/out: window, alpha or stiffness; for -3 the running-median
//           width actually used is written back (at least 3, at most n,
//           odd).
//   opt4    the run's first-detrending option (-2 in a regional curve run).
// Returns the stiffness put in place of an age-dependent stiffness below 1
// (20, or 10 in a regional curve run), so that the caller can say so once;
// 0 otherwise.
int detrend1(float* y, float* curve, float* work1, float* work2, int N, int& n, float* coef, int& option,
             int maxlen, int maxser, int& param, int opt4);

// Least-squares negative exponential a exp(-b t) + k by a line search on b
// (the linear a and k solved at every trial rate). On failure coef(2) and
// curve(1) are -999; otherwise coef (1) a, (2) b (0 when k > 9999, a <= 0
// or b < 0), (5) k, (6) iterations, (7) sum of y, and curve(1..N).
void curve(int N, int n, const float* y, float* crv, float* coef);

// Least-squares line of y(1..n) on t: slope and intercept; line(1..N) when
// N > 0. One value (or none) gives slope 0 through the mean.
void trend(int N, int n, const float* y, float* line, float& slope, float& intercept);

// Arithmetic mean of x(1..n), summed in single precision. n <= 0 stops the
// program after "error in xmean: n=0".
void xmean(const float* x, int n, float& mean);

// The value of a curve that is not positive, for the "growth curve goes
// negative!" lines: 7 columns with 3 decimals, or, for a negative value that
// would read as 0.000 there, the E form that shows it (-0.420E-03).
std::string not_positive_text(float v);

// A fitted coefficient in the 12 columns of the curve tables (F12.6). A
// least-squares Hugershoff or general exponential fit can pair a tiny or a
// huge a with its exponent and offset; such a value, which F12.6 would show
// as zeros or asterisks, is written in E form (E12.4) in the same columns.
std::string coefficient_text(float v);

}  // namespace tobrik
