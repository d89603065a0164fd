// Per-series AR modelling: the order rules, batch ips, short and constant
// series, the tables, option 18, the coefficient store, the AR-outlier
// counts and the corrected-series file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blocks.h"
#include "chronology/armod.h"
#include "chronology/armodel_fixture.h"
#include "chronology/aroutliers.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include <algorithm>
#include <filesystem>
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::load_store;

std::vector<float> ar_series(int n, unsigned long seed, float a1 = 0.5f, float a2 = 0.0f) {
  test::Lcg g(seed);
  std::vector<float> x(n);
  float p1 = 0, p2 = 0;
  for (auto& v : x) {
    const float e = a1 * p1 + a2 * p2 + 0.2f * g.next();
    p2 = p1;
    p1 = e;
    v = 1.0f + e;
  }
  return x;
}

float arcoef[arcoef_rows * maxser];

struct ArRun {
  std::vector<std::string> report;
  std::string screen;
};

// armod over the store with a report file; options set by the caller.
ArRun run_armod(int ippool, const std::string& answers = "") {
  test::ScriptedConsole sc(answers);
  EXPECT_TRUE(channels().open(logunits.luout, "out.txt", OpenStatus::fresh));
  armod(arcoef, ippool);
  channels().close(logunits.luout, true);
  return {test::read_lines("out.txt"), sc.screen()};
}

void options(int type, int o11, int print = 2) {
  icommands.clear();
  commands.clear();
  commands.fname = fixlen("oak.rwl", 60);
  icommands(9, 1) = type;
  icommands(9, 2) = 2;
  icommands(11, 1) = o11;
  icommands(17, 1) = print;
  icommands(12, 1) = 2;
}

const float* coefs(int i) { return arcoef + (i - 1) * arcoef_rows; }

