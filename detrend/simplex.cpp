// Nonlinear growth curves by the downhill simplex, and their start values.
// Index mapping: 1-based rows, columns and positions of the descriptions are
// the 0-based array elements one lower (p[i-1][j-1], y[t-1]).
#include "detrend/simplex.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

// Search limit: objective steps per fit.
constexpr int itmax = 2000;

// Rows 2..6 of the starting simplex per model (rows 1 and unused places 0):
// absolute parameter values, independent of the start vertex.
constexpr float vertex_table[3][simplex_rows][simplex_cols] = {
    // model 1: a, c, k
    {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, -0.01f, 0, 0, 0}, {0, 0, 0.1f, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    // model 2: a, c, d, k
    {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, -0.01f, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.1f, 0}, {0, 0, 0, 0, 0}},
    // model 3: a, b, c, d, k
    {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, -0.01f, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0.1f}},
};

struct Params {
  double a, b, c, d, k;
};

// The parameter vector of a model as a, b, c, d, k.
Params unpack(const float* par, int model) {
  switch (model) {
    case 1: return {par[0], 0.0, par[1], 0.0, par[2]};
    case 2: return {par[0], 1.0, par[1], par[2], par[3]};
    default: return {par[0], par[1], par[2], par[3], par[4]};
  }
}

void pause_text(const std::string& text) {
  if (!text.empty()) con().put(text);
  con().wait_return();
}

}  // namespace

float gamoff(const float* par, int /*np*/, int nemax, int n, const float* x, const float* y, int model) {
  if (nemax < n) {
    con().blank_line();
    con().put(" in gamoff ne > nemax: " + fi(n, 10) + fi(nemax, 10));
    pause_text("bye.");
    stop("");
  }
  const Params q = unpack(par, model);
  double sum = 0.0;
  for (int t = 0; t < n; ++t) {
    const double u = static_cast<double>(x[t]) + q.d;
    if (u < 0) {
      con().blank_line();
      con().put(std::string(" in gamoff tmd ") + '\xB2' + " 0 at xd." + fe(x[t], 17, 10) + fe(u, 17, 10));
      pause_text("this is a fatal condition.");
      stop("");
    }
    // Model 1 has b = 0, where the power term b ln u is exactly 0.
    const double e = model == 1 ? q.c * u : q.c * u + q.b * std::log(u);
    const double r = q.a * std::exp(e) + q.k - y[t];
    sum += r * r;
  }
  // An overflowing curve counts as the worst possible fit.
  return std::isfinite(sum) && sum <= FLT_MAX ? static_cast<float>(sum) : FLT_MAX;
}

