#include <gtest/gtest.h>

#include <filesystem>

#include "chronology/weights.h"
#include "robsum_fixture.h"

namespace tobrik {
namespace {

using test::Build;

// The record lines of a series file in the index layout (option 18 = 2):
// identifier (6) and year (4), ten value (4, thousandths) and count (3)
// pairs, two blanks and the series tag in columns 83-85.
struct IndexLine {
  int year;
  std::vector<int> values;  // the ten value fields
  std::string tag;
};
IndexLine index_line(const std::string& l) {
  IndexLine r;
  r.year = std::stoi(l.substr(6, 4));
  for (int p = 0; p < 10; ++p) r.values.push_back(std::stoi(l.substr(10 + 7 * p, 4)));
  r.tag = l.substr(82, 3);
  return r;
}

// Only the run's own report file is in the working folder.
bool nothing_saved() {
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename() != "out.txt") return false;
  return true;
}

// Year 1: 8 values, the last one far out (weight 0), series 3 absent.
// Year 2: 4 values (no biweight weights: 1.0). Year 3: 7 values.
const std::vector<std::vector<float>> years = {
    {1.01f, 0.98f, missing, 1.05f, 0.93f, 1.10f, 0.97f, 1.02f, 9.5f},
    {1.2f, 0.9f, 1.0f, 1.1f},
    {0.91f, 1.07f, 1.22f, 0.85f, 1.19f, 0.99f, 1.01f}};

TEST(Weights, EachSeriesKeepsItsOwnWeight) {
  Build b(2, false);
  icommands(18, 1) = 2;
  commands.hdrline[0] = fixlen("header one with tag in 83-85", 82) + "ind";
  b.store_years(years, 1900);
  b.run('s');
  EXPECT_EQ(weight_of(1, 3), missing);
  EXPECT_EQ(weight_of(1, 9), 0.0f);
  EXPECT_GT(weight_of(1, 1), 0.9f);
  EXPECT_EQ(weight_of(2, 2), 1.0f);
  EXPECT_EQ(weight_of(2, 5), missing);
  // The file starts with the three header lines, columns 83-85 blanked; then
  // the weights in the store, one record per series, with the index tag.
  const auto file = test::read_lines("site_ind_wgts.txt");
  ASSERT_EQ(file.size(), 3u + 9u);
  EXPECT_EQ(file[0], fixlen("header one with tag in 83-85", 85));
  std::vector<IndexLine> rec;
  for (std::size_t k = 3; k < file.size(); ++k) rec.push_back(index_line(file[k]));
  for (const auto& r : rec) EXPECT_EQ(r.tag, "ind");
  EXPECT_EQ(rec[8].year, 1900);
  EXPECT_EQ(rec[8].values[0], 0);     // series 9, year 1: weight 0
  EXPECT_EQ(rec[2].year, 1901);       // series 3 has no weight in year 1
  EXPECT_EQ(rec[0].values[1], 1000);  // series 1, year 2: weight 1.0
  // Mended: the store comes back at full precision; tsmean keeps the median weights.
  EXPECT_EQ(tsi1.x(1, 1), 1.01f);
  EXPECT_EQ(tsi1.x(1, 9), 9.5f);
  EXPECT_EQ(tsi1.x(3, 2), 1.07f);
  EXPECT_EQ(tsi1.tsmean[1], 1.0f);

  // Permuting the series permutes the weights.
  std::vector<float> before(9);
  for (int j = 1; j <= 9; ++j) before[j - 1] = weight_of(3, j);
  std::vector<std::vector<float>> swapped = years;
  for (auto& y : swapped) {
    y.resize(9, missing);
    std::reverse(y.begin(), y.end());
  }
  b.store_years(swapped, 1900);
  b.run('s');
  EXPECT_EQ(weight_of(1, 1), 0.0f);
  for (int j = 1; j <= 9; ++j) EXPECT_EQ(weight_of(3, 10 - j), before[j - 1]) << j;
}

TEST(Weights, OnlyForTheBiweightWithSixOrMoreValues) {
  struct Case { int mean; std::vector<std::vector<float>> data; } cases[] = {
      {1, years}, {-50, years}, {2, {{1.0f, 1.1f, 0.9f, 1.2f, 0.95f}, {1.0f, 1.3f}}}};
  for (const auto& c : cases) {
    Build b(c.mean, false);
    icommands(18, 1) = 2;
    icommands(19, 1) = 3;
    b.store_years(c.data, 1900);
    b.run('r');
    EXPECT_FALSE(file_exists("site_res_wgts.txt")) << c.mean;
    EXPECT_TRUE(nothing_saved()) << c.mean;
  }
}

}  // namespace
}  // namespace tobrik
