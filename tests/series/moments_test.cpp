// Moments, medians, sorting and the percent helper. Expected
// values are the documented worked examples, hand computations written out in
// the comments, and the independent R computation of tests/ref/ (see
// kernels_ref_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "series/moments.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

struct Moments {
  float ave, adev, sdev, var, skew, curt, sens, ac1;
};

Moments run_moment(std::vector<float> x) {
  Moments m{};
  const std::vector<float> before = x;
  moment(x.data(), static_cast<int>(x.size()), m.ave, m.adev, m.sdev, m.var, m.skew, m.curt, m.sens,
         m.ac1);
  EXPECT_EQ(x, before) << "moment changed x";
  return m;
}

Moments run_moment1(std::vector<float> x, const std::vector<int>& mask) {
  Moments m{};
  const std::vector<float> before = x;
  moment1(x.data(), mask.data(), static_cast<int>(x.size()), m.ave, m.adev, m.sdev, m.var, m.skew,
          m.curt, m.sens, m.ac1);
  EXPECT_EQ(x, before) << "moment1 changed x";
  return m;
}

// Single-precision sums of a few terms: 1e-6 relative covers their rounding.
constexpr double kTol = 1e-6;

TEST(Moment, WorkedExampleOneToFour) {
  const Moments m = run_moment({1, 2, 3, 4});
  EXPECT_EQ(m.ave, 2.5f);
  EXPECT_EQ(m.adev, 1.0f);
  EXPECT_TRUE(rel_near(m.var, 5.0 / 3.0, kTol));
  EXPECT_TRUE(rel_near(m.sdev, std::sqrt(5.0 / 3.0), kTol));
  EXPECT_EQ(m.skew, 0.0f);
  // raw ratio 10.25 / (4 * 25/9) = 0.9225, factor 16*5/(3*2*1) = 80/6
  EXPECT_TRUE(rel_near(m.curt, 0.9225 * 80.0 / 6.0, kTol));
  EXPECT_TRUE(rel_near(m.curt, 12.3, kTol));
  // (1/1.5 + 1/2.5 + 1/3.5) / 3
  EXPECT_TRUE(rel_near(m.sens, (1 / 1.5 + 1 / 2.5 + 1 / 3.5) / 3, kTol));
  EXPECT_TRUE(rel_near(m.ac1, 0.25, kTol));
}

TEST(Moment, ConstantSeries) {
  const Moments m = run_moment(std::vector<float>(10, 3.5f));
  EXPECT_EQ(m.ave, 3.5f);
  EXPECT_EQ(m.adev, 0.0f);
  EXPECT_EQ(m.var, 0.0f);
  EXPECT_EQ(m.sens, 0.0f);
  EXPECT_EQ(m.sdev, -99.0f);
  EXPECT_EQ(m.skew, -99.0f);
  EXPECT_EQ(m.curt, -99.0f);
  EXPECT_EQ(m.ac1, -99.0f);
}

TEST(Moment, EmptyAndSingle) {
  Moments m = run_moment({});
  for (float v : {m.ave, m.adev, m.sdev, m.var, m.skew, m.curt, m.sens, m.ac1}) EXPECT_EQ(v, -99.0f);
  m = run_moment({7.25f});
  EXPECT_EQ(m.ave, 7.25f);
  for (float v : {m.adev, m.sdev, m.var, m.skew, m.curt, m.sens, m.ac1}) EXPECT_EQ(v, -99.0f);
}

