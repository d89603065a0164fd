// Growth-curve fit by option code. Position t and coef(k) of the
// descriptions are y[t-1] and coef[k-1].
#include "detrend/curve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "detrend/agedep.h"
#include "detrend/indices.h"
#include "detrend/simplex.h"
#include "detrend/smoothers.h"
#include "detrend/supsmu.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/moments.h"
#include "series/spline.h"
#include "tlimits.h"

namespace tobrik {

namespace {

// Negative exponential search: start step, finishing step (DINC), iteration
// limit, exponent guard and the admissible range of the exponential sums.
constexpr double nexp_step = 0.0005;
constexpr double nexp_dinc = 5.0e-7;
constexpr int nexp_max_iterations = 34;
constexpr double nexp_exponent_limit = 112.8;
constexpr double nexp_sum_high = 1.0e15;
constexpr double nexp_sum_low = 1.0e-15;
constexpr double nexp_min_rate = 1.0e-8;
constexpr double nexp_max_asymptote = 9999.0;
constexpr int nexp_min_values = 20;
constexpr float curve_failed = -999.0f;

// Super smoother: fixed span below this many values.
constexpr int supsmu_min_local = 40;
constexpr float supsmu_fixed_span = 0.3f;

// The least running-median width the dialogue and command files accept.
constexpr int median_min_width = 3;

// Private storage of detrend1: the super smoother's weights and scratch, the
// simplex with its vertex values and trial vertex, the fitted parameters.
// One copy per thread, so that the series of a pass can be fitted at once.
thread_local float ss_weights[maxlen];
thread_local float ss_scratch[7 * maxlen];
thread_local Simplex simplex;
thread_local float vertex_values[simplex_rows];
thread_local float trial[simplex_cols];
thread_local float fitted[simplex_cols];
// Exponentials of one trial rate of `curve`.
thread_local float nexp_e[maxlen];

void zero(float* coef) { std::fill(coef, coef + ncoef, 0.0f); }

// The line fallback: coef(3) slope, coef(5) intercept.
void fit_line(int N, int n, const float* y, float* crv, float* coef) {
  zero(coef);
  trend(N, n, y, crv, coef[2], coef[4]);
}

// The mean as the curve: coef(5) mean.
void fit_mean(int N, int n, const float* y, float* crv, float* coef) {
  zero(coef);
  xmean(y, n, coef[4]);
  std::fill(crv, crv + N, coef[4]);
}

bool all_finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void positions(float* t, int n) {
  for (int i = 0; i < n; ++i) t[i] = static_cast<float>(i + 1);
}

// One nonlinear fit by the simplex from the start vertex in `start`.
void simplex_fit(int model, int ndim, const float* start, int N, int n, const float* t, const float* y,
                 float* crv, int maxlen_) {
  for (int i = 0; i < simplex_rows; ++i)
    for (int j = 0; j < simplex_cols; ++j) simplex[i][j] = 0.0f;
  for (int j = 0; j < ndim; ++j) simplex[0][j] = start[j];
  int iter = 0;
  float par[simplex_cols] = {};
  // Every series the program holds can be fitted: the evaluation limit is
  // the series limit.
  gamoeba(simplex, vertex_values, trial, simplex_rows, simplex_cols, ndim, iter, model, maxlen_, N, n, t, y, crv,
          par);
  for (int j = 0; j < simplex_cols; ++j) fitted[j] = simplex[0][j];
}

// First differences: y(2..n) become the differences rescaled to the mean and
// spread of ratio indices against a spline of (n-1)/3 years; n becomes n-1.
void first_differences(float* y, float* crv, float* work1, float* work2, int& n) {
  const int m = n - 1;
  if (m < 1) {
    if (n == 1) y[0] = missing;
    n = m < 0 ? 0 : m;
    return;
  }
  for (int j = 0; j < m; ++j) {
    work1[j] = y[j + 1];
    work2[j] = y[j + 1] - y[j];
  }
  y[0] = missing;
  for (int j = 0; j < m; ++j) y[j + 1] = work2[j];
  n = m;
  float p = 0.0f;
  spline(m, work1, crv, p, m / 3);
  // Too few values for the spline (or no spline at all): the mean is the
  // curve.
  bool usable = !spline_failed(crv[0]);
  for (int j = 0; usable && j < m; ++j) usable = crv[j] != 0.0f;
  if (!usable) {
    float mean = 0.0f;
    xmean(work1, m, mean);
    std::fill(crv, crv + m, mean);
  }
  float dm, ds, rm, rs, adev, var, skew, curt, sens, ac1;
  if (crv[0] != 0.0f) {
    for (int j = 0; j < m; ++j) work1[j] = work1[j] / crv[j];
    moment(work1, m, rm, adev, rs, var, skew, curt, sens, ac1);
  } else {
    // A zero level: no ratios; the differences become flat indices.
    rm = 1.0f;
    rs = undef_moment;
  }
  moment(y + 1, m, dm, adev, ds, var, skew, curt, sens, ac1);
  rescale(y + 1, m, dm, ds, rm, rs);
}

}  // namespace

void curve(int N, int n, const float* y, float* crv, float* coef) {
  auto fail = [&] {
    coef[1] = curve_failed;
    crv[0] = curve_failed;
  };
  if (n < nexp_min_values) {
    con().put(">> sbr curve:  only" + fi(n, 3) + " values, no exponential curve fit");
    fail();
    return;
  }
  double m1 = 0.0, m2 = 0.0;
  for (int t = 0; t < 10; ++t) {
    m1 += y[t];
    m2 += y[n - 10 + t];
  }
  m1 /= 10.0;
  m2 /= 10.0;
  // The start rate needs positive levels at both ends.
  if (!(m1 > 0.0) || !(m2 > 0.0)) {
    fail();
    return;
  }
  double b = (std::log(m1) - std::log(m2)) / (n - 10);
  if (b <= 0.0) b = nexp_min_rate;

  double sy = 0.0;
  for (int t = 0; t < n; ++t) sy += y[t];
  double a = 0.0, k = 0.0;
  // Least squares of a and k at rate r; false when the rate is outside the
  // guards.
  auto trial_rate = [&](double r, double& sse) {
    if (static_cast<double>(n) * std::fabs(r) > nexp_exponent_limit) return false;
    double se = 0.0, see = 0.0, sey = 0.0;
    for (int t = 1; t <= n; ++t) {
      const float e = static_cast<float>(std::exp(-r * t));
      nexp_e[t - 1] = e;
      se += e;
      see += static_cast<double>(e) * e;
      sey += static_cast<double>(e) * y[t - 1];
    }
    if (se > nexp_sum_high || se < nexp_sum_low || see > nexp_sum_high || see < nexp_sum_low) return false;
    const double den = see * n - se * se;
    if (den != 0.0) {
      k = (see * sy - se * sey) / den;
      a = (sy - n * k) / se;
    } else {
      // A rate of 0 makes the exponential a constant: the level alone.
      k = sy / n;
      a = 0.0;
    }
    double s = 0.0;
    for (int t = 0; t < n; ++t) {
      const double r2 = y[t] - k - nexp_e[t] * a;
      s += r2 * r2;
    }
    sse = s;
    return true;
  };

  double h = nexp_step;
  bool halving = false;
  double sse_b = 0.0;
  for (int it = 1; it <= nexp_max_iterations; ++it) {
    double sse_m = 0.0, sse_p = 0.0;
    if (!trial_rate(b - h, sse_m)) return fail();
    if (it == 1 && !trial_rate(b, sse_b)) return fail();
    if (!trial_rate(b + h, sse_p)) return fail();
    const double b0 = b;
    bool moved = false;
    if (sse_m < sse_b) {
      b = b0 - h;
      sse_b = sse_m;
      moved = true;
    }
    if (sse_p < sse_b) {
      b = b0 + h;
      sse_b = sse_p;
      moved = true;
    }
    bool halved = false;
    if (moved) {
      if (halving) {
        h *= 0.5;
        halved = true;
      } else {
        h *= 2.0;
      }
    } else {
      halving = true;
      h *= 0.5;
      halved = true;
    }
    if (halved && h <= nexp_dinc) {
      if (k > nexp_max_asymptote || a <= 0.0 || b < 0.0) b = 0.0;
      coef[0] = static_cast<float>(a);
      coef[1] = static_cast<float>(b);
      coef[4] = static_cast<float>(k);
      coef[5] = static_cast<float>(it);
      coef[6] = static_cast<float>(sy);
      for (int t = 1; t <= N; ++t) crv[t - 1] = static_cast<float>(a * std::exp(-b * t) + k);
      return;
    }
  }
  con().put(">> sbr curve: over 34 iterations");
  fail();
}

void trend(int N, int n, const float* y, float* line, float& slope, float& intercept) {
  double st = 0.0, stt = 0.0, sy = 0.0, sty = 0.0;
  for (int t = 1; t <= n; ++t) {
    st += t;
    stt += static_cast<double>(t) * t;
    sy += y[t - 1];
    sty += static_cast<double>(t) * y[t - 1];
  }
  const double sxx = n > 0 ? stt - st * st / n : 0.0;
  // One value has no slope: the line runs level through it.
  const double s = sxx > 0.0 ? (sty - sy * st / n) / sxx : 0.0;
  slope = static_cast<float>(s);
  intercept = n > 0 ? static_cast<float>(sy / n - s * st / n) : 0.0f;
  for (int t = 1; t <= N; ++t) line[t - 1] = slope * static_cast<float>(t) + intercept;
}

void xmean(const float* x, int n, float& mean) {
  if (n <= 0) {
    con().blank_line();
    con().put("error in xmean: n=0");
    con().wait_return();
    stop("");
  }
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += x[i];
  mean = s / static_cast<float>(n);
}

int detrend1(float* y, float* crv, float* work1, float* work2, int N, int& n, float* coef, int& option,
             int maxlen_, int /*maxser*/, int& param, int opt4) {
  zero(coef);
  int substituted = 0;
  const int code = option;
  if (code == 1 || code == 2) {
    tobrik::curve(N, n, y, crv, coef);
    if (coef[1] > 0.0f && coef[4] >= 0.0f) return 0;
    fit_line(N, n, y, crv, coef);
    if (code == 1) {
      option = 4;
    } else {
      if (coef[2] > 0.0f) fit_mean(N, n, y, crv, coef);
      option = 5;
    }
  } else if (code == 3) {
    positions(work1, std::max(N, n));
    const float start[3] = {0.0f, 0.0f, 0.0f};
    simplex_fit(1, 3, start, N, n, work1, y, crv, maxlen_);
    const float c = fitted[1];
    coef[0] = fitted[0];
    coef[1] = std::fabs(c);
    coef[4] = fitted[2];
    if (c >= 0.0f || !all_finite(crv, N)) {
      option = 4;
      fit_line(N, n, y, crv, coef);
    }
  } else if (code == 4 || code == 5) {
    fit_line(N, n, y, crv, coef);
    if (code == 5 && coef[2] > 0.0f) {
      option = 6;
      fit_mean(N, n, y, crv, coef);
    }
  } else if (code == 6) {
    fit_mean(N, n, y, crv, coef);
  } else if (code == 7) {
    positions(work1, std::max(N, n));
    // Fewer than three positive values: no start curve, the line instead.
    if (!hughdi(work1, y, N, n, crv, coef, 0.0f)) {
      option = 4;
      fit_line(N, n, y, crv, coef);
      return 0;
    }
    std::copy(crv, crv + N, work2);
    const float start[5] = {coef[0], coef[1], coef[2], 0.0f, 0.0f};
    simplex_fit(3, 5, start, N, n, work1, y, crv, maxlen_);
    coef[0] = fitted[0];
    coef[1] = fitted[1];
    coef[2] = std::fabs(fitted[2]);
    coef[4] = fitted[4];
    coef[5] = fitted[3];
    coef[6] = 7.0f;
    if (!all_finite(crv, N)) {
      option = 4;
      fit_line(N, n, y, crv, coef);
    }
  } else if (code == 8) {
    gexp(y, N, n, crv, work1, work2, coef, 0.0f);
    std::copy(crv, crv + N, work2);
    positions(work1, std::max(N, n));
    const float start[4] = {coef[0], coef[1], 0.0f, 0.0f};
    simplex_fit(2, 4, start, N, n, work1, y, crv, maxlen_);
    coef[0] = fitted[0];
    coef[1] = 1.0f;
    coef[2] = std::fabs(fitted[1]);
    coef[4] = fitted[3];
    coef[5] = fitted[2];
    coef[6] = 8.0f;
    if (!all_finite(crv, N) || !all_finite(work2, N)) {
      option = 4;
      fit_line(N, n, y, crv, coef);
    }
  } else if (code == -6) {
    substituted = agedep(maxlen_, n, y, crv, param, opt4);
  } else if (code == -5) {
    std::fill(ss_weights, ss_weights + n, 1.0f);
    positions(work1, n);
    std::copy(y, y + n, work2);
    const float span = n < supsmu_min_local ? supsmu_fixed_span : 0.0f;
    supsmu(n, work1, work2, ss_weights, 1, span, static_cast<float>(param), crv, ss_scratch);
  } else if (code == -4) {
    std::copy(y, y + n, work1);
    lowess_points(work1, crv, n, param);
  } else if (code == -3) {
    std::copy(y, y + n, work1);
    // A percent window of a short series can come out below the least
    // width: use that width, within the series, odd.
    int w = std::max(param, median_min_width);
    w = std::min(w, n);
    if (w % 2 == 0) --w;
    param = w;
    int passes = 0, ierr = 0;
    msmoor(work1, crv, work2, n, param, passes, ierr, maxlen_);
  } else if (code == -1) {
    first_differences(y, crv, work1, work2, n);
  } else if (code > 9 || code < -9) {
    const int period = code > 9 ? code : pct_of(n, code);
    float p = 0.0f;
    spline(n, y, crv, p, period);
  } else {
    // Not a curve option (0, 9, -2, -7, -8, -9): a failed fit.
    option = 6;
    fit_mean(N, n, y, crv, coef);
  }
  return substituted;
}

std::string not_positive_text(float v) {
  const std::string f = ff(v, 7, 3);
  if (v < 0.0f && f.find_first_not_of(" 0.") == std::string::npos) return fe(v, 10, 3);
  return f;
}

std::string coefficient_text(float v) {
  const std::string f = ff(v, 12, 6);
  const bool hidden = f.find('*') != std::string::npos || (v != 0.0f && f.find_first_not_of(" -0.") == std::string::npos);
  return hidden && std::isfinite(v) ? fe(v, 12, 4) : f;
}

}  // namespace tobrik
