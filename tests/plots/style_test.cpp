/*
 * Checks the plot style prompts and the page menu loop by feeding typed answers to a scripted
 * console, then comparing the printed text, the style fields and the calls made to the plotting
 * backend. The tobpltstyle tests work on a PlotStyle directly, one option at a time. The page
 * tests go through page_cycle with a small page and menu box, while a recorder takes the library's
 * place and keeps its calls in order. Backend and screen device are program-wide settings, so the
 * fixture sets both before each test and removes the recorder afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "plots/plplib.h"
#include "plots/style.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;

// Indents of the expected screen text. They must stay above box_text, which is built from b15
// during static initialization in order of definition.
const std::string b13(13, ' ');
const std::string b15(15, ' ');

std::vector<std::string> colour_table() {
  return {"",
          b13 + "color table ______________________________________________",
          b13 + "white(0) red(1)  yellow(2)  green(3)  aquamarine(4) pink(5) ",
          b13 + "wheat(6)  grey(7)  browm(8)  blue(9)  blueviolet(10)",
          b13 + "cyan(11)  turquoise(12)  magenta(13)  salmon(14)  black(15)",
          b13 + "___________________________________________________________",
          ""};
}

// Joins two blocks of expected lines. The left one is taken by value, so the shared table text is
// not altered by the append.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Style option transcripts: the screen up to and including the prompt line.
TEST(Tobpltstyle, PromptTranscripts) {
  struct Case {
    int option;
    std::string answer;
    std::vector<std::string> screen;
  } cases[] = {
      {2, "4\n", colour_table() + std::vector<std::string>{b13 + "select new frame color [0-15] : "}},
      {3, "4\n",
       colour_table() + std::vector<std::string>{"", b13 + "select new text color: [0-15] : "}},
      {4, "4\n", colour_table() + std::vector<std::string>{b13 + "select new line color: [0-15] : "}},
      {6, "4\n", {"", b13 + "select new line style: [0-8] : "}},
      {7, "4\n", {"", b13 + "select new curve width: [0-8]  : "}},
      {8, "25\n", {"", b13 + "change x axis major tics from:    10.", b13 + "to > "}},
      {9, "4\n", {"", b13 + "change x axis minor tics from:   10", b13 + "to > "}},
      {14, "2000\n", {"", b13 + "change x axis max value from: 1990.000", b13 + "to > "}},
      {19, "-1\n", {"", b13 + "change z axis min value from:   -0.500", b13 + "to > "}},
      {20, "5\n", {"", b13 + "change symbol [0-126, 32 = no symbol]:   20", b13 + "to > "}},
      {21, "5\n",
       colour_table() + std::vector<std::string>{"", b13 + "change symbol color from:    9", b13 + "to > "}},
      {1, "1\n",
       {"", b13 + "color table (background only) ____________________________",
        b13 + "black(0) white(1)  user defined (2)",
        b13 + "___________________________________________________________", "", "",
        b13 + "select new background color [0/1/2] : "}},
  };
  // Each case gets a fresh style, so no answer leaks into the next prompt. The four values set
  // here are the ones quoted after "from:", for example xmax 1990 appears as "1990.000"; the 20
  // and 9 of options 20 and 21 are the style's own defaults.
  for (const auto& c : cases) {
    PlotStyle s;
    s.xtick = 10;
    s.nxsub = 10;
    s.xmax = 1990;
    s.zmin = -0.5f;
    ScriptedConsole sc(c.answer);
    tobpltstyle(s, c.option);
    EXPECT_EQ(sc.lines(), c.screen) << "option " << c.option;
  }
}

TEST(Tobpltstyle, SetsFieldsByOption) {
  PlotStyle s;
  {
    // The first number found is taken: 12 is stored and the 7 after it is ignored.
    ScriptedConsole sc("\n\n 12 7\n");  // free form: empty lines passed over
    tobpltstyle(s, 2);
    EXPECT_EQ(s.ifrcol, 12);
  }
  {
    // The four columns hold "   3", so the letters behind them do no harm.
    ScriptedConsole sc("   3xyz\n");  // column read: first four characters
    tobpltstyle(s, 4);
    EXPECT_EQ(s.icol[0], 3);
  }
  {
    ScriptedConsole sc("\n");  // column read: an empty line is 0
    tobpltstyle(s, 6);
    EXPECT_EQ(s.lsty[0], 0);
  }
  {
    ScriptedConsole sc("abc\n");  // no number: unchanged
    tobpltstyle(s, 3);
    EXPECT_EQ(s.itxcol, 15);
  }
  {
    ScriptedConsole sc("2.5\n");
    tobpltstyle(s, 10);
    EXPECT_EQ(s.ytick, 2.5f);
  }
  {
    ScriptedConsole sc("x\n");
    tobpltstyle(s, 16);
    EXPECT_EQ(s.ymax, 0.0f);
  }
  {
    // Option 99 puts back the colours and line style changed by the blocks above: frame 12 to 15,
    // line colour 3 to 15, line style 0 to 1. The script is empty, so an attempt to read an answer
    // would run out of input.
    ScriptedConsole sc("");  // nothing printed, nothing read
    s.xmax = 1234;
    s.nxsub = 3;
    tobpltstyle(s, 99);
    EXPECT_EQ(s.ifrcol, 15);
    EXPECT_EQ(s.icol[0], 15);
    EXPECT_EQ(s.lsty[0], 1);
    EXPECT_EQ(s.itxcol, 15);
    EXPECT_EQ(s.xmax, 1234);  // limits and ticks are not reset
    EXPECT_EQ(s.nxsub, 3);
    EXPECT_EQ(s.pltdev, screen_device());
    EXPECT_EQ(sc.screen(), "");
  }
  // Numbers next to the valid options and next to 99 must neither prompt nor read.
  for (int other : {0, 22, 98, -1, 100}) {
    ScriptedConsole sc("");
    PlotStyle t;
    tobpltstyle(t, other);
    EXPECT_EQ(sc.screen(), "") << other;
  }
}

TEST(Tobpltstyle, BackgroundChoices) {
  {
    PlotStyle s;
    // 5 is not among the offered 0, 1 and 2, yet it is accepted without a second prompt and the
    // background ends up white.
    ScriptedConsole sc("5\n");
    tobpltstyle(s, 1);
    EXPECT_EQ(s.iblkbg, 0);
    EXPECT_EQ(s.ibg, (std::array<int, 3>{255, 255, 255}));
  }
  {
    PlotStyle s;
    ScriptedConsole sc("0\n");
    tobpltstyle(s, 1);
    EXPECT_EQ(s.iblkbg, 1);
    EXPECT_EQ(s.ibg, (std::array<int, 3>{0, 0, 0}));
  }
  {
    PlotStyle s;
    // Starts from a black background to show that a user-defined colour also clears the black
    // flag.
    s.iblkbg = 1;
    ScriptedConsole sc("2\n10\n20\n30\n");
    tobpltstyle(s, 1);
    EXPECT_EQ(s.iblkbg, 0);
    EXPECT_EQ(s.ibg, (std::array<int, 3>{10, 20, 30}));
    const auto l = sc.lines();
    ASSERT_GE(l.size(), 1u);
    // Typed answers are not echoed and the prompts end without a newline, so the four prompts run
    // together as one screen line.
    EXPECT_EQ(l.back(), b13 + "select new background color [0/1/2] : " + b13 +
                            "enter red value [0-255] > " + b13 + "enter green value [0-255] > " +
                            b13 + "enter blue value [0-255] > ");
  }
}

// A one-panel page for the menu: its computed x maximum is 1990.
struct FakePage : PlotPage {
  // Counts calls of setup, which tells a plain redraw from a recomputation of the limits.
  int setups = 0;
  // Overwrites the limits at each call, so a typed limit survives only as long as setup is not
  // called again.
  void setup(PlotStyle& s) override {
    ++setups;
    s.xmin = 1900;
    s.xmax = 1990;
  }
  void panels(PlotStyle& s) override {
    panel_frame(s, {0.1, 0.9, 0.1, 0.9}, 0, 1, 0.5, 4, "years", "y", "fake page title");
  }
};

const std::string_view fake_lines[] = {"|** box **|", "| [s]ave |"};
const MenuBox fake_box{fake_lines, 17, "Unknown option re-enter a valid request"};

struct MenuRun {
  MenuExit exit;
  std::vector<std::string> screen;
  test::ScriptedConsole* unused = nullptr;
};

// Recorder, style and page live for one whole test, so several run calls in a test add to the same
// call list and start from the style the previous call left behind.
class PageCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    set_plot_backend(&rec);
    set_screen_device("null", false);
  }
  // The recorder is a member of the fixture, so the backend must let go of it before the fixture
  // is destroyed.
  void TearDown() override { set_plot_backend(nullptr); }
  // Plays one complete menu session. The screen text is handed over only when page_cycle returns;
  // if it stops the program by an exception, the caller's string stays as it was.
  MenuExit run(const std::string& answers, std::string* screen = nullptr) {
    ScriptedConsole sc(answers);
    const MenuExit e = page_cycle(style, page, fake_box);
    if (screen) *screen = sc.screen();
    return e;
  }
  // Counts plinit calls over all sessions of the test so far. A device that fails to open adds
  // nothing, as FailedPassesGoOn shows with three plsdev calls but two passes.
  int passes() const { return static_cast<int>(rec.named("plinit").size()); }
  PlotRecorder rec;
  PlotStyle style;
  FakePage page;
};

// One showing of the menu with its prompt. It ends without a newline, so whatever is printed next
// follows directly, and expected screens can be built by plain concatenation.
const std::string box_text = "\n\n" + b15 + "|** box **|\n" + b15 + "| [s]ave |\n\n" + b15 +
                             " enter option number > ";

// An empty answer counts as "continue". "c and more" does too, because only the first two
// characters are looked at and "c " is the same as "c".
TEST_F(PageCycle, ContinueAnswers) {
  for (const char* a : {"\n", "c\n", "C\n", "y\n", "Y\n", "c and more\n"}) {
    std::string screen;
    EXPECT_EQ(run(a, &screen), MenuExit::cont) << a;
    EXPECT_EQ(screen, box_text) << a;
  }
  EXPECT_EQ(run("n\n"), MenuExit::no_more);
  EXPECT_EQ(run("N\n"), MenuExit::no_more);
}

TEST_F(PageCycle, FrameOfEveryPass) {
  // The 0 asks for a redraw, so the session holds two passes, which must be identical call for
  // call.
  run("0\nc\n");
  ASSERT_EQ(passes(), 2);
  // Each pass: device, colour map, background, plinit, fonts, subpages and the
  // page advance before the first viewport, then plend.
  std::vector<std::string> fns;
  for (const auto& c : rec.calls) fns.push_back(c.fn);
  const std::vector<std::string> one = {"plsdev", "plscol0", "plscol0", "plscolbg", "plinit",
                                        "plfontld", "plfont", "plssub", "pladv", "plvpor",
                                        "plwind", "plcol0", "plaxes", "plcol0", "pllab", "plend"};
  std::vector<std::string> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(fns, two);
  // The indexes follow the sequence above: call 0 is plsdev, calls 1 and 2 are the plscol0 pair
  // that makes colour 0 white and colour 15 black, and call 8 is pladv.
  EXPECT_EQ(rec.calls[0].text[0], "null");
  EXPECT_EQ(rec.calls[8].num[0], 0);  // pladv(0)
  EXPECT_EQ(rec.calls[1].num, (std::vector<double>{0, 255, 255, 255}));
  EXPECT_EQ(rec.calls[2].num, (std::vector<double>{15, 0, 0, 0}));
}

TEST_F(PageCycle, StyleOptionShowsBoxWithoutRedraw) {
  std::string screen;
  run("7\n3\nc\n", &screen);
  EXPECT_EQ(passes(), 1);
  EXPECT_EQ(style.lsty[1], 3);
  // The box comes back straight after the answer with only one pass drawn: a style change shows on
  // the page at the next redraw, not at once.
  EXPECT_EQ(screen, box_text + "\n" + b13 + "select new curve width: [0-8]  : " + box_text);
}

TEST_F(PageCycle, TwoCharacterAnswers) {
  // "07" and " 7" are option 7; "100" reads as 10; "save" is not a save.
  run("07\n1\n 7\n2\n100\n0.25\nc\n");
  // Option 7 was answered twice, first with 1 and then with 2, so 2 remains. The 100 was cut to
  // 10, the option for the y tick spacing, which took 0.25.
  EXPECT_EQ(style.lsty[1], 2);
  EXPECT_EQ(style.ytick, 0.25f);
  std::string screen;
  run("save\n18\n-1\nx\nc\n", &screen);
  const std::string unknown = "\n" + b13 + "Unknown option re-enter a valid request\n";
  EXPECT_EQ(screen, box_text + unknown + box_text + unknown + box_text + unknown + box_text +
                        unknown + box_text);
}

TEST_F(PageCycle, ResetRecomputesLimitsRedrawKeepsTyped) {
  // Types 2500 for the x maximum and redraws. One setup call in all means that the redraw used the
  // style as typed, so plwind receives 2500.
  run("14\n2500\n0\nc\n");
  EXPECT_EQ(style.xmax, 2500);
  EXPECT_EQ(page.setups, 1);
  ASSERT_EQ(passes(), 2);
  EXPECT_EQ(rec.named("plwind").back()->num[1], 2500);
  // Here 99 follows the typed values: the line colour 3 goes back to 15, and the limit 2500 goes
  // back to the 1990 that setup computes.
  run("14\n2500\n4\n3\n99\nc\n");
  EXPECT_EQ(style.xmax, 1990);
  EXPECT_EQ(style.icol[0], 15);
  EXPECT_EQ(rec.named("plwind").back()->num[1], 1990);
}

TEST_F(PageCycle, EachCallStartsFromDefaults) {
  run("4\n3\n0\nc\n");
  // The last plcol0 of a pass comes just before the labels and sets the text colour, so the line
  // colour 3 typed here must not show up in it.
  EXPECT_EQ(rec.named("plcol0").back()->num[0], 15);  // text colour unchanged
  run("c\n");
  EXPECT_EQ(style.icol[0], 15);
}

TEST_F(PageCycle, SaveAsksNameDrawsPostScriptThenScreenAgain) {
  test::TempDir dir;
  std::string screen;
  // The empty name is asked for again, and the blanks around the second one are dropped. The 0
  // then draws the third pass, back on the screen device.
  run("s\n\n   page1.ps  \n0\nc\n", &screen);
  EXPECT_EQ(screen, box_text +
                        "\nNOTE: The image file type is postscript. Use a .ps extention\n"
                        "  to make that readily apparent to your OS\n\n"
                        "Enter graphics output file name: Enter graphics output file name: " +
                        box_text + box_text);
  ASSERT_EQ(passes(), 3);
  std::vector<std::string> devs;
  for (const auto& c : rec.calls)
    if (c.fn == "plsdev" || c.fn == "plsfnam" || c.fn == "plinit") devs.push_back(c.fn + (c.text.empty() ? "" : " " + c.text[0]));
  EXPECT_EQ(devs, (std::vector<std::string>{"plsdev null", "plinit", "plsdev psc", "plsfnam page1.ps",
                                            "plinit", "plsdev null", "plinit"}));
  EXPECT_FALSE(std::filesystem::exists("page1.ps"));  // the check leaves no file behind
}

TEST_F(PageCycle, SaveRefusesConsoleAndUnwritableNames) {
  test::TempDir dir;
  std::filesystem::create_directory("sub");
  // A dash for the console, an existing directory, and a path whose directory does not exist.
  for (const std::string name : {"-", "sub", "nodir/x.ps"}) {
    std::string screen;
    run("s\n" + name + "\nc\n", &screen);
    EXPECT_NE(screen.find("Enter graphics output file name:  *** cannot write the plot file " +
                          name + ": the page is not saved\n" + box_text),
              std::string::npos)
        << screen;
  }
  // The refusal comes before the library hears of the name, so no output device is opened.
  EXPECT_TRUE(rec.named("plsfnam").empty());
  EXPECT_EQ(passes(), 3);  // the first pass of each call only
}

// Input that ends at the menu, at the file name prompt or inside an option must stop rather than
// loop. In the last script both empty lines are passed over by option 8; had it accepted the
// first, the second would have meant "continue" at the menu.
TEST_F(PageCycle, EndOfInputStops) {
  EXPECT_STOPS(run(""), false);
  EXPECT_STOPS(run("s\n\n"), false);
  EXPECT_STOPS(run("8\n\n\n"), false);
}

TEST_F(PageCycle, StandInScreenNotedOncePerRun) {
  // The second argument marks the null device as a replacement for a real screen, which is what
  // brings up the note.
  set_screen_device("null", true);
  std::string first, second;
  run("0\nc\n", &first);
  run("c\n", &second);
  const std::string note =
      "\n note: no display is available, so plot pages cannot be shown here;\n"
      "       answer s in the plot options menu to save a page as PostScript.\n";
  EXPECT_EQ(first, note + box_text + box_text);
  EXPECT_EQ(second, box_text);
  set_screen_device("null", false);
}

// A device that cannot be opened: a failed screen pass prints one "***"
// line and gives way to the null device with its note, and the cycle goes
// on; a failed save keeps the screen.
TEST_F(PageCycle, FailedPassesGoOn) {
  set_screen_device("xwin", false);
  rec.fail_device = "xwin";
  rec.fail_text = "Can't open display";
  std::string first, second;
  EXPECT_EQ(run("0\nc\n", &first), MenuExit::cont);
  EXPECT_EQ(run("c\n", &second), MenuExit::cont);
  const std::string failed =
      "\n *** plotting library error: Can't open display; no pages on the screen from here on\n"
      "\n note: no display is available, so plot pages cannot be shown here;\n"
      "       answer s in the plot options menu to save a page as PostScript.\n";
  EXPECT_EQ(first, failed + box_text + box_text);  // the redraw went to the null device
  EXPECT_EQ(second, box_text);
  EXPECT_EQ(screen_device(), "null");
  std::vector<std::string> devs;
  for (const auto* c : rec.named("plsdev")) devs.push_back(c->text[0]);
  // The first session tries xwin, fails, and makes its redraw on the null device; the second
  // session starts on null directly. Only the two null passes get as far as a recorded plinit.
  EXPECT_EQ(devs, (std::vector<std::string>{"xwin", "null", "null"}));
  EXPECT_EQ(passes(), 2);

  test::TempDir dir;
  // From here the screen device opens and only the PostScript device fails, so the menu must
  // return with the screen setting untouched.
  rec.fail_device = "psc";
  rec.fail_text = "Error opening plot data storage file.";
  std::string saved;
  run("s\np.ps\nc\n", &saved);
  EXPECT_NE(saved.find("Enter graphics output file name: \n *** plotting library error: Error opening plot data "
                       "storage file.; the page is not saved\n" + box_text),
            std::string::npos)
      << saved;
  EXPECT_EQ(screen_device(), "null");
  set_screen_device("null", false);
}

// The start goes down to a ten and the end goes up, past a value already on a ten: 1990 gives 2000
// and 0 gives 10. Below zero the end lands further out, -131 giving -120 and not -130.
TEST(XRange, RoundsToTens) {
  struct Case { float first, start, last, end; } cases[] = {
      {1652, 1650, 1990, 2000}, {1650, 1650, 1995, 2000}, {-136, -140, -131, -120}, {0, 0, 0, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(x_start(c.first), c.start) << c.first;
    EXPECT_EQ(x_end(c.last), c.end) << c.last;
  }
}

}  // namespace
}  // namespace tobrik
