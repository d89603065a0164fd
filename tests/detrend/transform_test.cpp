// The series transformation: spread-versus-level pairs, the power, the
// transformed and mapped series of every type, batch types, series without
// a relation, and the report table. References: tests/ref/transform_refs.txt
// (R, tests/ref/make_transform_refs.R).
#include <gtest/gtest.h>

#include <cmath>

#include "detrend/trnfrm.h"
#include "fixture_store.h"

namespace tobrik {
namespace {

using test::rel_near;

const std::vector<float> A = {2.385f, 1.912f, 2.744f, 1.503f, 3.108f, 2.216f, 1.687f, 2.951f, 1.344f, 2.572f,
                              1.998f, 3.377f, 1.265f, 2.089f, 2.803f, 1.731f, 2.460f, 1.588f, 3.019f, 2.147f};

struct TypeRef {
  int T;
  double corr1, p, corr2, one_minus_b2;
  int itn;
  std::vector<double> z;
};
// R: make_transform_refs.R, rows T=1..5.
const TypeRef type_refs[] = {
    {1, 0.2133631, 0.2444133, -0.2746887, 2.0429231, 1,
     {2.628942, 2.153488, 2.930536, 1.635795, 3.198458, 2.470861, 1.884200, 3.086965, 1.395297, 2.791302,
      2.248121, 3.377000, 1.265000, 2.343919, 2.976293, 1.939580, 2.695539, 1.754121, 3.135966, 2.402824}},
    {2, 0.2133631, 0.2444133, -0.2401457, 1.9031517, 2,
     {2.611695, 2.133938, 2.918445, 1.623364, 3.193033, 2.452009, 1.866977, 3.078542, 1.390164, 2.776504,
      2.228407, 3.377000, 1.265000, 2.324367, 2.965208, 1.921644, 2.679201, 1.739075, 3.128823, 2.383529}},
    {3, 0.2133631, 0.2444133, -0.1851985, 1.6846534, 3,
     {2.585481, 2.102236, 2.900846, 1.601921, 3.185440, 2.422712, 1.838096, 3.066560, 1.381094, 2.754527,
      2.196835, 3.377000, 1.265000, 2.293452, 2.949181, 1.891768, 2.654603, 1.713458, 3.118733, 2.353263}},
    // Mode 2 (level = later value): the slope is slightly negative, p = 1.
    {4, -0.0045270, 1.0, -0.0045270, 1.0062238, 1000,
     {2.385, 1.912, 2.744, 1.503, 3.108, 2.216, 1.687, 2.951, 1.344, 2.572,
      1.998, 3.377, 1.265, 2.089, 2.803, 1.731, 2.460, 1.588, 3.019, 2.147}},
    {5, 0.2133631, 0.2444133, -0.1588211, 1.5885994, 244,
     {2.570360, 2.092187, 2.887347, 1.600089, 3.178200, 2.408500, 1.832602, 3.056088, 1.381145, 2.739656,
      2.185313, 3.377000, 1.265000, 2.280612, 2.936396, 1.885340, 2.639424, 1.710026, 3.109566, 2.339726}},
};

// Single precision through a log or power and a linear map: a few 1e-6
// relative; correlations of 19 log pairs: 1e-4 absolute.
constexpr double value_tol = 2e-6;
constexpr double corr_tol = 1e-4;

void set_options(int T, int iprint = 1) {
  icommands.clear();
  commands.clear();
  commands.batchmode = "n";
  icommands(3, 1) = T;
  icommands(17, 1) = iprint;
}

TEST(Mndf, PairsByModeAndMask) {
  const float x[5] = {1.0f, 3.0f, 2.0f, 2.0f, 0.5f};
  float lev[5], spr[5];
  int m = 0;
  mndf(x, 5, m, lev, spr, 1);  // levels 2, 2.5, 1.25 (the flat pair is dropped)
  ASSERT_EQ(m, 3);
  EXPECT_FLOAT_EQ(lev[0], std::log(2.0f));
  EXPECT_FLOAT_EQ(lev[1], std::log(2.5f));
  EXPECT_FLOAT_EQ(lev[2], std::log(1.25f));
  EXPECT_FLOAT_EQ(spr[2], std::log(1.5f));
  mndf(x, 5, m, lev, spr, 2);  // the later value: 3, 2, 0.5
  ASSERT_EQ(m, 3);
  EXPECT_FLOAT_EQ(lev[0], std::log(3.0f));
  EXPECT_FLOAT_EQ(lev[2], std::log(0.5f));
  const int mask[5] = {1, 1, 0, 1, 1};
  mndf1(x, mask, 5, m, lev, spr, 1);
  ASSERT_EQ(m, 2);
  EXPECT_FLOAT_EQ(lev[1], std::log(1.25f));
  mndf(x, 1, m, lev, spr, 1);
  EXPECT_EQ(m, 0);
}

TEST(TrnPower, ClampsAndFloor) {
  const struct {
    float b, p;
  } cases[] = {{0.97f, 0.0f}, {1.0f, 0.0f}, {1.4f, 0.0f}, {-0.3f, 1.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {0.9f, 0.1f}};
  for (const auto& c : cases) EXPECT_NEAR(trn_power(c.b), c.p, 1e-6) << c.b;
}

TEST(Trnfrm, EveryTypeAgainstR) {
  test::TempDir d;
  for (const TypeRef& ref : type_refs) {
    set_options(ref.T);
    test::put_store({{"110011", 1801, A}});
    test::open_report();
    test::ScriptedConsole sc("");
    trnfrm(tsi1, stats, tsi2);
    test::close_report();
    const auto z = test::series_values(1);
    ASSERT_EQ(z.size(), ref.z.size());
    for (std::size_t k = 0; k < z.size(); ++k) EXPECT_TRUE(rel_near(z[k], ref.z[k], value_tol)) << ref.T << " " << k;
    // The mapped series spans the untransformed range exactly.
    EXPECT_EQ(*std::min_element(z.begin(), z.end()), 1.265f);
    EXPECT_FLOAT_EQ(*std::max_element(z.begin(), z.end()), 3.377f);  // up to the rounding of the map
    EXPECT_NEAR(tsi2.crn(1, 2), ref.corr1, corr_tol) << ref.T;
    EXPECT_NEAR(tsi2.crn(1, 3), ref.p, corr_tol) << ref.T;
    EXPECT_NEAR(tsi2.crn(1, 5), ref.corr2, corr_tol) << ref.T;
    EXPECT_NEAR(tsi2.crn(1, 6), ref.one_minus_b2, corr_tol) << ref.T;
    EXPECT_EQ(tsi1.itab(1, itn), ref.itn) << ref.T;
  }
}

TEST(Trnfrm, BatchTypesZeroAndStoredPower) {
  test::TempDir d;
  set_options(5);
  commands.batchmode = "y";
  test::put_store({{"keep", 1801, A}, {"power", 1801, A}});
  tsi1.itab(1, itn) = 0;
  tsi1.itab(2, itn) = 470;  // a power of its own data, not 0.47
  test::open_report();
  test::ScriptedConsole sc("");
  trnfrm(tsi1, stats, tsi2);
  test::close_report();
  const auto kept = test::series_values(1), powered = test::series_values(2);
  for (std::size_t k = 0; k < A.size(); ++k) {
    EXPECT_EQ(kept[k], A[k]);
    EXPECT_TRUE(rel_near(powered[k], type_refs[4].z[k], value_tol)) << k;
  }
  EXPECT_EQ(tsi1.itab(1, itn), 0);
  EXPECT_EQ(tsi1.itab(2, itn), 470);
}

TEST(Trnfrm, NoRelationLeavesTheSeriesWithUndefinedStatistics) {
  test::TempDir d;
  const std::vector<float> flat(12, 1.75f);
  const std::vector<float> two = {1.5f, 2.5f};  // one pair only
  for (int T : {1, 4}) {
    set_options(T, 2);
    test::put_store({{"flat", 1900, flat}, {"two", 1905, two}});
    test::open_report();
    test::ScriptedConsole sc("");
    trnfrm(tsi1, stats, tsi2);
    const auto out = test::close_report();
    EXPECT_EQ(test::series_values(1), flat);
    EXPECT_EQ(test::series_values(2), two);
    for (int k : {1, 2})
      for (int c : {2, 3, 5, 6}) EXPECT_EQ(tsi2.crn(k, c), -99.0f) << T << " " << k << " " << c;
    EXPECT_EQ(tsi1.itab(1, itn), T);
    const std::string text = test::read_file("out.txt");
    EXPECT_NE(text.find("\n *** series flat not transformed: no spread-versus-level relation ***\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n *** series two not transformed: no spread-versus-level relation ***\n"),
              std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
  }
}

// A constant series has no spread (sdev, skew, kurt, ac(1) -99) and no
// spread-versus-level relation (corr1, corr2, power -99): the summary is
// that of series A alone in those columns, the R values of A's row
// (corr1 0.213, corr2 -0.275, power 0.244) in every row from the median on
// and in the arithmetic mean (was: the mean of 0.244 and -99, -49.378).
TEST(Trnfrm, SummaryLeavesUndefinedValuesOut) {
  test::TempDir d;
  set_options(1, 2);
  test::put_store({{"a", 1801, A}, {"flat", 1801, std::vector<float>(20, 1.75f)}});
  test::open_report();
  test::ScriptedConsole sc("");
  trnfrm(tsi1, stats, tsi2);
  const auto out = test::close_report();
  ASSERT_GE(out.size(), 9u);
  const std::size_t sum = out.size() - 9;
  ASSERT_EQ(out[sum + 1].substr(0, 15), " arith mean    ");
  const std::string tail = "  0.213  -0.275   0.244";
  for (std::size_t row : {1u, 3u, 5u, 6u, 7u, 8u}) EXPECT_EQ(out[sum + row].substr(58), tail) << out[sum + row];
  // The mean row's sdev is A's own (its report row), not averaged with -99.
  const auto a_row = [&] {
    for (const auto& l : out)
      if (l.rfind("     1  a       ", 0) == 0) return l;
    return std::string(80, ' ');
  }();
  EXPECT_EQ(out[sum + 1].substr(22, 7), a_row.substr(23, 7));
}

TEST(Trnfrm, ReportTableHeadingsAndRow) {
  test::TempDir d;
  set_options(1, 2);
  std::vector<test::SeriesSpec> ss;
  for (int i = 1; i <= 21; ++i) ss.push_back({"s" + std::to_string(i), 1801, A});
  test::put_store(ss);
  test::open_report();
  test::ScriptedConsole sc("");
  trnfrm(tsi1, stats, tsi2);
  const auto out = test::close_report();
  EXPECT_EQ(sc.lines()[1], " transform the individual tree-ring series");
  const std::string heading =
      " series   ident    mean   sdev    skew   kurt   sens  ac(1)  corr1   corr2  power";
  ASSERT_GE(out.size(), 30u);
  EXPECT_EQ(out[1], " |------------------ statistics of transformed tree-ring data ------------------|");
  EXPECT_EQ(out[3], std::string(60, ' ') + "spread vs level tests");
  EXPECT_EQ(out[4], heading);
  // corr1 0.213, corr2 -0.275, power 0.244 (R).
  EXPECT_EQ(out[5].substr(0, 16), "     1  s1      ");
  EXPECT_EQ(out[5].substr(59), "  0.213  -0.275  0.244");
  int blank_heading = 0;
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i] == heading && out[i - 1].empty()) ++blank_heading;
  EXPECT_EQ(blank_heading, 1);  // before series 20
  EXPECT_EQ(out[26].substr(0, 8), "    20  ");
  const std::size_t sum = out.size() - 9;
  EXPECT_EQ(out[sum - 3], " |------------- summary of transformed tree-ring series statistics -------------|");
  EXPECT_EQ(out[sum], std::string(15, ' ') + "   mean   sdev    skew   kurt   sens  ac(1)  corr1   corr2   power");
  EXPECT_EQ(out[sum + 1].substr(0, 15), " arith mean    ");
  EXPECT_EQ(out[sum + 1].substr(58), "  0.213  -0.275   0.244");
  EXPECT_EQ(out[sum + 8].substr(0, 15), " maximum value ");
}

}  // namespace
}  // namespace tobrik
