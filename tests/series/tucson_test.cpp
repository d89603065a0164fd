// Tucson decade records: writers byte for byte against the documented
// layouts, readers against hand-made records, and the mended faults.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "blocks.h"
#include "platform/fields.h"
#include "series/text.h"
#include "series/tucson.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;
using test::TempDir;

constexpr int unit = 14;
// Values written in thousandths and read back: 0.0005 is half the last unit.
constexpr double thousandth_tol = 0.0005;

std::array<std::string, 3> hdr() {
  return {std::string(85, ' '), std::string(85, ' '), std::string(85, ' ')};
}

std::vector<std::string> write_series(std::string name, int first, std::vector<float> v,
                                      const char* mode, std::vector<int> depth = {},
                                      const char* tag = "raw") {
  TempDir dir;
  EXPECT_TRUE(channels().open(unit, "w.txt", OpenStatus::fresh));
  int n = static_cast<int>(v.size()), pos = 0;
  std::string title(85, 'x');
  auto h = hdr();
  trrw(name, first, n, v.data(), depth.empty() ? nullptr : depth.data(), pos, unit, 0, mode, title,
       tag, maxlen, h);
  EXPECT_EQ(title, std::string(85, ' '));  // every call clears the title
  channels().close(unit);
  return test::read_lines("w.txt");
}

struct Read {
  std::string name;
  int first = 0, n = 0, pos = 0;
  std::vector<float> v;
  std::vector<int> depth;
  std::string title;
};

// Reads series from a file until the end of the data (the reader's notes
// into `notes` when given).
std::vector<Read> read_all(const std::string& content, const char* mode, bool depth = false,
                           std::array<std::string, 3>* hl = nullptr,
                           std::vector<std::string>* notes = nullptr) {
  test::write_file("r.txt", content);
  EXPECT_TRUE(channels().open(unit, "r.txt", OpenStatus::old));
  std::vector<Read> out;
  std::vector<float> values(maxlen);
  std::vector<int> d(maxlen, 0);
  auto h = hdr();
  int pos = 0;
  for (int guard = 0; guard < 100; ++guard) {
    Read r;
    r.name = depth ? std::string(8, ' ') : std::string("********");
    r.title.assign(85, ' ');
    trrw(r.name, r.first, r.n, values.data(), d.data(), pos, unit, 0, mode, r.title, "   ",
         maxlen, h, notes);
    r.pos = pos;
    if (r.n == -999) break;
    r.v.assign(values.begin(), values.begin() + std::max(0, std::min(r.n, maxlen)));
    r.depth.assign(d.begin(), d.begin() + std::max(0, std::min(r.n, maxlen)));
    out.push_back(r);
  }
  EXPECT_EQ(pos, -999);
  channels().close(unit);
  if (hl) *hl = h;
  return out;
}

TEST(DecadePosition, DocumentedExamples) {
  EXPECT_EQ(decade_position(1234), 5);
  EXPECT_EQ(decade_position(-13), 8);
  EXPECT_EQ(decade_position(-10), 1);
  EXPECT_EQ(decade_position(0), 1);
  EXPECT_EQ(decade_position(-1), 10);
}

// Expected thousandths computed from the exact single-precision values with
// Python's decimal module (ROUND_HALF_UP): 0.999 -> 999 written as 1000,
// 2.0005f = 2.000499963... -> 2000, 0.0015f = 0.0015000000130... -> 2.
TEST(RingWidthWriter, TwelveValuesFrom1234) {
  const std::vector<float> v = {0.123f, 1.5f, 0.999f, 2.0005f, 0.0f, 3.21f,
                                0.45f,  1.0f, 0.0015f, 12.345f, 0.7f, 0.25f};
  const auto lines = write_series("ABC", 1234, v, "mw");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ABC     1234   123  1500  1000  2000     0  3210");
  EXPECT_EQ(lines[1], "ABC     1240   450  1000     2 12345   700   250 -9999");

  TempDir dir;
  const auto back = read_all(lines[0] + "\n" + lines[1] + "\n", "mr");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "ABC     ");
  EXPECT_EQ(back[0].first, 1234);
  ASSERT_EQ(back[0].n, 12);
  for (int i = 0; i < 12; ++i) {
    // As written: 0.999 comes back as 1.000, 0.0015 as 0.002.
    const double want = i == 2 ? 1.0 : i == 8 ? 0.002 : v[i];
    EXPECT_NEAR(back[0].v[i], want, thousandth_tol) << i;
  }
}

TEST(RingWidthWriter, LineLayoutsAndMarkers) {
  struct Case {
    std::string name;
    int first;
    std::vector<float> v;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      // Six values fill the first line to its decade end: the marker stands alone.
      {"ABC", 1234, {1, 2, 3, 4, 5, 6},
       {"ABC     1234  1000  2000  3000  4000  5000  6000", "ABC     1240 -9999"}},
      // A full decade carries the tag in columns 75-77.
      {"ABCDEFGH", 1230, {1, 1, 1, 1, 1, 1, 1, 1, 1},
       {"ABCDEFGH1230  1000  1000  1000  1000  1000  1000  1000  1000  1000 -9999  raw"}},
      // Years -13..-11 form a first line of 3 values; the next line is -10.
      {"NEG", -13, {0.5f, 0.5f, 0.5f, 0.25f},
       {"NEG      -13   500   500   500", "NEG      -10   250 -9999"}},
      // Layout C for -1000 (name 1-6, year 7-12), B for -1001..-9999 (name 1-7).
      {"abcdefgh", -1002, {1, 2, 3},
       {"abcdefg-1002  1000  2000", "abcdef -1000  3000 -9999"}},
      // The missing code is written as -9990 (no change in this mode).
      {"MIS", 1990, {-9.99f}, {"MIS     1990 -9990 -9999"}},
  };
  for (const auto& c : cases) {
    const auto lines = write_series(c.name, c.first, c.v, "mw");
    EXPECT_EQ(lines, c.lines) << c.name << " " << c.first;
  }
  // Below 1 value nothing is written.
  EXPECT_TRUE(write_series("X", 1900, {}, "mw").empty());
}

