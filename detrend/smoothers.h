// Robust growth-curve smoothers on unit-spaced positions t = 1..n: the
// repeated running median and LOWESS, with the descending `rank`.
//
// Index mapping: positions 1..n of the descriptions are array elements
// 0..n-1; the window bounds nleft and nright of `lowest` stay 1-based.
#pragma once

namespace tobrik {

// Error codes of the median smoothers.
constexpr int median_ok = 0;
constexpr int median_bad_length = 1;   // n below the window or above maxlen
constexpr int median_bad_window = 2;   // window below 1 or above maxlen
constexpr int median_even_window = 3;  // window even (msmoor: not a positive odd number)
constexpr int median_no_convergence = 20;

// One running median of odd width w = 2k + 1: y(m) is the median of
// x(m-k..m+k) for m = k+1..n-k; the first and last k values take the nearest
// full-window median. work holds the window (at least w values). A bad n or
// w prints " input error N in msmoo.", pauses and returns without writing y.
// The windows slide through a double heap, O(n log w).
void msmoo(const float* x, float* y, float* work, int n, int w, int pass, int& ierr, int maxlen);

// Repeated running median (Tukey): msmoo until a pass no longer changes the
// values (sum of absolute changes below 1e-6), at most 10 passes. An even w
// is reduced by 1 and written back. x is overwritten by the intermediate
// smooths. ierr as above, 10 + the code of a failing msmoo, 20 without
// convergence (y then holds the tenth smooth).
void msmoor(float* x, float* y, float* work, int n, int& w, int& passes, int& ierr, int maxlen);

// LOWESS (Cleveland 1979): locally weighted straight lines with tricube
// weights over ns = max(min(int(f n), n), 2) neighbours, two robustness
// iterations with bisquare weights, no skipping of points. n < 2 copies
// y(1). At most maxlen values.
void lowess(const float* y, float* ys, int n, float f);
// The same with the number of points per local fit given directly
// (clamped to 2..n).
void lowess_points(const float* y, float* ys, int n, int ns);

// The local weighted fit of LOWESS at abscissa xs over the window
// [nleft, nright] (1-based): ys the fitted value, w the local weights, rw the
// robustness weights used when userw is true; ok false when every weight is 0.
void lowest(const float* x, const float* y, int n, float xs, float& ys, int nleft, int nright,
            float* w, bool userw, const float* rw, bool& ok);

// a(1..n) into descending order by repeated selection of the largest
// remaining value (the first one on ties).
void rank(float* a, int n);

}  // namespace tobrik
