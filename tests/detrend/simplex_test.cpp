// Simplex curves (options 3, 7, 8) and their start values.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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
// the curves single precision can represent (exponent within 80 in size);
// for codes 7 and 8 over the growth curves among them where the optimum
// over all is a spike (33 rows).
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

// A growth curve never follows single rings: its departure from its level
// k spreads over at least ten rings (half the series where shorter than
// twenty), counted as the effective number of rings (sum |f - k|)^2 /
// sum (f - k)^2 of the written curve f.
double spread(const Fit& f) {
  double s1 = 0, s2 = 0;
  for (int t = 0; t < f.n; ++t) {
    const double v = std::fabs(static_cast<double>(f.curve[t]) - f.coef[4]);
    s1 += v;
    s2 += v * v;
  }
  return s2 > 0 ? s1 * s1 / s2 : f.n;
}
double spread_needed(int n) { return std::min(10.0, 0.5 * n); }

// The written curve is the curve of its written parameters: a (t+d)^b
// exp(c (t+d)) + k evaluated in double precision (the sign of c, which
// the coefficients do not keep, the nearer of the two) stays within half
// a thousandth of a millimetre of every written value.
double from_parameters(const Fit& f) {
  double best = HUGE_VAL;
  for (double sign : {-1.0, 1.0}) {
    double worst = 0;
    for (int t = 1; t <= f.n; ++t) {
      // Code 3 keeps |c| in coef(2) (b = 0, d = 0); 7 and 8 b, |c|, d in
      // coef(2), coef(3), coef(6).
      const bool c3 = f.option == 3;
      const double u = t + (c3 ? 0.0 : static_cast<double>(f.coef[5]));
      const double b = c3 ? 0.0 : f.coef[1], c = sign * (c3 ? f.coef[1] : f.coef[2]);
      const double v = static_cast<double>(f.coef[0]) * std::exp(c * u + b * std::log(u)) + f.coef[4];
      worst = std::max(worst, std::fabs(v - f.curve[t - 1]));
    }
    best = std::min(best, worst);
  }
  return best;
}
constexpr double written_digits = 5e-4;

// Spread and largest step from its own parameters of the reference
// optimum's curve as single precision holds it (b, c, d rounded, the
// exponentials and a, k in single precision).
struct RefCurve {
  double spread, rough;
};
RefCurve reference_curve(const std::vector<float>& y, const std::vector<double>& row) {
  const double b = row[4], c = row[5], d = row[6];
  const int n = static_cast<int>(y.size());
  const float bf = static_cast<float>(b), cf = static_cast<float>(c), df = static_cast<float>(d);
  std::vector<float> g(n);
  std::vector<double> e(n);
  double top = -HUGE_VAL;
  for (int t = 1; t <= n; ++t) {
    e[t - 1] = b * std::log(t + d) + c * (t + d);
    top = std::max(top, e[t - 1]);
    const float u = static_cast<float>(t) + df;
    g[t - 1] = std::exp(cf * u + bf * std::log(u));
  }
  double s1 = 0, s2 = 0, gm = 0, ym = 0;
  for (int i = 0; i < n; ++i) {
    const double v = std::exp(e[i] - top);
    s1 += v;
    s2 += v * v;
    gm += g[i];
    ym += y[i];
  }
  gm /= n;
  ym /= n;
  double sgg = 0, sgy = 0;
  for (int i = 0; i < n; ++i) {
    sgg += (g[i] - gm) * (g[i] - gm);
    sgy += (g[i] - gm) * (y[i] - ym);
  }
  const float a = static_cast<float>(sgg > 0 ? sgy / sgg : 0.0);
  double sk = 0;
  for (int i = 0; i < n; ++i) sk += y[i] - static_cast<double>(a * g[i]);
  const float k = static_cast<float>(sk / n);
  double rough = 0;
  for (int t = 1; t <= n; ++t) {
    const double u = t + static_cast<double>(df);
    const double v = static_cast<double>(a) * std::exp(static_cast<double>(cf) * u + static_cast<double>(bf) * std::log(u)) + k;
    const float w = a * g[t - 1] + k;
    rough = std::isfinite(w) ? std::max(rough, std::fabs(v - w)) : HUGE_VAL;
  }
  return {s1 * s1 / s2, rough};
}

