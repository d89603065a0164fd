// Super smoother. Positions 1..n are array elements 0..n-1; sc column c is
// sc[(c-1) n .. c n - 1].
#include "detrend/supsmu.h"

#include <algorithm>
#include <cmath>

namespace tobrik {

// Fits a weighted straight line over a window sliding along ascending x, updating running moments
// instead of summing each window anew, then averages ties. The size of iper selects plain (1) or
// periodic (2) ends; its sign says whether acvr is written.
void smooth(int n, const float* x, const float* y, const float* w, float span, int iper, float vsmlsq,
            float* smo, float* acvr) {
  if (n < 1) return;
  double xm = 0.0, ym = 0.0, var = 0.0, cvar = 0.0, fbw = 0.0;
  const int jper = std::abs(iper);
  // Half-width in points, at least 2: span 0.2 with n = 100 gives 10, so a full window holds 21
  // points.
  int ibw = static_cast<int>(0.5f * span * static_cast<float>(n) + 0.5f);
  if (ibw < 2) ibw = 2;
  // A window wider than the series covers the whole series (2 to 4 values).
  const int it = std::min(2 * ibw + 1, n);

  // Adds (sign +1) or removes (sign -1) one point to the running moments.
  auto add = [&](double xt, double yt, double wt) {
    const double fbo = fbw;
    fbw += wt;
    if (fbw > 0.0) {
      xm = (fbo * xm + wt * xt) / fbw;
      ym = (fbo * ym + wt * yt) / fbw;
    }
    double tmp = 0.0;
    // Uses the mean already moved by the new point, hence the factor fbw / fbo. Unit weights at x
    // = 1 then 3 give xm = 2 and var = 2.
    if (fbo > 0.0) tmp = fbw * wt * (xt - xm) / fbo;
    var += tmp * (xt - xm);
    cvar += tmp * (yt - ym);
  };
  auto remove = [&](double xt, double yt, double wt) {
    const double fbo = fbw;
    fbw -= wt;
    // The sums are reduced before the means, because this formula needs the mean that still
    // includes the leaving point.
    double tmp = 0.0;
    if (fbw > 0.0) tmp = fbo * wt * (xt - xm) / fbw;
    var -= tmp * (xt - xm);
    cvar -= tmp * (yt - ym);
    if (fbw > 0.0) {
      xm = (fbo * xm - wt * xt) / fbw;
      ym = (fbo * ym - wt * yt) / fbw;
    }
  };

  for (int i = 1; i <= it; ++i) {
    int j = i;
    double xti;
    // The periodic window starts centred on position 0, since the main loop slides it once before
    // fitting position 1.
    if (jper == 2) j = i - ibw - 1;
    if (j >= 1) {
      xti = x[j - 1];
    } else {
      j += n;
      xti = static_cast<double>(x[j - 1]) - 1.0;
    }
    add(xti, y[j - 1], w[j - 1]);
  }

  for (int j = 1; j <= n; ++j) {
    int out = j - ibw - 1;
    int in = j + ibw;
    // Without wrapping, the window stays put near both ends, and the points there are read off the
    // same line.
    if (jper == 2 || (out >= 1 && in <= n)) {
      double xto, xti;
      if (out < 1) {
        out += n;
        xto = static_cast<double>(x[out - 1]) - 1.0;
        xti = x[in - 1];
      } else if (in > n) {
        in -= n;
        xti = static_cast<double>(x[in - 1]) + 1.0;
        xto = x[out - 1];
      } else {
        xto = x[out - 1];
        xti = x[in - 1];
      }
      remove(xto, y[out - 1], w[out - 1]);
      add(xti, y[in - 1], w[in - 1]);
    }
    double a = 0.0;
    if (var > vsmlsq) a = cvar / var;
    smo[j - 1] = static_cast<float>(a * (x[j - 1] - xm) + ym);
    // Leave-one-out residual without refitting: the residual is divided by 1 - w h. At the middle
    // of five evenly spaced unit weights h = 0.2, so 0.4 becomes 0.5.
    if (iper > 0) {
      double h = 0.0;
      if (fbw > 0.0) h = 1.0 / fbw;
      if (var > vsmlsq) h += (x[j - 1] - xm) * (x[j - 1] - xm) / var;
      acvr[j - 1] = 0.0f;
      const double d = 1.0 - w[j - 1] * h;
      if (d > 0.0) {
        acvr[j - 1] = static_cast<float>(std::fabs(y[j - 1] - smo[j - 1]) / d);
      } else if (j > 1) {
        acvr[j - 1] = acvr[j - 2];
      }
    }
  }

  // Points with equal abscissae share the weighted mean of their smooths.
  for (int j = 1; j <= n; ++j) {
    const int j0 = j;
    double sy = static_cast<double>(smo[j - 1]) * w[j - 1];
    double sw = w[j - 1];
    while (j < n && !(x[j] > x[j - 1])) {
      ++j;
      sy += static_cast<double>(w[j - 1]) * smo[j - 1];
      sw += w[j - 1];
    }
    if (j > j0) {
      const float a = sw > 0.0 ? static_cast<float>(sy / sw) : 0.0f;
      for (int i = j0; i <= j; ++i) smo[i - 1] = a;
    }
  }
}

// Smooths with three spans, picks the span with the smallest smoothed residual at each point,
// smooths those choices and blends the three curves accordingly. A positive span skips this for
// one pass. sc needs seven columns of n values.
void supsmu(int n, const float* x, const float* y, const float* w, int iper, float span, float alpha,
            float* smo, float* sc) {
  if (n < 1) return;
  const float* s = spans.spans;
  // Returning here for constant x also guarantees that the widening loop below ends.
  if (!(x[n - 1] > x[0])) {
    double sy = 0.0, sw = 0.0;
    for (int j = 0; j < n; ++j) {
      sy += static_cast<double>(w[j]) * y[j];
      sw += w[j];
    }
    const float a = sw > 0.0 ? static_cast<float>(sy / sw) : 0.0f;
    std::fill(smo, smo + n, a);
    return;
  }
  // Scale of the abscissae from the quartile positions, widened until it is
  // positive; positions stay within 1..n.
  int i = std::max(n / 4, 1);
  int j = std::max(3 * (n / 4), 1);
  float scale = x[j - 1] - x[i - 1];
  while (!(scale > 0.0f)) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = x[j - 1] - x[i - 1];
  }
  const float vsmlsq = (consts.eps * scale) * (consts.eps * scale);
  int jper = iper;
  // Wrapping shifts abscissae by exactly 1, so periodic smoothing requires x within 0..1.
  if (iper == 2 && (x[0] < 0.0f || x[n - 1] > 1.0f)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;

  auto col = [sc, n](int c) { return sc + static_cast<long>(c - 1) * n; };
  if (span > 0.0f) {
    smooth(n, x, y, w, span, jper, vsmlsq, smo, col(1));
    return;
  }
  float* h = smo;  // smo is free until the final smooth: residual work
  for (int k = 1; k <= 3; ++k) {
    smooth(n, x, y, w, s[k - 1], jper, vsmlsq, col(2 * k - 1), col(7));
    // The negative period leaves h unwritten. Odd columns keep the smooths, even columns their
    // smoothed residuals.
    smooth(n, x, col(7), w, s[1], -jper, vsmlsq, col(2 * k), h);
  }
  float* c2 = col(2);
  float* c7 = col(7);
  for (int t = 0; t < n; ++t) {
    float resmin = consts.big;
    for (int k = 1; k <= 3; ++k) {
      if (col(2 * k)[t] < resmin) {
        resmin = col(2 * k)[t];
        c7[t] = s[k - 1];
      }
    }
    const float r6 = col(6)[t];
    // Larger alpha pulls harder towards the widest span: a ratio of 0.5 with alpha 8 moves 0.25 of
    // the way.
    if (alpha > 0.0f && alpha <= 10.0f && resmin < r6 && resmin > 0.0f)
      c7[t] += (s[2] - c7[t]) * std::pow(std::max(consts.sml, resmin / r6), 10.0f - alpha);
  }
  smooth(n, x, c7, w, s[1], -jper, vsmlsq, c2, h);
  float* c1 = col(1);
  float* c3 = col(3);
  float* c4 = col(4);
  float* c5 = col(5);
  for (int t = 0; t < n; ++t) {
    // Clamping keeps f within 0..1, as fitted lines can overshoot the chosen spans.
    c2[t] = std::min(std::max(c2[t], s[0]), s[2]);
    float f = c2[t] - s[1];
    if (f >= 0.0f) {
      f = f / (s[2] - s[1]);
      c4[t] = (1.0f - f) * c3[t] + f * c5[t];
    } else {
      f = -f / (s[1] - s[0]);
      c4[t] = (1.0f - f) * c3[t] + f * c1[t];
    }
  }
  smooth(n, x, c4, w, s[0], -jper, vsmlsq, smo, h);
}

}  // namespace tobrik
