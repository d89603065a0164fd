/*
 * Checks the text of the chronology report: the bars drawn for yearly means, the tables that each
 * kind of build writes, and the column layout of chosen rows. The bar test calls bar_line and
 * bar_scale directly. The others run a whole build on made-up series and search the lines it
 * reports. Options and data pass through the shared icommands and tsi1 stores, so they are set
 * before b.run, and b.report is read after it.
 */
#include <gtest/gtest.h>

#include "chronology/tables.h"
#include "robsum_fixture.h"

namespace tobrik {
namespace {

using test::Build;

struct BarCase {
  const char* what;
  char skind;
  float maxmean, mean;
  // Only the last digit is drawn, as the marker at the mean: 1907 shows 7.
  int year;
  const char* bar;  // the 32 positions
};

// Bar lines by hand from the documented rules: position p = nint(mean/s + 1.5).
TEST(Tables, BarLines) {
  // With maxmean 3 and mean 2.1 the step is 6/31, so 2.1 / (6/31) + 1.5 = 12.35 and the digit
  // lands at position 12. Mean 0 gives 1.5, which rounds up to 2, and the digit replaces the colon
  // there. A mean beyond the axis is held at position 32.
  const BarCase cases[] = {
      {"raw, maxmean 0.15, mean 0.1: digit at 12", 'n', 0.15f, 0.1f, 1907, " :---------7                    "},
      {"index mean 1.0: digit on the 1.0 mark", 's', 1.0f, 1.0f, 1950, " :         0         :          "},
      {"index mean 0.5: dashes up to the 1.0 mark", 's', 1.0f, 0.5f, 1951, " :    1----:         :          "},
      {"index mean 1.6: dashes down to the 1.0 mark", 'r', 1.0f, 1.6f, 1952, " :         :-----2   :          "},
      {"above the scale: position 32", 's', 1.0f, 5.0f, 1953, " :         :-------------------3"},
      {"raw mean 0: digit at 2", 'n', 3.0f, 0.0f, 1954, " 4                              "},
      {"raw, maxmean 3, mean 2.1: scale 6/31", 'n', 3.0f, 2.1f, 1955, " :---------5                    "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bar_line(c.mean, c.year, c.skind, bar_scale(c.skind, c.maxmean)), c.bar) << c.what;
  }
  // The 'n' axis changes with maxmean, from tenths at 0.15 to whole units at 2.5. The 's' axis
  // still ends near 2 when maxmean is 9.
  EXPECT_STREQ(bar_scale('n', 0.15f).text, "std err    eff  iter  0-------0.1-------0.2--->");
  EXPECT_STREQ(bar_scale('b', 0.4f).text, "std err    eff  iter  0----:---1/2---:----1--->");
  EXPECT_STREQ(bar_scale('n', 2.5f).text, "std err    eff  iter  0----1----2----3----4--->");
  EXPECT_STREQ(bar_scale('s', 9.0f).text, "std err    eff  iter  0----:----1----:----2--->");
}

// Each series cycles through seven values from 0.8 to 1.2. The factors 3, 4 and 5 share no divisor
// with 7, so the series run through them in different orders: at t = 1 they hold 1.0, 1.067 and
// 1.133.
std::vector<std::string> build_report(int mean, char kind, int years, int print_level) {
  Build b(mean, false, kind == 'b' ? 'b' : kind);
  icommands(17, 1) = print_level;
  std::vector<std::vector<float>> s(3, std::vector<float>(years));
  for (int t = 0; t < years; ++t)
    for (int j = 0; j < 3; ++j) s[j][t] = 1.0f + 0.2f * static_cast<float>(((t * (j + 3)) % 7) - 3) / 3.0f;
  b.store(s, 1601);
  if (kind == 'b') {
    // Both years are inclusive: 40 years from 1601 end in 1640.
    tsi1.itab(tsi1.nc + 2, ify) = 1601;
    tsi1.itab(tsi1.nc + 2, ily) = 1600 + years;
  }
  b.run(kind);
  return b.report();
}

// Matches part of a single line, so callers may leave out the margins of a heading, but a text
// split over two lines is not found.
bool has(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(Tables, WhichTablesEachBuildWrites) {
  struct Case {
    const char* what;
    int mean;
    char kind;
    int years, print_level;
    bool year_table, efficiency, gain_loss, segments, acf;
  } cases[] = {
      {"robust standard, level 3", 2, 's', 40, 3, true, true, true, false, true},
      {"gaussian raw, level 2", 1, 'n', 40, 2, false, true, false, true, true},
      {"quantile residual", -50, 'r', 40, 3, true, false, false, false, true},
      {"robust age-aligned: ends after the gain and loss table", 2, 'b', 40, 3, true, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = build_report(c.mean, c.kind, c.years, c.print_level);
    // Comparing with the flag, not just testing for presence, also catches a table that appears
    // where it should be absent.
    EXPECT_EQ(has(lines, " year   cores   mean   std dev"), c.year_table);
    EXPECT_TRUE(has(lines, "first    last    total    mean    stdrd    skew    kurtosis    mean    serial"));
    EXPECT_EQ(has(lines, "mean indices vs their standard deviations       robust mean efficiency results"), c.efficiency);
    EXPECT_EQ(has(lines, "|---------------- robust mean efficiency gain and loss results ----------------|"),
              c.gain_loss);
    EXPECT_EQ(has(lines, "segment length summary statistics"), c.segments);
    EXPECT_EQ(has(lines, "auto and partial autocorrelations"), c.acf);
    EXPECT_EQ(has(lines, "autoregressive model"), c.acf);
  }
  const auto q = build_report(-50, 'r', 40, 1);
  EXPECT_TRUE(has(q, " |---------------  50th quantile residual chronology statistics ----------------|"));
  const auto g = build_report(1, 'n', 40, 1);
  EXPECT_TRUE(has(g, " |---------------- gaussian mean raw data chronology statistics ----------------|"));
  EXPECT_TRUE(has(g, " |----------- raw data chronology auto and partial autocorrelations ------------|"));
  EXPECT_TRUE(has(g, " |------------------ raw data chronology autoregressive model ------------------|"));
  // Every series spans 40 years: the segment-length row.
  const std::string b6(6, ' '), b13(13, ' ');
  // The blanks are part of the match, so a shifted column fails as well as a wrong number.
  EXPECT_TRUE(has(g, b6 + "40." + b13 + "0." + b13 + "40." + std::string(10, ' ') + "40." + std::string(9, ' ') +
                         "40." + std::string(11, ' ') + "40."));
}

// The statistics row: n up to 999 in 8 columns and a blank, 1000 and above
// in 9 columns.
TEST(Tables, TotalYearsFieldWidth) {
  for (int years : {999, 1000}) {
    const auto lines = build_report(1, 's', years, 1);
    std::string row;
    // The last heading found wins, and the values are taken from the line right below it.
    for (std::size_t i = 0; i + 3 < lines.size(); ++i)
      if (lines[i].find("year    year    years") != std::string::npos) row = lines[i + 1];
    // Stops here if no row was found, because substr from column 7 of an empty string would throw.
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.substr(0, 7), "   1601");
    // The last year is 1601 + 999 - 1 = 2599, or 2600 for 1000 years.
    EXPECT_EQ(row.substr(7, 8), years == 999 ? "    2599" : "    2600");
    // 999 ends one column before 1000 does, yet both take up the same nine columns, blank
    // included.
    EXPECT_EQ(row.substr(15, 9), years == 999 ? "     999 " : "     1000");
  }
}

// Mended: an empty gain list prints its row of undefined codes, not a
// summary of nothing. Equal values: every year's efficiency is 1 (no gain).
TEST(Tables, EmptyGainListPrintsADefinedRow) {
  Build b(2, false);
  icommands(17, 1) = 1;
  b.store({std::vector<float>(20, 1.0f), std::vector<float>(20, 1.0f), std::vector<float>(20, 1.0f)}, 1900);
  b.run('s');
  const auto lines = b.report();
  // Without this flag a report lacking the heading would compare nothing and still pass.
  bool found = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "    gain           range            gain        hinge       hinge         gain") {
      found = true;
      EXPECT_EQ(lines[i + 1], "  -99.00          -99.00          -99.00       -99.00      -99.00       -99.00");
    }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tobrik
