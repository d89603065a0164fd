/*
 * Checks the text form of the option table in both directions. command_line and wlf turn the
 * global icommands and the mask into lines, batch reads such lines back into the same globals, and
 * mlf drives the menu for a list of data files and leaves a command file for them. The expected
 * text is built from one list of default lines, with a header put in front and single lines
 * replaced. Files are made in the current directory, so a TempDir has to exist before a helper
 * writes. The option table outlives a test, so tests that depend on its starting values clear,
 * reset or preset it first.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "dialogue/cmdfile.h"
#include "dialogue_support.h"

namespace tobrik {
namespace {

using test::run_dialogue;
using Cells = std::vector<std::array<int, 3>>;  // (n, k, value)

// An option line: the 19 columns of values and blanks, then the label.
std::string opt_line(const std::string& values19, const std::string& label) {
  EXPECT_EQ(values19.size(), 19u) << values19;
  std::string l = label;
  // Labels are filled with blanks to 50 characters, so a line is 69 characters long. The blanks
  // count, because the tests compare whole lines; a label over 50 characters would be cut here.
  l.resize(50, ' ');
  return values19 + l;
}

// The 23 option lines of the menu defaults, column by column.
std::vector<std::string> default_option_lines() {
  // Entry i is option line i + 1. Once a header is inserted in front, lines[k] is option line k,
  // which is what the tests below index by. The last three entries are the sub-lines of option 20,
  // not options of their own.
  return {
      opt_line("1                  ", "!tucson ring-width format"),
      opt_line("-9           0     ", "!missing values estimated (no plots)"),
      opt_line("0            0     ", "!no data transformation (no plots)"),
      opt_line("-6     20    0     ", "!1st-age-dependent spline, init spline"),
      opt_line("0      0     0     ", "!2nd-no detrending performed"),
      opt_line("1                  ", "!non-robust detrending methods used"),
      opt_line("0                  ", "!no interactive detrending"),
      opt_line("1                  ", "!tree-ring indices or ratios (rt/gt)"),
      opt_line("1      0     0     ", "!non-robust autoregressive modeling"),
      opt_line("0            0     ", "!minimum aic pooled ar model order fit (no plots)"),
      opt_line("0                  ", "!pooled ar order fit to all series"),
      opt_line("2   0   0    0     ", "!robust (biweight) mean chronology"),
      opt_line("0                  ", "!no variance stabilization performed"),
      opt_line("0     0            ", "!no common period analysis performed"),
      opt_line("SSSTTCC            ", "!site-tree-core separation mask"),
      opt_line("50    25     0     ", "!running rbar window/overlap (no plots)"),
      opt_line("2                  ", "!summary & series statistics printed"),
      opt_line("0                  ", "!no individual core series saved"),
      opt_line("0                  ", "!no spaghetti and mean chronology plots"),
      opt_line("0            0     ", "!no stand dynamics analyses done"),
      opt_line("0                  ", "!running mean window width"),
      opt_line("0                  ", "!percent growth change threshold"),
      opt_line("0                  ", "!standard error limit threshold"),
  };
}

std::string header(int number, const std::string& name) {
  std::string n = name;
  n.resize(60, ' ');
  // The number is set right in three columns, so 2 becomes "  2". It must have at most three
  // digits: with four, the unsigned 3 - num.size() wraps round to a huge length. With the name
  // filled to 60 the header has 80 characters.
  const std::string num = std::to_string(number);
  return "data file #" + std::string(3 - num.size(), ' ') + num + "  --  " + n;
}

std::string file_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The cells that a command file holds (all but (15,1)).
const std::vector<std::pair<int, int>> file_cells = {
    {1, 1},  {2, 1},  {2, 2},  {3, 1},  {3, 2},  {4, 1},  {4, 2},  {4, 3},  {5, 1},  {5, 2},
    {5, 3},  {6, 1},  {7, 1},  {8, 1},  {9, 1},  {9, 2},  {9, 3},  {10, 1}, {10, 2}, {11, 1},
    {12, 1}, {12, 2}, {12, 3}, {12, 4}, {13, 1}, {14, 1}, {14, 2}, {16, 1}, {16, 2}, {16, 3},
    {17, 1}, {18, 1}, {19, 1}, {20, 1}, {20, 2}, {20, 3}, {20, 4}, {20, 5},
};

// Reads `content` as the command file of data file `name`.
test::Session read_back(const std::string& content, int& ierr, const std::string& name = "site.rwl") {
  // The text goes through a real file and the lulog unit, so a caller must have closed that unit
  // before. The name is filled to 60 characters like the name field of the header. Callers preset
  // ierr to -1, so that a 0 can only come from batch.
  test::write_file("cmd_log.txt", content);
  EXPECT_TRUE(channels().open(logunits.lulog, "cmd_log.txt", OpenStatus::old));
  std::string n60 = name;
  n60.resize(60, ' ');
  auto s = run_dialogue([&] { batch(ierr, 0, n60); }, "");
  channels().close(logunits.lulog);
  return s;
}

TEST(CommandLines, DefaultsByteForByte) {
  test::fresh_options();
  const auto want = default_option_lines();
  // Line numbers count from 1, the vector from 0. Trailing blanks are part of the comparison.
  for (int line = 1; line <= 23; ++line)
    EXPECT_EQ(command_line(line, icommands, commands.mask), want[static_cast<std::size_t>(line - 1)]) << line;
}

TEST(CommandLines, FilledFieldsKeepABlankBetweenValues) {
  test::fresh_options();
  icommands(12, 1) = -100;
  icommands(12, 3) = 1;
  icommands(12, 4) = 12345;
  icommands(12, 2) = 1;
  icommands(14, 1) = -10000;
  icommands(14, 2) = 100000;
  icommands(4, 1) = -4;
  icommands(4, 2) = -20;
  icommands(2, 2) = 123456;
  const std::string mean = command_line(12, icommands, commands.mask);
  // By default the four fields start at offsets 0, 4, 8 and 13. Here -100 covers 0 to 3, so the
  // next value moves from 4 to 5; 12345 covers 8 to 12, so the last one moves from 13 to 14. The
  // label still starts at 19.
  EXPECT_EQ(mean.substr(0, 20), "-100 1  12345 1    !");
  // The same shift with two fields: -10000 covers offsets 0 to 5, so the second value starts at 7
  // instead of 6.
  EXPECT_EQ(command_line(14, icommands, commands.mask).substr(0, 20), "-10000 100000      !");
  EXPECT_EQ(command_line(4, icommands, commands.mask).substr(7, 3), "-20");
  // a value that fills the last field moves the label one column on
  EXPECT_EQ(command_line(2, icommands, commands.mask).substr(0, 22), "-9           123456 !m");
}

TEST(CommandFiles, RoundTripOverSettings) {
  // The first setting is the plain defaults, the second has values that fill or overflow their
  // fields, the third other choices. Widths must be ones that the reader does not adjust: -100
  // comes back as it is, while -150 would come back as -100. The smallest int is written as
  // -2147483647 - 1 because 2147483648 does not fit an int literal.
  const std::vector<std::pair<Cells, std::string>> settings = {
      {{}, "SSSTTCC "},
      {{{12, 1, -100}, {12, 3, 1}, {12, 4, 12345}, {12, 2, 1}, {14, 1, 100000}, {14, 2, -99999},
        {2, 1, -1234567}, {2, 2, 1}, {4, 1, -4}, {4, 2, -20}, {4, 3, 1}, {5, 1, -3}, {5, 2, -100},
        {5, 3, 1}, {16, 1, 123456}, {16, 2, 654321}, {16, 3, 1}, {9, 1, 3}, {9, 2, 1}, {9, 3, 1},
        {20, 1, 3}, {20, 5, 1}, {20, 2, 50}, {20, 3, 200}, {20, 4, 0}, {13, 1, -2147483647 - 1}},
       "ab cd ef"},
      {{{4, 1, -2}, {4, 2, 0}, {5, 1, -6}, {5, 2, 10}, {3, 1, 4}, {3, 2, 1}, {8, 1, 2}, {10, 1, 10},
        {10, 2, 1}, {11, 1, -1}, {13, 1, -67}, {17, 1, 4}, {18, 1, 7}, {19, 1, 3}, {20, 1, 2},
        {20, 2, 5}, {20, 3, 5}, {20, 4, 4}, {6, 1, 0}, {8, 1, 0}, {12, 1, -1}, {1, 1, 4}},
       " none   "},
  };
  test::TempDir dir;
  for (const auto& [cells, mask] : settings) {
    test::fresh_options();
    // Cells are set in the order listed, so for a repeated cell the last value counts: (8,1) in
    // the third setting ends at 0.
    for (const auto& c : cells) icommands(c[0], c[1]) = c[2];
    commands.mask = mask;
    // The reader fills the same global table that wlf writes from, so the written values are
    // copied before the table is cleared.
    const OptionTable written = icommands;
    channels().open(logunits.lulog, "rt_log.txt", OpenStatus::fresh);
    channels().write(logunits.lulog, header(1, "site.rwl"));
    wlf(icommands, commands.mask, logunits.lulog);
    // The unit must be closed before the file is read as text and before read_back opens the same
    // unit again.
    channels().close(logunits.lulog);

    // Table and mask are spoiled on purpose, so that agreement afterwards proves the reader set
    // them. Cell (15,1) has no value in the file; its 9 must turn into 0.
    icommands.clear();
    icommands(15, 1) = 9;
    commands.mask = "xxxxxxxx";
    int ierr = -1;
    const auto s = read_back(test::read_file("rt_log.txt"), ierr);
    EXPECT_EQ(ierr, 0) << mask;
    for (const auto& [n, k] : file_cells) EXPECT_EQ(icommands(n, k), written(n, k)) << mask << " (" << n << "," << k << ")";
    EXPECT_EQ(icommands(15, 1), 0);
    EXPECT_EQ(commands.mask, mask);
    EXPECT_FALSE(s.shows("***")) << mask;
  }
}

TEST(CommandFiles, ReaderEchoesTheLines) {
  test::TempDir dir;
  auto lines = default_option_lines();
  lines.insert(lines.begin(), header(2, "other.rwl"));
  lines[1] = "1                  !tucson ring-width fXX edited";  // same first 20 characters
  lines[2] = "-9           0     !something else entirely";
  // The value stands at offset 2 instead of 0, and the label belongs to another choice than 2.
  lines[8] = "  2                !tree-ring indices or ratios (rt/gt)";
  lines[15] = opt_line(" none              ", "!site-tree-core separation mask");
  int ierr = -1;
  const auto s = read_back(file_of(lines), ierr, "site.rwl");
  ASSERT_EQ(ierr, 0);
  const std::vector<std::string> want_head = {
      "", " data file #  2  --  site.rwl", " batch file inputs:", " inputs.............!input indentification"};
  // The echoed title takes the number 2 from the header in the file but the name from the argument
  // of batch, not "other.rwl".
  EXPECT_EQ(std::vector<std::string>(s.lines.begin(), s.lines.begin() + 4), want_head);
  // Four title lines come first, so option k is echoed in lines[k + 3]. Option 1 keeps its edited
  // label, since the first 20 characters of the label agree with the program's own; the label of
  // option 2 differs earlier and is replaced.
  EXPECT_EQ(s.lines[4], " 1                  !tucson ring-width fXX edited");
  EXPECT_EQ(s.lines[5], " -9           0     !missing values estimated (no plots)");
  // The echo shows the 2 both at the start of the line and where the file has it, with the label
  // that fits the value.
  EXPECT_EQ(s.lines[11], " 2 2                !residuals or differences (rt-gt)");
  // "none" lines up with the values of the other lines, the label keeps its column
  EXPECT_EQ(s.lines[18], " none               !site-tree-core separation mask");
  EXPECT_EQ(s.lines[15], " 2   0   0    0     !robust (biweight) mean chronology");
  // The mask keeps the leading blank of the file and is filled to eight characters.
  EXPECT_EQ(commands.mask, " none   ");
  EXPECT_EQ(icommands(8, 1), 2);
  EXPECT_EQ(s.lines.size(), 24u);  // option [20] is 0: its sub-lines are not read
}

TEST(CommandFiles, ReaderErrorsAndEndOfFile) {
  enum Msg { error, eof, none };
  struct Case {
    const char* what;
    int line;          // file line to replace (0: none)
    const char* text;  // its new text
    int keep;          // lines kept (0: all)
    int ierr;
    Msg msg;
  } cases[] = {
      {"empty file", 0, "", -1, 1, eof},
      {"header only", 0, "", 1, 1, eof},
      {"ends before option 9", 0, "", 9, 9, eof},
      {"ends before option 20", 0, "", 20, 20, eof},
      {"criterion 4", 10, "1      4     0", 0, 9, error},
      {"robust ar without criterion", 10, "2      0     0", 0, 9, error},
      {"bootstrap limits without band cutoff", 13, "2   1   0    0", 0, 12, error},
      {"bootstrap limits with a 4-year band", 13, "2   1   4    0", 0, 12, error},
      {"transformation 6", 4, "6            0", 0, 3, error},
      {"label in place of the value", 2, "!tucson ring-width format", 0, 1, error},
      {"too few integers are not read on", 5, "-6     !1st-age", 0, 4, error},
      {"not an integer", 18, "2.5", 0, 17, error},
      {"printout 0", 18, "0", 0, 17, error},
      {"comma separators", 5, "-6,20,0", 0, 0, none},
      {"robust detrending 2", 7, "2", 0, 0, none},
      {"index 0", 9, "0", 0, 0, none},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    auto lines = default_option_lines();
    lines.insert(lines.begin(), header(1, "site.rwl"));
    if (c.line) lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    if (c.keep > 0) lines.resize(static_cast<std::size_t>(c.keep));
    // A negative keep empties the file altogether, header included; 0 already means that all lines
    // stay.
    if (c.keep < 0) lines.clear();
    test::fresh_options();
    int ierr = -1;
    const auto s = read_back(file_of(lines), ierr);
    EXPECT_EQ(ierr, c.ierr) << c.what;
    // Both messages are checked for presence and absence, so a bad value must not be reported as
    // an end of file, and an accepted file must show neither.
    EXPECT_EQ(s.shows(" *** error reading batch commands. re-run the"), c.msg == error) << c.what;
    EXPECT_EQ(s.shows(" *** end-of-file reading batch commands. re-run"), c.msg == eof) << c.what;
    if (c.msg == error) {
      EXPECT_TRUE(s.shows(" *** program in interactive mode to create the")) << c.what;
      EXPECT_TRUE(s.shows(" *** correct log files for batch mode runs.")) << c.what;
    }
  }
}

TEST(CommandFiles, LinesBeforeAFailureAreStored) {
  test::TempDir dir;
  auto lines = default_option_lines();
  lines.insert(lines.begin(), header(1, "site.rwl"));
  lines[1] = "3";
  // The width is odd because the reader reduces an even one for method -3; 21 is stored unchanged.
  lines[4] = "-3     21    1     ";  // read and stored
  lines[6] = "2";  // option 6 = 2 taken by the reader
  lines[7] = "4";  // option 7 out of range
  lines[8] = "2";
  test::fresh_options();
  // These presets differ from the 4 and the 2 in the file. If they are still 1 afterwards, the
  // refused value was not stored and the line after it was not taken.
  icommands(7, 1) = 1;
  icommands(8, 1) = 1;
  int ierr = -1;
  read_back(file_of(lines), ierr);
  EXPECT_EQ(ierr, 7);
  EXPECT_EQ(icommands(1, 1), 3);
  EXPECT_EQ(icommands(4, 1), -3);
  EXPECT_EQ(icommands(4, 2), 21);
  EXPECT_EQ(icommands(6, 1), 2);
  EXPECT_EQ(icommands(7, 1), 1);
  EXPECT_EQ(icommands(8, 1), 1);
}

TEST(CommandFiles, StandDynamicsSubLines) {
  struct Case { const char* method; const char* window; int ierr; Cells want; } cases[] = {
      {"0", "garbage", 0, {{20, 2, 0}, {20, 3, 0}, {20, 4, 0}}},
      {"1", "60", 20, {}},
      {"1", "2", 0, {{20, 2, 2}}},
      {"2", "4", 20, {}},
      {"3", "5", 0, {{20, 2, 5}}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    auto lines = default_option_lines();
    lines.insert(lines.begin(), header(1, "site.rwl"));
    // The first line gives the method, the next three are its sub-lines, and the first of these
    // sets (20,2). With method 0 they are skipped, so "garbage" does no harm. The limits depend on
    // the method: 60 is refused for method 1, 4 for method 2.
    lines[20] = std::string(c.method) + "            1";
    lines[21] = c.window;
    lines[22] = "5";
    lines[23] = "0";
    test::fresh_options();
    // With method 0 the expected zeros must be written by the reader, so the cells start at
    // something else.
    icommands(20, 2) = icommands(20, 3) = icommands(20, 4) = 7;
    int ierr = -1;
    read_back(file_of(lines), ierr);
    EXPECT_EQ(ierr, c.ierr) << c.method << " " << c.window;
    for (const auto& w : c.want) EXPECT_EQ(icommands(w[0], w[1]), w[2]) << c.method << " " << c.window;
  }
}

TEST(CommandFiles, DetrendingWidths) {
  struct Case { int line; const char* text; int n; int width; const char* stop; } cases[] = {
      {5, "-3     20    0", 4, 19, nullptr},
      {5, "-3     -150  0", 4, -100, nullptr},
      {5, "-3     2     0", 4, 0, "*** median filter width inadmissable"},
      {6, "-4     30    0", 5, 30, nullptr},
      {6, "-4     -120  0", 5, -100, nullptr},
      {6, "-4     1     0", 5, 0, "*** lowess smoother width inadmissable"},
      {6, "-3     0     0", 5, 0, "*** median filter width inadmissable"},
      {5, "12     2     0", 4, 2, nullptr},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    auto lines = default_option_lines();
    lines.insert(lines.begin(), header(1, "site.rwl"));
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    test::fresh_options();
    int ierr = -1;
    const auto s = read_back(file_of(lines), ierr);
    // An inadmissible width ends the run abnormally instead of coming back through ierr, so only
    // the stop and its text are checked.
    if (c.stop) {
      EXPECT_TRUE(s.stopped && !s.normal) << c.text;
      EXPECT_EQ(s.stop_text, c.stop);
    } else {
      EXPECT_EQ(ierr, 0) << c.text;
      EXPECT_EQ(icommands(c.n, 2), c.width) << c.text;
    }
  }
}

TEST(Logname, BaseNameAndSuffix) {
  // Only a lower-case .txt ending is dropped before the suffix is added; other endings stay in the
  // name. Trailing blanks go, a directory stays.
  struct Case { const char* name; const char* log; } cases[] = {
      {"a.txt", "a_log.txt"}, {"b.dat", "b.dat_log.txt"}, {"c", "c_log.txt"},
      {"X.TXT", "X.TXT_log.txt"}, {"dir/site.txt   ", "dir/site_log.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(logname(c.name), c.log);
  // The result has 58 + 8 = 66 characters, more than the 60 of a header's name field.
  const std::string longname(58, 'n');
  EXPECT_EQ(logname(longname), longname + "_log.txt");  // never cut
}

// mlf over a data-file list with scripted menu answers.
test::Session make_files(const std::string& list, const char* same, const std::string& answers) {
  // samecmd "y" asks the menu once for the whole list, "n" asks it for the files in turn. Each
  // line of answers is one reply, and an empty reply at the option prompt leaves the menu. Closing
  // the list unit lets a test call this twice.
  test::write_file("files.txt", list);
  EXPECT_TRUE(channels().open(logunits.lulist, "files.txt", OpenStatus::old));
  commands.samecmd = same;
  auto s = run_dialogue([] { mlf(); }, answers);
  channels().close(logunits.lulist);
  return s;
}

TEST(Mlf, SameCommandsForAllFiles) {
  test::TempDir dir;
  icommands.clear();
  // The replies are option 9, value 2, an empty reply that gives criterion 3, n for no plots, and
  // an empty reply to leave. The option prompt therefore appears twice.
  const auto s = make_files("a.txt\nb.dat\nc\n", "y", "9\n2\n\nn\n\n");
  EXPECT_FALSE(s.stopped);
  EXPECT_EQ(s.count("tobrik run time menu"), 2);  // one menu, shown again after option 9
  EXPECT_EQ(s.count("enter the option to change"), 2);
  auto opts = default_option_lines();
  opts[8] = opt_line("2      3     0     ", "!robust ar modeling (no plots)");
  const char* names[] = {"a.txt", "b.dat", "c"};
  const char* logs[] = {"a_log.txt", "b.dat_log.txt", "c_log.txt"};
  for (int i = 0; i < 3; ++i) {
    auto want = opts;
    want.insert(want.begin(), header(i + 1, names[i]));
    EXPECT_EQ(test::read_file(logs[i]), file_of(want)) << logs[i];
    EXPECT_TRUE(s.shows(std::string(" ==> writing batch commands for: ") + names[i]));
  }
  const auto end = std::vector<std::string>(s.lines.end() - 2, s.lines.end());
  EXPECT_EQ(end, (std::vector<std::string>{"", "    3  batch command files created"}));

  // every file reads back into the table the menu left
  const OptionTable menu_table = icommands;
  for (const char* log : logs) {
    icommands.clear();
    int ierr = -1;
    read_back(test::read_file(log), ierr);
    EXPECT_EQ(ierr, 0);
    for (const auto& [n, k] : file_cells) EXPECT_EQ(icommands(n, k), menu_table(n, k)) << log;
  }
}

TEST(Mlf, SeparateCommandsStartFromTheDefaults) {
  test::TempDir dir;
  icommands.clear();
  // File a takes 9, 0 and an empty reply; b and c take one empty reply each. That makes 2 + 1 + 1
  // = 4 option prompts.
  const auto s = make_files("a.txt\nb.dat\nc\n", "n", "9\n0\n\n\n\n");
  EXPECT_EQ(s.count("enter the option to change"), 4);
  const auto a = test::read_lines("a_log.txt");
  const auto b = test::read_lines("b.dat_log.txt");
  ASSERT_EQ(a.size(), 24u);
  EXPECT_EQ(a[9], opt_line("0      0     0     ", "!no autoregressive modeling done"));
  auto want = default_option_lines();
  want.insert(want.begin(), header(2, "b.dat"));
  // The change made for a must not reach b, whose file holds the defaults under number 2.
  EXPECT_EQ(b, want);
}

TEST(Mlf, ListEndsAtABlankName) {
  test::TempDir dir;
  icommands.clear();
  // The third entry has ten blanks before its x and ends the list, so d is never reached.
  auto s = make_files("a\nb\n          x\nd\n", "y", "\n");
  EXPECT_EQ(s.lines.back(), "    2  batch command files created");
  EXPECT_FALSE(file_exists("d_log.txt"));
  // With an empty list there is nothing to ask for: no menu appears and the count is 0.
  s = make_files("", "y", "");
  EXPECT_FALSE(s.shows("tobrik run time menu"));
  EXPECT_EQ(s.lines, (std::vector<std::string>{"", "    0  batch command files created"}));
}

TEST(Mlf, ExistingFilesAreReplacedAndSlashKeepsThem) {
  test::TempDir dir;
  test::write_file("a_log.txt", std::string(40, 'z') + "\n" + std::string(40, 'z') + "\n");
  test::write_file("b_log.txt", "old\n");
  icommands.clear();
  // The empty reply accepts the defaults for a, whose longer old lines must be gone. The slash at
  // b's menu is a normal stop, before b's file is touched.
  const auto s = make_files("a\nb\n", "n", "\n/\n");
  EXPECT_TRUE(s.stopped && s.normal);
  EXPECT_EQ(test::read_lines("a_log.txt").size(), 24u);
  EXPECT_EQ(test::read_file("b_log.txt"), "old\n");
}

TEST(Mlf, NoCommandFileReplacesAListedFile) {
  test::TempDir dir;
  test::write_file("a_log.txt", "series data\n");
  icommands.clear();
  // The command file of a would be named a_log.txt, which is itself a data file in the list. That
  // one is refused with a message and not counted; the listed a_log.txt gets a_log_log.txt.
  const auto s = make_files("a\na_log.txt\n", "y", "\n");
  EXPECT_EQ(test::read_file("a_log.txt"), "series data\n");
  EXPECT_TRUE(s.shows("*** no command file for a: a_log.txt"));
  EXPECT_EQ(test::read_lines("a_log_log.txt").size(), 24u);
  EXPECT_EQ(s.lines.back(), "    1  batch command files created");
}

// Scripted menu answers and the command file they give: a choice changes its
// own option only; the other lines stay as the defaults write them.
TEST(Mlf, MenuAnswersChangeOnlyWhatWasChosen) {
  const std::string rcs_curve = "!rcs-age-dependent spline, init spline";
  // Choosing -2 for option 4 puts the curve -6 with width 10 into option 5; leaving -2 restores
  // what option 5 held before. In the third case that is 12 with plots, even though 7 was answered
  // in between. The lines not listed must equal the defaults.
  struct Case {
    const char* what;
    const char* answers;
    std::vector<std::pair<int, std::string>> lines;  // (option line code, the line)
  } cases[] = {
      {"-2 gives option 5 the curve defaults", "4\n-2\nn\n\n",
       {{4, opt_line("-2     0     0     ", "!1st-regional curve method (briffa rcs)")},
        {5, opt_line("-6     10    0     ", rcs_curve)}}},
      {"leaving -2 gives the defaults back", "4\n-2\nn\n4\n1\nn\n\n",
       {{4, opt_line("1      0     0     ", "!1st-neg expon curve (k>0), no = opt 4")}}},
      {"leaving -2 gives a chosen second pass back", "5\n12\ny\n4\n-2\nn\n5\n7\nn\n4\n6\nn\n\n",
       {{4, opt_line("6      0     0     ", "!1st-horizontal line through mean")},
        {5, opt_line("12     0     1     ", "!2nd-spline curve (fixed 50% cutoff)")}}},
      {"the method list again inside -2, then leaving", "4\n-2\nn\n4\n-5\n\n-2\nn\n4\n1\nn\n\n",
       {{4, opt_line("1      0     0     ", "!1st-neg expon curve (k>0), no = opt 4")}}},
      {"a second -2 keeps the answered curve", "4\n-2\nn\n5\n7\nn\n4\n-2\nn\n\n",
       {{4, opt_line("-2     0     0     ", "!1st-regional curve method (briffa rcs)")},
        {5, opt_line("7      10    0     ", "!rcs-hugershoff growth curve")}}},
      {"a stray option number after data type 2, <ret>", "1\n2\n25\n\n\n",
       {{1, opt_line("2                  ", "!uea cru tree-ring format")}}},
      {"a stray option number after data type 2, 3", "1\n2\n99\n3\n\n",
       {{1, opt_line("2                  ", "!uea cru tree-ring format")}}},
  };
  for (const auto& c : cases) {
    // A directory for each case keeps the command file of one case from standing in for that of
    // the next.
    test::TempDir dir;
    icommands.clear();
    const auto s = make_files("a.rwl\n", "y", c.answers);
    ASSERT_FALSE(s.stopped) << c.what;
    auto want = default_option_lines();
    for (const auto& [line, text] : c.lines) want[static_cast<std::size_t>(line - 1)] = text;
    // The header goes in last, because it shifts the lines by one and the replacements above index
    // by line - 1.
    want.insert(want.begin(), header(1, "a.rwl"));
    EXPECT_EQ(test::read_lines("a.rwl_log.txt"), want) << c.what;
  }
}

}  // namespace
}  // namespace tobrik