TEST(RingWidthReader, LayoutsAndMarkersReadBack) {
  TempDir dir;
  // Written by hand in the three layouts; -1000 in variant C reads back
  // because "-" stands in column 8... of the year field of C (column 7).
  const std::string file =
      "uvwxyz -1000  3000 -9999\n"
      "abcdefg-1002  1000  2000\n"
      "abcdef -1000  3000 -9999\n"
      "NEG      -13   500   500   500\n"
      "NEG      -10   250 -9999\n"
      "HUND    1901   123    45   999\n"
      "THOU    1901   123    45 -9999\n";
  const auto r = read_all(file, "mr");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].first, -1000);
  EXPECT_EQ(r[0].name, "uvwxyz  ");
  EXPECT_NEAR(r[0].v[0], 3.0, 1e-6);
  EXPECT_EQ(r[1].first, -1002);
  EXPECT_EQ(r[1].name, "abcdefg ");
  ASSERT_EQ(r[1].n, 3);
  EXPECT_NEAR(r[1].v[2], 3.0, 1e-6);
  EXPECT_EQ(r[2].first, -13);
  ASSERT_EQ(r[2].n, 4);
  EXPECT_NEAR(r[2].v[3], 0.25, 1e-6);
  // 999 marks hundredths, -9999 thousandths.
  EXPECT_NEAR(r[3].v[0], 1.23, 1e-6);
  EXPECT_NEAR(r[3].v[1], 0.45, 1e-6);
  EXPECT_NEAR(r[4].v[0], 0.123, 1e-6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].pos, i + 1);
}

TEST(RingWidthReader, ShortRecordsBlankLinesAndSignColumns) {
  TempDir dir;
  ScriptedConsole sc("");
  // A short line inside a series: its blank fields are no values (a zero
  // ring is a written 0), so the years are missing, with a note; only an
  // end marker ends the series. A record with blank year columns is
  // skipped. A name with "-" in column 8 is read in layout B.
  const std::string file =
      "AAA     1898    10    20\n"
      "AAA     1900    30\n"
      "\n"
      "AAA         \n"
      "AAA     1910    40   999\n"
      "ABCDEFG-1234    50   999\n";
  std::vector<std::string> notes;
  const auto r = read_all(file, "mr", false, nullptr, &notes);
  ASSERT_EQ(r.size(), 2u);
  ASSERT_EQ(r[0].n, 13);  // 1898, 1899, then ten values of 1900-1909, then 1910
  EXPECT_NEAR(r[0].v[2], 0.30, 1e-6);
  EXPECT_EQ(r[0].v[3], missing);
  EXPECT_EQ(r[0].v[11], missing);
  EXPECT_NEAR(r[0].v[12], 0.40, 1e-6);
  EXPECT_EQ(notes, std::vector<std::string>{"*** series AAA, line 2: the line ends before 1901: 1901 to "
                                            "1909 read as missing values"});
  EXPECT_EQ(r[1].first, -1234);
  EXPECT_EQ(r[1].name, "ABCDEFG ");
}

// Numeric fields: blanks are ignored anywhere, a sign may lead the digits.
TEST(RingWidthReader, FieldsWithSignsAndInnerBlanks) {
  TempDir dir;
  const auto r = read_all("FLD     1900   +12  1 23-    5    -0     7  - 3 999\n", "mr");
  ASSERT_EQ(r.size(), 1u);
  const std::vector<float> want = {0.12f, 1.23f, -0.05f, 0.0f, 0.07f, -0.03f};
  ASSERT_EQ(r[0].v.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r[0].v[i], want[i], 1e-6) << i;
}

TEST(RingWidthReader, HeaderLinesBecomeTitleAndHdrline) {
  TempDir dir;
  ScriptedConsole sc("");
  const std::string file =
      "SIT    1 Some site                          \r\n"
      "SIT    2 Country   Species\r\n"
      "SIT    3 Investigator\r\n"
      "S01     1901   100   999\r\n";
  std::array<std::string, 3> h;
  const auto r = read_all(file, "mr", false, &h);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].title, fixlen("SIT    1 Some site", 85));
  EXPECT_EQ(h[0], fixlen("SIT    1 Some site", 85));
  EXPECT_EQ(h[1], fixlen("SIT    2 Country   Species", 85));
  EXPECT_EQ(h[2], fixlen("SIT    3 Investigator", 85));
  const std::vector<std::string> want = {"", " title of data:", " SIT    1 Some site",
                                         " SIT    2 Country   Species", " SIT    3 Investigator"};
  EXPECT_EQ(sc.lines(), want);
}

TEST(RingWidthReader, TwentyFiveTextLinesReadTheTwentySixthStops) {
  TempDir dir;
  ScriptedConsole sc("");
  std::string text;
  for (int i = 1; i <= 25; ++i) text += "a text line number " + std::to_string(i) + "\n";
  const std::string series = "S01     1901   100   999\n";
  EXPECT_EQ(read_all(text + series, "mr").size(), 1u);
  test::write_file("r.txt", text + "one line too many\n" + series);
  ASSERT_TRUE(channels().open(unit, "r.txt", OpenStatus::old));
  std::vector<float> v(maxlen);
  std::string name(8, ' '), title(85, ' ');
  auto h = hdr();
  int first = 0, n = 0, pos = 0;
  try {
    trrw(name, first, n, v.data(), nullptr, pos, unit, 0, "mr", title, "   ", maxlen, h);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& s) {
    EXPECT_EQ(s.text, "sbr trrw:  over 25 text lines");
    EXPECT_FALSE(s.normal);
  }
}

