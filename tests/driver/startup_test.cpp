// The start-up question chain: each answer class, the list named or typed,
// and the fate of the collection files at every stop.
#include <algorithm>
#include <filesystem>

#include "blocks.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/fields.h"
#include "series/text.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_lines;
using test::ScriptedConsole;
using test::TempDir;
using test::write_file;

// The pages and texts shown, in the order of the screen: each is known by
// its first line. Information page 2 waits for <ret> once between its pages;
// the command file writer runs the option menu (<ret> accepts it) and ends
// with the count of the command files it made.
struct Calls {
  std::vector<int> info, helpm;
  int mlf = 0;
};

std::vector<int> shown(const std::string& screen, const std::vector<std::pair<int, std::string>>& firsts) {
  std::vector<std::pair<std::size_t, int>> at;
  for (const auto& [code, text] : firsts)
    for (std::size_t p = screen.find("\n " + text + "\n"); p != std::string::npos;
         p = screen.find("\n " + text + "\n", p + 1))
      at.emplace_back(p, code);
  std::sort(at.begin(), at.end());
  std::vector<int> codes;
  for (const auto& a : at) codes.push_back(a.second);
  return codes;
}

Calls calls_on(const std::string& screen) {
  Calls c;
  c.info = shown(screen, {{1, "***************** welcome to tobrik *****************"},
                          {2, "the output files are all labeled with prefixes"},
                          {3, "an interactive run makes a log file and a batch"}});
  c.helpm = shown(screen, {{2, "a file of data file names lets the program go on"},
                           {3, "you can enter in a general run title here. it"},
                           {4, "answering \"y\" runs the program in batch mode"},
                           {5, "answering \"y\" processes any number of data sets"},
                           {6, "if you only want to create a new set of log files"}});
  for (std::size_t p = screen.find("batch command files created\n"); p != std::string::npos;
       p = screen.find("batch command files created\n", p + 1))
    ++c.mlf;
  return c;
}

int collection_files_present() {
  int n = 0;
  for (const char* f : collection_names) n += std::filesystem::exists(f);
  return n;
}

// Runs begin_run and the questions; returns the stop text, or "<loop>" when
// the chain reached the data-file loop.
std::string run_startup(const std::string& script, std::string* screen = nullptr) {
  ScriptedConsole sc(script);
  runstate = RunState{};
  commands.clear();
  std::string result = "<loop>";
  try {
    begin_run();
    startup_questions();
  } catch (const ProgramStop& s) {
    result = s.text;
  }
  if (screen) *screen = sc.screen();
  return result;
}

TEST(Startup, BannerBoxesHaveTheirWidths) {
  const auto box = program_box();
  ASSERT_EQ(box.size(), 20u);
  for (const auto& l : box) EXPECT_EQ(l.size(), 34u) << l;
  EXPECT_EQ(box[3], "***     Program TOBRIK_v48     ***");
  TempDir d;
  std::string screen;
  run_startup("/\n", &screen);
  EXPECT_NE(screen.find(std::string(25, ' ') + "***     Program TOBRIK_v48     ***\n"), std::string::npos);
  EXPECT_NE(screen.find("\n" + std::string(17, ' ') + "MAXIMUM tree-ring chronology length: " + std::string(10, ' ') +
                        " 5000\n"),
            std::string::npos);
  EXPECT_NE(screen.find("\n" + std::string(17, ' ') + "MAXIMUM number of tree-ring series:  " + std::string(10, ' ') +
                        " 1500\n"),
            std::string::npos);
}

// Every stop of the chain with what it leaves of the collection files.
TEST(Startup, StopsAndCollectionFiles) {
  struct Case {
    const char* script;
    const char* stop_text;
    int collection_left;
  };
  const Case cases[] = {
      {"/\n", " <=== bailout ===>", 0},                            // S1 deletes them
      {"x\n/\n", " <=== bailout ===>", 10},                        // S2
      {"x\nx\n\n/\n", " <=== bailout ===>", 10},                   // S3 (page 2 waits once)
      {"\n/some/list\n", " <=== bailout ===>", 10},                // list name starting with "/"
      {"\nlist.txt\ntitle\n/\n", " ", 10},                         // mode question
      {"\nlist.txt\ntitle\nn\n/\n", " ", 10},                      // same commands
      {"\nlist.txt\ntitle\nn\ny\n\n/\n", " ", 10},                 // continue question (menu accepted)
      {"\nlist.txt\ntitle\nn\ny\n\nn\n", " ", 0},                  // continue: n deletes them
  };
  for (const Case& c : cases) {
    TempDir d;
    write_file("list.txt", "a.rwl\nb.rwl\n");
    EXPECT_EQ(run_startup(c.script), c.stop_text) << c.script;
    EXPECT_EQ(collection_files_present(), c.collection_left) << c.script;
  }
}

