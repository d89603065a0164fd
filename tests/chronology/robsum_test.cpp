#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "chronology/bootstrap.h"
#include "chronology/tables.h"
#include "series/correlation.h"
#include "robsum_fixture.h"

namespace tobrik {
namespace {

using test::Build;
using test::rel_near;

constexpr float unchecked = std::numeric_limits<float>::quiet_NaN();

struct YearCase {
  const char* what;
  int mean;
  char skind;
  std::vector<float> values;
  float crn, spread, err, lo, hi;
};

// One year of each kind of sample, with the bootstrap limits on. Expected
// values by hand from the documented rules: the arithmetic mean with its
// standard deviation (divisor k - 1); the biweight of 2 to 5 values is the
// median with 1.5 MAD; quantiles are order statistics with no spread.
TEST(Robsum, OneYearOfEveryKindOfSample) {
  const std::vector<float> twenty = {7, 3, 20, 1, 15, 2, 9, 11, 4, 18, 5, 13, 6, 17, 8, 10, 12, 14, 16, 19};
  const YearCase cases[] = {
      {"no series, index kind: neutral 1.0, no limits", 1, 's', {}, 1.0f, 0, 0, 0, 0},
      {"no series, raw kind: 0", 2, 'n', {}, 0.0f, 0, 0, 0, 0},
      {"one value", 2, 's', {0.85f}, 0.85f, 0, 0, 0.85f, 0.85f},
      {"biweight of 4: median, 1.5 MAD", 2, 's', {1.0f, 1.1f, 0.7f, 1.5f}, 1.05f, 0.3f, 0.15f, 1.05f, 1.05f},
      {"arithmetic of 5", 1, 's', {1, 2, 3, 4, 5}, 3.0f, 1.5811388f, 0.70710678f, 3.0f, 3.0f},
      {"median (-50)", -50, 's', {5, 1, 4, 2, 3}, 3.0f, 0, 0, 3.0f, 3.0f},
      {"10th percentile of 20: x(2)", -10, 's', twenty, 2.0f, 0, 0, unchecked, unchecked},
      {"negative mean stored as 0, limits keep it", 1, 's', {-0.5f, -0.3f, 0.2f}, 0.0f, 0.36055513f,
       0.20816660f, -0.2f, -0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Build b(c.mean, true, c.skind);
    std::vector<float> year1(std::max<std::size_t>(c.values.size(), 1), missing);
    std::copy(c.values.begin(), c.values.end(), year1.begin());
    b.store_years({year1, {1.25f}}, 1950);
    b.run(c.skind);
    EXPECT_EQ(b.depth[0], static_cast<int>(c.values.size()));
    EXPECT_TRUE(rel_near(b.crn[0], c.crn, 1e-6));
    EXPECT_TRUE(rel_near(b.spread[0], c.spread, 1e-6));
    EXPECT_TRUE(rel_near(b.err[0], c.err, 1e-6));
    if (!std::isnan(c.lo)) {
      EXPECT_TRUE(rel_near(b.lo[0], c.lo, 1e-6));
      EXPECT_TRUE(rel_near(b.hi[0], c.hi, 1e-6));
    }
    // The second year holds one value of 1.25.
    EXPECT_EQ(b.crn[1], 1.25f);
    EXPECT_EQ(b.lo[1], 1.25f);
  }
}

// The mark of a year with limits, apart from the limits' values: a median
// of 0 from 3 values has the limits 0 and 0; 7 values {0,0,0,0,1,1,1} have
// the median 0 and the BCa limits 0 and 1 (independent reasoning: a
// resample median is 0 when 4 or more of its 7 draws are 0, probability
// 0.653, so z0 = ppnd(0.327) = -0.45; the jackknife gives u = -3 four times
// and 0 three times, acceleration -108/1296 = -0.083; the upper BCa point
// Phi(0.90) = 0.81 lies above the share of zero replicates, the lower
// Phi(-3.46) rounds to index 0, the smallest replicate); a year without
// values has none, and with the limits off no year has any.
TEST(Robsum, MarksTheYearsWithLimitsEvenWhenALimitIsZero) {
  const std::vector<std::vector<float>> years = {{0, 0, 0}, {}, {0, 0, 0, 0, 1, 1, 1}, {0.5f}};
  {
    Build b(-50, true, 'n');
    b.store_years(years, 1900);
    b.run('n');
    const std::vector<char> want = {1, 0, 1, 1};
    EXPECT_EQ(std::vector<char>(b.limited.begin(), b.limited.begin() + 4), want);
    EXPECT_EQ(b.lo[0], 0.0f);
    EXPECT_EQ(b.hi[0], 0.0f);
    EXPECT_EQ(b.lo[2], 0.0f);
    EXPECT_EQ(b.hi[2], 1.0f);
    EXPECT_EQ(b.lo[3], 0.5f);
  }
  {
    Build b(-50, false, 'n');
    b.store_years(years, 1900);
    b.run('n');
    EXPECT_EQ(std::vector<char>(b.limited.begin(), b.limited.begin() + 4), std::vector<char>(4, 0));
  }
}

TEST(Robsum, LimitsOffLeaveNoLimitsAndSegmentLengthAndAgeAreMeansOfThePresentSeries) {
  Build b(1, false);
  std::vector<float> s1(10, 1.0f), s2(10, missing);
  for (int i = 3; i <= 6; ++i) s2[i] = 2.0f;  // 1953..1956
  b.store({s1, s2}, 1950);
  b.run('s');
  EXPECT_EQ(b.depth[4], 2);
  EXPECT_FLOAT_EQ(b.seg[4], 7.0f);  // (10 + 4) / 2
  EXPECT_FLOAT_EQ(b.age[4], 3.5f);  // (5 + 2) / 2
  EXPECT_FLOAT_EQ(b.seg[0], 10.0f);
  EXPECT_FLOAT_EQ(b.crn[4], 1.5f);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(b.lo[i], 0.0f);
    EXPECT_EQ(b.hi[i], 0.0f);
  }
}

// 6 values draw 700 resamples of 6, 7 values 1000 of 7: the generator has
// moved on by exactly that many numbers after the build.
TEST(Robsum, ReplicateCountsFollowTheSampleSize) {
  for (int k : {5, 6, 7}) {
    Build b(2, true);
    std::vector<float> year(k);
    for (int j = 0; j < k; ++j) year[j] = 0.8f + 0.07f * static_cast<float>((j * 5) % k);
    b.store_years({year}, 1900);
    b.run('s');
    const RandSeeds after = tobrik::rand;
    tobrik::rand.reset();
    const int draws = nboot_for(k) * k;
    for (int d = 0; d < draws; ++d) random();
    EXPECT_EQ(after.s1, tobrik::rand.s1) << k;
    EXPECT_EQ(after.s2, tobrik::rand.s2) << k;
    EXPECT_EQ(after.s3, tobrik::rand.s3) << k;
  }
  EXPECT_EQ(nboot_for(6), 700);
  EXPECT_EQ(nboot_for(7), 1000);
}

TEST(Robsum, TwoBuildsOfTheSameDataGiveIdenticalLimits) {
  const std::vector<std::vector<float>> years = {
      {1.02f, 0.97f, 1.31f, 0.88f, 1.11f, 0.93f, 1.05f, 0.79f},
      {0.91f, 1.07f, 1.22f, 0.85f, 1.19f, 0.99f, 1.01f},
      {1.12f, 0.95f, 0.99f, 1.03f, 0.87f, 1.16f}};
  std::vector<float> lo1, hi1;
  for (int build = 0; build < 2; ++build) {
    Build b(2, true);
    b.store_years(years, 1800);
    if (build == 1) {
      for (int d = 0; d < 12345; ++d) random();  // an earlier build used the generator
    }
    b.run('s');
    std::vector<float> lo(b.lo.begin(), b.lo.begin() + 3), hi(b.hi.begin(), b.hi.begin() + 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_LE(lo[i], b.crn[i]);
      EXPECT_GE(hi[i], b.crn[i]);
      EXPECT_LT(lo[i], hi[i]);
    }
    if (build == 0) {
      lo1 = lo;
      hi1 = hi;
    } else {
      EXPECT_EQ(lo, lo1);
      EXPECT_EQ(hi, hi1);
    }
  }
}

// The bootstrap years run in parallel from skipped-ahead seeds. Reference:
// the documented procedure done plainly, year by year in one stream: draw
// with random(), biwgt of every resample and of every leave-one-out sample,
// the acceleration, then monte. A robsum build must give exactly those
// limits with one worker and with many, the same chronology and errors, and
// leave the seeds where the plain pass leaves them.
TEST(Robsum, ParallelBootstrapEqualsThePlainYearByYearProcedure) {
  // 40 series with varying spans over 300 years: depths from 0 to 40,
  // including years of 1 to 5 values, of exactly 6, and one without values.
  std::mt19937 g(4242);
  std::uniform_real_distribution<float> val(0.3f, 1.9f);
  const int nser = 40, nyears = 300;
  std::vector<std::vector<float>> by(nser, std::vector<float>(nyears, missing));
  for (int j = 0; j < nser; ++j) {
    const int a = j < 6 ? 0 : static_cast<int>(g() % 200);
    const int b = j < 6 ? 12 : std::min(nyears - 1, a + 20 + static_cast<int>(g() % 250));
    for (int i = a; i <= b; ++i) by[j][i] = j % 9 == 0 ? 0.25f * static_cast<float>(g() % 7) + 0.5f : val(g);
  }
  for (int j = 0; j < nser; ++j) {
    by[j][13] = missing;                               // a year without values
    by[j][150] = j >= 6 && j < 12 ? val(g) : missing;  // one of exactly 6
    if (j >= 3) by[j][5] = missing;                    // one of 3
  }
  for (int mean : {2, 1, -50}) {
    SCOPED_TRACE(mean);
    std::vector<float> crn, err, lo, hi;
    RandSeeds end{};
    for (int workers : {1, 7}) {
      Build b(mean, true);
      b.store(by, 1700);
      b.run('s', 1.0f, 0.3f, workers);
      const std::vector<float> c(b.crn.begin(), b.crn.begin() + nyears), e(b.err.begin(), b.err.begin() + nyears),
          l(b.lo.begin(), b.lo.begin() + nyears), h(b.hi.begin(), b.hi.begin() + nyears);
      if (workers == 1) {
        crn = c, err = e, lo = l, hi = h;
        end = tobrik::rand;
      } else {
        EXPECT_EQ(c, crn);
        EXPECT_EQ(e, err);
        EXPECT_EQ(l, lo);
        EXPECT_EQ(h, hi);
        EXPECT_EQ(tobrik::rand.s1, end.s1);
        EXPECT_EQ(tobrik::rand.s2, end.s2);
        EXPECT_EQ(tobrik::rand.s3, end.s3);
      }
    }

    // The plain procedure.
    icommands(12, 1) = mean;
    tobrik::rand.reset();
    std::vector<float> work(nser), wts(nser), one(nser), reps(1000);
    auto location = [&](std::vector<float> v) {
      float loc = 0, scale = 0, se = 0, eff = 0;
      int iter = 0;
      biwgt(v.data(), work.data(), 7.5f, static_cast<int>(v.size()), loc, scale, se, eff, iter, wts.data());
      return loc;
    };
    int with_limits = 0, seven_or_more = 0;
    for (int i = 0; i < nyears; ++i) {
      std::vector<float> sample;
      for (int j = 0; j < nser; ++j)
        if (by[j][i] != missing) sample.push_back(by[j][i]);
      const int k = static_cast<int>(sample.size());
      if (k < 6) continue;
      seven_or_more += k > 6 ? 1 : 0;
      const float est = location(sample);
      const int nboot = k == 6 ? 700 : 1000;
      for (int r = 0; r < nboot; ++r) {
        std::vector<float> drawn(k);
        for (auto& x : drawn) x = sample[std::min(static_cast<int>(static_cast<float>(k) * random()), k - 1)];
        reps[r] = location(drawn);
      }
      float s2 = 0, s3 = 0;
      for (int left = 0; left < k; ++left) {
        std::vector<float> rest = sample;
        rest.erase(rest.begin() + left);
        const float u = static_cast<float>(k - 1) * (est - location(rest));
        s2 += u * u;
        s3 += u * u * u;
      }
      const float denom = 6.0f * std::pow(s2, 1.5f);
      const float acc = denom > 0.0f && std::isfinite(s3 / denom) ? s3 / denom : 0.0f;
      Limits8 l{};
      int fault = 0;
      monte(est, 95.0f, nboot, acc, reps.data(), 1, 0.0f, 1, 0.0f, l, fault);
      const float want_lo = fault == 0 ? l[6] : 0.0f, want_hi = fault == 0 ? l[7] : 0.0f;
      with_limits += fault == 0 ? 1 : 0;
      // Limits follow a negative mean's replacement by 0 (crn - est).
      const float shift = crn[i] - std::max(est, 0.0f);
      EXPECT_EQ(shift, 0.0f) << i;
      EXPECT_EQ(lo[i], want_lo) << "year " << i << " k " << k;
      EXPECT_EQ(hi[i], want_hi) << "year " << i << " k " << k;
    }
    icommands.clear();
    EXPECT_GT(with_limits, 100);
    EXPECT_GT(seven_or_more, 100);
    EXPECT_EQ(tobrik::rand.s1, end.s1);
    EXPECT_EQ(tobrik::rand.s2, end.s2);
    EXPECT_EQ(tobrik::rand.s3, end.s3);
  }
}

// Console: the heading line, then progress at the first and last year and
// every 100th year for a span of 101 to 1000 years.
TEST(Robsum, ConsoleHeadingAndProgress) {
  Build b(-25, false, 'r');
  b.store({std::vector<float>(250, 1.0f)}, 1790);
  b.run('r');
  const auto l = b.console.lines();
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " calculate the quantile residual tree-ring chronology");
  EXPECT_EQ(l[2], "    year:   1790");
  EXPECT_EQ(l[3], "    year:   1800");
  EXPECT_EQ(l[4], "    year:   1900");
  EXPECT_EQ(l[5], "    year:   2000");
  EXPECT_EQ(l[6], "    year:   2039");  // the last year
}

// Mended: a year without series is not counted in the efficiency lists.
TEST(Robsum, EmptyYearsAreNotTalliedAndTheYearTableMatchesItsLayout) {
  Build b(2, false);
  b.store_years({{missing, missing, missing, missing}, {0.85f}, {1.0f, 1.1f, 0.7f, 1.5f}}, 1901);
  b.run('s');
  const auto lines = b.report();
  // Year table: name, unit line, column heading, one row per year.
  EXPECT_EQ(lines[1], "          robust mean standard chronology");
  EXPECT_EQ(lines[2], std::string(56, ' ') + "       indices");
  EXPECT_EQ(lines[3], "  year   cores   mean   std dev   std err    eff  iter  0----:----1----:----2--->");
  EXPECT_EQ(lines[4], "  1901      0   1.000    0.000     0.000   0.000    0   :         1         :          ");
  EXPECT_EQ(lines[6], "  1903      4   1.050    0.300     0.150   1.000    0   :         3         :          ");
  // Efficiency counts: the years with 1 and 4 values are losses; the empty
  // year is in neither list.
  bool found = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find("# improved    # unimproved") != std::string::npos) {
      found = true;
      EXPECT_EQ(lines[i + 1].substr(37), std::string(22, ' ') + "0" + std::string(14, ' ') + "2");
    }
  }
  EXPECT_TRUE(found);
}

// An efficiency too wide for its 8 columns (a year where half the rings are
// 0 can reach tens of thousands) takes the width it needs after a blank; the
// rest of the row follows it.
TEST(Robsum, WideEfficiencyTakesTheWidthItNeeds) {
  const BarScale bs = bar_scale('s', 1.0f);
  const std::string row = year_table_row(1901, 54, 0.5f, 0.01f, 0.001f, 42527.0f, 3, 's', bs);
  EXPECT_EQ(row.substr(0, 55), "  1901     54   0.500    0.010     0.001 42527.000    3");
  const std::string narrow = year_table_row(1901, 54, 0.5f, 0.01f, 0.001f, 1.25f, 3, 's', bs);
  EXPECT_EQ(narrow.substr(0, 53), "  1901     54   0.500    0.010     0.001   1.250    3");
  EXPECT_EQ(row.substr(55), narrow.substr(53));
}

}  // namespace
}  // namespace tobrik
