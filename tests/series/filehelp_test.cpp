/*
 * Checks the file helpers: paging through an open text file, asking for a file name until one
 * opens, and building the table heading and the base and site names. The interactive cases write
 * small files, queue the typed answers in a ScriptedConsole before the call, then search the
 * screen text it captured. For snoop the test opens the file on channel 14 first and passes only
 * that number, while openit does the opening itself. The heading and name cases work on strings
 * alone.
 */
#include <gtest/gtest.h>

#include "series/filehelp.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;
using test::TempDir;

void numbered_file(const std::string& name, int n, const std::string& prefix = "line") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\n";
  test::write_file(name, s);
}

// Overlapping matches count too, since the search resumes one character after each hit: "aa"
// occurs twice in "aaa".
int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t p = 0; (p = hay.find(needle, p)) != std::string::npos; ++p) ++n;
  return n;
}

TEST(Snoop, PagesFiveLinesAtATime) {
  TempDir dir;
  numbered_file("f.txt", 12);
  ASSERT_TRUE(channels().open(14, "f.txt", OpenStatus::old));
  ScriptedConsole sc("\n\nm\n");
  snoop(14);
  const std::string s = sc.screen();
  EXPECT_NE(s.find(" snooping in the data file (first 80 characters/line):"), std::string::npos);
  EXPECT_NE(s.find("   1 line1"), std::string::npos);
  EXPECT_NE(s.find("  12 line12"), std::string::npos);
  // Twelve lines break after 5 and 10; the short last page of two lines brings no third prompt of
  // this kind.
  EXPECT_EQ(count_of(s, " more <ret>, read to end <e>, return to main program <m> "), 2);
  EXPECT_NE(s.find(" end-of-snoop:    12 lines read"), std::string::npos);
  // The ruler holds the digits 1..8 at columns 10..80 after 5 blanks.
  const std::string ruler = "     ........." "1.........2.........3.........4.........5.........6.........7.........8";
  EXPECT_NE(s.find(ruler), std::string::npos);
  // Left rewound.
  EXPECT_EQ(*channels().read(14), "line1");
}

TEST(Snoop, ReadToEndShowsTheLastFiveLines) {
  TempDir dir;
  numbered_file("f.txt", 100);
  ASSERT_TRUE(channels().open(14, "f.txt", OpenStatus::old));
  ScriptedConsole sc("e\nm\n");
  snoop(14);
  const std::string s = sc.screen();
  EXPECT_NE(s.find(" last 5 lines in file (first 80 characters):"), std::string::npos);
  // Of 100 lines the last five are 96 to 100, so 95 catches a tail that is one line too long.
  EXPECT_EQ(s.find("  95 line95"), std::string::npos);
  EXPECT_NE(s.find("  96 line96"), std::string::npos);
  EXPECT_NE(s.find(" 100 line100"), std::string::npos);
  EXPECT_NE(s.find(" end-of-snoop:   100 lines read"), std::string::npos);
  EXPECT_EQ(s.find("   6 line6"), std::string::npos);
}

TEST(Snoop, WideCountsAndTabs) {
  TempDir dir;
  test::write_file("t.txt", "\tstarts with a tab\n");
  ASSERT_TRUE(channels().open(14, "t.txt", OpenStatus::old));
  {
    ScriptedConsole sc("m\n");
    snoop(14);
    // The number takes four columns and a blank follows; the second blank stands for the tab.
    EXPECT_NE(sc.screen().find("   1  starts with a tab"), std::string::npos);
  }
  numbered_file("big.txt", 1000);
  ASSERT_TRUE(channels().open(14, "big.txt", OpenStatus::old));
  std::string answers = std::string(199, '\n') + "e\nm\n";
  ScriptedConsole sc(answers);
  snoop(14);
  // A line number above 999 no longer fits its three digits and prints as asterisks.
  EXPECT_NE(sc.screen().find(" *** line1000"), std::string::npos);
}

TEST(Snoop, MAtAPageReturnsAtOnce) {
  TempDir dir;
  numbered_file("f.txt", 7);
  ASSERT_TRUE(channels().open(14, "f.txt", OpenStatus::old));
  ScriptedConsole sc("m\n");
  snoop(14);
  // The total counts the lines read so far, 5, not the 7 in the file.
  EXPECT_NE(sc.screen().find(" end-of-snoop:     5 lines read"), std::string::npos);
  EXPECT_EQ(sc.screen().find("line6"), std::string::npos);
}

TEST(Openit, AsksUntilTheFileOpens) {
  TempDir dir;
  test::write_file("there.txt", "x\n");
  ScriptedConsole sc("nothere.txt\nthere.txt\n");
  std::string name(20, ' ');
  openit(name, 'o', 14);
  // The accepted name comes back blank-padded to the 20 characters of the string passed in.
  EXPECT_EQ(name, "there.txt           ");
  EXPECT_NE(sc.screen().find(" *** file cannot be opened. try again or bailout ***"),
            std::string::npos);
  EXPECT_EQ(*channels().read(14), "x");
}

TEST(Openit, SlashAndBadStatusStop) {
  TempDir dir;
  std::string name(20, ' ');
  {
    ScriptedConsole sc("/\n");
    EXPECT_STOPS(openit(name, 'o', 14), false);
  }
  {
    ScriptedConsole sc("\n");
    EXPECT_STOPS(openit(name, 'q', 14), false);
    EXPECT_NE(sc.screen().find(" *** incorrect file type ***"), std::string::npos);
  }
}

TEST(Header, TabSeparatedColumnHeading) {
  // Starting from all x shows that header overwrites the whole string: 79 characters of heading,
  // each tab counting as one, then 21 blanks.
  std::string t(100, 'x');
  header(t);
  const std::string h =
      "year\tncores\tmean\tstdev\tsterr\teff  \titer\tstable\t25pct\tmedian\t75pct\ttobrk1\ttobrk2";
  ASSERT_EQ(h.size(), 79u);
  EXPECT_EQ(t.substr(0, 79), h);
  EXPECT_EQ(t.substr(79), std::string(21, ' '));
}

// Base names drop a final lower-case ".txt" and keep the folder; site names
// are the first six characters of the name without its folder.
TEST(FileNames, BaseAndSiteNames) {
  struct Case {
    const char* fname;
    const char* base;
    const char* site;
  } cases[] = {{"site1.txt", "site1", "site1."},
               {"site1.TXT", "site1.TXT", "site1."},
               {"site1", "site1", "site1"},
               {"dir/oak.rwl.txt", "dir/oak.rwl", "oak.rw"},
               {"data/nc004.rwl", "data/nc004.rwl", "nc004."},
               {"/a/b/c/ab", "/a/b/c/ab", "ab"},
               {"dir/", "dir/", ""},
               {".txt", "", ".txt"}};
  for (const auto& c : cases) {
    // base_name must find the ending in front of trailing blanks, while site_name gets the bare
    // name. A case name may have at most 60 characters, or the blank count would wrap around.
    const std::string padded = std::string(c.fname) + std::string(60 - std::string(c.fname).size(), ' ');
    EXPECT_EQ(base_name(padded), c.base) << c.fname;
    EXPECT_EQ(site_name(c.fname), c.site) << c.fname;
  }
}

}  // namespace
}  // namespace tobrik
