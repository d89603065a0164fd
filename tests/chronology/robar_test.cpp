// The AR fit of one series: the three types, the cleaning threshold, option
// 12 put back, a robust scale of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blocks.h"
#include "chronology/arfilter.h"
#include "chronology/armodel_fixture.h"
#include "chronology/robar.h"
#include "platform/stop.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

struct Fit {
  std::vector<float> x, res1, res2, dif, orig, cres;
  float cof[12] = {};
  int ord = -1;
  float pm = -1;
};

Fit fit(int type, std::vector<float> x, int mmax, int ifix, int code = 2) {
  icommands(9, 1) = type;
  icommands(9, 2) = code;
  Fit f;
  const int n = static_cast<int>(x.size());
  f.res1.assign(arwork, 0);
  f.res2.assign(arwork, 0);
  f.dif.assign(arwork, 0);
  f.orig.assign(n, 0);
  f.cres.assign(n, 0);
  robar(x.data(), n, f.res1.data(), f.res2.data(), f.dif.data(), f.orig.data(), f.cres.data(), mmax, ifix, f.cof,
        f.ord, f.pm, arwork);
  f.x = x;
  return f;
}

std::vector<float> ar1_series(int n, unsigned long seed) {
  test::Lcg g(seed);
  std::vector<float> x(n);
  float prev = 0;
  for (auto& v : x) v = 1.0f + (prev = 0.5f * prev + 0.2f * g.next());
  return x;
}

TEST(Robar, PlainFitOfOrderZeroIsTheSeriesLessItsMean) {
  icommands.clear();
  const std::vector<float> x = {1.0f, 1.5f, 0.5f, 1.25f, 0.75f};
  const Fit f = fit(1, x, 1, 1);
  EXPECT_EQ(f.ord, 0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(f.x[i], x[i] - 1.0f, 1e-6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.orig[i], x[i]);
}

TEST(Robar, RobustTypesFindAnOutlierAndOnlyType3RemovesIt) {
  icommands.clear();
  std::vector<float> x = ar1_series(200, 3);
  // Without large values the cleaning changes little: dif stays near 1.
  for (int type : {2, 3}) {
    const Fit f = fit(type, x, 2, 1);
    EXPECT_EQ(f.ord, 1);
    int far = 0;
    for (int i = 0; i < 200; ++i) far += std::fabs(f.dif[i] - 1.0f) > 0.1f;
    EXPECT_EQ(far, 0) << type;
  }
  x[100] += 1.5f;  // a pulse far beyond 3.5 robust scales
  const Fit f2 = fit(2, x, 2, 1), f3 = fit(3, x, 2, 1, 3);
  EXPECT_GT(f2.dif[100] - 1.0f, 1.0f);
  EXPECT_GT(f2.x[100], 1.0f);          // type 2: residuals of the input series
  EXPECT_LT(std::fabs(f3.x[100]), 0.5f);  // type 3: residuals of the cleaned series
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(f3.res2[i], f3.x[i] + 1.0f, 1e-6);
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(f3.res1[i], f3.cres[i] + 1.0f, 1e-6);
}

TEST(Robar, CleaningThreshold) {
  // u = x / (c S): |u| < 1 keeps a factor near 1; |u| = 1 (exactly c S) and
  // beyond become 0. c = 2, S = 0.5: c S = 1.
  struct Case {
    float x, expect;
  } cases[] = {
      {1.0f, 0.0f},
      {-1.0f, 0.0f},
      {3.0f, 0.0f},
      {0.5f, 0.5f * static_cast<float>(std::exp(-std::exp(2.0 * (0.5 - 2.0))))},
      {0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    float v = c.x;
    arclean(&v, 1, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(v, c.expect) << c.x;
  }
  float v[2] = {1.0f, NAN};
  arclean(v, 2, 2.0f, 0.5f);
  EXPECT_EQ(v[1], 0.0f);  // not a number: 0
  // A scale of 0 leaves the residuals as they are.
  float w[3] = {0.0f, 0.0f, 4.0f};
  arclean(w, 3, 2.0f, 0.0f);
  EXPECT_EQ(w[2], 4.0f);
}

TEST(Robar, Option12IsPutBack) {
  const std::vector<float> x = ar1_series(60, 8);
  for (int o12 : {1, -50, 2, 0}) {
    icommands.clear();
    icommands(12, 1) = o12;
    fit(2, x, 2, 1);
    EXPECT_EQ(icommands(12, 1), o12);
  }
}

TEST(Robar, ARunOfEqualResidualsKeepsItsFit) {
  // Zero rings: most values equal, so the robust scale is 0.
  icommands.clear();
  std::vector<float> x(40, 0.0f);
  x[10] = 1.0f;
  x[25] = 0.6f;
  x[30] = 0.8f;
  const Fit f = fit(3, x, 2, 1);
  float top = 0;
  for (float v : f.x) {
    ASSERT_TRUE(std::isfinite(v));
    top = std::max(top, std::fabs(v));
  }
  EXPECT_GT(top, 0.4f);  // the residuals were not all set to 0
}

TEST(Robar, InadmissibleThresholdStops) {
  icommands.clear();
  test::ScriptedConsole sc("\n");
  EXPECT_STOPS(fit(2, ar1_series(20, 1), 2, 1, 4), false);
  EXPECT_NE(sc.screen().find("\n SBR RBAR: AR outlier detection threshold inadmissible:  4\n"), std::string::npos);
}

}  // namespace
}  // namespace tobrik
