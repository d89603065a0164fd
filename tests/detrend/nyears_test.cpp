#include <gtest/gtest.h>

#include <vector>

#include "detrend/nyears.h"
#include "platform/channels.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

std::vector<std::string> listing(int first, int n, int N, float index_level = 1.0f) {
  test::TempDir dir;
  std::vector<float> m(n), c(n), x(n);
  for (int i = 0; i < n; ++i) {
    m[i] = 2.0f + 0.013f * static_cast<float>(i % 17);
    c[i] = 2.05f;
    x[i] = index_level + 0.02f * static_cast<float>(i % 5);
  }
  channels().open(11, "out.txt", OpenStatus::fresh);
  pltdec1(m.data(), c.data(), x.data(), n, first, N, 11, 4, 0);
  channels().close(11);
  return test::read_lines("out.txt");
}

// Headings (6 lines), then one row per block; the examples of the report's
// own rules.
TEST(Pltdec1, BlockCountsAndLabels) {
  struct Case { int first, n, N, rows, first_label; } cases[] = {
      {1850, 100, 10, 9, 1850}, {1853, 100, 10, 10, 1850}, {1851, 100, 10, 9, 1850}, {1850, 7, 10, 0, 0}};
  for (auto c : cases) {
    const auto l = listing(c.first, c.n, c.N);
    ASSERT_EQ(static_cast<int>(l.size()), 6 + c.rows) << c.first;
    EXPECT_EQ(l[1], "         ***" + std::string(" 10") + "-year means of measurements, curve fit (x), and indices ***");
    EXPECT_EQ(l[3], "        msmt curve" + std::string(36, ' ') + "index");
    EXPECT_EQ(l[4], "  year means means" + std::string(36, ' ') + "means");
    if (c.rows > 0) {
      EXPECT_EQ(l[6].substr(0, 6), "  " + std::to_string(c.first_label));
    }
  }
}

TEST(Pltdec1, RowLayoutAndTheOneMark) {
  const auto l = listing(1850, 100, 10);
  const std::string& row = l[6];  // block 1850-1859, tens digit 5
  EXPECT_EQ(row.substr(0, 18), "  1850  2.06  2.05");
  EXPECT_EQ(row.substr(53, 6), "  1.04");
  // Index means 1.04 in every block: no range on the right chart; the marks
  // stand at its first position, where 1.0 is not: no "|".
  EXPECT_EQ(row.substr(61, 1), "5");
  EXPECT_EQ(row.find('|'), std::string::npos);
  // Far above 1.0 with a range: the 1.0 mark falls off the line.
  std::vector<float> m(100, 2.0f), c(100, 2.0f), x(100);
  for (int i = 0; i < 100; ++i) x[i] = 5.0f + 0.1f * static_cast<float>(i / 10);
  test::TempDir dir;
  channels().open(11, "o.txt", OpenStatus::fresh);
  pltdec1(m.data(), c.data(), x.data(), 100, 1853, 10, 11, 4, 0);
  channels().close(11);
  for (const auto& r : test::read_lines("o.txt")) EXPECT_EQ(r.find('|'), std::string::npos);
}

}  // namespace
}  // namespace tobrik
