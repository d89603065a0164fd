// Running rbar and EPS: window placement, the window correlations against a
// plain pairwise version, the report and the real-data reference tables
// (tests/analysis/reference/rbar_ref.R).
#include "analysis/runr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/fixture.h"
#include "platform/channels.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::load_store;
using test::noise;
using test::rel_near;

struct RunOut {
  std::vector<std::string> report, console;
};

// Runs runr with window L and overlap V on the store.
RunOut run(RrSeg& seg, int L, int V, int workers = 0) {
  test::ScriptedConsole sc("");
  icommands(16, 1) = L;
  icommands(16, 2) = V;
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  const int nyears = tsi1.itab(tsi1.nc + 1, ily) - tsi1.itab(tsi1.nc + 1, ify) + 1;
  runr(tsi1, nyears, seg, workers);
  channels().close(logunits.luout);
  return {test::read_lines("out.txt"), sc.lines()};
}

std::vector<float> mid_years(const RrSeg& seg) {
  std::vector<float> v;
  for (int r = 1; r <= seg.nwin; ++r) v.push_back(seg(r, rr_year));
  return v;
}

RrSeg& table() {
  static RrSeg seg;
  return seg;
}

TEST(Runr, WindowStartsFromTheDecadeBase) {
  struct Case {
    int first, last, L, V;
    std::vector<float> mids;
  };
  const Case cases[] = {
      // F 1650, L 50, V 25, Ld 1800: candidates 1650, 1685, 1710, ..., 1810;
      // the last three end after 1800.
      {1650, 1800, 50, 25, {1675, 1710, 1735, 1760}},
      // Decade base of negative first years: -15 -> -10, -20 -> -20.
      {-15, 30, 20, 10, {-5, 10, 20}},
      {-20, 30, 20, 10, {-10, 0, 10, 20}},
      // A step of 0 or less forms no window.
      {1650, 1800, 30, 30, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    test::TempDir dir;
    const int n = c.last - c.first + 1;
    load_store({{"A", c.first, noise(1, n, 1)}, {"B", c.first, noise(2, n, 1)}, {"C", c.first, noise(3, n, 1)}});
    const RunOut out = run(table(), c.L, c.V);
    EXPECT_EQ(mid_years(table()), c.mids);
    EXPECT_EQ(out.console.back(), " segments calculated:" + fi(static_cast<long long>(c.mids.size()), 5));
  }
}

TEST(Runr, WindowsWithOnePairNoPairAndNoVariance) {
  test::TempDir dir;
  // 1700-1799, window 20, overlap 0: windows start 1700, then from the
  // decade base 1710 + 20: 1730, 1750, 1770. A and B cover 1700-1754, C
  // 1750-1799, D 1700-1799 but holds one value from 1770 on.
  auto d = noise(4, 100, 1);
  for (int t = 70; t < 100; ++t) d[t] = 1.5f;
  load_store({{"A", 1700, noise(1, 55, 1)}, {"B", 1700, noise(2, 55, 1)},
              {"C", 1750, noise(3, 50, 1)}, {"D", 1700, d}});
  const RunOut out = run(table(), 20, 0);
  // 1700 and 1730: A, B, D (3 pairs); 1750: C and D (1 pair); 1770: C and
  // the constant D, no pair: the window is gone.
  ASSERT_EQ(mid_years(table()), (std::vector<float>{1710, 1740, 1760}));
  EXPECT_EQ(table()(1, rr_corrs), 3);
  EXPECT_EQ(table()(3, rr_corrs), 1);
  EXPECT_EQ(table()(3, rr_sdev), 0);
  EXPECT_EQ(table()(3, rr_serr), 0);
  EXPECT_TRUE(rel_near(table()(3, rr_rbar), test::plain_r(tsi1.column(3) + 50, tsi1.column(4) + 50, 20), 1e-6));
  // nss counts every value in the window: 1750-1769 holds 5 values of A and
  // of B besides the 20 of C and D.
  EXPECT_EQ(table()(3, rr_nss), 2.5f);
  EXPECT_EQ(table()(1, rr_nss), 3.0f);
  // The 1770 window had its one pair left out.
  EXPECT_EQ(out.report.back(), "   *** pairs left out (series without variance):        1");
  EXPECT_EQ(out.console.back(), " *** pairs left out (series without variance):        1");
}

TEST(Runr, OneYearWindowStoresNothing) {
  test::TempDir dir;
  load_store({{"A", 1, noise(1, 10)}, {"B", 1, noise(2, 10)}});
  const RunOut out = run(table(), 1, 0);
  EXPECT_EQ(table().nwin, 0);
  EXPECT_EQ(out.console[2], " segments calculated:    0");
}

TEST(Runr, EpsOfPerfectlyOpposedPairIsUndefined) {
  // Two series with r = -1: (1 - rbar)/nss + rbar = 2/2 - 1 = 0.
  test::TempDir dir;
  auto a = noise(5, 40);
  std::vector<float> b(a);
  for (auto& v : b) v = 2.0f - v;
  load_store({{"A", 1, a}, {"B", 1, b}});
  run(table(), 20, 10);
  ASSERT_GT(table().nwin, 0);
  for (int r = 1; r <= table().nwin; ++r) {
    EXPECT_NEAR(table()(r, rr_rbar), -1.0f, 1e-6);
    EXPECT_EQ(table()(r, rr_eps), -99.9f);
  }
}

// The eps row of the report.
std::string eps_row(const RunOut& out) {
  for (const auto& l : out.report)
    if (l.rfind("    eps ", 0) == 0) return l;
  return "";
}

// Nine series of one shape and nine of its mirror image from year 21 on:
// over years 1-20 every correlation is +1 (eps 1), over 30-49 every one is
// +1 or -1, rbar = (72 - 81)/153 = -1/17 = -1/(nss - 1) with nss = 18, so
// (1 - rbar)/nss + rbar = 0 and eps has no value. In single precision the
// denominator comes out as a few 1e-9, not 0: without the rounding test
// the quotient was about -1.6e7 and the table showed asterisks. The code
// reads as a number of its own, -99.9 after blanks; before the mend it
// filled its field as -99.900 and touched the value before it.
TEST(Runr, EpsWhereRbarIsMinusOneOverNssLessOneIsUndefined) {
  test::TempDir dir;
  const auto a = noise(11, 60);
  std::vector<test::SeriesDef> defs;
  for (int k = 0; k < 18; ++k) {
    std::vector<float> v(a);
    if (k % 2)
      for (std::size_t t = 20; t < v.size(); ++t) v[t] = 2.0f - v[t];
    defs.push_back({"S" + std::to_string(k + 1), 1, v});
  }
  load_store(defs);
  const RunOut out = run(table(), 20, 0);
  ASSERT_EQ(table().nwin, 2);
  EXPECT_EQ(table()(1, rr_eps), 1.0f);
  EXPECT_NEAR(table()(2, rr_rbar), -1.0 / 17.0, 1e-6);
  EXPECT_EQ(table()(2, rr_nss), 18.0f);
  EXPECT_EQ(table()(2, rr_eps), -99.9f);
  EXPECT_EQ(eps_row(out), "    eps   1.000  -99.9");
}

// Two nearly opposed series: r close to -1 but its denominator 1 + r well
// above rounding, so eps = 2r/(1 + r) is defined and of some hundreds, too
// wide for the 7-column field: it stands in full after a blank instead of
// asterisks. Expected value from r in double precision.
TEST(Runr, EpsTooWideForItsFieldStandsInFull) {
  test::TempDir dir;
  const auto a = noise(5, 20), e = noise(6, 20);
  std::vector<float> b(a);
  for (std::size_t t = 0; t < b.size(); ++t) b[t] = 2.0f - a[t] + 0.1f * (e[t] - 1.0f);
  double ma = 0, mb = 0;
  for (std::size_t t = 0; t < a.size(); ++t) ma += a[t] / 20.0, mb += b[t] / 20.0;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t t = 0; t < a.size(); ++t) {
    sab += (a[t] - ma) * (b[t] - mb);
    saa += (a[t] - ma) * (a[t] - ma);
    sbb += (b[t] - mb) * (b[t] - mb);
  }
  const double r = sab / std::sqrt(saa * sbb), eps = 2 * r / (1 + r);
  ASSERT_LT(eps, -100.0);  // the case needs a value wider than 7 columns
  ASSERT_GT(1 + r, 1e-4);  // and a denominator well above rounding
  load_store({{"A", 1, a}, {"B", 1, b}});
  const RunOut out = run(table(), 20, 0);
  ASSERT_EQ(table().nwin, 1);
  const std::string row = eps_row(out);
  EXPECT_EQ(row.find('*'), std::string::npos) << row;
  ASSERT_EQ(row.substr(0, 9), "    eps  ");
  const auto v = test::numbers(row, 1);
  ASSERT_EQ(v.size(), 1u) << row;
  EXPECT_TRUE(rel_near(v[0], eps, 1e-3)) << row;  // rbar and eps are formed in single precision
}

