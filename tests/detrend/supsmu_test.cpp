// Super smoother against R's supsmu, and its short and constant series.
#include <cmath>
#include <vector>

#include "detrend/curve.h"
#include "detrend/oracle.h"
#include "detrend/supsmu.h"
#include "support/testutil.h"
#include "tlimits.h"

namespace tobrik {
namespace {

using test::oracle;
using test::rel_near;

// The -5 curve of y with the given alpha, through the option dispatch.
std::vector<float> smoother_curve(const std::vector<float>& y, int alpha) {
  std::vector<float> v = y, curve(maxlen, 12345.0f), w1(maxlen), w2(maxlen);
  v.resize(maxlen);
  float coef[7];
  int n = static_cast<int>(y.size()), option = -5;
  detrend1(v.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser, alpha, 1);
  EXPECT_EQ(option, -5);
  for (float k : coef) EXPECT_EQ(k, 0.0f);
  curve.resize(y.size());
  return curve;
}

TEST(SuperSmoother, CrossValidatedSpansMatchR) {
  // R: supsmu(1:200, y, span = "cv", bass = alpha).
  const auto y = test::oracle_floats("ss_y");
  for (int alpha : {0, 5, 9}) {
    SCOPED_TRACE(alpha);
    const auto& ref = oracle("ss_alpha" + std::to_string(alpha));
    const auto c = smoother_curve(y, alpha);
    // Single-precision smooths against R's double ones.
    for (int t = 0; t < 200; ++t) ASSERT_TRUE(rel_near(c[t], ref[t], 1e-5)) << t;
  }
}

TEST(SuperSmoother, BelowFortyValuesTheSpanIsFixed) {
  // R: supsmu(1:37, y, span = 0.3); alpha has no effect.
  const auto y = test::oracle_floats("ss37_y");
  const auto& ref = oracle("ss37_fixed");
  for (int alpha : {0, 9}) {
    const auto c = smoother_curve(y, alpha);
    for (int t = 0; t < 37; ++t) ASSERT_TRUE(rel_near(c[t], ref[t], 1e-5)) << t;
  }
}

TEST(SuperSmoother, TwoToFourValuesGiveTheLeastSquaresLine) {
  // R: fitted(lm(y ~ t)) of the first n values.
  const auto y = test::oracle_floats("ss37_y");
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const auto& ref = oracle("ss_line" + std::to_string(n));
    const auto c = smoother_curve(std::vector<float>(y.begin(), y.begin() + n), 0);
    for (int t = 0; t < n; ++t) EXPECT_TRUE(rel_near(c[t], ref[t], 1e-5)) << t;
  }
}

TEST(SuperSmoother, ConstantSeriesAndTinyWindows) {
  // n = 10: every running window has 5 points; a constant stays constant.
  for (int n : {1, 10, 60}) {
    SCOPED_TRACE(n);
    const auto c = smoother_curve(std::vector<float>(n, 2.385f), 0);
    for (float v : c) EXPECT_TRUE(rel_near(v, 2.385, 1e-6));
  }
  // smooth with the tweeter span on 10 points: windows of 5, so the first
  // three points share the line through points 1..5.
  std::vector<float> x(10), y(10), w(10, 1.0f), smo(10), acvr(10);
  for (int t = 0; t < 10; ++t) {
    x[t] = t + 1.0f;
    y[t] = static_cast<float>((t * t) % 7);
  }
  smooth(10, x.data(), y.data(), w.data(), spans.spans[0], 1, 1e-6f, smo.data(), acvr.data());
  // Line through (1,0) (2,1) (3,4) (4,2) (5,2): slope 0.5, mean 1.8 at t = 3.
  EXPECT_TRUE(rel_near(smo[0], 0.8, 1e-6));
  EXPECT_TRUE(rel_near(smo[2], 1.8, 1e-6));
}

}  // namespace
}  // namespace tobrik
