// The pooled AR model: Yule-Walker fits and AIC against R, the lag sums
// against the pairwise form, the order rules, the guarded cases.
#include <gtest/gtest.h>

#include <cmath>

#include "chronology/armodel_fixture.h"
#include "chronology/pool.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::armodel_ref;
using test::as_float;
using test::load_store;

// What one call of pool gives back. The scalars start at -1, which no result expected here equals,
// so an output that pool leaves unwritten fails the checks.
struct PoolRun {
  int ippool = -1;
  std::array<float, 10> phi{};
  float rsq = -1, vinf = -1;
  PoolResult detail;
};

// Loads the store afresh on each call, because pool centres the series in use in place and a
// second fit over the same store would start from changed values. An empty iuse puts every series
// in use.
PoolRun run_pool(int ipp, const std::vector<int>& first, const std::vector<std::vector<float>>& values,
                 std::vector<int> iuse = {}) {
  load_store(first, values);
  if (iuse.empty()) iuse.assign(values.size(), 1);
  icommands.clear();
  icommands(10, 1) = ipp;
  // "y" is the silent setting, so no report channel has to be open here.
  commands.poolprt = "y";
  PoolRun r;
  // The number of years comes from the extra column nc + 1, which holds the first and last year of
  // the whole data set: 1901 to 2020 gives 120.
  pool(tsi1, tsi1.nc, tsi1.itab(tsi1.nc + 1, ily) - tsi1.itab(tsi1.nc + 1, ify) + 1, r.ippool, r.phi.data(), r.rsq,
       iuse.data(), r.vinf, &r.detail);
  return r;
}

// Single precision sums over 120 values: 3 decimals and a bit.
constexpr double coef_tol = 2e-4;

// Fixes each order from 1 to 10 in turn and compares the coefficients with R, then lets the AIC
// choose. R-squared is rebuilt from the run's own coefficients and autocorrelations, so that check
// tests the consistency of the outputs, not agreement with R.
TEST(Pool, OneSeriesGivesTheYuleWalkerFitsOfR) {
  const auto& ref = armodel_ref();
  const auto x = as_float(ref.at("x"));
  for (int p = 1; p <= 10; ++p) {
    const PoolRun r = run_pool(p, {1901}, {x});
    ASSERT_EQ(r.ippool, p);
    const auto& phi = ref.at("phi" + std::to_string(p));
    for (int j = 0; j < p; ++j) EXPECT_NEAR(r.phi[j], phi[j], coef_tol) << p << " " << j;
    float rsq = 0;
    for (int j = 0; j < p; ++j) rsq += r.phi[j] * r.detail.r[j + 1];
    EXPECT_NEAR(r.rsq, rsq, 1e-6);
    // With order 1 and phi = r(1) = 0.5, r-squared is 0.25 and the variance inflation 1 / 0.75 =
    // 1.333.
    EXPECT_NEAR(r.vinf, 1.0 / (1.0 - rsq), 1e-4);
  }
  // Partial autocorrelations and the AIC trace (less its minimum), N = 120.
  const PoolRun r = run_pool(-1, {1901}, {x});
  // Only differences between AIC values matter for the choice of order, so the trace is compared
  // after its own minimum is taken off, as in the reference.
  float amin = r.detail.aic[0];
  for (float a : r.detail.aic) amin = std::min(amin, a);
  for (int p = 1; p <= 10; ++p) EXPECT_NEAR(r.detail.partial[p], ref.at("partial")[p - 1], coef_tol) << p;
  for (int p = 0; p <= 10; ++p) EXPECT_NEAR(r.detail.aic[p] - amin, ref.at("aicdiff")[p], 0.02) << p;
  // R's trace has its minimum at order 1, which both minimum rules take.
  EXPECT_EQ(r.ippool, 1);
  EXPECT_EQ(run_pool(0, {1901}, {x}).ippool, 1);
}