TEST(Runr, FiftyWindowsGiveTheTableFiftyOneTheCountLine) {
    // Window 20, overlap 10 from 1000: windows start 1000, 1020, 1030, ...;
  // the 50th starts in 1500 and ends in 1519.
  for (int last : {1519, 1529}) {
    test::TempDir dir;
    const int n = last - 1000 + 1;
    load_store({{"A", 1000, noise(1, n, 1)}, {"B", 1000, noise(2, n, 1)}});
    const RunOut out = run(table(), 20, 10);
    if (last == 1519) {
      ASSERT_EQ(table().nwin, 50);
      // Heading (2 lines) and five blocks of 8 lines.
      EXPECT_EQ(out.report.size(), 2u + 5u * 8u);
      EXPECT_EQ(out.report[3], "    year   1010.  1030.  1040.  1050.  1060.  1070.  1080.  1090.  1100.  1110.");
      EXPECT_EQ(out.report[4], "    corr      1.     1.     1.     1.     1.     1.     1.     1.     1.     1.");
    } else {
      ASSERT_EQ(table().nwin, 51);
      EXPECT_EQ(out.report.size(), 4u);
      EXPECT_EQ(out.report[3], "              51 running rbar segments calculated and stored in file");
    }
    EXPECT_EQ(out.report[1], " |--------------------------- running rbar statistics --------------------------|");
  }
}

