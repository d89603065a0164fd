#include "series/autocorr.h"

#include <cmath>

namespace tobrik {

namespace {

template <class Valid>
void acf_body(const float* x, int n, int m, Valid valid, float* r, float* pacf, float* band) {
  const int lags = m + 1;
  int cnt = 0;
  float sum = 0.0f;
  for (int t = 0; t < n; ++t) {
    if (valid(t)) {
      sum += x[t];
      ++cnt;
    }
  }
  auto undefined_from = [&](float* a, int from) {
    for (int k = from; k <= lags; ++k) a[k - 1] = undef_moment;
  };
  if (cnt < 2) {
    undefined_from(r, 1);
    undefined_from(pacf, 1);
    undefined_from(band, 1);
    return;
  }
  const float fn = static_cast<float>(cnt);
  const float mean = sum / fn;
  float ss = 0.0f;
  for (int t = 0; t < n; ++t) {
    if (valid(t)) {
      const float d = x[t] - mean;
      ss += d * d;
    }
  }
  const float s = std::sqrt(ss / fn);
  if (!(s > 0.0f)) {  // no variance: z cannot be formed
    undefined_from(r, 1);
    undefined_from(pacf, 1);
    undefined_from(band, 1);
    return;
  }
  auto z = [&](int t) { return (x[t] - mean) / s; };
  // Autocorrelations, divisor N at every lag (1-based t = k+1..n).
  for (int k = 1; k <= lags; ++k) {
    float sk = 0.0f;
    for (int t = k; t < n; ++t) {
      if (valid(t) && valid(t - k)) sk += z(t) * z(t - k);
    }
    r[k - 1] = sk / fn;
  }
  // Durbin-Levinson. band[] holds the coefficients phi(1..k-1) of the
  // current order until the limits are formed below.
  float* phi = band;
  auto R = [r](int k) { return r[k - 1]; };
  pacf[0] = R(1);
  phi[0] = R(1);
  for (int k = 2; k <= lags; ++k) {
    float num = R(k), den = 1.0f;
    for (int j = 1; j <= k - 1; ++j) {
      num -= phi[j - 1] * R(k - j);
      den -= phi[j - 1] * R(j);
    }
    if (!(den > 0.0f)) {  // perfectly predictable: undefined from here on
      undefined_from(pacf, k);
      break;
    }
    const float pk = num / den;
    pacf[k - 1] = pk;
    // Order k from order k-1: phi(j) - pk phi(k-j), pairs updated together.
    for (int j = 1, jj = k - 1; j <= jj; ++j, --jj) {
      const float a = phi[j - 1], b = phi[jj - 1];
      phi[j - 1] = a - pk * b;
      if (jj != j) phi[jj - 1] = b - pk * a;
    }
    phi[k - 1] = pk;
  }
  // Bartlett limits.
  const float rootn = std::sqrt(fn);
  float acc = 0.0f;
  band[0] = 2.0f / rootn;
  for (int k = 2; k <= lags; ++k) {
    acc += R(k - 1) * R(k - 1);
    band[k - 1] = 2.0f * std::sqrt(1.0f + 2.0f * acc) / rootn;
  }
}

template <class Valid>
void burg_body(const float* x, int n, int mmax, Valid valid, int& ord, float& pm, float* cof, int ifix,
               float* wk1, float* wk2, float* wkm) {
  // 1-based accessors of the Part's description.
  auto COF = [cof](int i) -> float& { return cof[i - 1]; };
  auto WKM = [wkm](int i) -> float& { return wkm[i - 1]; };
  auto W1 = [wk1](int j) -> float& { return wk1[j - 1]; };
  auto W2 = [wk2](int j) -> float& { return wk2[j - 1]; };
  auto V = [&valid](int j) { return valid(j - 1); };

  int cnt = 0;
  float sum = 0.0f;
  for (int t = 0; t < n; ++t) {
    if (valid(t)) {
      sum += x[t];
      ++cnt;
    }
  }
  ord = 0;
  pm = 0.0f;
  // Highest order fitted: mmax, but never beyond N - 3 (N - k - 2 > 0).
  const int kmax = mmax < cnt - 3 ? mmax : cnt - 3;
  if (kmax < 1) return;  // fewer than 4 valid values (or mmax < 1)
  const float fn = static_cast<float>(cnt);
  const float mean = sum / fn;
  // Step 1 on the fly: the centred value of a valid position, the raw
  // value of an invalid one (which the Part leaves as it is).
  auto C = [&](int j) { return V(j) ? x[j - 1] - mean : x[j - 1]; };
  float ss = 0.0f;
  for (int t = 1; t <= n; ++t) {
    if (V(t)) ss += C(t) * C(t);
  }
  const float var = ss / fn;
  if (!(var > 0.0f)) return;  // no variance: white noise, order 0
  float p = var;
  const float a0 = fn * std::log(var) + 2.0f;
  for (int j = 1; j <= n - 1; ++j) {
    W1(j) = C(j);
    W2(j) = C(j + 1);
  }
  float aic_prev = 0.0f;
  for (int k = 1; k <= kmax; ++k) {
    float num = 0.0f, den = 0.0f;
    for (int j = 1; j <= n - k; ++j) {
      if (!V(j)) continue;
      num += W1(j) * W2(j);
      den += W1(j) * W1(j) + W2(j) * W2(j);
    }
    // den = 0: the prediction errors vanished; nothing more to explain.
    COF(k) = den > 0.0f ? 2.0f * num / den : 0.0f;
    p = p * (1.0f - COF(k) * COF(k));
    if (p < 0.0f) p = 0.0f;  // |cof| above 1 by rounding only
    const float fk = static_cast<float>(k);
    const float aic = fn * std::log(p) + 2.0f * (fk + 1.0f) +
                      2.0f * (fk + 1.0f) * (fk + 2.0f) / static_cast<float>(cnt - k - 2);
    if (k >= 2) {
      for (int i = 1; i <= k - 1; ++i) COF(i) = WKM(i) - COF(k) * WKM(k - i);
    }
    if (ifix <= 0 && k >= 2 && aic > aic_prev) {
      ord = k - 1;
      for (int i = 1; i <= k - 1; ++i) COF(i) = WKM(i);
      pm = 1.0f - p / var;
      if (aic_prev > a0) {
        ord = 0;
        pm = 0.0f;
      }
      return;
    }
    // Mended: leave at the last order in both modes, so that wkm keeps the
    // coefficients of order kmax - 1 (the documented selection loop
    // overwrote them at k = mmax before returning them).
    if (k == kmax) break;
    for (int i = 1; i <= k; ++i) WKM(i) = COF(i);
    for (int j = 1; j <= n - k - 1; ++j) {
      if (!(V(j) && V(j + 1))) continue;
      W1(j) = W1(j) - WKM(k) * W2(j);
      W2(j) = W2(j + 1) - WKM(k) * W1(j + 1);
    }
    aic_prev = aic;
  }
  ord = kmax - 1;
  for (int i = 1; i <= kmax - 1; ++i) COF(i) = WKM(i);
  pm = 1.0f - p / var;
}

}  // namespace

void acf1(const float* x, const int* mask, int n, int m, float* r, float* pacf, float* band) {
  acf_body(x, n, m, [mask](int t) { return mask[t] > 0; }, r, pacf, band);
}

void acf(const float* x, int n, int m, float* r, float* pacf, float* band) {
  acf_body(x, n, m, [](int) { return true; }, r, pacf, band);
}

void memcof1(const float* x, const int* mask, int n, int mmax, int& ord, float& pm, float* cof,
             int ifix, float* wk1, float* wk2, float* wkm) {
  burg_body(x, n, mmax, [mask](int t) { return mask[t] > 0; }, ord, pm, cof, ifix, wk1, wk2, wkm);
}

void memcof(const float* x, int n, int mmax, int& ord, float& pm, float* cof, int ifix, float* wk1,
            float* wk2, float* wkm) {
  burg_body(x, n, mmax, [](int) { return true; }, ord, pm, cof, ifix, wk1, wk2, wkm);
}

}  // namespace tobrik
