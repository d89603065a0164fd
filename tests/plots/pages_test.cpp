// The in-filled gap page, the all-series page and the biweight weights page,
// drawn through the recording backend.
#include <gtest/gtest.h>

#include "include/blocks.h"
#include "plots/crnplt3.h"
#include "plots/crnplt5.h"
#include "plots/crnplt7.h"
#include "plots/plplib.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using Call = PlotRecorder::Call;

const std::string b15(15, ' ');

// Records one page call with scripted answers.
template <class F>
std::string record(PlotRecorder& rec, const std::string& answers, F page) {
  // The page functions take no recorder argument, so the backend is installed globally, and the
  // console must exist before page() runs for the menu to find its scripted answers.
  set_plot_backend(&rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  page();
  // The recorder belongs to the calling test, so the global pointer is cleared before that object
  // can go out of scope.
  set_plot_backend(nullptr);
  return sc.screen();
}

// Colour and width in force at each plline.
struct Styled {
  int col;
  double width;
  std::vector<double> x, y;
};
// Replays the recorded calls in order and stamps each plline with the last plcol0 and plwidth seen
// before it. A line drawn before any colour call reports -1, and one before any width call reports
// 1.
std::vector<Styled> styled_lines(const PlotRecorder& rec) {
  std::vector<Styled> out;
  int col = -1;
  double width = 1;
  for (const auto& c : rec.calls) {
    if (c.fn == "plcol0") col = static_cast<int>(c.num[0]);
    if (c.fn == "plwidth") width = c.num[0];
    if (c.fn == "plline") out.push_back({col, width, c.x, c.y});
  }
  return out;
}

// Builds the exact menu text: two newlines, each row indented by 15 blanks, one blank line, then
// the prompt. No newline follows the prompt, so a test that expects two menus joins them with
// whatever was printed in between.
std::string box_of(std::initializer_list<const char*> lines) {
  std::string s = "\n\n";
  for (const char* l : lines) s += b15 + l + "\n";
  return s + "\n" + b15 + " enter option number > ";
}

// ------------------------------------------------------------ gap page

struct GapPage {
  // ya is the series and yb its trend. Element i belongs to year iyr + i, so with 1890 as first
  // year ya[20] is 1910.
  std::vector<float> ya, yb;
  int iyr = 1890;
  // The trailing blanks are deliberate input: the expected title is "ab12 in-filled growth trend",
  // with the padding gone.
  std::string id = "ab12    ";
  // The in-filled years in ascending order. Neighbouring years form one run, so 1901, 1902, 1903,
  // 1950 make two runs.
  std::vector<int> myr;
  // The page can change this switch: answering n sets it to 0, while c leaves it as it was.
  int iplot = 1;
  std::string draw(PlotRecorder& rec, const std::string& answers = "c\n") {
    return record(rec, answers, [&] {
      crnplt5(ya, yb, static_cast<int>(ya.size()), iyr, id, " in-filled growth trend", "years",
              "measurements (y)", ' ', static_cast<int>(myr.size()), myr, iplot);
    });
  }
};

GapPage gap_series() {
  GapPage g;
  g.ya.assign(71, 1.0f);  // 1890..1960
  g.yb.assign(71, 0.9f);
  g.ya[20] = 3.2f;
  g.yb[30] = 8.0f;  // the trend does not enter the range
  return g;
}

TEST(Crnplt5, RunsRedrawnAndBoxed) {
  GapPage g = gap_series();
  g.myr = {1901, 1902, 1903, 1950};
  PlotRecorder rec;
  g.draw(rec);
  const auto lines = styled_lines(rec);
  // Two lines cover the whole series and its trend. Each of the two runs then adds five: series,
  // trend, left side, right side and top of the box. Run k, counted from 0, therefore starts at
  // index 2 + 5k.
  ASSERT_EQ(lines.size(), 2u + 2 * 5u);
  // Series thin and trend thick in the line colour.
  EXPECT_EQ(lines[0].col, 15);
  EXPECT_EQ(lines[0].width, 1);
  EXPECT_EQ(lines[1].col, 15);
  EXPECT_EQ(lines[1].width, 2);
  // First run: 1900..1904, series red, trend blue, both thick; the box.
  EXPECT_EQ(lines[2].x, (std::vector<double>{1900, 1901, 1902, 1903, 1904}));
  EXPECT_EQ(lines[2].col, 1);
  EXPECT_EQ(lines[2].width, 2);
  EXPECT_EQ(lines[3].col, 9);
  EXPECT_EQ(lines[3].width, 2);
  EXPECT_TRUE(test::rel_near(lines[3].y[0], 0.9, 1e-6));
  const double top = 3.5;  // 3.2 rounded up; the trend's 8.0 is not searched
  // The run 1901..1903 is widened by a year at each end so that it joins the known values, which
  // puts the sides of the box at 1900 and 1904.
  EXPECT_EQ(lines[4].x, (std::vector<double>{1900, 1900}));
  EXPECT_EQ(lines[4].y, (std::vector<double>{0, top}));
  EXPECT_EQ(lines[5].x, (std::vector<double>{1904, 1904}));
  EXPECT_EQ(lines[6].x.size(), 5u);
  EXPECT_EQ(lines[6].y, std::vector<double>(5, top));
  for (int k = 4; k <= 6; ++k) {
    EXPECT_EQ(lines[k].col, 15);
    EXPECT_EQ(lines[k].width, 1);
  }
  // Index 7 is 2 + 5, the first line of the second run. The lone year 1950 is widened to three
  // points.
  EXPECT_EQ(lines[7].x, (std::vector<double>{1949, 1950, 1951}));
  // One panel, from 0, x 1890..1970.
  EXPECT_EQ(rec.named("plssub")[0]->num, (std::vector<double>{1, 1}));
  EXPECT_EQ(rec.named("plvpor")[0]->num, (std::vector<double>{0.12, 0.95, 0.2, 0.8}));
  // The numbers are x minimum, x maximum, y minimum and y maximum. The last year, 1960, is moved
  // on to 1970, while the first year, 1890, stays where it is.
  EXPECT_EQ(rec.named("plwind")[0]->num, (std::vector<double>{1890, 1970, 0, top}));
  EXPECT_EQ(rec.named("pllab")[0]->text,
            (std::vector<std::string>{"years", "measurements (y)", "ab12 in-filled growth trend"}));
}

TEST(Crnplt5, NoRunsAndSingleYear) {
  GapPage g = gap_series();
  PlotRecorder rec;
  g.draw(rec);
  EXPECT_EQ(rec.named("plline").size(), 2u);
  g.myr = {1925};
  PlotRecorder rec2;
  g.draw(rec2);
  EXPECT_EQ(styled_lines(rec2)[2].x, (std::vector<double>{1924, 1925, 1926}));
}

TEST(Crnplt5, RunAtSeriesEndIsCutNotReadPast) {
  GapPage g = gap_series();
  // Widening these runs would ask for 1889 and 1961, which are elements -1 and 71 of a 71-element
  // series. The expected x values show each run cut at the series' own first or last year.
  g.myr = {1890, 1891, 1960};  // not inside the series: bad input
  PlotRecorder rec;
  g.draw(rec);
  const auto lines = styled_lines(rec);
  EXPECT_EQ(lines[2].x, (std::vector<double>{1890, 1891, 1892}));
  EXPECT_EQ(lines[7].x, (std::vector<double>{1959, 1960}));
}

TEST(Crnplt5, MenuTranscript) {
  GapPage g = gap_series();
  PlotRecorder rec;
  // This page has no z axis, so 18 is not on its menu. It must give the message and a second menu,
  // after which c ends the page.
  const std::string screen = g.draw(rec, "18\nc\n");
  const std::string box = box_of({
      "|************* plot options menu **************|",
      "| replot             [0]  minor ticks y   [11] |",
      "| background color   [1]  major ticks z   [12] |",
      "| frame color        [2]  minor ticks z   [13] |",
      "| text color         [3]  max. x          [14] |",
      "| line color         [4]  min. x          [15] |",
      "| fit  color         [5]  max. y          [16] |",
      "| line style         [6]  min. y          [17] |",
      "| curve width        [7]                  [  ] |",
      "| major ticks x      [8]                  [  ] |",
      "| minor ticks x      [9]                  [  ] |",
      "| major ticks y     [10]                  [  ] |",
      "|                                              |",
      "|            reset plot options  [99]          |",
      "|----------------------------------------------|",
      "|    [s]ave   <[c]ontinue>  [n]o more plots    |",
      "|______________________________________________|",
  });
  EXPECT_EQ(screen, box + "\n" + std::string(13, ' ') + "Unknown option re-enter a valid request\n" + box);
  EXPECT_EQ(g.iplot, 1);
  g.draw(rec, "n\n");
  EXPECT_EQ(g.iplot, 0);
  // A value other than 1 shows that c keeps the caller's number instead of setting the switch back
  // to 1.
  g.iplot = 3;
  // The answers pick the y maximum, type 2, ask for a redraw and continue.
  g.draw(rec, "16\n2\n0\nc\n");  // a typed top also sets the height of the boxes
  EXPECT_EQ(g.iplot, 3);
  // rec has been reused since the start of the test and still holds the earlier pages, so only the
  // last plwind call belongs to the redraw.
  EXPECT_EQ(rec.named("plwind").back()->num[3], 2);
}

// ------------------------------------------------------------ all-series page

// A store of series given by first year and values, with the data set's
// first year in row nc + 1.
void fill_store(const std::vector<std::pair<int, std::vector<float>>>& series) {
  tsi1.clear();
  tsi1.nc = static_cast<int>(series.size());
  // Start values outside the range of years used here. An empty list would carry them into the
  // table, so callers pass at least one series.
  int first = 99999, last = -99999;
  for (const auto& [a, v] : series) {
    first = std::min(first, a);
    last = std::max(last, a + static_cast<int>(v.size()) - 1);
  }
  // This needs a second pass because rows count from the earliest year of all series. With series
  // starting in 1652 and 1700, the first value of the second goes to row 1700 - 1652 + 1 = 49.
  for (int i = 1; i <= tsi1.nc; ++i) {
    const auto& [a, v] = series[i - 1];
    tsi1.itab(i, ify) = a;
    tsi1.itab(i, ily) = a + static_cast<int>(v.size()) - 1;
    for (std::size_t k = 0; k < v.size(); ++k) tsi1.x(a - first + 1 + static_cast<int>(k), i) = v[k];
  }
  tsi1.itab(tsi1.nc + 1, ify) = first;
  tsi1.itab(tsi1.nc + 1, ily) = last;
}

class Crnplt3 : public ::testing::Test {
 protected:
  // The page reads its data and file name from global blocks, so each test starts from cleared
  // blocks and a known store. The two series cover 1652..1751 and 1700..1990.
  void SetUp() override {
    icommands.clear();
    commands.clear();
    commands.fname = fixlen("siteA.txt", 60);
    fill_store({{1652, std::vector<float>(100, 1.5f)}, {1700, std::vector<float>(291, 0.7f)}});
    // The first mean value decides whether the mean line is drawn. The missing code here leaves
    // just the two series.
    tsi1.tsmean[0] = missing;
  }
  void TearDown() override {
    tsi1.clear();
    commands.clear();
    icommands.clear();
  }
  // Pads with blanks to n characters and would also cut a longer string, giving the fixed-width
  // form the file name is stored in.
  static std::string fixlen(const std::string& s, std::size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
  }
  std::string draw(PlotRecorder& rec, int apkind = 1, const std::string& answers = "c\n") {
    return record(rec, answers, [&] { crnplt3("  tree ring measurements", "years", "measurements (y)", apkind); });
  }
};

TEST_F(Crnplt3, SeriesOverTheirYearsWithoutMean) {
  PlotRecorder rec;
  draw(rec);
  const auto lines = styled_lines(rec);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x.front(), 1652);
  EXPECT_EQ(lines[0].x.back(), 1751);
  EXPECT_EQ(lines[1].x.front(), 1700);
  EXPECT_EQ(lines[1].x.back(), 1990);
  EXPECT_EQ(lines[1].col, 15);
  // All values above 0: the y axis starts at the smallest; x 1650..2000.
  const auto wind = rec.named("plwind")[0]->num;
  EXPECT_EQ(wind[0], 1650);
  EXPECT_EQ(wind[1], 2000);
  EXPECT_TRUE(test::rel_near(wind[2], 0.7, 1e-6));
  EXPECT_EQ(rec.named("pllab")[0]->text,
            (std::vector<std::string>{"years", "measurements (y)", "tree ring measurements"}));
  const auto name = rec.named("plmtex")[0];
  EXPECT_EQ(name->num, (std::vector<double>{3.5, 0.18, 0.0}));
  EXPECT_EQ(name->text[1], std::string(15, ' ') + "siteA.txt");  // 9 characters from position 16
}

