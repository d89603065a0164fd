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

namespace tobrik {
namespace {

TEST(ProgramRun, CommonPeriodOfCa533InBatch) {
  TOBRIK_NEED_RWL(rwl);
  TempDir d;
  std::filesystem::copy_file(rwl + "/ca533.rwl", "ca533.rwl");
  write_file("list.txt", "ca533.rwl\n");
  // Interactive: option 14 = 1459 1960, no detrending, no AR; then the same
  // run in batch mode from the command file it wrote.
  Result r = run_program("\nlist.txt\nT\nn\n14\n1459\n1960\n4\n0\n9\n0\n\n\n\n\n\n\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  for (const char* f : {"ca533.rwl_pcloads_raw.txt", "ca533.rwl_vfscores_raw.txt"}) std::filesystem::remove(f);
  r = run_program("\nlist.txt\nT\ny\n\n\n\n\n");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string out = test::read_file("ca533.rwl_out.txt");
  EXPECT_NE(out.find(" |======================= raw data common period analyses ======================|"), std::string::npos);
  EXPECT_NE(out.find("    21  CAM211    1459   1960    502"), std::string::npos);
  EXPECT_EQ(out.find("CAM091    1459"), std::string::npos);  // from 1460
  EXPECT_NE(out.find(" eigenvalue: 9.424  3.049  1.525"), std::string::npos);
  EXPECT_NE(out.find("                    all series rbar:     210     0.410    0.173"), std::string::npos);
  EXPECT_NE(out.find("                  within-trees rbar:       5     0.498"), std::string::npos);
  EXPECT_NE(out.find("                 between-trees rbar:     205     0.408"), std::string::npos);
  EXPECT_NE(out.find("ceff:    1.185"), std::string::npos);
  EXPECT_NE(out.find("reff:    0.442"), std::string::npos);
  EXPECT_NE(out.find("snr:   14.575"), std::string::npos);
  EXPECT_NE(out.find("eps:    0.936"), std::string::npos);
  EXPECT_EQ(test::read_lines("ca533.rwl_pcscores_raw.txt").size(), 1u + 502u);
  EXPECT_EQ(test::read_lines("ca533.rwl_vfloads_raw.txt")[2], " series_id   #  1       2");
}

}  // namespace
}  // namespace tobrik
