// Growth-curve fit by option code: the negative exponential, lines, mean,
// splines, first differences and every fallback with its recorded option.
#include <cmath>
#include <numeric>
#include <vector>

#include "detrend/curve.h"
#include "detrend/oracle.h"
#include "series/spline.h"
#include "support/testutil.h"
#include "tlimits.h"

namespace tobrik {
namespace {

using test::oracle;
using test::rel_near;

// One call of detrend1 with arrays of the series limit.
struct Fit {
  std::vector<float> y = std::vector<float>(maxlen, 0.0f);
  std::vector<float> curve = std::vector<float>(maxlen, 12345.0f);
  std::vector<float> w1 = std::vector<float>(maxlen), w2 = std::vector<float>(maxlen);
  float coef[7] = {};
  int option = 0, n = 0, param = 0, substituted = 0;

  Fit(const std::vector<float>& v, int code, int par = 0, int opt4 = 1) {
    std::copy(v.begin(), v.end(), y.begin());
    n = static_cast<int>(v.size());
    option = code;
    param = par;
    substituted = detrend1(y.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser,
                           param, opt4);
  }
};

// Least-squares line computed independently, in double.
void ls_line(const std::vector<float>& y, double& slope, double& icept) {
  const double n = static_cast<double>(y.size());
  double mt = (n + 1) / 2, my = 0;
  for (float v : y) my += v;
  my /= n;
  double sty = 0, stt = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    sty += (i + 1 - mt) * (y[i] - my);
    stt += (i + 1 - mt) * (i + 1 - mt);
  }
  slope = stt > 0 ? sty / stt : 0;
  icept = my - slope * mt;
}

TEST(NegativeExponential, MatchesPartialLinearLeastSquares) {
  // R: nls(y ~ cbind(exp(-b t), 1), algorithm = "plinear").
  const auto y = test::oracle_floats("nexp_y");
  const auto& bak = oracle("nexp_bak");
  for (int code : {1, 2}) {
    Fit f(y, code);
    EXPECT_EQ(f.option, code);
    EXPECT_NEAR(f.coef[1], bak[0], 1e-5);
    // a and k belong to the last trial rate, about 1e-5 off the optimum.
    EXPECT_TRUE(rel_near(f.coef[0], bak[1], 2e-3));
    EXPECT_TRUE(rel_near(f.coef[4], bak[2], 2e-3));
    EXPECT_GE(f.coef[5], 1);
    EXPECT_LE(f.coef[5], 34);
    EXPECT_TRUE(rel_near(f.coef[6], std::accumulate(y.begin(), y.end(), 0.0), 1e-6));
    for (int t = 1; t <= f.n; ++t)
      EXPECT_TRUE(rel_near(f.curve[t - 1], bak[1] * std::exp(-bak[0] * t) + bak[2], 2e-3)) << t;
  }
}

TEST(NegativeExponential, NineteenValuesFallBackToTheLine) {
  test::ScriptedConsole con("");
  std::vector<float> y(19);
  for (int t = 0; t < 19; ++t) y[t] = 3.1f * std::exp(-0.05f * t) + 0.7f;
  Fit f(y, 1);
  EXPECT_EQ(con.lines(), std::vector<std::string>{">> sbr curve:  only 19 values, no exponential curve fit"});
  EXPECT_EQ(f.option, 4);
  double s, a;
  ls_line(y, s, a);
  EXPECT_TRUE(rel_near(f.coef[2], s, 1e-5));
  EXPECT_TRUE(rel_near(f.coef[4], a, 1e-5));
  EXPECT_EQ(f.coef[0], 0.0f);
  EXPECT_EQ(f.coef[1], 0.0f);
  EXPECT_TRUE(rel_near(f.curve[18], s * 19 + a, 1e-5));
}

// Fallback table: the recorded option and the coef row of the curve used.
TEST(GrowthCurveFallbacks, RecordedOptionsAndCoefRows) {
  std::vector<float> rising(60), convex(60), flat_head(60), huge_level(60), falling(60);
  for (int t = 0; t < 60; ++t) {
    rising[t] = 0.5f + 0.02f * t + 0.05f * std::sin(1.7f * t);
    // least squares a exp(c t) + k at c = 0.0298 (R: optimize over c)
    convex[t] = 0.5f + 0.3f * std::exp(0.03f * t) + 0.05f * std::sin(1.7f * t);
    flat_head[t] = t < 10 ? -0.2f : 1.0f + 0.3f * std::exp(-0.1f * t);  // mean of first ten below 0
    huge_level[t] = 10000.0f + 5.0f * std::exp(-0.05f * t);                // asymptote above 9999
    falling[t] = 2.0f - 0.01f * t + 0.05f * std::cos(1.3f * t);
  }
  struct Case {
    const char* what;
    const std::vector<float>* y;
    int code, recorded;
    bool mean_curve;  // else the line
  } cases[] = {
      {"rising, option 1", &rising, 1, 4, false},
      {"rising, option 2", &rising, 2, 5, true},
      {"rising, option 5", &rising, 5, 6, true},
      {"rising ever faster, option 3 (c > 0)", &convex, 3, 4, false},
      {"falling, option 5 keeps its line", &falling, 5, 5, false},
      {"falling, option 4", &falling, 4, 4, false},
      {"head mean below 0, option 1", &flat_head, 1, 4, false},
      {"asymptote above 9999, option 1", &huge_level, 1, 4, false},
      {"option 6", &rising, 6, 6, true},
      {"code 9 is no curve option", &rising, 9, 6, true},
      {"code -2 in a pass", &rising, -2, 6, true},
      {"code -8", &rising, -8, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedConsole con("");
    Fit f(*c.y, c.code);
    EXPECT_EQ(f.option, c.recorded);
    double s, a;
    ls_line(*c.y, s, a);
    const double mean = std::accumulate(c.y->begin(), c.y->end(), 0.0) / c.y->size();
    EXPECT_EQ(f.coef[0], 0.0f);
    EXPECT_EQ(f.coef[1], 0.0f);
    EXPECT_EQ(f.coef[5], 0.0f);
    EXPECT_EQ(f.coef[6], 0.0f);
    if (c.mean_curve) {
      EXPECT_EQ(f.coef[2], 0.0f);
      EXPECT_TRUE(rel_near(f.coef[4], mean, 1e-5));
      EXPECT_TRUE(rel_near(f.curve[0], mean, 1e-5));
      EXPECT_EQ(f.curve[0], f.curve[59]);
    } else {
      EXPECT_TRUE(rel_near(f.coef[2], s, 1e-4));
      EXPECT_TRUE(rel_near(f.coef[4], a, 1e-5));
      EXPECT_TRUE(rel_near(f.curve[59], 60 * s + a, 1e-5));
    }
  }
}

TEST(Trend, MatchesLinearModel) {
  // R: coef(lm(y ~ t)).
  const auto y = test::oracle_floats("line_y");
  const auto& ab = oracle("line_ab");
  Fit f(y, 4);
  EXPECT_TRUE(rel_near(f.coef[2], ab[0], 1e-5));
  EXPECT_TRUE(rel_near(f.coef[4], ab[1], 1e-6));
  EXPECT_TRUE(rel_near(f.curve[44], 45 * ab[0] + ab[1], 1e-6));
}

TEST(Trend, OneValueIsALevelLineThroughIt) {
  float line[3] = {};
  float slope = 1, icept = 1;
  const float y[1] = {2.385f};
  trend(3, 1, y, line, slope, icept);
  EXPECT_EQ(slope, 0.0f);
  EXPECT_EQ(icept, 2.385f);
  EXPECT_EQ(line[2], 2.385f);
}

TEST(Xmean, NoValuesStops) {
  test::ScriptedConsole con("\n");
  float m = 0;
  const float x[1] = {1};
  EXPECT_STOPS(xmean(x, 0, m), false);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"", "error in xmean: n=0"}));
}