TEST(Moment, SmallSampleFactors) {
  // n = 2, [1, 3]: d = -1, 1; var = 2; s = sqrt 2; raw skew 0; raw kurt
  // 2 / (2 * 4) = 0.25, both with factor 1; sens = 2/2 / 1 = 1; ac1 = -1/2.
  Moments m = run_moment({1, 3});
  EXPECT_EQ(m.var, 2.0f);
  EXPECT_EQ(m.skew, 0.0f);
  EXPECT_TRUE(rel_near(m.curt, 0.25, kTol));
  EXPECT_TRUE(rel_near(m.sens, 1.0, kTol));
  EXPECT_TRUE(rel_near(m.ac1, -0.5, kTol));
  // n = 3, [0, 0, 3]: mean 1, d = -1, -1, 2; sum d^2 = 6, var 3; sum d^3 = 6;
  // raw skew = 6 / (3 * 3^1.5); factor sqrt(6)/1 * (1 + 8.5/3); kurtosis
  // keeps factor 1: sum d^4 = 18, 18 / (3 * 9) = 2/3.
  m = run_moment({0, 0, 3});
  EXPECT_TRUE(rel_near(m.skew, 6.0 / (3.0 * std::pow(3.0, 1.5)) * std::sqrt(6.0) * (1 + 8.5 / 3), kTol));
  EXPECT_TRUE(rel_near(m.curt, 2.0 / 3.0, kTol));
  // The pair (0, 0) has mean 0 and adds nothing; (0, 3) adds 3/1.5 = 2;
  // the divisor stays n - 1 = 2.
  EXPECT_TRUE(rel_near(m.sens, 1.0, kTol));
  // ac1 = sum d(j-1) d(j) / sum d^2 = (1 - 2) / 6
  EXPECT_TRUE(rel_near(m.ac1, -1.0 / 6.0, kTol));
}

TEST(Moment, NegativePairMeanAddsNothing) {
  // Pairs: (-2, -1) mean -1.5: nothing; (-1, 3) mean 1: 4/1 = 4; (3, 5)
  // mean 4: 2/4 = 0.5. sens = 4.5 / 3.
  const Moments m = run_moment({-2, -1, 3, 5});
  EXPECT_TRUE(rel_near(m.sens, 1.5, kTol));
}

TEST(Moment1, AllValidMatchesMoment) {
  const std::vector<float> x = {0.8f, 1.3f, 0.95f, 1.1f, 1.42f, 0.7f, 1.05f, 0.99f, 1.2f, 0.87f};
  const std::vector<int> mask(x.size(), 1);
  const Moments a = run_moment(x), b = run_moment1(x, mask);
  EXPECT_EQ(a.ave, b.ave);
  EXPECT_EQ(a.adev, b.adev);
  EXPECT_EQ(a.sdev, b.sdev);
  EXPECT_EQ(a.var, b.var);
  EXPECT_EQ(a.skew, b.skew);
  EXPECT_EQ(a.curt, b.curt);
  EXPECT_EQ(a.sens, b.sens);
  EXPECT_TRUE(rel_near(b.ac1, a.ac1 * 10.0 / 9.0, kTol));
}

TEST(Moment1, MaskedPositionsAndPairs) {
  // Valid: 1, 2, _, 4, 5 (x(3) = -9.99 masked). c = 4, mean 3.
  // Pairs (1,2) and (4,5): P = 2. sens = (1/1.5 + 1/4.5) / 2.
  // d = -2, -1, 1, 2; sum d^2 = 10; ac1 = ((-2)(-1) + (1)(2)) / 10 * c / P
  // (z = d / sqrt(10/4), products summed and divided by P = 2).
  const std::vector<float> x = {1, 2, -9.99f, 4, 5};
  const std::vector<int> mask = {1, 1, 0, 1, 1};
  const Moments m = run_moment1(x, mask);
  EXPECT_EQ(m.ave, 3.0f);
  EXPECT_TRUE(rel_near(m.adev, 1.5, kTol));
  EXPECT_TRUE(rel_near(m.var, 10.0 / 3.0, kTol));
  EXPECT_TRUE(rel_near(m.sens, (1 / 1.5 + 1 / 4.5) / 2, kTol));
  EXPECT_TRUE(rel_near(m.ac1, 4.0 / 2.5 / 2.0, kTol));
  EXPECT_EQ(m.skew, 0.0f);
  // sum d^4 = 34; raw 34 / (4 * (10/3)^2); factor 16*5/(3*2*1)
  EXPECT_TRUE(rel_near(m.curt, 34.0 / (4.0 * 100.0 / 9.0) * 80.0 / 6.0, kTol));
}