TEST_F(Crnplt3, MeanLineAndMissingValues) {
  // Row 10 of the first series is the year 1661. The line count below stays at two series plus the
  // mean, so a missing value does not split its series into two lines.
  tsi1.x(10, 1) = missing;
  // 339 rows reach from 1652 to 1990. Row r is element r - 1, so the first mean is 1.001.
  for (int r = 1; r <= 339; ++r) tsi1.tsmean[r - 1] = 1.0f + 0.001f * static_cast<float>(r);
  PlotRecorder rec;
  draw(rec);
  const auto lines = styled_lines(rec);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(rec.named("plwind")[0]->num[2], 0);  // a missing code pulls the axis to 0
  EXPECT_EQ(lines[2].col, 1);
  EXPECT_EQ(lines[2].width, 2);
  EXPECT_EQ(lines[2].x.size(), 339u);
  EXPECT_EQ(lines[2].x.front(), 1652);
  EXPECT_TRUE(test::rel_near(lines[2].y[0], 1.001, 1e-6));
  tsi1.tsmean[0] = 0.0f;  // 0 or more draws the mean line
  PlotRecorder rec2;
  draw(rec2);
  EXPECT_EQ(rec2.named("plline").size(), 3u);
}

TEST_F(Crnplt3, NameFieldCentredUpToFirstBlank) {
  // The expected strings follow one rule: the name ends at its first blank and is preceded by (39
  // - length) / 2 blanks, rounded down. Ten characters get 14 and two get 18. A name longer than
  // 40 is cut to 40.
  struct Case { std::string fname, shown; } cases[] = {
      {"abcdefghij", std::string(14, ' ') + "abcdefghij"},
      {"my file.txt", std::string(18, ' ') + "my"},
      {std::string(45, 'q'), std::string(40, 'q')},
  };
  for (const auto& c : cases) {
    commands.fname = fixlen(c.fname, 60);
    PlotRecorder rec;
    draw(rec);
    EXPECT_EQ(rec.named("plmtex")[0]->text[1], c.shown) << c.fname;
  }
}

