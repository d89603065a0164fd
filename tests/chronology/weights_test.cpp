#include <gtest/gtest.h>

#include "chronology/connect.h"
#include "chronology/weights.h"
#include "robsum_fixture.h"

namespace tobrik {
namespace {

using test::Build;

// The store as the save routine sees it, and the tag it was given.
std::vector<std::vector<float>>& saved() {
  static std::vector<std::vector<float>> s;
  return s;
}
std::string& saved_tag() {
  static std::string t;
  return t;
}
void record_save(const char* tag) {
  saved_tag() = tag;
  saved().clear();
  for (int j = 1; j <= tsi1.nc; ++j) saved().emplace_back(tsi1.column(j), tsi1.column(j) + 3);
}

struct Recorder {
  Recorder() {
    saved().clear();
    connections().save_series = record_save;
  }
  ~Recorder() { connections().save_series = nullptr; }
};

// Year 1: 8 values, the last one far out (weight 0), series 3 absent.
// Year 2: 4 values (no biweight weights: 1.0). Year 3: 7 values.
const std::vector<std::vector<float>> years = {
    {1.01f, 0.98f, missing, 1.05f, 0.93f, 1.10f, 0.97f, 1.02f, 9.5f},
    {1.2f, 0.9f, 1.0f, 1.1f},
    {0.91f, 1.07f, 1.22f, 0.85f, 1.19f, 0.99f, 1.01f}};

TEST(Weights, EachSeriesKeepsItsOwnWeight) {
  Recorder r;
  Build b(2, false);
  icommands(18, 1) = 1;
  commands.hdrline[0] = fixlen("header one with tag in 83-85", 82) + "ind";
  b.store_years(years, 1900);
  b.run('s');
  EXPECT_EQ(weight_of(1, 3), missing);
  EXPECT_EQ(weight_of(1, 9), 0.0f);
  EXPECT_GT(weight_of(1, 1), 0.9f);
  EXPECT_EQ(weight_of(2, 2), 1.0f);
  EXPECT_EQ(weight_of(2, 5), missing);
  // The save saw the weights in the store, with the index tag, and the file
  // starts with the three header lines, columns 83-85 blanked.
  EXPECT_EQ(saved_tag(), "ind");
  ASSERT_EQ(saved().size(), 9u);
  EXPECT_EQ(saved()[8][0], 0.0f);
  EXPECT_EQ(saved()[2][0], missing);
  EXPECT_EQ(saved()[0][1], 1.0f);
  const auto file = test::read_lines("site_ind_wgts.txt");
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0], fixlen("header one with tag in 83-85", 85));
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
    Recorder r;
    Build b(c.mean, false);
    icommands(18, 1) = 2;
    icommands(19, 1) = 3;
    b.store_years(c.data, 1900);
    b.run('r');
    EXPECT_FALSE(file_exists("site_res_wgts.txt")) << c.mean;
    EXPECT_TRUE(saved().empty());
  }
}

}  // namespace
}  // namespace tobrik
