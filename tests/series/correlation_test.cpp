// Correlation and biweight mean: the documented worked examples,
// hand computations, and the mended faults. Independent R values for the
// full biweight and for pearsn are in kernels_ref_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks.h"
#include "series/correlation.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

// Sets option 12 for one test and restores it.
class Option12 {
 public:
  explicit Option12(int v) : saved_(icommands(12, 1)) { icommands(12, 1) = v; }
  ~Option12() { icommands(12, 1) = saved_; }

 private:
  int saved_;
};

struct Bw {
  float loc = 0, scale = 0, se = 0, eff = 0;
  int passes = -1;
};

Bw run_biwgt(std::vector<float>& x, std::vector<float>& weights, float c = 7.5f) {
  Bw r;
  std::vector<float> work(x.size() + 1, 0.0f);
  biwgt(x.data(), work.data(), c, static_cast<int>(x.size()), r.loc, r.scale, r.se, r.eff, r.passes,
        weights.data());
  return r;
}

TEST(Pearsn, ExactLine) {
  std::vector<float> x, y;
  for (int i = 1; i <= 10; ++i) {
    x.push_back(static_cast<float>(i));
    y.push_back(2.0f * i + 1.0f);
  }
  float r, a, b;
  pearsn(x.data(), y.data(), 10, r, a, b);
  EXPECT_TRUE(rel_near(r, 1.0, 1e-6));
  EXPECT_TRUE(rel_near(b, 2.0, 1e-6));
  EXPECT_TRUE(rel_near(a, 1.0, 1e-5));
}

TEST(Pearsn, HandComputed) {
  // x = 1,2,3,4; y = 2,1,4,3: xbar 2.5, ybar 2.5; Sxx = Syy = 5, Sxy = 3;
  // r = 0.6, b = 0.6, a = 2.5 - 1.5 = 1.
  const float x[] = {1, 2, 3, 4}, y[] = {2, 1, 4, 3};
  float r, a, b;
  pearsn(x, y, 4, r, a, b);
  EXPECT_TRUE(rel_near(r, 0.6, 1e-6));
  EXPECT_TRUE(rel_near(b, 0.6, 1e-6));
  EXPECT_TRUE(rel_near(a, 1.0, 1e-6));
  // Negative slope: y = 10 - 3x.
  const float y2[] = {7, 4, 1, -2};
  pearsn(x, y2, 4, r, a, b);
  EXPECT_TRUE(rel_near(r, -1.0, 1e-6));
  EXPECT_TRUE(rel_near(b, -3.0, 1e-6));
  EXPECT_TRUE(rel_near(a, 10.0, 1e-6));
}

TEST(Pearsn, UndefinedCases) {
  const float x[] = {1, 2, 3}, flat[] = {5, 5, 5};
  float r = 0, a = 0, b = 0;
  pearsn(x, flat, 3, r, a, b);  // y without variance
  EXPECT_EQ(r, -99.0f);
  EXPECT_EQ(a, -99.0f);
  EXPECT_EQ(b, -99.0f);
  pearsn(flat, x, 3, r, a, b);  // x without variance
  EXPECT_EQ(r, -99.0f);
  pearsn(x, x, 1, r, a, b);  // one value
  EXPECT_EQ(r, -99.0f);
  EXPECT_EQ(b, -99.0f);
  pearsn(x, x, 0, r, a, b);
  EXPECT_EQ(a, -99.0f);
}

TEST(Pearsn1, MaskedPositions) {
  // Positions 2 and 5 masked out; the rest lie on y = 3 - 0.5 x.
  const float x[] = {1, 99, 3, 4, -7, 6};
  const float y[] = {2.5f, -40, 1.5f, 1, 123, 0};
  const int mask[] = {1, 0, 1, 1, 0, 1};
  float r, a, b;
  pearsn1(x, y, mask, 6, r, a, b);
  EXPECT_TRUE(rel_near(r, -1.0, 1e-6));
  EXPECT_TRUE(rel_near(b, -0.5, 1e-6));
  EXPECT_TRUE(rel_near(a, 3.0, 1e-6));
  // Same as pearsn on the valid values alone.
  const float xv[] = {1, 3, 4, 6}, yv[] = {2.5f, 1.5f, 1, 0};
  float r2, a2, b2;
  pearsn(xv, yv, 4, r2, a2, b2);
  EXPECT_EQ(r, r2);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(b, b2);
  // One valid position: undefined.
  const int one[] = {0, 0, 1, 0, 0, 0};
  pearsn1(x, y, one, 6, r, a, b);
  EXPECT_EQ(r, -99.0f);
  EXPECT_EQ(a, -99.0f);
  EXPECT_EQ(b, -99.0f);
}

