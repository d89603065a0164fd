// Whole passes of the data-file loop in-process, on a small constructed
// Tucson file of three series with known values. The command files ask for
// the arithmetic mean chronology, so the driver's outputs can be checked
// against numbers computed here by hand.
#include <array>
#include <cmath>
#include <filesystem>
#include <set>

#include "blocks.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "series/filehelp.h"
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

// Pages go to the recorder on the null screen.
void record_pages(PlotRecorder& rec) {
  set_plot_backend(&rec);
  set_screen_device("null", false);
}

void write_commands(const std::string& log, const std::string& data) { test::write_command_file(log, data, options); }

using test::LoopEnd;
using test::run_loop_to_end;

std::string run_loop(const std::string& script) { return test::run_data_files(script); }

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
  // The standard errors of the raw and the std chronology (the same without
  // detrending): standard deviation / sqrt(depth) of each year's values, 0
  // for one value; each with the year's depth as its count.
  for (int set = 0; set < 2; ++set) {
    const std::size_t at = static_cast<std::size_t>(3 + 5 * set);  // 3 header lines and 2 records a set
    ASSERT_GT(errs.size(), at + 1);
    for (int k = 0; k < 12; ++k) {
      const int y = 1901 + k;
      std::vector<double> v;
      if (y <= 1910) v.push_back(1.00 + 0.01 * (y - 1901));
      if (y >= 1903) v.push_back(2.00 + 0.01 * (y - 1903));
      if (y >= 1905 && y <= 1909) v.push_back(3.00 + 0.01 * (y - 1905));
      double m = 0, ss = 0;
      for (double x : v) m += x / static_cast<double>(v.size());
      for (double x : v) ss += (x - m) * (x - m);
      const double se = v.size() < 2 ? 0 : std::sqrt(ss / static_cast<double>(v.size() - 1) / static_cast<double>(v.size()));
      // 1901..1909 on the first line (positions 2..10), 1910..1912 on the second
      const std::string& l = errs[at + (y >= 1910)];
      const std::size_t pos = static_cast<std::size_t>(y % 10);
      EXPECT_EQ(l.substr(10 + 7 * pos, 7), fi(static_cast<long long>(std::lround(se * 1000)), 4) + fi(depths[k], 3))
          << "set " << set << " year " << y;
    }
  }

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

