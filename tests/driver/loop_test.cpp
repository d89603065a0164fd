// Whole passes of the data-file loop in-process, on a small constructed
// Tucson file of three series with known values. The command files ask for
// the arithmetic mean chronology, so the driver's outputs can be checked
// against numbers computed here by hand.
#include <cmath>
#include <filesystem>

#include "blocks.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/fields.h"
#include "support/cmdfile_util.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_file;
using test::read_lines;
using test::ScriptedConsole;
using test::TempDir;
using test::write_file;

// S1 1901-1910 1.00..1.09 mm, S2 1903-1912 2.00..2.09, S3 1905-1909 3.00..3.04.
const char* const three_series =
    "S1      1901   100   101   102   103   104   105   106   107   108\n"
    "S1      1910   109   999\n"
    "S2      1903   200   201   202   203   204   205   206\n"
    "S2      1910   207   208   209   999\n"
    "S3      1905   300   301   302   303   304   999\n";

// The arithmetic means of the years 1901..1912, by hand.
const double means[12] = {1.00, 1.01, 1.51, 1.52, 2.02, 2.03, 2.04, 2.05, 2.06, 1.58, 2.08, 2.09};
const int depths[12] = {1, 1, 2, 2, 3, 3, 3, 3, 3, 2, 1, 1};

// Mean segment length and mean age (years since each series' first year,
// plus 1) of the series present, by hand.
const double segs[12] = {10, 10, 10, 10, 25.0 / 3, 25.0 / 3, 25.0 / 3, 25.0 / 3, 25.0 / 3, 10, 10, 10};
const double ages[12] = {1, 2, 2, 3, 3, 4, 5, 6, 7, 9, 9, 10};

void options() {
  icommands(1, 1) = 1;   // Tucson ring widths
  icommands(9, 1) = 1;   // plain AR: the year table has its 8 heads
  icommands(12, 1) = 1;  // arithmetic mean
  icommands(12, 3) = 1;  // bootstrap limits
  icommands(12, 4) = 20;
  icommands(17, 1) = 1;
  icommands(20, 1) = 1;  // endogenous variant: columns 13..16 in the table
  commands.mask = "SSSTTCC ";
}

void write_commands(const std::string& log, const std::string& data) { test::write_command_file(log, data, options); }

std::string run_loop(const std::string& script) {
  ScriptedConsole sc(script);
  runstate = RunState{};
  commands.clear();
  try {
    begin_run();
    startup_questions();
    data_file_loop();
  } catch (const ProgramStop& s) {
    EXPECT_TRUE(s.normal) << s.text;
  }
  channels().close_all();
  return sc.screen();
}

