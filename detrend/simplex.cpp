// Nonlinear growth curves by the downhill simplex, and their start values.
// Index mapping: 1-based rows, columns and positions of the descriptions are
// the 0-based array elements one lower (p[i-1][j-1], y[t-1]).
#include "detrend/simplex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

// Search limit: objective steps per search.
constexpr int itmax = 2000;
// Stopping tolerance of a search: relative spread of the vertex values.
constexpr float search_tolerance = 1.0e-5f;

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

// Searches again from a fresh simplex around the best vertex after a
// search, at most this many times in a row; the step of that simplex
// relative to each parameter. All searches of one fit stop starting anew
// once they have used fit_steps objective steps together (data that a
// curve fits exactly would otherwise gain on every restart).
constexpr int max_restarts = 20;
constexpr float restart_step = 0.1f;
constexpr int fit_steps = 10 * itmax;

// Grid of the further start points: rates c, exponents b, pith offsets d.
constexpr double grid_c[] = {-1.0,   -0.5,    -0.2,    -0.1,    -0.05,  -0.02,  -0.01, -0.005, -0.002,
                             -0.001, -0.0005, -0.0002, -0.0001, 0.0001, 0.0005, 0.002, 0.005,  0.01,
                             0.02,   0.05,    0.1,     0.2};
constexpr double grid_b[] = {-3.0, -2.0, -1.0, -0.5, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 9.0, 13.0, 18.0};
constexpr double grid_d[] = {0.0, 1.0, 3.0, 10.0, 30.0, 100.0, 300.0, 1000.0};
constexpr int grid_nc = static_cast<int>(std::size(grid_c));
constexpr int grid_nb = static_cast<int>(std::size(grid_b));
constexpr int grid_nd = static_cast<int>(std::size(grid_d));
// Points of a series used on the grid, at most (evenly spread).
constexpr int grid_points = 250;
// Largest size of the exponent c u + b ln u at the peak of a grid curve:
// its single-precision a and curve stay far from overflow and underflow.
constexpr double grid_exponent_limit = 80.0;
// Searches from grid points, at most.
constexpr int grid_searches = 3;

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

