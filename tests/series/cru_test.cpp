// UEA CRU input and the compact layout, with the documented worked examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "blocks.h"
#include "platform/fields.h"
#include "series/cru.h"
#include "series/tucson.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;
using test::TempDir;

constexpr int unit = 14;

// A CRU value record: 10 unread columns, then 10 pairs (value I4, count I3).
std::string cru_values(const std::vector<int>& v) {
  std::string s = "XXXXXXXXXX";
  for (int w : v) s += fi(w, 4) + fi(1, 3);
  return s;
}

struct CruRead {
  std::string name, title;
  int first = 0, n = 0, pos = 0;
  std::vector<float> v;
};

std::vector<CruRead> read_cru(const std::string& content, std::vector<std::string>* notes = nullptr) {
  test::write_file("c.txt", content);
  EXPECT_TRUE(channels().open(unit, "c.txt", OpenStatus::old));
  std::vector<CruRead> out;
  std::vector<float> v(maxlen);
  std::vector<int> counts(maxlen);
  int pos = 0;
  for (int guard = 0; guard < 50; ++guard) {
    CruRead r;
    r.name.assign(8, ' ');
    r.title.assign(85, ' ');
    rinfrn(r.name, r.first, r.n, v.data(), counts.data(), pos, unit, r.title, maxlen, notes);
    r.pos = pos;
    if (r.n == -999) break;
    r.v.assign(v.begin(), v.begin() + std::clamp(r.n, 0, maxlen));  // a misread header may give any count
    out.push_back(r);
  }
  channels().close(unit);
  return out;
}

TEST(CruReader, FirstPairsBeforeTheFirstYearAreDropped) {
  TempDir dir;
  ScriptedConsole sc("");
  // 1234..1245: pairs 1-4 of the first record (1230-1233) are dropped.
  const std::string a = "ABC00112341245\n" +
                        cru_values({1, 2, 3, 4, 96, 105, 110, 120, 130, 140}) + "\n" +
                        cru_values({150, 160, 170, 180, 190, 200}) + "\n";
  // -13..-11: 7 pairs dropped. 1230..1231: none dropped.
  const std::string b = "NEG001 -13 -11\n" + cru_values({0, 0, 0, 0, 0, 0, 0, 11, 12, 13}) + "\n";
  const std::string c = "EVEN0112301231\n" + cru_values({ 77, 88}) + "\n";
  const auto r = read_cru(a + b + c);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "ABC001  ");
  EXPECT_EQ(r[0].first, 1234);
  ASSERT_EQ(r[0].n, 12);
  EXPECT_NEAR(r[0].v[0], 0.96, 1e-6);  // '  96' is 0.96
  EXPECT_NEAR(r[0].v[1], 1.05, 1e-6);  // ' 105' is 1.05
  EXPECT_NEAR(r[0].v[11], 2.00, 1e-6);
  EXPECT_EQ(r[1].first, -13);
  ASSERT_EQ(r[1].n, 3);
  EXPECT_NEAR(r[1].v[0], 0.11, 1e-6);
  EXPECT_NEAR(r[1].v[2], 0.13, 1e-6);
  ASSERT_EQ(r[2].n, 2);
  EXPECT_NEAR(r[2].v[0], 0.77, 1e-6);
  EXPECT_EQ(r[2].pos, 3);
}

TEST(CruReader, TitleAndFourMoreNonHeadersReadOnTheSixthStops) {
  TempDir dir;
  const std::string series = "ABC00119001900\n" + cru_values({0, 50}) + "\n";
  std::string text = "This is the title line\n";
  for (int i = 2; i <= 5; ++i) text += "some text line " + std::to_string(i) + "\n";
  {
    ScriptedConsole sc("");
    const auto r = read_cru(text + series);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].title, fixlen("This is the title line", 85));
    EXPECT_NE(sc.screen().find(" title of data:\n This is the title line\n"), std::string::npos);
    EXPECT_EQ(sc.screen().find("some text line"), std::string::npos);  // passed over silently
  }
  ScriptedConsole sc("\n");
  EXPECT_STOPS(read_cru(text + "the sixth\n" + series), false);
  EXPECT_NE(sc.screen().find("\n  *** too many read errors in rinfrn\n"), std::string::npos);
}

