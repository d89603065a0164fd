/*
 * Applies an autoregressive model to a series in two directions: whitening subtracts the
 * prediction made from earlier values, reddening adds it back. The filters share one path: centre
 * the values in a work array, let bckcst shift them up by ip and fill the front, run the
 * recursion, then restore the level. Whitening reads unchanged values from w, while reddening
 * feeds its results back into w, so its years must run in ascending order.
 */
#include "chronology/arfilter.h"

#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik {

void bckcst(float* x, int n, int ip, const float* phi, int nbc, int lenx) {
  if (ip <= 0) return;
  if (lenx < nbc + n) {
    con().blank_line();
    con().put(" *** no room in array for backcasts ***");
    con().wait_return();
    stop(" ");
  }
  // Runs from the last value down, because the shift is in place and an ascending loop would
  // overwrite values not yet moved.
  for (int i = n - 1; i >= 0; --i) x[i + nbc] = x[i];
  // Each back-cast reads the ip values after it, so the first one needs n to be at least ip. With
  // phi(1) = 0.5 and a first value of 2, the value in front becomes 1.
  for (int t = nbc - 1; t >= 0; --t) {
    float v = 0.0f;
    for (int j = 1; j <= ip; ++j) v = v + phi[j - 1] * x[t + j];
    x[t] = v;
  }
}

namespace {

// Prewhitening of w (back-casts in front) into x: e = w - sum phi w(lag).
void whiten(float* x, float* w, int n, int ip, const float* phi, int lenw) {
  // With phi(1) = 0.5 and w = 2, 3 the back-cast is 1 and the residuals are 1.5 and 2. For ip = 0
  // nothing is shifted and x is a copy of w.
  bckcst(w, n, ip, phi, ip, lenw);
  for (int i = 0; i < n; ++i) {
    float e = w[ip + i];
    for (int j = 1; j <= ip; ++j) e = e - phi[j - 1] * w[ip + i - j];
    x[i] = e;
  }
}

// The re-reddening step of year i (0-based) in place in w; returns the value.
inline float redden(float* w, int i, int ip, const float* phi) {
  float v = w[ip + i];
  for (int j = 1; j <= ip; ++j) v = v + phi[j - 1] * w[ip + i - j];
  w[ip + i] = v;
  return v;
}

// Mean of x over the years with depth above `least` - 1; false when none.
bool depth_mean(const float* x, const int* depth, int n, int least, float& m) {
  float s = 0.0f;
  int c = 0;
  for (int i = 0; i < n; ++i)
    if (depth[i] >= least) {
      s = s + x[i];
      ++c;
    }
  if (c == 0) return false;
  m = s / static_cast<float>(c);
  return true;
}

float plain_mean(const float* x, int n) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s = s + x[i];
  return s / static_cast<float>(n);
}

// commie1 and commie3: re-reddening over the years with depth >= least; the
// other years come out as `other`.
void commie_depth(float* x, const int* depth, float* w, int n, const float* phi, int ip, int lenw, int least,
                  float other) {
  if (n < 1) return;
  float m = 0.0f;
  if (!depth_mean(x, depth, n, least, m)) {
    for (int i = 0; i < n; ++i) x[i] = other;
    return;
  }
  // Years below the depth limit enter as 0, the centred mean. They are not reddened below, so
  // later years read that 0 as their lag.
  for (int i = 0; i < n; ++i) w[i] = depth[i] >= least ? x[i] - m : 0.0f;
  bckcst(w, n, ip, phi, ip, lenw);
  for (int i = 0; i < n; ++i) x[i] = depth[i] >= least ? redden(w, i, ip, phi) + m : other;
}

}  // namespace

void albino(float* x, float* w, int n, int ip, const float* phi, int lenw) {
  if (n < 1) return;
  const float m = plain_mean(x, n);
  for (int i = 0; i < n; ++i) w[i] = x[i] = x[i] - m;
  whiten(x, w, n, ip, phi, lenw);
  for (int i = 0; i < n; ++i) x[i] = x[i] + m;
}

void albino1(float* x, const int* depth, float* w, int n, int ip, const float* phi, int lenw) {
  if (n < 1) return;
  float m = 0.0f;
  if (!depth_mean(x, depth, n, 1, m)) {
    for (int i = 0; i < n; ++i) x[i] = 1.0f;
    return;
  }
  for (int i = 0; i < n; ++i) w[i] = x[i] = depth[i] > 0 ? x[i] - m : 0.0f;
  whiten(x, w, n, ip, phi, lenw);
  for (int i = 0; i < n; ++i) x[i] = depth[i] > 0 ? x[i] + m : 1.0f;
}

void commie(float* x, float* w, int n, const float* phi, int ip, int lenw) {
  if (n < 1) return;
  const float m = plain_mean(x, n);
  for (int i = 0; i < n; ++i) w[i] = x[i] - m;
  bckcst(w, n, ip, phi, ip, lenw);
  for (int i = 0; i < n; ++i) x[i] = redden(w, i, ip, phi) + m;
}

void commie1(float* x, const int* depth, float* w, int n, const float* phi, int ip, int lenw) {
  commie_depth(x, depth, w, n, phi, ip, lenw, 1, 1.0f);
}

void commie3(float* x, const int* depth, float* w, int n, const float* phi, int ip, int lenw) {
  commie_depth(x, depth, w, n, phi, ip, lenw, 6, 0.0f);
}

void commie2(const float* x, float* y, int n, const float* phi, int ip, int lenw) {
  if (n < 1) return;
  for (int i = 0; i < n; ++i) y[i] = x[i] - 1.0f;
  bckcst(y, n, ip, phi, ip, lenw);
  // Output and work array overlap safely in this order: year i is stored in y[i], and later years
  // read from y[i + 1] upwards.
  for (int i = 0; i < n; ++i) y[i] = redden(y, i, ip, phi) + 1.0f;
}

}  // namespace tobrik
