// The age-dependent spline: a cubic smoothing spline whose 50 percent cutoff
// wavelength grows by one year per year of position, so that the curve bends
// freely at the young end and stiffens towards the old end.
//
// Positions 1..n of the descriptions are array elements 0..n-1.
#pragma once

namespace tobrik {

// Stiffness used in place of an initial stiffness below 1 (a period of 0 has
// no cutoff): 20 years in a detrending pass, 10 in a regional curve run.
constexpr int agedep_default_stiffness = 20;
constexpr int agedep_default_stiffness_rcs = 10;

// The age-dependent spline of y(1..n) with initial stiffness stiff0 years;
// opt4 = -2 (a regional curve run) flattens a rising old end and smooths the
// flattened curve again. Failure codes of spline2 arrive in curve(1).
// Returns the stiffness used in place of a stiff0 below 1, else 0.
int agedep(int maxlen, int n, const float* y, float* curve, int stiff0, int opt4);

// The stiffness ramp: ramp(1) = start, ramp(i) = ramp(i-1) + 1 up to n.
void lsmake(int maxlen, int n, int start, int* ramp);

// Cubic smoothing spline of y(1..n) at unit spacing with a 50 percent cutoff
// wavelength s(i) for every row i = 1..n-2 of its band system (Reinsch's
// form in the second differences, solved by a band Cholesky factorization
// in double precision). ys(1) = -9998 when n < 4, -9999 (with a console
// line) when the matrix is not positive definite; more than 5000 values stop
// the program.
void spline2(int n, const float* y, float* ys, const int* s);

}  // namespace tobrik