TEST(CruReader, UnreadableValueRecordAndEndOfFileStop) {
  {
    TempDir dir;
    ScriptedConsole sc("\n");
    EXPECT_STOPS(read_cru("ABC00119001901\nXXXXXXXXXX   5  1  abc\n"), false);
    EXPECT_NE(sc.screen().find(
                  " *** error reading tree-ring data in uea cru data format: series ABC001\n"
                  " line: XXXXXXXXXX   5  1  abc\n"),
              std::string::npos);
  }
  TempDir dir;
  ScriptedConsole sc("\n");
  EXPECT_STOPS(read_cru("ABC00119001930\n" + cru_values({1, 2}) + "\n"), false);
  EXPECT_NE(sc.screen().find("***"), std::string::npos);
}

// The program's own CRU output read back as CRU data, around the year
// where the header's years change width: 5 columns (7-11, 12-16) once either
// year is -1000 or below, 4 columns (7-10, 11-14) from -999 up. Each header
// is the documented layout; the years and every value come back (the
// thousandths of the index lines read as hundredths: ten times larger).
TEST(CruReader, OwnOutputAtTheYearMinus1000) {
  struct Case {
    int first, n;
    const char* header;
  } cases[] = {
      {-1000, 10, "BOUND -1000 -991"},  // -1000 itself takes 5 columns
      {-1000, 1, "BOUND -1000-1000"},
      {-1001, 3, "BOUND -1001 -999"},   // the first year alone is -1000 or below
      {-999, 10, "BOUND -999-990"},     // -999: 4 columns
      {-999, 1, "BOUND -999-999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    TempDir dir;
    ScriptedConsole sc("");
    std::vector<float> v(static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) v[i] = 0.5f + 0.01f * static_cast<float>(i);
    ASSERT_TRUE(channels().open(unit, "w.txt", OpenStatus::fresh));
    std::string name = "BOUND", title(85, ' ');
    std::array<std::string, 3> hl = {std::string(85, ' '), std::string(85, ' '), std::string(85, ' ')};
    int first = c.first, n = c.n, pos = 0;
    trrw(name, first, n, v.data(), nullptr, pos, unit, 0, "cr", title, "std", maxlen, hl);
    channels().close(unit);
    const std::string written = test::read_file("w.txt");
    EXPECT_EQ(written.substr(0, written.find('\n')), c.header);

    const auto r = read_cru(written);
    EXPECT_EQ(sc.screen().find("***"), std::string::npos) << sc.screen();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "BOUND   ");
    EXPECT_EQ(r[0].first, c.first);
    ASSERT_EQ(r[0].n, c.n);
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(r[0].v[i], 5.0 + 0.1 * i, 1e-5) << i;
  }
}

// Regression: all-blank records became empty series of year 0.
TEST(CruReader, BlankRecordsArePassedOver) {
  TempDir dir;
  const auto r = read_cru("\n   \nABC00119011902\n\n" + cru_values({0, 50, 60}) + "\n\n");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, 1901);
  ASSERT_EQ(r[0].n, 2);
  EXPECT_NEAR(r[0].v[1], 0.60, 1e-6);
}

std::vector<std::string> write_compact(const std::vector<float>& v, int first = 1901,
                                       const std::string& name = "NAME") {
  EXPECT_TRUE(channels().open(unit, "d.txt", OpenStatus::fresh));
  std::vector<int> iwork(v.size() + 1);
  datw(name, v.data(), iwork.data(), static_cast<int>(v.size()), first, unit, "raw", maxlen);
  channels().close(unit);
  return test::read_lines("d.txt");
}

std::string compact_head(int n, int first, const std::string& name, int e, const char* fmt) {
  std::string h = fi(n, 8) + "=n" + fi(first, 8) + "=i " + name;
  h.resize(68, ' ');
  return h + fi(e, 3) + fmt + "~ raw";
}