TEST(Moment1, DegenerateCounts) {
  Moments m = run_moment1({1, 2, 3}, {0, 0, 0});
  for (float v : {m.ave, m.adev, m.sdev, m.var, m.skew, m.curt, m.sens, m.ac1}) EXPECT_EQ(v, -99.0f);
  m = run_moment1({1, 2, 3}, {0, 1, 0});
  EXPECT_EQ(m.ave, 2.0f);
  for (float v : {m.adev, m.sdev, m.var, m.skew, m.curt, m.sens, m.ac1}) EXPECT_EQ(v, -99.0f);
  // Two valid values that are not adjacent: no pair, so sens and ac1 -99,
  // the rest defined (mean 2, var 2).
  m = run_moment1({1, 9, 3}, {1, 0, 1});
  EXPECT_EQ(m.ave, 2.0f);
  EXPECT_EQ(m.var, 2.0f);
  EXPECT_EQ(m.sens, -99.0f);
  EXPECT_EQ(m.ac1, -99.0f);
  // A mask value above 1 counts as valid, a negative one as missing.
  m = run_moment1({1, 2, 3, 4}, {2, 5, -1, 0});
  EXPECT_EQ(m.ave, 1.5f);
}

// Values near the top of single precision: the squares of 1e24 and the
// cubes of deviations near 1e14 overflow float, so the moments that need them
// are undefined (-99), never infinite or NaN; the mean stays (the fuzzed
// compact and CRU records that showed asterisks in the report).
TEST(Moment, OverflowingPowersAreUndefined) {
  struct Case {
    std::vector<float> x;
    bool sdev_defined;
  } cases[] = {
      {{1.15e24f, 2.3e24f, 3.1e24f, 4.55e24f, 1.9e24f, 2.8e24f}, false},
      {{1e14f, 1.0f, 2.0f, 3.0f}, true},
  };
  for (const Case& c : cases) {
    const std::vector<int> mask(c.x.size(), 1);
    for (const Moments& m : {run_moment(c.x), run_moment1(c.x, mask)}) {
      for (float v : {m.ave, m.adev, m.sdev, m.var, m.skew, m.curt, m.sens, m.ac1}) EXPECT_TRUE(std::isfinite(v));
      EXPECT_GT(m.ave, 0.0f);
      EXPECT_EQ(m.sdev != -99.0f, c.sdev_defined);
      EXPECT_EQ(m.skew, -99.0f);
      EXPECT_EQ(m.curt, -99.0f);
    }
  }
}

struct Five {
  float median, uh, lh, hs, mn, mx;
};

Five run_mfs(std::vector<float>& x) {
  Five f{};
  mfs(x.data(), static_cast<int>(x.size()), f.median, f.uh, f.lh, f.hs, f.mn, f.mx);
  return f;
}