class PublishedSeries : public ::testing::TestWithParam<const char*> {};

TEST_P(PublishedSeries, ReachTheLeastSquaresOptimum) {
  // Codes 7 and 8 within 0.5 % of the optimum; code 3 too where its optimum
  // has c < 0, and otherwise (c >= 0, or c -> 0 from below: the limit is
  // the straight line) within 0.5 % or the documented line (option 4). No
  // search runs into its step limit. Below the optimum only by rounding
  // where the curve holds; where the best curve that holds is away from
  // the optimum, its single-precision rounding can fall either side.
  // The optima of codes 7 and 8 are over every growth curve single
  // precision represents (where the least-squares curve over every such
  // curve is a spike, the reference holds the optimum over the growth
  // curves). Where the optimum's single-precision form is not the curve
  // of its parameters to the written digits (a small difference of large
  // terms), the program's curve, the best admissible one, lies above it.
  const std::string file = GetParam();
  TOBRIK_NEED_RWL(rwl, file + ".rwl");
  const auto series = test::read_tucson(rwl + "/" + file + ".rwl");
  ASSERT_FALSE(series.empty());
  for (std::size_t pos = 1; pos <= series.size(); ++pos) {
    const auto& [name, first, y] = series[pos - 1];
    double sse[9] = {};
    int used[9] = {};
    double spreads[9] = {};
    for (int code : {3, 7, 8}) {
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
      sse[code] = f.sse();
      used[code] = f.option;
      spreads[code] = spread(f);
      if (f.option == code) {
        EXPECT_LE(from_parameters(f), written_digits);
      }
      if (code != 3) {
        EXPECT_GE(spreads[code], spread_needed(f.n) * (1 - 1e-3));
      }
      const RefCurve ref = reference_curve(y, optima()[key]);
      const bool admissible =
          code == 3 || (ref.spread >= spread_needed(r.n) && ref.rough <= written_digits);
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
      if (admissible) {
        EXPECT_LE(f.sse(), r.sse * 1.005);
      }
      EXPECT_GE(f.sse(), r.sse * (1 - (r.hold > 0.01 ? 0.005 : 1e-4)));
    }
    // The Hugershoff family holds the curves of codes 3 and 8: code 7 is
    // never worse than either where that is a growth curve.
    SCOPED_TRACE(file + "_" + std::to_string(pos) + " " + trimmed(name));
    if (used[3] == 3 && spreads[3] >= spread_needed(static_cast<int>(y.size()))) {
      EXPECT_LE(sse[7], sse[3] * (1 + 1e-6));
    }
    if (used[8] == 8) {
      EXPECT_LE(sse[7], sse[8] * (1 + 1e-6));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PublishedSeries,
                         ::testing::Values("ca533", "nc004", "co021", "nm580", "cana209", "viet001", "wa082",
                                           "cana326_error", "wwr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A pseudo-random normal deviate stream (64-bit LCG, Box-Muller), so that
// the constructed series are the same everywhere.
struct Normals {
  std::uint64_t s;
  double uniform() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return ((s >> 11) + 0.5) / 9007199254740992.0;
  }
  double operator()() { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform()); }
};

// A series of 100 rings declining from 2.4 to 0.7 mm (e-folding time 30
// rings) with 5 % noise, its third ring tripled: a spike through ring 3
// fits it better than any smooth curve.
std::vector<float> declining_with_a_big_third_ring() {
  Normals z{5};
  std::vector<float> y(100);
  for (int t = 1; t <= 100; ++t)
    y[t - 1] = static_cast<float>(std::round((0.7 + 1.7 * std::exp(-(t - 1) / 30.0)) * (1 + 0.05 * z()) * 1000) / 1000);
  y[2] *= 3;
  return y;
}

TEST(GrowthCurves, NeverFollowSingleRings) {
  // Series whose least-squares curve of code 7 or 8 over every curve single
  // precision holds is flat at k but in one to five early rings, which it
  // copies (b in the hundreds, |c| tens, pith offset 0). The fitted curves
  // spread their departure from k over at least ten rings.
  struct Case {
    const char* file;  // nullptr: the constructed series
    const char* series;
  } cases[] = {{"nm580", "CRE148A"}, {"nm580", "BCS07C"}, {"nm580", "CRE148B"},
               {"cana209", "EGL102A"}, {"viet001", "BDF28A"}, {nullptr, "declining"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.series);
    std::vector<float> y;
    if (c.file) {
      TOBRIK_NEED_RWL(rwl, std::string(c.file) + ".rwl");
      for (const auto& s : test::read_tucson(rwl + "/" + c.file + ".rwl"))
        if (trimmed(s.name) == c.series) y = s.v;
    } else {
      y = declining_with_a_big_third_ring();
    }
    ASSERT_FALSE(y.empty());
    for (int code : {7, 8}) {
      SCOPED_TRACE(code);
      test::ScriptedConsole con(std::string(4, '\n'));
      Fit f(y, code);
      EXPECT_EQ(f.option, code);
      EXPECT_GE(spread(f), spread_needed(f.n) * (1 - 1e-3));
      EXPECT_LE(from_parameters(f), written_digits);
      if (!c.file) {
        // The age trend leaves the indices: the spike curve 1.17, 2.35,
        // 6.82, 2.47, 1.22, then 1.165 to the end left them with a standard
        // deviation of 0.36 and a lag-1 autocorrelation of 0.83.
        std::vector<double> idx(f.n);
        double m = 0;
        for (int t = 0; t < f.n; ++t) m += idx[t] = f.y[t] / f.curve[t];
        m /= f.n;
        double v = 0, r1 = 0;
        for (int t = 0; t < f.n; ++t) v += (idx[t] - m) * (idx[t] - m);
        for (int t = 1; t < f.n; ++t) r1 += (idx[t] - m) * (idx[t - 1] - m);
        EXPECT_LT(std::sqrt(v / (f.n - 1)), 0.2);
        EXPECT_LT(r1 / v, 0.3);
      }
    }
  }
}

TEST(GrowthCurves, HugershoffNeverWorseThanItsSpecialCases) {
  // 627 values in thousandths about a declining Hugershoff curve with
  // a < 0 (a = -0.65, b = 0.24, c = -5e-4, d = 4, k = 2.55) times
  // exp(0.3 z): the search over the Hugershoff shape runs down a valley
  // to a log-linear limit outside the family (b, c -> 0, a -> infinity)
  // that single precision cannot hold, and once returned the horizontal
  // line through the mean there (a = 0), a sum of squares 3.3 times that
  // of code 3. Code 7 is never worse than codes 3 and 8 (its family holds
  // both), and is a declining curve.
  Normals z{11};
  std::vector<float> y(627);
  for (int t = 1; t <= 627; ++t) {
    const double u = t + 4.0;
    const double v = -0.65 * std::pow(u, 0.24) * std::exp(-5e-4 * u) + 2.55;
    y[t - 1] = static_cast<float>(std::round(v * std::exp(0.3 * z()) * 1000) / 1000);
  }
  test::ScriptedConsole con(std::string(4, '\n'));
  const Fit f3(y, 3), f7(y, 7), f8(y, 8);
  ASSERT_EQ(f3.option, 3);
  ASSERT_EQ(f8.option, 8);
  EXPECT_EQ(f7.option, 7);
  EXPECT_LE(f7.sse(), f3.sse() * (1 + 1e-6));
  EXPECT_LE(f7.sse(), f8.sse() * (1 + 1e-6));
  EXPECT_GT(f7.curve[0] - f7.curve[626], 0.5);
  EXPECT_LE(from_parameters(f7), written_digits);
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
