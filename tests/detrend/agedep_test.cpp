// Age-dependent spline: the ramp spline against a dense solve, the constant
// ramp against R's smooth.spline, the regional-curve flattening and the
// stiffness below 1.
#include <cmath>
#include <vector>

#include "detrend/agedep.h"
#include "detrend/curve.h"
#include "detrend/oracle.h"
#include "support/testutil.h"
#include "tlimits.h"

namespace tobrik {
namespace {

using test::oracle;
using test::rel_near;

std::vector<float> ramp_fit(const std::vector<float>& y, int start) {
  std::vector<int> s(y.size());
  lsmake(maxlen, static_cast<int>(y.size()), start, s.data());
  std::vector<float> c(y.size());
  spline2(static_cast<int>(y.size()), y.data(), c.data(), s.data());
  return c;
}

TEST(Spline2, RampMatchesDenseSolveOfTheBandSystem) {
  // R: solve() of the documented matrix built densely, ramp 20, 21, ...
  const auto y = test::oracle_floats("ad_y");
  const auto& ref = oracle("ad_ramp20");
  const auto c = ramp_fit(y, 20);
  for (std::size_t t = 0; t < y.size(); ++t) ASSERT_TRUE(rel_near(c[t], ref[t], 2e-6)) << t;
  // agedep outside a regional curve run is that spline.
  std::vector<float> curve(y.size());
  EXPECT_EQ(agedep(maxlen, static_cast<int>(y.size()), y.data(), curve.data(), 20, 1), 0);
  EXPECT_EQ(curve, c);
}

TEST(Spline2, ConstantRampIsTheOrdinarySmoothingSpline) {
  // R: smooth.spline(1:n, y, all.knots = TRUE, lambda = 1/(2 p (n-1)^3)).
  const auto y = test::oracle_floats("ad_y");
  const auto& ref = oracle("ad_const30_ss");
  std::vector<int> s(y.size(), 30);
  std::vector<float> c(y.size());
  spline2(static_cast<int>(y.size()), y.data(), c.data(), s.data());
  for (std::size_t t = 0; t < y.size(); ++t) ASSERT_TRUE(rel_near(c[t], ref[t], 1e-5)) << t;
}

TEST(Spline2, ShortAndTooLong) {
  const float y[3] = {1, 2, 3};
  float c[3] = {5, 5, 5};
  EXPECT_EQ(agedep(maxlen, 3, y, c, 20, 1), 0);
  EXPECT_EQ(c[0], spline_short);
  EXPECT_EQ(c[1], 5.0f);
  EXPECT_EQ(agedep(maxlen, 3, y, c, 20, -2), 0);
  EXPECT_EQ(c[0], spline_short);

  test::ScriptedConsole con("");
  std::vector<float> big(maxlen + 1, 1.0f), out(maxlen + 1);
  std::vector<int> s(maxlen + 1, 20);
  EXPECT_STOPS(spline2(maxlen + 1, big.data(), out.data(), s.data()), false);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"", " *** series too long for spline subroutine ***",
                                                    "  *** enlarge mxy parameter in subroutine ***", ""}));
}

TEST(Agedep, RegionalCurveFlattensARisingOldEnd) {
  const int n = 80;
  // Falls, then rises over its old end.
  std::vector<float> rising(n), falling(n), up(n);
  for (int t = 0; t < n; ++t) {
    rising[t] = 2.0f * std::exp(-t / 12.0f) + 0.6f + 0.0004f * t * t;
    falling[t] = 2.0f * std::exp(-t / 12.0f) + 0.6f;
    up[t] = 0.5f + 0.01f * t;
  }
  std::vector<float> curve(n);
  // Falling into its last value: the first fit unchanged.
  agedep(maxlen, n, falling.data(), curve.data(), 15, -2);
  EXPECT_EQ(curve, ramp_fit(falling, 15));
  // Rising over its whole length: no turning point, the first fit stands.
  agedep(maxlen, n, up.data(), curve.data(), 15, -2);
  EXPECT_EQ(curve, ramp_fit(up, 15));
  // Rising over its last k steps: flattened at n - k, then smoothed again.
  const auto first = ramp_fit(rising, 15);
  int k = 0;
  for (int m = n - 1; m >= 1 && first[m] > first[m - 1]; --m) ++k;
  ASSERT_GT(k, 0);
  ASSERT_LT(k, n - 1);
  auto flat = first;
  for (int t = n - k; t < n; ++t) flat[t] = first[n - k - 1];
  agedep(maxlen, n, rising.data(), curve.data(), 15, -2);
  EXPECT_EQ(curve, ramp_fit(flat, 15));
  // Outside a regional curve run nothing is flattened.
  agedep(maxlen, n, rising.data(), curve.data(), 15, 1);
  EXPECT_EQ(curve, first);
}

TEST(Agedep, StiffnessBelowOneUsesTheDefault) {
  // A second -6 pass outside regional curve mode can get stiffness 0 from
  // the menu defaults; a period of 0 has no cutoff.
  const auto y = test::oracle_floats("ad_y");
  const int n = static_cast<int>(y.size());
  for (int opt4 : {1, -2}) {
    SCOPED_TRACE(opt4);
    const int expected = opt4 == -2 ? 10 : 20;
    std::vector<float> a(n), b(n);
    EXPECT_EQ(agedep(maxlen, n, y.data(), a.data(), 0, opt4), expected);
    EXPECT_EQ(agedep(maxlen, n, y.data(), b.data(), expected, opt4), 0);
    EXPECT_EQ(a, b);
    for (float v : a) ASSERT_TRUE(std::isfinite(v));
  }
  // detrend1 hands the substitution back for its caller's message.
  std::vector<float> v = y, curve(maxlen), w1(maxlen), w2(maxlen);
  v.resize(maxlen);
  float coef[7];
  int nn = n, option = -6, param = -4;
  EXPECT_EQ(detrend1(v.data(), curve.data(), w1.data(), w2.data(), nn, nn, coef, option, maxlen, maxser, param, 1),
            20);
  EXPECT_EQ(option, -6);
}

}  // namespace
}  // namespace tobrik
