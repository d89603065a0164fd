#include "series/moments.h"

#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <cstdlib>

#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

constexpr float U = undef_moment;

void all_undef(float& ave, float& adev, float& sdev, float& var, float& skew, float& curt,
               float& sens, float& ac1) {
  ave = adev = sdev = var = skew = curt = sens = ac1 = U;
}

// Small-sample factors of step 7, single precision; c is the sample count.
float skew_factor(int c) {
  if (c < 3) return 1.0f;
  const float fc = static_cast<float>(c);
  return std::sqrt(fc * (fc - 1.0f)) / (fc - 2.0f) * (1.0f + 8.5f / fc);
}
float kurt_factor(int c) {
  if (c < 4) return 1.0f;
  const float fc = static_cast<float>(c);
  return fc * fc * (fc + 1.0f) / ((fc - 1.0f) * (fc - 2.0f) * (fc - 3.0f));
}

// Steps 2-4 of mfs on an already sorted array a[0..n-1] (n >= 1).
// 1-based positions of the documented method are mapped through a[pos - 1].
void summary_of_sorted(const float* a, int n, float& median, float& uhinge, float& lhinge,
                       float& hspread, float& xmin, float& xmax) {
  auto A = [a](int pos) { return a[pos - 1]; };
  xmin = A(1);
  xmax = A(n);
  median = 0.5f * (A(n - n / 2) + A(n / 2 + 1));
  const int h = (n + 1) / 2;
  const int q = h / 2;
  lhinge = 0.5f * (A(h - q) + A(q + 1));
  uhinge = 0.5f * (A(n - q) + A(n - h + q + 1));
  hspread = uhinge - lhinge;
}

}  // namespace

namespace {

void moment_sums(const float* x, int n, float& ave, float& adev, float& sdev, float& var, float& skew,
                 float& curt, float& sens, float& ac1) {
  if (n <= 0) {
    all_undef(ave, adev, sdev, var, skew, curt, sens, ac1);
    return;
  }
  const float fn = static_cast<float>(n);
  float s = 0.0f;
  for (int j = 0; j < n; ++j) s += x[j];
  ave = s / fn;
  if (n == 1) {
    adev = sdev = var = skew = curt = sens = ac1 = U;
    return;
  }
  float sabs = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, ssens = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float d = x[j] - ave;
    sabs += std::fabs(d);
    float p = d * d;
    s2 += p;
    p *= d;
    s3 += p;
    p *= d;
    s4 += p;
    if (j < n - 1) {
      const float m = 0.5f * (x[j] + x[j + 1]);
      if (m > 0.0f) ssens += std::fabs(x[j + 1] - x[j]) / m;
    }
  }
  adev = sabs / fn;
  var = s2 / (fn - 1.0f);
  sens = ssens / (fn - 1.0f);
  if (!(var > 0.0f)) {
    sdev = skew = curt = ac1 = U;
    return;
  }
  sdev = std::sqrt(var);
  skew = s3 / (fn * sdev * sdev * sdev) * skew_factor(n);
  curt = s4 / (fn * var * var) * kurt_factor(n);
  // Lag-1 autocorrelation over z = d / sp, sp the population deviation;
  // z is formed on the fly, so x is never touched.
  const float sp = std::sqrt(s2 / fn);
  float sz = 0.0f;
  float zprev = (x[0] - ave) / sp;
  for (int j = 1; j < n; ++j) {
    const float z = (x[j] - ave) / sp;
    sz += zprev * z;
    zprev = z;
  }
  ac1 = sz / fn;
}

void moment1_sums(const float* x, const int* mask, int n, float& ave, float& adev, float& sdev,
                  float& var, float& skew, float& curt, float& sens, float& ac1) {
  int c = 0;
  float s = 0.0f;
  for (int j = 0; j < n; ++j) {
    if (mask[j] > 0) {
      s += x[j];
      ++c;
    }
  }
  // c = 0 (the documented method leaves it open): nothing can be computed.
  if (c == 0) {
    all_undef(ave, adev, sdev, var, skew, curt, sens, ac1);
    return;
  }
  const float fc = static_cast<float>(c);
  ave = s / fc;
  if (c == 1) {
    adev = sdev = var = skew = curt = sens = ac1 = U;
    return;
  }
  float sabs = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, ssens = 0.0f;
  int pairs = 0;
  for (int j = 0; j < n; ++j) {
    if (mask[j] <= 0) continue;
    const float d = x[j] - ave;
    sabs += std::fabs(d);
    float p = d * d;
    s2 += p;
    p *= d;
    s3 += p;
    p *= d;
    s4 += p;
    if (j < n - 1 && mask[j + 1] > 0) {
      ++pairs;
      const float m = 0.5f * (x[j] + x[j + 1]);
      if (m > 0.0f) ssens += std::fabs(x[j + 1] - x[j]) / m;
    }
  }
  adev = sabs / fc;
  var = s2 / (fc - 1.0f);
  // No adjacent valid pair (left open by the documented method): the sum is empty, -99.
  sens = pairs > 0 ? ssens / static_cast<float>(pairs) : U;
  if (!(var > 0.0f)) {
    sdev = skew = curt = ac1 = U;
    return;
  }
  sdev = std::sqrt(var);
  skew = s3 / (fc * sdev * sdev * sdev) * skew_factor(c);
  curt = s4 / (fc * var * var) * kurt_factor(c);
  if (pairs == 0) {
    ac1 = U;
    return;
  }
  const float sp = std::sqrt(s2 / fc);
  float sz = 0.0f;
  for (int k = 1; k < n; ++k) {
    if (mask[k - 1] > 0 && mask[k] > 0) sz += ((x[k - 1] - ave) / sp) * ((x[k] - ave) / sp);
  }
  ac1 = sz / static_cast<float>(pairs);
}

