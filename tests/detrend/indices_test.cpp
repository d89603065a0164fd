// Index formation and the per-series statistics report.
#include <cmath>
#include <vector>

#include "detrend/curve.h"
#include "detrend/indices.h"
#include "detrend/oracle.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "support/testutil.h"
#include "tlimits.h"

namespace tobrik {
namespace {

using test::oracle;
using test::rel_near;

double mean_of(const float* v, int n) {
  double m = 0;
  for (int i = 0; i < n; ++i) m += v[i];
  return m / n;
}
double sd_of(const float* v, int n) {
  const double m = mean_of(v, n);
  double s = 0;
  for (int i = 0; i < n; ++i) s += (v[i] - m) * (v[i] - m);
  return std::sqrt(s / (n - 1));
}

TEST(Calind, RatiosAndRescaledDifferences) {
  float y[3] = {2, 4, 6};
  const float g[3] = {1, 2, 3};
  calind(y, g, 3, 1, maxlen);
  EXPECT_EQ(std::vector<float>(y, y + 3), (std::vector<float>{2, 2, 2}));

  // Mode 2: the differences get the mean and spread of the ratios.
  const int n = 50;
  std::vector<float> v(n), c(n), r(n);
  for (int t = 0; t < n; ++t) {
    c[t] = 2.0f * std::exp(-0.04f * t) + 0.6f;
    v[t] = c[t] + 0.3f * std::sin(1.3f * t) + 0.05f * t * std::cos(0.7f * t) / n;
    r[t] = v[t] / c[t];
  }
  calind(v.data(), c.data(), n, 2, maxlen);
  EXPECT_TRUE(rel_near(mean_of(v.data(), n), mean_of(r.data(), n), 1e-5));
  EXPECT_TRUE(rel_near(sd_of(v.data(), n), sd_of(r.data(), n), 1e-5));
}

TEST(Calind, DifferencesWithoutSpreadTakeTheRatioMean) {
  // y proportional to its curve: the ratios have no spread, so the
  // differences cannot be given one (the undefined -99 would turn them
  // upside down and a hundred times larger).
  std::vector<float> v(20), c(20);
  for (int t = 0; t < 20; ++t) {
    c[t] = 1.0f + 0.125f * t;
    v[t] = 2.0f * c[t];
  }
  calind(v.data(), c.data(), 20, 2, maxlen);
  for (float x : v) EXPECT_EQ(x, 2.0f);
}

TEST(Calind, ExactLinePlusOrthogonalPattern) {
  // A line plus a pattern orthogonal to 1 and t: option 4 recovers the line
  // exactly, and the ratio indices are 1 + pattern/line.
  const int n = 8;
  const float pattern[n] = {0.1f, -0.1f, -0.1f, 0.1f, 0.1f, -0.1f, -0.1f, 0.1f};  // sums of p and t p are 0
  std::vector<float> y(maxlen), curve(maxlen), w1(maxlen), w2(maxlen);
  for (int t = 1; t <= n; ++t) y[t - 1] = 3.0f - 0.25f * t + pattern[t - 1];
  float coef[7];
  int nn = n, option = 4, param = 0;
  detrend1(y.data(), curve.data(), w1.data(), w2.data(), nn, nn, coef, option, maxlen, maxser, param, 1);
  EXPECT_TRUE(rel_near(coef[2], -0.25, 1e-6));
  EXPECT_TRUE(rel_near(coef[4], 3.0, 1e-6));
  calind(y.data(), curve.data(), n, 1, maxlen);
  for (int t = 1; t <= n; ++t) EXPECT_NEAR(y[t - 1], 1.0 + pattern[t - 1] / (3.0 - 0.25 * t), 5e-5) << t;
}

// A small store: leading dimensions 10 (years), 10 (series), 12 (itab rows).
struct Store {
  static constexpr int ml = 10, ms = 10;
  std::vector<float> x = std::vector<float>(ml * ms, missing);
  std::vector<float> stats = std::vector<float>(ms * 7, 0.0f);
  std::vector<std::int32_t> itab = std::vector<std::int32_t>((ms + 2) * 10, 0);
  std::vector<std::string> ident = std::vector<std::string>(ms, std::string(8, ' '));
  int nc = 0;
  void add(const std::string& id, int first, const std::vector<float>& v, int data_first) {
    ++nc;
    ident[nc - 1] = fixlen(id, 8);
    itab[nc - 1] = first;
    itab[(ms + 2) + nc - 1] = first + static_cast<int>(v.size()) - 1;
    for (std::size_t j = 0; j < v.size(); ++j) x[(nc - 1) * ml + (first - data_first) + j] = v[j];
  }
  void close(int data_first) { itab[nc] = data_first; }
  float st(int i, int k) const { return stats[(k - 1) * ms + (i - 1)]; }
  std::vector<std::string> run(int iprint) {
    test::TempDir dir;
    channels().open(11, "report.txt", OpenStatus::fresh);
    sstat(x.data(), stats.data(), itab.data(), ident.data(), nc, ml, ms, 11, iprint);
    channels().close(11);
    return test::read_lines("report.txt");
  }
};

TEST(Sstat, ReportLayoutAtPrintLevels) {
  Store s;
  s.add("ABC01", 1901, {1, 2, 3, 4, 5}, 1901);
  s.add("ABC02", 1903, {2, 2.5f, 3.5f, 3, 4.5f, 4}, 1901);
  s.add("XYZ1", 1902, {1.5f, 1.5f, 1.5f}, 1901);
  s.close(1901);
  // Independent computation: tests/ref/sstat_layout.py.
  const auto expected = test::read_lines(std::string(TOBRIK_SOURCE_DIR) + "/tests/ref/sstat_layout.txt");
  ASSERT_EQ(expected.size(), 19u);
  Store level2 = s;
  EXPECT_EQ(level2.run(2), expected);
  // Level 1: only the summary.
  Store level1 = s;
  EXPECT_EQ(level1.run(1), std::vector<std::string>(expected.begin() + 7, expected.end()));
  // Rows 1..8 hold the summaries: mean years, and the largest mean in row 8.
  EXPECT_TRUE(rel_near(level1.st(1, 1), 14.0 / 3, 1e-6));
  EXPECT_EQ(level1.st(8, 2), 3.25f);
}

TEST(Sstat, SummaryRowsMatchFivenum) {
  // R: mean, sd and fivenum of nine one-value series' means.
  const auto v = test::oracle_floats("fn_v");
  const auto& r = oracle("fn_res");  // mean, sd, min, lower hinge, median, upper hinge, max
  Store s;
  for (int i = 0; i < 9; ++i) s.add("S" + std::to_string(i), 1950, {v[i]}, 1950);
  s.close(1950);
  s.run(1);
  const double want[8] = {r[0], r[1], r[4], r[5] - r[3], r[2], r[3], r[5], r[6]};
  for (int row = 1; row <= 8; ++row) EXPECT_TRUE(rel_near(s.st(row, 2), want[row - 1], 1e-6)) << row;
  // The ninth row keeps the largest of the values beyond the summary rows.
  EXPECT_EQ(s.st(9, 2), v[3]);
}

TEST(Sstat, OneSeriesHasNoSummary) {
  Store s;
  s.add("ONLY", 1800, {1.0f, 1.25f}, 1800);
  s.close(1800);
  const auto lines = s.run(2);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "     1  ONLY      1800   1801      2   1.125   0.177  0.000  0.250  0.222  -0.500");
  EXPECT_TRUE(s.run(1).empty());
}

}  // namespace
}  // namespace tobrik
