// Base names and output names, the option table of the report, the batch
// detail file round trip, the year table and the calendar alignment.
#include <filesystem>

#include "blocks.h"
#include "driver/detail.h"
#include "driver/opttable.h"
#include "driver/setup.h"
#include "driver/stages.h"
#include "driver/state.h"
#include "driver/yeartable.h"
#include "platform/fields.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_lines;
using test::ScriptedConsole;
using test::TempDir;
using test::write_file;

TEST(BaseName, FullOutputNames) {
  // A long base name keeps every character of its suffix.
  const std::string longname(58, 'q');
  EXPECT_EQ(output_name(base_name(fixlen(longname, 60)), "_detail.txt"), longname + "_detail.txt");
}

TEST(BaseName, OutputsMayNotOverwriteInputs) {
  // The list named like a report of a data file in it.
  EXPECT_EQ(clashing_output(fixlen("files", 60), fixlen("files_out.txt", 60), {}), "files_out.txt");
  EXPECT_EQ(clashing_output(fixlen("site", 60), fixlen("files.txt", 60), {}), "");
  // The endogenous file follows the full name: data "a.txt" vs list
  // "a.txt_endo_outs.txt".
  EXPECT_EQ(clashing_output(fixlen("a.txt", 60), fixlen("a.txt_endo_outs.txt", 60), {}), "a.txt_endo_outs.txt");
  // Another data file of the list.
  const std::vector<std::string> listed = {fixlen("a.rwl", 60), fixlen("a.rwl_out.txt", 60)};
  EXPECT_EQ(clashing_output(listed[0], fixlen("list.txt", 60), listed), "a.rwl_out.txt");
  EXPECT_EQ(clashing_output(listed[0], fixlen("list.txt", 60), {listed[0], fixlen("b.rwl", 60)}), "");
}

// The option labels of the keys the table asks for, as worded in the
// design's label lists.
const std::string data_type_1 = "!tucson ring-width format";
const std::string gaps_plotted = "!missing values estimated (w/ plots)";
const std::string aic_order = "!minimum aic pooled ar model order fit (no plots)";
const std::string aic_order_plots = "!minimum aic pooled ar model order fit (w/ plots)";
const std::string user_order = "!user-supplied pooled ar model order fit (no plots)";
const std::string user_order_plots = "!user-supplied pooled ar model order fit (w/ plots)";
const std::string no_mean = "!no mean chronologies computed";
const std::string arith_mean = "!non-robust (arithmetic) mean chronology";
const std::string robust_mean = "!robust (biweight) mean chronology";
const std::string quantile = "!jth quantile tree-ring chronology";
const std::string arith_boot = "!arithmetic mean with bootstrap limits";
const std::string robust_boot = "!robust mean with bootstrap limits";
const std::string quantile_boot = "!jth quantile with bootstrap limits";
const std::string rbar_plots = "!running rbar window/overlap (w/ plots)";

