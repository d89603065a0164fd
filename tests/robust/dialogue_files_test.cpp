// Damaged command files, batch detail files and pith offset files, and random
// answers at the option menu: each call reads or reports in the documented
// way and ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/pith.h"
#include "dialogue/cmdfile.h"
#include "dialogue/menu.h"
#include "driver/detail.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "support/cmdfile_util.h"
#include "support/testutil.h"
#include "robust/mutate.h"

namespace tobrik {
namespace {

using test::Mutator;
using test::ScriptedConsole;
using test::TempDir;

// Runs f with the scripted answers; true when it stopped (ProgramStop).
// The stop text is appended to the screen.
bool run_stopping(const std::function<void()>& f, const std::string& answers, std::string& screen,
                  bool& normal) {
  ScriptedConsole sc(answers);
  bool stopped = false;
  std::string text;
  try {
    f();
  } catch (const ProgramStop& s) {
    stopped = true;
    normal = s.normal;
    text = s.text;
  }
  screen = sc.screen() + text;
  return stopped;
}

TEST(Robustness, CommandFilesDamaged) {
  TempDir tmp;
  test::write_command_file("c.txt", "site.rwl", [] {});
  const std::string base = test::read_file("c.txt");
  for (std::uint32_t seed = 100; seed < 500; ++seed) {
    Mutator m(seed);
    auto lines = test::split_lines(base);
    const std::string what = "seed " + std::to_string(seed) + " " + m.damage(lines);
    test::write_file("c.txt", test::join_lines(lines));
    icommands.clear();
    commands.clear();
    channels().open(logunits.lulog, "c.txt", OpenStatus::old);
    int ierr = -1;
    std::string screen;
    bool normal = true;
    const bool stopped = run_stopping(
        [&] { batch(ierr, 0, fixlen("site.rwl", 60)); }, "", screen, normal);
    channels().close(logunits.lulog, true);
    if (stopped) {
      // Only an inadmissible detrending width stops, with its own text.
      EXPECT_FALSE(normal) << what;
      continue;
    }
    EXPECT_GE(ierr, 0) << what;
    EXPECT_LE(ierr, 20) << what;
    if (ierr > 0) {
      EXPECT_NE(screen.find(" *** "), std::string::npos) << what << "\n" << screen;
    } else {
      // What was read can be written back and shown.
      for (int line = 1; line <= 23; ++line) (void)command_line(line, icommands, commands.mask);
      std::string s2;
      bool n2 = false;
      EXPECT_TRUE(run_stopping([] { menu(); }, "/\n", s2, n2)) << what;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A command file line 16 (option 16) with the smallest 32-bit value and its
// plot switch on: the label key was formed by negating it.
TEST(Robustness, CommandFileSmallestIntegerHasALabel) {
  TempDir tmp;
  icommands.clear();
  icommands(16, 1) = -2147483647 - 1;
  icommands(16, 3) = 1;
  const std::string l = command_line(16, icommands, "        ");
  EXPECT_NE(l.find("-2147483648"), std::string::npos) << l;
  icommands.clear();
}

TEST(Robustness, DetailFilesDamaged) {
  TempDir tmp;
  std::string base;
  for (const auto& l : detail_heading) base += l + "\n";
  for (int k = 1; k <= 12; ++k) {
    DetailRecord r;
    r.ident = fixlen("CORE" + std::to_string(k), 8);
    r.col = {1800 + k, 1950 + k, k * 3, 0, -6, 1, 0, 1, 1, k};
    base += detail_record(k, r) + "\n";
  }
  for (std::uint32_t seed = 600; seed < 800; ++seed) {
    Mutator m(seed);
    auto lines = test::split_lines(base);
    const std::string what = "seed " + std::to_string(seed) + " " + m.damage(lines);
    test::write_file("d_det.txt", test::join_lines(lines));
    tsi1.clear();
    channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
    std::vector<DetailRecord> recs;
    std::string screen;
    bool normal = false;
    EXPECT_FALSE(run_stopping([&] { read_detail("d_det.txt", recs); }, "", screen, normal)) << what;
    channels().close(logunits.luout, true);
    EXPECT_LE(recs.size(), static_cast<std::size_t>(maxser)) << what;
    if (::testing::Test::HasFailure()) return;
  }
  tsi1.clear();
}

TEST(Robustness, PithOffsetFilesDamaged) {
  TempDir tmp;
  constexpr int nc = 10;
  std::string base = "pith offsets of the test site\n";
  for (int k = 1; k <= nc; ++k) base += fi(k * 7 % 40, 5) + "\n";
  for (std::uint32_t seed = 900; seed < 1100; ++seed) {
    Mutator m(seed);
    auto lines = test::split_lines(base);
    const std::string what = "seed " + std::to_string(seed) + " " + m.damage(lines);
    test::write_file("p.txt", test::join_lines(lines));
    tsi1.clear();
    icommands.clear();
    commands.clear();
    commands.batchmode = "n";
    tsi1.nc = nc;
    for (int k = 1; k <= nc; ++k) {
      tsi1.ident(k) = fixlen("core" + std::to_string(k), 8);
      tsi1.itab(k, ify) = 1900;
      tsi1.itab(k, ily) = 1949;
    }
    channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
    std::vector<int> pith(maxser + 2, -777);
    std::string screen;
    bool normal = true;
    // Either free form, or a typed format; answers end with RETURNs.
    const std::string answers = seed % 3 == 0 ? "p.txt\nm\nn\n(i5)\n\n\n" : "p.txt\nm\nn\n\n\n\n";
    const bool stopped = run_stopping(
        [&] {
          pith_offsets(pith.data(), nc, 2);
          check_pith_offsets(pith.data(), nc);
        },
        answers, screen, normal);
    channels().close(logunits.luout, true);
    channels().close(logunits.lufile, true);
    if (stopped) {
      EXPECT_FALSE(normal) << what;
      EXPECT_NE(screen.find(" *** "), std::string::npos) << what << "\n" << screen;
    } else {
      for (int k = 0; k < nc; ++k) EXPECT_GE(pith[static_cast<std::size_t>(k)], 0) << what;
      EXPECT_EQ(pith[nc], -777) << what;
    }
    if (::testing::Test::HasFailure()) return;
  }
  tsi1.clear();
}

// Random typed answers at the option menu, with command files written by
// mlf for a list of two data files: every script ends, by "/" or by the end
// of the input.
TEST(Robustness, RandomMenuAnswersEnd) {
  TempDir tmp;
  const char* tokens[] = {"1",  "2",  "3",   "4",  "5",   "6",      "7",  "8",  "9",   "10", "11",
                          "12", "13", "14",  "15", "16",  "17",     "18", "19", "20",  "21", "0",
                          "-1", "-2", "-3",  "-9", "99",  "-99999", "h",  "y",  "n",   "",   "",
                          "abc", "2147483648", "-2147483648", "1,2", "3 4 5", "e", "q", " ",
                          "12345678901234567890", "-100", "1000", "sitetree"};
  const int ntok = static_cast<int>(sizeof tokens / sizeof tokens[0]);
  test::write_file("list.txt", "a.rwl\nb.rwl\n");
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 g(seed);
    std::string answers;
    const int len = 5 + static_cast<int>(g() % 60);
    for (int i = 0; i < len; ++i) answers += std::string(tokens[g() % ntok]) + "\n";
    if (g() % 2 == 0) answers += "/\n";
    icommands.clear();
    commands.clear();
    commands.samecmd = seed % 2 ? "y" : "n";
    channels().open(logunits.lulist, "list.txt", OpenStatus::old);
    std::string screen;
    bool normal = false;
    const bool stopped = run_stopping([] { mlf(); }, answers, screen, normal);
    channels().close(logunits.lulist, true);
    if (!stopped) {
      // mlf returned: the command files it wrote read back.
      channels().open(logunits.lulog, logname("a.rwl"), OpenStatus::old);
      int ierr = -1;
      std::string s2;
      bool n2 = false;
      run_stopping([&] { batch(ierr, 0, fixlen("a.rwl", 60)); }, "", s2, n2);
      channels().close(logunits.lulog, true);
      EXPECT_EQ(ierr, 0) << "seed " << seed << "\n" << s2;
    }
    if (::testing::Test::HasFailure()) return;
  }
  icommands.clear();
  commands.clear();
}

}  // namespace
}  // namespace tobrik
