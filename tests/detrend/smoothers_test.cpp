// Running medians, LOWESS and the descending rank.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "detrend/curve.h"
#include "detrend/oracle.h"
#include "detrend/smoothers.h"
#include "series/moments.h"
#include "support/testutil.h"
#include "tlimits.h"

namespace tobrik {
namespace {

using test::oracle;
using test::rel_near;

// The obvious running median: sort every window.
std::vector<float> slow_median(const std::vector<float>& x, int w) {
  const int n = static_cast<int>(x.size()), k = w / 2;
  std::vector<float> y(n);
  for (int m = k; m < n - k; ++m) {
    std::vector<float> win(x.begin() + m - k, x.begin() + m + k + 1);
    std::sort(win.begin(), win.end());
    y[m] = win[k];
  }
  for (int t = 0; t < k; ++t) y[t] = y[k];
  for (int t = n - k; t < n; ++t) y[t] = y[n - k - 1];
  return y;
}

TEST(Msmoo, WorkedExample) {
  const float x[7] = {1, 9, 2, 8, 3, 7, 4};
  float y[7] = {}, work[7];
  int ierr = -1;
  msmoo(x, y, work, 7, 5, 1, ierr, maxlen);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(std::vector<float>(y, y + 7), (std::vector<float>{3, 3, 3, 7, 4, 4, 4}));
}

TEST(Msmoo, SlidingWindowEqualsSortedWindows) {
  std::mt19937 gen(4711);
  std::uniform_int_distribution<int> d(0, 40);  // many ties
  for (int n : {3, 10, 57, 400}) {
    std::vector<float> x(n);
    for (float& v : x) v = d(gen) / 10.0f;
    for (int w : {1, 3, 5, 11, 57, 399}) {
      if (w > n) continue;
      SCOPED_TRACE(::testing::Message() << "n " << n << " w " << w);
      std::vector<float> y(n), work(n);
      int ierr = -1;
      msmoo(x.data(), y.data(), work.data(), n, w, 1, ierr, maxlen);
      ASSERT_EQ(ierr, 0);
      EXPECT_EQ(y, w == 1 ? x : slow_median(x, w));
    }
  }
}

TEST(Msmoo, InputErrorsLeaveTheCurve) {
  struct Case {
    int n, w, code;
  } cases[] = {{4, 5, 1}, {5001, 5, 1}, {5, 0, 3}, {5, -3, 2}, {10, 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    test::ScriptedConsole con("\n");
    std::vector<float> x(c.n, 1.0f), y(c.n, 7.0f), work(c.n);
    int ierr = 0;
    msmoo(x.data(), y.data(), work.data(), c.n, c.w, 1, ierr, maxlen);
    EXPECT_EQ(ierr, c.code);
    EXPECT_EQ(con.lines(), (std::vector<std::string>{"", " input error " + std::to_string(c.code) + " in msmoo."}));
    EXPECT_EQ(y[0], 7.0f);
  }
}

TEST(Msmoor, EvenWindowReducedAndRootConvergesAtOnce) {
  std::vector<float> x(20), y(20), work(20);
  for (int t = 0; t < 20; ++t) x[t] = static_cast<float>(t % 7);
  int w = 4, passes = 0, ierr = -1;
  msmoor(x.data(), y.data(), work.data(), 20, w, passes, ierr, maxlen);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(ierr, 0);
  // A monotone series with constant ends is a root of the running median.
  std::vector<float> mono(20);
  for (int t = 0; t < 20; ++t) mono[t] = 0.1f * std::clamp(t, 2, 17);
  auto copy = mono;
  w = 5;
  msmoor(copy.data(), y.data(), work.data(), 20, w, passes, ierr, maxlen);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(y, mono);
}

TEST(RunningMedianCurve, MatchesRepeatedRunmed) {
  // R: runmed(y, k, endrule = "constant") repeated until unchanged.
  const auto y = test::oracle_floats("med_y");
  for (int k : {15, 101, 301}) {
    SCOPED_TRACE(k);
    const auto& ref = oracle("med_k" + std::to_string(k));
    std::vector<float> v = y, curve(maxlen), w1(maxlen), w2(maxlen);
    v.resize(maxlen);
    float coef[7];
    int n = 301, option = -3, param = k;
    detrend1(v.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser, param, 1);
    EXPECT_EQ(param, k);
    for (int t = 0; t < 301; ++t) ASSERT_EQ(curve[t], static_cast<float>(ref[t])) << t;
  }
}

TEST(RunningMedianCurve, ShortPercentWindowBecomesThree) {
  // -5 % of 19 values is 0 years: the least width 3 is used and reported.
  std::vector<float> y(maxlen), curve(maxlen, 99.0f), w1(maxlen), w2(maxlen);
  const float v[19] = {1.2f, 0.4f, 1.9f, 1.1f, 0.8f, 1.5f, 0.2f, 1.3f, 1.0f, 0.7f,
                       1.6f, 0.9f, 1.4f, 0.3f, 1.8f, 1.0f, 0.6f, 1.7f, 1.1f};
  std::copy(v, v + 19, y.begin());
  float coef[7];
  int n = 19, option = -3, param = pct_of(19, -5);
  ASSERT_EQ(param, 0);
  test::ScriptedConsole con("");
  detrend1(y.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser, param, 1);
  EXPECT_EQ(param, 3);
  EXPECT_TRUE(con.lines().empty());
  // Reference: width-3 medians repeated until unchanged.
  std::vector<float> r(v, v + 19);
  for (;;) {
    auto s = slow_median(r, 3);
    if (s == r) break;
    r = s;
  }
  for (int t = 0; t < 19; ++t) EXPECT_EQ(curve[t], r[t]) << t;
  // Two values: the width is capped at the series and made odd.
  n = 2;
  param = 0;
  detrend1(y.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser, param, 1);
  EXPECT_EQ(param, 1);
  EXPECT_EQ(curve[1], y[1]);
}

TEST(Lowess, MatchesR) {
  // R: lowess(1:n, y, f = ns/n, iter = 2, delta = 0).
  const auto y = test::oracle_floats("low_y");
  for (int ns : {30, 150}) {
    SCOPED_TRACE(ns);
    const auto& ref = oracle("low_ns" + std::to_string(ns));
    std::vector<float> ys(150);
    lowess_points(y.data(), ys.data(), 150, ns);
    // Single-precision weights and values against R's double arithmetic.
    for (int t = 0; t < 150; ++t) ASSERT_TRUE(rel_near(ys[t], ref[t], 2e-5)) << t;
  }
}

TEST(Lowess, ThirteenPointsOnTwentyTwoValues) {
  // The span 13/22 loses its last point in a single-precision round trip
  // (int(f n) = 12); the curve option uses exactly 13 points, as R does.
  const auto y = test::oracle_floats("low22_y");
  const auto& ref = oracle("low22_ns13");
  std::vector<float> v = y, curve(maxlen), w1(maxlen), w2(maxlen);
  v.resize(maxlen);
  float coef[7];
  int n = 22, option = -4, param = 13;
  detrend1(v.data(), curve.data(), w1.data(), w2.data(), n, n, coef, option, maxlen, maxser, param, 1);
  for (int t = 0; t < 22; ++t) ASSERT_TRUE(rel_near(curve[t], ref[t], 2e-5)) << t;
  EXPECT_EQ(static_cast<int>(13.0f / 22.0f * 22.0f), 12);
}

TEST(Lowess, DegenerateLengths) {
  const float one[1] = {2.385f};
  float ys[2] = {};
  lowess(one, ys, 1, 0.5f);
  EXPECT_EQ(ys[0], 2.385f);
  // f n below 2 still uses 2 points: the local line through both values.
  const float two[2] = {1.0f, 3.0f};
  lowess(two, ys, 2, 0.1f);
  EXPECT_TRUE(rel_near(ys[0], 1.0, 1e-6));
  EXPECT_TRUE(rel_near(ys[1], 3.0, 1e-6));
}

TEST(Rank, Descending) {
  float a[6] = {0.5f, 2.0f, -1.0f, 2.0f, 7.5f, 0.0f};
  rank(a, 6);
  EXPECT_EQ(std::vector<float>(a, a + 6), (std::vector<float>{7.5f, 2.0f, 2.0f, 0.5f, 0.0f, -1.0f}));
}

}  // namespace
}  // namespace tobrik