TEST(Startup, InformationPagesAndHelpTexts) {
  TempDir d;
  write_file("list.txt", "a.rwl\n");
  std::string screen;
  // h at S1 shows page 1; anything at S2 and S3 shows pages 2 and 3; help
  // at the list, title, mode and continue questions.
  EXPECT_EQ(run_startup("h\nz\n\nq\nh\nlist.txt\nh\ntitle\nh\nn\n\nh\ny\n", &screen), "<loop>");
  Calls c = calls_on(screen);
  EXPECT_EQ(c.info, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.helpm, (std::vector<int>{2, 3, 4, 6}));
  EXPECT_EQ(c.mlf, 1);  // help at the continue question does not remake them
  // Anything but h at S1 goes to S2 without a page.
  EXPECT_EQ(run_startup("x\n\nlist.txt\ntitle\ny\n", &screen), "<loop>");
  c = calls_on(screen);
  EXPECT_TRUE(c.info.empty());
}

TEST(Startup, NamedListIsCountedAndEchoed) {
  TempDir d;
  write_file("list.txt", "site1.rwl\nsite2.rwl\n     \nsite3.rwl\n");
  std::string screen;
  EXPECT_EQ(run_startup("\nlist.txt\nMy run\ny\n", &screen), "<loop>");
  EXPECT_EQ(runstate.count, 2);
  EXPECT_EQ(runstate.nfiles, 0);
  EXPECT_EQ(runstate.runtitle, fixlen("My run", 80));
  EXPECT_EQ(trimmed(runstate.listname), "list.txt");
  EXPECT_EQ(commands.batchmode, "y");
  EXPECT_NE(screen.find(" list.txt" + std::string(52, ' ') + " opened\n"), std::string::npos);
  EXPECT_NE(screen.find("     1  site1.rwl"), std::string::npos);
  EXPECT_NE(screen.find(" number of files to be processed:     2\n"), std::string::npos);
  // The list is rewound for the loop.
  auto first = channels().read(logunits.lulist);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "site1.rwl");
}

TEST(Startup, ListProblemsAskAgain) {
  TempDir d;
  write_file("blank.txt", "   \nsite.rwl\n");
  write_file("good.txt", "site.rwl\n");
  std::string screen;
  // A missing list and a list with a blank first line ask the question again.
  EXPECT_EQ(run_startup("\nnothere.txt\nblank.txt\ngood.txt\nT\ny\n", &screen), "<loop>");
  EXPECT_NE(screen.find(" *** no data file names found ***"), std::string::npos);
  EXPECT_EQ(runstate.count, 1);
  // An empty list file passes with a count of 0.
  write_file("empty.txt", "");
  EXPECT_EQ(run_startup("\nempty.txt\nT\ny\n"), "<loop>");
  EXPECT_EQ(runstate.count, 0);
}

TEST(Startup, TypedNamesWithTakeBack) {
  TempDir d;
  std::string screen;
  // "b" as the third name takes back the second; a blank ends the list.
  EXPECT_EQ(run_startup("\n\na.rwl\nb.rwl\nb\nc.rwl\n\nTitle\ny\n", &screen), "<loop>");
  const auto lines = read_lines("tobrik_files.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], fixlen("a.rwl", 60));
  EXPECT_EQ(lines[1], fixlen("c.rwl", 60));
  EXPECT_EQ(runstate.count, 2);
  EXPECT_NE(screen.find(" file name # 3: "), std::string::npos);
  EXPECT_EQ(trimmed(runstate.listname), "tobrik_files.txt");
}

TEST(Startup, TypedListGivenUpIsDeleted) {
  TempDir d;
  std::string screen;
  // b with no name deletes the new file and comes back to the list question;
  // a blank with no name says so and comes back too; then "/".
  EXPECT_EQ(run_startup("\n\nb\n\n\n/\n", &screen), " <=== bailout ===>");
  EXPECT_FALSE(std::filesystem::exists("tobrik_files.txt"));
  EXPECT_NE(screen.find(" *** no data file names entered ***"), std::string::npos);
}

TEST(Startup, BackMovesAndSameCommandsQuestion) {
  TempDir d;
  write_file("one.txt", "a.rwl\n");
  write_file("two.txt", "a.rwl\nb.rwl\n");
  std::string screen;
  // One name: no same-commands question; b at continue remakes the files
  // (the option menu accepted each time).
  EXPECT_EQ(run_startup("\none.txt\nT\nn\n\nb\n\ny\n", &screen), "<loop>");
  EXPECT_EQ(calls_on(screen).mlf, 2);
  EXPECT_EQ(screen.find("use same commands"), std::string::npos);
  EXPECT_EQ(commands.samecmd, "y");
  // Two names: the question is asked; b at the mode question gives the
  // count line again, and a title "/" is a title.
  // With "N" the menu runs for each of the two data files.
  EXPECT_EQ(run_startup("\ntwo.txt\n/\nb\nT2\nn\nx\nN\n\n\ny\n", &screen), "<loop>");
  EXPECT_EQ(commands.samecmd, "N");
  EXPECT_EQ(runstate.runtitle, fixlen("T2", 80));
  size_t count_lines = 0;
  for (size_t p = screen.find("number of files to be processed"); p != std::string::npos;
       p = screen.find("number of files to be processed", p + 1))
    ++count_lines;
  EXPECT_EQ(count_lines, 2u);
  // b at the list question goes back to the first prompt.
  EXPECT_EQ(run_startup("\nb\n/\n", &screen), " <=== bailout ===>");
  EXPECT_EQ(collection_files_present(), 0);
}

}  // namespace
}  // namespace tobrik
