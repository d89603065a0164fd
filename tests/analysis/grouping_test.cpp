// Tree grouping by the mask, and the within- and between-tree tables.
#include "analysis/grouping.h"

#include <gtest/gtest.h>

#include "analysis/fixture.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::load_store;
using test::noise;

std::vector<int> groups() {
  std::vector<int> g;
  for (int k = 1; k <= tsi1.nc; ++k) g.push_back(tsi1.itab(k, cpa));
  return g;
}

TEST(Stc, NumbersTreesByTheMaskCounts) {
  struct Case {
    const char* mask;
    std::vector<std::string> ids;
    std::vector<int> trees;
  };
  const Case cases[] = {
      {"SSSTTCC ", {"ABC01A", "ABC01B", "ABC02A"}, {1, 1, 2}},
      {"TTSSSCC ", {"ABC01A", "ABC01B", "ABC02A"}, {1, 1, 2}},  // only the counts matter
      {"        ", {"ABC01A", "XYZ07B", "ABC02A"}, {1, 1, 1}},  // no site, no tree: one tree
      {"sssttcc ", {"ABC02A", "ABD01A", "ABC01A", "ABC02B"}, {1, 2, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<test::SeriesDef> defs;
    for (const auto& id : c.ids) defs.push_back({id, 1900, noise(1, 30)});
    load_store(defs);
    stc(tsi1, c.mask);
    EXPECT_EQ(groups(), c.trees);
  }
}

struct Tables {
  WithinTree wt;
  BetweenTree bt;
  std::vector<std::string> report;
};

Tables run_tables(int p1, int p2, const PairCorr& corr = {}) {
  test::TempDir dir;
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  Tables t;
  t.wt = wtcpa(tsi1, p1, p2, logunits.luout, corr);
  t.bt = btcpa(tsi1, p1, p2, logunits.luout, corr);
  channels().close(logunits.luout);
  t.report = test::read_lines("out.txt");
  return t;
}

TEST(WithinBetween, PairsByTreeAndEffectiveCores) {
  // Trees 1, 2 and 4 with 2, 1 and 3 cores in the period; tree 3's only
  // series misses the period; one more core of tree 1 is excluded.
  load_store({{"AAA01A", 1900, noise(1, 60, 1)},
              {"AAA01B", 1900, noise(2, 60, 1)},
              {"AAA02A", 1900, noise(3, 60, 1)},
              {"AAA03A", 1930, noise(4, 30, 1)},
              {"AAA04A", 1900, noise(5, 60, 1)},
              {"AAA04B", 1900, noise(6, 60, 1)},
              {"AAA04C", 1900, noise(7, 60, 1)},
              {"AAA01C", 1940, noise(8, 20, 1)}});
  stc(tsi1, "SSSTTCC ");
  tsi1.itab(4, cpa) = 0;
  tsi1.itab(8, cpa) = 0;
  const Tables t = run_tables(1901, 1950);
  EXPECT_EQ(t.wt.ntrees, 3);
  EXPECT_EQ(t.wt.nwt, 1 + 3);
  EXPECT_NEAR(t.wt.ceff, 3.0 / (1.0 / 2 + 1 + 1.0 / 3), 5e-7);  // 1.636
  EXPECT_EQ(t.bt.nbt, 2 * 1 + 2 * 3 + 1 * 3);
  // The within-tree mean from the documented walk, one correlation a pair.
  const int row = 1901 - 1900;
  auto r = [&](int i, int j) { return test::plain_r(tsi1.column(i) + row, tsi1.column(j) + row, 50); };
  const double within = (double(r(1, 2)) + r(5, 6) + r(5, 7) + r(6, 7)) / 4;
  EXPECT_NEAR(t.wt.rwt, within, 1e-6);
  // Correlations handed in give the same tables.
  const Tables t2 = run_tables(1901, 1950, [&](int i, int j) { return r(i, j); });
  EXPECT_EQ(t2.report, t.report);
}

TEST(WithinBetween, NoPairsAndExactOnes) {
  // One tree of identical cores: within-tree rbar 1 with no spread; no
  // between-tree pairs.
  const auto v = noise(9, 40);
  load_store({{"ABC01A", 1900, v}, {"ABC01B", 1900, v}, {"ABC01C", 1900, v}});
  stc(tsi1, "SSSTTCC ");
  Tables t = run_tables(1900, 1939);
  EXPECT_EQ(t.wt.nwt, 3);
  EXPECT_EQ(t.wt.rwt, 1.0f);
  EXPECT_EQ(t.wt.sdwt, 0.0f);
  EXPECT_EQ(t.bt.nbt, 0);
  EXPECT_EQ(t.report.back(), "                            no between-tree series found");
  // Every core its own tree: no within-tree pairs, ceff = nc.
  load_store({{"ABC01A", 1900, noise(1, 40)}, {"ABC02A", 1900, noise(2, 40)}});
  stc(tsi1, "SSSTTCC ");
  t = run_tables(1900, 1939);
  EXPECT_EQ(t.wt.nwt, 0);
  EXPECT_EQ(t.wt.ceff, 2.0f);
  EXPECT_EQ(t.report[3], "                             no within-tree series found");
  EXPECT_EQ(t.bt.nbt, 1);
}

}  // namespace
}  // namespace tobrik