TEST(CompactWriter, DocumentedScalings) {
  TempDir dir;
  // 1.234, 0.5, 2.0: B = 2, k = 5, z = 2, W = 4, e = -3, (20f4.0).
  EXPECT_EQ(write_compact({1.234f, 0.5f, 2.0f}),
            (std::vector<std::string>{compact_head(3, 1901, "NAME", -3, "(20f4.0)"),
                                      "1234 5002000"}));
  // Two-decimal widths with the missing code: B = 99.9, k = 4, z = 2: -999.
  EXPECT_EQ(write_compact({1.25f, -9.99f, 4.5f}),
            (std::vector<std::string>{compact_head(3, 1901, "NAME", -2, "(20f4.0)"),
                                      " 125-999 450"}));
  // Three decimals: z = 1, W = 5, the missing code -9990 with its sign.
  EXPECT_EQ(write_compact({1.234f, -9.99f}),
            (std::vector<std::string>{compact_head(2, 1901, "NAME", -3, "(16f5.0)"),
                                      " 1234-9990"}));
  // All zeros: W = 1, e = 0, 80 values a record.
  const auto z = write_compact(std::vector<float>(81, 0.0f));
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[0], compact_head(81, 1901, "NAME", 0, "(80f1.0)"));
  EXPECT_EQ(z[1], std::string(80, '0'));
  EXPECT_EQ(z[2], "0");
  // n = 0 writes nothing; the name is cut to 40 characters.
  EXPECT_TRUE(write_compact({}).empty());
  const auto l = write_compact({1.0f}, -5, std::string(45, 'n'));
  EXPECT_EQ(l[0].substr(21, 41), std::string(40, 'n') + " ");
}

struct CompactRead {
  std::string name;
  int first = 0, n = 0, pos = 0;
  std::vector<float> v;
};

std::vector<CompactRead> read_compact(const std::string& content, int maxl = maxlen,
                                      std::vector<std::string>* notes = nullptr) {
  test::write_file("c.txt", content);
  EXPECT_TRUE(channels().open(unit, "c.txt", OpenStatus::old));
  std::vector<CompactRead> out;
  std::vector<float> v(maxlen);
  int pos = 0;
  for (int guard = 0; guard < 50; ++guard) {
    CompactRead r;
    std::string title(85, ' ');
    r.name.assign(8, ' ');
    cdf(r.name, v.data(), r.first, r.n, pos, unit, maxl, title, notes);
    r.pos = pos;
    if (r.n == -999) break;
    r.v.assign(v.begin(), v.begin() + r.n);
    out.push_back(r);
  }
  channels().close(unit);
  return out;
}

TEST(CompactReader, ReadsWhatTheWriterWrote) {
  TempDir dir;
  const std::vector<float> a = {1.234f, 0.5f, 2.0f, 0.0123f, 3.21f};
  std::vector<float> b(30);
  for (int i = 0; i < 30; ++i) b[i] = 0.05f * static_cast<float>(i) - 0.5f;
  write_compact(a, -20, "FIRST");
  const std::string fa = test::read_file("d.txt");
  write_compact(b, 1700, "SECOND SERIES NAME");
  const std::string fb = test::read_file("d.txt");
  const auto r = read_compact("\n" + fa + "\n" + fb);  // blank records are passed over
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "FIRST   ");
  EXPECT_EQ(r[0].first, -20);
  ASSERT_EQ(r[0].n, 5);
  // Rounded to 10^-k = 10^-5 (k = 5 for B = 3.21).
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r[0].v[i], a[i], 0.5e-5) << i;
  EXPECT_EQ(r[1].name, "SECOND S");
  ASSERT_EQ(r[1].n, 30);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(r[1].v[i], b[i], 0.5e-4) << i;
  EXPECT_EQ(r[1].pos, 2);
}

TEST(CompactReader, CountZeroAndFailures) {
  TempDir dir;
  const std::string zero = compact_head(0, 1950, "EMPTY", 0, "(13f6.0)");
  const auto r = read_compact(zero + "\n");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].n, 0);
  EXPECT_EQ(r[0].first, 1950);

  struct Case {
    std::string content;
    const char* message;
  };
  const std::vector<Case> cases = {
      {compact_head(5001, 1, "LONG", 0, "(13f6.0)") + "\n",
       " *** series length exceeds maximum allowable length: LONG      5001 > 5000"},
      {"title\nsecond\nthird\nfourth\n", " *** header line read error in sbr cdf: "},
      {compact_head(3, 1, "BAD", 0, "(13f6.0)") + "\n     1  x  \n",
       " *** error reading data in sbr cdf: "},
      {compact_head(30, 1, "SHORT", 0, "(13f6.0)") + "\n     1\n", " *** unexpected end"},
  };
  for (const auto& c : cases) {
    ScriptedConsole sc("\n");
    EXPECT_STOPS(read_compact(c.content), false);
    EXPECT_NE(sc.screen().find(c.message), std::string::npos) << sc.screen();
  }
}