TEST(Pool, OverlappingSeriesPoolEveryOrderedPair) {
  const auto& ref = armodel_ref();
  const std::vector<int> first = {1901, 1921, 1941};
  const std::vector<std::vector<float>> y = {as_float(ref.at("y1")), as_float(ref.at("y2")), as_float(ref.at("y3"))};
  // Run for its side effect on the store: pool_lagsums below reads the values as they stand and
  // needs them centred.
  PoolRun r = run_pool(1, first, y);
  // The store now holds the centred series; lag sums as R's pairwise sums.
  const int use[3] = {1, 1, 1};
  const auto c = pool_lagsums(tsi1, 3, use);
  // The tolerance scales with the lag 0 sum, because sums at higher lags can lie near zero, where
  // a relative bound would be too strict.
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(c[k], ref.at("c")[k], 2e-5 * ref.at("c")[0]) << k;
  for (int p = 1; p <= 3; ++p) {
    r = run_pool(p, first, y);
    const auto& phi = ref.at("pooledphi" + std::to_string(p));
    for (int j = 0; j < p; ++j) EXPECT_NEAR(r.phi[j], phi[j], coef_tol) << p << " " << j;
  }
}

// The pairwise form, in double precision: every ordered pair of series in use.
std::array<double, 12> pairwise(int nc, const int* use) {
  std::array<double, 12> c{};
  // Row 1 of the store is the first year of the data set, so year t is in row t - iyr1 + 1.
  const int iyr1 = tsi1.itab(nc + 1, ify);
  for (int k = 0; k < 12; ++k)
    for (int i = 1; i <= nc; ++i) {
      if (!use[i - 1]) continue;
      for (int j = 1; j <= nc; ++j) {
        if (!use[j - 1]) continue;
        const int s = std::max(tsi1.itab(i, ify), tsi1.itab(j, ify));
        const int e = std::min(tsi1.itab(i, ily), tsi1.itab(j, ily));
        // Both t and t + k must lie in the years common to the two series. For 1901-1950 and
        // 1921-1960 at lag 2, t runs from 1921 to 1948. Series that do not overlap add nothing,
        // even when one starts the year after the other ends.
        for (int t = s; t <= e - k; ++t)
          c[k] += static_cast<double>(tsi1.x(t - iyr1 + 1, i)) * tsi1.x(t + k - iyr1 + 1, j);
      }
    }
  return c;
}

// Compares the two forms on 40 series starting in years 1000 to 1199 with 5 to 154 values, so
// short series, partial overlaps and pairs without overlap can all occur. The series are not
// centred; both forms take the stored values.
TEST(Pool, YearByYearLagSumsEqualThePairwiseForm) {
  test::Lcg g(99);
  std::vector<int> first;
  std::vector<std::vector<float>> v;
  for (int i = 0; i < 40; ++i) {
    const int a = 1000 + static_cast<int>((g.next() + 0.5f) * 200);
    const int n = 5 + static_cast<int>((g.next() + 0.5f) * 150);
    first.push_back(a);
    std::vector<float> s(n);
    float prev = 0;
    for (auto& x : s) x = prev = 0.6f * prev + g.next();
    v.push_back(s);
  }
  load_store(first, v);
  std::vector<int> use(40, 1);
  // The flags count from 0, so these are series 4 and 18.
  use[3] = use[17] = 0;  // left out of every pair
  const auto fast = pool_lagsums(tsi1, 40, use.data());
  const auto slow = pairwise(40, use.data());
  for (int k = 0; k < 12; ++k) EXPECT_TRUE(test::rel_near(fast[k], slow[k], 1e-5)) << k;
}

