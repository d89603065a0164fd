// Smoothing splines and the band solver: the documented worked
// examples and edge cases, small systems solved by hand, and the mended
// faults. R's smooth.spline and a dense solve give the curves of
// kernels_ref_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "series/spline.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

std::vector<float> wave(int n) {
  std::vector<float> y(n);
  for (int i = 0; i < n; ++i) y[i] = 1.0f + 0.3f * std::sin(0.21f * i) + 0.002f * i;
  return y;
}

TEST(Spline, SmoothingParameterOfThePart) {
  const std::vector<float> y = wave(40);
  std::vector<float> ys(40);
  struct Case { int period; double p; } cases[] = {{20, 0.0048704}, {30, 0.00096206}, {100, 7.7927e-6}};
  for (const auto& c : cases) {
    float p = 0;
    spline(40, y.data(), ys.data(), p, c.period);
    // The documented example quotes five significant digits.
    EXPECT_TRUE(rel_near(p, c.p, 5e-5)) << c.period;
    // Closed form in double: 6 (cos w - 1)^2 / (cos w + 2).
    const double w = 2 * M_PI / c.period;
    EXPECT_TRUE(rel_near(p, 6 * (std::cos(w) - 1) * (std::cos(w) - 1) / (std::cos(w) + 2), 1e-7));
    std::vector<float> w8(40, 1.0f);
    float p2 = 0;
    spl2w(40, y.data(), w8.data(), p2, ys.data(), c.period);
    EXPECT_TRUE(rel_near(p2, p, 1e-7)) << c.period;  // 2 pi stored to 11 digits
  }
}

TEST(Spline, TooShortIsMarked) {
  std::vector<float> y = {1, 2, 3}, ys = {7, 8, 9};
  float p = 42;
  spline(3, y.data(), ys.data(), p, 20);
  EXPECT_EQ(ys[0], -9998.0f);
  EXPECT_EQ(ys[1], 8.0f);
  EXPECT_EQ(ys[2], 9.0f);
  EXPECT_EQ(p, 42.0f);
  EXPECT_TRUE(spline_failed(ys[0]));
}

TEST(Spline, PeriodBelowOneIsNotFitted) {
  const std::vector<float> y = wave(10);
  for (int period : {0, -5}) {
    std::vector<float> ys(10, 5.0f), w(10, 2.0f);
    float p = 42;
    spline(10, y.data(), ys.data(), p, period);
    EXPECT_EQ(ys[0], -9998.0f);
    EXPECT_EQ(ys[1], 5.0f);
    EXPECT_EQ(p, 42.0f);
    ys.assign(10, 5.0f);
    spl2w(10, y.data(), w.data(), p, ys.data(), period);
    EXPECT_EQ(ys[0], -9998.0f);
    EXPECT_EQ(ys[1], 5.0f);
    EXPECT_EQ(w[0], 2.0f);  // not squared: nothing was fitted
  }
  std::vector<float> ys(3, 5.0f), w(3, 2.0f);
  float p = 42;
  spl2w(3, y.data(), w.data(), p, ys.data(), 20);
  EXPECT_EQ(ys[0], -9998.0f);
  EXPECT_EQ(w[0], 2.0f);
}

TEST(Spline, FourValuesSolveTwoByTwo) {
  // m = 2: [[6 + k2 p, -4 + k1 p], [-4 + k1 p, 6 + k2 p]] c = (d1, d2), the
  // second differences of y; ys = y - (c(i-2) - 2 c(i-1) + c(i)).
  const std::vector<float> y = {1.0f, 3.0f, 2.0f, 5.0f};
  std::vector<float> ys(4);
  float pf;
  spline(4, y.data(), ys.data(), pf, 10);
  const double w = 2 * 3.1415926535897936 / 10;
  const double p = 6 * (std::cos(w) - 1) * (std::cos(w) - 1) / (std::cos(w) + 2);
  const double a = 6 + 4.0 / 3.0 * p, b = -4 + 1.0 / 3.0 * p;
  const double r1 = 1 - 6 + 2, r2 = 3 - 4 + 5;
  const double det = a * a - b * b;
  const double c1 = (a * r1 - b * r2) / det, c2 = (a * r2 - b * r1) / det;
  const double expect[4] = {1 - c1, 3 - (-2 * c1 + c2), 2 - (c1 - 2 * c2), 5 - c2};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rel_near(ys[i], expect[i], 2e-7)) << i;
}

