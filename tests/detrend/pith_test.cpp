// Pith offsets: the batch table, the offset file in free form or through a
// format, titles, counts, the reformat of a column file.
#include <filesystem>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/pith.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "platform/runfiles.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;

// Drives pith_offsets once per object: the constructor fills the shared blocks and opens the
// report, the test writes its files, run feeds the answers, and the results are then read from the
// members and out.txt. A second run on the same object would find the report channel closed.
struct PithRun {
  test::TempDir dir;
  // The filler -777 marks slots that were not written, so a store past the last series shows up in
  // the checks.
  std::vector<int> pith = std::vector<int>(maxser + 2, -777);
  std::vector<std::string> screen;
  bool stopped = false;
  std::string stop_text;

  // The blocks are global, so they are cleared before being filled; a test that needs table
  // offsets must set them after construction. Years 1900 to 1949 give each series 50 rings, the
  // length CheckedOffsets counts on.
  explicit PithRun(int nc, bool batch = false) {
    tsi1.clear();
    icommands.clear();
    commands.clear();
    commands.batchmode = batch ? "y" : "n";
    tsi1.nc = nc;
    for (int k = 1; k <= nc; ++k) {
      tsi1.ident(k) = fixlen("core" + std::to_string(k), 8);
      tsi1.itab(k, ify) = 1900;
      tsi1.itab(k, ily) = 1949;
    }
    channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  }
  ~PithRun() {
    tsi1.clear();
    commands.clear();
  }
  // A ProgramStop is recorded instead of ending the test. The report channel is closed at the end
  // in either case, so that out.txt can be read back afterwards.
  void run(const std::string& answers, int print_level = 2) {
    ScriptedConsole sc(answers);
    try {
      pith_offsets(pith.data(), tsi1.nc, print_level);
    } catch (const ProgramStop& s) {
      stopped = true;
      stop_text = s.text;
    }
    screen = sc.lines();
    channels().close(logunits.luout, true);
  }
  // Compares whole lines, leading blanks included, whereas count looks for a part of a line and
  // counts a line once however often the text occurs in it.
  bool shown(const std::string& line) const {
    for (const auto& l : screen)
      if (l == line) return true;
    return false;
  }
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& l : screen) n += l.find(text) != std::string::npos;
    return n;
  }
  std::vector<int> offsets() const { return std::vector<int>(pith.begin(), pith.begin() + tsi1.nc); }
};

// Answers after the file name: snoop leaves at "m", no reformat, free form.
const std::string free_read = "m\n\n\n";

TEST(Pith, NoFileGivesZerosAndNoListing) {
  for (const char* answer : {"0\n", "\n"}) {
    PithRun r(3);
    r.run(answer);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.offsets(), (std::vector<int>{0, 0, 0}));
    // The constructor has already created out.txt, so empty content means that nothing was
    // reported.
    EXPECT_EQ(test::read_file("out.txt"), "");
  }
}

TEST(Pith, SlashStops) {
  PithRun r(3);
  r.run("/\n");
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop_text, "");
}

TEST(Pith, MissingFileAsksAgain) {
  PithRun r(2);
  test::write_file("p.txt", "4\n7\n");
  // Only the second name is followed by the read answers, because a file that fails to open leads
  // straight back to the name question.
  r.run("nofile.txt\np.txt\n" + free_read);
  EXPECT_TRUE(r.shown(" *** error opening rcs pith offset file: nofile.txt"));
  EXPECT_EQ(r.count(" open rcs pith offset file:"), 2);
  EXPECT_EQ(r.offsets(), (std::vector<int>{4, 7}));
}

// One file content with its expected outcome; offsets stays empty in the stopping cases, where it
// is not compared.
struct FileCase {
  const char* name;
  std::string content;
  std::vector<int> offsets;  // expected when the read succeeds
  std::vector<std::string> lines;  // console lines expected
  bool stops;
};

