// Correlation and biweight mean.
//
// Conventions as in series/moments.h: 0-based arrays of n elements, masks
// valid where > 0, results through references in the documented order.
#pragma once

#include "tlimits.h"

namespace tobrik {

// pearsn(x, y, n, r, a, b)
// Pearson correlation r of x[0..n-1] and y[0..n-1] and the least-squares
// line y = a + b x (b = r * sy / sx, a = ybar - b xbar). Means, sums of
// squared deviations and cross products in single precision, index order.
// Fewer than 2 values, or x or y without variance: r = a = b = -99
// (undef_moment); callers test r == -99.
void pearsn(const float* x, const float* y, int n, float& r, float& a, float& b);

// pearsn1(x, y, mask, n, r, a, b): as `pearsn` over the positions with
// mask > 0 (their count c in place of n); the same -99 rule for c < 2 or no
// variance.
void pearsn1(const float* x, const float* y, const int* mask, int n, float& r, float& a, float& b);

// biwgt(x, work, c, n, location, scale, se, eff, passes, weights)
// Location of x[0..n-1] with its scale, standard error and efficiency, by the
// estimator of run option 12 (icommands(12,1)) at the time of the call:
//   1     arithmetic mean; scale = standard deviation (n-1), se = scale/sqrt n,
//         eff = 1; x keeps its order.
//   -q    q-th percent quantile (q = 1 min, 25 lower hinge, 50 median,
//         75 upper hinge, 100 max, other q: t = q n / 100 in single precision,
//         0.5 (x(trunc t) + x(trunc(t + 0.5))) with both 1-based positions
//         clamped to 1..n); scale, se, eff = 0.
//   other Tukey biweight with tuning constant c (callers pass 7.5):
//         n <= 5: median, scale 1.5 MAD, se = scale/sqrt n, eff 1;
//         MAD < 1e-4 (n > 5): median, scale MAD, se = MAD/sqrt n, eff = 1
//           (the documented method leaves eff unset here; 1 is defined: "no gain");
//         otherwise four passes in double precision: location T4, scale s4,
//           se = s4/sqrt n, eff = v/s4^2 (1 when s4 is not positive),
//           passes = 3, and weights[i] = the pass-4 weight of the i-th sorted
//           value ((1 - u^2)^2 for |u| < 1, 0 otherwise).
// n = 1 (any mode): location x[0], scale, se, eff 0.
// passes is 0 except after the full biweight. x comes back sorted ascending
// in every mode but the arithmetic mean (and n = 1); in the biweight mode
// work[0..n-1] holds the absolute deviations from the median, ascending.
// weights is written only by the full biweight (must then hold n values).
// The arithmetic mean m and the sample variance v (step 3) are formed in
// double precision, in index order, and returned rounded to single.
// n < 1: location = -999, "fatal error in biwgt: n is zero or negative" on
// the console, wait for RETURN, and the program stops (blank stop text).
void biwgt(float* x, float* work, float c, int n, float& location, float& scale, float& se,
           float& eff, int& passes, float* weights);

}  // namespace tobrik
