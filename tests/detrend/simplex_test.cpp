// Simplex curves (options 3, 7, 8) and their start values.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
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

// The fit is the least-squares curve as single precision holds and
// evaluates it: measured at most 1.3e-5 above the optimum on these
// fixtures.
constexpr double fixture_tol = 1e-4;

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

// The least-squares optima of every series of the published files, by R
// from its own dense grid and many starts (tests/ref/curve_optima.R), over
// the curves single precision can represent (exponent within 80 in size).
// Record: n, sum y, sse, a, b, c, d, k, largest exponent, hold (how far the
// optimum's single-precision form strays from it, in squares, over sse),
// sse without the exponent limit, edge.
struct OptimumRow {
  explicit OptimumRow(const std::vector<double>& r)
      : n(static_cast<int>(r[0])), sum(r[1]), sse(r[2]), hold(r[9]), free(r[10]), edge(r[11] != 0) {}
  int n;
  double sum, sse, hold, free;
  bool edge;
};

const test::RefData& optima() {
  static const test::RefData r = test::RefData::of("tests/ref/curve_optima.csv");
  return r;
}

// The series whose least-squares optimum single precision cannot hold, and
// why; the program's curve stays within unheld_tolerance of it.
enum class Why {
  // Near a limit shape outside the family (a parabola as d grows, a
  // log-linear curve as b and c shrink) the optimum is the small difference
  // of two terms far larger than the data: in single precision it strays
  // from itself by more than a tenth of its sum of squares (hold). The
  // program keeps the best curve that holds.
  cancels,
  // The optimum lies beyond single precision's range (a below 1e-35), so
  // the representable optimum lies on the exponent limit, at the end of a
  // narrow valley along it that the search does not reach.
  beyond_range,
};
struct Unheld {
  const char* key;  // <file>_<series position>_<code>
  Why why;
};
constexpr Unheld unheld[] = {
    {"ca533_34_7", Why::cancels},          {"nc004_26_8", Why::cancels},
    {"nm580_98_8", Why::cancels},          {"cana326_error_65_8", Why::cancels},
    {"cana326_error_66_7", Why::cancels},  {"cana326_error_66_8", Why::cancels},
    {"cana326_error_71_7", Why::cancels},  {"co021_20_7", Why::beyond_range},
    {"cana326_error_47_7", Why::beyond_range},
};
constexpr double unheld_tolerance = 0.02;

class PublishedSeries : public ::testing::TestWithParam<const char*> {};

TEST_P(PublishedSeries, ReachTheLeastSquaresOptimum) {
  // Codes 7 and 8 within 0.5 % of the optimum; code 3 too where its optimum
  // has c < 0, and otherwise (c >= 0, or c -> 0 from below: the limit is
  // the straight line) within 0.5 % or the documented line (option 4). No
  // search runs into its step limit. Below the optimum only by rounding
  // where the curve holds; where the best curve that holds is away from
  // the optimum, its single-precision rounding can fall either side.
  const std::string file = GetParam();
  TOBRIK_NEED_RWL(rwl, file + ".rwl");
  const auto series = test::read_tucson(rwl + "/" + file + ".rwl");
  ASSERT_FALSE(series.empty());
  for (int code : {3, 7, 8}) {
    for (std::size_t pos = 1; pos <= series.size(); ++pos) {
      const auto& [name, first, y] = series[pos - 1];
      const std::string key = file + "_" + std::to_string(pos) + "_" + std::to_string(code);
      SCOPED_TRACE(key + " " + trimmed(name));
      ASSERT_TRUE(optima().has(key));
      const OptimumRow r(optima()[key]);
      // The same values as R read (to the last bit or so: the program scales
      // the file's integers in single precision, R rounds v/100 or v/1000).
      ASSERT_EQ(static_cast<int>(y.size()), r.n);
      double sy = 0;
      for (float v : y) sy += v;
      ASSERT_TRUE(rel_near(sy, r.sum, 1e-7));
      test::ScriptedConsole con(std::string(8, '\n'));
      Fit f(y, code);
      EXPECT_TRUE(con.lines().empty()) << con.screen();
      const auto named = std::find_if(std::begin(unheld), std::end(unheld),
                                      [&](const Unheld& u) { return key == u.key; });
      if (named != std::end(unheld)) {
        if (named->why == Why::cancels) {
          EXPECT_GT(r.hold, 0.1);
        } else {
          EXPECT_LT(r.free, r.sse * (1 - 1e-4));
        }
        EXPECT_EQ(f.option, code);
        EXPECT_LE(f.sse(), r.sse * (1 + unheld_tolerance));
        continue;
      }
      if (code == 3 && r.edge && f.option == 4) continue;
      EXPECT_EQ(f.option, code);
      EXPECT_LE(f.sse(), r.sse * 1.005);
      EXPECT_GE(f.sse(), r.sse * (1 - (r.hold > 0.01 ? 0.005 : 1e-4)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PublishedSeries,
                         ::testing::Values("ca533", "nc004", "co021", "nm580", "cana209", "viet001", "wa082",
                                           "cana326_error", "wwr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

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
