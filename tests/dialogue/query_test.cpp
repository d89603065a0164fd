/*
 * Drives the question routine option by option with scripted answers, then checks the cells it
 * stored, the prompts it printed and how it ended. Most tests begin with fresh_options, since the
 * option table and the mask are globals and some questions depend on answers to other options. An
 * answer list must cover the refused tries and follow-up questions too: when it runs out, the
 * routine stops at the end of input. Later tests follow the detrending options, where choosing the
 * regional curve method for option 4 changes what option 5 asks and holds.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "dialogue/query.h"
#include "dialogue_support.h"

namespace tobrik {
namespace {

using test::run_dialogue;
using Cells = std::vector<std::array<int, 3>>;  // (n, k, value)

// The cells in before are written over the defaults, and those in after are the only ones
// compared, so a cell that must stay unchanged has to be listed there as well.
struct Case {
  const char* what;
  int option;
  Cells before;
  const char* answers;
  Cells after;
};

void check_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    test::fresh_options();
    // The start values go in after the defaults, which would overwrite most of them.
    for (const auto& x : c.before) icommands(x[0], x[1]) = x[2];
    const auto s = run_dialogue([&] { query(c.option); }, c.answers);
    // A list with too few answers ends in a stop and fails here. Answers left over at the end are
    // not noticed.
    EXPECT_FALSE(s.stopped) << c.what;
    for (const auto& x : c.after)
      EXPECT_EQ(icommands(x[0], x[1]), x[2]) << c.what << ": cell (" << x[0] << "," << x[1] << ")";
  }
}

TEST(Query, AcceptsDefaultsAndRangesOfTheOptions) {
  // Options act on each other's cells. A transformation sets the index default (8,1) to 2, and
  // transformation 0 sets it back to 1. Bootstrap limits on option 12 zero the variance
  // stabilization in (13,1), and while they are on, option 13 refuses to set it. Ranges show as
  // refused answers: in the stand dynamics 2 case, 60 and 4 miss the window range and 10 is taken,
  // then 250 and <ret> are refused and 100 is taken.
  check_cases({
      {"<ret> takes the data type default", 1, {{1, 1, 3}}, "\n", {{1, 1, 1}}},
      {"data type out of range asks again", 1, {}, "5\n0\nabc\n4\n", {{1, 1, 4}}},
      {"missing flag: h is not special", 2, {}, "h\n-5\nx\ny\n", {{2, 1, -5}, {2, 2, 1}}},
      {"transformation 5 is taken though unlisted", 3, {}, "5\n\n", {{3, 1, 5}, {8, 1, 2}, {3, 2, 0}}},
      {"transformation 0 resets the index default", 3, {{8, 1, 2}, {3, 2, 1}}, "0\n",
       {{3, 1, 0}, {8, 1, 1}, {3, 2, 1}}},
      {"transformation 6 then 1 with plots", 3, {}, "6\n1\ny\n", {{3, 1, 1}, {8, 1, 2}, {3, 2, 1}}},
      {"robust detrending takes only 1", 6, {}, "2\n0\n1\n", {{6, 1, 1}}},
      {"index default after a transformation", 8, {{3, 1, 1}}, "\n", {{8, 1, 2}}},
      {"index default without transformation", 8, {{3, 1, 0}, {8, 1, 2}}, "\n", {{8, 1, 1}}},
      {"ar method 1 asks nothing more", 9, {{9, 2, 2}}, "1\n", {{9, 1, 1}, {9, 2, 2}}},
      {"robust ar refuses criterion 0", 9, {}, "2\n0\n4\n2\ny\n", {{9, 1, 2}, {9, 2, 2}, {9, 3, 1}}},
      {"robust ar criterion default", 9, {}, "3\n\n\n", {{9, 1, 3}, {9, 2, 3}, {9, 3, 0}}},
      {"pooled order 11 refused", 10, {}, "11\n5\n\n", {{10, 1, 5}, {10, 2, 0}}},
      {"series order -1", 11, {}, "-2\n-1\n", {{11, 1, -1}}},
      {"mean 0 clears the bootstrap cells", 12, {{12, 2, 1}, {12, 3, 1}, {12, 4, 20}}, "0\n",
       {{12, 1, 0}, {12, 2, 0}, {12, 3, 0}, {12, 4, 0}}},
      {"mean 2 with bootstrap limits", 12, {{13, 1, 2}}, "2\ny\n\n",
       {{12, 1, 2}, {12, 3, 1}, {12, 4, 20}, {13, 1, 0}, {12, 2, 0}}},
      {"median chronology, no bootstrap", 12, {{13, 1, 2}}, "-101\n-50\nn\n",
       {{12, 1, -50}, {12, 3, 0}, {12, 4, 0}, {13, 1, 2}}},
      {"stabilization default", 13, {}, "\n", {{13, 1, 1}}},
      {"stabilization refused under bootstrap", 13, {{12, 3, 1}}, "1\n", {{13, 1, 0}}},
      {"common period, last year <ret>", 14, {}, "1900\n\n", {{14, 1, 1900}, {14, 2, 0}}},
      {"common period with help", 14, {}, "h\n1850\nh\n1950\n", {{14, 1, 1850}, {14, 2, 1950}}},
      {"running rbar", 16, {}, "50\n25\ny\n", {{16, 1, 50}, {16, 2, 25}, {16, 3, 1}}},
      {"running rbar <ret> for none", 16, {}, "\n\n\n", {{16, 1, 0}, {16, 2, 0}, {16, 3, 0}}},
      {"printout", 17, {}, "5\n4\n", {{17, 1, 4}}},
      {"series save", 18, {}, "8\n7\n", {{18, 1, 7}}},
      {"summary plots", 19, {}, "\n", {{19, 1, 0}}},
      {"stand dynamics 1: plot question only", 20, {{20, 2, 9}}, "1\ny\n", {{20, 1, 1}, {20, 5, 1}, {20, 2, 9}}},
      {"stand dynamics 2: window and change", 20, {{20, 4, 4}}, "2\nn\n60\n4\n10\n250\n\n100\n",
       {{20, 1, 2}, {20, 5, 0}, {20, 2, 10}, {20, 3, 100}, {20, 4, 4}}},
      {"stand dynamics 3: error threshold, <ret> refused", 20, {}, "3\n\n5\n5\n\n6\n2\n",
       {{20, 1, 3}, {20, 2, 5}, {20, 3, 5}, {20, 4, 2}}},
      {"number above 20 keeps the data type", 25, {{1, 1, 2}}, "3\n", {{1, 1, 2}, {25, 1, 0}}},
      {"number below 1 counts as 1", -4, {}, "2\n", {{1, 1, 2}}},
  });
}

TEST(Query, OptionNumberAboveTwentyTouchesNoCell) {
  // 21 to 30 are rows of the table itself, while 31 lies past its last row. As cells are stored
  // column by column, a write to (31,1) would land in (1,2), which the full comparison below would
  // show.
  for (int n : {21, 25, 30, 31}) {
    // The answers cover a help request followed by a valid type and the <ret> default, so neither
    // way may store anything.
    for (const char* answers : {"h\n2\n", "\n"}) {
      test::fresh_options();
      icommands(1, 1) = 3;
      icommands.ipass = 2;
      // This is a copy taken before the call, so the comparison covers the default values and the
      // 3 in (1,1) alike.
      const OptionTable before = icommands;
      const auto s = run_dialogue([n] { query(n); }, answers);
      EXPECT_FALSE(s.stopped) << n << " " << answers;
      EXPECT_TRUE(s.shows("tree-ring measurement types (/ to exit, h for help):"));
      for (int r = 1; r <= 30; ++r)
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(icommands(r, k), before(r, k)) << n << ": " << r << "," << k;
      EXPECT_EQ(icommands.ipass, 2);
    }
  }
}

TEST(Query, StandDynamicsTwoAsksNoErrorThreshold) {
  test::fresh_options();
  // The four answers are the method, the plot flag, the window and the percent change. A further
  // question would meet the end of input and stop the run.
  const auto s = run_dialogue([] { query(20); }, "2\nn\n10\n100\n");
  EXPECT_FALSE(s.stopped);
  EXPECT_TRUE(s.shows("percent growth change theshold"));
  EXPECT_FALSE(s.shows("standard error theshold"));
}

TEST(Query, MaskIsTakenAsTyped) {
  // The mask field holds eight characters: shorter answers are padded, longer ones cut, and letter
  // case is kept. <ret> stores blanks instead of the default mask, and h prints help and asks
  // again.
  struct Case { const char* answers; const char* mask; } cases[] = {
      {"ssttc\n", "ssttc   "},
      {"\n", "        "},
      {"h\nSSSTTTCCXX\n", "SSSTTTCC"},
  };
  for (const auto& c : cases) {
    test::fresh_options();
    // A nonzero start value shows that the question itself sets (15,1) to 0.
    icommands(15, 1) = 4;
    const auto s = run_dialogue([] { query(15); }, c.answers);
    EXPECT_EQ(commands.mask, c.mask);
    EXPECT_EQ(icommands(15, 1), 0);
  }
}

TEST(Query, SlashStopsWithABlankTextAndEndOfInputStops) {
  for (int n : {1, 3, 4, 5, 12, 13, 15, 20}) {
    test::fresh_options();
    const auto s = run_dialogue([n] { query(n); }, "/\n");
    EXPECT_TRUE(s.stopped && s.normal) << n;
    // This holds for an empty text as well as for one made of blanks.
    EXPECT_EQ(s.stop_text.find_first_not_of(' '), std::string::npos);
  }
  // transformation 6 already set the index default before the stop
  test::fresh_options();
  run_dialogue([] { query(3); }, "6\n/\n");
  EXPECT_EQ(icommands(8, 1), 2);
  // end of input at a question
  const auto s = run_dialogue([] { query(7); }, "9\n");
  EXPECT_TRUE(s.stopped);
  EXPECT_FALSE(s.normal);
}

// The prompt layout: an empty line before each question, text from column 2,
// codes from column 38 ("<-6>" and "<-9" from 37), notes from 53 and "==> "
// in column 45 of the last line.
int column_of(const std::vector<std::string>& lines, const std::string& start, const std::string& token) {
  // Only the first line beginning with start is examined. The search for the token begins behind
  // that text, so a digit inside the prompt wording cannot match. The result is a column counted
  // from 1; -1 means the line lacks the token and -2 that no line begins this way.
  for (const auto& l : lines)
    if (l.rfind(start, 0) == 0) {
      const auto p = l.find(token, start.size());
      return p == std::string::npos ? -1 : static_cast<int>(p) + 1;
    }
  return -2;
}

TEST(Query, PromptLayout) {
  test::fresh_options();
  // With a transformation set, the index default is 2, which is why the residuals choice carries
  // the brackets.
  icommands(3, 1) = 1;
  auto s = run_dialogue([] { query(8); }, "\n");
  const std::vector<std::string> head = {
      "",
      " input control parameters from keyboard",
      "",
      " hit <ret> for any specified default <parameters>",
      "",
      " compute detrended tree rings (/ to exit, h for help):",
  };
  // Six heading lines and the two choices make eight, with the prompt arrow on the last choice.
  ASSERT_EQ(s.lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(s.lines.begin(), s.lines.begin() + 6), head);
  EXPECT_EQ(column_of(s.lines, " indices or ratios (rt/gt)", "1"), 38);
  EXPECT_EQ(column_of(s.lines, " residuals or differences (rt-gt)", "<2>"), 38);
  EXPECT_EQ(column_of(s.lines, " residuals or differences (rt-gt)", "==> "), 45);
  // The arrow and its trailing blank fill columns 45 to 48.
  EXPECT_EQ(s.lines.back().size(), 48u);  // the cursor stays behind "==> "

  s = run_dialogue([] { query(3); }, "\n");
  EXPECT_EQ(column_of(s.lines, " adaptive power transform (rt^p)", "4"), 38);
  EXPECT_EQ(column_of(s.lines, " adaptive power transform (rt^p)", "(*** experimental!!! ***)"), 53);
  EXPECT_EQ(column_of(s.lines, " enter transformation method", "==> "), 45);

  s = run_dialogue([] { query(19); }, "\n");
  EXPECT_TRUE(s.shows(" summary hi-res plot options (/ to exit, h for help):"));
  EXPECT_EQ(column_of(s.lines, " all of the above (lots!!!)", "3"), 38);
  EXPECT_EQ(column_of(s.lines, " all of the above (lots!!!)", "==> "), 45);

  s = run_dialogue([] { query(4); }, "1\n\n");
  EXPECT_EQ(column_of(s.lines, " age dependent spline", "<-6>"), 37);
  EXPECT_EQ(column_of(s.lines, " smoothing spline (pct n cutoff)", "<-9"), 37);
  EXPECT_EQ(column_of(s.lines, " smoothing spline (fixed n cutoff)", ">9"), 38);
  EXPECT_EQ(column_of(s.lines, " neg expon curve (any k)", "3"), 38);
  EXPECT_TRUE(s.shows("   enter (/ to exit, h for help):"));
  EXPECT_EQ(column_of(s.lines, " plot data with curve fits? y/<n>", "==> "), 45);

  s = run_dialogue([] { query(20); }, "2\nn\n10\n100\n");
  EXPECT_EQ(column_of(s.lines, "  percent growth changes (range 5-50)", "==> "), 45);
  EXPECT_EQ(column_of(s.lines, "  for identifying releases (range 5-200)", "==> "), 45);
}

TEST(Query, HelpTextsAnswerH) {
  test::fresh_options();
  auto s = run_dialogue([] { query(9); }, "h\n1\n");
  EXPECT_TRUE(s.shows(" (3) 3.50 sigma detection (~1 in 1000 chance)"));
  // The heading appears once before the help and once when the question is repeated.
  EXPECT_EQ(s.count("ar prewhitening options"), 2);
  // the option-4 help: seven pages, each with its wait, then the list again
  s = run_dialogue([] { query(4); }, "h\n\n\n\n\n\n\n\n1\n\n");
  EXPECT_FALSE(s.stopped);
  EXPECT_EQ(s.count("Hit Return to Continue"), 7);
  EXPECT_EQ(s.count("first tree-ring detrending options:"), 2);
  EXPECT_EQ(icommands(4, 1), 1);
  // seven waits are needed: six answers leave the help waiting
  s = run_dialogue([] { query(4); }, "h\n\n\n\n\n\n\n");
  EXPECT_TRUE(s.stopped);
  EXPECT_FALSE(s.normal);
}

TEST(DetrendQuestions, FirstDetrendingMethodsAndParameters) {
  // The value 77 marks a parameter that was not asked for: methods 5, 9 and 12 leave it alone,
  // while -2 sets it to 0. Median refuses 4 and 2 before taking 5, and lowess takes -100 but not
  // -101. <ret> at the parameter of -5 returns to the method list, so -5 has to be entered again.
  struct Case { const char* what; const char* answers; int method, param; } cases[] = {
      {"two blanks give -6 and the stiffness", "  \n\n\n", -6, 20},
      {"empty answer gives -6", "\n30\n\n", -6, 30},
      {"-6 with a typed stiffness", "-6\nx\n35\n\n", -6, 35},
      {"-7 asks again, 9 asks no parameter", "-7\n-8\n9\n\n", 9, 77},
      {"a 12-year spline", "12\n\n", 12, 77},
      {"a blank followed by 5", " 5\n\n", 5, 77},
      {"median refuses 4 and 2", "-3\n4\n2\n5\n\n", -3, 5},
      {"median percent", "-3\n-30\n\n", -3, -30},
      {"lowess refuses 2", "-4\n2\n4\n\n", -4, 4},
      {"lowess refuses -101", "-4\n-101\n-100\n\n", -4, -100},
      {"tweeter <ret> goes back, 10 refused", "-5\n\n-5\n10\n7\n\n", -5, 7},
      {"regional curve zeroes the parameter", "-2\n\n", -2, 0},
  };
  for (const auto& c : cases) {
    test::fresh_options();
    // Written after the defaults, so a question that falls back on its own default of 20 is told
    // apart from one that leaves the cell unchanged.
    icommands(4, 2) = 77;
    const auto s = run_dialogue([] { query(4); }, c.answers);
    EXPECT_FALSE(s.stopped) << c.what;
    EXPECT_EQ(icommands(4, 1), c.method) << c.what;
    EXPECT_EQ(icommands(4, 2), c.param) << c.what;
  }
}

TEST(DetrendQuestions, RegionalCurveModeOfOptionFive) {
  test::fresh_options();
  run_dialogue([] { query(4); }, "-2\ny\n");
  EXPECT_EQ(icommands(4, 3), 1);
  EXPECT_EQ(icommands(5, 1), -6);  // the curve defaults come with option 4 becoming -2
  EXPECT_EQ(icommands(5, 2), 10);

  // In this mode <ret> at the stiffness of -6 gives 10, not the 20 of option 4, and 4 is refused
  // before 7 is taken. Method 8 asks no parameter and keeps the 10.
  struct Case { const char* answers; int method, param; } cases[] = {
      {"-6\n\n\n", -6, 10}, {"-6\n4\n7\n\n", -6, 7}, {"8\n\n", 8, 10}, {"-4\n30\n\n", -4, 30},
  };
  for (const auto& c : cases) {
    // Only option 5 is set back for each case. Cell (4,1) must stay at -2 from the call above,
    // because that is what selects the growth curve questions.
    icommands(5, 1) = -6;
    icommands(5, 2) = 10;
    const auto s = run_dialogue([] { query(5); }, c.answers);
    EXPECT_TRUE(s.shows(" rcs growth curve option (/ to exit, h for help):"));
    EXPECT_FALSE(s.shows("regional curve (rcs) detrending"));
    EXPECT_EQ(icommands(5, 1), c.method) << c.answers;
    EXPECT_EQ(icommands(5, 2), c.param) << c.answers;
  }
  // a second -2 for option 4 keeps the answered curve
  icommands(5, 1) = 3;
  run_dialogue([] { query(4); }, "-2\n\n");
  EXPECT_EQ(icommands(5, 1), 3);
}

// Option 5 as it stands after scripted answers to options 5 and 4 (each
// answer list runs the questions of one option in turn).
TEST(DetrendQuestions, LeavingTheRegionalCurveGivesOptionFiveBack) {
  // Entering -2 puts the curve values into option 5, and leaving it brings the former ones back.
  // In the second case option 5 holds 12 with plots, is replaced by the curve and answered with
  // lowess 30; method 6 for option 4 then restores 12, 0, 1. The earlier values must therefore
  // last across separate calls, and a method list shown again within one call must not replace
  // them with the curve values.
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> calls;
    std::array<int, 3> option5;
  } cases[] = {
      {"defaults back", {{4, "-2\nn\n"}, {4, "1\nn\n"}}, {0, 0, 0}},
      {"a chosen second pass back", {{5, "12\ny\n"}, {4, "-2\nn\n"}, {5, "-4\n30\nn\n"}, {4, "6\nn\n"}},
       {12, 0, 1}},
      {"a lowess second pass back", {{5, "-4\n40\nn\n"}, {4, "-2\nn\n"}, {4, "-6\n\nn\n"}}, {-4, 40, 0}},
      {"the method list shown again inside -2", {{4, "-2\nn\n"}, {4, "-5\n\n-2\nn\n"}, {4, "1\nn\n"}},
       {0, 0, 0}},
      {"the method list shown again on leaving", {{4, "-2\nn\n"}, {4, "-4\n\n3\nn\n"}}, {0, 0, 0}},
      {"staying -2 keeps the curve", {{4, "-2\nn\n"}, {5, "7\ny\n"}, {4, "-2\nn\n"}}, {7, 10, 1}},
  };
  for (const auto& c : cases) {
    test::fresh_options();
    for (const auto& [n, answers] : c.calls) {
      // The init-capture makes a plain copy of n, as C++17 does not let a lambda capture a
      // structured binding directly.
      const auto s = run_dialogue([n = n] { query(n); }, answers);
      ASSERT_FALSE(s.stopped) << c.what << ": " << answers;
    }
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(icommands(5, k), c.option5[k - 1]) << c.what << ": (5," << k << ")";
  }
}

TEST(DetrendQuestions, SecondDetrending) {
  // Unlike option 4, methods -6 and -5 ask for no parameter here, so it stays at the default 0.
  // The median still asks, refusing 8 and taking 7. With no curve chosen for option 4, -2 is
  // refused and <ret> only repeats the question.
  struct Case { const char* what; const char* answers; int method, param; } cases[] = {
      {"-6 asks no stiffness", "-6\n\n", -6, 0},
      {"-5 asks no sensitivity", "-5\n\n", -5, 0},
      {"<ret> has no default; -2 refused", "\n-2\n-7\n3\n\n", 3, 0},
      {"-1 is taken", "-1\n\n", -1, 0},
      {"median", "-3\n8\n7\n\n", -3, 7},
  };
  for (const auto& c : cases) {
    test::fresh_options();
    const auto s = run_dialogue([] { query(5); }, c.answers);
    EXPECT_FALSE(s.stopped) << c.what;
    EXPECT_FALSE(s.shows("Melvin")) << c.what;
    EXPECT_TRUE(s.shows(" second detrending options: (/ to exit, h for help):"));
    EXPECT_EQ(icommands(5, 1), c.method) << c.what;
    EXPECT_EQ(icommands(5, 2), c.param) << c.what;
  }
  test::fresh_options();
  // The refused -2 prints its message once, then 0 is accepted and the empty answer settles the
  // plot question.
  const auto s = run_dialogue([] { query(5); }, "-2\n0\n\n");
  EXPECT_EQ(s.count(" *** rcs option not allowed for 2nd detrending ***"), 1);
}

}  // namespace
}  // namespace tobrik