TEST(Spline, StraightLinePassesUnchanged) {
  std::vector<float> y(50), ys(50), w(50, 1.0f);
  for (int i = 0; i < 50; ++i) y[i] = 0.5f + 0.25f * static_cast<float>(i);
  float p;
  spline(50, y.data(), ys.data(), p, 20);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ys[i], y[i]) << i;
  // Uneven weights: the second differences are still 0, so c = 0.
  for (int i = 0; i < 50; i += 3) w[i] = 999.0f;
  spl2w(50, y.data(), w.data(), p, ys.data(), 20);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ys[i], y[i]) << i;
}

TEST(Spline, FullLengthRunsAndOneMoreStops) {
  std::vector<float> y = wave(5001), ys(5001, 0.0f);
  float p;
  spline(5000, y.data(), ys.data(), p, 100);
  EXPECT_FALSE(spline_failed(ys[0]));
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(std::isfinite(ys[i])) << i;
  test::ScriptedConsole console("");
  EXPECT_STOPS(spline(5001, y.data(), ys.data(), p, 100), false);
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " *** series too long for spline subroutine ***");
  EXPECT_EQ(lines[2], " *** enlarge mxy parameter in subroutine ***");
  EXPECT_EQ(lines[3], "");
}

TEST(Spl2w, UnitWeightsGiveTheSplineCurve) {
  const std::vector<float> y = wave(120);
  std::vector<float> ys1(120), ys2(120), w(120, 1.0f);
  float p1, p2;
  spline(120, y.data(), ys1.data(), p1, 20);
  spl2w(120, y.data(), w.data(), p2, ys2.data(), 20);
  // The two differ only by the stored constants (1/3 to 14 against 10
  // digits, 2 pi to 17 against 11): far below single precision.
  for (int i = 0; i < 120; ++i) EXPECT_TRUE(rel_near(ys2[i], ys1[i], 2e-7)) << i;
  EXPECT_EQ(w, std::vector<float>(120, 1.0f));
}

TEST(Spl2w, WeightsAreSquaredAndMissingPointsIgnored) {
  // A series with a spike at a "missing" point: weight 999 makes the spike
  // count about 1e-6, so the curve is (nearly) the one through the other
  // points with the spike replaced by any value.
  std::vector<float> y = wave(60), y2 = wave(60);
  y[30] = 50.0f;
  y2[30] = -20.0f;
  std::vector<float> w(60, 1.0f), w2(60, 1.0f), ys(60), ys2(60);
  w[30] = w2[30] = 999.0f;
  float p;
  spl2w(60, y.data(), w.data(), p, ys.data(), 20);
  spl2w(60, y2.data(), w2.data(), p, ys2.data(), 20);
  EXPECT_EQ(w[30], 998001.0f);
  EXPECT_EQ(w[29], 1.0f);
  for (int i = 0; i < 60; ++i) EXPECT_NEAR(ys[i], ys2[i], 1e-3) << i;
  EXPECT_NEAR(ys[30], ys[29], 0.1);  // the spike is ignored
}

TEST(Spl2w, SolverFailureIsReportedAndMarked) {
  // One point with weight 1e10 (squared 1e20) makes a pivot negligible
  // against its diagonal: ier 129.
  const std::vector<float> y = wave(12);
  std::vector<float> w(12, 1.0f), ys(12, 5.0f);
  w[5] = 1e10f;
  float p;
  test::ScriptedConsole console("\n");
  spl2w(12, y.data(), w.data(), p, ys.data(), 20);
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " in spl2w ier from leq1pb =  129.");
  EXPECT_EQ(ys[0], -9999.0f);
  EXPECT_EQ(ys[1], 5.0f);
}

// Band matrix helper: ld rows, nc + 1 columns, column after column.
struct Band {
  int ld, nc;
  std::vector<double> a;
  Band(int ld_, int nc_) : ld(ld_), nc(nc_), a(static_cast<size_t>(ld_) * (nc_ + 1), 0.0) {}
  double& operator()(int i, int j) { return a[(j - 1) * ld + (i - 1)]; }
};