int find(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(Armod, PooledOrderZeroGivesTheSeriesLessTheirMeansPlusOne) {
  test::TempDir d;
  options(1, 0);
  const auto a = ar_series(50, 1), b = ar_series(70, 2);
  load_store({1900, 1920}, {a, b});
  const ArRun r = run_armod(0);
  double ma = 0;
  for (float v : a) ma += v;
  ma /= 50;
  for (int t = 0; t < 50; ++t) EXPECT_NEAR(tsi1.x(t + 1, 1), a[t] - ma + 1.0, 1e-5);
  EXPECT_EQ(tsi1.x(1, 2), missing);  // before the second series
  EXPECT_EQ(coefs(1)[11], 0.0f);
  EXPECT_EQ(coefs(2)[11], 0.0f);
  // Rows: order 0 and rsq only; the summary has the order and rsq columns only.
  const int h = find(r.report, "series    ident    order");
  ASSERT_GE(h, 0);
  EXPECT_EQ(r.report[h + 1].size(), std::string("     ").size() + 5 + 3 + 8 + 6 + 2 + 8);
  const int s = find(r.report, "   arithmetic mean  ");
  ASSERT_GE(s, 0);
  EXPECT_EQ(r.report[s].size(), 24u + 3 + 2 + 8);
  EXPECT_EQ(r.report[s].substr(0, 27), "   arithmetic mean        0");
}

TEST(Armod, SelectedAndFixedOrdersAndTheirTables) {
  test::TempDir d;
  options(1, -1);
  std::vector<std::vector<float>> v = {ar_series(300, 1, 0.0f), ar_series(300, 2, 0.7f), ar_series(300, 3, 0.5f, 0.3f)};
  load_store({1700, 1700, 1700}, v);
  ArRun r = run_armod(1);
  int sum = 0;
  for (int i = 1; i <= 3; ++i) {
    const int ord = static_cast<int>(coefs(i)[11]);
    EXPECT_GE(ord, 0);
    EXPECT_LE(ord, 10);
    sum += ord;
    for (int k = ord + 1; k <= 10; ++k) EXPECT_EQ(coefs(i)[k - 1], 0.0f);
    EXPECT_EQ(tsi1.itab(i, ips), -1);
  }
  EXPECT_NE(coefs(2)[11], 0.0f);
  // The summary's mean row rounds the mean order.
  const int s = find(r.report, "   arithmetic mean  ");
  const float rsq = (coefs(1)[10] + coefs(2)[10] + coefs(3)[10]) / 3;
  EXPECT_EQ(r.report[s], "   arithmetic mean      " + fi(static_cast<int>(sum / 3.0f + 0.5f), 3) + "  " + ff(rsq, 8, 3));
  EXPECT_EQ(r.report[s - 1], "                        order     rsq");

  // Option 11 = 7: second lines of lags 6 and 7 in the table and the summary.
  options(1, 7);
  load_store({1700, 1700, 1700}, v);
  r = run_armod(1);
  const int h = find(r.report, "series    ident    order");
  EXPECT_EQ(r.report[h + 1].substr(0, 37), "         1   S1           7  " + ff(coefs(1)[10], 8, 3));
  EXPECT_EQ(r.report[h + 2], std::string(37, ' ') + ff(coefs(1)[5], 8, 3) + ff(coefs(1)[6], 8, 3));
  const int m = find(r.report, "   arithmetic mean  ");
  EXPECT_EQ(r.report[m + 1].substr(0, 38), std::string(38, ' '));
  EXPECT_EQ(r.report[m + 1].size(), 38u + 16);
}

TEST(Armod, BatchModeFollowsEachSeriesIps) {
  test::TempDir d;
  options(1, 2);
  commands.batchmode = "y";
  std::vector<std::vector<float>> v = {ar_series(200, 4, 0.6f), ar_series(200, 5, 0.6f), ar_series(200, 6, 0.6f)};
  load_store({1800, 1800, 1800}, v);
  tsi1.itab(1, ips) = 0;
  tsi1.itab(2, ips) = -1;
  tsi1.itab(3, ips) = 3;
  run_armod(4);
  EXPECT_EQ(coefs(1)[11], 4.0f);  // the pooled order
  EXPECT_EQ(coefs(3)[11], 3.0f);
  EXPECT_EQ(tsi1.itab(1, ips), 0);
  EXPECT_EQ(tsi1.itab(2, ips), -1);
  EXPECT_EQ(tsi1.itab(3, ips), 3);
  // A lag above a series' order counts as 0 in the summary (not an earlier fit's value).
  for (int k = 4; k <= 10; ++k) EXPECT_EQ(coefs(3)[k - 1], 0.0f);
}

TEST(Armod, ShortConstantAndSingleSeries) {
  test::TempDir d;
  options(2, 5);
  icommands(18, 1) = 0;
  load_store({1900, 1900, 1900}, {{1.0f, 1.2f, 0.9f}, std::vector<float>(30, 1.0f), ar_series(7, 9)});
  const ArRun r = run_armod(0);
  EXPECT_EQ(coefs(1)[11], 0.0f);
  EXPECT_EQ(coefs(2)[11], 0.0f);
  EXPECT_EQ(coefs(3)[11], 3.0f);  // 7 values allow orders up to 3
  EXPECT_NE(r.screen.find(" *** series S1      : 3 values are too few for an ar fit; order 0"), std::string::npos);
  EXPECT_NE(r.screen.find(" *** series S2      : 30 values without variance for an ar fit; order 0"),
            std::string::npos);
  EXPECT_NE(r.screen.find(" *** series S3      : 7 values allow ar orders up to 3 only"), std::string::npos);
  EXPECT_GE(find(r.report, " *** series S3"), 0);
  const float short3[3] = {1.0f, 1.2f, 0.9f};
  for (int t = 1; t <= 3; ++t) EXPECT_NEAR(tsi1.x(t, 1), short3[t - 1] - 31.0f / 30 + 1, 1e-5);
  for (int t = 1; t <= 30; ++t) EXPECT_EQ(tsi1.x(t, 2), 1.0f);
  EXPECT_EQ(icommands(18, 1), 0);  // put back

  // One series: the prewhitened summary shows -99 as its standard deviation,
  // the coefficient summary 0.
  options(1, 1);
  load_store({1900}, {ar_series(80, 3)});
  const ArRun one = run_armod(0);
  const int c = find(one.report, "   standard deviation");
  EXPECT_EQ(one.report[c].substr(24, 13), "  0     0.000");
  const int p = find(one.report, " summary of prewhitened");
  const int sd = find(std::vector<std::string>(one.report.begin() + p, one.report.end()), " standard deviation");
  EXPECT_EQ(one.report[p + sd].substr(32, 20), " -99 -99.000 -99.000");
}

TEST(Armod, OutlierCountsAndFractions) {
  // Three negative and one positive outlier in a year covered by 8 series.
  std::vector<std::vector<float>> dif(8, std::vector<float>(10, 1.0f));
  dif[0][4] = dif[1][4] = dif[2][4] = 0.5f;
  dif[3][4] = 1.5f;
  dif[4][4] = 1.19f;  // within 0.2 of the mean: not counted
  load_store(std::vector<int>(8, 1950), std::vector<std::vector<float>>(8, std::vector<float>(10, 1.0f)));
  for (int k = 1; k <= 10; ++k) tsi2.crn(k, 13) = tsi2.crn(k, 14) = 0.0f;
  for (int k = 1; k <= 10; ++k) tsi2.crn(k, 1) = missing;  // no chronology built (option 12 = 0)
  for (auto& s : dif) {
    EXPECT_EQ(ar_outlier_count(s.data(), 10), s[4] == 1.0f ? 0 : 1);
    ar_outlier_years(s.data(), 10, 1);
  }
  EXPECT_EQ(tsi2.crn(5, 13), -3.0f);
  EXPECT_EQ(tsi2.crn(5, 14), 1.0f);
  ar_outlier_fractions(10);
  EXPECT_FLOAT_EQ(tsi2.crn(5, 15), -0.375f);
  EXPECT_FLOAT_EQ(tsi2.crn(5, 16), 0.125f);
  EXPECT_EQ(tsi2.crn(1, 15), 0.0f);
  // A series within 0.1 of 1 everywhere becomes 1.0 and counts nothing.
  std::vector<float> quiet = {1.05f, 0.95f, 1.0f};
  EXPECT_EQ(ar_outlier_count(quiet.data(), 3), 0);
  for (float v : quiet) EXPECT_EQ(v, 1.0f);

  EXPECT_EQ(no_outliers_name(fixlen("oak.txt", 60)), "oak_no_outliers.txt");
  EXPECT_EQ(no_outliers_name(fixlen("oak.rwl", 60)), "oak.rwl_no_outliers.txt");
  EXPECT_EQ(ar_outlier_title(" AutoRegressive outliers >", 2.58f).substr(0, 36), " AutoRegressive outliers >2.58 sigma");
}

TEST(Armod, Type3KeepsFullPrecisionAndWritesTheCorrectedSeries) {
  test::TempDir d;
  std::vector<std::vector<float>> v = {ar_series(120, 11, 0.6f), ar_series(100, 12, 0.6f)};
  v[0][60] += 2.0f;
  v[1][30] += 3.0f;
  for (int type : {2, 3}) {
    options(type, 1);
    icommands(18, 1) = 0;
    load_store({1801, 1821}, v);
    for (int i = 1; i <= 2; ++i) tsi1.itab(i, ics) = 1;
    const ArRun r = run_armod(1);
    (void)r;
    // The residual of the big value keeps all its digits (not 9999.9999 or 4 decimals).
    // Type 2 keeps it in the residuals, type 3 takes it out.
    if (type == 2) EXPECT_GT(tsi1.x(51, 2), 2.5f);
    else EXPECT_LT(tsi1.x(51, 2), 2.0f);
    EXPECT_NE(std::fmod(tsi1.x(51, 2) * 1e4f, 1.0f), 0.0f);
    EXPECT_EQ(tsi1.x(20, 2), missing);
    EXPECT_EQ(std::filesystem::exists("oak.rwl_no_outliers.txt"), type == 3);
    EXPECT_EQ(icommands(18, 1), 0);
    // Outlier counts: the pulse year of series 1 counts as positive.
    EXPECT_EQ(tsi2.crn(61, 14), 1.0f);
  }
  const auto lines = test::read_lines("oak.rwl_no_outliers.txt");
  ASSERT_GE(lines.size(), 5u);
  // Format 1 (option 18 was 0) with the three header lines first, tag out.
  EXPECT_EQ(lines[3].substr(0, 12), "S1      1801");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 3), "out");
}

}  // namespace
}  // namespace tobrik