TEST(OptionTable, ColumnsLabelsAndKeys) {
  icommands.clear();
  icommands(1, 1) = 1;
  icommands(2, 1) = -9;
  icommands(2, 2) = 1;
  icommands(4, 1) = -2;
  icommands(4, 2) = 30;
  icommands(4, 3) = 1;
  icommands(10, 1) = 4;
  icommands(12, 1) = 2;
  icommands(12, 3) = 1;
  icommands(12, 4) = 50;
  icommands(12, 2) = 1;
  icommands(14, 1) = 1901;
  icommands(14, 2) = 1950;
  icommands(16, 1) = 50;
  icommands(16, 3) = 1;
  icommands(20, 3) = 200;
  commands.savmask = "SSSTTCC ";
  OptionCopies o;
  take_option_copies(o);
  const auto t = option_table_lines(o);
  ASSERT_EQ(t.size(), 25u);
  EXPECT_EQ(t[0], std::string(23, ' ') + "opt" + std::string(10, ' ') + "plt");
  // Line 1: text from column 2, value in 21-25, label from 42.
  EXPECT_EQ(t[1].substr(0, 41), " tree-ring data type" + std::string("    1") + std::string(16, ' '));
  EXPECT_EQ(t[1].substr(41), fixlen(data_type_1, 50));
  // Line 2: the 20-character text keeps its column 21 under a narrow value.
  EXPECT_EQ(t[2].substr(1, 37), "missing data in gaps  -9            1");
  EXPECT_EQ(t[2].substr(41), fixlen(gaps_plotted, 50));
  EXPECT_EQ(t[4].substr(1, 37), std::string("first detrending") + "   " + "   -2" + "     30" + "     1");
  EXPECT_EQ(t[4].substr(41, 5), "!1st-");
  EXPECT_EQ(t[5].substr(41, 5), "!rcs-");
  // Pooled AR order 4 without plots: key 1, label cut to 39 characters.
  EXPECT_EQ(t[10].size(), 80u);
  EXPECT_EQ(t[10].substr(41), user_order.substr(0, 39));
  // Mean chronology: biweight with bootstrap limits is key 7.
  EXPECT_EQ(t[12].substr(1, 37), std::string("mean chronology") + "     " + "   2" + "   1" + "   50" + "   1");
  EXPECT_EQ(t[12].substr(41), fixlen(robust_boot, 50));
  EXPECT_EQ(t[14].substr(1, 33), std::string("common period years") + "    " + " 1901" + " 1950");
  EXPECT_EQ(t[15].substr(27, 8), "SSSTTCC ");
  // Running rbar with its plot switch: key -50.
  EXPECT_EQ(t[16].substr(41), fixlen(rbar_plots, 50));
  // Line 20 follows a blank line; the threshold 200 keeps its digits.
  EXPECT_EQ(t[20], "");
  EXPECT_EQ(t[23].substr(1, 24), "percent growth change200");
  // Without regional curves line 5 reads "2nd-"; mean method 0 is key 0.
  icommands(4, 1) = 1;
  icommands(12, 1) = 0;
  take_option_copies(o);
  const auto u = option_table_lines(o);
  EXPECT_EQ(u[5].substr(41, 5), "!2nd-");
  EXPECT_EQ(u[12].substr(41), fixlen(no_mean, 50));
}

TEST(OptionTable, KeysOfTheLinkedLines) {
  struct Case {
    int n10_1, n10_2, n12_1, n12_3;
    const std::string& label10;  // keys 0, -1, 1, -2
    const std::string& label12;  // keys 1, 6, 5, 8, 2
  } cases[] = {{0, 0, 1, 0, aic_order, arith_mean},
               {0, 1, 1, 1, aic_order_plots, arith_boot},
               {3, 0, -50, 0, user_order, quantile},
               {3, 1, -50, 1, user_order_plots, quantile_boot},
               {0, 0, 2, 0, aic_order, robust_mean}};
  for (const auto& c : cases) {
    icommands.clear();
    icommands(10, 1) = c.n10_1;
    icommands(10, 2) = c.n10_2;
    icommands(12, 1) = c.n12_1;
    icommands(12, 3) = c.n12_3;
    OptionCopies o;
    take_option_copies(o);
    const auto t = option_table_lines(o);
    EXPECT_EQ(t[10].substr(41), c.label10.substr(0, 39));
    EXPECT_EQ(t[12].substr(41), fixlen(c.label12, 50));
  }
}

// ------------------------------------------------------------- detail file

void store_series(int nc) {
  tsi1.nc = nc;
  for (int k = 1; k <= nc; ++k) {
    tsi1.ident(k) = fixlen("ser" + std::to_string(k), 8);
    for (int c = 1; c <= 10; ++c) tsi1.itab(k, c) = k * 100 + c;
    tsi1.itab(k, ify) = 1900 + k;
    tsi1.itab(k, ily) = 1950 + k;
  }
}

