// Simplex curves (options 3, 7, 8) and their start values.
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "blocks.h"
#include "detrend/curve.h"
#include "detrend/oracle.h"
#include "detrend/simplex.h"
#include "platform/channels.h"
#include "series/text.h"
#include "series/tucson.h"
#include "support/refdata.h"
#include "support/testutil.h"
#include "support/tucsonfile.h"
#include "tlimits.h"

namespace tobrik {
namespace {

using test::oracle;
using test::rel_near;

struct Fit {
  std::vector<float> y, curve, w1, w2;
  float coef[7] = {};
  int option, n;
  Fit(const std::vector<float>& v, int code) : y(v), curve(maxlen), w1(maxlen), w2(maxlen), option(code) {
    y.resize(maxlen);
    n = static_cast<int>(v.size());
    int param = 0;
    detrend1(y.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser, param, 1);
  }
  double sse() const {
    double s = 0;
    for (int t = 0; t < n; ++t) s += (curve[t] - y[t]) * (curve[t] - y[t]);
    return s;
  }
};

// The search works on single-precision parameters and stops on a relative
// spread of 1e-5 of the vertex values, so it ends near, not at, the least
// sum of squares: measured at most 6e-4 above it on these fixtures.
constexpr double fixture_tol = 1e-3;

TEST(SimplexCurves, LeastSquaresAsGoodAsPort) {
  // R: nls(..., algorithm = "port") residual sums of squares.
  struct Case {
    const char* y;
    const char* sse;
    int code;
  } cases[] = {{"g3_y", "g3_sse", 3}, {"h7_y", "h7_sse", 7}, {"e8_y", "e8_sse", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    test::ScriptedConsole con("\n");
    Fit f(test::oracle_floats(c.y), c.code);
    EXPECT_EQ(f.option, c.code);
    const double ref = oracle(c.sse)[0];
    EXPECT_LE(f.sse(), ref * (1 + fixture_tol));
    EXPECT_GE(f.sse(), ref * (1 - 1e-6));
    EXPECT_TRUE(con.lines().empty()) << con.screen();
    if (c.code == 3) {
      EXPECT_GT(f.coef[1], 0.0f);
      EXPECT_EQ(f.coef[2], 0.0f);
      EXPECT_EQ(f.coef[6], 0.0f);
      // The curve is a exp(-|c| t) + k with the recorded coefficients.
      EXPECT_TRUE(rel_near(f.curve[9], f.coef[0] * std::exp(-f.coef[1] * 10) + f.coef[4], 1e-5));
    } else {
      EXPECT_EQ(f.coef[6], static_cast<float>(c.code));
      EXPECT_GE(f.coef[5], 0.0f);  // pith offset
      if (c.code == 8) {
        EXPECT_EQ(f.coef[1], 1.0f);
      }
      const double u = 10 + f.coef[5];
      EXPECT_TRUE(rel_near(f.curve[9], f.coef[0] * std::pow(u, f.coef[1]) * std::exp(-f.coef[2] * u) + f.coef[4],
                           1e-4));
    }
  }
}

TEST(SimplexCurves, FixturesWhereOneSearchStopsShort) {
  // One search from the fixed start vertices ended 1.2 % (e8b), 5 % (h7a,
  // h7b) and a factor 70 (h7c) above the optimum, and for g3a in the valley
  // of c > 0 and so on the straight line (e8a and g3b it solved). The fit
  // must reach the least nls port sum of squares from several starts.
  for (const char* name : {"h7a", "h7b", "h7c", "e8a", "e8b", "g3a", "g3b"}) {
    SCOPED_TRACE(name);
    const std::string key = std::string("hard_") + name;
    const auto& ref = oracle(key + "_sse");
    const int code = static_cast<int>(ref[0]);
    test::ScriptedConsole con("\n");
    Fit f(test::oracle_floats(key + "_y"), code);
    EXPECT_EQ(f.option, code);
    EXPECT_LE(f.sse(), ref[1] * (1 + fixture_tol));
    EXPECT_GE(f.sse(), ref[1] * (1 - 1e-6));
    EXPECT_TRUE(con.lines().empty()) << con.screen();
  }
}

TEST(SimplexCurves, RealSeriesReachTheLeastSquaresOptimum) {
  // Every series of ca533 and nc004 against the least-squares optimum of the
  // same model on the same values, found by R from a dense grid and many
  // starts (tests/ref/curve_optima.R). Within 1 % wherever that optimum is
  // attained inside the model's constraints; where it is not (edge 1: it
  // lies at c >= 0 for code 3, or on the way to a limit curve outside the
  // family) there is no optimum to reach.
  TOBRIK_NEED_RWL(rwl);
  const auto ref = test::RefData::of("tests/ref/curve_optima.csv");
  struct Case {
    const char* file;
    std::size_t series;
  };
  for (const auto& c : {Case{"ca533", 34}, Case{"nc004", 30}}) {
    const auto series = test::read_tucson(rwl + "/" + c.file + ".rwl");
    ASSERT_EQ(series.size(), c.series);
    for (int code : {3, 7, 8}) {
      for (const auto& [name, first, y] : series) {
        const std::string id = trimmed(name);
        const std::string key = std::string(c.file) + "_" + id + "_" + std::to_string(code);
        SCOPED_TRACE(key);
        ASSERT_TRUE(ref.has(key));
        const auto& r = ref[key];  // n, sum y, sse, a, b, c, d, k, sse_inf, edge
        // The same values as R read (to the last bit or so: the program
        // scales the file's integers in single precision, R rounds v/100).
        ASSERT_EQ(static_cast<int>(y.size()), static_cast<int>(r[0]));
        double sy = 0;
        for (float v : y) sy += v;
        ASSERT_TRUE(rel_near(sy, r[1], 1e-7));
        test::ScriptedConsole con(std::string(8, '\n'));
        Fit f(y, code);
        if (r[9] != 0) continue;
        EXPECT_EQ(f.option, code);
        EXPECT_LE(f.sse(), r[2] * 1.01);
        EXPECT_GE(f.sse(), r[2] * (1 - 1e-4));
      }
    }
  }
}

TEST(SimplexCurves, HugershoffStartCurveHasTheSumOfTheData) {
  const auto y = test::oracle_floats("h7_y");
  Fit f(y, 7);
  double sy = 0, sc = 0;
  for (int t = 0; t < f.n; ++t) {
    sy += y[t];
    sc += f.w2[t];
  }
  EXPECT_TRUE(rel_near(sc, sy, 1e-5));
}

TEST(SimplexCurves, ZeroRingsLeftOutOfTheStartFits) {
  std::vector<float> y(40);
  for (int t = 1; t <= 40; ++t) y[t - 1] = (t % 9 == 0) ? 0.0f : 0.8f * t * std::exp(-0.05f * t);
  // gexp: the regression of ln y - ln t on t over the positive values only,
  // each at its own position; these data lie exactly on ln 0.8 - 0.05 t.
  std::vector<float> curve(40), x(40), w(40);
  float coef[2];
  gexp(y.data(), 40, 40, curve.data(), x.data(), w.data(), coef, 0.0f);
  EXPECT_TRUE(rel_near(coef[0], 0.8, 1e-5));
  EXPECT_TRUE(rel_near(coef[1], 0.05, 1e-4));
  EXPECT_EQ(x[8], 10.0f);  // position 9 skipped
  // hughdi: ln y = ln 0.8 + 1 ln t - 0.05 t exactly; the scale stays 1.
  std::vector<float> t(40);
  for (int i = 0; i < 40; ++i) t[i] = i + 1.0f;
  float hc[3];
  ASSERT_TRUE(hughdi(t.data(), y.data(), 40, 40, curve.data(), hc, 0.0f));
  EXPECT_TRUE(rel_near(hc[0], 0.8, 1e-4));
  EXPECT_TRUE(rel_near(hc[1], 1.0, 1e-4));
  EXPECT_TRUE(rel_near(hc[2], -0.05, 1e-4));
}

TEST(SimplexCurves, StartValueFallbacks) {
  // Hugershoff with fewer than three positive values: the line, 4 recorded.
  Fit h({0.0f, 1.3f, 0.0f, 0.0f, 0.9f, 0.0f}, 7);
  EXPECT_EQ(h.option, 4);
  EXPECT_EQ(h.coef[6], 0.0f);
  // gexp with one positive value: no slope, a through that value.
  const float y[5] = {0, 0, 1.5f, 0, 0};
  float curve[5], x[5], w[5], coef[2];
  gexp(y, 5, 5, curve, x, w, coef, 0.0f);
  EXPECT_EQ(coef[1], 0.0f);
  EXPECT_TRUE(rel_near(coef[0], 0.5, 1e-6));
  EXPECT_TRUE(rel_near(curve[2], 1.5, 1e-6));
  // gexp without a positive value stops the run.
  test::ScriptedConsole con("\n");
  const float zeros[3] = {0, 0, 0};
  EXPECT_STOPS(gexp(zeros, 3, 3, curve, x, w, coef, 0.0f), false);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"", " *** n1 .le. 0 in sbr gexp ***", ""}));
}

