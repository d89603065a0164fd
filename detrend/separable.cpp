// Separable least squares of the simplex curve models. Index mapping: point
// i of the descriptions counted from 1 is x[i-1], y[i-1].
#include "detrend/separable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "platform/parallel.h"
#include "tlimits.h"

namespace tobrik {

namespace {

// Largest size of the exponent c (x+d) + b ln(x+d) of an admissible shape.
constexpr double exponent_limit = 80.0;
// A descent ends where its Gauss-Newton step would gain less than this part
// of the sum of squares, or where it gained less than stall_tolerance of it
// over its last stall_steps steps.
constexpr double descent_tolerance = 1e-9;
// Pith offsets of a descent, at most this many times the span of x.
constexpr double offset_limit = 1e4;
constexpr int stall_steps = 10;
constexpr double stall_tolerance = 1e-7;


// Grid of the start shapes: rates c times the span of x, exponents b (model
// 3), pith offsets d over the span (model 1 has d = 0, b = 0; model 2 b = 1).
// Rates from 1e-4 to 4096 in size, both signs: a factor 2^(1/4) apart from
// 1 up (where the peak of a Hugershoff curve moves with the rate), sparser
// below.
constexpr int grid_rates_low = 9;   // 1e-4 .. 0.5
constexpr int grid_rates_high = 49; // 1 .. 4096
constexpr int grid_nc = 2 * (grid_rates_low + grid_rates_high);
const auto grid_rate = [] {
  constexpr double low[grid_rates_low] = {1e-4, 3e-4, 1e-3, 3e-3, 0.01, 0.03, 0.1, 0.25, 0.5};
  std::array<double, grid_nc> r{};
  int k = 0;
  for (int i = grid_rates_high - 1; i >= 0; --i) r[k++] = -std::pow(2.0, i / 4.0);
  for (int i = grid_rates_low - 1; i >= 0; --i) r[k++] = -low[i];
  for (int i = 0; i < grid_rates_low; ++i) r[k++] = low[i];
  for (int i = 0; i < grid_rates_high; ++i) r[k++] = std::pow(2.0, i / 4.0);
  return r;
}();
// ln |rate|, for the peaks of the grid's Hugershoff curves.
const auto log_rate = [] {
  std::array<double, grid_nc> r{};
  for (int i = 0; i < grid_nc; ++i) r[i] = std::log(std::fabs(grid_rate[i]));
  return r;
}();
constexpr double grid_b[] = {-25.0, -18.0, -13.0, -9.0, -6.0, -4.0, -2.0, -1.0, -0.5, 0.0,  0.25, 0.5,  1.0,  1.5,
                             2.0,   3.0,   4.0,   5.0,  6.0,  8.0,  10.0, 13.0, 16.0, 20.0, 25.0, 30.0, 38.0, 48.0,
                             60.0,  75.0};
constexpr double grid_offset[] = {0.0,  0.002, 0.005, 0.01, 0.02, 0.05, 0.1,   0.2,   0.5,  1.0,
                                  2.0,  5.0,   10.0,  20.0, 50.0, 100.0, 200.0, 500.0, 1000.0};
constexpr int grid_nb = static_cast<int>(std::size(grid_b));
constexpr int grid_nd = static_cast<int>(std::size(grid_offset));
// Points of a series used on the grid, at most: every point of its start
// (where sharp early peaks lie), then the means of runs of points.
constexpr int grid_points = 128;
constexpr int grid_head = 32;

}  // namespace

// Scratch of the fits of one thread (a fit uses it from its construction
// to its last call; one fit at a time), made at the thread's first fit:
// the centred data, ln(u) - ln(u0) and 1/u of the cached pith offset
// (u = x + d), the exponent less its first value, the exponentials, the
// residuals, the Jacobian columns and the single-precision exponentials;
// the grid's points, weights, factors and cells.
struct SeparableScratch {
  double yc[maxlen], dx[maxlen], lg[maxlen], inv[maxlen], r[maxlen], e[maxlen], g[maxlen], h[3][maxlen];
  float gf[maxlen];
  double xb[grid_points + 1], yb[grid_points + 1], wt[grid_points + 1], yw[grid_points + 1], lw[grid_points + 1];
  double ec[grid_nc][grid_points + 1], ec2[grid_nc][grid_points + 1];
  double pa[grid_points + 1], pb[grid_points + 1], pc[grid_points + 1], pg[grid_points + 1];
  double q[grid_nd][grid_nb][grid_nc];
  signed char beyond[grid_nd][grid_nb][grid_nc];
  double wall_c[grid_nd][grid_nb][2];
};

namespace {

// e^v. Below -746 it rounds to 0 (the least subnormal is e^-744.4), which
// is returned without the library's slow underflow path.
inline double exp_of(double v) { return v < -746.0 ? 0.0 : std::exp(v); }

// Two doubles side by side (GCC and Clang vector extension). Their
// elementwise sums and products round exactly as the scalar operations do
// (the build contracts no multiply-add), so a loop over pairs of partial
// sums gives the numbers of its scalar form.
typedef double double2 __attribute__((vector_size(16)));

double2 load_pair(const double* p) {
  double2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The sums of a grid cell over its m points: of pa e, pb e2 and pc e, each
// in four partial sums over the points of every fourth index (so that the
// additions do not wait on one another; the points past the last multiple
// of four go to the first), added as (0 + 1) + (2 + 3). Pairs of partial
// sums side by side.
void cell_sums(const double* pa, const double* pb, const double* pc, const double* e, const double* e2, int m,
               double* sums) {
  double2 s1a = {0.0, 0.0}, s1b = s1a, s2a = s1a, s2b = s1a, s3a = s1a, s3b = s1a;
  int j = 0;
  for (; j + 4 <= m; j += 4) {
    const double2 ea = load_pair(e + j), eb = load_pair(e + j + 2);
    s1a += load_pair(pa + j) * ea;
    s1b += load_pair(pa + j + 2) * eb;
    s2a += load_pair(pb + j) * load_pair(e2 + j);
    s2b += load_pair(pb + j + 2) * load_pair(e2 + j + 2);
    s3a += load_pair(pc + j) * ea;
    s3b += load_pair(pc + j + 2) * eb;
  }
  double s10 = s1a[0], s20 = s2a[0], s30 = s3a[0];
  for (; j < m; ++j) {
    s10 += pa[j] * e[j];
    s20 += pb[j] * e2[j];
    s30 += pc[j] * e[j];
  }
  sums[0] = (s10 + s1a[1]) + (s1b[0] + s1b[1]);
  sums[1] = (s20 + s2a[1]) + (s2b[0] + s2b[1]);
  sums[2] = (s30 + s3a[1]) + (s3b[0] + s3b[1]);
}

// Point i of an array as a double, or points i and i + 1 as a pair; and
// back. add_in adds a value, or the two of a pair in order, to a sum.
template <class T>
T at(const double* p, int i) {
  if constexpr (std::is_same_v<T, double>) return p[i];
  else return load_pair(p + i);
}

void put(double* p, int i, double v) { p[i] = v; }
void put(double* p, int i, double2 v) { std::memcpy(p + i, &v, sizeof v); }
void add_in(double& sum, double v) { sum += v; }
void add_in(double& sum, double2 v) {
  sum += v[0];
  sum += v[1];
}

// v to seven significant decimal digits.
double seven_digits(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return std::strtod(buf, nullptr);
}

// Solves the symmetric positive system m v = r of order k (at most 3) by
// Cholesky; false where it is not positive definite.
bool solve_spd(double m[3][3], const double* r, double* v, int k) {
  double l[3][3] = {};
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = m[i][j];
      for (int q = 0; q < j; ++q) s -= l[i][q] * l[j][q];
      if (i == j) {
        if (!(s > 0.0)) return false;
        l[i][i] = std::sqrt(s);
      } else {
        l[i][j] = s / l[j][j];
      }
    }
  double z[3];
  for (int i = 0; i < k; ++i) {
    double s = r[i];
    for (int q = 0; q < i; ++q) s -= l[i][q] * z[q];
    z[i] = s / l[i][i];
  }
  for (int i = k - 1; i >= 0; --i) {
    double s = z[i];
    for (int q = i + 1; q < k; ++q) s -= l[q][i] * v[q];
    v[i] = s / l[i][i];
  }
  return true;
}

}  // namespace

SeparableFit::SeparableFit(int model, int n, const float* x, const float* y, bool growth, double rings)
    : sc(thread_scratch<SeparableScratch>()),
      model_(model),
      n_(std::min(n, maxlen)),
      x_(x),
      y_(y),
      cached_d_(-1.0),
      growth_(growth),
      rings_(rings) {
  if (growth_) need_ = std::min(growth_spread, 0.5 * n_ * rings_);
  double s = 0.0;
  for (int i = 0; i < n_; ++i) s += y_[i];
  ymean_ = n_ > 0 ? s / n_ : 0.0;
  for (int i = 0; i < n_; ++i) {
    sc.yc[i] = y_[i] - ymean_;
    sc.dx[i] = x_[i] - static_cast<double>(x_[0]);
  }
  xm_ = n_ > 0 ? 0.5 * (static_cast<double>(x_[0]) + x_[n_ - 1]) : 0.0;
}

void SeparableFit::to_vector(const Shape& s, double* v) const {
  switch (model_) {
    case 1: v[0] = s.c; break;
    case 2: v[0] = s.c + 1.0 / (xm_ + s.d); v[1] = std::log1p(s.d); break;
    default: v[0] = s.b; v[1] = s.c + s.b / (xm_ + s.d); v[2] = std::log1p(s.d); break;
  }
}

Shape SeparableFit::from_vector(const double* v) const {
  Shape s;
  switch (model_) {
    case 1: s.c = v[0]; break;
    case 2:
      s.b = 1.0;
      s.d = std::expm1(std::max(v[1], 0.0));
      s.c = v[0] - 1.0 / (xm_ + s.d);
      break;
    default:
      s.b = v[0];
      s.d = std::expm1(std::max(v[2], 0.0));
      s.c = v[1] - s.b / (xm_ + s.d);
      break;
  }
  return s;
}

void SeparableFit::cache_logs(double d) {
  if (d == cached_d_) return;
  cached_d_ = d;
  const double l0 = std::log(x_[0] + d);
  for (int i = 0; i < n_; ++i) sc.lg[i] = std::log(x_[i] + d) - l0;
}

const double* SeparableFit::inverses() const {
  if (inv_d_ != cached_d_) {
    inv_d_ = cached_d_;
    const double d = cached_d_;
    for (int i = 0; i < n_; ++i) sc.inv[i] = 1.0 / (x_[i] + d);
  }
  return sc.inv;
}

namespace {

// The exponent less its first value, e(i) = b lg(i) + c dx(i) (0 + c dx(i)
// without the power term), into e; returns its largest value, where it
// lies (the first point of several) in `at`. Four runs over the points of
// every fourth index find their largest apart, so that the comparisons do
// not wait on one another; the first of the largest of the runs is the
// first largest of all.
template <bool Power>
double exponents(const double* lg, const double* dx, double b, double c, int n, double* e, int& at) {
  const double2 bb = {b, b}, cc = {c, c};
  double2 top_a = {-HUGE_VAL, -HUGE_VAL}, top_b = top_a, at_a = {0.0, 0.0}, at_b = at_a;
  double2 ia = {0.0, 1.0}, ib = {2.0, 3.0};
  const double2 four = {4.0, 4.0};
  int i = 0;
  for (; i + 4 <= n; i += 4, ia += four, ib += four) {
    const double2 zero = {0.0, 0.0};
    const double2 va = (Power ? bb * load_pair(lg + i) : zero) + cc * load_pair(dx + i);
    const double2 vb = (Power ? bb * load_pair(lg + i + 2) : zero) + cc * load_pair(dx + i + 2);
    std::memcpy(e + i, &va, sizeof va);
    std::memcpy(e + i + 2, &vb, sizeof vb);
    const auto ga = va > top_a, gb = vb > top_b;
    top_a = ga ? va : top_a;
    at_a = ga ? ia : at_a;
    top_b = gb ? vb : top_b;
    at_b = gb ? ib : at_b;
  }
  // The first of the largest of the runs (the largest of no value is
  // -HUGE_VAL at 0), then the points left over.
  double top = -HUGE_VAL, where = 0.0;
  const double tops[4] = {top_a[0], top_a[1], top_b[0], top_b[1]}, ats[4] = {at_a[0], at_a[1], at_b[0], at_b[1]};
  for (int k = 0; k < 4; ++k)
    if (tops[k] > top || (tops[k] == top && ats[k] < where)) {
      top = tops[k];
      where = ats[k];
    }
  at = static_cast<int>(where);
  for (; i < n; ++i) {
    const double v = (Power ? b * lg[i] : 0.0) + c * dx[i];
    e[i] = v;
    if (v > top) {
      top = v;
      at = i;
    }
  }
  return top;
}

}  // namespace

bool SeparableFit::exponentials(Shape& s) {
  if (n_ < 1 || !std::isfinite(s.b) || !std::isfinite(s.c) || !std::isfinite(s.d) || s.d < 0.0) return false;
  const double x0 = x_[0];
  const double l0 = model_ == 1 ? 0.0 : std::log(x0 + s.d);
  if (model_ != 1) cache_logs(s.d);
  // The exponent less its first value, e(i) = b lg(i) + c (x(i) - x0) (b = 0
  // in model 1), its largest value and where; E = E(x0) + e.
  int at = 0;
  auto largest = [&] {
    return model_ == 1 ? exponents<false>(sc.lg, sc.dx, s.b, s.c, n_, sc.e, at)
                       : exponents<true>(sc.lg, sc.dx, s.b, s.c, n_, sc.e, at);
  };
  double top = largest();
  emax_ = s.b * l0 + s.c * (x0 + s.d) + top;
  if (!(std::fabs(emax_) <= exponent_limit)) {
    // Beyond the limit: the rate moves to where the largest exponent is at
    // the limit. That exponent grows with the rate, convex and piecewise
    // linear (slope x + d at the largest), so Newton steps reach it.
    const double target = std::copysign(exponent_limit * (1.0 - 1e-9), emax_);
    for (int it = 0; it < 60 && !(std::fabs(emax_) <= exponent_limit); ++it) {
      s.c += (target - emax_) / (x_[at] + s.d);
      top = largest();
      emax_ = s.b * l0 + s.c * (x0 + s.d) + top;
    }
    if (!(std::fabs(emax_) <= exponent_limit)) return false;
  }
  uat_ = x_[at] + (model_ == 1 ? 0.0 : s.d);
  // The exponentials and their sums.
  double sum = 0.0, sum2 = 0.0;
  for (int i = 0; i < n_; ++i) {
    const double g = exp_of(sc.e[i] - top);
    sc.g[i] = g;
    sum += g;
    sum2 += g * g;
  }
  sg_ = sum;
  sg2_ = sum2;
  return true;
}

double SeparableFit::sse(Shape& s, double* a, double* k) {
  ++evaluations_;
  on_spread_ = false;
  if (!exponentials(s)) return HUGE_VAL;
  double sum = sg_, sum2 = sg2_;
  spread_ = sum * sum / sum2 * rings_;
  if (spread_ < need_) {
    // Too narrow for a growth curve: onto the least spread admitted (within
    // the exponent limit).
    if (!to_spread(s) || !exponentials(s)) return HUGE_VAL;
    sum = sg_;
    sum2 = sg2_;
    spread_ = sum * sum / sum2 * rings_;
    if (!(spread_ >= need_ * (1.0 - 1e-9))) return HUGE_VAL;
    on_spread_ = true;
  }
  // The slope A on g and the level: least squares of the centred data on
  // the centred exponentials (a flat g has nothing to fit: A = 0).
  gm_ = sum / n_;
  double sgg = 0.0, sgy = 0.0;
  for (int i = 0; i < n_; ++i) {
    const double v = sc.g[i] - gm_;
    sgg += v * v;
    sgy += v * sc.yc[i];
  }
  sgg_ = sgg;
  A_ = sgg > 1e-24 * n_ * gm_ * gm_ ? sgy / sgg : 0.0;
  double sse = 0.0;
  for (int i = 0; i < n_; ++i) {
    const double r = sc.yc[i] - A_ * (sc.g[i] - gm_);
    sc.r[i] = r;
    sse += r * r;
  }
  // exp(e - max e) = exp(E - emax): a = A exp(-emax).
  if (a) *a = A_ * std::exp(-emax_);
  if (k) *k = ymean_ - A_ * gm_;
  return sse;
}

void SeparableFit::normal_equations(const Shape& s, double jtj[3][3], double* jtr) const {
  switch (model_) {
    case 1: normal_equations_of<1>(s, jtj, jtr); break;
    case 2: normal_equations_of<2>(s, jtj, jtr); break;
    default: normal_equations_of<3>(s, jtj, jtr); break;
  }
}

template <int Model>
void SeparableFit::normal_equations_of(const Shape& s, double jtj[3][3], double* jtr) const {
  constexpr int m = Model;
  // The derivatives of the curve A g along the vector's parameters, A g
  // de/dp with e the exponent less its first value; with D = xm + d:
  // de/dr = x - x0, de/db = lg - (x - x0)/D, de/ds = (1 + d) b (1/u - 1/u0
  // + (x - x0)/D^2). Each column is taken less its mean and its part along
  // g - gm (the projection of the separable fit).
  const double iD = 1.0 / (xm_ + s.d), iD2 = iD * iD;
  const double* inv = Model == 1 ? nullptr : inverses();
  const double ds = (1.0 + s.d) * s.b, inv0 = Model == 1 ? 0.0 : inv[0];
  const double* g = sc.g;
  const double* lg = sc.lg;
  const double* dxs = sc.dx;
  const double* r = sc.r;
  double* h0 = sc.h[0];
  double* h1 = sc.h[1];
  double* h2 = sc.h[2];
  // The sums of each column, and along g - gm (the columns of the vector's
  // parameters in order: b, r, s of model 3; r, s of model 2; r of model 1).
  // Two points at a time: their terms side by side, added in point order.
  double mean0 = 0.0, mean1 = 0.0, mean2 = 0.0, along0 = 0.0, along1 = 0.0, along2 = 0.0;
  auto columns = [&](auto points, int i) {
    using T = decltype(points);
    const T gi = at<T>(g, i), w = A_ * gi, dx = at<T>(dxs, i);
    const T gc = gi - gm_;
    T c0, c1{}, c2{};
    if constexpr (Model == 3) {
      c0 = w * (at<T>(lg, i) - dx * iD);
      c1 = w * dx;
      c2 = w * ds * (at<T>(inv, i) - inv0 + dx * iD2);
    } else if constexpr (Model == 2) {
      c0 = w * dx;
      c1 = w * ds * (at<T>(inv, i) - inv0 + dx * iD2);
    } else {
      c0 = w * dx;
    }
    put(h0, i, c0);
    add_in(mean0, c0);
    add_in(along0, c0 * gc);
    if constexpr (Model >= 2) {
      put(h1, i, c1);
      add_in(mean1, c1);
      add_in(along1, c1 * gc);
    }
    if constexpr (Model == 3) {
      put(h2, i, c2);
      add_in(mean2, c2);
      add_in(along2, c2 * gc);
    }
  };
  int i = 0;
  for (; i + 2 <= n_; i += 2) columns(double2{}, i);
  for (; i < n_; ++i) columns(0.0, i);
  mean0 /= n_;
  mean1 /= n_;
  mean2 /= n_;
  along0 = sgg_ > 0.0 ? along0 / sgg_ : 0.0;
  along1 = sgg_ > 0.0 ? along1 / sgg_ : 0.0;
  along2 = sgg_ > 0.0 ? along2 / sgg_ : 0.0;
  // The projected columns' products with the residuals and one another.
  double r0 = 0.0, r1 = 0.0, r2 = 0.0, j00 = 0.0, j10 = 0.0, j11 = 0.0, j20 = 0.0, j21 = 0.0, j22 = 0.0;
  auto products = [&](auto points, int i) {
    using T = decltype(points);
    const T gc = at<T>(g, i) - gm_, ri = at<T>(r, i);
    const T p0 = at<T>(h0, i) - mean0 - along0 * gc;
    add_in(r0, p0 * ri);
    add_in(j00, p0 * p0);
    if constexpr (Model >= 2) {
      const T p1 = at<T>(h1, i) - mean1 - along1 * gc;
      add_in(r1, p1 * ri);
      add_in(j10, p1 * p0);
      add_in(j11, p1 * p1);
      if constexpr (Model == 3) {
        const T p2 = at<T>(h2, i) - mean2 - along2 * gc;
        add_in(r2, p2 * ri);
        add_in(j20, p2 * p0);
        add_in(j21, p2 * p1);
        add_in(j22, p2 * p2);
      }
    }
  };
  for (i = 0; i + 2 <= n_; i += 2) products(double2{}, i);
  for (; i < n_; ++i) products(0.0, i);
  const double tr[3] = {r0, r1, r2};
  const double tj[3][3] = {{j00, 0.0, 0.0}, {j10, j11, 0.0}, {j20, j21, j22}};
  for (int q = 0; q < m; ++q) {
    jtr[q] = tr[q];
    for (int p = 0; p < m; ++p) jtj[q][p] = tj[q][p];
  }
  // The change of the slope A along each parameter moves the residuals
  // along g - gm as well (Golub and Pereyra's full Jacobian; orthogonal to
  // the columns above).
  if (A_ != 0.0 && sgg_ > 0.0)
    for (int q = 0; q < m; ++q)
      for (int p = 0; p <= q; ++p) jtj[q][p] += jtr[q] * jtr[p] / (A_ * A_ * sgg_);
  for (int q = 0; q < m; ++q)
    for (int p = q + 1; p < m; ++p) jtj[q][p] = jtj[p][q];
}

double SeparableFit::descend(Shape& shape, int max_steps, double dcap) {
  const int m = dims();
  const int pith = model_ == 1 ? -1 : m - 1;
  const double smax = std::log1p(std::min(dcap, offset_limit * (x_[n_ - 1] - x_[0] + 1.0)));
  auto bounded = [&](double* v) {
    if (pith >= 0) v[pith] = std::clamp(v[pith], 0.0, smax);
  };
  double v[3], jtj[3][3], jtr[3], wall[3];
  int side = 0;
  to_vector(shape, v);
  bounded(v);
  Shape at = from_vector(v);
  double f = sse(at);
  if (f == HUGE_VAL) return f;
  to_vector(at, v);
  normal_equations(at, jtj, jtr);
  side = limit_gradient(at, wall);
  // Marquardt's damped step (damping 0: the Gauss-Newton step). The pith
  // offset stays at a bound where the step would take it beyond (its row
  // dropped); on the exponent limit, a step that would go beyond it is
  // taken along it (the gain of the quadratic model with the limit's
  // gradient held to 0), so that descents slide along the limit. False
  // where the system is singular.
  auto step_of = [&](double damping, double* delta) {
    bool held = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
      int idx[3], k = 0;
      for (int q = 0; q < m; ++q)
        if (!(held && q == pith)) idx[k++] = q;
      double dmax = 0.0;
      for (int q = 0; q < m; ++q) dmax = std::max(dmax, jtj[q][q]);
      if (!(dmax > 0.0)) return false;
      double a[3][3], g[3], w[3], z[3], zw[3];
      for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) a[i][j] = jtj[idx[i]][idx[j]];
        a[i][i] += damping * std::max(jtj[idx[i]][idx[i]], 1e-12 * dmax);
        g[i] = jtr[idx[i]];
        w[i] = wall[idx[i]];
      }
      if (!solve_spd(a, g, z, k)) return false;
      double out = 0.0;
      for (int i = 0; i < k; ++i) out += w[i] * z[i];
      if (side != 0 && side * out > 0.0) {
        if (!solve_spd(a, w, zw, k)) return false;
        double ww = 0.0;
        for (int i = 0; i < k; ++i) ww += w[i] * zw[i];
        const double mu = ww > 0.0 ? out / ww : 0.0;
        for (int i = 0; i < k; ++i) z[i] -= mu * zw[i];
      }
      for (int q = 0; q < m; ++q) delta[q] = 0.0;
      for (int i = 0; i < k; ++i) delta[idx[i]] = z[i];
      if (pith < 0 || held || !((v[pith] <= 0.0 && delta[pith] < 0.0) || (v[pith] >= smax && delta[pith] > 0.0)))
        return true;
      held = true;
    }
    return true;
  };
  double lambda = 1e-3;
  double mark = f;
  for (int step = 1; step < max_steps && f > 0.0; ++step) {
    // Stalled: too little gained over the last stall_steps steps.
    if (step % stall_steps == 0) {
      if (mark - f <= stall_tolerance * f) break;
      mark = f;
    }
    // Converged when the Gauss-Newton step would gain too little to be
    // seen in the sum of squares.
    double delta[3];
    if (step_of(0.0, delta)) {
      double gain = 0.0;
      for (int q = 0; q < m; ++q) gain += delta[q] * jtr[q];
      if (gain <= descent_tolerance * f) break;
    }
    double ft = HUGE_VAL, trial[3];
    Shape ts;
    if (step_of(lambda, delta)) {
      for (int q = 0; q < m; ++q) trial[q] = v[q] + delta[q];
      bounded(trial);
      ts = from_vector(trial);
      ft = sse(ts);
    }
    if (ft < f) {
      to_vector(ts, v);
      f = ft;
      normal_equations(ts, jtj, jtr);
      side = limit_gradient(ts, wall);
      lambda = std::max(lambda / 3.0, 1e-12);
    } else {
      lambda *= 4.0;
      if (lambda > 1e12) break;
    }
  }
  shape = from_vector(v);
  return f;
}