TEST(Biwgt, ArithmeticMode) {
  Option12 o(1);
  std::vector<float> x = {5, 1, 4, 2, 3}, w(5, -1.0f);
  const Bw r = run_biwgt(x, w);
  EXPECT_EQ(r.loc, 3.0f);
  EXPECT_TRUE(rel_near(r.scale, std::sqrt(2.5), 1e-6));
  EXPECT_TRUE(rel_near(r.se, std::sqrt(2.5) / std::sqrt(5.0), 1e-6));
  EXPECT_TRUE(rel_near(r.se, 0.7071, 1e-4));
  EXPECT_EQ(r.eff, 1.0f);
  EXPECT_EQ(r.passes, 0);
  EXPECT_EQ(x, (std::vector<float>{5, 1, 4, 2, 3}));  // order kept
  EXPECT_EQ(w, std::vector<float>(5, -1.0f));          // weights untouched
}

TEST(Biwgt, QuantileNamedLevels) {
  struct Case { int q; float expect; } cases[] = {
      {1, 1}, {25, 2}, {50, 3}, {75, 4}, {100, 5},
  };
  for (const auto& c : cases) {
    Option12 o(-c.q);
    std::vector<float> x = {5, 1, 4, 2, 3}, w(5, -1.0f);
    const Bw r = run_biwgt(x, w);
    EXPECT_EQ(r.loc, c.expect) << c.q;
    EXPECT_EQ(r.scale, 0.0f);
    EXPECT_EQ(r.se, 0.0f);
    EXPECT_EQ(r.eff, 0.0f);
    EXPECT_EQ(r.passes, 0);
    EXPECT_EQ(x, (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(w, std::vector<float>(5, -1.0f));
  }
}

TEST(Biwgt, QuantileOtherLevels) {
  // x = 10, 20, ..., 10n in reverse order; the sorted position p holds 10p.
  auto sample = [](int n) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = 10.0f * (n - i);
    return x;
  };
  struct Case { int q, n; float expect; } cases[] = {
      {10, 20, 20},   // t = 2: x(2) twice
      {10, 25, 25},   // t = 2.5: (x(2) + x(3)) / 2
      {90, 10, 90},   // t = 9: x(9)
      {33, 10, 30},   // t = 3.3: trunc(3.3) = trunc(3.8) = 3: x(3)
      {10, 5, 10},    // t = 0.5: positions 0 and 1, clamped: x(1)
      {10, 4, 10},    // t = 0.4: positions 0 and 0, clamped: x(1)
      {99, 50, 495},  // t = 49.5: (x(49) + x(50)) / 2
  };
  for (const auto& c : cases) {
    Option12 o(-c.q);
    std::vector<float> x = sample(c.n), w(c.n, -1.0f);
    const Bw r = run_biwgt(x, w);
    EXPECT_EQ(r.loc, c.expect) << "q=" << c.q << " n=" << c.n;
    EXPECT_EQ(r.scale, 0.0f);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
}

TEST(Biwgt, SingleValueEveryMode) {
  for (int opt : {1, 2, 0, -50, -10}) {
    Option12 o(opt);
    std::vector<float> x = {3.25f}, w(1, -1.0f);
    const Bw r = run_biwgt(x, w);
    EXPECT_EQ(r.loc, 3.25f);
    EXPECT_EQ(r.scale, 0.0f);
    EXPECT_EQ(r.se, 0.0f);
    EXPECT_EQ(r.eff, 0.0f);
    EXPECT_EQ(r.passes, 0);
    EXPECT_EQ(w[0], -1.0f);
  }
}

TEST(Biwgt, SmallSampleUsesMedianAndMad) {
  // n = 4: [4, 1, 3, 10]: median 3.5; |d| = 0.5, 2.5, 0.5, 6.5 sorted
  // 0.5, 0.5, 2.5, 6.5; h = 2: MAD = (work(3) + work(2)) / 2 = 1.5.
  for (int opt : {2, 0, 7}) {
    Option12 o(opt);
    std::vector<float> x = {4, 1, 3, 10}, w(4, -1.0f);
    const Bw r = run_biwgt(x, w);
    EXPECT_EQ(r.loc, 3.5f);
    EXPECT_EQ(r.scale, 2.25f);
    EXPECT_TRUE(rel_near(r.se, 2.25 / 2.0, 1e-6));
    EXPECT_EQ(r.eff, 1.0f);
    EXPECT_EQ(r.passes, 0);
    EXPECT_EQ(w, std::vector<float>(4, -1.0f));
    EXPECT_EQ(x, (std::vector<float>{1, 3, 4, 10}));
  }
}

TEST(Biwgt, EqualValuesFallBackToMedian) {
  Option12 o(2);
  std::vector<float> x(8, 0.75f), w(8, -1.0f);
  const Bw r = run_biwgt(x, w);
  EXPECT_EQ(r.loc, 0.75f);
  EXPECT_EQ(r.scale, 0.0f);
  EXPECT_EQ(r.se, 0.0f);
  EXPECT_EQ(r.eff, 1.0f);  // defined here (the documented method leaves it unset)
  EXPECT_EQ(r.passes, 0);
  EXPECT_EQ(w, std::vector<float>(8, -1.0f));
}

TEST(Biwgt, OutlierGetsZeroWeight) {
  Option12 o(2);
  // 20 distinct values between 0.9 and 1.1, and 50.
  std::vector<float> x;
  for (int i = 0; i < 20; ++i) x.push_back(0.9f + 0.01f * static_cast<float>((i * 7) % 20) + 0.0005f);
  x.push_back(50.0f);
  std::vector<float> w(21, -1.0f);
  const Bw r = run_biwgt(x, w);
  EXPECT_EQ(r.passes, 3);
  EXPECT_EQ(x.back(), 50.0f);  // sorted: the outlier is last
  EXPECT_EQ(w.back(), 0.0f);
  for (int i = 0; i < 20; ++i) {
    EXPECT_GT(w[i], 0.0f);
    EXPECT_LE(w[i], 1.0f);
  }
  EXPECT_GT(r.loc, 0.9f);
  EXPECT_LT(r.loc, 1.1f);
  EXPECT_GT(r.scale, 0.0f);
  // The outlier inflates the variance, so the efficiency is large.
  EXPECT_GT(r.eff, 100.0f);
}

TEST(Biwgt, SymmetricSampleKeepsItsCentre) {
  // Symmetric about 2: every pass keeps T = 2 exactly (the weighted
  // deviations cancel), whatever the scale.
  Option12 o(2);
  std::vector<float> x = {2.5f, 1.5f, 2.25f, 1.75f, 2.0f, 3.0f, 1.0f}, w(7, -1.0f);
  const Bw r = run_biwgt(x, w);
  EXPECT_EQ(r.loc, 2.0f);
  EXPECT_EQ(r.passes, 3);
  // Weights are symmetric in the sorted order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(w[i], w[6 - i]);
  EXPECT_EQ(w[3], 1.0f);  // the centre value has u = 0
}

TEST(Biwgt, NoValuesStopsTheProgram) {
  Option12 o(2);
  test::ScriptedConsole console("\n");
  float x[1] = {0}, work[1], w[1];
  float loc = 0, scale, se, eff;
  int passes = 7;
  EXPECT_STOPS(biwgt(x, work, 7.5f, 0, loc, scale, se, eff, passes, w), false);
  EXPECT_EQ(loc, -999.0f);
  EXPECT_EQ(passes, 0);
  EXPECT_NE(console.screen().find("fatal error in biwgt: n is zero or negative"), std::string::npos);
}

}  // namespace
}  // namespace tobrik
