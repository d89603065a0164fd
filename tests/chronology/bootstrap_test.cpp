#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "blocks.h"
#include "chronology/bootstrap.h"
#include "chronology/sortedmean.h"
#include "detrend/sort.h"
#include "series/correlation.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

struct MeanOption {
  explicit MeanOption(int v) : saved(icommands(12, 1)) { icommands(12, 1) = v; }
  ~MeanOption() { icommands(12, 1) = saved; }
  int saved;
};

// R 4.x: RNGkind("Wichmann-Hill") with .Random.seed[2:4] = 12848, 13079,
// 22085; runif(5) (ref/normal_and_uniform.R). R works in double, the
// generator here in single precision: agreement to a few 1e-7.
TEST(Random, WichmannHillStreamFromTheDocumentedSeeds) {
  tobrik::rand.reset();
  const double expected[] = {0.624710507, 0.236921265, 0.909071881, 0.670358440, 0.092926406};
  for (double e : expected) EXPECT_NEAR(random(), e, 3e-7);
  tobrik::rand.reset();
  EXPECT_NEAR(random(), expected[0], 3e-7);  // a reset starts the same stream again
}

// R: qnorm and pnorm (ref/normal_and_uniform.txt). AS 111 and AS 66 in
// single precision: about 1e-6 absolute.
TEST(NormalFunctions, PpndAndAlnormAgainstR) {
  struct Q { float p; double q; } qs[] = {{0.025f, -1.959963985}, {0.001f, -3.090232306}, {0.3f, -0.524400513},
                                          {0.5f, 0.0}, {0.75f, 0.674489750}, {0.999f, 3.090232306},
                                          {1e-6f, -4.753424309}};
  for (auto c : qs) {
    int fault = -1;
    EXPECT_NEAR(ppnd(c.p, fault), c.q, 2e-5 * std::max(1.0, std::fabs(c.q))) << c.p;
    EXPECT_EQ(fault, 0);
  }
  for (float bad : {0.0f, 1.0f, -0.5f, 1.5f}) {
    int fault = 0;
    EXPECT_EQ(ppnd(bad, fault), 0.0f);
    EXPECT_EQ(fault, 1) << bad;
  }
  struct P { float x; double lower; } ps[] = {{-1.96f, 0.024997895}, {0.0f, 0.5}, {0.5f, 0.691462461},
                                              {1.28f, 0.899727432}, {1.5f, 0.933192799}, {3.0f, 0.998650102},
                                              {7.5f, 1.0}, {-8.0f, 0.0}};
  for (auto c : ps) {
    EXPECT_NEAR(alnorm(c.x, false), c.lower, 2e-6) << c.x;
    EXPECT_NEAR(alnorm(c.x, true), 1.0 - c.lower, 2e-6) << c.x;
  }
  EXPECT_TRUE(rel_near(alnorm(10.0f, true), 7.619853024161e-24, 1e-4));
  EXPECT_EQ(alnorm(20.0f, true), 0.0f);  // beyond utzero
}

TEST(Sort, AscendingWithTiesAndShortArrays) {
  std::vector<float> a = {3.5f, -1.25f, 3.5f, 0.0f, 7.0f, -1.25f, 2.0f};
  std::vector<float> e = a;
  std::sort(e.begin(), e.end());
  sort(static_cast<int>(a.size()), a.data());
  EXPECT_EQ(a, e);
  std::vector<float> one = {4.0f};
  sort(1, one.data());
  EXPECT_EQ(one[0], 4.0f);
  sort(0, nullptr);
  std::mt19937 g(11);
  std::uniform_real_distribution<float> d(-5, 5);
  std::vector<float> big(1001);
  for (auto& v : big) v = d(g);
  e = big;
  std::sort(e.begin(), e.end());
  sort(static_cast<int>(big.size()), big.data());
  EXPECT_EQ(big, e);
}

TEST(Update, DropsTheMarkedValue) {
  const float x[] = {1.5f, jackknife_mark, 2.5f, 3.5f};
  float y[4] = {};
  int m = 0;
  update(4, x, m, y);
  ASSERT_EQ(m, 3);
  EXPECT_EQ(y[0], 1.5f);
  EXPECT_EQ(y[2], 3.5f);
}

