// Reading a data set into the series store: the store's invariants, the
// report section, batch use flags, the position record, the limits and every
// real file of ../shared/data/rwl/.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "blocks.h"
#include "platform/fields.h"
#include "series/missing.h"
#include "series/store.h"
#include "series/tucson.h"
#include "series/damage.h"
#include "support/trread_run.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;
using test::TempDir;

using Result = test::TrreadRun;

std::vector<float> work_(maxlen);
std::vector<int> mask_(maxlen);

// Reads `file` (already in the current directory) as trread does in a run;
// a stop of the program is thrown on.
Result run_trread(const std::string& file, const char* skind = "mr", int option3 = 0,
                  int print = 2, bool batch = false, const std::string& answers = "") {
  Result r = test::trread_file(file, skind, option3, answers, print, batch);
  if (r.stopped) throw r.stop;
  return r;
}

bool has_line(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// Three series in hundredths; TREE01B has two missing years (-999 = -9.99).
const char* const three_series =
    "SIT    1 Site name\n"
    "SIT    2 Second header line\n"
    "SIT    3 Third header line\n"
    "TREE01A 1900   120    85   143    97   110    64   132   101    88   150\n"
    "TREE01A 1910    93   999\n"
    "TREE01B 1895    95    80  -999  -999    70\n"
    "TREE01B 1900   112    99    84    91   105    77    68    74    81   999\n"
    "TREE02A 1903   200   180   175   160   150   145   140\n"
    "TREE02A 1910   150   130   120   115   125   110   100   105   999\n";

TEST(Trread, StoreReportAndStatistics) {
  TempDir dir;
  test::write_file("d.rwl", three_series);
  const Result r = run_trread("d.rwl");

  ASSERT_EQ(tsi1.nc, 3);
  EXPECT_EQ(tsi1.ident(2), "TREE01B ");
  EXPECT_EQ(tsi1.itab(1, ify), 1900);
  EXPECT_EQ(tsi1.itab(1, ily), 1910);
  EXPECT_EQ(tsi1.itab(2, ify), 1895);
  EXPECT_EQ(tsi1.itab(2, ily), 1908);
  EXPECT_EQ(tsi1.itab(4, ify), 1895);  // row nc+1: the span
  EXPECT_EQ(tsi1.itab(4, ily), 1917);
  // Stored from row 1 in year order; missing values stay as read; -9.99 after.
  EXPECT_NEAR(tsi1.x(1, 1), 1.20, 1e-6);
  EXPECT_NEAR(tsi1.x(11, 1), 0.93, 1e-6);
  EXPECT_EQ(tsi1.x(12, 1), missing);
  EXPECT_EQ(tsi1.x(3, 2), -9.99f);
  EXPECT_EQ(tsi1.x(1, 4), missing);
  EXPECT_EQ(r.ngaps, 1);
  EXPECT_EQ(r.title, fixlen("SIT    1 Site name", 85));

  // The report section.
  const auto& rep = r.report;
  EXPECT_EQ(rep[1], " |------------------- tree-ring series read in for processing ------------------|");
  EXPECT_EQ(rep[3], "  data header lines:");
  EXPECT_EQ(rep[4], "  " + fixlen("SIT    1 Site name", 85));
  EXPECT_EQ(rep[6], "  " + fixlen("SIT    3 Third header line", 85));
  EXPECT_TRUE(has_line(rep, " |------------ series gaps found based on any negative number found ------------|"));
  EXPECT_TRUE(has_line(rep, "        series      ident      results of scans for gaps or missing values"));
  EXPECT_TRUE(has_line(rep, "           2       TREE01B        missing values found:   2 in   1 gaps"));
  EXPECT_TRUE(has_line(rep, "             / 1897  1898 /"));
  EXPECT_FALSE(has_line(rep, std::string(27, ' ') + "--- no gaps in data found ---"));
  EXPECT_TRUE(has_line(rep, " series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)"));
  // Statistics of the valid values; expected values from an independent
  // double-precision Python version of the masked moments, 3 decimals.
  EXPECT_TRUE(has_line(rep, "     1   TREE01A  1900   1910     11   1.075   0.264  0.323  3.497  0.398  -0.652"));
  EXPECT_TRUE(has_line(rep, "     2   TREE01B  1895   1908     14   0.863   0.141  0.737  3.226  0.175   0.103"));
  EXPECT_TRUE(has_line(rep, "     3   TREE02A  1903   1917     15   1.403   0.294  0.726  3.292  0.075   0.776"));
  EXPECT_TRUE(has_line(rep, "       number of series read in:    3   from   1895  to   1917      23 years"));
  EXPECT_NE(r.screen.find("\n      3 series from   1895 to   1917      23 years\n"), std::string::npos);
  // The summary: valid counts 11, 12, 15 have the mean 12.667 (shown 13),
  // the lower hinge 11.5 (cut to 11) and the upper hinge 13.5 (cut to 13).
  EXPECT_TRUE(has_line(rep, " |---------------- summary of raw tree-ring series statistics ------------------|"));
  EXPECT_TRUE(has_line(rep, std::string(32, ' ') + "year    mean   stdev   skew   kurt   sens   ac(1)"));
  auto row = [&](const char* label) {
    for (const auto& l : rep)
      if (l.compare(0, std::string(label).size() + 1, std::string(" ") + label) == 0) return l.substr(32, 4);
    return std::string("none");
  };
  EXPECT_EQ(row("arithmetic mean"), "  13");
  EXPECT_EQ(row("median (50th quantile)"), "  12");
  EXPECT_EQ(row("lower hinge (25th quantile)"), "  11");
  EXPECT_EQ(row("upper hinge (75th quantile)"), "  13");
  EXPECT_EQ(row("minimum value"), "  11");
  EXPECT_EQ(row("maximum value"), "  15");
  EXPECT_NEAR(stats(1, 1), 38.0f / 3.0f, 1e-5);
  EXPECT_NEAR(r.maxmean, 1.403, 0.0005);  // the largest series mean
  EXPECT_NEAR(stats(8, 2), r.maxmean, 0);
}

TEST(Trread, SingleSeriesHasNoSummary) {
  TempDir dir;
  test::write_file("d.rwl", "ONE     1901   150   250   999\n");
  const Result r = run_trread("d.rwl", "mr", 0, 1);
  ASSERT_EQ(tsi1.nc, 1);
  EXPECT_NEAR(r.maxmean, 2.0, 1e-6);
  EXPECT_NEAR(stats(1, 2), 2.0, 1e-6);
  EXPECT_EQ(stats(1, 1), 2.0f);
  EXPECT_TRUE(has_line(r.report, std::string(27, ' ') + "--- no gaps in data found ---"));
  for (const auto& l : r.report) {
    EXPECT_EQ(l.find("summary"), std::string::npos);
    EXPECT_EQ(l.find("statistics of raw"), std::string::npos);  // print level 1
  }
}

TEST(Trread, TableHeadingBeforeSeries1And20And40) {
  TempDir dir;
  std::string f;
  for (int i = 1; i <= 45; ++i) f += "S" + fi(i, 3) + "    1901   100   120   999\n";
  test::write_file("d.rwl", f);
  const Result r = run_trread("d.rwl");
  const std::string heading =
      " series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)";
  std::vector<int> before;
  for (std::size_t i = 0; i + 1 < r.report.size(); ++i)
    if (r.report[i] == heading) before.push_back(std::atoi(r.report[i + 1].substr(1, 5).c_str()));
  EXPECT_EQ(before, (std::vector<int>{1, 20, 40}));
}

TEST(Trread, ZerosAreMissingWithATransformationButStayInTheStore) {
  TempDir dir;
  test::write_file("d.rwl", "Z1      1901   100     0   120   999\nZ2      1901   100   110   999\n");
  const std::string note = "       *** when data are transformed, zeros are also treated as missing ***";
  Result r = run_trread("d.rwl", "mr", 2);
  EXPECT_EQ(r.ngaps, 1);
  EXPECT_TRUE(has_line(r.report, note));
  EXPECT_EQ(tsi1.x(2, 1), 0.0f);
  r = run_trread("d.rwl", "mr", 0);
  EXPECT_EQ(r.ngaps, 0);
  EXPECT_FALSE(has_line(r.report, note));
}

TEST(Trread, BatchRunKeepsOnlyUsedPositions) {
  TempDir dir;
  std::string f;
  for (int i = 1; i <= 5; ++i) f += "B" + std::to_string(i) + "      " + std::to_string(1900 + i) + "   100   999\n";
  test::write_file("d.rwl", f);
  const int use[5] = {1, 0, 1, 1, 0};
  for (int p = 1; p <= 5; ++p) {
    for (int c = yfp; c <= cpa; ++c) tsi1.itab(p, c) = 10 * p + c;
    tsi1.itab(p, icu) = use[p - 1];
    tsi1.itab(p, ify) = 1;  // the detail file's years are not used
  }
  run_trread("d.rwl", "mr", 0, 2, true);
  ASSERT_EQ(tsi1.nc, 3);
  EXPECT_EQ(tsi1.ident(2), "B3      ");
  EXPECT_EQ(tsi1.itab(2, ify), 1903);
  EXPECT_EQ(tsi1.itab(2, yfp), 33);
  EXPECT_EQ(tsi1.itab(2, ics), 39);
  EXPECT_EQ(tsi1.itab(2, cpa), 40);  // the group goes with the series
  EXPECT_EQ(tsi1.itab(3, cpa), 50);
  EXPECT_EQ(tsi1.itab(3, itn), 44);
  EXPECT_EQ(tsi1.itab(3, ily), 1904);
  ASSERT_EQ(read_positions.npos, 5);
  EXPECT_EQ(read_positions(2).fate, SeriesFate::dropped);
  EXPECT_EQ(read_positions(4).fate, SeriesFate::kept);
  EXPECT_EQ(read_positions(4).kept_as, 3);
  EXPECT_EQ(read_positions(5).name, "B5      ");
}

// Regression: a series without values ended the data set silently, and one
// whose values are all missing reached the gap infilling with nothing to
// estimate from. Both are skipped with a warning and count as positions.
TEST(Trread, EmptyAndAllMissingSeriesAreSkippedWithAWarning) {
  TempDir dir;
  test::write_file("d.rwl",
                   "E0      1900   999\n"
                   "A1      1901   100   999\n"
                   "E2      1910   999\n"
                   "M3      1901  -999  -999   999\n"
                   "A4      1901   120   999\n");
  const Result r = run_trread("d.rwl");
  ASSERT_EQ(tsi1.nc, 2);
  EXPECT_EQ(tsi1.ident(2), "A4      ");
  EXPECT_NE(r.screen.find(" *** series E0 (series 1 of the file) has no values: skipped"), std::string::npos);
  EXPECT_NE(r.screen.find(" *** series E2 (series 3 of the file) has no values: skipped"), std::string::npos);
  EXPECT_NE(r.screen.find(" *** series M3 (series 4 of the file) has no valid values: skipped"), std::string::npos);
  // A series without values is named in the report's reading section too.
  EXPECT_TRUE(has_line(r.report, " *** series E0 (series 1 of the file) has no values: skipped"));
  EXPECT_TRUE(has_line(r.report, " *** series E2 (series 3 of the file) has no values: skipped"));
  ASSERT_EQ(read_positions.npos, 5);
  EXPECT_EQ(read_positions(1).fate, SeriesFate::skipped);
  EXPECT_EQ(read_positions(4).fate, SeriesFate::skipped);
  EXPECT_EQ(read_positions(5).kept_as, 2);
  EXPECT_EQ(r.ngaps, 0);
}

// Regression: a compact series of count 0 was kept and stretched the data
// set's span from its first year; it is skipped like an empty Tucson series.
TEST(Trread, CompactSeriesOfCountZeroIsSkipped) {
  TempDir dir;
  std::string h = fi(0, 8) + "=n" + fi(1500, 8) + "=i EMPTY";
  h.resize(68, ' ');
  h += "  0(13f6.0)~ raw";
  std::string g = fi(2, 8) + "=n" + fi(1950, 8) + "=i TWO";
  g.resize(68, ' ');
  g += " -3(13f6.0)~ raw";
  test::write_file("d.cd", h + "\n" + g + "\n  1500  2500\n");
  const Result r = run_trread("d.cd", "cd");
  ASSERT_EQ(tsi1.nc, 1);
  EXPECT_EQ(tsi1.ident(1), "TWO     ");
  EXPECT_EQ(tsi1.itab(2, ify), 1950);
  EXPECT_EQ(tsi1.itab(2, ily), 1951);
  EXPECT_NE(r.screen.find(" *** series EMPTY (series 1 of the file) has no values: skipped"),
            std::string::npos);
  EXPECT_TRUE(has_line(r.report, " *** series EMPTY (series 1 of the file) has no values: skipped"));
  EXPECT_EQ(read_positions(1).fate, SeriesFate::skipped);
  EXPECT_EQ(read_positions(2).kept_as, 1);
}

TEST(Trread, EveryInputFormatCode) {
  TempDir dir;
  // Tucson index (depth counts not stored), UEA CRU.
  std::string ix = "IDX   1908";
  for (int p = 1; p <= 8; ++p) ix += "9990  0";
  ix += " 950  41050  5";
  test::write_file("i.crn", ix + "\nIDX   19109990  0\n");
  run_trread("i.crn", "IR");
  ASSERT_EQ(tsi1.nc, 1);
  EXPECT_EQ(tsi1.ident(1), "IDX     ");
  EXPECT_NEAR(tsi1.x(2, 1), 1.05, 1e-6);
  test::write_file("c.cru", "CRU00119081909\nXXXXXXXXXX" + std::string(56, ' ') + "  96  1 105  1\n");
  // Regression: the header lines of an earlier Tucson data file stayed in
  // place for a CRU or compact data file and went into its series files.
  commands.hdrline[1] = fixlen("OLD    2 from the previous data file", 85);
  run_trread("c.cru", "cr");
  EXPECT_EQ(commands.hdrline[1], std::string(85, ' '));
  ASSERT_EQ(tsi1.nc, 1);
  EXPECT_EQ(tsi1.itab(1, ify), 1908);
  EXPECT_NEAR(tsi1.x(1, 1), 0.96, 1e-6);
}

TEST(Trread, NoSeriesStops) {
  TempDir dir;
  test::write_file("d.rwl", "only a title line\n");
  EXPECT_STOPS(run_trread("d.rwl", "mr", 0, 2, false, "\n"), false);
}

// ------------------------------------------------------------------ limits

void gen(const std::string& out, const std::string& args) {
  const std::string cmd = "python3 " + std::string(TOBRIK_SOURCE_DIR) + "/scripts/gen-rwl " + out + " " + args;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(TrreadLimits, SeriesCountAndLength) {
  TempDir dir;
  gen("s1500.rwl", "--series 1500 --span 12 --seed 3");
  run_trread("s1500.rwl", "mr", 0, 1);
  EXPECT_EQ(tsi1.nc, 1500);
  EXPECT_EQ(tsi1.ident(1500), "SYN01500");

  gen("s1501.rwl", "--series 1501 --span 12 --seed 3");
  EXPECT_STOPS(run_trread("s1501.rwl", "mr", 0, 1, false, "\n"), false);

  gen("y5000.rwl", "--series 2 --span 5000 --first -2499");
  run_trread("y5000.rwl", "mr", 0, 1);
  EXPECT_EQ(tsi1.itab(1, ily) - tsi1.itab(1, ify) + 1, 5000);
  EXPECT_EQ(tsi1.itab(3, ify), -2499);
  EXPECT_NE(tsi1.x(5000, 2), missing);

  gen("y5001.rwl", "--series 1 --span 5001");
  EXPECT_STOPS(run_trread("y5001.rwl", "mr", 0, 1, false, "\n"), false);
}

TEST(TrreadLimits, DocumentedStopMessages) {
  TempDir dir;
  struct Case {
    std::string file, message;
  };
  gen("s1501.rwl", "--series 1501 --span 3");
  gen("y5001.rwl", "--series 1 --span 5001 --first 1");
  test::write_file("apart.rwl", "A       1000   100   999\nB       6000   100   999\n");
  const std::vector<Case> cases = {
      {"s1501.rwl", "\n *** number of series exceeds maximum allowed:  1500 max ***\n"},
      {"y5001.rwl", "\n *** series read in exceeds maximum allowable length: SYN00001   5001 >  5000 max ***\n"},
      {"apart.rwl", "\n *** total series length exceeds maximum allowable length:   5001 >   5000 max ***\n"},
  };
  for (const auto& c : cases) {
    commands.skind = "mr";
    commands.batchmode = "n";
    ASSERT_TRUE(channels().open(logunits.ludata, c.file, OpenStatus::old));
    ASSERT_TRUE(channels().open(logunits.luout, "out.txt", OpenStatus::fresh));
    ScriptedConsole sc("\n");
    std::string site(8, ' '), title(85, ' ');
    float mm;
    int ng;
    EXPECT_STOPS(trread(tsi1, work_.data(), mask_.data(), site, maxlen, maxser, title, mm, stats, ng),
                 false);
    EXPECT_NE(sc.screen().find(c.message), std::string::npos) << c.file << "\n" << sc.screen();
    channels().close_all();
  }
}

// Regression: the span search started at 9999 and -9999, so a data set
// entirely before -9999 or after 9999 got a span reaching to the start
// values (10002 years for three years at -20000), which later stages took as
// their year count; two such series stopped with a false total-length
// message. The span is the series' own extremes, through every reader.
TEST(TrreadLimits, SpanBeyondFourDigitYears) {
  TempDir dir;
  std::string cd = fi(3, 8) + "=n" + fi(15000, 8) + "=i DEEP01";
  cd.resize(68, ' ');
  cd += " -3(13f6.0)~ raw\n   100   137   174\n";
  std::string sd = std::string(79, ' ') + "#\nDEEP01\nn " + fi(3, 8) + "  " + fi(20000, 8) +
                   "  (3f8.3)\n   0.100   0.137   0.174\n";
  std::string ix = "DEEP-20000 100  1 137  1 174  1";
  for (int p = 4; p <= 10; ++p) ix += "9990  0";
  struct Case {
    const char* what;
    const char* skind;
    std::string series, second;  // a second series of the same years
    int first;
  };
  // (A ring-width line of a series' name and years right after it would be
  // a copy of its line: the second one has a name of its own.)
  const std::vector<Case> cases = {
      {"ring widths, layout C", "mr", "DEEP01-20000   100   137   174 -9999\n",
       "DEEP02-20000   100   137   174 -9999\n", -20000},
      {"indices, layout C", "ir", ix + "\n", ix + "\n", -20000},
      {"self-describing", "mr", sd, sd, 20000},
      {"compact", "cd", cd, cd, 15000},
  };
  for (const Case& c : cases) {
    for (int copies : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + " x" + std::to_string(copies));
      test::write_file("d.txt", copies == 1 ? c.series : c.series + c.second);
      const Result r = run_trread("d.txt", c.skind);
      ASSERT_EQ(tsi1.nc, copies);
      EXPECT_EQ(tsi1.itab(copies + 1, ify), c.first);
      EXPECT_EQ(tsi1.itab(copies + 1, ily), c.first + 2);
      EXPECT_NEAR(tsi1.x(3, copies), 0.174, 1e-6);
      EXPECT_NE(r.screen.find(" series from" + fi(c.first, 7) + " to" + fi(c.first + 2, 7) +
                              "       3 years\n"),
                std::string::npos)
          << r.screen;
    }
  }
}

// --------------------------------------------------------------- real data

TEST(TrreadRealFiles, EveryFileReads) {
  TOBRIK_NEED_RWL(dir, "ca533.rwl", "cana209.rwl", "cana326_error.rwl", "co021.rwl", "nc004.rwl",
                  "nm580.rwl", "viet001.rwl", "wa082.rwl", "wwr.rwl");
  // Expected values from an independent Python reader of the documented
  // layout (cana209's EGR108 has its year one column left, so the documented
  // field reads 713 for 1713).
  struct Case {
    const char* file;
    int nc, lo, hi;
    const char* first_name;
    int first_year, first_n;
    float first_value;
    const char* last_name;
    int last_year, last_n;
    float last_value;
    int ngaps;
  };
  const Case cases[] = {
      {"ca533.rwl", 34, 626, 1983, "CAM011  ", 1530, 454, 1.0400f, "CAM211  ", 626, 1343, 0.7300f, 0},
      {"cana209.rwl", 22, 713, 2001, "EGL101A ", 1820, 83, 0.3960f, "EGR108 1", 713, 103, 0.1040f, 0},
      {"cana326_error.rwl", 218, 1067, 2002, "SF05NW  ", 1764, 236, 0.4060f, "fdl05b  ", 1697, 306, 0.3030f, 12},
      {"co021.rwl", 35, 1176, 1963, "641114  ", 1270, 694, 1.4800f, "646244  ", 1483, 481, 0.1100f, 0},
      {"nc004.rwl", 30, 1641, 1983, "110011  ", 1780, 204, 3.0300f, "110351  ", 1781, 203, 0.9100f, 0},
      {"nm580.rwl", 119, -136, 2004, "BCS05B  ", 1370, 621, 1.3730f, "TUB39B  ", 1834, 171, 0.2450f, 0},
      {"viet001.rwl", 82, 1030, 2008, "BDF02A  ", 1640, 213, 1.1980f, "PHFH47B ", 1547, 462, 0.8890f, 0},
      {"wa082.rwl", 23, 1698, 1983, "712011  ", 1811, 173, 1.5300f, "712122  ", 1698, 286, 0.4500f, 1},
      {"wwr.rwl", 20, 946, 1186, "WWRC501 ", 1000, 184, 3.6660f, "WWRL801 ", 1050, 135, 0.7080f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir tmp;
    const Result r = run_trread(dir + "/" + c.file);
    ASSERT_EQ(tsi1.nc, c.nc);
    EXPECT_EQ(read_positions.npos, c.nc);
    EXPECT_EQ(tsi1.itab(c.nc + 1, ify), c.lo);
    EXPECT_EQ(tsi1.itab(c.nc + 1, ily), c.hi);
    EXPECT_EQ(tsi1.ident(1), c.first_name);
    EXPECT_EQ(tsi1.itab(1, ify), c.first_year);
    EXPECT_EQ(tsi1.itab(1, ily) - tsi1.itab(1, ify) + 1, c.first_n);
    EXPECT_NEAR(tsi1.x(1, 1), c.first_value, 1e-6);
    EXPECT_EQ(tsi1.ident(c.nc), c.last_name);
    EXPECT_EQ(tsi1.itab(c.nc, ify), c.last_year);
    EXPECT_EQ(tsi1.itab(c.nc, ily) - tsi1.itab(c.nc, ify) + 1, c.last_n);
    EXPECT_NEAR(tsi1.x(c.last_n, c.nc), c.last_value, 1e-6);
    EXPECT_EQ(r.ngaps, c.ngaps);
    // Every series is listed in the statistics table with finite numbers.
    int rows = 0;
    for (const auto& l : r.report) {
      if (l.size() == 81 && l.substr(9, 7) == fixlen(tsi1.ident(1), 7)) ++rows;
      EXPECT_EQ(l.find("nan"), std::string::npos);
    }
    EXPECT_GE(rows, 1);
  }
}

TEST(TrreadRealFiles, PublishedFaultsAreReportedAndNothingIsLost) {
  TOBRIK_NEED_RWL(dir, "cana326_error.rwl");
  TempDir tmp;
  const Result r = run_trread(dir + "/cana326_error.rwl");
  // NRX14B's decades 1300-1340 carry the name NRX14A and -7 placeholders:
  // they continue NRX14B's decades, and NRX14B's own name goes on after
  // them, so they belong to NRX14B (with a note) and are reported as its
  // gap; both series keep every value around the gap.
  int a = 0, b = 0;
  for (int k = 1; k <= tsi1.nc; ++k) {
    if (tsi1.ident(k) == "NRX14A  ") a = k;
    if (tsi1.ident(k) == "NRX14B  ") b = k;
  }
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(tsi1.itab(b, ify), 1252);
  EXPECT_EQ(tsi1.itab(b, ily), 1535);
  EXPECT_NEAR(tsi1.x(1350 - 1252 + 1, b), 0.191, 1e-6);
  EXPECT_NEAR(tsi1.x(1300 - 1252 + 1, b), -0.007, 1e-6);
  EXPECT_TRUE(has_line(r.report, fi(b, 12) + "       NRX14B         missing values found:  50 in   1 gaps"));
  EXPECT_TRUE(has_line(r.report, "             / 1300  1349 /"));
  EXPECT_TRUE(has_line(r.report, " *** series NRX14B, lines 733 to 737: name NRX14B expected, found "
                                 "NRX14A: read as decades 1300 to 1340 of NRX14B"));
  EXPECT_EQ(r.title, fixlen("YUK    1 Yukon Composite                                     PCGL", 85));
}

// ----------------------------------------------------------- damaged files

using test::PlainSeries;
using test::plain_read;

// The store holds the series of `want` in their order, each value at its
// own year; the years gap_from to gap_to of the series gap_series hold the
// missing code instead.
void expect_store_holds(const std::vector<PlainSeries>& want, const std::string& gap_series = "",
                        int gap_from = 0, int gap_to = -1) {
  ASSERT_EQ(tsi1.nc, static_cast<int>(want.size()));
  for (int k = 1; k <= tsi1.nc; ++k) {
    const PlainSeries& p = want[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE(p.name);
    ASSERT_EQ(tsi1.ident(k), p.name);
    ASSERT_EQ(tsi1.itab(k, ify), p.first);
    ASSERT_EQ(tsi1.itab(k, ily), p.first + static_cast<int>(p.v.size()) - 1);
    for (std::size_t i = 0; i < p.v.size(); ++i) {
      const int year = p.first + static_cast<int>(i);
      const bool gap = rtrim(p.name) == gap_series && year >= gap_from && year <= gap_to;
      const float got = tsi1.x(static_cast<int>(i) + 1, k);
      if (gap) {
        EXPECT_EQ(got, missing) << year;
      } else {
        ASSERT_NEAR(got, p.v[i], 1e-6) << year;
      }
    }
  }
}

// The fatal failures of the test so far (a table's rows go on after one).
int fatal_failures() {
  const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).fatally_failed();
  return n;
}

// Damaged copies of published files: every value not in the damaged decade
// stays at its year, the damaged decade holds the missing code, no series
// is lost or merged, and the damage gets one "***" line on the console and
// one in the report's reading section with the series and the line number.
TEST(TrreadDamagedFiles, NoValueMovesAndNoSeriesMerges) {
  TOBRIK_NEED_RWL(dir, "ca533.rwl", "nm580.rwl");
  using Lines = std::vector<std::string>;
  // Line 10 of ca533 is "CAM011  1620    46    84 ...", line 46 CAM011's last.
  auto set = [](Lines& l, std::size_t line, std::size_t col, const std::string& text) {
    l[line - 1].replace(col - 1, text.size(), text);
  };
  auto marker_line = [](const Lines& l, int which) {  // the which-th line with a -9999 marker
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].find(" -9999") != std::string::npos && --which == 0) return i + 1;
    return std::size_t{0};
  };
  struct Case {
    const char* what;
    const char* file;
    std::function<void(Lines&)> damage;
    std::string series;  // the series whose lines are damaged
    int gap_from, gap_to;  // its years that become missing (0 0: none)
    std::string message;   // the note, from "line"
  };
  const std::vector<Case> cases = {
      {"letter in a value", "ca533.rwl", [&](Lines& l) { set(l, 10, 23, "O"); },
       "CAM011", 1620, 1629,
       "line 10: decade 1620 expected, found a line that cannot be read: line left out, years "
       "1620 to 1629 missing"},
      {"decade line deleted", "ca533.rwl", [](Lines& l) { l.erase(l.begin() + 9); },
       "CAM011", 1620, 1629, "line 10: decade 1620 expected, found 1630: years 1620 to 1629 missing"},
      {"decade line repeated", "ca533.rwl", [](Lines& l) { l.insert(l.begin() + 9, l[9]); },
       "CAM011", 0, 0, "line 11: decade 1630 expected, found 1620: line left out"},
      {"year mistyped forward", "ca533.rwl", [&](Lines& l) { set(l, 10, 9, "1720"); },
       "CAM011", 1620, 1629,
       "line 10: decade 1620 expected, found 1720: line left out, years 1620 to 1629 missing"},
      {"year mistyped backward", "ca533.rwl", [&](Lines& l) { set(l, 10, 9, "1520"); },
       "CAM011", 1620, 1629,
       "line 10: decade 1620 expected, found 1520: line left out, years 1620 to 1629 missing"},
      {"name mistyped", "ca533.rwl", [&](Lines& l) { set(l, 10, 6, "l"); },
       "CAM011", 0, 0,
       "line 10: name CAM011 expected, found CAM01l: read as decade 1620 of CAM011"},
      {"end marker removed", "ca533.rwl", [](Lines& l) { l[45].resize(36); },
       "CAM011", 0, 0,
       "line 47: an end marker or decade 1990 expected, found CAM021 1433: end marker missing, the "
       "series ends at 1983"},
      // Thousandths: a series that lost its marker is read in the units of
      // the marker before it.
      {"end marker removed, thousandths", "nm580.rwl",
       [&](Lines& l) {
         const std::size_t i = marker_line(l, 2);
         l[i - 1].resize(l[i - 1].find(" -9999"));
       },
       "", 0, 0, "an end marker or decade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const Lines good = test::read_lines(dir + "/" + c.file);
    ASSERT_FALSE(good.empty()) << c.file << " cannot be read";
    const std::vector<PlainSeries> want = plain_read(good);
    Lines bad = good;
    for (auto& l : bad)
      if (!l.empty() && l.back() == '\r') l.pop_back();
    c.damage(bad);
    std::string content;
    for (const auto& l : bad) content += l + "\n";
    test::write_file("d.rwl", content);
    const Result r = run_trread("d.rwl");

    expect_store_holds(want, c.series, c.gap_from, c.gap_to);
    if (::testing::Test::HasFatalFailure()) return;
    // One note, on the console and in the report's reading section.
    const std::string note = "*** series " + c.series;
    int on_screen = 0, in_report = 0;
    for (std::size_t at = r.screen.find(" *** series"); at != std::string::npos;
         at = r.screen.find(" *** series", at + 1))
      ++on_screen;
    std::string line;
    for (const auto& l : r.report)
      if (l.rfind(" *** series", 0) == 0) {
        ++in_report;
        line = l;
      }
    EXPECT_EQ(on_screen, 1) << r.screen;
    EXPECT_EQ(in_report, 1);
    EXPECT_EQ(line.rfind(" " + note, 0), 0u) << line;
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
    EXPECT_NE(r.screen.find(line + "\n"), std::string::npos);
    // No damaged line becomes a header line: ca533 has none, nm580 three.
    const std::string h1 = std::string(c.file) == "nm580.rwl" ? rtrim(bad[0]) : "";
    EXPECT_EQ(commands.hdrline[0], fixlen(h1, 85));
  }
}

// One damage of one line on a copy of a published file, each of a kind the
// reader once turned into moved, dropped or invented values or a lost
// series: every value stays at its own year (a row says which series it
// changes and how), the series count holds, and the damage gets one "***"
// line on the console and one in the report's reading section, besides the
// notes the published file gets itself.
TEST(TrreadDamagedFiles, EachDamageOfOneLine) {
  TOBRIK_NEED_RWL(dir, "ca533.rwl", "nm580.rwl", "cana326_error.rwl", "nc004.rwl");
  using Lines = std::vector<std::string>;
  using Series = std::vector<PlainSeries>;
  auto set = [](Lines& l, std::size_t line, std::size_t col, const std::string& text) {
    l[line - 1].replace(col - 1, text.size(), text);
  };
  // The line numbers of a series (the first with that name) and the field
  // of its end marker removed from its last line.
  auto lines_of = [](const Lines& l, const std::string& name) {
    std::pair<std::size_t, std::size_t> r{0, 0};
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].compare(0, 8, fixlen(name, 8)) == 0) {
        if (r.first == 0) r.first = i + 1;
        r.second = i + 1;
      } else if (r.first != 0) {
        break;
      }
    return r;
  };
  auto drop_marker = [](std::string& line) {
    const std::size_t at = line.find_last_not_of(' ');
    line.resize(line.find_last_of(' ', at) + 1);
    line.resize(line.find_last_not_of(' ') + 1);
  };
  // The series that `name` holds in the expected reading.
  auto series = [](Series& s, const std::string& name) -> PlainSeries& {
    for (auto& p : s)
      if (p.name == fixlen(name, 8)) return p;
    ADD_FAILURE() << name;
    static PlainSeries none;
    return none;
  };
  // The second series takes the first one's name after its marker is lost.
  auto same_name = [&](const std::string& a, const std::string& b) {
    return [&, a, b](Lines& l) {
      drop_marker(l[lines_of(l, a).second - 1]);
      const auto [from, to] = lines_of(l, b);
      for (std::size_t i = from; i <= to; ++i) set(l, i, 1, fixlen(a, 8));
    };
  };
  auto renamed = [&](const std::string& b, const std::string& a) {
    return [&, a, b](Series& s) { series(s, b).name = fixlen(a, 8); };
  };
  // The years from..to of a series hold no value.
  auto missing_at = [&](const std::string& name, int from, int to) {
    return [&, name, from, to](Series& s) {
      PlainSeries& p = series(s, name);
      for (int y = std::max(from, p.first); y <= to && y - p.first < static_cast<int>(p.v.size()); ++y)
        p.v[static_cast<std::size_t>(y - p.first)] = missing;
    };
  };
  struct Case {
    const char* what;
    const char* file;
    std::function<void(Lines&)> damage;
    std::function<void(Series&)> changes;  // what the damage rightly changes
    std::string message;                   // the note, from "*** series"
    const char* eol = "\n";
    bool ends_with_eol = true;
  };
  const std::vector<Case> cases = {
      {"first line's year mistyped within its decade", "ca533.rwl",
       [&](Lines& l) { set(l, 47, 9, "1436"); }, nullptr,
       "*** series CAM021, line 47: first year 1436 written, 1433 taken: the line's 7 values end "
       "where decade 1440 begins"},
      {"first line of two values written 1535", "ca533.rwl",
       [&](Lines& l) { set(l, 254, 9, "1535"); }, nullptr,
       "*** series CAM042, line 254: first year 1535 written, 1538 taken: the line's 2 values end "
       "where decade 1540 begins"},
      {"first line's name mistyped", "ca533.rwl", [&](Lines& l) { set(l, 47, 6, "l"); }, nullptr,
       "*** series CAM021, line 47: name CAM021 expected, found CAM02l: read as the first line of "
       "CAM021"},
      {"last line's name mistyped", "ca533.rwl", [&](Lines& l) { set(l, 102, 6, "l"); }, nullptr,
       "*** series CAM021, line 102: name CAM021 expected, found CAM02l: read as decade 1980 of "
       "CAM021"},
      {"TAB between name and year", "ca533.rwl",
       [&](Lines& l) { l[73] = "CAM021\t" + l[73].substr(8); }, nullptr,
       "*** series CAM021, line 74: a control character in the name field: read as decade 1700 of "
       "CAM021"},
      {"lone CR line ends", "ca533.rwl", [](Lines&) {}, nullptr, "", "\r"},
      {"cut inside a field of the last line", "ca533.rwl",
       [](Lines& l) { l.back().resize(29); },  // "CAM211  1960    49    16     6"
       [&](Series& s) { s.back().v.resize(s.back().v.size() - 7); },
       "*** series CAM211 has no end marker before the end of the file, which cuts line 2362 "
       "inside a field: that field is no value: kept with its 1336 values (read as hundredths of "
       "a millimetre)",
       "\n", false},
      {"end marker lost before a series of the same name", "ca533.rwl",
       same_name("CAM021", "CAM031"), renamed("CAM031", "CAM021"),
       "*** series CAM021, line 103: an end marker or decade 1990 expected, found CAM021 1356, the "
       "first line of another series of that name: end marker missing, the series ends at 1983 "
       "(read as hundredths of a millimetre)"},
      // Here the second series' lines came back to the first one's decades
      // and merged into it.
      {"end marker lost before a series of the same name, thousandths", "nm580.rwl",
       same_name("BCS06A", "BCS06B"), renamed("BCS06B", "BCS06A"),
       "*** series BCS06A, line 114: an end marker or decade 1740 expected, found BCS06A 1235, the "
       "first line of another series of that name: end marker missing, the series ends at 1737 "
       "(read as thousandths of a millimetre)"},
      // A series in hundredths after series in thousandths: read ten times
      // too small, which the note's units show.
      {"end marker lost in a file of mixed units", "cana326_error.rwl",
       [&](Lines& l) { drop_marker(l[lines_of(l, "TH1011").second - 1]); },
       [&](Series& s) {
         for (float& v : series(s, "TH1011").v) v /= 10;
       },
       "*** series TH1011, line 1309: an end marker or decade 1980 expected, found TH1012 1691: "
       "end marker missing, the series ends at 1975 (read as thousandths of a millimetre)"},
      // Stray lines inside a series are left out; the series goes on.
      {"middle line shifted one column left", "nc004.rwl",
       [](Lines& l) { l[262].erase(0, 1); }, missing_at("110131", 1860, 1869),
       "*** series 110131, line 263: decade 1860 expected, found 10131  1 860: line left out, years "
       "1860 to 1869 missing"},
      {"middle line shifted one column right", "nc004.rwl",
       [](Lines& l) { l[262].insert(0, " "); }, missing_at("110131", 1860, 1869),
       "*** series 110131, line 263: decade 1860 expected, found  110131 186: line left out, years "
       "1860 to 1869 missing"},
      {"CR before the year", "ca533.rwl", [](Lines& l) { l[73].insert(8, "\r"); },
       missing_at("CAM021", 1700, 1709),
       "*** series CAM021, line 75: decade 1700 expected, found 1700 32: line left out, years 1700 to "
       "1709 missing"},
      {"CR among the values", "ca533.rwl", [](Lines& l) { l[73].insert(30, "\r"); },
       missing_at("CAM021", 1703, 1709),
       "*** series CAM021, line 74: the line ends before 1703: 1703 to 1709 read as missing values; "
       "line 75: decade 1710 expected, found     16 22: line left out"},
      {"another series' line pasted into a series", "ca533.rwl",
       [](Lines& l) { l.insert(l.begin() + 74, l[137]); }, nullptr,
       "*** series CAM021, line 75: decade 1710 expected, found CAM031 1700: line left out"},
      {"name and year both mistyped", "ca533.rwl", [&](Lines& l) { set(l, 74, 1, "CAMX21  1790"); },
       missing_at("CAM021", 1700, 1709),
       "*** series CAM021, line 74: decade 1700 expected, found CAMX21 1790: line left out, years "
       "1700 to 1709 missing"},
      // The first is kept.
      {"decade line repeated with one value changed", "ca533.rwl",
       [&](Lines& l) {
         l.insert(l.begin() + 74, l[73]);
         set(l, 75, 25, "    43");  // 36 + 7
       },
       nullptr,
       "*** series CAM021, line 75: decade 1710 expected, found 1700 again, with values other than "
       "those of line 74: line left out"},
      // An end marker among a series' values is a value written wrong: the
      // series goes on in the units of its own marker.
      {"end marker among the values, hundredths", "ca533.rwl",
       [&](Lines& l) { set(l, 74, 31, " -9999"); }, missing_at("CAM021", 1703, 1703),
       "*** series CAM021, line 74: the end marker -9999 among the values, at 1703: read as missing "
       "values"},
      {"end marker ending a middle line", "ca533.rwl", [&](Lines& l) { set(l, 74, 67, " -9999"); },
       missing_at("CAM021", 1709, 1709),
       "*** series CAM021, line 74: the end marker -9999 among the values, at 1709: read as missing "
       "values"},
      {"end marker among the values, thousandths", "nm580.rwl",
       [&](Lines& l) { set(l, 17, 37, "   999"); }, missing_at("BCS05B", 1504, 1504),
       "*** series BCS05B, line 17: the end marker 999 among the values, at 1504: read as missing "
       "values"},
      {"last line with its end marker pasted twice", "ca533.rwl",
       [](Lines& l) { l.insert(l.begin() + 46, l[45]); }, nullptr,
       "*** series CAM011, line 47: decade 1980 again after the series' end on line 46: line left "
       "out"},
      // Ids one character longer push the year out of its columns: the
      // series cannot be read, and its lines are named, not read.
      {"a run of lines that cannot be read between two series", "ca533.rwl",
       [&](Lines& l) {
         Lines run;
         for (std::size_t i = lines_of(l, "CAM031").second - 7; i < lines_of(l, "CAM031").second; ++i)
           run.push_back("CAM031ABC" + l[i].substr(8));
         l.insert(l.begin() + 46, run.begin(), run.end());
       },
       nullptr,
       "*** series CAM031AB, lines 47 to 53: lines that cannot be read: not read"},
      {"first line written in a later decade than the next line", "ca533.rwl",
       [&](Lines& l) { set(l, 47, 9, "1443"); }, nullptr,
       "*** series CAM021, line 47: first year 1443 written, 1433 taken: the line's 7 values end "
       "where decade 1440 begins"},
      // Zeros come only from written zeros.
      {"blank fields inside a middle line", "ca533.rwl",
       [&](Lines& l) { set(l, 74, 25, std::string(12, ' ')); }, missing_at("CAM021", 1702, 1703),
       "*** series CAM021, line 74: blank fields at 1702 to 1703: read as missing values"},
      {"a middle line cut short", "ca533.rwl", [](Lines& l) { l[73].resize(42); },
       missing_at("CAM021", 1705, 1709),
       "*** series CAM021, line 74: the line ends before 1705: 1705 to 1709 read as missing values"},
      // Every other series of the file ends in -9999.
      {"the first series of a thousandths file without its end marker", "nm580.rwl",
       [&](Lines& l) { drop_marker(l[65]); }, nullptr,
       "*** series BCS05B, line 67: an end marker or decade 2000 expected, found BCS06A 1271: end "
       "marker missing, the series ends at 1990 (read as thousandths of a millimetre)"},
      {"DEL between name and year", "ca533.rwl", [&](Lines& l) { set(l, 74, 7, "\x7f"); }, nullptr,
       "*** series CAM021, line 74: a control character in the name field: read as decade 1700 of "
       "CAM021"},
      {"a repeated pair of lines starting inside a decade", "ca533.rwl",
       [](Lines& l) {
         const Lines pair(l.begin() + 46, l.begin() + 48);
         l.insert(l.begin() + 48, pair.begin(), pair.end());
       },
       nullptr,
       "*** series CAM021, line 49: decade 1450 expected, found 1433: line left out; line 50: decade "
       "1450 expected, found 1440: line left out"},
      {"a year mistyped within the expected decade after a full line", "ca533.rwl",
       [&](Lines& l) { set(l, 74, 9, "1703"); }, missing_at("CAM021", 1700, 1709),
       "*** series CAM021, line 74: decade 1700 expected, found 1703: line left out, years 1700 to "
       "1709 missing"},
      // The missing code is not scaled with the series' thousandths.
      {"a missing decade in a thousandths series", "nm580.rwl",
       [](Lines& l) { l.erase(l.begin() + 16); }, missing_at("BCS05B", 1500, 1509),
       "*** series BCS05B, line 17: decade 1500 expected, found 1510: years 1500 to 1509 missing"},
  };
  // One row; a failed assertion ends the row, not the table.
  auto check = [&](const Case& c) {
    TempDir tmp;
    const Lines good = test::read_lines(dir + "/" + c.file);
    ASSERT_FALSE(good.empty()) << c.file << " cannot be read";
    Series want = plain_read(good);
    if (c.changes) c.changes(want);
    Lines bad = good;
    for (auto& l : bad)
      if (!l.empty() && l.back() == '\r') l.pop_back();
    // The notes of the published file itself.
    std::string content;
    for (const auto& l : bad) content += l + "\n";
    test::write_file("d.rwl", content);
    std::vector<std::string> own;
    for (const auto& l : run_trread("d.rwl").report)
      if (l.rfind(" *** series", 0) == 0) own.push_back(l);
    const std::string header = commands.hdrline[0];
    c.damage(bad);
    content.clear();
    for (std::size_t i = 0; i < bad.size(); ++i)
      content += bad[i] + (i + 1 < bad.size() || c.ends_with_eol ? c.eol : "");
    test::write_file("d.rwl", content);
    const Result r = run_trread("d.rwl");

    const int fatal = fatal_failures();
    expect_store_holds(want);
    if (fatal_failures() > fatal) return;
    // The file's own notes and the damage's one, on the console and in the
    // reading section.
    std::vector<std::string> notes;
    for (const auto& l : r.report)
      if (l.rfind(" *** series", 0) == 0) notes.push_back(l);
    std::vector<std::string> expected = own;
    if (!c.message.empty()) expected.push_back(" " + c.message);
    std::sort(notes.begin(), notes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes, expected);
    int on_screen = 0;
    for (std::size_t at = r.screen.find(" *** series"); at != std::string::npos;
         at = r.screen.find(" *** series", at + 1))
      ++on_screen;
    EXPECT_EQ(on_screen, static_cast<int>(expected.size()));
    if (!c.message.empty()) {
      EXPECT_NE(r.screen.find(" " + c.message + "\n"), std::string::npos);
    }
    // No damaged line becomes a header line.
    EXPECT_EQ(commands.hdrline[0], header);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check(c);
  }
}


