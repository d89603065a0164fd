// Autoregressive filters: prewhitening (a series becomes the residuals of an
// AR model) and re-reddening (white residuals become the AR process again).
// Every filter starts its recursion from back-cast values in front of the
// first year, so no year is lost.
//
// Models are in the forecast convention: a centred value is predicted as the
// sum of phi[j-1] times the value j years earlier (phi[0] is phi(1)).
// Arrays are 0-based: position i of the documented filters is element i-1.
// Single precision throughout, sums in the documented order.
//
// Work arrays w hold lenw values and need n + ip of them: the ip back-casts
// come first, then the n working values. Callers pass arrays of
// `arwork` = maxlen + 10, so a series of maxlen years filters with order 10.
#pragma once

#include "tlimits.h"

namespace tobrik {

inline constexpr int arwork = maxlen + 10;  // length of the filters' work arrays

// bckcst(x, n, ip, phi, nbc, lenx): moves x[0..n-1] to x[nbc..nbc+n-1] and
// back-casts x[nbc-1] down to x[0] by running the model backwards in time.
// ip = 0 returns at once. lenx < nbc + n: " *** no room in array for
// backcasts ***" on the console, wait for RETURN, stop (blank text).
void bckcst(float* x, int n, int ip, const float* phi, int nbc, int lenx);

// albino(x, w, n, ip, phi, lenw): x[0..n-1] replaced by its residuals under
// the model, returned with the series mean.
void albino(float* x, float* w, int n, int ip, const float* phi, int lenw);

// albino1(x, depth, w, n, ip, phi, lenw): as albino over the years with
// depth > 0 (their mean); years of depth 0 enter at the mean and come out
// as 1.0. No year with depth: every year 1.0.
void albino1(float* x, const int* depth, float* w, int n, int ip, const float* phi, int lenw);

// commie(x, w, n, phi, ip, lenw): the model put back into x[0..n-1] (its
// mean removed, back-casts from the centred series, mean restored).
void commie(float* x, float* w, int n, const float* phi, int ip, int lenw);

// commie1(x, depth, w, n, phi, ip, lenw): as commie over the years with
// depth > 0; the others stay at the mean inside the recursion and come out
// as 1.0. No year with depth: every year 1.0.
void commie1(float* x, const int* depth, float* w, int n, const float* phi, int ip, int lenw);

// commie2(x, y, n, phi, ip, lenw): the series x, centred on 1, re-reddened
// into y[0..n-1] (y is also the work array, lenw long); x is not changed.
void commie2(const float* x, float* y, int n, const float* phi, int ip, int lenw);

// commie3(x, depth, w, n, phi, ip, lenw): commie1 over the years with a
// depth of at least 6; the other years come out as 0.0.
void commie3(float* x, const int* depth, float* w, int n, const float* phi, int ip, int lenw);

}  // namespace tobrik