// Replicates 1..B, estimate in the middle, no acceleration: the percentile
// indices of the documented formula int((1 - a/2)(B + 1) + 0.5) and
// int((B + 1) a/2 + 0.5): 25 and 976 for 1000; 18 and 683 for 700.
TEST(Monte, PercentileIndicesFor700And1000Replicates) {
  struct Case { int b; int il, iu; } cases[] = {{1000, 25, 976}, {700, 18, 683}};
  for (auto c : cases) {
    std::vector<float> sims(c.b);
    for (int j = 0; j < c.b; ++j) sims[j] = static_cast<float>(c.b - j);  // descending: monte sorts
    Limits8 l{};
    int fault = -1;
    monte(static_cast<float>(c.b) / 2 + 0.5f, 95.0f, c.b, 0.0f, sims.data(), 1, 0, 1, 0, l, fault);
    EXPECT_EQ(fault, 0);
    EXPECT_EQ(l[2], static_cast<float>(c.il)) << c.b;
    EXPECT_EQ(l[3], static_cast<float>(c.iu)) << c.b;
    EXPECT_TRUE(std::is_sorted(sims.begin(), sims.end()));
    // No acceleration: BCa equals BC.
    EXPECT_EQ(l[6], l[4]);
    EXPECT_EQ(l[7], l[5]);
  }
}

TEST(Monte, FaultCodes) {
  std::vector<float> sims(1000, 2.0f);
  Limits8 l{};
  int fault = 0;
  monte(1.0f, 95.0f, 1000, 0.0f, sims.data(), 1, 0, 1, 0, l, fault);
  EXPECT_EQ(fault, 3);  // every replicate above the estimate
  monte(3.0f, 95.0f, 1000, 0.0f, sims.data(), 1, 0, 1, 0, l, fault);
  EXPECT_EQ(fault, 4);  // every replicate below
  monte(2.0f, 100.0f, 1000, 0.0f, sims.data(), 1, 0, 1, 0, l, fault);
  EXPECT_EQ(fault, 6);
  monte(2.0f, 0.0f, 1000, 0.0f, sims.data(), 1, 0, 1, 0, l, fault);
  EXPECT_EQ(fault, 7);
  std::vector<float> few = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  monte(5.0f, 95.0f, 10, 0.0f, few.data(), 1, 0, 1, 0, l, fault);
  EXPECT_EQ(fault, 5);  // lower percentile index 0 < 5
}

// ref/bca_reference.py: the documented algorithm computed independently.
TEST(BootstrapYear, ArithmeticMeanMatchesIndependentComputation) {
  MeanOption opt(1);
  const float sample[] = {0.912f, 1.134f, 0.873f, 1.245f, 0.998f, 1.067f, 0.785f};
  tobrik::rand.reset();
  float lo = 0, hi = 0;
  ASSERT_TRUE(bootstrap_year(sample, 7, 1.00199997f, lo, hi));
  EXPECT_FLOAT_EQ(lo, 0.893428624f);
  EXPECT_FLOAT_EQ(hi, 1.12485719f);
}

TEST(BootstrapYear, ReproducibleAfterASeedResetAndEqualValuesGiveTheMean) {
  MeanOption opt(2);
  std::vector<float> s = {1.02f, 0.97f, 1.31f, 0.88f, 1.11f, 0.93f, 1.05f, 0.79f, 1.22f};
  float lo1, hi1, lo2, hi2;
  tobrik::rand.reset();
  ASSERT_TRUE(bootstrap_year(s.data(), 9, 1.0f, lo1, hi1));
  random();  // an earlier build moved the stream on
  tobrik::rand.reset();
  ASSERT_TRUE(bootstrap_year(s.data(), 9, 1.0f, lo2, hi2));
  EXPECT_EQ(lo1, lo2);
  EXPECT_EQ(hi1, hi2);
  EXPECT_LT(lo1, hi1);

  // All values equal: every replicate is the mean; the jackknife values are
  // all 0 (acceleration 0, not 0/0) and the limits are the mean.
  const std::vector<float> flat(8, 1.375f);
  for (int mode : {1, 2, -50}) {
    MeanOption m(mode);
    float lo = -1, hi = -1;
    ASSERT_TRUE(bootstrap_year(flat.data(), 8, 1.375f, lo, hi)) << mode;
    EXPECT_EQ(lo, 1.375f);
    EXPECT_EQ(hi, 1.375f);
  }
}