// The units of a series that lost its end marker come from its own data
// file, not from the one read before it in the run.
TEST(TrreadDamagedFiles, UnitsOfALostMarkerComeFromItsOwnFile) {
  TOBRIK_NEED_RWL(dir, "nm580.rwl", "ca533.rwl");
  TempDir tmp;
  run_trread(dir + "/nm580.rwl");  // thousandths
  std::vector<std::string> lines = test::read_lines(dir + "/ca533.rwl");
  const std::vector<PlainSeries> want = plain_read(lines);
  lines[45].resize(lines[45].find("   999"));  // CAM011's last line
  std::string content;
  for (const auto& l : lines) content += l + "\n";
  test::write_file("d.rwl", content);
  const Result r = run_trread("d.rwl");
  expect_store_holds(want);
  EXPECT_TRUE(has_line(r.report, " *** series CAM011, line 47: an end marker or decade 1990 expected, "
                                 "found CAM021 1433: end marker missing, the series ends at 1983 "
                                 "(read as hundredths of a millimetre)"));
}

// ------------------------------------------------ generated damages of one line

// What a data file reads as through the Tucson reader, series by series as
// trread takes them (a series without a valid value is skipped): its
// series, its notes (the lines trread puts in the report's reading
// section), the screen and the first header line.
struct Reading {
  std::vector<PlainSeries> series;
  std::vector<std::string> notes;
  std::string screen, header, stop;
};

