/*
 * Reduces the skewness of a chronology by repeated powers, then puts back its scale. The powers
 * compound: x carries each pass's result into the next, while best keeps the least skewed state
 * and chron stays untouched until the final rescaling. Moments, slope and rescaling all use the
 * same depth mask, so years without depth neither count nor change.
 */
#include "chronology/symmetry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "detrend/trnfrm.h"
#include "series/correlation.h"
#include "series/moments.h"
#include "tlimits.h"

namespace tobrik {

namespace {

constexpr int symmetry_passes = 10;
constexpr int pair_mode_later = 2;  // level = the later value of a pair

struct Moments {
  float mean, sdev, skew;
};

Moments masked_moments(const float* x, const int* mask, int n) {
  float ave, adev, sdev, var, skew, curt, sens, ac1;
  moment1(x, mask, n, ave, adev, sdev, var, skew, curt, sens, ac1);
  return {ave, sdev, skew};
}

}  // namespace

void symmetry(float* chron, float* x, float* loglev, float* logspr, float* best, int n, const int* depth) {
  if (n < 1) return;
  std::copy(chron, chron + n, x);
  std::copy(chron, chron + n, best);
  const Moments m0 = masked_moments(x, depth, n);
  if (m0.skew == undef_moment || m0.sdev == undef_moment) return;

  float g = m0.skew;
  float smallest = std::fabs(g);
  bool improved = false;
  float p = 1.0f;
  for (int pass = 1; pass <= symmetry_passes; ++pass) {
    int m = 0;
    mndf1(x, depth, n, m, loglev, logspr, pair_mode_later);
    float r, a, b;
    pearsn(loglev, logspr, m, r, a, b);
    if (r == undef_moment) break;  // no slope
    // Positive skewness gives p = 1 - |b|, negative skewness 1 + |b|: g = 0.8 with b = 0.3 gives
    // 0.7, which draws in the high tail.
    if ((g < 0.0f && b < 0.0f) || (g > 0.0f && b > 0.0f)) p = 1.0f - b;
    else if ((g < 0.0f && b > 0.0f) || (g > 0.0f && b < 0.0f)) p = 1.0f + b;
    if (!(p > 0.0f)) break;
    bool finite = true;
    for (int t = 0; t < n; ++t) {
      if (depth[t] <= 0) continue;
      // Negative values become 0 first, since a fractional power of a negative number is NaN.
      x[t] = std::pow(std::max(x[t], 0.0f), p);
      finite = finite && std::isfinite(x[t]);
    }
    if (!finite) break;
    g = masked_moments(x, depth, n).skew;
    if (g == undef_moment) break;
    if (std::fabs(g) < smallest) {
      smallest = std::fabs(g);
      improved = true;
      std::copy(x, x + n, best);
    }
  }
  if (!improved) return;
  const Moments mb = masked_moments(best, depth, n);
  if (!(mb.sdev > 0.0f)) return;
  for (int t = 0; t < n; ++t)
    if (depth[t] > 0) chron[t] = (best[t] - mb.mean) / mb.sdev * m0.sdev + m0.mean;
}

}  // namespace tobrik