TEST(DetailFile, LayoutAndRoundTrip) {
  TempDir d;
  ScriptedConsole sc("");
  store_series(3);
  static ReadPositions none;
  const auto recs = detail_records(none, {}, 0);
  write_detail("s_detail.txt", recs);
  const auto lines = read_lines("s_detail.txt");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], " num = number of series" + std::string(13, ' ') + "ident = series identification");
  EXPECT_EQ(lines[6], std::string(19, ' ') + "-- do not delete these lines --");
  EXPECT_EQ(lines[7], " num  ident      ify   ily   yfp   itn   idt   ips   isb   icu   ics   cpa");
  EXPECT_EQ(lines[8], "   1  ser1      1901  1951   103   104   105   106   107   108   109   110");
  EXPECT_NE(sc.screen().find(" batch detail file saved: s_detail.txt"), std::string::npos);
  // Reading fills rows 1..3 with the same values.
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 10; ++c) tsi1.itab(k, c) = 0;
  std::vector<DetailRecord> back;
  read_detail("s_detail.txt", back);
  EXPECT_NE(sc.screen().find("\n batch detail file opened: s_detail.txt"), std::string::npos) << sc.screen();
  ASSERT_EQ(back.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(tsi1.ident(k), fixlen("ser" + std::to_string(k), 8));
    EXPECT_EQ(tsi1.itab(k, ify), 1900 + k);
    EXPECT_EQ(tsi1.itab(k, cpa), k * 100 + 10);
  }
  channels().close(logunits.luout);
  const auto out = read_lines("out.txt");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], " batch detail file processed:     s_detail.txt" + std::string(48, ' '));
}

TEST(DetailFile, ReadingEdgeCases) {
  TempDir d;
  ScriptedConsole sc("");
  const std::string head = [] {
    std::string h;
    for (const auto& l : detail_heading) h += l + "\n";
    return h;
  }();
  const std::string r1 = "   7  aaa       1901  1950     0     0    -6     0     0     0     1     5\n";
  const std::string r2 = "   3  bbb       1911  1960    12     0    -6     0     0     1     1     6\n";
  auto read = [&](const std::string& text) {
    write_file("d.txt", text);
    for (int k = 1; k <= 4; ++k)
      for (int c = 1; c <= 10; ++c) tsi1.itab(k, c) = -1;
    std::vector<DetailRecord> recs;
    read_detail("d.txt", recs);
    return recs;
  };
  // Records are taken by position, whatever their numbers.
  auto recs = read(head + r1 + r2);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(tsi1.itab(1, icu), 0);
  EXPECT_EQ(tsi1.itab(2, yfp), 12);
  // A blank line ends reading and is stored in no row.
  recs = read(head + r1 + "\n" + r2);
  EXPECT_EQ(recs.size(), 1u);
  EXPECT_EQ(tsi1.itab(2, ify), -1);
  // A record cut after its identifier reads its columns as 0.
  recs = read(head + "   1  ccc\n");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(tsi1.itab(1, icu), 0);
  EXPECT_EQ(tsi1.itab(1, ify), 0);
  // A deleted heading line makes the first record be skipped.
  recs = read(head.substr(head.find('\n') + 1) + r1 + r2);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(tsi1.itab(1, yfp), 12);
  // An unreadable field: the message, and the fields before it stay.
  recs = read(head + "   1  ddd       1901  19x0     0\n");
  EXPECT_EQ(tsi1.itab(1, ify), 1901);
  EXPECT_EQ(tsi1.itab(1, ily), -1);
  EXPECT_NE(sc.screen().find(" *** error in reading in data. defaults are used."), std::string::npos);
  // A missing file gives the message and changes nothing.
  std::vector<DetailRecord> none;
  read_detail("nothere.txt", none);
  EXPECT_TRUE(none.empty());
}