TEST_F(Crnplt3, AgeModeOnlyInRegionalCurveRuns) {
  fill_store({{31, std::vector<float>(50, 1.0f)}, {1, std::vector<float>(95, 2.0f)}});
  PlotRecorder calendar;
  draw(calendar, 5);
  EXPECT_EQ(calendar.named("plwind")[0]->num[0], 0);  // first age 1: rounded down to 0 anyway
  // The youngest age is now 12, so an axis rounded from the data starts at 10 and can be told
  // apart from one that is forced to 0.
  fill_store({{31, std::vector<float>(50, 1.0f)}, {12, std::vector<float>(95, 2.0f)}});
  PlotRecorder cal2;
  draw(cal2, 5);
  EXPECT_EQ(cal2.named("plwind")[0]->num[0], 10);
  // Kind 5 alone kept the calendar axis above. Only together with this setting does the axis start
  // at 0, and the lines still begin at their own first ages.
  icommands(4, 1) = -2;
  PlotRecorder age;
  draw(age, 5);
  EXPECT_EQ(age.named("plwind")[0]->num[0], 0);
  EXPECT_EQ(styled_lines(age)[0].x.front(), 31);
  // The second series ends at 12 + 95 - 1 = 106, which is rounded up to 110.
  EXPECT_EQ(age.named("plwind")[0]->num[1], 110);
}