TEST(RingWidthReader, LongSeriesStoresMaxlenAndCountsAll) {
  TempDir dir;
  test::write_file("r.txt", "L       1900     1     2     3     4     5   999\n");
  ASSERT_TRUE(channels().open(unit, "r.txt", OpenStatus::old));
  std::vector<float> v(4, 7.0f);
  std::string name(8, ' '), title(85, ' ');
  auto h = hdr();
  int first = 0, n = 0, pos = 0;
  trrw(name, first, n, v.data(), nullptr, pos, unit, 0, "mr", title, "   ", 3, h);
  EXPECT_EQ(n, 5);
  EXPECT_NEAR(v[2], 0.03, 1e-7);
  EXPECT_EQ(v[3], 7.0f);  // nothing stored past maxlen
}

// Regression: a last series that the file ends without its end marker was
// lost silently; it is kept with a console warning.
TEST(RingWidthReader, SeriesWithoutEndMarkerAtEndOfFileIsKept) {
  TempDir dir;
  ScriptedConsole sc("");
  const auto r = read_all("A       1900   100   999\nB       1908   100   200\n", "mr");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].name, "B       ");
  ASSERT_EQ(r[1].n, 2);
  EXPECT_NEAR(r[1].v[1], 2.0, 1e-6);
  EXPECT_NE(sc.screen().find(" *** series B has no end marker"), std::string::npos);
}

TEST(IndexWriter, SeriesFrom1234To1249) {
  std::vector<float> v(16);
  for (int i = 0; i < 16; ++i) v[i] = 0.9f + 0.01f * static_cast<float>(i);
  std::vector<int> d(16, 3);
  const std::string fill = "9990  0";
  auto pair = [](int w, int c) { return fi(w, 4) + fi(c, 3); };
  std::string l1 = "SITE  1234", l2 = "SITE  1240", l3 = "SITE  1250";
  for (int p = 1; p <= 4; ++p) l1 += fill;
  for (int i = 0; i < 6; ++i) l1 += pair(900 + 10 * i, 3);
  for (int i = 6; i < 16; ++i) l2 += pair(900 + 10 * i, 3);
  for (int p = 1; p <= 10; ++p) l3 += fill;
  for (auto* l : {&l1, &l2, &l3}) *l += "  std";

  EXPECT_EQ(write_series("SITE", 1234, v, "iw", d, "std"),
            (std::vector<std::string>{l1, l2, l3}));
  // CRU output: a header record, and no filler line after the last value.
  EXPECT_EQ(write_series("SITE", 1234, v, "cr", d, "std"),
            (std::vector<std::string>{"SITE  12341249", l1, l2}));
  // Without depths every count is 1.
  const auto nodepth = write_series("SITE", 1234, v, "iw", {}, "std");
  EXPECT_EQ(nodepth[0].substr(38, 7), " 900  1");
}

TEST(IndexWriter, NamesYearsAndWideValues) {
  // 'abcdefgh' is written as 'abcdef'; -9.99 becomes -9990, too wide for 4.
  const auto a = write_series("abcdefgh", 1901, {-9.99f}, "iw");
  EXPECT_EQ(a[0].substr(0, 10), "abcdef1901");
  EXPECT_EQ(a[0].substr(10, 7), "9990  0");  // position 1 (1900) has no value
  EXPECT_EQ(a[0].substr(17, 7), "****  1");
  EXPECT_EQ(a[0].size(), 85u);
  // Variant B (name 1-5, year 6-10) and C (name 1-4, year 5-10); the CRU
  // header takes 5-column years once either year is -1000 or below.
  const auto b = write_series("abcdefgh", -1003, {1, 1, 1, 1}, "cr");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], "abcdef-1003-1000");
  EXPECT_EQ(b[1].substr(0, 10), "abcde-1003");
  EXPECT_EQ(b[2].substr(0, 10), "abcd -1000");
}

TEST(IndexReader, ValuesDepthsSkippedAndTextLines) {
  TempDir dir;
  ScriptedConsole sc("");
  std::string l1 = "SITE  1234";
  for (int p = 1; p <= 4; ++p) l1 += "9990  0";
  for (int i = 0; i < 6; ++i) l1 += fi(900 + i, 4) + fi(10 + i, 3);
  std::string l2 = "SITE  1240" + fi(1500, 4) + fi(7, 3) + "9990  0";
  const std::string file = l1 + "  std\n" + "SITE      \n" + "SITE  12x0 letters\n" + l2 + "\n";
  const auto r = read_all(file, "ir", true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "SITE    ");
  EXPECT_EQ(r[0].first, 1234);
  ASSERT_EQ(r[0].n, 7);
  EXPECT_NEAR(r[0].v[0], 0.900, 1e-6);
  EXPECT_NEAR(r[0].v[6], 1.500, 1e-6);
  EXPECT_EQ(r[0].depth[0], 10);
  EXPECT_EQ(r[0].depth[6], 7);
  // A line inside a series that cannot be read is left out, never a text line.
  EXPECT_EQ(sc.screen().find(" SITE  12x0 letters"), std::string::npos);
  EXPECT_NE(sc.screen().find(" *** series SITE, line 3: decade 1240 expected, found a line that "
                             "cannot be read: line left out\n"),
            std::string::npos)
      << sc.screen();
  // With the name preset to "********" the depths are not stored.
  const auto nd = read_all(file, "ir", false);
  EXPECT_EQ(nd[0].depth[0], 0);
}