TEST(Pool, OrderRules) {
  // Zero lies below every AIC in the rows that use it, so a rule that read past the highest order
  // would pick such a cell and fail.
  constexpr float u = 0;  // unused cells
  struct Case {
    // Indexed by order, with order 0 first.
    std::array<float, 11> aic;
    int highest, ipp, order;
    const char* why;
  } cases[] = {
      {{10, 9, 8, 7, 7.5, 6, u, u, u, u, u}, 5, 0, 3, "falls to 3, rises at 4: first minimum 3"},
      {{10, 9, 8, 7, 7.5, 6, u, u, u, u, u}, 5, -1, 5, "full minimum goes on"},
      {{10, 11, 9, 9.5, 8, 8, 8, 8, 8, 8, 8}, 10, 0, 2, "a rise at 1 does not stop the search at 0"},
      {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 10, 0, 0, "nothing at or below AIC(0)"},
      {{10, 9, 8, 7, 30, 6, 5, 4, 3, 2, 1}, 10, 4, 4, "fixed 4 even at the largest AIC"},
      {{10, 9, 9, 9, 9, 12, u, u, u, u, u}, 5, -1, 4, "the last of equal minima"},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 10, 11, 10, "a fixed order above 10 gives the full minimum"},
      {{10, 9, 8, u, u, u, u, u, u, u, u}, 2, 6, 2, "an unavailable fixed order falls to the highest"},
      {{10, 9, 8, u, u, u, u, u, u, u, u}, 2, -1, 2, "unavailable orders are never selected"},
  };
  for (const auto& c : cases) EXPECT_EQ(pool_select(c.aic.data(), c.highest, c.ipp), c.order) << c.why;
}

// Centring turns constant series into zeros, so the lag 0 sum is 0 and autocorrelations would be
// 0/0. The expected result is order 0, r-squared 0 and inflation 1 / (1 - 0) = 1, with a note in
// place of the tables.
TEST(Pool, SeriesWithoutVarianceGiveOrderZeroWithANote) {
  test::TempDir d;
  test::ScriptedConsole sc("");
  ASSERT_TRUE(channels().open(logunits.luout, "out.txt", OpenStatus::fresh));
  load_store({1901, 1910}, {std::vector<float>(30, 1.0f), std::vector<float>(30, 2.0f)});
  icommands.clear();
  commands.poolprt = "n";
  int ippool = -1;
  float phi[10], rsq = -1, vinf = -1;
  const int use[2] = {1, 1};
  // The two spans, 1901-1930 and 1910-1939, together cover 39 years.
  pool(tsi1, 2, 39, ippool, phi, rsq, use, vinf);
  channels().close(logunits.luout, true);
  EXPECT_EQ(ippool, 0);
  EXPECT_EQ(rsq, 0.0f);
  EXPECT_EQ(vinf, 1.0f);
  const std::string report = test::read_file("out.txt");
  EXPECT_NE(report.find(" *** pooled autoregression"), std::string::npos);
  EXPECT_EQ(report.find("akaike"), std::string::npos);
  EXPECT_EQ(report.find("nan"), std::string::npos);
}