TEST_F(Crnplt3, MenuTranscriptAndAnswers) {
  PlotRecorder rec;
  const std::string screen = draw(rec, 1, "n\n");
  // This menu is one column narrower than the gap page's, so the two texts cannot be shared.
  EXPECT_EQ(screen, box_of({
                        "|************* plot options menu *************|",
                        "| replot            [0]  minor ticks  y  [11] |",
                        "| background color  [1]  major ticks  z  [12] |",
                        "| frame color       [2]  minor ticks  z  [13] |",
                        "| text color        [3]  max. x          [14] |",
                        "| line color        [4]  min. x          [15] |",
                        "| curve  color      [5]  max. y          [16] |",
                        "| line style        [6]  min. y          [17] |",
                        "| curve width       [7]                  [  ] |",
                        "| major ticks  x    [8]                  [  ] |",
                        "| minor ticks  x    [9]                  [  ] |",
                        "| major ticks  y   [10]                  [  ] |",
                        "|                                             |",
                        "|           reset plot options  [99]          |",
                        "|---------------------------------------------|",
                        "|    [s]ave   <[c]ontinue>  [n]o more plots   |",
                        "|_____________________________________________|",
                    }));
  PlotRecorder rec2;
  const std::string s2 = draw(rec2, 1, "21\nc\n");
  EXPECT_NE(s2.find("Unknown option re-enter a valid request"), std::string::npos);
}