// A vertex (parameters in simplex order) from a, b, c, d, k.
void pack(float* v, int model, double a, double b, double c, double d, double k) {
  const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c),
              fd = static_cast<float>(d), fk = static_cast<float>(k);
  switch (model) {
    case 1: v[0] = fa; v[1] = fc; v[2] = fk; break;
    case 2: v[0] = fa; v[1] = fc; v[2] = fd; v[3] = fk; break;
    default: v[0] = fa; v[1] = fb; v[2] = fc; v[3] = fd; v[4] = fk; break;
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

namespace {

// The downhill simplex proper; returns true when it ended on the step limit
// (the caller says so), with the best vertex in row 1 either way.
bool search(Simplex p, float* yv, int mp, int np, int ndim, float ftol, int& iter, int model, int nemax, int n,
            const float* x, const float* y) {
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
      return false;
    }
    if (iter >= itmax) {
      best_to_row1(ilo);
      return true;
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

// Rows 2..ndim+1 become row 1 with one parameter moved each: by a tenth of
// its value, or by the starting table's step where the value is 0. The pith
// offset only moves up, so that every vertex keeps t + d >= 1.
void restart_around_best(Simplex p, float* yv, int ndim, int model, int nemax, int n, const float* x,
                         const float* y) {
  const int pith = model == 1 ? -1 : ndim - 2;
  for (int i = 1; i <= ndim; ++i) {
    const int j = i - 1;
    for (int m = 0; m < ndim; ++m) p[i][m] = p[0][m];
    const float v = p[0][j];
    float step = v != 0.0f ? restart_step * v : vertex_table[model - 1][i][j];
    if (j == pith) step = std::fabs(step);
    p[i][j] = v + step;
    yv[i] = gamoff(p[i], simplex_cols, nemax, n, x, y, model);
  }
}

// Searches from the simplex as set, then again from a fresh simplex around
// the best vertex until a search gains less than the tolerance: one search
// often ends on a flat stretch short of the optimum. Row 1 is the best
// vertex found; iter counts the steps of every search of the fit. True when
// the last search ended on the step limit.
bool search_and_restart(Simplex p, float* yv, int mp, int np, int ndim, int& iter, int model, int nemax, int n,
                        const float* x, const float* y) {
  int used = 0;
  bool at_limit = search(p, yv, mp, np, ndim, search_tolerance, used, model, nemax, n, x, y);
  iter += used;
  for (int r = 0; r < max_restarts && iter < fit_steps; ++r) {
    const float before = yv[0];
    restart_around_best(p, yv, ndim, model, nemax, n, x, y);
    used = 0;
    at_limit = search(p, yv, mp, np, ndim, search_tolerance, used, model, nemax, n, x, y);
    iter += used;
    if (2.0f * std::fabs(before - yv[0]) <= search_tolerance * (std::fabs(before) + std::fabs(yv[0]))) break;
  }
  return at_limit;
}

// The largest exponent c u + b ln u for u in lo..hi: at an end, or at
// u = -b/c where b > 0 > c.
double peak(double b, double c, double lo, double hi) {
  auto e_at = [&](double u) { return c * u + b * std::log(u); };
  if (b > 0 && c < 0 && -b / c > lo && -b / c < hi) return e_at(-b / c);
  return std::max(e_at(lo), e_at(hi));
}

// Least squares of y on a g + k over the points i = 0, s, 2s, ... < n, with
// g(j) the curve at point j s. Returns the sum of squares with a and k, or a
// negative value where g is flat.
template <class Curve>
double line_fit(const Curve& g, const float* y, int n, int s, double& a, double& k) {
  double cnt = 0, sy = 0;
  for (int i = 0; i < n; i += s) {
    cnt += 1;
    sy += y[i];
  }
  const double my = sy / cnt;
  double sg = 0, sgg = 0, sgy = 0, syy = 0;
  for (int i = 0, j = 0; i < n; i += s, ++j) {
    const double v = g(j), r = y[i] - my;
    sg += v;
    sgg += v * v;
    sgy += v * r;
    syy += r * r;
  }
  const double vg = sgg - sg * sg / cnt;
  if (!(vg > 1e-9 * sgg)) return -1.0;
  a = sgy / vg;
  k = my - a * sg / cnt;
  return syy - sgy * a;
}

// Start vertices at the best local minima of the sum of squares over the
// grid (a and k by least squares, over every point for the vertex), best
// first. Returns their number.
int grid_starts(float (*v)[simplex_cols], int model, int n, const float* x, const float* y) {
  if (n < 3) return 0;
  const int s = (n + grid_points - 1) / grid_points;
  const int m = (n + s - 1) / s;
  const int nb = model == 3 ? grid_nb : 1;
  const int nd = model == 1 ? 1 : grid_nd;
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (int i = 0; i < n; ++i) {
    lo = std::min(lo, static_cast<double>(x[i]));
    hi = std::max(hi, static_cast<double>(x[i]));
  }
  // On the grid the curve at point j is exp(c (x - x0)) (x + d)^b / (x0 + d)^b,
  // x0 the first point: a multiple of exp(c u + b ln u) that leaves a fit's
  // sum of squares as it is, built from factors made once per c and per b, d.
  thread_local double ec[grid_nc][grid_points + 1], pw[grid_points + 1];
  thread_local double q[grid_nd][grid_nb][grid_nc];
  const double x0 = x[0];
  for (int ic = 0; ic < grid_nc; ++ic)
    for (int j = 0; j < m; ++j) ec[ic][j] = std::exp(grid_c[ic] * (static_cast<double>(x[j * s]) - x0));
  double a, k;
  for (int id = 0; id < nd; ++id) {
    const double d = model == 1 ? 0.0 : grid_d[id];
    for (int ib = 0; ib < nb; ++ib) {
      const double b = model == 3 ? grid_b[ib] : model == 2 ? 1.0 : 0.0;
      const double l0 = std::log(x0 + d);
      for (int j = 0; j < m; ++j) pw[j] = std::exp(b * (std::log(static_cast<double>(x[j * s]) + d) - l0));
      for (int ic = 0; ic < grid_nc; ++ic) {
        const double c = grid_c[ic];
        double r = -1.0;
        // Model 1 keeps its fit only with c < 0; a grid curve must be
        // representable in single precision.
        if (!(model == 1 && c >= 0) && std::fabs(peak(b, c, lo + d, hi + d)) <= grid_exponent_limit)
          r = line_fit([&](int j) { return pw[j] * ec[ic][j]; }, y, n, s, a, k);
        q[id][ib][ic] = r >= 0 ? r : HUGE_VAL;
      }
    }
  }
  // Local minima: no lower value among the neighbouring grid points; the
  // best grid_searches of them, in order.
  struct Cell {
    double q;
    int id, ib, ic;
  };
  Cell found[grid_searches];
  int nf = 0;
  for (int id = 0; id < nd; ++id)
    for (int ib = 0; ib < nb; ++ib)
      for (int ic = 0; ic < grid_nc; ++ic) {
        const double here = q[id][ib][ic];
        if (here == HUGE_VAL || (nf == grid_searches && found[nf - 1].q <= here)) continue;
        bool lowest = true;
        for (int di = std::max(0, id - 1); lowest && di <= std::min(nd - 1, id + 1); ++di)
          for (int bi = std::max(0, ib - 1); lowest && bi <= std::min(nb - 1, ib + 1); ++bi)
            for (int ci = std::max(0, ic - 1); lowest && ci <= std::min(grid_nc - 1, ic + 1); ++ci)
              lowest = !(q[di][bi][ci] < here);
        if (!lowest) continue;
        int at = nf < grid_searches ? nf++ : grid_searches - 1;
        found[at] = {here, id, ib, ic};
        for (; at > 0 && found[at - 1].q > found[at].q; --at) std::swap(found[at - 1], found[at]);
      }
  int out = 0;
  for (int f = 0; f < nf; ++f) {
    const double d = model == 1 ? 0.0 : grid_d[found[f].id];
    const double b = model == 3 ? grid_b[found[f].ib] : model == 2 ? 1.0 : 0.0;
    const double c = grid_c[found[f].ic];
    const double top = peak(b, c, lo + d, hi + d);
    auto g = [&](int i) {
      const double u = static_cast<double>(x[i]) + d;
      return std::exp(c * u + b * std::log(u) - top);
    };
    if (line_fit(g, y, n, 1, a, k) < 0) continue;
    pack(v[out++], model, a * std::exp(-top), b, c, d, k);
  }
  return out;
}

}  // namespace

void amoeba(Simplex p, float* yv, int mp, int np, int ndim, float ftol, int& iter, int model,
            int nemax, int n, const float* x, const float* y) {
  if (search(p, yv, mp, np, ndim, ftol, iter, model, nemax, n, x, y)) pause_text("itmax exceeded in amoeba");
}

void gamoeba(Simplex p, float* yv, float* pr, int mp, int np, int ndim, int& iter, int model,
             int nemax, int N, int n, const float* x, const float* y, float* curve, float* par) {
  for (int j = 0; j < np; ++j) pr[j] = p[0][j];
  yv[0] = gamoff(pr, np, nemax, n, x, y, model);
  for (int i = 1; i <= ndim; ++i) {
    for (int j = 0; j < ndim; ++j) p[i][j] = vertex_table[model - 1][i][j];
    yv[i] = gamoff(p[i], np, nemax, n, x, y, model);
  }
  iter = 0;
  bool at_limit = search_and_restart(p, yv, mp, np, ndim, iter, model, nemax, n, x, y);
  // The search from the start vertex keeps to the valley it starts in, and
  // the curve family has several. Further searches start from the best
  // local minima of a coarse grid over the rate, exponent and pith offset;
  // the best vertex of all is kept.
  float best[simplex_cols];
  float best_value = yv[0];
  for (int j = 0; j < ndim; ++j) best[j] = p[0][j];
  float starts[grid_searches][simplex_cols];
  const int ns = grid_starts(starts, model, n, x, y);
  for (int g = 0; g < ns && iter < fit_steps; ++g) {
    for (int j = 0; j < ndim; ++j) p[0][j] = starts[g][j];
    yv[0] = gamoff(p[0], np, nemax, n, x, y, model);
    restart_around_best(p, yv, ndim, model, nemax, n, x, y);
    const bool limit = search_and_restart(p, yv, mp, np, ndim, iter, model, nemax, n, x, y);
    if (yv[0] < best_value) {
      for (int j = 0; j < ndim; ++j) best[j] = p[0][j];
      best_value = yv[0];
      at_limit = limit;
    }
  }
  for (int j = 0; j < ndim; ++j) p[0][j] = best[j];
  yv[0] = best_value;
  // Told when the search that found the returned vertex ended on its limit.
  if (at_limit) pause_text("itmax exceeded in amoeba");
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