TEST(Mfs, WorkedExample) {
  std::vector<float> x = {5, 1, 4, 2, 3};
  const Five f = run_mfs(x);
  EXPECT_EQ(f.median, 3.0f);
  EXPECT_EQ(f.lh, 2.0f);
  EXPECT_EQ(f.uh, 4.0f);
  EXPECT_EQ(f.hs, 2.0f);
  EXPECT_EQ(f.mn, 1.0f);
  EXPECT_EQ(f.mx, 5.0f);
  EXPECT_EQ(x, (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(Mfs, TableOfLengths) {
  // Tukey's five-number summary (R's fivenum gives the same hinges):
  // values 1..n, so every statistic is an order position.
  struct Case { int n; float median, lh, uh; } cases[] = {
      {1, 1, 1, 1},     {2, 1.5f, 1, 2},  {3, 2, 1.5f, 2.5f}, {4, 2.5f, 1.5f, 3.5f},
      {5, 3, 2, 4},     {6, 3.5f, 2, 5},  {7, 4, 2.5f, 5.5f}, {8, 4.5f, 2.5f, 6.5f},
      {9, 5, 3, 7},     {10, 5.5f, 3, 8}, {11, 6, 3.5f, 8.5f},
  };
  for (const auto& c : cases) {
    std::vector<float> x(c.n);
    for (int i = 0; i < c.n; ++i) x[i] = static_cast<float>(c.n - i);  // descending
    const Five f = run_mfs(x);
    EXPECT_EQ(f.median, c.median) << c.n;
    EXPECT_EQ(f.lh, c.lh) << c.n;
    EXPECT_EQ(f.uh, c.uh) << c.n;
    EXPECT_EQ(f.hs, c.uh - c.lh) << c.n;
    EXPECT_EQ(f.mn, 1.0f);
    EXPECT_EQ(f.mx, static_cast<float>(c.n));
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
}

TEST(Mfs, SingleValueAndEmpty) {
  std::vector<float> x = {4.5f};
  const Five f = run_mfs(x);
  EXPECT_EQ(f.median, 4.5f);
  EXPECT_EQ(f.uh, 4.5f);
  EXPECT_EQ(f.lh, 4.5f);
  EXPECT_EQ(f.hs, 0.0f);
  EXPECT_EQ(f.mn, 4.5f);
  EXPECT_EQ(f.mx, 4.5f);
  std::vector<float> e;
  const Five g = run_mfs(e);
  EXPECT_EQ(g.median, -99.0f);
  EXPECT_EQ(g.hs, -99.0f);
}

TEST(Mfs1, ValidValuesOnly) {
  const std::vector<float> x = {5, -9.99f, 1, 4, -9.99f, 2, 3};
  const std::vector<int> mask = {1, 0, 1, 1, 0, 1, 1};
  std::vector<float> work(x.size(), 77.0f);
  Five f{};
  mfs1(x.data(), work.data(), mask.data(), 7, f.median, f.uh, f.lh, f.hs, f.mn, f.mx);
  EXPECT_EQ(f.median, 3.0f);
  EXPECT_EQ(f.lh, 2.0f);
  EXPECT_EQ(f.uh, 4.0f);
  EXPECT_EQ(f.mn, 1.0f);
  EXPECT_EQ(f.mx, 5.0f);
  EXPECT_EQ(std::vector<float>(work.begin(), work.begin() + 5), (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(work[5], 77.0f);  // beyond c: untouched
  EXPECT_EQ(x[0], 5.0f);      // x unchanged
  // No valid value: -99.
  mfs1(x.data(), work.data(), std::vector<int>(7, 0).data(), 7, f.median, f.uh, f.lh, f.hs, f.mn, f.mx);
  EXPECT_EQ(f.median, -99.0f);
  EXPECT_EQ(f.mx, -99.0f);
}

TEST(Qcksrt, SmallAndEqual) {
  std::vector<float> x = {3.0f};
  qcksrt(0, x.data());
  qcksrt(1, x.data());
  EXPECT_EQ(x[0], 3.0f);
  std::vector<float> eq(8, 2.5f);
  qcksrt(8, eq.data());
  EXPECT_EQ(eq, std::vector<float>(8, 2.5f));
}

TEST(Qcksrt, MatchesStdSortOnManyInputs) {
  // Lengths around the insertion threshold and long ones; random values,
  // heavy ties, sorted, reversed and organ-pipe inputs.
  unsigned s = 12345u;
  auto rnd = [&s]() {
    s = s * 1103515245u + 12345u;
    return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int n : {2, 3, 6, 7, 8, 9, 15, 16, 17, 100, 1001, 5000}) {
    for (int kind = 0; kind < 5; ++kind) {
      std::vector<float> x(n);
      for (int i = 0; i < n; ++i) {
        switch (kind) {
          case 0: x[i] = rnd() - 0.5f; break;
          case 1: x[i] = std::floor(rnd() * 4.0f); break;
          case 2: x[i] = static_cast<float>(i); break;
          case 3: x[i] = static_cast<float>(n - i); break;
          default: x[i] = static_cast<float>(std::min(i, n - i)); break;
        }
      }
      std::vector<float> expect = x;
      std::sort(expect.begin(), expect.end());
      std::vector<float> twice = x;
      qcksrt(n, x.data());
      EXPECT_EQ(x, expect) << "n=" << n << " kind=" << kind;
      qcksrt(n, twice.data());
      EXPECT_EQ(twice, x);
    }
  }
}

TEST(Qcksrt, SortsOnlyTheFirstN) {
  std::vector<float> x = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2};
  qcksrt(10, x.data());
  EXPECT_EQ(x, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2}));
}

TEST(PctOf, ExactIntegerPercent) {
  struct Case { int n, w, expect; } cases[] = {
      {100, 53, 53},   {100, -53, 53}, {100, -67, 67}, {5000, -10, 500}, {99, 50, 49},
      {3, 10, 0},      {0, 50, 0},     {150, -33, 49}, {5000, 100, 5000}, {7, -100, 7},
      {5000, 2147483, 107374150},  // 64-bit product
  };
  for (const auto& c : cases) EXPECT_EQ(pct_of(c.n, c.w), c.expect) << c.n << " " << c.w;
  // The single-precision product of the documented form falls one short here.
  EXPECT_EQ(static_cast<int>(0.53f * 100.0f), 52);
}

}  // namespace
}  // namespace tobrik