double SeparableFit::log_spread(const Shape& s, double c, double& slope) {
  if (model_ != 1) cache_logs(s.d);
  int at = 0;
  const double top = model_ == 1 ? exponents<false>(sc.lg, sc.dx, s.b, c, n_, sc.e, at)
                                 : exponents<true>(sc.lg, sc.dx, s.b, c, n_, sc.e, at);
  // ln((sum g)^2 / sum g^2) and its slope 2 (mean of x - x0 weighted by g
  // less that weighted by g^2).
  double s1 = 0.0, s2 = 0.0, m1 = 0.0, m2 = 0.0;
  for (int i = 0; i < n_; ++i) {
    const double g = exp_of(sc.e[i] - top), u = sc.dx[i];
    s1 += g;
    s2 += g * g;
    m1 += g * u;
    m2 += g * g * u;
  }
  slope = 2.0 * (m1 / s1 - m2 / s2);
  return 2.0 * std::log(s1) - std::log(s2) + std::log(rings_);
}

bool SeparableFit::to_spread(Shape& s) {
  // The spread rises with the rate while g mostly falls and falls while g
  // mostly rises: Newton steps (at most a growing step, so that a step from
  // deep in a spike does not jump past the admitted rates) up to a rate
  // beyond the target, then a safeguarded secant inside the bracket.
  const double target = std::log(need_) + 1e-9;
  const double span = x_[n_ - 1] - x_[0] + 1.0;
  double slope, f = log_spread(s, s.c, slope) - target;
  if (f >= 0.0) return true;
  // A shape far below the limit (a quarter of the least spread) is no step
  // along it: left out.
  if (!(slope != 0.0) || !(f > -std::log(4.0))) return false;
  const double dir = slope > 0.0 ? 1.0 : -1.0;
  double lo = s.c, flo = f, cap = 1.0 / span;
  double hi = 0.0, fhi = 0.0;
  bool bracket = false;
  for (int it = 0; it < 12 && !bracket; ++it, cap *= 2.0) {
    double step = -f / slope;
    if (!(step * dir > 0.0)) return false;  // past the widest rate, still too narrow
    step = dir * std::min(std::fabs(step), cap);
    const double c = lo + step;
    const double fc = log_spread(s, c, slope) - target;
    if (!std::isfinite(fc)) return false;
    if (fc >= 0.0) {
      hi = c;
      fhi = fc;
      bracket = true;
    } else {
      if (!(slope * dir > 0.0)) return false;
      lo = c;
      flo = f = fc;
    }
  }
  if (!bracket) return false;
  // Illinois steps between lo (below) and hi (at or above the target), to
  // a spread at most 0.1 % above the least.
  for (int it = 0; it < 30 && fhi > 1e-3; ++it) {
    const double c = hi - fhi * (hi - lo) / (fhi - flo);
    const double fc = log_spread(s, c, slope) - target;
    if (fc >= 0.0) {
      hi = c;
      fhi = fc;
      flo *= 0.5;
    } else {
      lo = c;
      flo = fc;
      fhi *= 0.5;
    }
  }
  s.c = hi;
  return true;
}

