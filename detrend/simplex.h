// Nonlinear growth curves a (t+d)^b exp(c (t+d)) + k fitted by least squares
// (separable: a and k solved for each shape, the shape searched by descents
// and the Nelder-Mead downhill simplex), and the linearized start values of
// the Hugershoff and general exponential curves.
//
// Models (t = 1..n the positions, d a pith offset in years), parameters in
// simplex column order:
//   1 (option 3): a, c, k        a exp(c t) + k            (b = 0, d = 0)
//   2 (option 8): a, c, d, k     a (t+d) exp(c (t+d)) + k  (b = 1)
//   3 (option 7): a, b, c, d, k  a (t+d)^b exp(c (t+d)) + k
//
// Index mapping: the descriptions count rows, columns and positions from 1;
// the arrays here are 0-based, so simplex cell (i, j) is p[i-1][j-1] and
// position t is x[t-1], y[t-1], curve[t-1].
#pragma once

namespace tobrik {

// The simplex of at most six vertices of five parameters.
constexpr int simplex_rows = 6;
constexpr int simplex_cols = 5;
using Simplex = float[simplex_rows][simplex_cols];

// Fits one model by least squares. The curve is linear in a and k, so the
// searches run over its shape (the rate, exponent and pith offset the model
// leaves free), a and k solved exactly at every step (separable.h): short
// Levenberg-Marquardt descents from the shape of the start vertex (row 1 of
// p on entry) and from the best local minima of a grid over the shape (pith
// offsets on a logarithmic scale from 0 to far beyond the series), the best
// of them to the end, then the simplex (the search of amoeba, on the shape)
// polishes the best, anew around its best vertex until a search gains less
// than the tolerance 1e-5. A shape is admissible when single precision can
// hold its curve: an exponent within 80 in size, a single-precision form
// that stays near the double-precision curve, and written values within
// half a thousandth of the curve of its single-precision parameters; where
// the best shape's does not (a curve that is the small difference of two
// large terms), the best shape that holds is taken. Models 2 and 3 fit
// growth curves only (no curve that follows single rings, separable.h);
// model 3 also fits the growth curves of models 1 and 2, which its family
// holds, from their own start values (c = 0; gexp's), and keeps the best. "itmax exceeded in amoeba" is told (once) when
// the simplex search that found the kept vertex ended on its step limit. On
// exit row 1 holds the best vertex (a, b, c, d, k in single precision, a and
// k the least-squares values for the single-precision curve), iter the
// objective steps used, curve(1..N) the fitted curve (single precision) and
// par[0] the objective at row 1. yv and pr are work (6 and 5 values); mp,
// np and ndim are the array bounds and the parameter count (6, 5 and 3, 4
// or 5).
void gamoeba(Simplex p, float* yv, float* pr, int mp, int np, int ndim, int& iter, int model,
             int nemax, int N, int n, const float* x, const float* y, float* curve, float* par);

// The objective: the sum of squared residuals of the model with parameter
// vector `par` at the n points (x, y), summed in double precision and
// returned as a real (the largest real when the sum overflows). Stops the
// program when n exceeds nemax or a t + d is negative.
float gamoff(const float* par, int np, int nemax, int n, const float* x, const float* y, int model);

// Downhill simplex (Nelder and Mead 1965, in the amoeba/amotry arrangement)
// over rows 1..ndim+1 of p with vertex values yv; stops when the relative
// spread of the vertex values falls below ftol (the best vertex then moves
// into row 1) or after 2000 objective steps.
void amoeba(Simplex p, float* yv, int mp, int np, int ndim, float ftol, int& iter, int model,
            int nemax, int n, const float* x, const float* y);

// One trial step: the vertex ihi reflected through the face of the others by
// the factor fac; replaces vertex ihi when better. Returns the trial value.
float ametry(Simplex p, float* yv, float* psum, int mp, int np, int ndim, int ihi, float fac,
             int model, int nemax, int n, const float* x, const float* y);

// Start values of the Hugershoff curve: least squares of
// ln y = c0 + b ln t + k t over the points with y > 0, y != mv and t > 0;
// a = exp(c0); the start curve a t^b exp(k t) is scaled to the sum of the
// data. coef[0..2] = a, b, k. Returns false (nothing written) when fewer than
// three points are usable or the normal equations are singular.
bool hughdi(const float* t, const float* y, int N, int n, float* curve, float* coef, float mv);

// Start values of the general exponential: least-squares line of
// w = ln y - ln t on t over the points with y > 0 and y != mv (slope 0 when
// undefined); a = exp(mean w - slope mean t); start curve t a exp(slope t);
// coef[0] = a, coef[1] = -slope. x and w are work arrays of n values. Stops
// the program when n < 1 or no value is positive.
void gexp(const float* y, int N, int n, float* curve, float* x, float* w, float* coef, float mv);

}  // namespace tobrik