TEST(Loop, OneDataFileInBatchMode) {
  TempDir d;
  write_file("site1.txt", three_series);
  write_commands("site1_log.txt", "site1.txt");
  write_file("list.txt", "site1.txt\n");
  for (int k = 1; k <= maxlen; ++k)
    for (int c = 13; c <= 16; ++c) tsi2.crn(k, c) = 7.0f;  // left by an earlier data file
  const std::string screen = run_loop("\nlist.txt\nrun one\ny\n\n");
  EXPECT_NE(screen.find(" |====== as Tal Vendrick would say, \"THIS IS THE END.\" ======|"), std::string::npos);
  EXPECT_NE(screen.find(" *** batch detail data file either not found or"), std::string::npos);

  // The year table: 8 fixed heads plus the endogenous ones, 12 years.
  const auto tabs = read_lines("site1_tabs.txt");
  ASSERT_EQ(tabs.size(), 13u);
  EXPECT_EQ(tabs[0], "year\tnum\tseg\tage\traw\tstd\tres\ttob\tednabs\tedpabs\tednpct\tedppct");
  for (int k = 0; k < 12; ++k) {
    const std::string m = ff(means[k], 8, 3);
    // The res and tob fields belong to the AR stages (tests/driver/arstages_test.cpp).
    const std::string head = " " + fi(1901 + k, 6) + "\t" + ff(depths[k], 5, 0) + "\t" + ff(segs[k], 8, 3) + "\t" +
                             ff(ages[k], 8, 3) + "\t" + m + "\t" + m;
    EXPECT_EQ(tabs[k + 1].substr(0, head.size()), head) << k;
    EXPECT_EQ(tabs[k + 1].substr(tabs[k + 1].size() - 36), "\t   0.000\t   0.000\t   0.000\t   0.000") << k;
  }

  // The chronology listing: header lines ahead of each record set, records
  // tagged raw and std in columns 83-85 of the index lines.
  const auto crns = read_lines("site1_crns.txt");
  ASSERT_GE(crns.size(), 10u);
  EXPECT_EQ(crns[0].substr(58, 22), "1st itrdb line missing");
  EXPECT_EQ(crns[0].size(), 85u);
  EXPECT_EQ(crns[3].substr(0, 6), "site1 ");
  EXPECT_EQ(crns[3].substr(82, 3), "raw");
  bool std_tag = false;
  for (const auto& l : crns) std_tag |= l.size() >= 85 && l.substr(82, 3) == "std";
  EXPECT_TRUE(std_tag);
  const auto errs = read_lines("site1_errs.txt");
  ASSERT_GE(errs.size(), 4u);
  EXPECT_EQ(errs[3].substr(82, 3), "err");

  // The band file: with one to three series a year the limits are the mean
  // itself, so both limits are the chronology and both limit splines are the
  // chronology's spline, a number (never a code).
  const auto band = read_lines("site1_std_95%cl.txt");
  ASSERT_EQ(band.size(), 13u);
  EXPECT_EQ(band[0], "  year    nc     std    2.5%   97.5%   20spl    2.5%   97.5%");
  EXPECT_EQ(band[1].substr(0, 36), "  1901     1   1.000   1.000   1.000");
  EXPECT_EQ(band[3].substr(0, 36), "  1903     2   1.510   1.510   1.510");
  EXPECT_EQ(band[12].substr(0, 36), "  1912     1   2.090   2.090   2.090");
  for (int k = 1; k <= 12; ++k) {
    ASSERT_EQ(band[k].size(), 60u) << k;
    const std::string spl = band[k].substr(36, 8);
    EXPECT_EQ(band[k].substr(44, 8), spl) << k;
    EXPECT_EQ(band[k].substr(52, 8), spl) << k;
    const double v = std::stod(spl);
    EXPECT_TRUE(v > 0.5 && v < 2.5) << k << " " << spl;
  }

  // The report opens and closes as documented.
  const auto out = read_lines("site1_out.txt");
  ASSERT_GE(out.size(), 30u);
  EXPECT_EQ(out[1], std::string(24, ' ') + std::string(34, '*'));
  EXPECT_EQ(out.back(), " |================ as tal vendrick would say, \"this is the end\" ================|");
  EXPECT_NE(read_file("site1_out.txt").find(" overall run title: run one"), std::string::npos);

  // One record per series in the detail file; one data file: no collection files.
  const auto det = read_lines("site1_detail.txt");
  ASSERT_EQ(det.size(), 11u);
  EXPECT_EQ(det[10], "   3  S3        1905  1909     0     0     0     0     0     1     1     3");
  for (const char* f : collection_names) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

TEST(Loop, TwoDataFilesKeepTheCollectionFilesAndRepeatExactly) {
  TempDir d;
  for (const char* b : {"a", "b"}) {
    write_file(std::string(b) + ".rwl", three_series);
    write_commands(std::string(b) + ".rwl_log.txt", std::string(b) + ".rwl");
  }
  write_file("list.txt", "a.rwl\nb.rwl\n");
  run_loop("\nlist.txt\nrun two\ny\n\n");
  for (const char* f : collection_names) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_FALSE(read_file("crns_raw.txt").empty());
  EXPECT_TRUE(read_file("crns_rcs.txt").empty());
  const std::string tabs = read_file("b.rwl_tabs.txt"), crns = read_file("b.rwl_crns.txt"),
                    errs = read_file("b.rwl_errs.txt");
  // A second batch run with the detail files just written repeats the first.
  run_loop("\nlist.txt\nrun two\ny\n\n");
  EXPECT_EQ(read_file("b.rwl_tabs.txt"), tabs);
  EXPECT_EQ(read_file("b.rwl_crns.txt"), crns);
  EXPECT_EQ(read_file("b.rwl_errs.txt"), errs);
}

TEST(Loop, FailuresEndTheRun) {
  TempDir d;
  write_file("ok.txt", three_series);
  write_commands("ok_log.txt", "ok.txt");
  write_file("nolog.txt", three_series);
  // A missing command file removes the four new outputs; the run ends there
  // with one data file taken up, so the collection files go.
  write_file("list.txt", "ok.txt\nnolog.txt\nok.txt\n");
  std::string screen = run_loop("\nlist.txt\nT\ny\n\n");
  EXPECT_NE(screen.find(" *** log file not found:  nolog_log.txt"), std::string::npos);
  for (const char* s : {"_out.txt", "_tabs.txt", "_crns.txt", "_errs.txt"}) {
    EXPECT_FALSE(std::filesystem::exists(std::string("nolog") + s)) << s;
    EXPECT_TRUE(std::filesystem::exists(std::string("ok") + s)) << s;
  }
  EXPECT_FALSE(std::filesystem::exists("crns_raw.txt"));
  // A missing data file names itself and the list.
  write_file("list2.txt", "missing.rwl\n");
  screen = run_loop("\nlist2.txt\nT\ny\n\n");
  EXPECT_NE(screen.find(" data file not found:  missing.rwl"), std::string::npos);
  EXPECT_NE(screen.find(" check file names in:  list2.txt"), std::string::npos);
  // A data file whose report would overwrite the list is refused; the run
  // goes on with the next name.
  write_file("ok_out.txt", "ok.txt\n");
  screen = run_loop("\nok_out.txt\nT\ny\n\n");
  EXPECT_NE(screen.find(" *** output file name equals an input file: ok_out.txt"), std::string::npos);
  EXPECT_EQ(read_file("ok_out.txt"), "ok.txt\n");
}

// Data files named with their folder: the outputs go beside them, and each
// file's chronology records carry its own site name, the first six
// characters of the file name without the folder.
TEST(Loop, FilesOfOneFolderKeepTheirSiteNames) {
  TempDir d;
  std::filesystem::create_directory("sites");
  for (const char* b : {"a", "b"}) {
    const std::string name = std::string("sites/") + b + ".rwl";
    write_file(name, three_series);
    write_commands(name + "_log.txt", name);
  }
  write_file("list.txt", "sites/a.rwl\nsites/b.rwl\n");
  run_loop("\nlist.txt\nfolder\ny\n\n");
  EXPECT_TRUE(std::filesystem::exists("sites/a.rwl_out.txt"));
  auto sites = [](const std::string& file) {
    std::vector<std::string> names;
    for (const auto& l : read_lines(file))
      if (l.size() >= 85 && l.substr(82, 3) == "raw" && (names.empty() || names.back() != l.substr(0, 6)))
        names.push_back(l.substr(0, 6));
    return names;
  };
  EXPECT_EQ(sites("crns_raw.txt"), (std::vector<std::string>{"a.rwl ", "b.rwl "}));
  EXPECT_EQ(sites("sites/b.rwl_crns.txt"), std::vector<std::string>{"b.rwl "});
}

// nc004 with use flag 0 on series 3 and 7: every batch repeat writes the
// same detail file, and each series keeps its own common-period group.
TEST(Loop, BatchRepeatWritesTheSameDetailFile) {
  TOBRIK_NEED_RWL(dir);
  const std::string src = dir + "/nc004.rwl";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "nc004.rwl absent";
  TempDir d;
  std::filesystem::copy_file(src, "nc004.rwl");
  write_commands("nc004.rwl_log.txt", "nc004.rwl");
  write_file("list.txt", "nc004.rwl\n");
  run_loop("\nlist.txt\nT\ny\n\n");
  auto detail = read_lines("nc004.rwl_detail.txt");
  ASSERT_GT(detail.size(), 16u);
  for (std::size_t k : {8 + 2, 8 + 6}) detail[k].replace(56, 6, "     0");
  std::string edited;
  for (const auto& l : detail) edited += l + "\n";
  write_file("nc004.rwl_detail.txt", edited);
  std::vector<std::string> repeats[2];
  for (auto& r : repeats) {
    run_loop("\nlist.txt\nT\ny\n\n");
    r = read_lines("nc004.rwl_detail.txt");
  }
  EXPECT_EQ(repeats[0], repeats[1]);
  ASSERT_EQ(repeats[0].size(), detail.size());
  for (std::size_t k = 8; k < detail.size(); ++k) {
    EXPECT_EQ(repeats[0][k].substr(68), fi(static_cast<long long>(k) - 7, 6)) << repeats[0][k];
    EXPECT_EQ(repeats[0][k].substr(56, 6), k == 10 || k == 14 ? "     0" : "     1") << repeats[0][k];
  }
}

}  // namespace
}  // namespace tobrik