int SeparableFit::limit_gradient(const Shape& s, double* w) const {
  w[0] = w[1] = w[2] = 0.0;
  if (on_spread_) {
    // ln of the spread: 2 (ln sum g - ln sum g^2 / 2); along parameter p,
    // 2 (mean of de/dp weighted by g less that weighted by g^2), with the
    // derivatives of the exponent of normal_equations.
    const double x0 = x_[0], iD = 1.0 / (xm_ + s.d), iD2 = iD * iD;
    const double* inv = model_ == 1 ? nullptr : inverses();
    const double ds = (1.0 + s.d) * s.b, inv0 = model_ == 1 ? 0.0 : inv[0];
    double s1 = 0.0, s2 = 0.0, m1[3] = {}, m2[3] = {};
    for (int i = 0; i < n_; ++i) {
      const double g = sc.g[i], dx = x_[i] - x0;
      double col[3];
      int j = 0;
      if (model_ == 3) col[j++] = sc.lg[i] - dx * iD;
      col[j++] = dx;
      if (model_ != 1) col[j++] = ds * (inv[i] - inv0 + dx * iD2);
      s1 += g;
      s2 += g * g;
      for (int q = 0; q < j; ++q) {
        m1[q] += g * col[q];
        m2[q] += g * g * col[q];
      }
    }
    for (int q = 0; q < dims(); ++q) w[q] = 2.0 * (m1[q] / s1 - m2[q] / s2);
    return -1;
  }
  if (!(std::fabs(emax_) >= exponent_limit * (1.0 - 1e-6))) return 0;
  // The largest exponent E = b ln u + c u at its point u; with D = xm + d
  // and c = r - b/D: dE/dr = u, dE/db = ln u - u/D, dE/ds = (1 + d) (b/u +
  // c + u b/D^2).
  const double u = uat_, D = xm_ + s.d;
  switch (model_) {
    case 1: w[0] = u; break;
    case 2: w[0] = u; w[1] = (1.0 + s.d) * (1.0 / u + s.c + u / (D * D)); break;
    default:
      w[0] = std::log(u) - u / D;
      w[1] = u;
      w[2] = (1.0 + s.d) * (s.b / u + s.c + u * s.b / (D * D));
      break;
  }
  return emax_ > 0.0 ? 1 : -1;
}