// Mended: a year whose interval cannot be formed gets the "no limits" pair
// 0, 0 instead of the previous year's limits.
TEST(BootstrapYear, FailedIntervalGivesZeroLimits) {
  MeanOption opt(1);
  const float s[] = {1, 2, 3, 4, 5, 6, 7};
  float lo = 9, hi = 9;
  tobrik::rand.reset();
  EXPECT_FALSE(bootstrap_year(s, 7, 0.5f, lo, hi));  // every replicate above the estimate
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
}

// The bootstrap's mean of a sorted sample is biwgt's location bit for bit
// (the slow, obvious version is biwgt itself), including resamples with
// many ties and MAD fallbacks.
TEST(SortedMean, EqualsBiwgtBitForBit) {
  std::mt19937 g(2024);
  std::uniform_real_distribution<float> d(0.2f, 2.7f);
  std::vector<float> work(2000), wts(2000);
  for (int mode : {2, -50, -10, -37}) {
    MeanOption m(mode);
    for (int trial = 0; trial < 400; ++trial) {
      const int n = 1 + static_cast<int>(g() % 300);
      std::vector<float> base(n);
      for (auto& v : base) v = d(g);
      // Resample-like: draws with replacement, sometimes from few values.
      const int distinct = trial % 3 == 0 ? 2 : n;
      std::vector<float> s(n);
      for (auto& v : s) v = base[g() % distinct];
      if (trial % 17 == 0) std::fill(s.begin(), s.end(), 0.731f);
      if (trial % 19 == 0 && n > 1) s[0] = 50.0f;  // an outlier
      std::vector<float> sorted = s;
      std::sort(sorted.begin(), sorted.end());
      float loc, scale, se, eff;
      int passes;
      biwgt(s.data(), work.data(), 7.5f, n, loc, scale, se, eff, passes, wts.data());
      ASSERT_EQ(mean_of_sorted(sorted.data(), n), loc) << "mode " << mode << " n " << n << " trial " << trial;
    }
  }
}

// Skipping ahead lands where that many draws land, far into the stream too.
TEST(Random, SkipAheadEqualsDrawing) {
  RandSeeds drawn;
  std::int64_t done = 0;
  for (std::int64_t steps : {0, 1, 2, 3, 4, 5, 999, 30268, 30269, 123457}) {
    while (done < steps) {
      random(drawn);
      ++done;
    }
    const RandSeeds skipped = random_skip(RandSeeds{}, steps);
    EXPECT_EQ(skipped.s1, drawn.s1) << steps;
    EXPECT_EQ(skipped.s2, drawn.s2) << steps;
    EXPECT_EQ(skipped.s3, drawn.s3) << steps;
  }
  // Composition: 7.5e9 draws (a full-size build) in two hops or one.
  const RandSeeds one = random_skip(RandSeeds{}, 7500000000LL);
  const RandSeeds two = random_skip(random_skip(RandSeeds{}, 2500000001LL), 4999999999LL);
  EXPECT_EQ(one.s1, two.s1);
  EXPECT_EQ(one.s2, two.s2);
  EXPECT_EQ(one.s3, two.s3);
}