TEST(SplineCodes, PeriodFromCodeOrExactPercent) {
  std::vector<float> y(200);
  for (int t = 0; t < 200; ++t) y[t] = 1.0f + 0.4f * std::sin(t / 7.0f) + 0.002f * t;
  struct Case {
    int code, n, period;
  } cases[] = {{-27, 200, 54}, {-53, 100, 53}, {-29, 100, 29}, {32, 200, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<float> v(y.begin(), y.begin() + c.n), ref(c.n);
    float p = 0;
    spline(c.n, v.data(), ref.data(), p, c.period);
    Fit f(v, c.code);
    EXPECT_EQ(f.option, c.code);
    for (int t = 0; t < c.n; ++t) ASSERT_EQ(f.curve[t], ref[t]) << t;
    for (float k : f.coef) EXPECT_EQ(k, 0.0f);
  }
  // 53 percent of 100 is 53 years, not the 52 of a single-precision product.
  std::vector<float> v(y.begin(), y.begin() + 100), p52(100);
  float p = 0;
  spline(100, v.data(), p52.data(), p, 52);
  Fit f(v, -53);
  EXPECT_NE(f.curve[50], p52[50]);
}

// Moments in double, as a check independent of the kernels.
void mean_sd(const float* v, int n, double& m, double& s) {
  m = 0;
  for (int i = 0; i < n; ++i) m += v[i];
  m /= n;
  s = 0;
  for (int i = 0; i < n; ++i) s += (v[i] - m) * (v[i] - m);
  s = std::sqrt(s / (n - 1));
}

TEST(FirstDifferences, RescaledToSplineRatioIndices) {
  const int n = 61;
  std::vector<float> y(n);
  for (int t = 0; t < n; ++t) y[t] = 2.0f * std::exp(-0.03f * t) + 0.5f + 0.2f * std::sin(1.9f * t);
  Fit f(y, -1);
  ASSERT_EQ(f.n, n - 1);
  EXPECT_EQ(f.option, -1);
  EXPECT_EQ(f.y[0], missing);
  std::vector<float> spl(n - 1), ratio(n - 1);
  float p = 0;
  spline(n - 1, y.data() + 1, spl.data(), p, (n - 1) / 3);
  for (int j = 0; j < n - 1; ++j) {
    EXPECT_EQ(f.curve[j], spl[j]);
    ratio[j] = y[j + 1] / spl[j];
  }
  double rm, rs, dm, ds;
  mean_sd(ratio.data(), n - 1, rm, rs);
  mean_sd(f.y.data() + 1, n - 1, dm, ds);
  EXPECT_TRUE(rel_near(dm, rm, 1e-5));
  EXPECT_TRUE(rel_near(ds, rs, 1e-4));
  // The rescaled differences keep the order of the raw differences.
  EXPECT_GT((f.y[2] - f.y[1]) * ((y[2] - y[1]) - (y[1] - y[0])), 0.0f);
}

TEST(FirstDifferences, TooFewForTheSplineTakeTheMean) {
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    std::vector<float> y = {1.2f, 0.9f, 1.4f, 1.1f, 0.7f};
    y.resize(n);
    Fit f(y, -1);
    ASSERT_EQ(f.n, n - 1);
    double mean = 0;
    for (int j = 1; j < n; ++j) mean += y[j];
    mean /= n - 1;
    for (int j = 0; j < n - 1; ++j) {
      EXPECT_TRUE(rel_near(f.curve[j], mean, 1e-6)) << j;
      EXPECT_TRUE(std::isfinite(f.y[j + 1]));
    }
  }
}