Reading read_text(const std::string& text) {
  test::write_file("d.rwl", text);
  Reading g;
  ScriptedConsole sc("\n\n\n");
  channels().open(logunits.ludata, "d.rwl", OpenStatus::old);
  std::array<std::string, 3> hdr;
  std::string title(85, ' ');
  std::vector<std::string> notes;
  try {
    for (int pos = 0;;) {
      std::string name(8, ' ');
      int first = 0, n = 0;
      trrw(name, first, n, work_.data(), mask_.data(), pos, logunits.ludata, 0, "mr", title, "   ",
           maxlen, hdr, &notes);
      for (const auto& t : notes) g.notes.push_back(" " + t);
      notes.clear();
      if (n == -999) break;
      if (n > maxlen) {
        g.stop = "a series of " + std::to_string(n) + " years";
        break;
      }
      if (std::none_of(work_.begin(), work_.begin() + std::min(n, maxlen),
                       [](float v) { return !is_missing(v, false); }))
        continue;
      g.series.push_back({name, first, std::vector<float>(work_.begin(), work_.begin() + n), {}, {}});
    }
  } catch (const ProgramStop& s) {
    g.stop = s.text.empty() ? "a stop" : s.text;
  }
  channels().close(logunits.ludata);
  g.screen = sc.screen();
  g.header = hdr[0];
  return g;
}