TEST(SimplexCurves, LongSeriesAreFitted) {
  // 2600 values: beyond the former 2500-point limit of the objective.
  std::vector<float> y(2600);
  for (int t = 1; t <= 2600; ++t) y[t - 1] = 0.02f * std::pow(t, 1.1f) * std::exp(-0.003f * t) + 0.3f;
  test::ScriptedConsole con(std::string(4, '\n'));
  Fit f(y, 7);
  EXPECT_EQ(f.option, 7);
  EXPECT_TRUE(std::isfinite(f.sse()));
}

TEST(Amoeba, StepLimitStillReturnsTheBestVertex) {
  const auto y = test::oracle_floats("g3_y");
  std::vector<float> t(y.size());
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = i + 1.0f;
  const int n = static_cast<int>(y.size());
  Simplex p = {{0, 0, 0}, {1, 0, 0}, {0, -0.01f, 0}, {0, 0, 0.1f}};
  float yv[6];
  for (int i = 0; i < 4; ++i) yv[i] = gamoff(p[i], 5, maxlen, n, t.data(), y.data(), 1);
  test::ScriptedConsole con("\n");
  int iter = 0;
  // A tolerance of 0 is never met: the search runs into its step limit.
  amoeba(p, yv, 6, 5, 3, 0.0f, iter, 1, maxlen, n, t.data(), y.data());
  EXPECT_GE(iter, 2000);
  EXPECT_EQ(con.lines(), std::vector<std::string>{"itmax exceeded in amoeba"});
  for (int i = 1; i < 4; ++i) EXPECT_LE(yv[0], yv[i]);
  EXPECT_EQ(yv[0], gamoff(p[0], 5, maxlen, n, t.data(), y.data(), 1));
}

}  // namespace
}  // namespace tobrik
