// Autocorrelation and Burg AR with AICc order selection (Part 1.110).
//
// Conventions as in series/moments.h: 0-based arrays (lag k of the Part is
// element k-1 of the lag arrays, AR coefficient phi_j is cof[j-1]), masks
// valid where > 0, single-precision arithmetic with sums in index order,
// nothing allocated.
//
// The Part lets these kernels standardize or centre x in place and restore
// it; they compute the same standardized and centred values on the fly
// instead, so x is read only and comes back bit for bit unchanged.
#pragma once

#include "tlimits.h"

namespace tobrik {

// acf1(x, mask, n, m, r, pacf, band)
// Over the N valid positions: r[k-1] = autocorrelation of lag k, k = 1..m+1
// (sum of z(t) z(t-k) over the t where both positions are valid, divided by
// N at every lag), pacf[k-1] the partial autocorrelations (Durbin-Levinson),
// band[k-1] the Bartlett two-standard-error limit 2 sqrt(1 + 2 sum_{j<k}
// r_j^2) / sqrt(N). z = (x - mean) / s with s the population deviation.
// r, pacf and band must hold m + 1 values (callers pass m = 10).
// Undefined cases (the Part leaves them open): N < 2 or no variance: all
// three arrays are -99 (undef_moment). A partial autocorrelation whose
// Durbin-Levinson denominator is not positive (a perfectly predictable
// series) is -99, and so are those of the higher lags.
void acf1(const float* x, const int* mask, int n, int m, float* r, float* pacf, float* band);

// acf(x, n, m, r, pacf, band): `acf1` with every position valid.
void acf(const float* x, int n, int m, float* r, float* pacf, float* band);

// memcof1(x, mask, n, mmax, ord, pm, cof, ifix, wk1, wk2, wkm)
// Burg AR fit over the valid positions (their mean removed) with order
// selection by the corrected AIC:
//   ifix <= 0: choose the order (first rise of AICc from order 2 on, with the
//              fallback to order 0 when AICc(ord) exceeds the order-0 value);
//   ifix > 0:  return order mmax - 1 (callers pass mmax = p + 1).
// ord = order returned; cof[0..ord-1] its coefficients phi_1..phi_ord in the
// forecast convention (centred w_t predicted by sum phi_j w_(t-j)); cof
// beyond ord holds working values (cof must hold mmax values).
// pm = 1 - P/var with P the residual variance of the highest order fitted
// (one above ord), 0 when the fallback chooses order 0.
// wk1, wk2: work of n values; wkm: work of mmax values.
// AICc(k) = N ln P_k + 2(k+1) + 2(k+1)(k+2)/(N-k-2) in single precision,
// real division; A0 = N ln var + 2.
// Mask details as documented: the sums of order k take position j when
// mask[j] > 0 (1-based j = 1..n-k), the error update when j and j+1 are
// both valid; invalid positions enter the work arrays uncentred.
// Mended and defined cases:
//   - the order mmax-1 coefficients are kept before the order-mmax step
//     overwrites them, so the selected model is the one returned;
//   - the fit never goes beyond order N-3 (N-k-2 > 0 for every order
//     fitted): with fewer than mmax+3 valid values the highest order fitted
//     is N-3 and the order returned at most N-4;
//   - N < 4, or no variance (fewer than two distinct valid values): ord = 0,
//     pm = 0, cof untouched;
//   - a zero denominator of a reflection coefficient (the prediction errors
//     vanished) gives the coefficient 0; P never goes below 0.
void memcof1(const float* x, const int* mask, int n, int mmax, int& ord, float& pm, float* cof,
             int ifix, float* wk1, float* wk2, float* wkm);

// memcof(x, n, mmax, ord, pm, cof, ifix, wk1, wk2, wkm): `memcof1` with every
// position valid (N = n).
void memcof(const float* x, int n, int mmax, int& ord, float& pm, float* cof, int ifix, float* wk1,
            float* wk2, float* wkm);

}  // namespace tobrik