// Decade checks in an index file: a missing decade becomes missing values
// with depth 0, a line of another name ends the series (no filler), and the
// blank pairs at the end of its last line are no values; each finding goes
// to the console and, once, to the caller's notes.
TEST(IndexReader, MissingDecadeAndMissingEndFiller) {
  TempDir dir;
  ScriptedConsole sc("");
  auto pairs = [](int from, int to, int w) {
    std::string l;
    for (int p = 1; p <= 10; ++p) l += p < from || p > to ? "9990  0" : fi(w + p, 4) + fi(p, 3);
    return l;
  };
  const std::string file = "SITE  1234" + pairs(5, 10, 900) + "\n" +  // 1234-1239
                           "SITE  1250" + pairs(1, 10, 800) + "\n" +  // 1240s missing
                           "SITE  1260" + pairs(1, 3, 700).substr(0, 21) + "\n" +  // short
                           "NEXT  1901" + pairs(2, 3, 600) + "\n";
  test::write_file("r.txt", file);
  ASSERT_TRUE(channels().open(unit, "r.txt", OpenStatus::old));
  std::vector<float> v(maxlen);
  std::vector<int> d(maxlen, -1);
  std::vector<std::string> notes;
  auto h = hdr();
  std::string name(8, ' '), title(85, ' ');
  int first = 0, n = 0, pos = 0;
  trrw(name, first, n, v.data(), d.data(), pos, unit, 0, "ir", title, "   ", maxlen, h, &notes);
  EXPECT_EQ(first, 1234);
  ASSERT_EQ(n, 29);  // 1234..1262
  EXPECT_NEAR(v[0], 0.905, 1e-6);
  for (int i = 6; i < 16; ++i) {
    EXPECT_EQ(v[i], missing) << i;
    EXPECT_EQ(d[i], 0) << i;
  }
  EXPECT_NEAR(v[16], 0.801, 1e-6);
  EXPECT_EQ(d[16], 1);
  EXPECT_NEAR(v[28], 0.703, 1e-6);
  const std::vector<std::string> want = {
      // A gap right after a first line: either line may be the damaged one.
      "*** series SITE, lines 1 to 2: decade 1240 expected, found 1250: years 1240 to 1249 missing",
      "*** series SITE, line 4: an end marker or decade 1270 expected, found NEXT 1901: end marker "
      "missing, the series ends at 1262"};
  EXPECT_EQ(notes, want);
  for (const auto& t : want) EXPECT_NE(sc.screen().find("\n " + t + "\n"), std::string::npos);
  notes.clear();
  trrw(name, first, n, v.data(), d.data(), pos, unit, 0, "ir", title, "   ", maxlen, h, &notes);
  EXPECT_EQ(name, "NEXT    ");
  EXPECT_EQ(first, 1901);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos, 2);
  EXPECT_TRUE(notes.empty());
}

// ------------------------------------------------- damaged lines of a series

// A ring-width decade line in layout A: name, year, whole-number fields.
std::string rw_line(const std::string& name, int year, const std::vector<int>& fields) {
  std::string l = fixlen(name, 8) + fi(year, 4);
  for (int f : fields) l += fi(f, 6);
  return l;
}

// Ten hundredths values from w on: w, w + 1, ...
std::vector<int> ten(int w) {
  std::vector<int> v;
  for (int i = 0; i < 10; ++i) v.push_back(w + i);
  return v;
}

// The years and values (hundredths) a series is expected to hold.
struct Want {
  std::string name;
  int first;
  std::vector<int> hundredths;
};

// Compares what was read with the expected series, value by value at its
// year; the notes must be exactly `notes`, each also on the console.
void expect_read(const std::string& file, const std::vector<Want>& want,
                 const std::vector<std::string>& notes, double scale = 0.01) {
  TempDir dir;
  ScriptedConsole sc("");
  std::vector<std::string> got_notes;
  const auto r = read_all(file, "mr", false, nullptr, &got_notes);
  ASSERT_EQ(r.size(), want.size()) << sc.screen();
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(want[k].name);
    EXPECT_EQ(r[k].name, fixlen(want[k].name, 8));
    EXPECT_EQ(r[k].first, want[k].first);
    ASSERT_EQ(r[k].v.size(), want[k].hundredths.size());
    for (std::size_t i = 0; i < r[k].v.size(); ++i)
      EXPECT_NEAR(r[k].v[i], want[k].hundredths[i] * scale, 1e-6) << want[k].first + int(i);
  }
  EXPECT_EQ(got_notes, notes);
  for (const auto& t : notes) EXPECT_NE(sc.screen().find("\n " + t + "\n"), std::string::npos);
}

