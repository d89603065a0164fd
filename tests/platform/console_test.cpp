/*
 * Drives the question, wait and stop routines with scripted answers, then checks both the results
 * and the text shown. A ScriptedConsole supplies the typed input for its scope, and screen() gives
 * back what was printed. The stop tests catch the ProgramStop thrown by stop or stop_normal and
 * hand it to finish, which closes the channels and yields the exit status.
 */
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/stop.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;

TEST(Console, QuestionsHaveTheArrowAtColumn45) {
  EXPECT_EQ(at45(" file name (/ to exit)"),
            " file name (/ to exit)                      ==> ");
  // find counts from zero, so 44 is column 45.
  EXPECT_EQ(at45(" file name (/ to exit)").find("==> "), 44u);
  const std::string longer(50, 'a');
  EXPECT_EQ(at45(longer), longer + "==> ");
}

TEST(Console, YesNoQuestionsAskAgainOnOtherAnswers) {
  struct Case { const char* answers; bool yes; int asked; } cases[] = {
      {"\n", false, 1}, {"y\n", true, 1}, {"Y\n", true, 1}, {"N\n", false, 1},
      {"x\nmaybe\nyes\n", true, 3}, {"\r\n", false, 1},
  };
  for (const auto& c : cases) {
    ScriptedConsole sc(c.answers);
    EXPECT_EQ(ask_yn(" plot? y/<n>"), c.yes) << c.answers;
    int asked = 0;
    std::string s = sc.screen();
    // Each time the question is put it shows one arrow, so counting arrows counts the questions:
    // "x", "maybe", "yes" gives 3.
    for (std::size_t p = 0; (p = s.find("==> ", p)) != std::string::npos; ++p) ++asked;
    EXPECT_EQ(asked, c.asked) << c.answers;
  }
}

TEST(Console, EndOfInputStopsWithAMessage) {
  // There is one answer for two questions, so the second one meets the end of input.
  ScriptedConsole sc("y\n");
  EXPECT_TRUE(ask_yn(" q"));
  try {
    ask_yn(" q");
    FAIL() << "no stop at end of input";
  } catch (const ProgramStop& s) {
    EXPECT_FALSE(s.normal);
    EXPECT_NE(s.text.find("***"), std::string::npos);
  }
}

// The run's closing wait takes the end of input as RETURN and ends the
// line; a RETURN typed there is read as at any wait.
TEST(Console, TheClosingWaitTakesTheEndOfInputAsReturn) {
  {
    ScriptedConsole sc("");
    con().put_prompt(" hit return to quit");
    con().wait_last_return();
    EXPECT_EQ(sc.screen(), " hit return to quit\n");
  }
  ScriptedConsole sc("\nnext\n");
  con().wait_last_return();
  EXPECT_EQ(con().read_line(), "next");
}

TEST(Stop, FinishClosesChannelsAndGivesTheStatus) {
  test::TempDir dir;
  ScriptedConsole sc("");
  // The channel stays open on purpose: finish has to close it and leave its record in the file.
  ASSERT_TRUE(channels().open(11, "report.txt", OpenStatus::fresh));
  channels().write(11, "line");
  try {
    stop(" *** fatal");
  } catch (const ProgramStop& s) {
    EXPECT_EQ(finish(s), 1);
  }
  EXPECT_FALSE(channels().is_open(11));
  EXPECT_EQ(test::read_file("report.txt"), "line\n");
  EXPECT_NE(sc.screen().find(" *** fatal"), std::string::npos);
  try {
    stop_normal(" ");
  } catch (const ProgramStop& s) {
    EXPECT_EQ(finish(s), 0);
  }
}

}  // namespace
}  // namespace tobrik
