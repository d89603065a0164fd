#include "series/correlation.h"

#include <cmath>

#include "blocks.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "series/moments.h"

namespace tobrik {

namespace {

// The common body of pearsn and pearsn1: valid(i) tells whether position i
// enters the sums. Single precision, index order.
template <class Valid>
void pearson_body(const float* x, const float* y, int n, Valid valid, float& r, float& a, float& b) {
  int c = 0;
  float sx = 0.0f, sy = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (!valid(i)) continue;
    sx += x[i];
    sy += y[i];
    ++c;
  }
  // Fewer than two values: the formulas divide by zero; -99 is the kernels'
  // undefined code and callers test r == -99.
  if (c < 2) {
    r = a = b = undef_moment;
    return;
  }
  const float fc = static_cast<float>(c);
  const float xbar = sx / fc, ybar = sy / fc;
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (!valid(i)) continue;
    const float dx = x[i] - xbar, dy = y[i] - ybar;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // A sample without variance: undefined, -99 as above.
  if (!(sxx > 0.0f) || !(syy > 0.0f)) {
    r = a = b = undef_moment;
    return;
  }
  r = sxy / std::sqrt(sxx * syy);
  b = r * std::sqrt(syy / (fc - 1.0f)) / std::sqrt(sxx / (fc - 1.0f));
  a = ybar - b * xbar;
}

}  // namespace

void pearsn(const float* x, const float* y, int n, float& r, float& a, float& b) {
  pearson_body(x, y, n, [](int) { return true; }, r, a, b);
}

void pearsn1(const float* x, const float* y, const int* mask, int n, float& r, float& a, float& b) {
  pearson_body(x, y, n, [mask](int i) { return mask[i] > 0; }, r, a, b);
}

void biwgt(float* x, float* work, float c, int n, float& location, float& scale, float& se,
           float& eff, int& passes, float* weights) {
  passes = 0;
  if (n < 1) {
    location = -999.0f;
    con().put("fatal error in biwgt: n is zero or negative");
    con().wait_return();
    stop("");
  }
  if (n == 1) {
    location = x[0];
    scale = se = eff = 0.0f;
    return;
  }
  // Step 3: arithmetic mean and sample variance (double, index order).
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[i];
  const double m = sum / n;
  double ss = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - m;
    ss += d * d;
  }
  const double v = ss / (n - 1);

  const int opt = icommands(12, 1);
  if (opt == 1) {
    location = static_cast<float>(m);
    scale = static_cast<float>(std::sqrt(v));
    se = static_cast<float>(std::sqrt(v) / std::sqrt(static_cast<double>(n)));
    eff = 1.0f;
    return;
  }

  float median, uhinge, lhinge, hspread, xmin, xmax;
  mfs(x, n, median, uhinge, lhinge, hspread, xmin, xmax);
  // 1-based positions of the sorted sample.
  auto X = [x](int pos) { return x[pos - 1]; };

  if (opt < 0) {
    const int q = -opt;
    switch (q) {
      case 1: location = X(1); break;
      case 25: location = lhinge; break;
      case 50: location = median; break;
      case 75: location = uhinge; break;
      case 100: location = X(n); break;
      default: {
        const float t = static_cast<float>(q) * static_cast<float>(n) / 100.0f;
        // Mended: the documented positions can be 0 (q n / 100 < 1) or
        // beyond n (q > 100); both are clamped to 1..n.
        auto clamp = [n](int pos) { return pos < 1 ? 1 : (pos > n ? n : pos); };
        const int i1 = clamp(static_cast<int>(t));
        const int i2 = clamp(static_cast<int>(t + 0.5f));
        location = 0.5f * (X(i1) + X(i2));
      }
    }
    scale = se = eff = 0.0f;
    return;
  }

  // Biweight. Step 7: median absolute deviation.
  for (int i = 0; i < n; ++i) work[i] = std::fabs(x[i] - median);
  qcksrt(n, work);
  const int h = (n + 1) / 2;
  const float dmad = 0.5f * (work[n - h] + work[h - 1]);  // work(n-h+1), work(h)

  if (n > 5 && dmad < 1.0e-4f) {
    location = median;
    scale = dmad;
    se = dmad / std::sqrt(static_cast<float>(n));
    eff = 1.0f;  // left unset by the documented method; defined as 1
    return;
  }
  if (n <= 5) {
    location = median;
    scale = 1.5f * dmad;
    se = 1.5f * dmad / std::sqrt(static_cast<float>(n));
    eff = 1.0f;
    return;
  }

  // Step 10: four passes in double precision with the fixed divisor c D.
  const double cd = static_cast<double>(c) * static_cast<double>(dmad);
  const double factor = static_cast<double>(n) / std::sqrt(static_cast<double>(n - 1));
  double t = median;
  double s = 0.0;
  for (int k = 1; k <= 4; ++k) {
    double sw = 0.0, swd = 0.0, s4 = 0.0, sden = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = x[i] - t;
      const double u = d / cd;
      double w = 0.0;
      if (std::fabs(u) < 1.0) {
        const double u2 = u * u;
        const double a = 1.0 - u2;
        w = a * a;
        sw += w;
        swd += w * d;
        s4 += d * d * (w * w);
        sden += a * (1.0 - 5.0 * u2);
      }
      if (k == 4) weights[i] = static_cast<float>(w);
    }
    // s_k is formed around T_(k-1). A zero denominator (possible only for
    // degenerate samples) would divide by zero: the scale is then 0, which
    // the efficiency rule below already treats ("not positive").
    s = sden != 0.0 ? factor * std::sqrt(s4) / std::fabs(sden) : 0.0;
    // No value inside the window (impossible with c > 0 and the median as
    // start, kept as a guard): the location stays.
    if (sw > 0.0) t += swd / sw;
  }
  location = static_cast<float>(t);
  scale = static_cast<float>(s);
  se = static_cast<float>(s / std::sqrt(static_cast<double>(n)));
  eff = s > 0.0 ? static_cast<float>(v / (s * s)) : 1.0f;
  passes = 3;
}

}  // namespace tobrik
