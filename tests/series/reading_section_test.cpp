// What the report's reading section names as trread reads a data file: every
// series it passes over, and every name read with a control character in it
// (a name never holds one, so the saved columns keep their headings).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "blocks.h"
#include "driver/stages.h"
#include "platform/fields.h"
#include "series/save.h"
#include "series/store.h"
#include "support/testutil.h"
#include "support/trread_run.h"

namespace tobrik {
namespace {

using test::TempDir;

std::vector<float> work_(maxlen);
std::vector<int> iwork_(maxlen), sel_(maxser);

test::TrreadRun read_store(const std::string& content, const char* kind, int option3 = 0) {
  test::write_file("d.txt", content);
  return test::trread_file("d.txt", kind, option3);
}

// The line in the report, after an empty one.
bool reported(const std::vector<std::string>& report, const std::string& line) {
  for (std::size_t i = 1; i < report.size(); ++i)
    if (report[i] == line && report[i - 1].empty()) return true;
  return false;
}

std::string cru_header(const std::string& name, int first, int last) {
  return fixlen(name, 6) + fi(first, 4) + fi(last, 4) + "\n";
}
std::string cru_values(const std::vector<int>& v) {
  std::string s(10, 'X');
  for (int w : v) s += fi(w, 4) + fi(1, 3);
  return s + "\n";
}
std::string compact_head(int n, int first, const std::string& name, int e) {
  std::string h = fi(n, 8) + "=n" + fi(first, 8) + "=i " + name;
  h.resize(68, ' ');
  return h + fi(e, 3) + "(20f4.0)~ raw\n";
}

// A series none of whose values is valid is passed over and named on the
// console and in the reading section, as one without values is; the series
// around it are kept.
TEST(ReadingSection, SeriesWithNoValidValueIsNamed) {
  struct Case {
    const char* what;
    const char* kind;
    int option3;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"Tucson, all missing", "mr", 0,
       "A1      1901   100   101   999\nM2      1898  -999  -999\nM2      1900  -999   999\n"
       "A3      1901   120   999\n"},
      {"Tucson, all zero under a transformation", "mr", 1,
       "A1      1901   100   101   999\nM2      1905     0     0     0   999\nA3      1901   120   999\n"},
      {"UEA CRU, all missing", "cr", 0,
       cru_header("A1", 1901, 1902) + cru_values({0, 100, 101}) + cru_header("M2", 1898, 1901) +
           cru_values({0, 0, 0, 0, 0, 0, 0, 0, -999, -999}) + cru_values({-999, -999}) +
           cru_header("A3", 1901, 1901) + cru_values({0, 120})},
      {"compact, all missing", "cd", 0,
       compact_head(2, 1901, "A1", -2) + " 100 101\n" + compact_head(3, 1898, "M2", -2) +
           "-999-999-999\n" + compact_head(1, 1901, "A3", -2) + " 120\n"},
      {"compact, all zero under a transformation", "cd", 2,
       compact_head(2, 1901, "A1", -2) + " 100 101\n" + compact_head(3, 1898, "M2", -2) +
           "   0   0   0\n" + compact_head(1, 1901, "A3", -2) + " 120\n"},
  };
  const std::string line = " *** series M2 (series 2 of the file) has no valid values: skipped";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const test::TrreadRun r = read_store(c.content, c.kind, c.option3);
    EXPECT_NE(r.screen.find("\n" + line + "\n"), std::string::npos) << r.screen;
    EXPECT_TRUE(reported(r.report, line));
    EXPECT_EQ(std::count_if(r.report.begin(), r.report.end(),
                            [](const std::string& l) { return l.starts_with(" *** "); }),
              1);
    ASSERT_EQ(tsi1.nc, 2);
    EXPECT_EQ(tsi1.ident(1), "A1      ");
    EXPECT_EQ(tsi1.ident(2), "A3      ");
    EXPECT_NEAR(tsi1.x(1, 2), 1.20, 1e-6);
    ASSERT_EQ(read_positions.npos, 3);
    EXPECT_EQ(read_positions(2).fate, SeriesFate::skipped);
    EXPECT_EQ(read_positions(3).kept_as, 2);
  }
}