float ametry(Simplex p, float* yv, float* psum, int /*mp*/, int np, int ndim, int ihi, float fac,
             int model, int nemax, int n, const float* x, const float* y) {
  float ptry[simplex_cols] = {};
  const float fac1 = (1.0f - fac) / static_cast<float>(ndim);
  const float fac2 = fac1 - fac;
  for (int j = 0; j < ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  // The pith offset (parameter ndim - 1) stays non-negative.
  if ((model == 2 || model == 3) && ptry[ndim - 2] <= 0.0f) ptry[ndim - 2] = 0.0f;
  const float ytry = gamoff(ptry, np, nemax, n, x, y, model);
  if (ytry < yv[ihi]) {
    yv[ihi] = ytry;
    for (int j = 0; j < ndim; ++j) {
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  return ytry;
}

void amoeba(Simplex p, float* yv, int mp, int np, int ndim, float ftol, int& iter, int model,
            int nemax, int n, const float* x, const float* y) {
  const int mpts = ndim + 1;
  float psum[simplex_cols] = {};
  auto column_sums = [&] {
    for (int j = 0; j < ndim; ++j) {
      float s = 0.0f;
      for (int i = 0; i < mpts; ++i) s += p[i][j];
      psum[j] = s;
    }
  };
  auto best_to_row1 = [&](int ilo) {
    std::swap(yv[0], yv[ilo]);
    for (int j = 0; j < ndim; ++j) std::swap(p[0][j], p[ilo][j]);
  };

  iter = 0;
  column_sums();
  for (;;) {
    int ilo = 0, ihi, inhi;
    if (yv[0] > yv[1]) {
      ihi = 0;
      inhi = 1;
    } else {
      ihi = 1;
      inhi = 0;
    }
    for (int i = 0; i < mpts; ++i) {
      if (yv[i] <= yv[ilo]) ilo = i;
      if (yv[i] > yv[ihi]) {
        inhi = ihi;
        ihi = i;
      } else if (yv[i] > yv[inhi] && i != ihi) {
        inhi = i;
      }
    }
    const float denom = std::fabs(yv[ihi]) + std::fabs(yv[ilo]);
    // Both extremes 0: a perfect fit at every vertex, converged.
    const float rtol = denom > 0.0f ? 2.0f * std::fabs(yv[ihi] - yv[ilo]) / denom : 0.0f;
    if (rtol < ftol) {
      best_to_row1(ilo);
      return;
    }
    if (iter >= itmax) {
      pause_text("itmax exceeded in amoeba");
      best_to_row1(ilo);
      return;
    }
    iter += 2;
    float ytry = ametry(p, yv, psum, mp, np, ndim, ihi, -1.0f, model, nemax, n, x, y);
    if (ytry <= yv[ilo]) {
      ametry(p, yv, psum, mp, np, ndim, ihi, 2.0f, model, nemax, n, x, y);
    } else if (ytry >= yv[inhi]) {
      const float ysave = yv[ihi];
      ytry = ametry(p, yv, psum, mp, np, ndim, ihi, 0.5f, model, nemax, n, x, y);
      if (ytry >= ysave) {
        for (int i = 0; i < mpts; ++i) {
          if (i == ilo) continue;
          float v[simplex_cols] = {};
          for (int j = 0; j < ndim; ++j) v[j] = p[i][j] = 0.5f * (p[i][j] + p[ilo][j]);
          yv[i] = gamoff(v, np, nemax, n, x, y, model);
        }
        iter += ndim;
        column_sums();
      }
    } else {
      --iter;
    }
  }
}

void gamoeba(Simplex p, float* yv, float* pr, int mp, int np, int ndim, int& iter, int model,
             int nemax, int N, int n, const float* x, const float* y, float* curve, float* par) {
  for (int j = 0; j < np; ++j) pr[j] = p[0][j];
  yv[0] = gamoff(pr, np, nemax, n, x, y, model);
  for (int i = 1; i <= ndim; ++i) {
    for (int j = 0; j < ndim; ++j) p[i][j] = vertex_table[model - 1][i][j];
    yv[i] = gamoff(p[i], np, nemax, n, x, y, model);
  }
  amoeba(p, yv, mp, np, ndim, 1.0e-5f, iter, model, nemax, n, x, y);
  par[0] = yv[0];
  float a, b = 0.0f, c, d = 0.0f, k;
  switch (model) {
    case 1: a = p[0][0]; c = p[0][1]; k = p[0][2]; break;
    case 2: a = p[0][0]; b = 1.0f; c = p[0][1]; d = p[0][2]; k = p[0][3]; break;
    default: a = p[0][0]; b = p[0][1]; c = p[0][2]; d = p[0][3]; k = p[0][4]; break;
  }
  for (int t = 1; t <= N; ++t) {
    const float u = static_cast<float>(t) + d;
    curve[t - 1] = a * std::exp(c * u + b * std::log(u)) + k;
  }
}

bool hughdi(const float* t, const float* y, int N, int n, float* curve, float* coef, float mv) {
  // Normal equations of ln y = c0 + b ln t + k t.
  double s[3][3] = {}, r[3] = {};
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (y[i] == mv || !(y[i] > 0.0f) || !(t[i] > 0.0f)) continue;
    const double v[3] = {1.0, std::log(static_cast<double>(t[i])), static_cast<double>(t[i])};
    const double ly = std::log(static_cast<double>(y[i]));
    for (int a = 0; a < 3; ++a) {
      r[a] += v[a] * ly;
      for (int b = 0; b < 3; ++b) s[a][b] += v[a] * v[b];
    }
    ++m;
  }
  if (m < 3) return false;
  auto det3 = [](const double q[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double d = det3(s);
  if (d == 0.0 || !std::isfinite(d)) return false;
  double sol[3];
  for (int col = 0; col < 3; ++col) {
    double q[3][3];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) q[a][b] = b == col ? r[a] : s[a][b];
    sol[col] = det3(q) / d;
  }
  const float a = static_cast<float>(std::exp(sol[0]));
  const float b = static_cast<float>(sol[1]);
  const float k = static_cast<float>(sol[2]);
  for (int i = 0; i < N; ++i) curve[i] = a * std::pow(t[i], b) * std::exp(k * t[i]);
  // Scale the start curve to the sum of the data (missing values left out).
  const int ns = N < n ? N : n;
  float sdiff = 0.0f, scurve = 0.0f;
  for (int i = 0; i < ns; ++i) {
    if (y[i] == mv) continue;
    sdiff += y[i] - curve[i];
    scurve += curve[i];
  }
  float sc = 0.0f;
  if (scurve > 0.0f && std::isfinite(scurve)) sc = sdiff / scurve + 1.0f;
  coef[0] = a;
  coef[1] = b;
  coef[2] = k;
  if (sc != 0.0f) {
    coef[0] = a * sc;
    for (int i = 0; i < N; ++i) curve[i] *= sc;
  }
  for (int i = 0; i < N; ++i)
    if (!std::isfinite(curve[i])) return false;
  return std::isfinite(coef[0]) && std::isfinite(coef[1]) && std::isfinite(coef[2]);
}

void gexp(const float* y, int N, int n, float* curve, float* x, float* w, float* coef, float mv) {
  if (n < 1) {
    con().blank_line();
    con().put(" *** n .le. 0 in sbr gexp ***");
    con().blank_line();
    pause_text("");
    stop("");
  }
  int m = 0;
  for (int t = 1; t <= n; ++t) {
    if (!(y[t - 1] > 0.0f) || y[t - 1] == mv) continue;
    x[m] = static_cast<float>(t);
    w[m] = static_cast<float>(std::log(static_cast<double>(y[t - 1])) - std::log(static_cast<double>(t)));
    ++m;
  }
  if (m == 0) {
    con().blank_line();
    con().put(" *** n1 .le. 0 in sbr gexp ***");
    con().blank_line();
    pause_text("");
    stop("");
  }
  double mx = 0.0, mw = 0.0;
  for (int i = 0; i < m; ++i) {
    mx += x[i];
    mw += w[i];
  }
  mx /= m;
  mw /= m;
  double sxx = 0.0, sxw = 0.0;
  for (int i = 0; i < m; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    sxw += (x[i] - mx) * (w[i] - mw);
  }
  // One usable point: no slope; the line is the level of that point.
  const double slope = sxx > 0.0 ? sxw / sxx : 0.0;
  const float a = static_cast<float>(std::exp(mw - slope * mx));
  const float sl = static_cast<float>(slope);
  for (int t = 1; t <= N; ++t) curve[t - 1] = static_cast<float>(t) * a * std::exp(sl * static_cast<float>(t));
  coef[0] = a;
  coef[1] = -sl;
}

}  // namespace tobrik
