#include <gtest/gtest.h>

#include "dialogue/help.h"
#include "dialogue/menu.h"
#include "dialogue_support.h"

namespace tobrik {
namespace {

using test::run_dialogue;

TEST(Help, TextsBeginWithAnEmptyLineAndStartInColumnTwo) {
  for (int n = 0; n <= 22; ++n) {
    if (n == 4) continue;  // paged
    const auto s = run_dialogue([n] { helpq(n); }, "");
    ASSERT_FALSE(s.stopped) << n;
    ASSERT_GE(s.lines.size(), 3u) << n;
    EXPECT_EQ(s.lines[0], "") << n;
    for (const auto& l : s.lines) {
      if (!l.empty()) {
        EXPECT_EQ(l[0], ' ') << n << ": " << l;
      }
      EXPECT_LE(l.size(), 56u) << n << ": " << l;
    }
  }
  // numbers outside 2..20 print the text of option 1
  EXPECT_EQ(run_dialogue([] { helpq(25); }, "").lines, run_dialogue([] { helpq(1); }, "").lines);
  EXPECT_NE(run_dialogue([] { helpq(2); }, "").lines, run_dialogue([] { helpq(1); }, "").lines);
}

TEST(Help, OptionFourHasSevenPagesWithWaits) {
  auto s = run_dialogue([] { helpq(4); }, "\n\n\n\n\n\n\n");
  EXPECT_FALSE(s.stopped);
  EXPECT_EQ(s.count(" Hit Return to Continue"), 7);
  EXPECT_EQ(s.lines.back(), " Hit Return to Continue");
  EXPECT_TRUE(s.shows(" option <-9: cubic smoothing spline filter"));
  s = run_dialogue([] { helpq(4); }, "\n\n");  // the third wait meets the end of input
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.count("Hit Return to Continue"), 3);
}

TEST(Info, PagesAndWait) {
  const auto welcome = run_dialogue([] { info(1); }, "").lines;
  EXPECT_EQ(welcome[1], " ***************** welcome to tobrik *****************");
  EXPECT_EQ(run_dialogue([] { info(0); }, "").lines, welcome);
  EXPECT_EQ(run_dialogue([] { info(4); }, "").lines, welcome);

  auto s = run_dialogue([] { info(2); }, "");
  EXPECT_TRUE(s.stopped);  // waits for RETURN between the pages
  ASSERT_GE(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[s.lines.size() - 2], " ");  // then the end-of-input stop
  EXPECT_FALSE(s.shows("myfile_raw_rbar"));
  s = run_dialogue([] { info(2); }, "\n");
  EXPECT_FALSE(s.stopped);
  EXPECT_TRUE(s.shows("   myfile_out    -- the general output file"));
  EXPECT_TRUE(s.shows("   myfile_res  -- ar modeled residuals"));
  EXPECT_EQ(run_dialogue([] { info(3); }, "").lines.back(), " good luck, mr. dorvak.");
}

TEST(Helpm, StartUpHelpTexts) {
  EXPECT_EQ(run_dialogue([] { helpm(3); }, "").lines,
            (std::vector<std::string>{"", " you can enter in a general run title here. it",
                                      " will be applied identically to all data sets."}));
  EXPECT_EQ(run_dialogue([] { helpm(6); }, "").lines.size(), 4u);
  EXPECT_EQ(run_dialogue([] { helpm(5); }, "").lines.back(), "");
  for (int code : {2, 4, 8}) EXPECT_GT(run_dialogue([code] { helpm(code); }, "").lines.size(), 5u);
  EXPECT_TRUE(run_dialogue([] { helpm(7); }, "").lines.empty());
}

// A whole menu session with a help page at a question, the detrending help
// with its seven waits, and the end of input at the menu prompt.
TEST(MenuSession, HelpPagesAndEndOfInput) {
  icommands.clear();
  const auto s = run_dialogue([] { menu(); }, "25\nh\n2\n4\nh\n\n\n\n\n\n\n\n-5\n3\nn\n");
  EXPECT_TRUE(s.stopped);
  EXPECT_FALSE(s.normal);  // the end of input stops the program
  EXPECT_TRUE(s.shows(" be read in and processed. at present four different"));
  EXPECT_EQ(s.count("Hit Return to Continue"), 7);
  EXPECT_EQ(icommands(1, 1), 1);  // the number 25 keeps no answer
  EXPECT_EQ(icommands(4, 1), -5);
  EXPECT_EQ(icommands(4, 2), 3);
  EXPECT_EQ(s.count("tobrik run time menu"), 3);
}

}  // namespace
}  // namespace tobrik