TEST(Pith, OffsetFiles) {
  const std::vector<FileCase> cases = {
      {"title first", "site xyz pith data\n3\n5\n 12\n", {3, 5, 12},
       {" *** pith offset title:", " site xyz pith data", " pith offset values read:     3"}, false},
      {"text inside", "3\n-- gap --\n5\n12\n", {3, 5, 12}, {" *** pith offset title:", " -- gap --"}, false},
      {"blank lines and commas pass in free form", "3,\n\n5 9\n12\n", {3, 5, 12}, {}, false},
      {"two texts", "title\n3\nagain text\n5\n", {},
       {" *** error reading rcs pith offset file", " *** error in line number:    1"}, true},
      {"nc - 1 values", "3\n5\n", {},
       {" pith offset values read:     2", " *** pith offset values read .ne. number of series. oops!"}, true},
      {"nc + 1 values", "3\n5\n7\n9\n", {},
       {" pith offset values read:     4", " *** pith offset values read .ne. number of series. oops!"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PithRun r(3);
    test::write_file("p.txt", c.content);
    r.run("p.txt\n" + free_read + "\n");
    EXPECT_EQ(r.stopped, c.stops);
    for (const auto& l : c.lines) EXPECT_TRUE(r.shown(l)) << l;
    if (!c.stops) {
      EXPECT_EQ(r.offsets(), c.offsets);
    }
    // With three series, index 3 is the first slot past them. The case with four values must count
    // the fourth without storing it.
    EXPECT_EQ(r.pith[3], -777) << "nothing written beyond series nc";
  }
}

TEST(Pith, ListingInTheReport) {
  PithRun r(10);
  std::string content;
  // Offsets 3, 6 up to 30 for ten series: the listing holds eight to a row, so 27 and 30 go to a
  // second row.
  for (int k = 1; k <= 10; ++k) content += std::to_string(k * 3) + "\n";
  test::write_file("offsets-of-a-long-file-name-for-the-report.txt", content);
  r.run("offsets-of-a-long-file-name-for-the-report.txt\n" + free_read);
  ASSERT_FALSE(r.stopped);
  const auto rep = test::read_lines("out.txt");
  ASSERT_EQ(rep.size(), 7u);
  // The report shows the first 30 characters of the file name.
  EXPECT_EQ(rep[1], "         rcs pith offset file processed:  offsets-of-a-long-file-name-fo");
  EXPECT_EQ(rep[3].substr(0, 24), "  id:  core1    core2   ");
  EXPECT_EQ(rep[4], "           3        6        9       12       15       18       21       24");
  EXPECT_EQ(rep[6], "          27       30");
}

TEST(Pith, FormatTexts) {
  PithRun r(2);
  // The format (2x,i3) skips the two x columns and reads the next three, giving 4 and 11.
  test::write_file("p.txt", "xx  4\nxx 11\n");
  // A text that is no format, one without values, then (2x,i3).
  r.run("p.txt\nm\n\n(2x,q3)\n(2x)\n(2x,i3)\n");
  EXPECT_EQ(r.count(" *** data format not usable: "), 2);
  EXPECT_EQ(r.offsets(), (std::vector<int>{4, 11}));
}

TEST(Pith, BatchTakesTheTable) {
  {
    PithRun r(2, true);
    tsi1.itab(1, yfp) = 0;
    tsi1.itab(2, yfp) = 0;
    r.run("");
    const auto rep = test::read_lines("out.txt");
    ASSERT_EQ(rep.size(), 4u);
    EXPECT_EQ(rep[1], "                rcs pith offset data read in from batch detail file");
    // A table of zeros is reported by this single line in place of the listing, hence four report
    // lines here and five below.
    EXPECT_EQ(rep[3], "                    ***   all pith offset data are zero   ***");
  }
  {
    PithRun r(2, true);
    tsi1.itab(1, yfp) = 8;
    tsi1.itab(2, yfp) = 3;
    r.run("");
    EXPECT_EQ(r.offsets(), (std::vector<int>{8, 3}));
    EXPECT_EQ(test::read_lines("out.txt").size(), 5u);  // heading and the listing
  }
}

// "12 7 1850", column 2, kind 2 gives "    6"; the old content is kept whole
// in the "_save" copy, whose name is the whole file name plus "_save".
TEST(Pith, ReformatExample) {
  PithRun r(2);
  const std::string name = std::string(56, 'p') + ".txt";  // 60 characters
  const std::string old = "12 7 1850 and a comment that runs past column eighty-five of the record, kept whole\n"
                          "bad line\n"
                          "3 1\n"
                          "1,21,1900\n";
  test::write_file(name, old);
  set_run_files(nullptr);
  // Refused answers come before the accepted ones: x and 0 before 3, 0 and 4 before column 2, 5
  // before kind 2.
  r.run(name + "\nm\ny\n" + "x\n0\n3\n" + "0\n4\n2\n" + "5\n2\n" + "\n");
  ASSERT_FALSE(r.stopped);
  // The file and its copy are files of the run now: no page is saved over them.
  EXPECT_TRUE(is_run_file(name));
  // The leading "./" checks that another spelling of the same path is recognised too.
  EXPECT_TRUE(is_run_file("./" + name + "_save"));
  EXPECT_EQ(test::read_file(name + "_save"), old);
  // Kind 2 takes one off the year in column 2: 7 becomes 6 and 21 becomes 20. The records "bad
  // line" and "3 1" yield no value.
  EXPECT_EQ(test::read_file(name), "    6\n   20\n");
  EXPECT_TRUE(r.shown(" reformatted pith offset data:     2 values"));
  EXPECT_TRUE(r.shown("   *** read them in free format mode ***"));
  EXPECT_EQ(r.offsets(), (std::vector<int>{6, 20}));
  EXPECT_EQ(r.count(" which column has the pith offset data?"), 1);  // read again without the question
  // Shown twice because the answer 5 is refused and the choices are listed again.
  EXPECT_EQ(r.count("  first cambial age year present?     (2)"), 2);
}

TEST(Pith, FailedCopyLeavesTheFileAsItStands) {
  PithRun r(2);
  test::write_file("p.txt", "4\n7\n");
  std::filesystem::create_directory("p.txt_save");  // a folder in the way of the copy
  // A folder with something in it cannot be removed like an empty one, so the obstacle stays in
  // place.
  test::write_file("p.txt_save/keep", "x");
  r.run("p.txt\nm\ny\n\n");
  ASSERT_FALSE(r.stopped) << r.stop_text << ::testing::PrintToString(r.screen);
  EXPECT_TRUE(r.shown(" *** cannot save a copy of the pith offset file as p.txt_save"));
  EXPECT_EQ(test::read_file("p.txt"), "4\n7\n");
  // The failed copy cancels only the reformat; the offsets are still read from the unchanged file.
  EXPECT_EQ(r.offsets(), (std::vector<int>{4, 7}));
}

TEST(Pith, CheckedOffsets) {
  PithRun r(2);
  int ok[2] = {0, 4950};  // 4950 + 50 = 5000 rows
  ScriptedConsole sc("\n");
  check_pith_offsets(ok, 2);
  // One more than the accepted limit: 4951 + 50 = 5001 rows.
  int big[2] = {0, 4951};
  EXPECT_STOPS(check_pith_offsets(big, 2), false);
  int neg[2] = {-3, 5};
  EXPECT_STOPS(check_pith_offsets(neg, 2), false);
  // The message names the series by number and by identifier without its padding, then the refused
  // value.
  EXPECT_NE(sc.screen().find(" *** rcs pith offset out of range for series 1 core1: -3"), std::string::npos);
}

}  // namespace
}  // namespace tobrik
