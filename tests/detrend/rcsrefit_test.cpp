// The regional curve refit dialogue, as transcripts of whole passes over one
// series (the regional mean is then the series itself).
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/rcs_fixture.h"
#include "detrend/rcsrefit.h"
#include "platform/fields.h"

namespace tobrik {
namespace {

using test::RcsRun;

// 200 ages on a falling line: every fit stays positive.
std::vector<float> falling() {
  std::vector<float> v(200);
  for (int a = 1; a <= 200; ++a) v[a - 1] = 5.0f - 0.01f * static_cast<float>(a);
  return v;
}

// 0.2 + 5 exp(-age/15): its least-squares line goes below 0 from about age
// 160 (R: predict(lm(y ~ a)) is -0.357 at age 200).
std::vector<float> decaying() {
  std::vector<float> v(200);
  for (int a = 1; a <= 200; ++a) v[a - 1] = 0.2f + 5.0f * std::exp(-static_cast<float>(a) / 15.0f);
  return v;
}

int count(const std::string& screen, const std::string& text) {
  int n = 0;
  for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
  return n;
}

const std::string truncate_q = " truncate rcs calculation length? y/<n>/h";
const std::string change_q = " change curve fit? y/<n>/h";
const std::string list_head = " you can change the current curve fit with any one of the following options:";
const std::string terminate_q = " is that what you really want? y/n";

TEST(RcsRefit, NoDisplayAsksNothing) {
  RcsRun r;
  r.add("one", 1800, falling());
  r.run();
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(count(r.screen, truncate_q), 0);
  EXPECT_EQ(count(r.screen, change_q), 0);
  EXPECT_TRUE(r.rec.calls.empty());
}

TEST(RcsRefit, SummaryPlotsShowThePageAndQuestions) {
  RcsRun r;
  icommands(19, 1) = 2;
  r.add("one", 1800, falling());
  r.run("c\nh\nh\n");  // h at the truncation does nothing; at the change it lists and accepts
  ASSERT_FALSE(r.stopped) << r.screen;
  EXPECT_EQ(count(r.screen, truncate_q), 1);
  EXPECT_EQ(count(r.screen, change_q), 1);
  EXPECT_EQ(count(r.screen, list_head), 1);
  EXPECT_EQ(count(r.screen, "enter new option"), 0);
  EXPECT_FALSE(r.rec.calls.empty());
}

// A line fitted to ages 1-80 of a series that is a line only there, and
// evaluated over all 200 ages.
TEST(RcsRefit, TruncatedLine) {
  RcsRun r;
  icommands(19, 1) = 2;
  std::vector<float> v = falling();
  for (int a = 81; a <= 200; ++a) v[a - 1] = 3.0f;
  r.add("one", 1800, v);
  r.run("c\ny\n0\n201\n80\nc\n\n\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  EXPECT_EQ(count(r.screen, " new length must be < 200 years"), 3);
  EXPECT_NE(test::read_file("abc_out.txt").find("                *** rcs curve and data truncated for fitting at age:    80"),
            std::string::npos);
  for (int a : {1, 80, 81, 150, 200}) EXPECT_NEAR(r.curve[a - 1], 5.0 - 0.01 * a, 2e-4) << a;
  // The indices are formed against that curve.
  EXPECT_NEAR(tsi1.x(150, 1), 3.0 / (5.0 - 0.01 * 150), 1e-4);
}

// A running median fitted to ages 1-80 keeps the full fit beyond them.
TEST(RcsRefit, TruncatedMedianKeepsTheFullFitBeyond) {
  std::vector<float> v = decaying();
  for (int a = 1; a <= 200; a += 7) v[a - 1] *= 1.3f;
  std::vector<float> full;
  {
    RcsRun r;
    icommands(5, 1) = -3;
    icommands(5, 2) = 9;
    r.add("one", 1800, v);
    r.run();
    ASSERT_FALSE(r.stopped);
    full = r.curve;
  }
  RcsRun r;
  icommands(5, 1) = -3;
  icommands(5, 2) = 9;
  icommands(19, 1) = 2;
  r.add("one", 1800, v);
  r.run("c\ny\n80\nc\n\n\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  for (int a = 81; a <= 200; ++a) EXPECT_EQ(r.curve[a - 1], full[a - 1]) << a;
  int differs = 0;
  for (int a = 76; a <= 80; ++a) differs += r.curve[a - 1] != full[a - 1];
  EXPECT_GT(differs, 0) << "the median of ages 1-80 ends at age 80";
}

// A line fitted to young ages only can cross 0 later: the truncated fit is
// checked too, its index is not formed, and the curve cannot be kept.
TEST(RcsRefit, TruncatedFitGoingNegativeIsChecked) {
  RcsRun r;
  icommands(19, 1) = 2;
  std::vector<float> v(200, 1.5f);
  for (int a = 1; a <= 30; ++a) v[a - 1] = 6.0f - 0.15f * static_cast<float>(a);  // full line >= 0.948 (R lm)
  r.add("one", 1800, v);
  r.run("c\ny\n30\n\nc\n\ny\n");  // page, truncate at 30, RETURN, page, change n, terminate y
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop_text, "*** negative growth curve value ***");
  EXPECT_EQ(count(r.screen, " *** rcs growth curve goes negative! ***"), 1);
}

TEST(RcsRefit, NegativeCurveThenSuperSmootherTakesAlphaFive) {
  RcsRun r;
  r.add("one", 1800, decaying());
  r.run("\nc\n\ny\n-5\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  EXPECT_EQ(count(r.screen, " *** rcs growth curve goes negative! ***"), 1);
  EXPECT_EQ(count(r.screen, "so enter your alpha already!"), 0);
  EXPECT_EQ(count(r.screen, terminate_q), 0);  // the new curve stays positive
  EXPECT_NE(test::read_file("abc_out.txt").find("   all     rcs    -5      5"), std::string::npos);
  for (int a = 1; a <= 200; ++a) ASSERT_GT(r.curve[a - 1], 0.0f);
}

TEST(RcsRefit, KeepingANegativeCurveEndsTheDataFile) {
  for (const char* answer : {"y\n", "\n"}) {
    SCOPED_TRACE(answer);
    RcsRun r;
    r.add("one", 1800, decaying());
    r.run(std::string("\nc\n\nn\n") + answer);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.file_only);
    EXPECT_EQ(r.stop_text, "*** negative growth curve value ***");
    EXPECT_NE(r.screen.find(" okay, this data file ends here; the run goes on"), std::string::npos);
    EXPECT_EQ(test::read_lines("abc_out.txt").back(),
              " *** this data file ends here: the regional growth curve went below zero and was kept");
    for (const char* f : {"abc_crns.txt", "abc_errs.txt", "abc_tabs.txt"})
      EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_TRUE(std::filesystem::exists("abc_out.txt"));
    // The collection files are the data-file loop's to settle.
    for (const char* f : {"crns_rcs.txt", "crns_raw_err.txt"}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  }
}

TEST(RcsRefit, RefusingToTerminateShowsTheCurveAgain) {
  RcsRun r;
  r.add("one", 1800, decaying());
  r.run("\nc\n\nn\nn\nc\n\ny\nh\n0\n6\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  EXPECT_EQ(count(r.screen, terminate_q), 1);
  EXPECT_EQ(count(r.screen, truncate_q), 2);
  EXPECT_EQ(count(r.screen, list_head), 3);  // after y, after h, after 0
  EXPECT_NE(test::read_file("abc_out.txt").find("   all     rcs        6  "), std::string::npos);
}

TEST(RcsRefit, StiffnessDefaultIsStored) {
  RcsRun r;
  icommands(19, 1) = 2;
  icommands(5, 2) = 33;
  r.add("one", 1800, falling());
  r.run("c\n\ny\n-6\n4\n\nc\n\n\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  EXPECT_EQ(count(r.screen, " a default of 10 years or enter you own."), 2);
  EXPECT_EQ(icommands(5, 2), 10);
  EXPECT_NE(test::read_file("abc_out.txt").find("   all     rcs    -6     10"), std::string::npos);
}

TEST(RcsRefit, SlashAtTheStiffnessStops) {
  RcsRun r;
  icommands(19, 1) = 2;
  r.add("one", 1800, falling());
  r.run("c\n\ny\n-6\n/\n");
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop_text, "");
}

TEST(RcsRefit, MedianWindowPrompt) {
  RcsRun r;
  icommands(19, 1) = 2;
  r.add("one", 1800, falling());
  r.run("c\n\ny\n-3\n2\n0\nx\n-20\nc\n\n\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  EXPECT_EQ(count(r.screen, " enter the new median window width"), 4);
  EXPECT_NE(r.screen.find(" and < the series length ( 200) or a"), std::string::npos);
  EXPECT_NE(test::read_file("abc_out.txt").find("   all     rcs    -3     39"), std::string::npos);
}

TEST(RcsRefit, ValidCodes) {
  for (int c : {-6, -5, -4, -3, 1, 8, 10, 250, -10, -99}) EXPECT_TRUE(valid_rcs_option(c, 200)) << c;
  for (int c : {-7, -9, -2, -1, 0, 9}) EXPECT_FALSE(valid_rcs_option(c, 200)) << c;
  EXPECT_FALSE(valid_rcs_option(-3, 2));
}

}  // namespace
}  // namespace tobrik