double SeparableFit::single(Shape& s, float& a, float& k, double& deviation, double& rough) {
  deviation = rough = HUGE_VAL;
  if (sse(s) == HUGE_VAL) return HUGE_VAL;
  // The double-precision curve of s, ymean + A (g - gm), against the
  // single-precision one: b, c, d rounded, the exponentials, a and k in
  // single precision as the curve is evaluated.
  const float bf = static_cast<float>(s.b), cf = static_cast<float>(s.c), df = static_cast<float>(s.d);
  float* gf = sc.gf;
  double sg = 0.0;
  for (int i = 0; i < n_; ++i) {
    const float u = x_[i] + df;
    gf[i] = std::exp(cf * u + bf * std::log(u));
    if (!std::isfinite(gf[i])) return HUGE_VAL;
    sg += gf[i];
  }
  const double gm = sg / n_;
  double sgg = 0.0, sgy = 0.0;
  for (int i = 0; i < n_; ++i) {
    sgg += (gf[i] - gm) * (gf[i] - gm);
    sgy += (gf[i] - gm) * sc.yc[i];
  }
  a = static_cast<float>(sgg > 0.0 ? sgy / sgg : 0.0);
  double sk = 0.0;
  for (int i = 0; i < n_; ++i) sk += y_[i] - static_cast<double>(a * gf[i]);
  k = static_cast<float>(sk / n_);
  // The parameters to the seven significant digits the curve page shows
  // (the digits single precision carries) give the curve as well.
  const double a7 = seven_digits(a), b7 = seven_digits(bf), c7 = seven_digits(cf), d7 = seven_digits(df),
               k7 = seven_digits(k);
  double held = 0.0, dev = 0.0, dev7 = 0.0, step = 0.0;
  for (int i = 0; i < n_; ++i) {
    const double cv = static_cast<double>(a * gf[i] + k);
    // The curve of the single-precision parameters in double precision.
    const double ud = static_cast<double>(x_[i]) + df;
    step = std::max(step, std::fabs(cv - (static_cast<double>(a) *
                                               std::exp(static_cast<double>(cf) * ud + static_cast<double>(bf) * std::log(ud)) +
                                           k)));
    held += (cv - y_[i]) * (cv - y_[i]);
    const double exact = ymean_ + A_ * (sc.g[i] - gm_);
    dev += (cv - exact) * (cv - exact);
    const double u = x_[i] + d7;
    const double shown = a7 * std::exp(c7 * u + b7 * std::log(u)) + k7 - exact;
    dev7 += shown * shown;
  }
  if (!std::isfinite(held) || !std::isfinite(dev) || !std::isfinite(dev7)) return HUGE_VAL;
  deviation = std::max(dev, dev7);
  rough = step;
  return held;
}