TEST(CurveFamilies, NoNaNFromDegenerateSeries) {
  // Constant, all-zero and one-value series through every option code.
  const std::vector<std::vector<float>> series = {std::vector<float>(40, 1.5f), std::vector<float>(40, 0.0f),
                                                  {0.8f}, {0.8f, 1.1f, 0.9f}};
  for (const auto& y : series) {
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, -1, -3, -4, -5, -6, 15, -30}) {
      if (code == 8 && y[0] == 0.0f) continue;  // no positive value: documented stop
      SCOPED_TRACE(::testing::Message() << "code " << code << " n " << y.size() << " y0 " << y[0]);
      test::ScriptedConsole con(std::string(20, '\n'));
      Fit f(y, code, 5);
      for (int t = 0; t < f.n; ++t) {
        ASSERT_TRUE(std::isfinite(f.curve[t]) || spline_failed(f.curve[0])) << t;
        ASSERT_TRUE(std::isfinite(f.y[t])) << t;
      }
      for (float k : f.coef) ASSERT_TRUE(std::isfinite(k));
    }
  }
}

// The value on the "growth curve goes negative!" line reads as negative
// however small it is (was: -0.00042 printed as 0.000).
TEST(NotPositiveText, SmallNegativeValuesReadAsNegative) {
  struct Case { float v; const char* out; } cases[] = {
      {-0.00042f, "-0.420E-03"}, {-0.058f, " -0.058"}, {0.0f, "  0.000"}, {-0.0005f, " -0.001"},
      {-1.25e-7f, "-0.125E-06"}, {-12.5f, "-12.500"},
  };
  for (const auto& c : cases) EXPECT_EQ(not_positive_text(c.v), c.out) << c.v;
}

// The curve tables' coefficients: F12.6 where it shows the value, E12.4 in
// the same 12 columns where F12.6 would show zeros or asterisks (a
// least-squares Hugershoff fit with a = 3.1e-11, a general exponential fit
// with a pith offset of 820 and a = 1.5e12).
TEST(CoefficientText, TinyAndHugeValuesStayReadable) {
  struct Case { float v; const char* out; } cases[] = {
      {0.5f, "    0.500000"},      {0.0f, "    0.000000"},      {-3.25f, "   -3.250000"},
      {1.2345678e-6f, "    0.000001"}, {3.1e-11f, "  0.3100E-10"}, {-2.0e-9f, " -0.2000E-08"},
      {1.5e12f, "  0.1500E+13"},  {4.0e-7f, "  0.4000E-06"},
  };
  for (const auto& c : cases) EXPECT_EQ(coefficient_text(c.v), c.out) << c.v;
}

}  // namespace
}  // namespace tobrik