// Means formed side by side (two or four lanes) equal one at a time, bit for
// bit, for every group size, with fallbacks to the median in some lanes.
TEST(SortedMean, GroupsEqualSingleMeans) {
  std::mt19937 g(77);
  std::uniform_real_distribution<float> d(0.2f, 2.7f);
  std::vector<float> copy(2000), work(2000), wts(2000);
  const MeanScratch ms{copy.data(), work.data(), wts.data()};
  for (int mode : {2, 1, -50}) {
    MeanOption m(mode);
    for (int trial = 0; trial < 300; ++trial) {
      const int n = 1 + static_cast<int>(g() % 200);
      std::vector<std::vector<float>> v(4, std::vector<float>(n));
      for (int l = 0; l < 4; ++l) {
        for (auto& x : v[l]) x = d(g);
        if ((trial + l) % 7 == 0) std::fill(v[l].begin(), v[l].end(), 0.5f);  // MAD 0: the median
        std::sort(v[l].begin(), v[l].end());
      }
      const float* p[4] = {v[0].data(), v[1].data(), v[2].data(), v[3].data()};
      for (int count = 1; count <= 4; ++count) {
        float out[4];
        mean_of_sorted_group(p, count, n, ms, out);
        for (int l = 0; l < count; ++l)
          ASSERT_EQ(out[l], mean_of_sorted(p[l], n)) << "mode " << mode << " n " << n << " lane " << l;
      }
      float a = 0, b = 0;
      mean_of_sorted2(p[0], p[1], n, ms, a, b);
      ASSERT_EQ(a, mean_of_sorted(p[0], n));
      ASSERT_EQ(b, mean_of_sorted(p[1], n));
      if (interleaved_means()) {  // eight interleaved: lanes 0-3 and 4-7 the same samples
        std::vector<float> inter(8 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
          for (int l = 0; l < 8; ++l) inter[8 * static_cast<std::size_t>(i) + l] = p[l % 4][i];
        float out[8];
        mean_of_sorted8(inter.data(), n, out);
        for (int l = 0; l < 8; ++l) ASSERT_EQ(out[l], mean_of_sorted(p[l % 4], n)) << "n " << n << " lane " << l;
      }
    }
  }
}

// The limit splines of a band run from the first to the last year with
// limits; the years without limits between them are bridged by straight
// lines. A cubic smoothing spline reproduces a straight line, so limits on a
// line with holes (whatever the holes hold) come back as that line: the
// expected values are the line itself. A limit of 0 is a limit like any
// other.
TEST(SplineLimits, YearsWithoutLimitsTakeNoPart) {
  constexpr int n = 100;
  auto lo_line = [](int i) { return -0.2f + 0.01f * static_cast<float>(i); };  // 0 at i = 20
  auto hi_line = [](int i) { return 2.0f - 0.005f * static_cast<float>(i); };
  struct Case {
    const char* what;
    int first, last;              // marked run
    std::vector<int> unmarked;    // inside the run
    int period;
  };
  const std::vector<Case> cases = {
      {"holes inside, none outside", 0, n - 1, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}, 20},
      {"leading and trailing years without limits", 10, 94, {30, 31, 70}, 20},
      {"one hole of one year, stiff spline", 5, 90, {60}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> lo(n, 0.0f), hi(n, 0.0f), slo(n, 7.0f), shi(n, 7.0f);
    std::vector<char> mark(n, 0);
    for (int i = c.first; i <= c.last; ++i) {
      mark[i] = 1;
      lo[i] = lo_line(i);
      hi[i] = hi_line(i);
    }
    for (int i : c.unmarked) mark[i] = 0, lo[i] = hi[i] = 0.0f;
    spline_limits(n, lo.data(), hi.data(), mark.data(), c.period, slo.data(), shi.data());
    for (int i = 0; i < n; ++i) {
      if (i < c.first || i > c.last) {
        EXPECT_EQ(slo[i], 7.0f) << i;  // outside the run nothing is written
        EXPECT_EQ(shi[i], 7.0f) << i;
        continue;
      }
      EXPECT_NEAR(slo[i], lo_line(i), 2e-5) << i;
      EXPECT_NEAR(shi[i], hi_line(i), 2e-5) << i;
    }
  }
}

// Too short a run for a spline gives the bridged run itself; no marked year
// writes nothing.
TEST(SplineLimits, ShortRunsAndNoLimits) {
  std::vector<float> lo = {0, 0, 0, 1.0f, 0.0f, 2.0f, 0, 0}, hi = {0, 0, 0, 3.0f, 0.0f, 5.0f, 0, 0};
  std::vector<char> mark = {0, 0, 0, 1, 0, 1, 0, 0};
  std::vector<float> slo(8, 7.0f), shi(8, 7.0f);
  spline_limits(8, lo.data(), hi.data(), mark.data(), 20, slo.data(), shi.data());
  const std::vector<float> want_lo = {7, 7, 7, 1.0f, 1.5f, 2.0f, 7, 7}, want_hi = {7, 7, 7, 3.0f, 4.0f, 5.0f, 7, 7};
  EXPECT_EQ(slo, want_lo);
  EXPECT_EQ(shi, want_hi);
  std::fill(mark.begin(), mark.end(), 0);
  std::fill(slo.begin(), slo.end(), 7.0f);
  spline_limits(8, lo.data(), hi.data(), mark.data(), 20, slo.data(), shi.data());
  EXPECT_EQ(slo, std::vector<float>(8, 7.0f));
}

}  // namespace
}  // namespace tobrik
