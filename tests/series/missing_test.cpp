// The missing-value scan: the rule, the gap listing and large gap counts.
#include <gtest/gtest.h>

#include <vector>

#include "series/missing.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::TempDir;

constexpr int unit = 11;

// Runs mia over v on a fresh out.txt and returns the lines it wrote; nmiss and mask carry the
// other results back. ASSERT macros need a void function, so a failed open is only recorded and
// the scan goes on.
std::vector<std::string> scan(const std::vector<float>& v, int first, int option3, int& nmiss,
                              std::vector<int>& mask) {
  EXPECT_TRUE(channels().open(unit, "out.txt", OpenStatus::fresh));
  // No expected mask holds -1, so an element that mia leaves unset shows up in the comparison.
  mask.assign(v.size(), -1);
  mia(v.data(), "TREE01A ", 7, mask.data(), static_cast<int>(v.size()), nmiss, first, option3,
      unit);
  // Closed before reading, so that buffered output is in the file.
  channels().close(unit);
  return test::read_lines("out.txt");
}

TEST(MissingScan, ZerosAreMissingOnlyWithATransformation) {
  TempDir dir;
  const std::vector<float> v = {1.2f, 0.0f, -0.5f, -9.99f, 0.3f};
  struct Case {
    int option3;
    int nmiss;
    std::vector<int> mask;
  };
  // With option3 0 only -0.5 and -9.99 are missing; with 2 the 0.0 joins them, making three. Mask
  // 1 marks a valid value.
  for (const Case& c : {Case{0, 2, {1, 1, 0, 0, 1}}, Case{2, 3, {1, 0, 0, 0, 1}}}) {
    int nmiss = -1;
    std::vector<int> mask;
    scan(v, 1900, c.option3, nmiss, mask);
    EXPECT_EQ(nmiss, c.nmiss) << c.option3;
    EXPECT_EQ(mask, c.mask) << c.option3;
  }
}

TEST(MissingScan, DocumentedGapListing) {
  TempDir dir;
  // Missing 1901-1903, 1950, 1961-1962 in a series of 1900-1970.
  std::vector<float> v(71, 1.0f);
  for (int y : {1901, 1902, 1903, 1950, 1961, 1962}) v[y - 1900] = -9.99f;
  int nmiss = 0;
  std::vector<int> mask;
  const auto lines = scan(v, 1900, 0, nmiss, mask);
  EXPECT_EQ(nmiss, 6);
  // A gap of one year prints that year as both ends, as 1950 does.
  const std::vector<std::string> want = {
      "           7       TREE01A        missing values found:   6 in   3 gaps",
      "             / 1901  1903 / 1950  1950 / 1961  1962 /",
      "       " + std::string(68, '-')};
  EXPECT_EQ(lines, want);
}

TEST(MissingScan, NothingMissingPrintsNothing) {
  TempDir dir;
  // Starts at -1 so that the 0 expected below must come from mia.
  int nmiss = -1;
  std::vector<int> mask;
  EXPECT_TRUE(scan({0.5f, 0.0f, 2.0f}, 1, 0, nmiss, mask).empty());
  EXPECT_EQ(nmiss, 0);
  EXPECT_EQ(mask, (std::vector<int>{1, 1, 1}));
}

// Regression: the lists held at most 1000 missing years and 250 gaps.
TEST(MissingScan, FiveThousandYearsWithTwoThousandFiveHundredGaps) {
  TempDir dir;
  std::vector<float> v(5000, 1.0f);
  for (int i = 1; i < 5000; i += 2) v[i] = -1.0f;  // every second year missing
  int nmiss = 0;
  std::vector<int> mask;
  const auto lines = scan(v, -2000, 0, nmiss, mask);
  EXPECT_EQ(nmiss, 2500);
  ASSERT_EQ(lines.size(), 1u + 625u + 1u);  // 2500 gaps, four to a line
  // Both counts fill their four columns, so no blank follows "in".
  EXPECT_EQ(lines[0].substr(lines[0].size() - 22), "found:2500 in2500 gaps");
  // The last missing index, 4999, is year -2000 + 4999 = 2999.
  EXPECT_EQ(lines[625], "             / 2993  2993 / 2995  2995 / 2997  2997 / 2999  2999 /");
}

}  // namespace
}  // namespace tobrik