TEST_F(Crnplt3, EmptyStoreDrawsNothing) {
  // Discards the store made in SetUp. No answers are scripted because the page must return before
  // it prints a menu or reads one.
  tsi1.clear();
  PlotRecorder rec;
  EXPECT_EQ(draw(rec, 1, ""), "");
  EXPECT_TRUE(rec.calls.empty());
}

// ------------------------------------------------------------ weights page

std::string draw7(PlotRecorder& rec, int n, const std::string& answers = "c\n") {
  // Three flat curves at different heights. The y range expected in the tests reaches 1.5, well
  // above the largest value of 0.9, so it does not come from these numbers.
  std::vector<float> med(n, 0.9f), hinge(n, 0.6f), low(n, 0.2f);
  return record(rec, answers, [&] {
    crnplt7(med, hinge, low, n, 1900, "chron1.txt" + std::string(50, ' '), " Index Biweights",
            "years", "weights", ' ', 2);
  });
}

TEST(Crnplt7, CurvesTitleAndRange) {
  PlotRecorder rec;
  draw7(rec, 91);
  const auto lines = styled_lines(rec);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].col, 1);
  EXPECT_EQ(lines[0].width, 2);
  EXPECT_EQ(lines[1].col, 15);
  EXPECT_EQ(lines[1].width, 1);
  EXPECT_EQ(lines[2].col, 9);
  EXPECT_EQ(rec.named("pllab")[0]->text,
            (std::vector<std::string>{"years", "weights", "chron1.txt Index Biweights"}));
  // 0..1 lifted to 1.5 with ticks every 0.5; x 1900..2000.
  EXPECT_EQ(rec.named("plwind")[0]->num, (std::vector<double>{1900, 2000, 0, 1.5}));
  EXPECT_EQ(rec.named("plaxes")[0]->num[4], 0.5);
  EXPECT_EQ(rec.named("pladv").size(), 1u);  // the page starts with an advance
}

TEST(Crnplt7, ShortChronologyAndAnswers) {
  PlotRecorder rec;
  const std::string screen = draw7(rec, 1, "18\nn\n");
  // With one point the first and last years are both 1900, yet the x axis must still have a width,
  // here ten years.
  EXPECT_EQ(rec.named("plwind")[0]->num, (std::vector<double>{1900, 1910, 0, 1.5}));
  EXPECT_NE(screen.find(b15 + "|           reset plot options  [99]           |\n"), std::string::npos);
  EXPECT_NE(screen.find("\n" + std::string(13, ' ') + "Unknown option re-enter a valid request\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tobrik
