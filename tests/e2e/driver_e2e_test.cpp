// The built program run in a temporary directory with scripted standard
// input: the stops of the start-up and the ends of the run, with the exit
// status a script sees.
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

// A command file in the reader's layout: option lines 1 to 23, values from
// column 1, option 4 as given, the rest at the menu defaults.
std::string command_file(const std::string& data, const std::string& option4) {
  const char* values[23] = {"1",   "-9 0", "0 0", "",        "0 0 0", "1", "0",       "1",
                            "1 0 0", "0 0", "0",   "2 0 0 0", "0",     "0 0", "SSSTTCC", "50 25 0",
                            "2",   "0",    "0",   "0 0",     "0",     "0",   "0"};
  std::string t = "data file #  1  --  " + data + "\n";
  for (int k = 0; k < 23; ++k) {
    std::string v = k == 3 ? option4 : values[k];
    v.resize(19, ' ');
    t += v + "!x\n";
  }
  return t;
}

const std::string unfinished_head = " *** data files not processed to their end:\n";

// A data file or command file that fails ends the run: it is listed as not
// processed to its end, and the names after it, up to the end of the list
// (a line whose first five columns are blank), as not started; in batch
// mode and after the menu alike.
TEST(ProgramRun, RunEndingAtAMissingOrBadFileFailsAndNamesTheRest) {
  const char* const batch = "\nlist.txt\nT\ny\n\n";
  // Same commands for both names, the menu left at once, continue.
  const char* const interactive = "\nlist.txt\nT\nn\n\n\n\n\n";
  struct Case {
    const char* what;
    const char* log;  // command file text; null: none
    bool data;
    const char* shown;
    const char* input;
  } cases[] = {
      {"data file missing", "", false, " data file not found:  site.txt", batch},
      {"command file missing", nullptr, true, " *** log file not found:  site_log.txt", batch},
      {"bad command file", "data file #  1  --  site.txt\nx\n", true, " *** error reading batch commands. re-run the",
       batch},
      {"data file missing after the menu", nullptr, false, " data file not found:  site.txt", interactive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    if (c.data) write_file("site.txt", "S1      1901   100   101   999\n");
    if (c.log) write_file("site_log.txt", c.log);
    write_file("list.txt", "site.txt\nnext.txt\nlast one.txt\n          beyond.txt\nbeyond2.txt\n");
    const Result r = run_program(c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find(c.shown), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(unfinished_head + "     site.txt\n *** data files not started:\n     next.txt\n"
                                              "     last one.txt\n\n"),
              std::string::npos)
        << r.screen;
    EXPECT_NE(r.screen.find(" hit return to quit"), std::string::npos);
    EXPECT_EQ(collection_files(), 0);
    // The report keeps its opening lines, except without a command file.
    EXPECT_EQ(std::filesystem::exists("site_out.txt"), c.log != nullptr || c.input == interactive);
  }
}

// Input that ends exactly at the closing "hit return to quit" ends the run
// as RETURN would: the exit status tells how the run went (0 when every
// data file was processed, 1 when one was not), not how the input ended.
TEST(ProgramRun, InputEndingAtTheClosingWaitIsReturn) {
  const char* const series = "S1      1901   100   101   102   103   104   105   106   107   108\n"
                             "S1      1910   109   999\n"
                             "S2      1903   200   201   202   203   204   205   206\n"
                             "S2      1910   207   208   209   999\n";
  struct Case {
    const char* what;
    const char* list;
    const char* input;
    int status;
  } cases[] = {
      {"every data file processed", "a.txt\nb.txt\n", "\nlist.txt\nT\ny\n", 0},
      {"every data file processed, RETURN typed", "a.txt\nb.txt\n", "\nlist.txt\nT\ny\n\n", 0},
      {"a data file missing", "a.txt\nmissing.txt\n", "\nlist.txt\nT\ny\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    for (const char* f : {"a.txt", "b.txt"}) write_file(f, series);
    for (const char* f : {"a", "b", "missing"})
      write_file(std::string(f) + "_log.txt", command_file(std::string(f) + ".txt", "4 0 0"));
    write_file("list.txt", c.list);
    const Result r = run_program(c.input);
    EXPECT_EQ(r.status, c.status) << r.screen;
    // The last line; a RETURN from a file is not echoed, the end of input
    // ends the line.
    std::string last = r.screen;
    if (last.ends_with('\n')) last.pop_back();
    EXPECT_TRUE(last.ends_with("\n hit return to quit")) << r.screen;
    EXPECT_EQ(r.screen.find("end of input"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("a_detail.txt"));
  }
}

// Chronology records (a tag in columns 83-85) of a collection file whose
// site field starts with `site`.
int records_of(const std::string& file, const std::string& site) {
  int n = 0;
  for (const auto& l : test::read_lines(file))
    n += l.size() >= 85 && l.compare(0, site.size(), site) == 0 && l.compare(82, 3, "   ") != 0;
  return n;
}

const char* const collection_kinds[] = {"crns_raw.txt",     "crns_std.txt",     "crns_res.txt",     "crns_tob.txt",
                                        "crns_raw_err.txt", "crns_std_err.txt", "crns_res_err.txt", "crns_tob_err.txt"};

// With a straight line for the growth curve, series 642244 of co021 goes
// negative; keeping the curve ends co021 alone, in batch mode and in
// interactive mode alike.
TEST(ProgramRun, KeptNegativeCurveEndsItsDataFileOnly) {
  TOBRIK_NEED_RWL(rwl, "wa082.rwl", "nc004.rwl", "co021.rwl");
  {
    SCOPED_TRACE("batch");
    TempDir d;
    const char* files[] = {"wa082.rwl", "nc004.rwl", "co021.rwl", "nc004b.rwl"};
    std::string list;
    for (const char* f : files) {
      const std::string from = std::string(f) == "nc004b.rwl" ? "nc004.rwl" : f;
      std::filesystem::copy_file(rwl + "/" + from, f);
      write_file(std::string(f) + "_log.txt", command_file(f, "4 0 0"));
      list += std::string(f) + "\n";
    }
    write_file("list.txt", list);
    const Result r = run_program("\nlist.txt\nT\ny\n" + std::string(100, '\n'));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find(" *** series: 642244    growth curve goes negative! ***"), std::string::npos);
    // The words say what happens: this data file ends, the run goes on.
    EXPECT_NE(r.screen.find(" this data file will end now if\n you do not change the curve fit\n"), std::string::npos);
    EXPECT_NE(r.screen.find(" okay, this data file ends here; the run goes on\n"
                            " with the next data file of the list, if any.\n"),
              std::string::npos);
    EXPECT_EQ(r.screen.find("terminate"), std::string::npos);
    EXPECT_EQ(r.screen.find("hasta la vista"), std::string::npos);
    EXPECT_NE(r.screen.find(unfinished_head + "     co021.rwl\n\n"), std::string::npos) << r.screen;
    // Its report ends with the reason.
    const auto report = test::read_lines("co021.rwl_out.txt");
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), " *** this data file ends here: the growth curve of series 642244 went below zero and was kept");
    for (const char* f : collection_kinds) {
      EXPECT_EQ(records_of(f, "co021"), 0) << f;
      for (const char* site : {"wa082.", "nc004.", "nc004b"}) EXPECT_GT(records_of(f, site), 0) << f << " " << site;
    }
    for (const char* s : {"_tabs.txt", "_crns.txt", "_errs.txt", "_detail.txt"})
      EXPECT_FALSE(std::filesystem::exists(std::string("co021.rwl") + s)) << s;
    EXPECT_TRUE(std::filesystem::exists("co021.rwl_out.txt"));
    for (const char* f : {"wa082.rwl", "nc004.rwl", "nc004b.rwl"})
      EXPECT_TRUE(std::filesystem::exists(std::string(f) + "_detail.txt")) << f;
  }
  {
    SCOPED_TRACE("interactive");
    TempDir d;
    for (const char* f : {"co021.rwl", "nc004.rwl"}) std::filesystem::copy_file(rwl + "/" + f, f);
    write_file("list.txt", "co021.rwl\nnc004.rwl\n");
    // Same commands for both; option 4 = 4 at the menu; <ret> for the rest.
    const Result r = run_program("\nlist.txt\nT\nn\n\n4\n4\n" + std::string(100, '\n'));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find(unfinished_head + "     co021.rwl\n\n"), std::string::npos) << r.screen;
    EXPECT_EQ(records_of("crns_std.txt", "co021"), 0);
    EXPECT_GT(records_of("crns_std.txt", "nc004."), 0);
    EXPECT_TRUE(std::filesystem::exists("nc004.rwl_detail.txt"));
  }
}

TEST(ProgramRun, CommonPeriodOfCa533InBatch) {
  TOBRIK_NEED_RWL(rwl, "ca533.rwl");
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
