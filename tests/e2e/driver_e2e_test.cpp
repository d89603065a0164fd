// The built program run in a temporary directory with scripted standard
// input: the stops of the start-up and the ends of the run.
#include <cstdio>
#include <filesystem>

#include "support/program.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::TempDir;
using test::write_file;

using Result = test::ProgramResult;
using test::run_program;

int collection_files() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("."))
    n += e.path().filename().string().rfind("crns_", 0) == 0;
  return n;
}

TEST(ProgramRun, StartUpStops) {
  struct Case {
    const char* input;
    int status;
    int collection_left;
    const char* shown;
  } cases[] = {
      {"/\n", 0, 0, " <=== bailout ===>"},
      {"x\n/\n", 0, 10, " <=== bailout ===>"},
      {"\nlist.txt\nT\n/\n", 0, 10, "run in batch mode from log file? y/<n>/h"},
      {"", 1, 10, "***"},  // end of input at the first prompt
  };
  for (const auto& c : cases) {
    TempDir d;
    write_file("list.txt", "a.rwl\n");
    const Result r = run_program(c.input);
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_EQ(collection_files(), c.collection_left) << c.input;
    EXPECT_NE(r.screen.find(c.shown), std::string::npos) << r.screen;
  }
}

TEST(ProgramRun, BatchRunEndsAtAMissingDataFileOrCommandFile) {
  TempDir d;
  write_file("list.txt", "nothere.rwl\n");
  Result r = run_program("\nlist.txt\nT\ny\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find(" data file not found:  nothere.rwl"), std::string::npos);
  EXPECT_NE(r.screen.find(" hit return to quit"), std::string::npos);
  EXPECT_EQ(collection_files(), 0);
  // The report of the missing data file keeps its opening lines.
  EXPECT_TRUE(std::filesystem::exists("nothere.rwl_out.txt"));

  write_file("site.txt", "S1      1901   100   101   999\n");
  write_file("list2.txt", "site.txt\n");
  r = run_program("\nlist2.txt\nT\ny\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find(" *** log file not found:  site_log.txt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("site_out.txt"));
  EXPECT_FALSE(std::filesystem::exists("site_tabs.txt"));
}

}  // namespace
}  // namespace tobrik