// A name never holds a control character: one typed into a name's columns
// (a TAB for a blank, a stray byte) is read as a blank, with one note naming
// the series and the line, and every value stays where it is. The rule over
// every control character at every column of the name of a file's second
// series (LF and CR end a record, so they never stand in one).
std::vector<char> controls() {
  std::vector<char> c;
  for (int u = 0; u < 0x20; ++u)
    if (u != '\n' && u != '\r') c.push_back(static_cast<char>(u));
  c.push_back('\x7f');
  return c;
}

// `read(written, notes)` reads a file of two series whose second carries the
// name `written` in its header, line `line`; the reader takes its first
// `read_w` characters. Each control character at each of those columns
// gives the reading of the undamaged file, the column blank in the second
// name, and one note.
template <class Read>
void control_rule(const std::string& written, std::size_t read_w, int line, Read read) {
  std::vector<std::string> none;
  const auto clean = read(written, none);
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(clean.size(), 2u);
  EXPECT_EQ(clean[1].first, 1620);
  ASSERT_EQ(clean[1].n, 13);
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(clean[1].v[i], 0.71 + 0.01 * i, 1e-6) << i;
  for (const char ch : controls()) {
    for (std::size_t col = 0; col < read_w; ++col) {
      SCOPED_TRACE("code " + std::to_string(static_cast<int>(ch)) + ", character " + std::to_string(col + 1));
      std::string damaged = written;
      damaged[col] = ch;
      std::vector<std::string> notes;
      const auto r = read(damaged, notes);
      ASSERT_EQ(r.size(), 2u);
      std::string want = clean[1].name;
      want[col] = ' ';
      EXPECT_EQ(r[1].name, want);
      EXPECT_EQ(r[0].name, clean[0].name);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r[k].first, clean[k].first);
        EXPECT_EQ(r[k].v, clean[k].v);
      }
      EXPECT_EQ(notes, std::vector<std::string>{"*** series " + want.substr(0, want.find_last_not_of(' ') + 1) +
                                                ", line " + std::to_string(line) +
                                                ": a control character in the name field: read as a blank"});
    }
  }
}

TEST(CruReader, ControlCharacterInANameIsReadAsABlank) {
  TempDir dir;
  ScriptedConsole sc("");
  const std::string first = "ABC00119011902\n" + cru_values({0, 50, 60}) + "\n";
  const std::string second_values = cru_values({71, 72, 73, 74, 75, 76, 77, 78, 79, 80}) + "\n" +
                                    cru_values({81, 82, 83}) + "\n";
  // The damaged header is line 4 (a blank record before it).
  control_rule("CAM0X1", 6, 4, [&](const std::string& name, std::vector<std::string>& notes) {
    return read_cru(first + "\n" + name + "16201632\n" + second_values, &notes);
  });
  // Two of them, and the console.
  ScriptedConsole sc2("");
  std::vector<std::string> notes;
  const auto r = read_cru("\tAB\x7f" "0119011902\n" + cru_values({0, 50, 60}) + "\n", &notes);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, " AB 01  ");
  EXPECT_EQ(notes, std::vector<std::string>{
                       "*** series  AB 01, line 1: 2 control characters in the name field: read as blanks"});
  EXPECT_NE(sc2.screen().find("\n *** series  AB 01, line 1: 2 control characters in the name field"),
            std::string::npos);
}

TEST(CompactReader, ControlCharacterInANameIsReadAsABlank) {
  TempDir dir;
  ScriptedConsole sc("");
  const std::string first = compact_head(3, 1901, "FIRST", -2, "(20f4.0)") + "\n 125 130 135\n";
  const std::string values = "  71  72  73  74  75  76  77  78  79  80  81  82  83\n";
  // Columns 22-29 of the header are read as the name.
  control_rule("SECOND SERIES", 8, 3, [&](const std::string& name, std::vector<std::string>& notes) {
    return read_compact(first + compact_head(13, 1620, name, -2, "(20f4.0)") + "\n" + values, maxlen, &notes);
  });
  // Beyond the 8 columns read a control character is in no name.
  std::vector<std::string> notes;
  const auto r = read_compact(compact_head(1, 1620, "LONGNAME\tAND MORE", 0, "(20f4.0)") + "\n   5\n",
                              maxlen, &notes);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "LONGNAME");
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace tobrik