// Each of the control characters (LF and CR end a record) in the name
// columns of the second of three UEA CRU or compact series: the note stands
// in the reading section, the stored name holds a blank there, and the
// series saved in columns separated by a TAB, a blank or a comma keep one
// heading above each column.
TEST(ReadingSection, ControlCharacterInANameIsNotedAndTheSavedColumnsLineUp) {
  std::vector<char> controls;
  for (int u = 0; u < 0x20; ++u)
    if (u != '\n' && u != '\r') controls.push_back(static_cast<char>(u));
  controls.push_back('\x7f');
  for (const char* kind : {"cr", "cd"}) {
    for (const char ch : controls) {
      SCOPED_TRACE(std::string(kind) + " code " + std::to_string(static_cast<int>(ch)));
      TempDir dir;
      const std::string damaged = std::string("CAM") + ch + "21";
      const bool cru = kind[1] == 'r';
      const std::string content =
          cru ? cru_header("CAM011", 1901, 1903) + cru_values({0, 100, 101, 102}) +
                    cru_header(damaged, 1899, 1902) + cru_values({0, 0, 0, 0, 0, 0, 0, 0, 0, 90}) +
                    cru_values({91, 92, 93}) + cru_header("CAM031", 1902, 1902) + cru_values({0, 0, 120})
              : compact_head(3, 1901, "CAM011", -2) + " 100 101 102\n" +
                    compact_head(4, 1899, damaged, -2) + "  90  91  92  93\n" +
                    compact_head(1, 1902, "CAM031", -2) + " 120\n";
      const test::TrreadRun r = read_store(content, kind);
      EXPECT_TRUE(reported(r.report, " *** series CAM 21, line 3: a control character in the name "
                                     "field: read as a blank"));
      ASSERT_EQ(tsi1.nc, 3);
      EXPECT_EQ(tsi1.ident(2), "CAM 21  ");
      EXPECT_EQ(tsi1.itab(2, ify), 1899);
      EXPECT_NEAR(tsi1.x(1, 2), 0.90, 1e-6);
      align_series(1899);  // as a run does before it saves
      for (int k = 1; k <= 3; ++k) tsi1.itab(k, ics) = 1;
      for (int format : {5, 6, 7}) {
        icommands(18, 1) = format;
        const char delim = format == 5 ? ' ' : format == 6 ? '\t' : ',';
        ASSERT_TRUE(channels().open(logunits.lufile, "s.txt", OpenStatus::fresh));
        sis(tsi1.xs, work_.data(), tsi1.nc, tsi1.itabs, tsi1.idents.data(), iwork_.data(),
            sel_.data(), std::string(85, ' '), maxlen, maxser, "raw");
        channels().close(logunits.lufile);
        const auto lines = test::read_lines("s.txt");
        ASSERT_EQ(lines.size(), 6u);  // the heading, 1899 to 1903
        const std::string heading = format == 5 ? "  year CAM011   CAM 21   CAM031  "
                                                : std::string(" year") + delim + "CAM011  " +
                                                      delim + "CAM 21  " + delim + "CAM031  ";
        EXPECT_EQ(lines[0], heading);
        for (const auto& l : lines)
          EXPECT_EQ(std::count(l.begin(), l.end(), '\t'), format == 6 ? 3 : 0) << l;
        if (format == 7) {
          for (const auto& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), ','), 3) << l;
        }
        if (format == 6) {
          EXPECT_EQ(lines[1], "  1899\t -9.9900\t  0.9000\t -9.9900");
          EXPECT_EQ(lines[4], "  1902\t  1.0100\t  0.9300\t  1.2000");
        }
      }
    }
  }
}

}  // namespace
}  // namespace tobrik