std::vector<int> join(std::vector<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A first line whose written year leaves room for more or fewer values than
// it holds: its values end where the next decade line begins, and no blank
// field becomes a value. A series of one line keeps its written year.
TEST(RingWidthReader, FirstLineYearAgainstItsValues) {
  const std::vector<int> seven = {68, 40, 81, 77, 52, 47, 46};
  struct Case {
    const char* what;
    std::string file;
    std::vector<Want> want;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"seven values written from 1436",
       rw_line("CAM021", 1436, seven) + "\n" + rw_line("CAM021", 1440, {70, 63, 999}) + "\n",
       {{"CAM021", 1433, join({seven, {70, 63}})}},
       {"*** series CAM021, line 1: first year 1436 written, 1433 taken: the line's 7 values end "
        "where decade 1440 begins"}},
      {"two values written from 1825",
       rw_line("S", 1825, {11, 22}) + "\n" + rw_line("S", 1830, {33, 999}) + "\n",
       {{"S", 1828, {11, 22, 33}}},
       {"*** series S, line 1: first year 1825 written, 1828 taken: the line's 2 values end where "
        "decade 1830 begins"}},
      {"a full line written inside its decade",
       rw_line("S", 1433, ten(100)) + "\n" + rw_line("S", 1440, {5, 999}) + "\n",
       {{"S", 1430, join({ten(100), {5}})}},
       {"*** series S, line 1: first year 1433 written, 1430 taken: the line's 10 values end where "
        "decade 1440 begins"}},
      {"a single line keeps its year",
       rw_line("ONE", 1436, join({seven, {999}})) + "\n" + rw_line("B", 1901, {1, 999}) + "\n",
       {{"ONE", 1436, seven}, {"B", 1901, {1}}},
       {"*** series ONE, line 1: first year 1436 written, its 7 values do not fit its decade: read "
        "as 1436 to 1442"}},
      {"a single line that fits",
       rw_line("ONE", 1825, {11, 22, 999}) + "\n", {{"ONE", 1825, {11, 22}}}, {}},
      {"the marker in the field after the decade's end",
       rw_line("ONE", 1436, {1, 2, 3, 4, 999}) + "\n" + rw_line("B", 1901, {1, 999}) + "\n",
       {{"ONE", 1436, {1, 2, 3, 4}}, {"B", 1901, {1}}}, {}},
      // Its values, in their columns, run past its decade: a series of one
      // line that lost its marker.
      {"a first line past its decade followed by another name",
       rw_line("ONE", 1436, seven) + "\n" + rw_line("B", 1901, {1, 999}) + "\n",
       {{"ONE", 1436, seven}, {"B", 1901, {1}}},
       {"*** series ONE, line 1: first year 1436 written, its 7 values do not fit its decade: read "
        "as 1436 to 1442; line 2: an end marker or decade 1440 expected, found B 1901: end marker "
        "missing, the series ends at 1442 (read as hundredths of a millimetre)"}},
      // A line that neither holds an end marker nor runs past its decade,
      // and that no line carries on, is no series.
      {"a single line without an end marker that no line carries on",
       rw_line("ONE", 1825, {11, 22}) + "\n" + rw_line("B", 1901, {1, 999}) + "\n",
       {{"B", 1901, {1}}},
       {"*** series ONE, line 1: year 1825, a line that no line carries on: line left out"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_read(c.file, c.want, c.notes);
  }
  // A series of one line in thousandths ends on its marker, though another
  // name's line follows in the next decade.
  expect_read(rw_line("ONE", 1825, {11, 22, -9999}) + "\n" + rw_line("TWO", 1830, ten(30)) + "\n" +
                  rw_line("TWO", 1840, {5, -9999}) + "\n",
              {{"ONE", 1825, {11, 22}}, {"TWO", 1830, join({ten(30), {5}})}}, {}, 0.001);
}

// A mistyped name on the first or the last line of a series: the first takes
// the name that the next line carries on, the last (it holds the end marker)
// continues the decades of the series before it.
TEST(RingWidthReader, FirstAndLastLineNameMistyped) {
  const std::string a1 = rw_line("CAM021", 1433, {1, 2, 3, 4, 5, 6, 7});
  const std::string a2 = rw_line("CAM021", 1440, ten(10));
  const std::string a3 = rw_line("CAM021", 1450, {20, 21, 999});
  const std::string next = rw_line("B", 1901, {1, 999});
  const Want whole{"CAM021", 1433, join({{1, 2, 3, 4, 5, 6, 7}, ten(10), {20, 21}})};
  const Want b{"B", 1901, {1}};
  auto misnamed = [](std::string l) { return l.replace(3, 1, "X"); };
  struct Case {
    const char* what;
    std::string file;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"first line", misnamed(a1) + "\n" + a2 + "\n" + a3 + "\n" + next + "\n",
       "*** series CAM021, line 1: name CAM021 expected, found CAMX21: read as the first line of "
       "CAM021"},
      // The second line's name does not go on: the first keeps its own.
      {"second line", a1 + "\n" + misnamed(a2) + "\n" + a3 + "\n" + next + "\n",
       "*** series CAM021, line 2: name CAM021 expected, found CAMX21: read as decade 1440 of "
       "CAM021"},
      {"last line", a1 + "\n" + a2 + "\n" + misnamed(a3) + "\n" + next + "\n",
       "*** series CAM021, line 3: name CAM021 expected, found CAMX21: read as decade 1450 of "
       "CAM021"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_read(c.file, {whole, b}, {c.note});
  }
  // A last line that holds only the marker.
  const std::string tail = rw_line("CAM021", 1450, ten(20)) + "\n" + rw_line("CAMX21", 1460, {999});
  expect_read(a1 + "\n" + a2 + "\n" + tail + "\n",
              {{"CAM021", 1433, join({{1, 2, 3, 4, 5, 6, 7}, ten(10), ten(20)})}},
              {"*** series CAM021, line 4: name CAM021 expected, found CAMX21: read as decade 1460 "
               "of CAM021"});
}

// A run of lines of another name that continues a series' decades but holds
// an end marker is a series of its own, even where the first series' name
// goes on after it: it is not read on into the series before it.
TEST(RingWidthReader, RunOfAnotherNameWithAnEndMarkerIsASeriesOfItsOwn) {
  const std::string file = rw_line("A", 1900, ten(100)) + "\n" + rw_line("A", 1910, ten(110)) +
                           "\n" + rw_line("B", 1920, ten(200)) + "\n" +
                           rw_line("B", 1930, {210, 211, 999}) + "\n" +
                           rw_line("A", 1940, ten(300)) + "\n" + rw_line("A", 1950, {310, 999}) +
                           "\n";
  expect_read(file,
              {{"A", 1900, join({ten(100), ten(110)})},
               {"B", 1920, join({ten(200), {210, 211}})},
               {"A", 1940, join({ten(300), {310}})}},
              {"*** series A, line 3: an end marker or decade 1920 expected, found B 1920: end "
               "marker missing, the series ends at 1919 (read as hundredths of a millimetre)"});
}

// A control character between name and year belongs to no name: the line is
// read under the series' name where its decade is the one expected, and
// otherwise left out (its decade missing). Nothing moves.
TEST(RingWidthReader, ControlCharacterInTheNameColumns) {
  const std::string l1 = rw_line("CAM021", 1433, {1, 2, 3, 4, 5, 6, 7});
  const std::string l3 = rw_line("CAM021", 1450, {20, 21, 999});
  auto tabbed = [](int year, std::string sep) {  // "CAM021", sep, then the year and ten values
    return "CAM021" + sep + rw_line("", year, ten(10)).substr(8);
  };
  const std::vector<int> head = {1, 2, 3, 4, 5, 6, 7};
  const Want whole{"CAM021", 1433, join({head, ten(10), {20, 21}})};
  std::vector<int> gap(10, -999);  // the missing code in hundredths
  const Want holed{"CAM021", 1433, join({head, gap, {20, 21}})};
  struct Case {
    const char* what;
    std::string line2;
    Want want;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"TAB for the blanks before the year", tabbed(1440, "\t"), whole,
       "*** series CAM021, line 2: a control character in the name field: read as decade 1440 of "
       "CAM021"},
      {"TAB ahead of the blanks", tabbed(1440, "\t  "), whole,
       "*** series CAM021, line 2: a control character in the name field: read as decade 1440 of "
       "CAM021"},
      {"TAB before another decade", tabbed(1460, "\t"), holed,
       "*** series CAM021, line 2: decade 1440 expected, found a line with a control character in "
       "its name field: line left out, years 1440 to 1449 missing"},
      {"a control character inside the name", "CAM\x01" + rw_line("021", 1440, ten(10)).substr(3),
       holed,
       "*** series CAM021, line 2: decade 1440 expected, found a line with a control character in "
       "its name field: line left out, years 1440 to 1449 missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_read(l1 + "\n" + c.line2 + "\n" + l3 + "\n", {c.want}, {c.note});
  }
  // On a series' first line the next line decides.
  expect_read("CAM021\t" + l1.substr(8) + "\n" + tabbed(1440, "  ") + "\n" + l3 + "\n", {whole},
              {"*** series CAM021, line 1: a control character in the name field: read as the "
               "first line of CAM021"});
  // A name of eight characters, the whole name field, before the TAB.
  const std::string h = "ABCDEFGH";
  expect_read(rw_line(h, 1433, head) + "\n" + h + "\t" + rw_line("", 1440, ten(10)).substr(8) + "\n" +
                  rw_line(h, 1450, {20, 21, 999}) + "\n",
              {{h, 1433, join({head, ten(10), {20, 21}})}},
              {"*** series ABCDEFGH, line 2: a control character in the name field: read as decade "
               "1440 of ABCDEFGH"});
  // The only line of a series of one line: it holds its end marker.
  expect_read("ONE\t" + rw_line("", 1825, {11, 22, 999}).substr(8) + "\n" + rw_line("B", 1901, {1, 999}) +
                  "\n",
              {{"ONE", 1825, {11, 22}}, {"B", 1901, {1}}},
              {"*** series ONE, line 1: a control character in the name field: read as the first "
               "line of ONE"});
}

// A file cut inside a field of its last line (a truncated copy): the part
// of the field is no value. A whole last field is kept.
TEST(RingWidthReader, FieldCutByTheEndOfTheFile) {
  const std::string l1 = rw_line("A", 1905, {100, 101, 102, 103, 104});
  expect_read(l1 + "\n" + rw_line("A", 1910, {123, 1960}).substr(0, 22), {{"A", 1905,
              {100, 101, 102, 103, 104, 123}}},
              {"*** series A has no end marker before the end of the file, which cuts line 2 inside "
               "a field: that field is no value: kept with its 6 values (read as hundredths of a "
               "millimetre)"});
  expect_read(l1 + "\n" + rw_line("A", 1910, {123, 1960}),
              {{"A", 1905, {100, 101, 102, 103, 104, 123, 1960}}},
              {"*** series A has no end marker before the end of the file: kept with its 7 values "
               "(read as hundredths of a millimetre)"});
  // A line end and an empty line after the short field: the file did not
  // end inside it, and it holds what was written.
  expect_read(l1 + "\n" + rw_line("A", 1910, {123, 1960}).substr(0, 22) + "\n\n",
              {{"A", 1905, {100, 101, 102, 103, 104, 123, 19}}},
              {"*** series A has no end marker before the end of the file: kept with its 7 values "
               "(read as hundredths of a millimetre)"});
  // Inside a series (a line cut short, or broken by a line end), that field
  // is no value: a missing value.
  expect_read(l1 + "\n" + rw_line("A", 1910, {123, 1960}).substr(0, 22) + "\n" +
                  rw_line("A", 1920, {5, 999}) + "\n",
              {{"A", 1905, join({{100, 101, 102, 103, 104, 123}, std::vector<int>(9, -999), {5}})}},
              {"*** series A, line 2: the line ends inside the field of 1911: 1911 to 1919 read as "
               "missing values"});
}

// A series that lost its end marker and is followed by a series of the same
// name (lines that go back, or that start inside a later decade, and run on
// from there with values of their own): two series, one note, and the
// blank fields after the first one's last value are no values. A repeated
// line is left out as before.
TEST(RingWidthReader, SameNameAfterALostEndMarker) {
  const std::string first =
      rw_line("A", 1905, {100, 101, 102, 103, 104}) + "\n" + rw_line("A", 1910, {110, 111, 112}) +
      "\n";
  const Want one{"A", 1905, {100, 101, 102, 103, 104, 110, 111, 112}};
  auto ends = [](int year) {
    return "*** series A, line 3: an end marker or decade 1920 expected, found A " +
           std::to_string(year) +
           ", the first line of another series of that name: end marker missing, the series ends "
           "at 1912 (read as hundredths of a millimetre)";
  };
  // The second series starts back, after the first's end in its last
  // decade, inside the expected decade and at a later decade's first year
  // (after the first one's short last line), and inside a later decade.
  for (const int start : {1897, 1913, 1923, 1930, 1937}) {
    SCOPED_TRACE(start);
    const int nd = start - decade_position(start) + 11;
    const std::string second = rw_line("A", start, std::vector<int>(nd - start, 50)) + "\n" +
                               rw_line("A", nd, {60, 61, 999}) + "\n";
    std::vector<int> v(static_cast<std::size_t>(nd - start), 50);
    v.insert(v.end(), {60, 61});
    expect_read(first + second, {one, {"A", start, v}}, {ends(start)});
  }
  // The second series' first value equals the first one's at that year
  // (two cores of one tree): the lines after it decide.
  const std::string a = rw_line("A", 1479, {400}) + "\n" + rw_line("A", 1480, ten(500)) + "\n" +
                        rw_line("A", 1490, {1, 2, 3}) + "\n";
  const std::string b = rw_line("A", 1479, {400}) + "\n" + rw_line("A", 1480, ten(600)) + "\n" +
                        rw_line("A", 1490, {7, 999}) + "\n";
  expect_read(a + b, {{"A", 1479, join({{400}, ten(500), {1, 2, 3}})},
                      {"A", 1479, join({{400}, ten(600), {7}})}},
              {"*** series A, line 4: an end marker or decade 1500 expected, found A 1479, the "
               "first line of another series of that name: end marker missing, the series ends at "
               "1492 (read as hundredths of a millimetre)"});
  // A repeated line: the same values at the same years.
  const std::string l2 = rw_line("A", 1910, ten(110));
  expect_read(rw_line("A", 1905, {100, 101, 102, 103, 104}) + "\n" + l2 + "\n" + l2 + "\n" +
                  rw_line("A", 1920, {5, 999}) + "\n",
              {{"A", 1905, join({{100, 101, 102, 103, 104}, ten(110), {5}})}},
              {"*** series A, line 3: decade 1920 expected, found 1910: line left out"});
}

// The note of a series that lost its end marker names the units it is read
// in: where the file's markers differ, those of the last marker before it.
TEST(RingWidthReader, LostEndMarkerNoteNamesTheUnits) {
  const std::string file = rw_line("T", 1901, {123, -9999}) + "\n" +
                           rw_line("H", 1901, {456, 789, 1, 2, 3, 4, 5, 6, 7}) + "\n" +
                           rw_line("H", 1910, {8, 9}) + "\n" + rw_line("N", 1901, {5, 999}) + "\n";
  TempDir dir;
  ScriptedConsole sc("");
  std::vector<std::string> notes;
  const auto r = read_all(file, "mr", false, nullptr, &notes);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[1].v[1], 0.789, 1e-6);
  EXPECT_EQ(notes, std::vector<std::string>{
                       "*** series H, line 4: an end marker or decade 1920 expected, found N 1901: "
                       "end marker missing, the series ends at 1911 (read as thousandths of a "
                       "millimetre)"});
}

// An index decade line: positions from..to hold the values w + p with the
// counts p, the others fillers.
std::string ix_line(const std::string& name, int year, int from, int to, int w) {
  std::string l = fixlen(name, 6) + fi(year, 4);
  for (int p = 1; p <= 10; ++p) l += p < from || p > to ? "9990  0" : fi(w + p, 4) + fi(p, 3);
  return l;
}

// Index lines: a first line's values stand at their positions in the decade
// whatever year is written; a TAB between name and year (the values follow
// the year without a blank there) and a pair cut by the end of the file.
TEST(IndexReader, DamagedFirstLineTabAndCutPair) {
  const auto& line = ix_line;
  const std::string l2 = line("SITE", 1240, 1, 10, 800), l3 = line("SITE", 1250, 1, 2, 700);
  auto read = [](const std::string& file, std::vector<std::string>& notes) {
    TempDir dir;
    ScriptedConsole sc("");
    return read_all(file, "ir", true, nullptr, &notes);
  };
  std::vector<std::string> notes;
  auto r = read(line("SITE", 1236, 5, 10, 900) + "\n" + l2 + "\n" + l3 + "\n", notes);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, 1234);
  ASSERT_EQ(r[0].n, 18);
  EXPECT_NEAR(r[0].v[0], 0.905, 1e-6);
  EXPECT_EQ(r[0].depth[0], 5);
  EXPECT_NEAR(r[0].v[6], 0.801, 1e-6);
  EXPECT_EQ(notes, std::vector<std::string>{"*** series SITE, line 1: first year 1236 written, 1234 "
                                            "taken: the line's first value stands at position 5 "
                                            "of its decade"});
  notes.clear();
  const std::string tab = "SITE  \t" + l2.substr(6);
  r = read(line("SITE", 1234, 5, 10, 900) + "\n" + tab + "\n" + l3.substr(0, 10 + 7 + 2), notes);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].n, 17);  // 1234-1250; the cut pair of 1251 is no value
  EXPECT_NEAR(r[0].v[15], 0.810, 1e-6);
  EXPECT_NEAR(r[0].v[16], 0.701, 1e-6);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "*** series SITE, line 2: a control character in the name field: read as "
                       "decade 1240 of SITE",
                       "*** series SITE has no end marker before the end of the file, which cuts "
                       "line 3 inside a field: that field is no value: kept with its 17 values"}));
}

