// The transform statistics page on the recording backend.
#include <gtest/gtest.h>

#include "include/blocks.h"
#include "plots/plplib.h"
#include "plots/power1.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

std::string draw(PlotRecorder& rec, const std::string& answers) {
  set_plot_backend(&rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  power1(4, "site.rwl", "label");
  set_plot_backend(nullptr);
  return sc.screen();
}

void fill_columns() {
  // Skewness before all positive, after all positive; correlations mixed.
  const float c1[4] = {0.8f, 1.6f, 0.45f, 2.1f}, c2[4] = {0.3f, -0.2f, 0.45f, 0.1f};
  const float c4[4] = {0.2f, 0.6f, 0.45f, 0.9f}, c5[4] = {-0.1f, 0.05f, 0.2f, -0.3f};
  for (int k = 1; k <= 4; ++k) {
    tsi2.crn(k, 1) = c1[k - 1];
    tsi2.crn(k, 2) = c2[k - 1];
    tsi2.crn(k, 4) = c4[k - 1];
    tsi2.crn(k, 5) = c5[k - 1];
  }
}

TEST(Power1, FourBarPanelsWithLevelsAndMedians) {
  fill_columns();
  PlotRecorder rec;
  draw(rec, "c\n");
  const auto mtex = rec.named("plmtex");
  ASSERT_EQ(mtex.size(), 5u);
  EXPECT_EQ(mtex[0]->text[1], "Data Transform Statistics");
  // Medians: (0.8 + 1.6)/2 = 1.20, (0.1 + 0.3)/2 = 0.20, (0.45 + 0.6)/2 = 0.525, -0.025.
  EXPECT_EQ(mtex[1]->text[1], "Median:   1.20" + std::string(36, ' '));
  EXPECT_EQ(mtex[2]->text[1].substr(0, 14), "Median:   0.20");
  EXPECT_EQ(mtex[4]->text[1].substr(0, 14), "Median:  -0.03");
  const auto labs = rec.named("pllab");
  ASSERT_EQ(labs.size(), 4u);
  EXPECT_EQ(labs[0]->text, (std::vector<std::string>{"Series", "Skew", "Before Transformation Skew"}));
  EXPECT_EQ(labs[3]->text, (std::vector<std::string>{"Series", "Correlation", "Spread vs. Level Correlation"}));
  EXPECT_EQ(rec.named("plfill").size(), 16u);
  // Panels 1, 2: bars, median and two hinges; panels 3, 4 add the zero line.
  EXPECT_EQ(rec.named("plline").size(), 4u * 4 + 4u * 3 + 2u);
  // Window: panel 1 from 0 although every value is positive; panel 3 from
  // its smallest value (before the tick helper rounds it).
  const auto wind = rec.named("plwind");
  ASSERT_EQ(wind.size(), 4u);
  EXPECT_LE(wind[0]->num[2], 0.0);
  EXPECT_GT(wind[2]->num[2], 0.0);
  EXPECT_LE(wind[2]->num[2], 0.2f);
  // A bar: left side, top, right side.
  const auto line0 = rec.named("plline")[0];
  EXPECT_EQ(line0->x, (std::vector<double>{0.9f, 0.9f, 1.1f, 1.1f}));
  EXPECT_EQ(line0->y, (std::vector<double>{0.0, 0.8f, 0.8f, 0.0}));
}

// Series 3 has none of the four statistics (the undefined code -99, a
// series without spread): no bar, and it takes no part in the scale or the
// median (was: a bar down to -99 and a median moved by it). A panel with no
// defined value at all draws its frame and nothing else.
TEST(Power1, UndefinedStatisticsAreLeftOut) {
  fill_columns();
  for (int c : {1, 2, 4, 5}) tsi2.crn(3, c) = -99.0f;
  PlotRecorder rec;
  draw(rec, "c\n");
  const auto mtex = rec.named("plmtex");
  ASSERT_EQ(mtex.size(), 5u);
  // Medians of the other three: 1.6, 0.1, 0.6, -0.1.
  EXPECT_EQ(mtex[1]->text[1].substr(0, 14), "Median:   1.60");
  EXPECT_EQ(mtex[2]->text[1].substr(0, 14), "Median:   0.10");
  EXPECT_EQ(mtex[3]->text[1].substr(0, 14), "Median:   0.60");
  EXPECT_EQ(mtex[4]->text[1].substr(0, 14), "Median:  -0.10");
  EXPECT_EQ(rec.named("plfill").size(), 12u);
  for (const auto* w : rec.named("plwind")) EXPECT_GT(w->num[2], -1.0);

  for (int k = 1; k <= 4; ++k) tsi2.crn(k, 2) = -99.0f;
  PlotRecorder none;
  draw(none, "c\n");
  EXPECT_EQ(none.named("plmtex").size(), 4u);  // no median for panel 2
  EXPECT_EQ(none.named("plfill").size(), 12u - 3u);
  for (const auto* w : none.named("plwind")) EXPECT_GT(w->num[2], -1.0);
}

TEST(Power1, MenuHasNoNoMorePlotsAnswer) {
  fill_columns();
  PlotRecorder rec;
  const std::string screen = draw(rec, "n\n0\n\n");
  EXPECT_NE(screen.find("\n" + std::string(13, ' ') + "Unknown option re-enter a valid number or letter\n"),
            std::string::npos);
  EXPECT_NE(screen.find(std::string(15, ' ') + "|              [s]ave  [c]ontinue              |"), std::string::npos);
  // The redraw (0) draws the same bars again.
  EXPECT_EQ(rec.named("plfill").size(), 32u);
}

}  // namespace
}  // namespace tobrik