// Both ways of summing the correlations (short windows of many series, long
// windows of few) against one correlation per pair, and the same table
// whatever the number of threads.
TEST(Runr, AgreesWithPlainPairwiseWindows) {
  test::TempDir dir;
  std::mt19937 g(99);
  std::vector<test::SeriesDef> defs;
  for (int k = 0; k < 120; ++k) {
    const int first = 1500 + static_cast<int>(g() % 150);
    const int len = 40 + static_cast<int>(g() % 300);
    defs.push_back({"W" + std::to_string(k), first, noise(500 + k, len, 0.7)});
  }
  defs[5].values.assign(defs[5].values.size(), 2.0f);
  load_store(defs);
  for (int L : {30, 150}) {
    SCOPED_TRACE(L);
    RrSeg one, many;
    run(one, L, L / 2, 1);
    run(many, L, L / 2, 16);
    ASSERT_GE(one.nwin, 3);
    EXPECT_EQ(std::memcmp(one.cells, many.cells, sizeof one.cells), 0);
    EXPECT_EQ(one.nwin, many.nwin);
    for (int r = 1; r <= one.nwin; ++r) {
      const int wfirst = static_cast<int>(one(r, rr_year)) - L / 2;
      const test::PlainWindow p = test::plain_window(wfirst, L);
      ASSERT_EQ(one(r, rr_corrs), p.ncorr);
      const double m = p.s1 / p.ncorr;
      EXPECT_NEAR(one(r, rr_rbar), m, 1e-6);
      if (p.ncorr > 1) {
        const double rb = static_cast<float>(m);
        EXPECT_NEAR(one(r, rr_sdev), std::sqrt(std::max(0.0, (p.s2 - p.ncorr * rb * rb) / (p.ncorr - 1))), 1e-6);
      }
    }
  }
}

// ------------------------------------------------------------ real data

TEST(RunrRealData, MatchesIndependentReference) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl", "ca533.rwl", "nm580.rwl");
  struct Case {
    const char* file;
    int windows;
  };
  for (const Case c : {Case{"co021", 29}, Case{"ca533", 50}, Case{"nm580", 79}}) {
    SCOPED_TRACE(c.file);
    test::TempDir dir;
    ASSERT_TRUE(test::read_tucson(rwl + "/" + c.file + ".rwl"));
    const RunOut out = run(table(), 50, 25);
    const auto ref = test::read_lines(std::string(TOBRIK_SOURCE_DIR) + "/tests/analysis/reference/runr_" +
                                      c.file + ".csv");
    ASSERT_EQ(table().nwin, c.windows);
    ASSERT_EQ(ref.size(), static_cast<std::size_t>(c.windows) + 1);
    for (int r = 1; r <= c.windows; ++r) {
      std::vector<double> f;
      std::stringstream s(ref[r]);
      for (std::string item; std::getline(s, item, ',');) f.push_back(std::stod(item));
      for (int col = 1; col <= 7; ++col) {
        // Single-precision values: a few 1e-6; 1e-5 absolute on values of order 1.
        EXPECT_NEAR(table()(r, col), f[col - 1], col <= 2 ? 0 : 1e-5) << "row " << r << " column " << col;
      }
    }
    if (c.windows > 50) {
      EXPECT_EQ(out.report.back(), "              79 running rbar segments calculated and stored in file");
    } else {
      EXPECT_EQ(out.report.size(), 2u + ((c.windows + 9) / 10) * 8u);
    }
  }
}

TEST(RunrRealData, Co021ReportBlocks) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl");
  test::TempDir dir;
  ASSERT_TRUE(test::read_tucson(rwl + "/co021.rwl"));
  const RunOut out = run(table(), 50, 25);
  const std::vector<std::string> console = {" window length:         50", " window overlap:        25",
                                            " segments calculated:   29"};
  EXPECT_EQ(out.console, console);
  // Blocks of 10, 10 and 9 windows.
  ASSERT_EQ(out.report.size(), 26u);
  EXPECT_EQ(out.report[3].substr(0, 23), "    year   1230.  1255.");
  EXPECT_EQ(out.report[5].substr(0, 22), "    rbar  0.691  0.584");
  EXPECT_EQ(out.report[8].substr(0, 22), "    eps   0.914  0.927");
  EXPECT_EQ(out.report[9].substr(0, 22), "    nss     4.7    9.1");
  EXPECT_EQ(out.report[11].size(), 9u + 10u * 7u);  // second block: year line of 10 windows
  EXPECT_EQ(out.report[19].size(), 9u + 9u * 7u);   // third block: 9 windows
  EXPECT_EQ(out.report[25].size(), 8u + 9u * 7u);   // its nss line
}

}  // namespace
}  // namespace tobrik