// A batch run whose detail file asks to use a series that has no valid
// value: the series is skipped, and the detail file written at the end keeps
// its record, read columns and all, with the use flag 0.
TEST(Loop, SkippedSeriesKeepsItsDetailRecordWithUseFlagZero) {
  TempDir d;
  write_file("site2.txt",
             "S1      1901   100   101   102   103   104   105   106   107   108\n"
             "S1      1910   109   999\n"
             "S2      1903    -5    -5    -5   999\n"
             "S3      1905   300   301   302   303   304   999\n");
  write_commands("site2_log.txt", "site2.txt");
  write_file("list.txt", "site2.txt\n");
  // num, ident, ify, ily, yfp, itn, idt, ips, isb, icu, ics, cpa
  auto record = [](int num, const char* id, std::array<int, 10> col) {
    std::string l = fi(num, 4) + "  " + fixlen(id, 8);
    for (int v : col) l += fi(v, 6);
    return l;
  };
  std::string detail;
  for (int i = 0; i < 7; ++i) detail += "header line\n";
  detail += " num  ident      ify   ily   yfp   itn   idt   ips   isb   icu   ics   cpa\n";
  detail += record(1, "S1", {1901, 1910, 4, 0, 0, 0, 0, 1, 1, 1}) + "\n";
  detail += record(2, "S2", {1903, 1905, 7, 0, 0, 2, 0, 1, 0, 5}) + "\n";
  detail += record(3, "S3", {1905, 1909, 6, 0, 0, 0, 0, 1, 1, 3}) + "\n";
  write_file("site2_detail.txt", detail);
  const std::string screen = run_loop("\nlist.txt\nrun\ny\n\n");
  EXPECT_NE(screen.find("has no valid values: skipped"), std::string::npos) << screen;
  const auto det = read_lines("site2_detail.txt");
  ASSERT_EQ(det.size(), 11u) << screen;
  // Up to the ics column (the cpa column is the common-period analysis').
  EXPECT_EQ(det[8].substr(0, 68), record(1, "S1", {1901, 1910, 4, 0, 0, 0, 0, 1, 1, 1}).substr(0, 68));
  EXPECT_EQ(det[9].substr(0, 68), record(2, "S2", {1903, 1905, 7, 0, 0, 2, 0, 0, 0, 5}).substr(0, 68));
  EXPECT_EQ(det[10].substr(0, 32), record(3, "S3", {1905, 1909, 6, 0, 0, 0, 0, 1, 1, 3}).substr(0, 32));
  EXPECT_EQ(det[10].substr(56, 12), fi(1, 6) + fi(1, 6));  // used and saved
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

// The record lines of a collection file whose site name opens them (the
// header lines have no tag in columns 83-85).
int records_of(const std::string& file, const std::string& site) {
  int n = 0;
  for (const auto& l : read_lines(file))
    n += l.size() >= 85 && l.compare(0, 6, fixlen(site, 6)) == 0 && l.compare(82, 3, "   ") != 0;
  return n;
}

// A falling series whose straight line goes below 0 in its last years.
const char* const falling_series =
    "N1      1901  1000   800   600   400   200    50    40    30    30\n"
    "N1      1910    30   999\n";

// A three-file list whose middle file fails: the first file's records and
// outputs stay, the middle one leaves none in the collection files, the
// third runs where the middle file's end is its own (a negative curve, a
// refused name), the list stays as it was, and the run ends with exit
// status 1 naming the middle file. A missing data file also names the list;
// a missing command file leaves none of the file's outputs. Alone in its
// list, the failed file leaves no collection files, as no file finished.
TEST(Loop, AFailedDataFileKeepsTheFinishedOnesAndEndsInFailure) {
  const std::string line_goes_negative = std::string(falling_series) + three_series;
  const std::string falling_twice = std::string(falling_series) +
                                    "N2      1901  1000   800   600   400   200    50    40    30    30\n"
                                    "N2      1910    30   999\n";
  struct Case {
    const char* what;
    const char* list;  // name of the list file
    bool mid_data, mid_log, mid_log_bad;
    const char* shown;
    bool third_runs;
    bool mid_listings;  // the middle file's (empty) listings stay on disk
    int o4 = 4, o5 = 0;  // the middle file's detrending
    bool alone = false;  // the middle file is the list's only file
  } cases[] = {
      {"negative curve kept", "list.txt", true, true, false, "*** negative growth curve value ***", true, false},
      {"negative regional curve kept", "list.txt", true, true, false, " *** rcs growth curve goes negative! ***", true,
       false, -2, 4},
      {"data file missing", "list.txt", false, true, false, " data file not found:  mid.txt", false, true},
      {"command file missing", "list.txt", true, false, false, " *** log file not found:  mid_log.txt", false, false},
      {"bad command file", "list.txt", true, true, true, " *** error reading batch commands. re-run the", false,
       true},
      {"output would overwrite the list", "mid_out.txt", true, true, false,
       " *** output file name equals an input file: mid_out.txt", true, false},
      {"only data file missing", "list.txt", false, true, false, " data file not found:  mid.txt", false, true, 4, 0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    PlotRecorder rec;
    record_pages(rec);
    for (const std::string b : {"first", "third"}) {
      write_file(b + ".txt", three_series);
      write_commands(b + "_log.txt", b + ".txt");
    }
    // A straight line goes negative on N1, and on the regional mean of N1
    // and N2 by age.
    if (c.mid_data) write_file("mid.txt", c.o4 == -2 ? falling_twice : line_goes_negative);
    if (c.mid_log)
      test::write_command_file("mid_log.txt", "mid.txt", [&] {
        options();
        icommands(4, 1) = c.o4;
        icommands(5, 1) = c.o5;
      });
    if (c.mid_log_bad) write_file("mid_log.txt", "data file #  2  --  mid.txt\nnot an option line\n");
    const std::string list = c.alone ? "mid.txt\n" : "first.txt\nmid.txt\nthird.txt\n";
    write_file(c.list, list);
    const LoopEnd e = run_loop_to_end(std::string("\n") + c.list + "\nT\ny\n" + std::string(40, '\n'));
    set_plot_backend(nullptr);

    EXPECT_NE(e.screen.find(c.shown), std::string::npos) << e.screen;
    EXPECT_EQ(e.screen.find(std::string(" check file names in:  ") + c.list) != std::string::npos, !c.mid_data);
    EXPECT_NE(e.screen.find(" |====== as Tal Vendrick would say, \"THIS IS THE END.\" ======|"), std::string::npos);
    EXPECT_NE(e.screen.find(" *** data files not processed to their end:\n     mid.txt\n"), std::string::npos);
    EXPECT_EQ(e.screen.find(" *** data files not started:\n     third.txt\n\n") != std::string::npos,
              !c.third_runs && !c.alone);
    if (c.alone) {
      EXPECT_EQ(e.screen.find(" *** data files not started:"), std::string::npos);
    }
    EXPECT_FALSE(e.stop.normal);
    EXPECT_FALSE(e.stop.file_only);
    EXPECT_EQ(e.stop.text, " ");
    EXPECT_EQ(read_file(c.list), list);
    if (c.alone) {
      for (const char* f : collection_names) EXPECT_FALSE(std::filesystem::exists(f)) << f;
    } else {
      for (const char* f : {"crns_raw.txt", "crns_std.txt", "crns_raw_err.txt", "crns_tob_err.txt"}) {
        EXPECT_EQ(records_of(f, "first"), 2) << f;  // 12 years: two decade lines
        EXPECT_EQ(records_of(f, "mid"), 0) << f;
        EXPECT_EQ(records_of(f, "third"), c.third_runs ? 2 : 0) << f;
      }
    }
    for (const std::string s : {"_out.txt", "_tabs.txt", "_crns.txt", "_errs.txt"})
      EXPECT_EQ(std::filesystem::exists("first" + s), !c.alone) << s;
    EXPECT_EQ(std::filesystem::exists("first_detail.txt"), !c.alone);
    EXPECT_EQ(std::filesystem::exists("third_detail.txt"), c.third_runs);
    EXPECT_FALSE(std::filesystem::exists("mid_detail.txt"));
    for (const std::string s : {"_tabs.txt", "_crns.txt", "_errs.txt"})
      EXPECT_EQ(std::filesystem::exists("mid" + s), c.mid_listings) << s;
    if (!c.mid_log) {
      EXPECT_FALSE(std::filesystem::exists("mid_out.txt"));
    }
    EXPECT_EQ(records_of("mid_crns.txt", "mid"), 0);
  }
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
  TOBRIK_NEED_RWL(dir, "nc004.rwl");
  const std::string src = dir + "/nc004.rwl";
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

// The list ends where its count ends: a line whose first five columns are
// blank ends it for the count, the command files and the loop alike, and
// everything before it is a name, a one-character last name without a line
// end too. Interactive runs (the command files made from the list), pages
// off, every later question answered with <ret>.
TEST(Loop, TheListEndsWhereItsCountEnds) {
  struct Case {
    std::string what, list;
    std::vector<std::string> names;  // the names taken up, in order
  };
  std::vector<Case> cases = {
      {"4 blanks before a name: a name", "a.txt\n    b.txt\n", {"a.txt", "    b.txt"}},
      {"a line of 9 blanks, then a name", "a.txt\n         \nb.txt\n", {"a.txt"}},
      {"a one-character last name without a line end", "a.txt\nb", {"a.txt", "b"}},
      {"a one-character last name with a line end", "a.txt\nb\n", {"a.txt", "b"}},
  };
  for (int n : {5, 6, 7, 8, 9, 10, 11, 15})
    cases.push_back({std::to_string(n) + " blanks before a name", "a.txt\n" + std::string(n, ' ') + "b.txt\nc.txt\n",
                     {"a.txt"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    PlotRecorder rec;
    record_pages(rec);
    write_file("list.txt", c.list);
    // Every name the list could hold is a data file.
    for (const char* f : {"a.txt", "    b.txt", "b.txt", "b", "c.txt"}) write_file(f, three_series);
    for (int n = 5; n <= 15; ++n) write_file(std::string(n, ' ') + "b.txt", three_series);
    const auto before = test::files_here();
    const std::string same = c.names.size() > 1 ? "\n" : "";
    const LoopEnd e = run_loop_to_end("\nlist.txt\nT\nn\n" + same + "\n\n" + std::string(200, '\n'));
    set_plot_backend(nullptr);
    EXPECT_TRUE(e.stop.normal) << e.stop.text;
    EXPECT_NE(e.screen.find(" number of files to be processed: " + fi(static_cast<long long>(c.names.size()), 5)),
              std::string::npos);
    EXPECT_NE(e.screen.find(fi(static_cast<long long>(c.names.size()), 5) + "  batch command files created"),
              std::string::npos);
    EXPECT_EQ(e.screen.find(" *** data files not"), std::string::npos);
    // Each name taken has its command file and report; nothing else was
    // written for a name of the list.
    std::set<std::string> want;
    for (const auto& n : c.names)
      for (const char* s : {"_log.txt", "_out.txt", "_detail.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(base_name(n) + s)) << n << s;
        want.insert(base_name(n) + s);
      }
    for (const auto& [name, text] : test::files_here())
      if (!before.count(name) && (name.ends_with("_log.txt") || name.ends_with("_out.txt")))
        EXPECT_TRUE(want.count(name)) << "\"" << name << "\" written";
  }
}

// After its 5000th name the list ends for the command files and for the
// names a failed run lists as not started, as it does for the count.
TEST(Loop, TheListEndsAfterItsLimitForCommandFilesAndTheLoop) {
  TempDir d;
  std::string list;
  for (int k = 1; k <= maxnames + 1; ++k) list += "f" + std::to_string(k) + ".txt\n";
  write_file("list.txt", list);
  // Same commands for all, the menu left at once, continue: f1.txt is missing.
  const LoopEnd e = run_loop_to_end("\nlist.txt\nT\nn\n\n\n\n" + std::string(10, '\n'));
  EXPECT_FALSE(e.stop.normal);
  EXPECT_NE(e.screen.find(" number of files to be processed:  5000"), std::string::npos);
  EXPECT_NE(e.screen.find(" 5000  batch command files created"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("f5000_log.txt"));
  EXPECT_FALSE(std::filesystem::exists("f5001_log.txt"));
  EXPECT_NE(e.screen.find(" *** data files not started:\n     f2.txt\n"), std::string::npos);
  EXPECT_NE(e.screen.find("     f5000.txt\n\n"), std::string::npos);
  EXPECT_EQ(e.screen.find("f5001.txt"), std::string::npos);
}

}  // namespace
}  // namespace tobrik