// Values near the top of single precision (1e14 and more) overflow the
// sums of powers; a moment that cannot be computed is undefined, never
// infinite or NaN.
void undefined_if_not_finite(std::initializer_list<float*> results) {
  for (float* r : results)
    if (!std::isfinite(*r)) *r = U;
}

}  // namespace

void moment(const float* x, int n, float& ave, float& adev, float& sdev, float& var, float& skew,
            float& curt, float& sens, float& ac1) {
  moment_sums(x, n, ave, adev, sdev, var, skew, curt, sens, ac1);
  undefined_if_not_finite({&ave, &adev, &sdev, &var, &skew, &curt, &sens, &ac1});
}

void moment1(const float* x, const int* mask, int n, float& ave, float& adev, float& sdev,
             float& var, float& skew, float& curt, float& sens, float& ac1) {
  moment1_sums(x, mask, n, ave, adev, sdev, var, skew, curt, sens, ac1);
  undefined_if_not_finite({&ave, &adev, &sdev, &var, &skew, &curt, &sens, &ac1});
}

void mfs(float* x, int n, float& median, float& uhinge, float& lhinge, float& hspread,
         float& xmin, float& xmax) {
  if (n < 1) {  // not defined by the documented method
    median = uhinge = lhinge = hspread = xmin = xmax = U;
    return;
  }
  qcksrt(n, x);
  summary_of_sorted(x, n, median, uhinge, lhinge, hspread, xmin, xmax);
}

void mfs1(const float* x, float* work, const int* mask, int n, float& median, float& uhinge,
          float& lhinge, float& hspread, float& xmin, float& xmax) {
  int c = 0;
  for (int i = 0; i < n; ++i) {
    if (mask[i] > 0) work[c++] = x[i];
  }
  if (c < 1) {  // not defined by the documented method
    median = uhinge = lhinge = hspread = xmin = xmax = U;
    return;
  }
  qcksrt(c, work);
  summary_of_sorted(work, c, median, uhinge, lhinge, hspread, xmin, xmax);
}

void qcksrt(int n, float* arr) {
  // The documented 1-based positions: A(i) is arr[i - 1].
  auto A = [arr](int i) -> float& { return arr[i - 1]; };
  constexpr int m_insert = 7;   // ranges with r - l < 7 go to straight insertion
  constexpr int nstack = 10000; // entries (two per pending range)
  constexpr int fm = 7875, fa = 211, fc = 1663;
  constexpr float fmi = 1.2698413e-4f;
  int istack[nstack];
  int jstack = 0;
  int f = 0;
  int l = 1, ir = n;
  for (;;) {
    if (ir - l < m_insert) {
      for (int j = l + 1; j <= ir; ++j) {
        const float a = A(j);
        int i = j - 1;
        while (i >= l && A(i) > a) {
          A(i + 1) = A(i);
          --i;
        }
        A(i + 1) = a;
      }
      if (jstack == 0) return;
      ir = istack[--jstack];
      l = istack[--jstack];
      continue;
    }
    f = (fa * f + fc) % fm;
    int iq = l + static_cast<int>(static_cast<float>(ir - l + 1) * static_cast<float>(f) * fmi);
    if (iq > ir) iq = ir;  // cannot happen (f < 7875); kept as a bound
    const float a = A(iq);
    A(iq) = A(l);
    int i = l, j = ir;
    int p;
    for (;;) {
      while (j > 0 && a < A(j)) --j;
      if (j <= i) {
        A(i) = a;
        p = i;
        break;
      }
      A(i) = A(j);
      ++i;
      while (i <= n && a > A(i)) ++i;
      if (j <= i) {
        A(j) = a;
        p = j;
        break;
      }
      A(j) = A(i);
      --j;
    }
    // Push the longer part, sort the shorter next; equal lengths push p+1..r.
    if (jstack + 2 > nstack) {
      // Unreachable for any array of the system (needs more than 2^5000 values).
      con().put("nstack must be made larger.");
      con().wait_return();
      stop("");
    }
    if (ir - p >= p - l) {
      istack[jstack++] = p + 1;
      istack[jstack++] = ir;
      ir = p - 1;
    } else {
      istack[jstack++] = l;
      istack[jstack++] = p - 1;
      l = p + 1;
    }
  }
}

int pct_of(int n, int w) {
  const std::int64_t aw = w < 0 ? -static_cast<std::int64_t>(w) : static_cast<std::int64_t>(w);
  return static_cast<int>((static_cast<std::int64_t>(n) * aw) / 100);
}

}  // namespace tobrik