TEST(Ludapb, OneByOne) {
  for (int nc : {0, 2}) {
    Band a(1, nc);
    a(1, nc + 1) = 4.0;
    Band ul(1, nc);
    double d1, d2;
    int ier = -1;
    ludapb(1, a.a.data(), 1, nc, ul.a.data(), d1, d2, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(ul(1, nc + 1), 0.5);
    EXPECT_EQ(d1, 0.25);
    EXPECT_EQ(d2, 4.0);
    for (int j = 1; j <= nc; ++j) EXPECT_EQ(ul(1, j), 0.0);
  }
}

TEST(Ludapb, TridiagonalByHand) {
  // A = [[4,2,0],[2,5,2],[0,2,5]] (nc = 1): L = [[2],[1,2],[0,1,2]].
  Band a(3, 1);
  a(1, 2) = 4; a(2, 1) = 2; a(2, 2) = 5; a(3, 1) = 2; a(3, 2) = 5;
  a(1, 1) = 123.0;  // outside the matrix: set to 0 in the factor
  double d1, d2;
  int ier;
  ludapb(3, a.a.data(), 3, 1, a.a.data(), d1, d2, ier);  // in place
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(a(1, 1), 0.0);
  EXPECT_EQ(a(1, 2), 0.5);
  EXPECT_EQ(a(2, 1), 1.0);
  EXPECT_EQ(a(2, 2), 0.5);
  EXPECT_EQ(a(3, 1), 1.0);
  EXPECT_EQ(a(3, 2), 0.5);
  // det 64 = 0.25 * 2^8
  EXPECT_EQ(d1, 0.25);
  EXPECT_EQ(d2, 8.0);
  // Solve A x = b for x = (1, -1, 2): b = (2, 1, 8).
  std::vector<double> b = {2, 1, 8}, x(3);
  luelpb(3, a.a.data(), b.data(), 3, 1, x.data());
  EXPECT_DOUBLE_EQ(x[0], 1.0);
  EXPECT_DOUBLE_EQ(x[1], -1.0);
  EXPECT_DOUBLE_EQ(x[2], 2.0);
}

TEST(Ludapb, NotPositiveDefinite) {
  Band a(2, 1);
  a(1, 2) = 1; a(2, 1) = 2; a(2, 2) = 1;  // [[1,2],[2,1]]
  double d1, d2;
  int ier = 0;
  ludapb(2, a.a.data(), 2, 1, a.a.data(), d1, d2, ier);
  EXPECT_EQ(ier, 129);
  // m < 1: nothing to do.
  ludapb(2, a.a.data(), 0, 1, a.a.data(), d1, d2, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(d1, 1.0);
  EXPECT_EQ(d2, 0.0);
}

TEST(Leq1pb, PentadiagonalSolveAgainstDenseProduct) {
  // A random diagonally dominant band matrix of order 9, nc = 2, in a larger
  // ld; solve A x = b with b = A x0 and recover x0. Also a right side whose
  // leading elements are zero (the forward substitution skips them).
  const int m = 9, nc = 2, ld = 12;
  Band a(ld, nc);
  auto full = [&](int i, int j) -> double {  // symmetric element (i, j)
    if (i < j) std::swap(i, j);
    if (i - j > nc) return 0.0;
    return a(i, nc + 1 - (i - j));
  };
  for (int i = 1; i <= m; ++i) {
    a(i, 3) = 10.0 + i;
    if (i >= 2) a(i, 2) = -1.5 + 0.1 * i;
    if (i >= 3) a(i, 1) = 0.7 - 0.05 * i;
  }
  for (int zeros : {0, 4}) {
    std::vector<double> x0(m);
    for (int i = 0; i < m; ++i) x0[i] = 0.3 * (i + 1) - 1.0;
    std::vector<double> b(m, 0.0);
    for (int i = 1; i <= m; ++i) {
      for (int j = 1; j <= m; ++j) b[i - 1] += full(i, j) * x0[j - 1];
    }
    if (zeros > 0) {
      // Make b start with zeros: solve for that b instead and check A x = b.
      for (int i = 0; i < zeros; ++i) b[i] = 0.0;
    }
    Band f = a;
    std::vector<double> sol = b;
    double d1, d2;
    int ier;
    leq1pb(ld, f.a.data(), m, nc, sol.data(), d1, d2, ier);
    ASSERT_EQ(ier, 0);
    for (int i = 1; i <= m; ++i) {
      double r = 0.0;
      for (int j = 1; j <= m; ++j) r += full(i, j) * sol[j - 1];
      EXPECT_NEAR(r, b[i - 1], 1e-12) << i;
    }
    if (zeros == 0) {
      for (int i = 0; i < m; ++i) EXPECT_NEAR(sol[i], x0[i], 1e-13);
    }
  }
}

}  // namespace
}  // namespace tobrik
