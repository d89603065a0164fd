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
#pragma once

#include <cmath>

namespace tobrik {

struct SeparableScratch;

struct Shape {
  double b = 0.0, c = 0.0, d = 0.0;
};

// One fit's points. The scratch (of maxlen points) is one copy per thread,
// shared by the fits of a thread: use one fit at a time.
class SeparableFit {
 public:
  // The n points (x, y); x > 0 and increasing (the positions 1..n).
  SeparableFit(int model, int n, const float* x, const float* y);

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

  // The curve of shape s as the program holds it: b, c, d rounded to
  // single precision, the exponentials in single precision as the curve
  // evaluates them, a and k their single-precision least-squares values.
  // Returns its sum of squares (HUGE_VAL where it does not hold at all),
  // with the sum of squares of its difference from the double-precision
  // curve of s in `deviation` (or of the difference of the curve of its
  // parameters to seven significant digits, as the curve page shows them,
  // where larger).
  double single(Shape& s, float& a, float& k, double& deviation);

  // Levenberg-Marquardt search of the shape from s (Gauss-Newton steps on
  // the projected Jacobian), the pith offset held within 0..dcap (and at
  // most ten thousand times the span of x), sliding along the exponent
  // limit, at most max_steps evaluations. Returns the sum of squares at the
  // shape left in s.
  double descend(Shape& s, int max_steps, double dcap = HUGE_VAL);

  // Start shapes at the best local minima of the sum of squares over a grid
  // of rates, exponents and pith offsets (offsets on a logarithmic scale
  // from 0 to a thousand times the span of x), best first; at most `most`.
  // Cells beyond the exponent limit stand for the curve of their exponent
  // and offset on the limit. Returns their number.
  int grid_starts(Shape* starts, int most);

 private:
  // The exponent of shape s less its value at the first point, e(i), its
  // largest value over the points (set in emax_) and the exponentials
  // exp(e(i) - max e) in g_, the rate first moved to the exponent limit
  // where it lies beyond; false where s is no shape.
  bool exponentials(Shape& s);
  void cache_logs(double d);
  // The Gauss-Newton normal equations of the vector at shape s, from the
  // last evaluation (which must be of s).
  void normal_equations(const Shape& s, double jtj[3][3], double* jtr) const;
  // Where the last evaluation (of s) lies on the exponent limit: the
  // gradient of the largest exponent along the vector into w, and the side
  // (1 or -1; 0, w zero, when it lies inside).
  int limit_gradient(const Shape& s, double* w) const;

  SeparableScratch& sc;
  int model_, n_;
  const float* x_;
  const float* y_;
  double ymean_ = 0.0, xm_ = 0.0;
  double A_ = 0.0, gm_ = 0.0, sgg_ = 0.0;
  double cached_d_;
  double emax_ = 0.0, uat_ = 0.0;
  int evaluations_ = 0;
};

}  // namespace tobrik