// Where an index series ends: on the filler of its only line, though
// another name's line follows in the next decade; on its last line, whose
// name is mistyped, in the decade it expects.
TEST(IndexReader, SeriesEnds) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::pair<std::string, int>> series;  // name, first year
    std::vector<std::vector<int>> thousandths;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"a series of one line followed by another name's next decade",
       ix_line("ONE", 1825, 6, 9, 900) + "\n" + ix_line("TWO", 1830, 1, 10, 800) + "\n" +
           ix_line("TWO", 1840, 1, 2, 700) + "\n",
       {{"ONE", 1825}, {"TWO", 1830}},
       {{906, 907, 908, 909}, {801, 802, 803, 804, 805, 806, 807, 808, 809, 810, 701, 702}},
       {}},
      {"a last line with its name mistyped",
       ix_line("SITE", 1236, 7, 10, 900) + "\n" + ix_line("SITE", 1240, 1, 10, 800) + "\n" +
           ix_line("SITX", 1250, 1, 2, 700) + "\n" + ix_line("NEXT", 1900, 1, 1, 500) + "\n",
       {{"SITE", 1236}, {"NEXT", 1900}},
       {{907, 908, 909, 910, 801, 802, 803, 804, 805, 806, 807, 808, 809, 810, 701, 702}, {501}},
       {"*** series SITE, line 3: name SITE expected, found SITX: read as decade 1250 of SITE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScriptedConsole sc("");
    std::vector<std::string> notes;
    const auto r = read_all(c.file, "ir", true, nullptr, &notes);
    ASSERT_EQ(r.size(), c.series.size());
    for (std::size_t k = 0; k < r.size(); ++k) {
      EXPECT_EQ(r[k].name, fixlen(c.series[k].first, 8));
      EXPECT_EQ(r[k].first, c.series[k].second);
      ASSERT_EQ(r[k].v.size(), c.thousandths[k].size());
      for (std::size_t i = 0; i < r[k].v.size(); ++i)
        EXPECT_NEAR(r[k].v[i], c.thousandths[k][i] * 0.001, 1e-6) << i;
    }
    EXPECT_EQ(notes, c.notes);
  }
}

