// Age-dependent spline. Positions and rows 1..n are array elements 0..n-1.
#include "detrend/agedep.h"

#include <climits>
#include <cmath>
#include <numbers>

#include "platform/console.h"
#include "platform/stop.h"
#include "tlimits.h"

namespace tobrik {

namespace {

// One copy per thread, so that the series of a pass can be fitted at once.
thread_local int ramp[maxlen];
thread_local float flattened[maxlen];

// spline2's band system: per row the factor elements L(i,i-2), L(i,i-1) and
// 1/L(i,i); right-hand side and solution share one array.
thread_local double band2[maxlen], band1[maxlen], rdiag[maxlen], rhs[maxlen];

// Regional curve runs are marked by this first-detrending option.
constexpr int opt4_rcs = -2;

}  // namespace

void lsmake(int maxlen_, int n, int start, int* r) {
  r[0] = start;
  const int m = n < maxlen_ ? n : maxlen_;
  for (int i = 1; i < m; ++i) r[i] = r[i - 1] < INT_MAX ? r[i - 1] + 1 : INT_MAX;
}

void spline2(int n, const float* y, float* ys, const int* s) {
  if (n < 4) {
    ys[0] = spline_short;
    return;
  }
  if (n > maxlen) {
    con().blank_line();
    con().put(" *** series too long for spline subroutine ***");
    con().put("  *** enlarge mxy parameter in subroutine ***");
    con().blank_line();
    stop("");
  }
  const int m = n - 2;
  // Pivots must stand out against the diagonal by this fraction.
  const double rn = 1.0 / (16.0 * m);
  for (int i = 0; i < m; ++i) {
    const double w = 2.0 * std::numbers::pi / static_cast<double>(s[i]);
    const double q = std::cos(w);
    const double p = 6.0 * (q - 1.0) * (q - 1.0) / (q + 2.0);
    const double diag = 6.0 + 4.0 * p / 3.0;
    const double off1 = i >= 1 ? -4.0 + p / 3.0 : 0.0;
    const double off2 = i >= 2 ? 1.0 : 0.0;
    // Band Cholesky, row i.
    const double l2 = i >= 2 ? off2 * rdiag[i - 2] : 0.0;
    const double l1 = i >= 1 ? (off1 - (i >= 2 ? l2 * band1[i - 1] : 0.0)) * rdiag[i - 1] : 0.0;
    const double d = diag - l2 * l2 - l1 * l1;
    if (!(diag + d * rn > diag)) {
      con().put(">> sbr spline: matrix not positive definite");
      ys[0] = spline_notpd;
      return;
    }
    band2[i] = l2;
    band1[i] = l1;
    rdiag[i] = 1.0 / std::sqrt(d);
    rhs[i] = static_cast<double>(y[i]) - 2.0 * y[i + 1] + y[i + 2];
  }
  // L z = b, then L' c = z.
  for (int i = 0; i < m; ++i) {
    double v = rhs[i];
    if (i >= 1) v -= band1[i] * rhs[i - 1];
    if (i >= 2) v -= band2[i] * rhs[i - 2];
    rhs[i] = v * rdiag[i];
  }
  for (int i = m - 1; i >= 0; --i) {
    double v = rhs[i];
    if (i + 1 < m) v -= band1[i + 1] * rhs[i + 1];
    if (i + 2 < m) v -= band2[i + 2] * rhs[i + 2];
    rhs[i] = v * rdiag[i];
  }
  auto c = [m](int j) { return j >= 0 && j < m ? rhs[j] : 0.0; };
  for (int k = 0; k < n; ++k) {
    const float qc = static_cast<float>(c(k - 2) - 2.0 * c(k - 1) + c(k));
    ys[k] = y[k] - qc;
  }
}

int agedep(int maxlen_, int n, const float* y, float* curve, int stiff0, int opt4) {
  int substituted = 0;
  if (stiff0 < 1) {
    stiff0 = opt4 == opt4_rcs ? agedep_default_stiffness_rcs : agedep_default_stiffness;
    substituted = stiff0;
  }
  lsmake(maxlen_, n, stiff0, ramp);
  spline2(n, y, curve, ramp);
  if (opt4 != opt4_rcs || spline_failed(curve[0])) return substituted;
  // Flatten a rising old end at its turning point.
  for (int i = 0; i < n; ++i) flattened[i] = curve[i];
  int k = 0;
  for (int m = n; m >= 2 && flattened[m - 1] > flattened[m - 2]; --m) ++k;
  // No rise into the last value, or a rise over the whole length (no
  // turning point): the first fit stands.
  if (k == 0 || k == n - 1) return substituted;
  const int t = n - k;
  for (int i = t; i < n; ++i) flattened[i] = flattened[t - 1];
  lsmake(maxlen_, n, stiff0, ramp);
  spline2(n, flattened, curve, ramp);
  return substituted;
}

}  // namespace tobrik
