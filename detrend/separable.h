// The simplex curve models a (x+d)^b exp(c (x+d)) + k fitted by separable
// least squares (variable projection): for a fixed shape (b, c, d) the curve
// is linear in a and k, whose best values are a two-by-two solve, so the
// search runs over the shape alone.
//
// Models (as in simplex.h): 1 a exp(c x) + k (b = 0, d = 0); 2 b = 1;
// 3 every shape parameter free. The vector a search moves: model 1 c;
// model 2 r, s; model 3 b, r, s, where s = ln(1 + d) >= 0 puts the pith
// offset on a logarithmic scale and r = c + b/(xm + d), the rate of the
// exponent at the middle xm of the points, keeps the long valleys of large
// offsets (where the curve depends on r and on b/d^2 almost alone) straight.
//
// A shape is admissible when its exponent E = c (x+d) + b ln(x+d) stays
// within 80 in size at its largest over the points: a (about the data
// divided by exp(E)) and the curve are then far inside the single-precision
// range in which the program holds and evaluates them. A search step beyond
// that limit lands on it: the rate c is moved until the largest exponent is
// at the limit, so that searches slide along it.
//
// A growth curve is smooth: it never follows single rings. A fit of growth
// curves (codes 7 and 8, and the curves of codes 3 and 8 that the Hugershoff
// fit compares with its own) admits only shapes whose departure from the
// curve's level k, a g(x) with g = (x+d)^b exp(c (x+d)), is spread over at
// least growth_spread rings of the series (half the series where it is
// shorter than twice that): the effective number of rings (sum g)^2 / sum
// g^2, which is 1 for a curve that is flat at k in every ring but one, n
// for a flat g, 2 T for an exponential of e-folding time T rings and about
// 3.5 s for a bell of standard deviation s rings. A step to a shape whose
// spread is too small lands on the least spread admitted (c moved), so that
// searches slide along that limit as well.
#pragma once

#include <cmath>

namespace tobrik {

struct SeparableScratch;

// The least spread of a growth curve's departure from its level, in rings.
constexpr double growth_spread = 10.0;

struct Shape {
  double b = 0.0, c = 0.0, d = 0.0;
};

// One fit's points. The scratch (of maxlen points) is one copy per thread,
// shared by the fits of a thread: use one fit at a time.
class SeparableFit {
 public:
  // The n points (x, y); x > 0 and increasing (the positions 1..n).
  // growth: admit only growth curves (see above); each point stands for
  // `rings` rings of the series (a fit on every rings-th value).
  SeparableFit(int model, int n, const float* x, const float* y, bool growth = false, double rings = 1.0);

  int model() const { return model_; }
  // Number of shape parameters that vary (1, 2 or 3).
  int dims() const { return model_; }
  // The vector of varying shape parameters, and back (s below 0 counts as 0).
  void to_vector(const Shape& s, double* v) const;
  Shape from_vector(const double* v) const;

  // The sum of squares of the best curve of shape s, in double precision,
  // with its a and k. A rate whose exponent goes beyond the limit is first
  // moved to the limit (in s). HUGE_VAL where s is no shape.
  double sse(Shape& s, double* a = nullptr, double* k = nullptr);
  // Objective evaluations so far.
  int evaluations() const { return evaluations_; }
  // The spread of the departure from the level of the last shape evaluated
  // (sse), in rings; and the least admitted (0 where any is).
  double spread() const { return spread_; }
  double spread_needed() const { return need_; }

  // The curve of shape s as the program holds it: b, c, d rounded to
  // single precision, the exponentials in single precision as the curve
  // evaluates them, a and k their single-precision least-squares values.
  // Returns its sum of squares (HUGE_VAL where it does not hold at all),
  // with the sum of squares of its difference from the double-precision
  // curve of s in `deviation` (or of the difference of the curve of its
  // parameters to seven significant digits, as the curve page shows them,
  // where larger).
  // `rough` is the largest difference in a value between that curve and
  // the curve of its single-precision parameters in double precision (the
  // steps of a curve that is the small difference of large terms).
  double single(Shape& s, float& a, float& k, double& deviation, double& rough);

  // Levenberg-Marquardt search of the shape from s (Gauss-Newton steps on
  // the projected Jacobian), the pith offset held within 0..dcap (and at
  // most ten thousand times the span of x), sliding along the exponent
  // limit and the least spread, at most max_steps evaluations. Returns the sum of squares at the
  // shape left in s.
  double descend(Shape& s, int max_steps, double dcap = HUGE_VAL);

  // Start shapes at the best local minima of the sum of squares over a grid
  // of rates, exponents and pith offsets (offsets on a logarithmic scale
  // from 0 to a thousand times the span of x), best first; at most `most`.
  // Cells beyond the exponent limit stand for the curve of their exponent
  // and offset on the limit; in a fit of growth curves, cells whose spread
  // is below the least admitted are left out. Returns their number.
  int grid_starts(Shape* starts, int most);
  // In a fit of model 3, the start shapes of model 1 or 2 (the rows of its
  // grid where b = 0 and d = 0, or b = 1): the starts grid_starts of a fit
  // of that model on the same points gives.
  int nested_grid_starts(int model, Shape* starts, int most);

 private:
  // The exponent of shape s less its value at the first point, e(i), its
  // largest value over the points (set in emax_) and the exponentials
  // exp(e(i) - max e) in g_, the rate first moved to the exponent limit
  // where it lies beyond; false where s is no shape.
  bool exponentials(Shape& s);
  void cache_logs(double d);
  // 1/u of the cached pith offset, made on first use.
  const double* inverses() const;
  // The Gauss-Newton normal equations of the vector at shape s, from the
  // last evaluation (which must be of s).
  void normal_equations(const Shape& s, double jtj[3][3], double* jtr) const;
  template <int Model>
  void normal_equations_of(const Shape& s, double jtj[3][3], double* jtr) const;
  // Where the last evaluation (of s) lies on a limit: on the least spread,
  // the gradient of the log of the spread along the vector into w and -1;
  // on the exponent limit, the gradient of the largest exponent and its
  // side (1 or -1); inside both, 0 with w zero.
  int limit_gradient(const Shape& s, double* w) const;
  // ln of the spread (in rings) of shape s at rate c, with its slope in c;
  // leaves the exponent less its first value in the scratch.
  double log_spread(const Shape& s, double c, double& slope);
  // Moves the rate of s to where the spread is the least admitted; false
  // where no rate near s reaches it.
  bool to_spread(Shape& s);
  // The sums of squares over the grid (of model_) in the scratch.
  void make_grid();
  // The best local minima of rows ib0 .. ib0 + nb - 1 of the first nd
  // offsets of the grid, as start shapes of `model`.
  int grid_minima(int model, int nd, int ib0, int nb, Shape* starts, int most) const;

  SeparableScratch& sc;
  int model_, n_;
  const float* x_;
  const float* y_;
  double ymean_ = 0.0, xm_ = 0.0;
  double A_ = 0.0, gm_ = 0.0, sgg_ = 0.0;
  double cached_d_;
  mutable double inv_d_ = NAN;
  double sg_ = 0.0, sg2_ = 0.0;
  double emax_ = 0.0, uat_ = 0.0;
  bool growth_;
  double rings_, need_ = 0.0, spread_ = 0.0;
  bool on_spread_ = false;
  bool grid_made_ = false;
  int evaluations_ = 0;
};

}  // namespace tobrik