TEST(SelfDescribing, GroupReadsWithItsFormat) {
  TempDir dir;
  std::string hash(79, ' ');
  hash = "first name record" + std::string(62, ' ') + "#";
  const std::string file = hash + "\n" +
                           "TREE0001 the name record\n"
                           "n  not a count record\n" +
                           "n " + fi(5, 8) + "  " + fi(1801, 8) + "  (3f8.3)\n" +
                           "   1.234     567   0.5\n"
                           "    2000     -10\n"
                           "S01     1901   100   999\n";
  const auto r = read_all(file, "mr");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "TREE0001");
  EXPECT_EQ(r[0].first, 1801);
  ASSERT_EQ(r[0].n, 5);
  const float want[5] = {1.234f, 0.567f, 0.5f, 2.0f, -0.01f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r[0].v[i], want[i], 1e-6) << i;
  EXPECT_EQ(r[1].first, 1901);
}

// A name never holds a control character: in the name record of a
// self-describing series each one reads as a blank, with one note naming
// the series and the line; the values are untouched. Every control
// character at every column of the name.
TEST(SelfDescribing, ControlCharactersInTheNameReadAsBlanks) {
  TempDir dir;
  ScriptedConsole sc("");
  std::vector<int> codes;
  for (int c = 1; c < 0x20; ++c)
    if (c != '\n' && c != '\r') codes.push_back(c);  // those end the record
  codes.push_back(0x7f);
  for (const int code : codes)
    for (int col = 0; col < 8; ++col) {
      std::string name = "TREE0001";
      name[static_cast<std::size_t>(col)] = static_cast<char>(code);
      const std::string file = std::string(79, ' ') + "#\n" + name + " the name record\n" + "n " +
                               fi(3, 8) + "  " + fi(1801, 8) + "  (3f8.3)\n" + "   1.234     567   0.5\n";
      std::vector<std::string> notes;
      const auto r = read_all(file, "mr", false, nullptr, &notes);
      ASSERT_EQ(r.size(), 1u) << code << " at " << col;
      std::string want = "TREE0001";
      want[static_cast<std::size_t>(col)] = ' ';
      EXPECT_EQ(r[0].name, want) << code << " at " << col;
      ASSERT_EQ(r[0].n, 3);
      EXPECT_NEAR(r[0].v[1], 0.567, 1e-6);
      ASSERT_EQ(notes.size(), 1u) << code << " at " << col;
      EXPECT_EQ(notes[0], "*** series " + trimmed(want) +
                              ", line 2: a control character in the name field: read as a blank");
    }
}

// Regression: after an unreadable value record or an end of file among the
// values the count was that of the count record.
TEST(SelfDescribing, ErrorsReturnTheValuesActuallyRead) {
  struct Case {
    std::string values;
    int n;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"   1.000   2.000   3.000\n   4.000   x.000\n", 4, ">> sbr datar:  error reading data"},
      {"   1.000   2.000   3.000\n", 3, ">> sbr datar:  unexpected end reading data"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScriptedConsole sc("");
    const std::string file = std::string(79, ' ') + "#\n" + "NAME\n" +
                             "n " + fi(10, 8) + "  " + fi(1900, 8) + "  (3f8.3)\n" + c.values;
    test::write_file("r.txt", file);
    ASSERT_TRUE(channels().open(unit, "r.txt", OpenStatus::old));
    std::vector<float> v(maxlen);
    std::string rec(80, ' ');
    int n = 0, first = 0;
    datar(rec, n, v.data(), first, unit, maxlen);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(first, 1900);
    EXPECT_EQ(rec.substr(0, 4), "NAME");
    EXPECT_NEAR(v[n - 1], n, 1e-6);
    EXPECT_NE(sc.screen().find(c.message), std::string::npos) << sc.screen();
  }
}

}  // namespace
}  // namespace tobrik
