// Qn robust scale of Rousseeuw and Croux (Part 5.105): a constant times the
// k-th smallest of the n(n-1)/2 pairwise distances, k = h(h-1)/2 with
// h = n/2 + 1, found by the time-efficient algorithm of Croux and Rousseeuw
// (O(n log n)) without forming all pairs.
//
// Arrays are 0-based; positions and ranks in the comments are 1-based as in
// the Part. All working arrays are fixed arrays of maxlen (5000) entries in
// static storage; nothing is allocated. Single precision throughout.
#pragma once

#include "tlimits.h"

namespace tobrik {

// qn(x, n): the Qn scale of x[0..n-1] (x not changed), multiplied by the
// consistency factor 2.2219 and the small-sample factor dn (n = 2..9 from
// the table, n >= 10: n/(n+1.4) odd, n/(n+3.8) even).
// n < 2 (no pair; left open by the Part): 0, as robustbase's Qn gives.
// n > 5000 exceeds the fixed arrays: the program stops with a message.
float qn(const float* x, int n);

// sortq(x, n, y): y[0..n-1] = x[0..n-1] in ascending order; x not changed.
// A non-recursive quicksort (qcksrt of series/moments.h on the copy).
void sortq(const float* x, int n, float* y);

// whimed(a, iw, n): the weighted high median of a[0..n-1] with positive
// integer weights iw[0..n-1]: the value t of a whose smaller values carry at
// most half of the total weight and whose values up to t more than half.
// a and iw are overwritten with the surviving candidates. n >= 1, n <= 5000.
float whimed(float* a, int* iw, int n);

// pull(a, n, k): the k-th smallest (1-based k, 1 <= k <= n) of a[0..n-1] by
// partition selection (Hoare's FIND) on a private copy; a not changed.
// n <= 5000.
float pull(const float* a, int n, int k);

}  // namespace tobrik
