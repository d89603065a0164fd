// Nonlinear growth curves by the downhill simplex, and their start values.
// Index mapping: 1-based rows, columns and positions of the descriptions are
// the 0-based array elements one lower (p[i-1][j-1], y[t-1]).
#include "detrend/simplex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "detrend/separable.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"
#include "platform/stop.h"
#include "tlimits.h"

namespace tobrik {

namespace {

// Search limit: objective steps per search.
constexpr int itmax = 2000;
// Stopping tolerance of a search: relative spread of the vertex values.
constexpr float search_tolerance = 1.0e-5f;

// Searches of the separable fit: Levenberg-Marquardt descents from the
// start vertex and from the best grid starts, each of at most explore_steps
// objective steps on at most explore_points points; the best final_descents
// of them (apart: another sum of squares than each before, and within
// final_margin of the best) on to at most descent_steps more on every
// point; then simplex searches on the shape from the best descent, anew
// around their best vertex until one gains less than the tolerance, at most
// max_restarts in a row, with a first step of shape_step of each parameter.
constexpr int grid_searches = 12;
constexpr int explore_points = 1500;
constexpr int explore_steps = 12;
constexpr int final_descents = 3;
// The Hugershoff fit takes the best two to the end: the fits of the curves
// of codes 3 and 8 that it also makes (gamoeba) stand for a third.
constexpr int final_descents_hugershoff = 2;
constexpr double final_margin = 1.05;
constexpr double same_value = 1e-6;
constexpr int descent_steps = 150;
constexpr int max_restarts = 5;
constexpr double shape_step = 0.05;
// The single-precision curve of the best shape (and the curve of its
// parameters to seven digits) may differ from the double-precision one by
// this part of the sum of squares (in squares); beyond, caps on the pith
// offset, each retreat_factor below the last, are tried.
constexpr double hold_tolerance = 1e-4;
constexpr double retreat_factor = 2.0;
// The written curve is the curve of its parameters: single precision may
// move a value of it from that curve in double precision by at most this
// (half the last digit of widths written in thousandths of a millimetre).
constexpr double curve_digits = 5e-4;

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
void pack(float* v, int model, float a, float b, float c, float d, float k) {
  switch (model) {
    case 1: v[0] = a; v[1] = c; v[2] = k; break;
    case 2: v[0] = a; v[1] = c; v[2] = d; v[3] = k; break;
    default: v[0] = a; v[1] = b; v[2] = c; v[3] = d; v[4] = k; break;
  }
}

void pause_text(const std::string& text) {
  if (!text.empty()) con().put(text);
  con().wait_return();
}

// One trial step of the simplex p (rows 0..ndim, scalar T): vertex ihi
// reflected through the face of the others by fac, made admissible by
// `keep`, evaluated by `f`; it replaces vertex ihi when better.
template <class T, class Keep, class F>
T trial_step(T (*p)[simplex_cols], T* yv, T* psum, int ndim, int ihi, T fac, Keep keep, F f) {
  T ptry[simplex_cols] = {};
  const T fac1 = (T(1) - fac) / static_cast<T>(ndim);
  const T fac2 = fac1 - fac;
  for (int j = 0; j < ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  keep(ptry);
  const T ytry = f(ptry);
  if (ytry < yv[ihi]) {
    yv[ihi] = ytry;
    for (int j = 0; j < ndim; ++j) {
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  return ytry;
}

// The downhill simplex proper over rows 0..ndim of p with vertex values yv;
// returns true when it ended on the step limit (the caller says so), with
// the best vertex in row 1 either way.
template <class T, class Keep, class F>
bool search(T (*p)[simplex_cols], T* yv, int ndim, T ftol, int& iter, Keep keep, F f) {
  const int mpts = ndim + 1;
  T psum[simplex_cols] = {};
  auto column_sums = [&] {
    for (int j = 0; j < ndim; ++j) {
      T s = 0;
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
    const T denom = std::fabs(yv[ihi]) + std::fabs(yv[ilo]);
    // Both extremes 0: a perfect fit at every vertex, converged.
    const T rtol = denom > 0 ? T(2) * std::fabs(yv[ihi] - yv[ilo]) / denom : T(0);
    if (rtol < ftol) {
      best_to_row1(ilo);
      return false;
    }
    if (iter >= itmax) {
      best_to_row1(ilo);
      return true;
    }
    iter += 2;
    T ytry = trial_step(p, yv, psum, ndim, ihi, T(-1), keep, f);
    if (ytry <= yv[ilo]) {
      trial_step(p, yv, psum, ndim, ihi, T(2), keep, f);
    } else if (ytry >= yv[inhi]) {
      const T ysave = yv[ihi];
      ytry = trial_step(p, yv, psum, ndim, ihi, T(0.5), keep, f);
      if (ytry >= ysave) {
        for (int i = 0; i < mpts; ++i) {
          if (i == ilo) continue;
          T v[simplex_cols] = {};
          for (int j = 0; j < ndim; ++j) v[j] = p[i][j] = T(0.5) * (p[i][j] + p[ilo][j]);
          yv[i] = f(v);
        }
        iter += ndim;
        column_sums();
      }
    } else {
      --iter;
    }
  }
}

// The pith offset (parameter ndim - 1) of a trial vertex of models 2 and 3
// is raised to 0 when it is not positive.
auto pith_kept(int model, int ndim) {
  return [=](float* v) {
    if ((model == 2 || model == 3) && v[ndim - 2] <= 0.0f) v[ndim - 2] = 0.0f;
  };
}

auto objective(int np, int nemax, int n, const float* x, const float* y, int model) {
  return [=](const float* v) { return gamoff(v, np, nemax, n, x, y, model); };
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
  return trial_step(p, yv, psum, ndim, ihi, fac, pith_kept(model, ndim), objective(np, nemax, n, x, y, model));
}

void amoeba(Simplex p, float* yv, int /*mp*/, int np, int ndim, float ftol, int& iter, int model,
            int nemax, int n, const float* x, const float* y) {
  if (search(p, yv, ndim, ftol, iter, pith_kept(model, ndim), objective(np, nemax, n, x, y, model)))
    pause_text("itmax exceeded in amoeba");
}

namespace {

// A shape with its curve as the program holds it (SeparableFit::single).
struct Held {
  Shape shape;
  double value = HUGE_VAL, held = HUGE_VAL, deviation = HUGE_VAL, rough = HUGE_VAL;
  float a = 0.0f, k = 0.0f;
  bool holds = false;
  bool at_limit = false;  // found by a simplex search that ended on its step limit
};

Held held_form(SeparableFit& fit, const Shape& s, double value) {
  Held h;
  h.shape = s;
  h.value = value;
  h.held = fit.single(h.shape, h.a, h.k, h.deviation, h.rough);
  h.holds = h.held < HUGE_VAL && h.deviation <= hold_tolerance * value && h.rough <= curve_digits;
  return h;
}

// A curve that holds before one that does not; of two that hold the better
// fit as written; of two that do not the one nearer to holding.
const Held& better(const Held& p, const Held& q) {
  if (p.holds != q.holds) return p.holds ? p : q;
  if (p.holds) return q.held < p.held ? q : p;
  return q.deviation < p.deviation ? q : p;
}

// Simplex searches of the shape from `best` (its sum of squares in
// `value`), anew around the best vertex until a search gains less than
// the tolerance. True when the search that found the returned shape ended
// on its step limit.
bool polish(SeparableFit& fit, Shape& best, double& value, double span) {
  const int ndim = fit.dims();
  const int pith = fit.model() == 1 ? -1 : ndim - 1;
  double p[simplex_rows][simplex_cols] = {};
  double yv[simplex_rows];
  auto keep = [&](double* v) {
    if (pith >= 0 && v[pith] < 0.0) v[pith] = 0.0;
  };
  auto f = [&](const double* v) {
    Shape s = fit.from_vector(v);
    return fit.sse(s);
  };
  bool at_limit = false;
  for (int r = 0; r <= max_restarts; ++r) {
    // Rows 2..ndim+1: row 1 with one parameter moved up by a part of its
    // size (of a typical size where it is 0).
    fit.to_vector(best, p[0]);
    yv[0] = value;
    for (int i = 1; i <= ndim; ++i) {
      const int j = i - 1;
      for (int q = 0; q < ndim; ++q) p[i][q] = p[0][q];
      const double typical = j == pith ? 1.0 : (fit.model() == 3 && j == 0) ? 1.0 : 1.0 / span;
      p[i][j] += shape_step * std::max(std::fabs(p[0][j]), typical);
      yv[i] = f(p[i]);
    }
    int used = 0;
    const bool limit = search(p, yv, ndim, static_cast<double>(search_tolerance), used, keep, f);
    const double before = value;
    if (yv[0] < value) {
      best = fit.from_vector(p[0]);
      value = fit.sse(best);
      at_limit = limit;
    }
    if (2.0 * (before - value) <= search_tolerance * (before + value)) break;
  }
  return at_limit;
}

// The best shape from the start shapes[0..ns-1]: a short descent from each
// on every s-th point (at most explore_points of them), then the best of
// them (apart, within final_margin of the best) to the end on all points,
// the best of those polished by the simplex. Returns the vertex as the
// program holds it (see Held) and whether the search that found it ended
// on its step limit; `steps` counts the objective steps of every search.
Held best_shape(Shape* shapes, int ns, int model, bool growth, int n, const float* x, const float* y, int& steps) {
  double values[1 + grid_searches];
  int order[1 + grid_searches];
  {
    struct Points {
      float x[explore_points + 1], y[explore_points + 1];
    };
    Points& pts = thread_scratch<Points>();
    float* sx = pts.x;
    float* sy = pts.y;
    const int stride = (n + explore_points - 1) / explore_points;
    int m = 0;
    for (int t = 0; t < n; t += stride, ++m) {
      sx[m] = x[t];
      sy[m] = y[t];
    }
    SeparableFit probe(model, m, sx, sy, growth, stride);
    for (int s = 0; s < ns; ++s) {
      values[s] = probe.descend(shapes[s], explore_steps);
      int at = s;
      for (; at > 0 && values[order[at - 1]] > values[s]; --at) order[at] = order[at - 1];
      order[at] = s;
    }
    steps += probe.evaluations();
  }
  SeparableFit fit(model, n, x, y, growth);
  Shape finals[final_descents + 1];
  double final_values[final_descents + 1];
  int nf = 0;
  bool start_done = false;
  const int most_finals = model == 3 ? final_descents_hugershoff : final_descents;
  for (int r = 0; r < ns && nf < most_finals && values[order[r]] <= values[order[0]] * final_margin; ++r) {
    // Starts whose short descents reached the same point (the same sum of
    // squares) count once.
    bool seen = false;
    for (int q = 0; q < r && !seen; ++q) seen = std::fabs(values[order[q]] - values[order[r]]) <= same_value * values[order[r]];
    if (seen) continue;
    start_done = start_done || order[r] == 0;
    final_values[nf] = fit.descend(shapes[order[r]], descent_steps);
    finals[nf++] = shapes[order[r]];
  }
  // A growth curve is never worse than the descent from its linearized
  // start: that descent goes to the end as well.
  if (model == 2 && !start_done && ns > 0 && values[0] < HUGE_VAL) {
    final_values[nf] = fit.descend(shapes[0], descent_steps);
    finals[nf++] = shapes[0];
  }
  int ib = 0;
  for (int f = 1; f < nf; ++f)
    if (final_values[f] < final_values[ib]) ib = f;
  Held pick;
  if (nf > 0 && final_values[ib] < HUGE_VAL) {
    Shape best = finals[ib];
    double value = final_values[ib];
    const bool at_limit = polish(fit, best, value, x[n - 1] - x[0] + 1.0);
    pick = held_form(fit, best, value);
    pick.at_limit = at_limit;
    // The curve holds when its single-precision form differs from the
    // double-precision one by a small part of the sum of squares. One that
    // is the small difference of two large terms (near a limit shape
    // outside the family, with a large pith offset or a tiny exponent and
    // rate) may not: then the best that holds of the other descents and of
    // the curves with the pith offset held below ever smaller caps (down to
    // the first that holds), or the one nearest to holding.
    if (!pick.holds) {
      Held other;
      for (int f = 0; f < nf; ++f)
        if (f != ib) other = better(other, held_form(fit, finals[f], final_values[f]));
      const Shape unheld = best;
      for (double cap = best.d / retreat_factor; model != 1 && cap >= 1.0; cap /= retreat_factor) {
        const Held h = held_form(fit, best, fit.descend(best, descent_steps, cap));
        other = better(other, h);
        if (h.holds) break;
      }
      // Towards the log-linear limit (b and c tiny, a and k huge): the
      // exponent of the best scaled up until its curve holds, then back
      // towards the best, to the least scale that holds.
      if (model == 3 && (unheld.b != 0.0 || unheld.c != 0.0)) {
        auto scaled = [&](double f) {
          Shape s{unheld.b * f, unheld.c * f, unheld.d};
          const double v = fit.sse(s);
          return held_form(fit, s, v);
        };
        double lo = 1.0, hi = 0.0;
        Held first;
        for (double f = retreat_factor; f <= 1e12; f *= retreat_factor * retreat_factor) {
          const Held h = scaled(f);
          if (h.holds) {
            hi = f;
            first = h;
            break;
          }
          lo = f;
        }
        for (int it = 0; hi > 0.0 && it < 12; ++it) {
          const double mid = std::sqrt(lo * hi);
          const Held h = scaled(mid);
          if (h.holds) {
            hi = mid;
            first = h;
          } else {
            lo = mid;
          }
        }
        if (hi > 0.0) other = better(other, first);
      }
      if (&better(pick, other) == &other) pick = other;
    }
  }
  steps += fit.evaluations();
  return pick;
}

// The best curve of one model: descents from the start shape and from the
// best local minima of the grid over the shape, as best_shape.
Held fit_model(int model, const Shape& start, bool growth, int n, const float* x, const float* y, int& steps) {
  Shape shapes[1 + grid_searches];
  shapes[0] = start;
  int ns = 1;
  {
    SeparableFit fit(model, n, x, y, growth);
    ns += fit.grid_starts(shapes + 1, grid_searches);
  }
  return best_shape(shapes, ns, model, growth, n, x, y, steps);
}

// The start shape of the general exponential, as the fit of code 8 takes
// it from gexp (rate = the negated slope of ln y - ln t on t); the flat
// curve where no value is positive.
Shape exponential_start(int n, const float* y) {
  Shape s{1.0, 0.0, 0.0};
  if (n < 1 || n > maxlen || std::none_of(y, y + n, [](float v) { return v > 0.0f; })) return s;
  struct Work {
    float curve[maxlen], x[maxlen], w[maxlen];
  };
  Work& wk = thread_scratch<Work>();
  float coef[2];
  gexp(y, n, n, wk.curve, wk.x, wk.w, coef, 0.0f);
  s.c = coef[1];
  return s;
}

}  // namespace

void gamoeba(Simplex p, float* yv, float* pr, int /*mp*/, int np, int /*ndim*/, int& iter, int model,
             int nemax, int N, int n, const float* x, const float* y, float* curve, float* par) {
  for (int j = 0; j < np; ++j) pr[j] = p[0][j];
  yv[0] = gamoff(pr, np, nemax, n, x, y, model);
  // The curve is linear in a and k: the searches run over its shape, a and
  // k solved exactly at every step. They start from the start vertex's
  // shape and from the best local minima of a grid over the shape. The
  // curves of models 2 and 3 are growth curves (separable.h).
  const Params q0 = unpack(p[0], model);
  const bool growth = model != 1;
  iter = 0;
  const Shape start{q0.b, q0.c, std::max(q0.d, 0.0)};
  Held best;
  if (model != 3) {
    best = fit_model(model, start, growth, n, x, y, iter);
  } else {
    // The Hugershoff family holds the curves of codes 3 (b = 0, d = 0) and
    // 8 (b = 1): its curve is never worse than their growth curves, fitted
    // from their own start values. Their grids are rows of its grid.
    Shape shapes[3][1 + grid_searches];
    int ns[3] = {1, 1, 1};
    shapes[0][0] = start;
    shapes[1][0] = Shape{0.0, 0.0, 0.0};
    shapes[2][0] = exponential_start(n, y);
    {
      SeparableFit grid(3, n, x, y, growth);
      ns[0] += grid.grid_starts(shapes[0] + 1, grid_searches);
      ns[1] += grid.nested_grid_starts(1, shapes[1] + 1, grid_searches);
      ns[2] += grid.nested_grid_starts(2, shapes[2] + 1, grid_searches);
    }
    best = best_shape(shapes[0], ns[0], 3, growth, n, x, y, iter);
    best = better(best, best_shape(shapes[1], ns[1], 1, true, n, x, y, iter));
    best = better(best, best_shape(shapes[2], ns[2], 2, true, n, x, y, iter));
  }
  if (best.held < HUGE_VAL)
    pack(p[0], model, best.a, static_cast<float>(best.shape.b), static_cast<float>(best.shape.c),
         static_cast<float>(best.shape.d), best.k);
  yv[0] = gamoff(p[0], np, nemax, n, x, y, model);
  // Told when the search that found the returned vertex ended on its limit.
  if (best.at_limit) pause_text("itmax exceeded in amoeba");
  par[0] = yv[0];
  const Params q = unpack(p[0], model);
  const float a = static_cast<float>(q.a), b = static_cast<float>(q.b), c = static_cast<float>(q.c),
              d = static_cast<float>(q.d), k = static_cast<float>(q.k);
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