int SeparableFit::grid_starts(Shape* starts, int most) {
  if (n_ < 3 || most < 1) return 0;
  make_grid();
  const int nb = model_ == 3 ? grid_nb : 1;
  const int nd = model_ == 1 ? 1 : grid_nd;
  return grid_minima(model_, nd, 0, nb, starts, most);
}

int SeparableFit::nested_grid_starts(int model, Shape* starts, int most) {
  if (n_ < 3 || most < 1 || model_ != 3 || !(model == 1 || model == 2)) return 0;
  if (!grid_made_) make_grid();
  // Model 1 is the row of b = 0 at offset 0, model 2 the rows of b = 1.
  const double b = model == 1 ? 0.0 : 1.0;
  const int ib = static_cast<int>(std::find(grid_b, grid_b + grid_nb, b) - grid_b);
  return grid_minima(model, model == 1 ? 1 : grid_nd, ib, 1, starts, most);
}

void SeparableFit::make_grid() {
  grid_made_ = true;
  // The points used: each of the first grid_head, then the means of runs of
  // s points (weight s). Between-run sums of squares of the means differ
  // from the full sums by the within-run spread of the data, the same for
  // every cell (and by the curvature of the curve within a run, small).
  double* xb = sc.xb;
  double* yb = sc.yb;
  double* wt = sc.wt;
  int m = 0;
  const int head = std::min(n_, grid_head);
  for (int i = 0; i < head; ++i, ++m) {
    xb[m] = x_[i];
    yb[m] = y_[i];
    wt[m] = 1.0;
  }
  const int step = n_ > head ? std::max(1, (n_ - head + grid_points - grid_head - 1) / (grid_points - grid_head)) : 1;
  for (int i = head; i < n_; i += step, ++m) {
    const int e = std::min(n_, i + step);
    double sx = 0.0, sy = 0.0;
    for (int q = i; q < e; ++q) {
      sx += x_[q];
      sy += y_[q];
    }
    wt[m] = e - i;
    xb[m] = sx / wt[m];
    yb[m] = sy / wt[m];
  }
  const double x0 = x_[0], lo = x_[0], hi = xb[m - 1];
  const double span = x_[n_ - 1] - lo + 1.0;
  double sw = 0.0, swy = 0.0;
  for (int j = 0; j < m; ++j) {
    sw += wt[j];
    swy += wt[j] * yb[j];
  }
  const double my = swy / sw;
  double* yw = sc.yw;
  double syy = 0.0;
  for (int j = 0; j < m; ++j) {
    const double r = yb[j] - my;
    yw[j] = wt[j] * r;
    syy += wt[j] * r * r;
  }
  const int nb = model_ == 3 ? grid_nb : 1;
  const int nd = model_ == 1 ? 1 : grid_nd;
  // The exponentials of a cell, exp(b lg + c (x - x0)) up to a factor, are
  // products of a factor per rate and a factor per exponent and offset,
  // each at most 1. The sum of squares does not depend on the scale of the
  // exponentials, so the cell's sums are dot products of the factors (the
  // data and weights folded into those per exponent and offset); a cell
  // whose product stays below exp(-300) everywhere is left out, so that
  // the squares do not underflow.
  auto& ec = sc.ec;
  auto& ec2 = sc.ec2;
  double* pa = sc.pa;
  double* pb = sc.pb;
  double* pc = sc.pc;
  double* pg = sc.pg;
  auto& q = sc.q;
  for (int ic = 0; ic < grid_nc; ++ic) {
    const double c = grid_rate[ic] / span;
    const double top = std::max(0.0, c * (hi - x0));
    for (int j = 0; j < m; ++j) {
      ec[ic][j] = exp_of(c * (xb[j] - x0) - top);
      ec2[ic][j] = ec[ic][j] * ec[ic][j];
    }
  }
  double* lw = sc.lw;
  auto& beyond = sc.beyond;
  auto& wall_c = sc.wall_c;
  const double log_span = std::log(span);
  // The sum of squares on the grid's points of the curve of b and d whose
  // largest exponent over the series is at the limit on `side` (its rate
  // into c); HUGE_VAL where there is none. lw holds ln(x + d) - ln(x0 + d).
  auto limit_cell = [&](double b, double d, int side, double& c) {
    const double u_lo = lo + d, u_hi = x_[n_ - 1] + d, bl_lo = b * std::log(u_lo), bl_hi = b * std::log(u_hi);
    // The largest exponent at rate c and its slope (the u where it lies).
    auto largest = [&](double r, double& slope) {
      double e = r * u_lo + bl_lo;
      slope = u_lo;
      if (r * u_hi + bl_hi > e) {
        e = r * u_hi + bl_hi;
        slope = u_hi;
      }
      if (b > 0 && r < 0 && -b / r > u_lo && -b / r < u_hi) {
        slope = -b / r;
        e = -b + b * std::log(slope);
      }
      return e;
    };
    const double target = side * exponent_limit * (1.0 - 1e-9);
    c = (target - std::max(bl_lo, bl_hi)) / u_hi;
    double slope, e = largest(c, slope);
    for (int it = 0; it < 60 && std::fabs(e - target) > 1e-9 * exponent_limit; ++it) {
      c += (target - e) / slope;
      e = largest(c, slope);
    }
    if (!(std::fabs(e) <= exponent_limit)) return HUGE_VAL;
    double top = -HUGE_VAL;
    for (int j = 0; j < m; ++j) top = std::max(top, pg[j] = b * lw[j] + c * (xb[j] - x0));
    double sg = 0.0, sgg = 0.0, sgy = 0.0;
    for (int j = 0; j < m; ++j) {
      const double g = exp_of(pg[j] - top);
      sg += wt[j] * g;
      sgg += wt[j] * g * g;
      sgy += yw[j] * g;
    }
    const double vg = sgg - sg * sg / sw;
    return vg > 1e-10 * sgg && sg * sg >= need_ * sgg ? syy - sgy * sgy / vg : HUGE_VAL;
  };
  for (int id = 0; id < nd; ++id) {
    const double d = model_ == 1 ? 0.0 : grid_offset[id] * span;
    const double l0 = std::log(x0 + d);
    for (int j = 0; j < m; ++j) lw[j] = std::log(xb[j] + d) - l0;
    for (int ib = 0; ib < nb; ++ib) {
      const double b = model_ == 3 ? grid_b[ib] : model_ == 2 ? 1.0 : 0.0;
      const double ltop = std::max(0.0, b * (std::log(hi + d) - l0));
      // The largest exponent c u + b ln u over the series (u = x + d): at
      // an end, or at u = -b/c where b > 0 > c (ln u = ln b - ln |c|).
      const double u_lo = lo + d, u_hi = x_[n_ - 1] + d;
      const double bl_lo = b * std::log(u_lo), bl_hi = b * std::log(u_hi), lb = b > 0 ? std::log(b) : 0.0;
      // The cells to sum (inside the exponent limit, not a repeat, not
      // underflowing), then their sums.
      int todo[grid_nc];
      int nt = 0;
      for (int ic = 0; ic < grid_nc; ++ic) {
        const double c = grid_rate[ic] / span;
        double emax = std::max(c * u_lo + bl_lo, c * u_hi + bl_hi);
        if (b > 0 && c < 0 && -b / c > u_lo && -b / c < u_hi) emax = -b + b * (lb - log_rate[ic] + log_span);
        const double top = std::max(0.0, c * (hi - x0));
        // With b = 0 the offset does not change the curve: one offset is enough.
        const bool repeat = model_ == 3 && b == 0.0 && id > 0;
        if (!repeat && std::fabs(emax) <= exponent_limit &&
            ltop + top - (emax - b * l0 - c * (x0 + d)) <= 300.0)
          todo[nt++] = ic;
        q[id][ib][ic] = HUGE_VAL;
        beyond[id][ib][ic] = repeat ? 0 : emax > exponent_limit ? 1 : emax < -exponent_limit ? -1 : 0;
      }
      if (nt > 0)
        for (int j = 0; j < m; ++j) {
          const double pw = exp_of(b * lw[j] - ltop);
          pa[j] = wt[j] * pw;
          pb[j] = pa[j] * pw;
          pc[j] = yw[j] * pw;
        }
      double sums[grid_nc][3];
      for (int t = 0; t < nt; ++t) cell_sums(pa, pb, pc, ec[todo[t]], ec2[todo[t]], m, sums[t]);
      for (int t = 0; t < nt; ++t) {
        const double sg = sums[t][0], sgg = sums[t][1], sgy = sums[t][2];
        const double vg = sgg - sg * sg / sw;
        // A cell too narrow for a growth curve (its spread over the
        // weighted points below the least admitted) is left out.
        if (vg > 1e-10 * sgg && sg * sg >= need_ * sgg) q[id][ib][todo[t]] = syy - sgy * sgy / vg;
      }
      // The cells beyond the exponent limit stand for the curve of the row's
      // b and d on the limit (the rate where the largest exponent is at the
      // limit), which a cell inside may miss by much where the optimum is a
      // narrow peak or trough on the limit.
      for (int side = -1; side <= 1; side += 2) {
        int first = -1;
        for (int ic = 0; ic < grid_nc && first < 0; ++ic)
          if (beyond[id][ib][ic] == side) first = ic;
        if (first < 0) continue;
        const double value = limit_cell(b, d, side, wall_c[id][ib][(side + 1) / 2]);
        for (int ic = 0; ic < grid_nc; ++ic)
          if (beyond[id][ib][ic] == side) q[id][ib][ic] = value;
      }
    }
  }
}