TEST(DetailFile, OneRecordPerPositionOfTheDataFile) {
  store_series(2);  // store series 1 and 2 are file positions 1 and 3
  DetailRecord dropped;
  dropped.ident = "old2    ";
  dropped.col = {1920, 1970, 7, 0, -6, 0, 0, 0, 1, 2};
  std::vector<DetailRecord> read(3);
  read[1] = dropped;
  static ReadPositions pos;
  pos.npos = 4;
  pos(1) = {SeriesFate::kept, 1, "ser1    ", 1901, 1951};
  pos(2) = {SeriesFate::dropped, 0, "old2    ", 1920, 1970};
  pos(3) = {SeriesFate::kept, 2, "ser2    ", 1902, 1952};
  pos(4) = {SeriesFate::skipped, 0, "empty   ", 1930, 1929};
  icommands(3, 1) = 0;
  icommands(11, 1) = -1;
  const auto recs = detail_records(pos, read, 1);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].col[ify - 1], 1900);  // one pass by first differences: one year lower
  EXPECT_EQ(detail_records(pos, read, 2)[0].col[ify - 1], 1899);  // two passes: two years
  EXPECT_EQ(recs[1].ident, "old2    ");
  EXPECT_EQ(recs[1].col[icu - 1], 0);      // keeps the record read for it
  EXPECT_EQ(recs[1].col[yfp - 1], 7);
  EXPECT_EQ(recs[1].col[ify - 1], 1920);
  EXPECT_EQ(recs[2].ident, "ser2    ");
  EXPECT_EQ(recs[3].col[icu - 1], 0);      // skipped: not used next time
  EXPECT_EQ(recs[3].col[ics - 1], 1);
  EXPECT_EQ(recs[3].col[cpa - 1], 4);
  EXPECT_EQ(recs[3].col[ips - 1], -1);     // no record: the AR order of option 11
  icommands(11, 1) = 0;
}

// --------------------------------------------------------------- year table

TEST(YearTable, VariantsAndFields) {
  struct Case {
    int o4, o9, o20;
    std::size_t heads;
    const char* last;
  } cases[] = {{-2, 2, 0, 17, "ppct"},  {-2, 1, 0, 13, "crv"},   {-2, 0, 1, 0, ""},
               {1, 3, 1, 12, "arppct"}, {1, 1, 1, 12, "edppct"}, {1, 0, 1, 12, "edppct"},
               {1, 1, 0, 8, "tob"},     {1, 0, 0, 0, ""}};
  for (const auto& c : cases) {
    OptionCopies o;
    o.o4_1 = c.o4;
    o.o9_1 = c.o9;
    o.o20_1 = c.o20;
    const auto v = year_table_variant(o);
    ASSERT_EQ(v.heads.size(), c.heads);
    EXPECT_EQ(v.columns.size(), c.heads ? c.heads - 2 : 0u);
    if (c.heads) { EXPECT_EQ(v.heads.back(), c.last); }
  }
  // A year with 3 negative and 1 positive outliers among 20 series.
  tsi2.crn(1, 1) = 20;
  tsi2.crn(1, 13) = -3;
  tsi2.crn(1, 14) = 1;
  tsi2.crn(1, 15) = -3.0f / 20;
  tsi2.crn(1, 16) = 1.0f / 20;
  EXPECT_EQ(year_table_line(1901, 1, {13, 14, 15, 16}), "   1901\t  20.\t  -3.000\t   1.000\t  -0.150\t   0.050");
  tsi2.crn(2, 1) = missing;
  tsi2.crn(2, 13) = -1000;
  EXPECT_EQ(year_table_line(1901, 2, {13}), "   1902\t -10.\t********");
}

// ---------------------------------------------------------------- alignment

TEST(Alignment, SeriesMoveOntoCalendarRows) {
  tsi1.nc = 2;
  for (int r = 1; r <= maxlen; ++r) tsi1.x(r, 1) = tsi1.x(r, 2) = missing;
  tsi1.itab(1, ify) = 1901;
  tsi1.itab(1, ily) = 1950;
  tsi1.itab(2, ify) = 1921;
  tsi1.itab(2, ily) = 1980;
  for (int i = 1; i <= 50; ++i) tsi1.x(i, 1) = 1.0f + i;
  for (int i = 1; i <= 60; ++i) tsi1.x(i, 2) = 100.0f + i;
  align_series(1901);
  EXPECT_EQ(tsi1.x(1, 1), 2.0f);  // not moved
  EXPECT_EQ(tsi1.x(50, 1), 51.0f);
  for (int r = 1; r <= 20; ++r) EXPECT_EQ(tsi1.x(r, 2), missing);
  EXPECT_EQ(tsi1.x(21, 2), 101.0f);
  EXPECT_EQ(tsi1.x(80, 2), 160.0f);
  EXPECT_EQ(tsi1.x(81, 2), missing);
}

}  // namespace
}  // namespace tobrik