// The records a note names: "line N", "lines N to M", "lines N and M"; a
// note of a file that ends inside a series names the end of the file.
bool names_records(const std::string& note, std::size_t from, std::size_t to, std::size_t last) {
  bool any = false;
  for (std::size_t at = note.find("line"); at != std::string::npos; at = note.find("line", at + 1)) {
    std::size_t i = at + 4;
    if (i < note.size() && note[i] == 's') ++i;
    if (i >= note.size() || note[i] != ' ' || i + 1 >= note.size() || !std::isdigit(static_cast<unsigned char>(note[i + 1])))
      continue;
    char* e = nullptr;
    const std::size_t a = std::strtoul(note.c_str() + i + 1, &e, 10);
    std::size_t b = a;
    for (const char* sep : {" to ", " and "})
      if (std::string(e).rfind(sep, 0) == 0 && std::isdigit(static_cast<unsigned char>(e[std::string(sep).size()])))
        b = std::strtoul(e + std::string(sep).size(), nullptr, 10);
    any = true;
    if (a <= to && b >= from) return true;
  }
  return !any && note.find("end of the file") != std::string::npos && to >= last;
}

// Why the reading `g` of the damaged copy breaks the rule (empty: it
// holds): a value outside the damaged line moved, vanished, changed or was
// invented; the series count changed; the notes the damage adds are not
// one that names its line (none where it cannot be seen).
std::string breach(const test::Damage& d, const Reading& g, const Reading& base) {
  if (!g.stop.empty()) return "the run stopped: " + g.stop;
  const std::size_t want_n = d.want.size();
  const bool vanished = d.may_vanish && g.series.size() + 1 == want_n;
  if (g.series.size() != want_n && !vanished)
    return std::to_string(g.series.size()) + " series read, " + std::to_string(want_n) + " written";
  auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(b)); };
  for (std::size_t k = 0, j = 0; k < g.series.size(); ++k, ++j) {
    if (vanished && j == d.series) ++j;
    const PlainSeries& p = d.want[j];
    const PlainSeries& s = g.series[k];
    const std::string who = "series " + std::to_string(k + 1) + " " + rtrim(s.name) + ": ";
    if (s.name != p.name && !(d.name_free && j == d.series))
      return who + "read for " + rtrim(p.name);
    // The damaged line's own values, which may stand elsewhere in it.
    std::vector<float> own;
    for (std::size_t i = 0; i < p.v.size(); ++i)
      if (d.is_damaged(p.from[i])) own.push_back(p.v[i]);
    float unit = 1;  // set below
    auto owned = [&](float v) {
      return std::any_of(own.begin(), own.end(), [&](float o) { return near(v, o) || near(v, o * unit); });
    };
    const long A = p.first, B = p.first + static_cast<long>(p.v.size()) - 1;
    const long a = s.first, b = s.first + static_cast<long>(s.v.size()) - 1;
    // A series that lost its end marker in a file whose markers disagree is
    // read in the units of the marker before it, which its note names.
    if (j == d.series)
      for (long y = std::max(A, a); y <= std::min(B, b); ++y) {
        const std::size_t i = static_cast<std::size_t>(y - A);
        const float v = s.v[static_cast<std::size_t>(y - a)];
        if (d.is_damaged(p.from[i]) || p.v[i] == 0 || v == missing) continue;
        for (float f : {10.0f, 0.1f})
          if (near(v, p.v[i] * f) &&
              std::any_of(g.notes.begin(), g.notes.end(),
                          [](const std::string& n) { return n.find("(read as ") != std::string::npos; }))
            unit = f;
        break;
      }
    int outside = 0;
    for (long y = a; y <= b; ++y) {
      const float v = s.v[static_cast<std::size_t>(y - a)];
      if (y >= A && y <= B) {
        const std::size_t i = static_cast<std::size_t>(y - A);
        if (d.is_damaged(p.from[i])) {
          if (!near(v, p.v[i]) && v != missing && !d.any_value && !owned(v))
            return who + "year " + std::to_string(y) + " of the damaged line holds " + std::to_string(v);
        } else if (!near(v, p.v[i] * unit)) {
          return who + "year " + std::to_string(y) + " holds " + std::to_string(v) + ", written " +
                 std::to_string(p.v[i]);
        }
      } else if (v != missing) {
        if (j != d.series || !(d.any_value || owned(v)) || ++outside > 10)
          return who + "year " + std::to_string(y) + " holds " + std::to_string(v) + ", none written";
      }
    }
    for (long y = A; y <= B; ++y)
      if ((y < a || y > b) && !d.is_damaged(p.from[static_cast<std::size_t>(y - A)]))
        return who + "the value of " + std::to_string(y) + " is lost";
  }
  const long added = static_cast<long>(g.notes.size()) - static_cast<long>(base.notes.size());
  std::size_t last = 0;
  for (char c : d.text) last += c == '\n';
  int naming = 0;
  for (const auto& n : g.notes) naming += names_records(n, d.rec_from, d.rec_to, last);
  if (added < d.notes_min || added > d.notes_max || (added > 0 && naming != 1)) {
    std::string all;
    for (const auto& n : g.notes) all += "\n      " + n;
    return std::to_string(added) + " notes added, " + std::to_string(naming) + " naming lines " +
           std::to_string(d.rec_from) + "-" + std::to_string(d.rec_to) + ":" + all;
  }
  for (const auto& n : g.notes)
    if (g.screen.find(n + "\n") == std::string::npos) return "not on the console: " + n;
  if (g.header != base.header) return "header line " + rtrim(g.header);
  return "";
}