int SeparableFit::grid_minima(int model, int nd, int ib0, int nb, Shape* starts, int most) const {
  const auto& q = sc.q;
  const auto& beyond = sc.beyond;
  const auto& wall_c = sc.wall_c;
  const double span = x_[n_ - 1] - static_cast<double>(x_[0]) + 1.0;
  // Local minima: no lower value among the neighbouring grid points (of
  // rows ib0 .. ib0 + nb - 1); the best `most` of them, in order.
  struct Cell {
    double q;
    int id, ib, ic;
  };
  Cell found[32];
  most = std::min(most, 32);
  int nf = 0;
  for (int id = 0; id < nd; ++id)
    for (int ib = ib0; ib < ib0 + nb; ++ib)
      for (int ic = 0; ic < grid_nc; ++ic) {
        const double here = q[id][ib][ic];
        if (here == HUGE_VAL || (nf == most && found[nf - 1].q <= here)) continue;
        const int side = beyond[id][ib][ic];
        bool lowest = true;
        for (int di = std::max(0, id - 1); lowest && di <= std::min(nd - 1, id + 1); ++di)
          for (int bi = std::max(ib0, ib - 1); lowest && bi <= std::min(ib0 + nb - 1, ib + 1); ++bi)
            for (int ci = std::max(0, ic - 1); lowest && ci <= std::min(grid_nc - 1, ic + 1); ++ci)
              lowest = !(q[di][bi][ci] < here);
        if (!lowest) continue;
        // A row's cells beyond the limit are one curve: one start.
        bool seen = false;
        for (int f = 0; f < nf && !seen; ++f)
          seen = side != 0 && found[f].id == id && found[f].ib == ib && beyond[id][ib][found[f].ic] == side;
        if (seen) continue;
        int at = nf < most ? nf++ : most - 1;
        found[at] = {here, id, ib, ic};
        for (; at > 0 && found[at - 1].q > found[at].q; --at) std::swap(found[at - 1], found[at]);
      }
  for (int f = 0; f < nf; ++f) {
    starts[f].b = model == 3 ? grid_b[found[f].ib] : model == 2 ? 1.0 : 0.0;
    const int side = beyond[found[f].id][found[f].ib][found[f].ic];
    starts[f].c = side != 0 ? wall_c[found[f].id][found[f].ib][(side + 1) / 2] : grid_rate[found[f].ic] / span;
    starts[f].d = model == 1 ? 0.0 : grid_offset[found[f].id] * span;
  }
  return nf;
}

}  // namespace tobrik
