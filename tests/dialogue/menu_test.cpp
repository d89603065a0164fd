/*
 * Runs whole menu sessions on scripted answers and checks the printed screen, the way each session
 * ends and the cells it leaves in the option table. The expected screen is built from column
 * positions, and last_menu cuts the option lines out of the final display so that single lines can
 * be compared. The tables are globals that outlive a session: a call to menu sets the defaults
 * again, but cells without a default keep their old values. Tests therefore clear icommands where
 * earlier values could show through.
 */
#include <gtest/gtest.h>

#include <utility>

#include "dialogue/menu.h"
#include "dialogue_support.h"

namespace tobrik {
namespace {

using test::run_dialogue;

// A line built from (column, text) pieces, blank between them.
std::string cols(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string s;
  for (const auto& [c, t] : pieces) {
    // Columns count from 1, so a piece for column 29 is preceded by blanks up to 28 characters. A
    // piece whose column is already passed is appended without a gap, so pieces must be given in
    // rising column order.
    if (s.size() < static_cast<std::size_t>(c - 1)) s.resize(static_cast<std::size_t>(c - 1), ' ');
    s += t;
  }
  return s;
}

// The menu as the defaults show it, built column by column from the layout
// of the menu lines.
std::vector<std::string> default_menu() {
  // The first option line is element 4, after an empty line, the title, another empty line and the
  // column heads. Option 20 takes four lines, its own and three for its window and thresholds.
  // Option codes end in column 30, which is why -9 starts in column 29 and 1 in column 30.
  return {
      "",
      " |************** tobrik run time menu and current options settings **************|",
      "",
      cols({{29, "opt"}, {42, "plt"}}),
      cols({{1, "  [1] tree-ring data type"}, {30, "1"}, {47, "!tucson ring-width format"}}),
      cols({{1, "  [2] missing data in gaps"}, {29, "-9"}, {43, "0"}, {47, "!missing values estimated (no plots)"}}),
      cols({{1, "  [3] data transformation"}, {30, "0"}, {43, "0"}, {47, "!no data transformation (no plots)"}}),
      cols({{1, "  [4] first detrending"}, {29, "-6"}, {36, "20"}, {43, "0"},
            {47, "!1st-age-dependent spline, init spline"}}),
      cols({{1, "  [5] second detrending"}, {30, "0"}, {37, "0"}, {43, "0"}, {47, "!2nd-no detrending performed"}}),
      cols({{1, "  [6] robust detrending"}, {30, "1"}, {47, "!non-robust detrending methods used"}}),
      cols({{1, "  [7] interactive detrend"}, {30, "0"}, {47, "!no interactive detrending"}}),
      cols({{1, "  [8] index calculation"}, {30, "1"}, {47, "!tree-ring indices or ratios (rt/gt)"}}),
      cols({{1, "  [9] ar modeling method"}, {30, "1"}, {37, "0"}, {43, "0"},
            {47, "!non-robust autoregressive modeling"}}),
      cols({{1, " [10] pooled ar order"}, {30, "0"}, {43, "0"}, {47, "!minimum aic pooled ar model order fit"}}),
      cols({{1, " [11] series ar order"}, {30, "0"}, {47, "!pooled ar order fit to all series"}}),
      cols({{1, " [12] mean chronology"}, {30, "2"}, {34, "0"}, {39, "0"}, {43, "0"},
            {47, "!robust (biweight) mean chronology"}}),
      cols({{1, " [13] stabilize variance"}, {30, "0"}, {47, "!no variance stabilization performed"}}),
      cols({{1, " [14] common period years"}, {34, "0"}, {39, "0"}, {47, "!no common period analysis performed"}}),
      cols({{1, " [15] site-tree-core mask"}, {33, "SSSTTCC"}, {47, "!site-tree-core separation mask"}}),
      cols({{1, " [16] running rbar"}, {33, "50"}, {38, "25"}, {43, "0"},
            {47, "!running rbar window/overlap (no plots)"}}),
      cols({{1, " [17] printout option"}, {30, "2"}, {47, "!summary & series statistics printed"}}),
      cols({{1, " [18] core series save"}, {30, "0"}, {47, "!no individual core series saved"}}),
      cols({{1, " [19] summary plots"}, {30, "0"}, {47, "!no spaghetti and mean chronology plots"}}),
      cols({{1, " [20] stand dynamics stuff"}, {30, "0"}, {43, "0"}, {47, "!no stand dynamics analyses done"}}),
      cols({{7, "running mean window"}, {30, "0"}, {47, "!running mean window width"}}),
      cols({{7, "percent growth change"}, {30, "0"}, {47, "!percent growth change threshold"}}),
      cols({{7, "std error threshold"}, {30, "0"}, {47, "!standard error limit threshold"}}),
      "",
      cols({{1, " enter the option to change (<ret> = go)"}, {45, "==> "}}),
  };
}

TEST(Menu, DefaultsAndLayout) {
  icommands.clear();
  commands.clear();
  const auto s = run_dialogue([] { menu(); }, "\n");
  EXPECT_FALSE(s.stopped);
  // Comparing the whole screen also catches additional, missing or reordered lines.
  EXPECT_EQ(s.lines, default_menu());
  EXPECT_EQ(commands.mask, "SSSTTCC ");
  EXPECT_EQ(icommands(4, 2), 20);
  EXPECT_EQ(icommands(16, 2), 25);
}

TEST(Menu, AnswersThatReturnOrAskAgain) {
  // A refused answer repeats only the prompt: -3 and abc before 0 give one menu and three prompts.
  // An answered option draws the menu again, so 17, 3 and <ret> give two of each.
  struct Case { const char* answers; int menus, prompts; } cases[] = {
      {"\n", 1, 1},
      {" 5\n", 1, 1},           // a leading blank returns whatever follows
      {"0\n", 1, 1},
      {"-3\nabc\n0\n", 1, 3},   // only the prompt comes back
      {"17\n3\n\n", 2, 2},
  };
  for (const auto& c : cases) {
    const auto s = run_dialogue([] { menu(); }, c.answers);
    EXPECT_FALSE(s.stopped) << c.answers;
    EXPECT_EQ(s.count("tobrik run time menu"), c.menus) << c.answers;
    EXPECT_EQ(s.count("enter the option to change"), c.prompts) << c.answers;
  }
  // A slash ends the program instead of returning from the menu, and it counts as a normal stop,
  // unlike the end of input.
  const auto s = run_dialogue([] { menu(); }, "/\n");
  EXPECT_TRUE(s.stopped && s.normal);
}

// The last display of the menu after a scripted session.
std::vector<std::string> last_menu(const test::Session& s) {
  // The loop keeps the last match, so earlier displays in the session are passed over. The session
  // must have shown the menu at least once, or the range below would start from the wrong place.
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.lines.size(); ++i)
    if (s.lines[i].find("tobrik run time menu") != std::string::npos) start = i;
  // The title is three lines above option 1, and the range holds 23 lines: the 20 options and the
  // three further lines of option 20. Option n is therefore element n - 1.
  return std::vector<std::string>(s.lines.begin() + static_cast<long>(start) + 3,
                                  s.lines.begin() + static_cast<long>(start) + 26);
}

TEST(Menu, LinesFollowTheAnswers) {
  // The scripts end with an empty answer that leaves the menu after the last display. Labels are
  // cut to 39 characters on the screen, so pooled order 5 ends in "fi". Setting option 4 to -2
  // renames option 5 and gives it the values -6 and 10; answering 7 there afterwards changes the
  // method and leaves the 10 standing.
  struct Case { const char* answers; int line; std::string text; } cases[] = {
      {"12\n1\nn\n\n", 12,
       cols({{1, " [12] mean chronology"}, {30, "1"}, {34, "0"}, {39, "0"}, {43, "0"},
             {47, "!non-robust (arithmetic) mean chronology"}})},
      {"12\n0\n\n", 12,
       cols({{1, " [12] mean chronology"}, {30, "0"}, {34, "0"}, {39, "0"}, {43, "0"},
             {47, "!no mean chronologies computed"}})},
      {"12\n-100\ny\ny\n\n", 12,
       cols({{1, " [12] mean chronology"}, {27, "-100"}, {34, "1"}, {38, "20"}, {43, "1"},
             {47, "!jth quantile with bootstrap limits"}})},
      {"10\n5\nn\n\n", 10,
       cols({{1, " [10] pooled ar order"}, {30, "5"}, {43, "0"}, {47, "!user-supplied pooled ar model order fi"}})},
      {"4\n-2\nn\n\n", 5,
       cols({{1, "  [5] rcs detrending"}, {29, "-6"}, {36, "10"}, {43, "0"},
             {47, "!rcs-age-dependent spline, init spline"}})},
      {"4\n-2\nn\n5\n7\nn\n\n", 5,
       cols({{1, "  [5] rcs detrending"}, {30, "7"}, {36, "10"}, {43, "0"}, {47, "!rcs-hugershoff growth curve"}})},
      {"16\n50\n25\ny\n\n", 16,
       cols({{1, " [16] running rbar"}, {33, "50"}, {38, "25"}, {43, "1"},
             {47, "!running rbar window/overlap (w/ plots)"}})},
      {"15\nssttc\n\n", 15, cols({{1, " [15] site-tree-core mask"}, {33, "ssttc"}, {47, "!site-tree-core separation mask"}})},
  };
  for (const auto& c : cases) {
    // Cells that menu does not default, such as (2,2), would otherwise carry over from an earlier
    // case or test and change the lines.
    icommands.clear();
    const auto s = run_dialogue([] { menu(); }, c.answers);
    ASSERT_FALSE(s.stopped) << c.answers;
    EXPECT_EQ(last_menu(s)[static_cast<std::size_t>(c.line - 1)], c.text) << c.answers;
  }
}

TEST(Menu, NewCallStartsFromTheDefaultsButKeepsTheUndefaultedCells) {
  icommands.clear();
  // The first session sets plot flags (2,2) and (20,5), which have no default, and the bootstrap
  // flag (12,3), which is reset to 0. icommands is deliberately not cleared before the second
  // session, as the surviving cells are what is tested.
  run_dialogue([] { menu(); }, "2\n-5\ny\n20\n1\ny\n12\n2\ny\nn\n15\nab\n\n");
  EXPECT_EQ(icommands(2, 2), 1);
  EXPECT_EQ(icommands(20, 5), 1);
  EXPECT_EQ(icommands(12, 3), 1);
  const auto s = run_dialogue([] { menu(); }, "\n");
  EXPECT_EQ(icommands(2, 1), -9);
  EXPECT_EQ(icommands(2, 2), 1);
  EXPECT_EQ(icommands(20, 1), 0);
  EXPECT_EQ(icommands(20, 5), 1);
  EXPECT_EQ(icommands(12, 3), 0);
  EXPECT_EQ(commands.mask, "SSSTTCC ");
  // The missing-data code is back at -9, but the surviving plot flag still shows 1 and selects the
  // wording with plots.
  EXPECT_EQ(last_menu(s)[1],
            cols({{1, "  [2] missing data in gaps"}, {29, "-9"}, {43, "1"}, {47, "!missing values estimated (w/ plots)"}}));
}

TEST(Menu, OptionAboveTwentyAsksTheDataTypeAndKeepsNothing) {
  icommands.clear();
  icommands.ipass = 3;
  // Option 1 is answered with 2, then number 25 shows the data type question again and takes 3.
  // That 3 must reach neither cell (1,1) nor row 25.
  const auto s = run_dialogue([] { menu(); }, "1\n2\n25\n3\n\n");
  EXPECT_TRUE(s.shows("tree-ring measurement types"));
  EXPECT_EQ(icommands(1, 1), 2);
  EXPECT_EQ(icommands(25, 1), 0);
  EXPECT_EQ(icommands.ipass, 3);
}

}  // namespace
}  // namespace tobrik
