// Smoothing splines and the band solver.
//
// Both splines are set by a period in years: the curve passes 50 percent of
// the amplitude of a wave of that period. Arrays are 0-based (point i of the
// documented description is y[i-1]).
//
// Band matrices (`ludapb`, `luelpb`, `leq1pb`) are double arrays of ld rows
// and nc + 1 columns stored column after column: the element in row i and
// band column j (both 1-based) is a[(j-1)*ld + (i-1)]. Row i holds in column
// nc + 1 the diagonal element (i, i), in column nc the element (i, i-1), in
// column nc - 1 the element (i, i-2), and so on. The factor of `ludapb` has
// the same layout: the off-diagonal elements of L (A = L L^T) and, in column
// nc + 1, the reciprocals 1 / L(i, i). Vectors b and x are double[m].
#pragma once

#include "tlimits.h"

namespace tobrik {

// spline(n, y, ys, p, period)
// Cubic smoothing spline of y[0..n-1] (every point weighted alike) into
// ys[0..n-1]; p receives the smoothing parameter (computed in double,
// returned in single precision). Not fitted ("use the unsmoothed input"):
//   n < 4 or period < 1: ys[0] = -9998 (spline_short); nothing else written,
//     p untouched;
//   matrix not positive definite: ">> sbr spline: matrix not positive
//     definite" on the console, ys[0] = -9999 (spline_notpd).
// n > 5000: the two "***" message lines and the program stops (blank text).
// Test a result with spline_failed(ys[0]) (tlimits.h).
void spline(int n, const float* y, float* ys, float& p, int period);

// spline_or_input(n, y, ys, period)
// The spline of n values into ys; a spline that could not be fitted is
// replaced by its input, so no code reaches a file, page or division.
// n < 1 writes nothing.
void spline_or_input(int n, const float* y, float* ys, int period);

// spl2w(n, y, w, p, ys, period)   (argument order as documented)
// Weighted cubic smoothing spline: w[i] is the standard deviation of point i
// (1 for a value, 999 for a missing one in the gap infilling). The weights
// are squared in place (the caller gets the squares back). Takes n up to
// maxlen (5000) values (mended: the documented 2500).
// Not fitted, ys[0] receives a code and the rest of ys is not written:
//   n < 4 or period < 1: ys[0] = -9998; w and p untouched;
//   the band solver fails: an empty line and " in spl2w ier from leq1pb =
//     ier." on the console, wait for RETURN, ys[0] = -9999 (mended: the
//     documented routine left ys as it was, so a caller could not tell).
// n > 5000: as `spline` (messages and stop).
void spl2w(int n, const float* y, float* w, float& p, float* ys, int period);

// leq1pb(ld, a, m, nc, b, d1, d2, ier)
// Solves A x = b for a symmetric positive-definite band matrix of order m
// with nc codiagonals: a is replaced by its factor (`ludapb`), b by the
// solution (`luelpb`, only when ier is 0). ier = 0 or 129 (see ludapb).
void leq1pb(int ld, double* a, int m, int nc, double* b, double& d1, double& d2, int& ier);

// ludapb(ld, a, m, nc, ul, d1, d2, ier)
// Band Cholesky decomposition A = L L^T into ul (ul may be a itself). The
// determinant of A is d1 * 2^d2 with 0.0625 < |d1| <= 1. ier = 129 when a
// pivot is not positive or negligible against the diagonal (tolerance
// 1/(16 m)); the factor is then incomplete. m < 1: nothing to do, ier = 0.
void ludapb(int ld, const double* a, int m, int nc, double* ul, double& d1, double& d2, int& ier);

// luelpb(ld, ul, b, m, nc, x): solves L L^T x = b with the factor of
// `ludapb`; x may be b itself.
void luelpb(int ld, const double* ul, const double* b, int m, int nc, double* x);

}  // namespace tobrik