// Every kind of single damage at every place in the first, a middle and
// the last series of every published file (the damaged series with its
// neighbours), each read against the plain reading of the undamaged copy.
TEST(TrreadDamagedFiles, GeneratedDamagesOfOneLine) {
  const char* const files[] = {"ca533.rwl", "cana209.rwl", "cana326_error.rwl", "co021.rwl", "nc004.rwl",
                               "nm580.rwl", "viet001.rwl", "wa082.rwl", "wwr.rwl"};
  TOBRIK_NEED_RWL(dir, "ca533.rwl", "cana209.rwl", "cana326_error.rwl", "co021.rwl", "nc004.rwl",
                  "nm580.rwl", "viet001.rwl", "wa082.rwl", "wwr.rwl");
  TempDir tmp;
  std::size_t cases = 0;
  std::set<std::string> kinds;
  std::map<std::string, int> failed_by_kind;
  std::vector<std::string> failures;
  for (const char* file : files) {
    std::vector<std::string> lines = test::read_lines(dir + "/" + file);
    for (auto& l : lines)
      if (!l.empty() && l.back() == '\r') l.pop_back();
    const std::vector<PlainSeries> whole = plain_read(lines);
    const std::size_t n = whole.size();
    std::map<std::string, Reading> bases;
    for (std::size_t s : std::set<std::size_t>{0, n / 2, n - 1}) {
      for (const test::Damage& d : test::damages_of(file, lines, whole, s)) {
        auto b = bases.find(d.base);
        if (b == bases.end()) b = bases.emplace(d.base, read_text(d.base)).first;
        const std::string why = breach(d, read_text(d.text), b->second);
        ++cases;
        kinds.insert(d.kind);
        if (!why.empty()) {
          ++failed_by_kind[d.kind];
          failures.push_back(d.kind + " (" + d.where + "): " + why);
        }
      }
    }
  }
  std::cout << cases << " damages of " << kinds.size() << " kinds, " << failures.size() << " failed\n";
  for (const auto& [k, f] : failed_by_kind) std::cout << "  " << f << "  " << k << "\n";
  for (const auto& f : failures) std::cout << f << "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " damages break the rule";
}

}  // namespace
}  // namespace tobrik