// Both "n" and "N" print the report, while "y" suppresses file and screen output but still fits
// the model. The line numbers pin the layout, blank lines included.
TEST(Pool, ReportTablesAndTheSilentMode) {
  const auto x = as_float(armodel_ref().at("x"));
  for (const char* prt : {"n", "N", "y"}) {
    test::TempDir d;
    test::ScriptedConsole sc("");
    ASSERT_TRUE(channels().open(logunits.luout, "out.txt", OpenStatus::fresh));
    load_store({1901}, {x});
    icommands.clear();
    icommands(10, 1) = 2;
    commands.poolprt = prt;
    int ippool = -1;
    float phi[10], rsq, vinf;
    const int use[1] = {1};
    pool(tsi1, 1, 120, ippool, phi, rsq, use, vinf);
    channels().close(logunits.luout, true);
    EXPECT_EQ(ippool, 2);
    const auto lines = test::read_lines("out.txt");
    if (std::string(prt) == "y") {
      EXPECT_TRUE(lines.empty());
      EXPECT_TRUE(sc.screen().empty());
      continue;
    }
    EXPECT_NE(sc.screen().find("\n computing pooled autoregression\n"), std::string::npos);
    EXPECT_NE(sc.screen().find(" selected autoregression order:   2"), std::string::npos);
    ASSERT_GE(lines.size(), 40u);
    EXPECT_EQ(lines[1], " pooled autocorrelations:");
    EXPECT_EQ(lines[3], " lag     t= -1  t= -2  t= -3  t= -4  t= -5  t= -6  t= -7  t= -8  t= -9  t=-10");
    EXPECT_EQ(lines[8], " order   t= -1  t= -2  t= -3  t= -4  t= -5  t= -6  t= -7  t= -8  t= -9  t=-10");
    EXPECT_EQ(lines[9].substr(0, 7), "    1  ");
    EXPECT_EQ(lines[24], "      ar( 0)      ar( 1)      ar( 2)      ar( 3)      ar( 4)      ar( 5)  ");
    EXPECT_EQ(lines[27], "      ar( 6)      ar( 7)      ar( 8)      ar( 9)      ar(10)  ");
    EXPECT_EQ(lines[30], " selected autoregression order:   2");
    EXPECT_EQ(lines[32], " ar order selection criterion: ipp>0  constrained ar order selection = ipp");
    EXPECT_EQ(lines[38], " autoregression coefficients:");
    EXPECT_EQ(lines[40], "  t= -1   t= -2   t= -3   t= -4   t= -5   t= -6   t= -7   t= -8   t= -9   t=-10   ");
    const auto& phi2 = armodel_ref().at("phi2");
    // The first field is 7 wide and the later ones 8. The numbers come from R, so the printed
    // coefficients must agree with it to three decimals.
    EXPECT_EQ(lines[41], ff(phi2[0], 7, 3) + ff(phi2[1], 8, 3));
    EXPECT_EQ(lines[43].substr(0, 40), " r-squared due to pooled autoregression:");
    EXPECT_EQ(lines[44].substr(0, 40), " variance inflation from autoregression:");
    EXPECT_EQ(lines[46], " impulse response function weights for this ar ( 2) process out to order 50:");
    // psi(0) = 1, psi(1) = phi1, psi(2) = phi1^2 + phi2.
    EXPECT_EQ(lines[48].substr(0, 24), "  1.0000" + ff(phi[0], 8, 3) + ff(phi[0] * phi[0] + phi[1], 8, 3));
    EXPECT_EQ(lines.size(), 53u);
  }
}

// The fit of series 1 alone, kept in both, is the reference for two runs in which a second series
// must have no effect: once flagged out of use, once with a first year before the data set.
TEST(Pool, SeriesOutOfUseAndBeforeTheDataSet) {
  test::ScriptedConsole sc("\n");
  const auto x = as_float(armodel_ref().at("x"));
  load_store({1901, 1901}, {x, std::vector<float>(120, 5.0f)});
  icommands.clear();
  icommands(10, 1) = 1;
  commands.poolprt = "y";
  int ippool;
  float phi[10], rsq, vinf;
  PoolResult both, one;
  int use[2] = {1, 0};
  pool(tsi1, 2, 120, ippool, phi, rsq, use, vinf, &one);
  // A centred constant series would hold 0 here.
  EXPECT_EQ(tsi1.x(1, 2), 5.0f);  // not centred
  load_store({1901}, {x});
  use[0] = 1;
  pool(tsi1, 1, 120, ippool, phi, rsq, use, vinf, &both);
  EXPECT_FLOAT_EQ(one.r[1], both.r[1]);  // the flagged series takes no part
  // A series that starts before the data set: the message, and left out.
  load_store({1901, 1901}, {x, x});
  // Only the first year in the table changes; the data set still starts in 1901, hence 1890 - 1901
  // = -11 in the message, which appears even in silent mode.
  tsi1.itab(2, ify) = 1890;
  use[1] = 1;
  pool(tsi1, 2, 120, ippool, phi, rsq, use, vinf, &one);
  EXPECT_NE(sc.screen().find(" error in pool: iskp =  -11"), std::string::npos);
  EXPECT_FLOAT_EQ(one.r[1], both.r[1]);
}

}  // namespace
}  // namespace tobrik
