#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "detrend/curve.h"
#include "include/blocks.h"
#include "platform/channels.h"
#include "plots/crnplt1.h"
#include "series/tucson.h"
#include "plots/plplib.h"
#include "support/testutil.h"
#include "support/tucsonfile.h"

namespace tobrik {
namespace {

using Calls = std::vector<const PlotRecorder::Call*>;

// The arguments of one page call, with plain defaults.
struct Args {
  std::vector<float> a[6];
  std::vector<int> a7;
  int n = 0, iyr = 1652, psub = 1, pkind = 2;
  std::string name = "siteA.txt", title1 = " upper", title2 = " lower";
  std::string xlab = "years", ylab = "y label", zxlab = "years", zlab = "z label";
  std::vector<float> coef = std::vector<float>(7, 0.0f);
  int method = 0;
  int iplot = 1;
};

struct Drawn {
  PlotRecorder rec;
  std::string screen;
  // The calls of one panel: from its plvpor to the next plvpor or plend.
  std::vector<PlotRecorder::Call> panel(int k) const {
    std::vector<PlotRecorder::Call> out;
    int seen = -1;
    for (const auto& c : rec.calls) {
      if (c.fn == "plvpor") ++seen;
      if (c.fn == "plend") break;
      if (seen == k) out.push_back(c);
    }
    return out;
  }
  static std::vector<PlotRecorder::Call> only(const std::vector<PlotRecorder::Call>& v,
                                              const std::string& fn) {
    std::vector<PlotRecorder::Call> out;
    for (const auto& c : v)
      if (c.fn == fn) out.push_back(c);
    return out;
  }
  // The colour in force at each plline of a panel.
  static std::vector<int> line_colours(const std::vector<PlotRecorder::Call>& v) {
    std::vector<int> out;
    int col = -1;
    for (const auto& c : v) {
      if (c.fn == "plcol0") col = static_cast<int>(c.num[0]);
      if (c.fn == "plline") out.push_back(col);
    }
    return out;
  }
};

void draw(Args& g, Drawn& d, const std::string& answers = "c\n") {
  set_plot_backend(&d.rec);
  set_screen_device("null", false);
  {
    test::ScriptedConsole sc(answers);
    crnplt1(g.a[0], g.a[1], g.a[2], g.a[3], g.a[4], g.a[5], g.a7, g.n, g.iyr, g.psub, g.name,
            g.title1, g.title2, g.xlab, g.ylab, g.zxlab, g.zlab, g.pkind, ' ', g.iplot, 5000,
            g.coef, g.method);
    d.screen = sc.screen();
  }
  set_plot_backend(nullptr);
}

// n points of a + b*i (i from 0).
std::vector<float> ramp(int n, float a, float b) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = a + b * static_cast<float>(i);
  return v;
}

Args years_1652_1990(int pkind) {
  Args g;
  g.pkind = pkind;
  g.n = 1990 - 1652 + 1;
  for (auto& v : g.a) v = ramp(g.n, 1.0f, 0.0f);
  g.a7 = std::vector<int>(g.n, 5);
  return g;
}

const std::string b15(15, ' ');

TEST(Crnplt1, ChronologyPageWithDepthPanel) {
  Args g = years_1652_1990(3);
  g.a[0] = ramp(g.n, 0.5f, 0.002f);  // raw: 0.5 .. 1.176, mean 0.838
  g.a7 = std::vector<int>(g.n, 1);
  g.a7[100] = 37;
  Drawn d;
  draw(g, d);
  EXPECT_EQ(d.rec.named("plssub")[0]->num, (std::vector<double>{1, 3}));
  // x 1652..1990 becomes 1650..2000 (span 350: ticks every 50, 5 minor).
  const auto wind = d.rec.named("plwind");
  ASSERT_EQ(wind.size(), 3u);
  EXPECT_EQ(wind[0]->num[0], 1650);
  EXPECT_EQ(wind[0]->num[1], 2000);
  // Depth 1..37: top 40, the axis from 0 so that depth 1 stands clear of
  // the frame; span 40, ticks every 10 with 4 minor intervals.
  EXPECT_EQ(wind[2]->num[2], 0);
  EXPECT_EQ(wind[2]->num[3], 40);
  const auto axes = d.rec.named("plaxes");
  EXPECT_EQ(axes[0]->num[2], 50);
  EXPECT_EQ(axes[0]->num[3], 5);
  EXPECT_EQ(axes[2]->num[4], 10);
  EXPECT_EQ(axes[2]->num[5], 4);
  const auto vpor = d.rec.named("plvpor");
  EXPECT_EQ(vpor[0]->num, (std::vector<double>{0.1, 0.9, 0.1, 0.85}));
  EXPECT_EQ(vpor[1]->num, (std::vector<double>{0.1, 0.9, 0.1, 0.85}));
  EXPECT_EQ(vpor[2]->num, (std::vector<double>{0.1, 0.9, 0.2, 0.9}));
  const auto lab = d.rec.named("pllab");
  EXPECT_EQ(lab[0]->text, (std::vector<std::string>{"", "y label", "siteA.txt upper"}));
  EXPECT_EQ(lab[1]->text, (std::vector<std::string>{"", "z label", "siteA.txt lower"}));
  EXPECT_EQ(lab[2]->text, (std::vector<std::string>{"years", "samples (z2)", ""}));
  // Upper reference line at the chronology's mean (psub 1), lower at 1.0.
  const auto up = Drawn::only(d.panel(0), "plline");
  ASSERT_EQ(up.size(), 3u);
  const double mean = 0.5 + 0.002 * (g.n - 1) / 2.0;
  EXPECT_TRUE(test::rel_near(up[2].y[0], mean, 1e-5));
  EXPECT_EQ(Drawn::only(d.panel(1), "plline")[2].y[0], 1.0);
  EXPECT_EQ(Drawn::line_colours(d.panel(0)), (std::vector<int>{15, 1, 15}));
  // The box of this kind carries the sample-depth lines.
  EXPECT_NE(d.screen.find(b15 + "| major ticks y     [10]  symbol color    [21] |\n" + b15 +
                          "| sample depth plot       max z2          [22] |\n" + b15 +
                          "|                         min z2          [23] |\n" + b15 +
                          "|                                              |\n"),
            std::string::npos);

  g.psub = 2;
  g.a7[100] = 120;  // top 150
  Drawn d2;
  draw(g, d2);
  EXPECT_EQ(Drawn::only(d2.panel(0), "plline")[2].y[0], 1.0);
  EXPECT_EQ(d2.rec.named("plwind")[2]->num[3], 150);

  // Years without series (depth 0): the axis starts a twentieth of the
  // range below them, 0..40 becoming -2..40 (span 42: ticks every 10).
  g.a7[100] = 37;
  g.a7[5] = 0;
  Drawn d3;
  draw(g, d3);
  EXPECT_EQ(d3.rec.named("plwind")[2]->num[2], -2);
  EXPECT_EQ(d3.rec.named("plwind")[2]->num[3], 40);
  EXPECT_EQ(d3.rec.named("plaxes")[2]->num[4], 10);
}

TEST(Crnplt1, BoxTranscriptAndMenuAnswers) {
  // The depth axis of an earlier chronology page (1 to 40) stays in the
  // page's storage.
  Args depth = years_1652_1990(3);
  depth.a7[0] = 37;
  depth.a7[1] = 1;
  Drawn d0;
  draw(depth, d0);
  Args g = years_1652_1990(2);
  Drawn d;
  draw(g, d, "22\n77\n23\nx\n5\n3\n44\nn\n");
  const std::string box =
      "\n\n" + b15 + "|************* plot options menu **************|\n" + b15 +
      "| replot             [0]  minor ticks y   [11] |\n" + b15 +
      "| background color   [1]  major ticks z   [12] |\n" + b15 +
      "| frame color        [2]  minor ticks z   [13] |\n" + b15 +
      "| text color         [3]  max. x          [14] |\n" + b15 +
      "| line color         [4]  min. x          [15] |\n" + b15 +
      "| curve  color       [5]  max. y          [16] |\n" + b15 +
      "| line style         [6]  min. y          [17] |\n" + b15 +
      "| curve width        [7]  max. z          [18] |\n" + b15 +
      "| major ticks x      [8]  min. z          [19] |\n" + b15 +
      "| minor ticks x      [9]  symbol type     [20] |\n" + b15 +
      "| major ticks y     [10]  symbol color    [21] |\n" + b15 +
      "|                                              |\n" + b15 +
      "|              reset options  [99]             |\n" + b15 +
      "|----------------------------------------------|\n" + b15 +
      "|    [s]ave   <[c]ontinue>  [n]o more plots    |\n" + b15 +
      "|______________________________________________|\n\n" + b15 + " enter option number > ";
  const std::string to = std::string(13, ' ') + "to > ";
  // 22 and 23 are accepted on every kind (the depth axis of a kind-2 page
  // is not drawn, so the change is invisible); 44 is unknown.
  std::string table = "\n";
  for (const char* l : {"color table ______________________________________________",
                        "white(0) red(1)  yellow(2)  green(3)  aquamarine(4) pink(5) ",
                        "wheat(6)  grey(7)  browm(8)  blue(9)  blueviolet(10)",
                        "cyan(11)  turquoise(12)  magenta(13)  salmon(14)  black(15)",
                        "___________________________________________________________"})
    table += std::string(13, ' ') + l + "\n";
  table += "\n";
  EXPECT_EQ(d.screen, box + "\n" + b15 + "change z2 axis max value from:   40.000\n" + to + box +
                          "\n" + b15 + "change z2 axis min. value from:    0.000\n" + to +
                          box + table + std::string(13, ' ') + "select new curve color: [0-15] : " +
                          box + "\n" + std::string(13, ' ') +
                          "unknown option re-enter a valid request\n" + box);
  EXPECT_EQ(g.iplot, 0);
  EXPECT_EQ(d.rec.named("plinit").size(), 1u);  // no redraw asked for
}

TEST(Crnplt1, KindTwoWithoutLowerValuesDrawsOnlyAxes) {
  Args g = years_1652_1990(2);
  g.a[3] = std::vector<float>(g.n, 0.0f);
  Drawn d;
  draw(g, d);
  EXPECT_EQ(Drawn::only(d.panel(1), "plaxes").size(), 1u);
  EXPECT_TRUE(Drawn::only(d.panel(1), "plline").empty());
  EXPECT_EQ(Drawn::only(d.panel(0), "plline").size(), 2u);
  EXPECT_EQ(g.iplot, 1);  // "c" leaves the switch
}

TEST(Crnplt1, OutlierCountPageEndsWithZeroLine) {
  Args g = years_1652_1990(7);
  g.a[0] = std::vector<float>(g.n, -2.0f);
  g.a[1] = std::vector<float>(g.n, 3.0f);
  g.a[3] = std::vector<float>(g.n, -0.25f);
  g.a[4] = std::vector<float>(g.n, 0.5f);
  // An earlier page of this routine left a reference level of 1.0 behind.
  Args earlier = years_1652_1990(6);
  Drawn d0;
  draw(earlier, d0);
  Drawn d;
  draw(g, d);
  const auto lower = d.panel(1);
  const auto lines = Drawn::only(lower, "plline");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].y, std::vector<double>(g.n, 0.0));
  EXPECT_EQ(Drawn::line_colours(lower), (std::vector<int>{9, 1, 15}));
  // Thick curves at width 1 on this page.
  for (const auto& c : Drawn::only(lower, "plwidth")) EXPECT_EQ(c.num[0], 1);
  EXPECT_EQ(d.rec.named("plwind")[1]->num[2], -0.25);
  EXPECT_EQ(d.rec.named("plwind")[1]->num[3], 0.5);  // 0.5 lies on a half step
}

TEST(Crnplt1, CurvePageLowerRangeTakesUpperMaximumAtOne) {
  Args g = years_1652_1990(1);
  g.a[0] = ramp(g.n, 0.3f, 0.0f);
  g.a[0][7] = 2.3f;
  g.a[3] = std::vector<float>(g.n, 1.0f);
  g.a[4] = std::vector<float>(g.n, 1.0f);
  g.a[5][0] = -999.0f;
  Drawn d;
  draw(g, d);
  // 2.3 rounds to 2.5 on both axes (1.0 alone would give 1.5).
  EXPECT_EQ(d.rec.named("plwind")[0]->num[3], 2.5);
  EXPECT_EQ(d.rec.named("plwind")[1]->num[3], 2.5);
}

TEST(Crnplt1, FlatEndogenousOutliersGetReferenceLine) {
  Args g = years_1652_1990(8);
  g.a[4] = std::vector<float>(g.n, 1.0f);
  Drawn d;
  draw(g, d);
  // z range 0 to 2 before the tick rounding (2.0 gains half a step).
  EXPECT_EQ(d.rec.named("plwind")[1]->num[2], 0);
  EXPECT_EQ(d.rec.named("plwind")[1]->num[3], 2.5);
  const auto lower = d.panel(1);
  EXPECT_EQ(Drawn::line_colours(lower), (std::vector<int>{15, 1, 9}));
  EXPECT_EQ(Drawn::only(lower, "plline")[2].y[0], 1.0);
  g.a[4][3] = 1.2f;
  Drawn d2;
  draw(g, d2);
  EXPECT_EQ(Drawn::only(d2.panel(1), "plline").size(), 2u);
  EXPECT_EQ(Drawn::line_colours(d2.panel(0)), (std::vector<int>{15, 1, 9}));
}

TEST(Crnplt1, BootstrapBandReferenceLines) {
  Args g = years_1652_1990(9);
  g.a[0] = ramp(g.n, 0.8f, 0.001f);
  g.a[1] = ramp(g.n, 0.6f, 0.001f);
  g.a[2] = ramp(g.n, 1.0f, 0.001f);
  g.a[3] = std::vector<float>(g.n, 0.9f);
  Drawn d;
  draw(g, d);
  const auto up = d.panel(0);
  EXPECT_EQ(Drawn::line_colours(up), (std::vector<int>{1, 1, 15, 9}));
  const double mean = 0.8 + 0.001 * (g.n - 1) / 2.0;
  EXPECT_TRUE(test::rel_near(Drawn::only(up, "plline")[3].y[0], mean, 1e-5));
  EXPECT_TRUE(test::rel_near(Drawn::only(d.panel(1), "plline")[3].y[0], 0.9, 1e-5));
  // Both panels from 0 to the upper limit's maximum (1.338, rounded to 1.5).
  EXPECT_EQ(d.rec.named("plwind")[0]->num[3], 1.5);
  EXPECT_EQ(d.rec.named("plwind")[1]->num[3], 1.5);
  g.psub = 2;
  Drawn d2;
  draw(g, d2);
  EXPECT_EQ(Drawn::only(d2.panel(0), "plline")[3].y[0], 1.0);
}

TEST(Crnplt1, UnfittedSplineDrawnAsItsInput) {
  Args g = years_1652_1990(9);
  g.a[0] = ramp(g.n, 0.8f, 0.001f);
  g.a[3][0] = -9998.0f;  // spline of the chronology: too short
  Drawn d;
  draw(g, d);
  const auto lines = Drawn::only(d.panel(1), "plline");
  EXPECT_TRUE(test::rel_near(lines[2].y[0], 0.8, 1e-6));
  EXPECT_TRUE(test::rel_near(lines[2].y[100], 0.9, 1e-5));

  Args h = years_1652_1990(3);
  h.a[0] = ramp(h.n, 0.5f, 0.002f);
  h.a[1][0] = -9999.0f;
  Drawn e;
  draw(h, e);
  const auto up = Drawn::only(e.panel(0), "plline");
  EXPECT_EQ(up[1].y, up[0].y);
}

TEST(Crnplt1, RunningRbarWithErrorBars) {
  Args g;
  g.pkind = 5;
  g.n = 3;
  g.a[0] = {0.3f, 0.4f, 0.5f};        // rbar
  g.a[1] = {1725, 1775, 1825};         // window years
  g.a[3] = {0.80f, 0.85f, 0.9f};       // EPS
  g.a[4] = {0.05f, 0.025f, 0.1f};      // standard error of rbar
  Drawn d;
  draw(g, d);
  const auto up = d.panel(0);
  const auto bars = Drawn::only(up, "plerry");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].x, (std::vector<double>{1725, 1775, 1825}));
  EXPECT_TRUE(test::rel_near(bars[0].y[0], 0.2, 1e-6));
  EXPECT_TRUE(test::rel_near(bars[0].y2[2], 0.7, 1e-6));
  EXPECT_EQ(Drawn::only(up, "plpoin")[0].num[1], 20);
  // Fixed range 0 to 0.9 becomes 0 to 1.0 with ticks every 0.5; x 1720..1830.
  const auto wind = d.rec.named("plwind");
  EXPECT_EQ(wind[0]->num, (std::vector<double>{1720, 1830, 0, 1.0}));
  EXPECT_EQ(d.rec.named("plaxes")[0]->num[4], 0.5);
  const auto lower = Drawn::only(d.panel(1), "plline");
  EXPECT_TRUE(test::rel_near(lower.back().y[0], 0.85, 1e-6));
  EXPECT_EQ(Drawn::line_colours(d.panel(1)), (std::vector<int>{15, 1}));
}

// The fitted-curve name and description lines of the curve page.
TEST(Crnplt1, CurveDescriptions) {
  struct Case {
    int method;
    std::vector<float> coef;
    int ipass, param;
    int method_after;
    std::string name;
    std::vector<std::string> lines;  // description texts after the name
  } cases[] = {
      // A negative exponential without a rate is a line (the caller learns so).
      {2, {0.5f, 0.0f, 0.03f, 0, 0.7f, 0, 0}, 1, 0, 4, "linear regression curve",
       {"f(t)=c*t+k", "c=0.03   k=0.7"}},
      // (7) of a line that went negative holds its code.
      {4, {0.0f, 0.0f, 0.002f, 0, 0.85f, 0, 5}, 1, 0, 4, "linear regression curve",
       {"f(t)=c*t+k", "c=0.002   k=0.85"}},
      // (6) and (7) of a negative exponential hold the search iterations and
      // the sum of the fitted values: neither is shown.
      {1, {1.5f, 0.02f, 0.0f, 0, 0.4f, 20, 365.2f}, 1, 0, 1, "negative exponential curve",
       {"f(t)=a*exp(-b*t)+k", "a=1.5   b=0.02   k=0.4"}},
      {3, {0.75f, 0.0125f, 0.0f, 0, -0.1f, 0, 0}, 1, 0, 3, "negative exponential curve",
       {"f(t)=a*exp(-b*t)+k", "a=0.75   b=0.0125   k=-0.1"}},
      {6, {0, 0, 0, 0, 1.234567f, 0, 0}, 1, 0, 6, "horizontal mean curve", {"f(t)=k", "k=1.234567"}},
      // The drawn curve (1.0 everywhere) is the one that decays: c < 0.
      {7, {2.0f, 0.5f, 0.1f, 0, 0.3f, 12.6f, 7}, 1, 0, 7, "hugershoff curve",
       {"f(t)=a*(t+p)**b*exp(c*(t+p))+k", "a=2   b=0.5   c=-0.1   k=0.3   p=12.6"}},
      {8, {0.002f, 1.0f, 0.04f, 0, 0.9f, 3.9f, 8}, 1, 0, 8, "general exponential curve",
       {"f(t)=a*(t+p)*exp(c*(t+p))+k", "a=0.002   c=-0.04   k=0.9   p=3.9"}},
      {-20, {0, 0, 0, 0, 0, 0, -20}, 1, 0, -20, "cubic smoothing spline",
       {"  20 yr. low-pass filter "}},
      {32, {0, 0, 0, 0, 0, 0, 32}, 1, 0, 32, "cubic smoothing spline", {"  32 yr. low-pass filter "}},
      {-3, {0, 0, 0, 0, 0, 0, 9}, 1, 0, -3, "median filter sharpener", {"   9 yr. median filter   "}},
      {-4, {0, 0, 0, 0, 0, 0, 50}, 1, 0, -4, "lowess robust smoother", {"  50 yr. lowess smooth   "}},
      {-5, {0, 0, 0, 0, 7.6f, 0, 0}, 1, 0, -5, "friedman super smoother", {"       alpha = 7         "}},
      {-6, {0, 0, 0, 0, 0, 0, 0}, 2, 64, -6, "age dependent spline", {"initial spline:    64    "}},
      {-6, {0, 0, 0, 0, 0, 0, 0}, 0, 64, -6, "age dependent spline", {std::string(25, ' ')}},
      {-2, {0, 0, 0, 0, 0, 0, 0}, 1, 0, -2, "rcs growth curve", {std::string(25, ' ')}},
      {-1, {0, 0, 0, 0, 0, 0, 11}, 1, 0, -1, "", {"  11                     "}},
      {-1, {0, 0, 0, 0, 0, 0, 1}, 1, 0, -1, "", {"   1                     "}},
      {0, {0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method);
    icommands.clear();
    icommands.ipass = c.ipass;
    icommands(5, 2) = c.param;
    Args g = years_1652_1990(1);
    g.a[5][0] = -999.0f;
    g.method = c.method;
    g.coef = c.coef;
    Drawn d;
    draw(g, d);
    EXPECT_EQ(g.method, c.method_after);
    std::vector<std::string> texts;
    for (const auto* m : d.rec.named("plmtex")) texts.push_back(m->text[1]);
    std::vector<std::string> want;
    if (!c.name.empty()) want.push_back(c.name);
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(texts, want);
  }
  icommands.clear();
}

// Every series of co021 fitted by the negative exponential (2), a line (4),
// the Hugershoff (7) and the general exponential (8) curve: the equation
// and parameters the page shows, evaluated here from the families'
// definitions, give back the curve it draws. (co021 series 641114 by code 2
// was described as a rising curve while the drawn one decays.)
TEST(Crnplt1, CurveDescriptionGivesTheDrawnCurve) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl");
  const auto store = test::read_tucson(rwl + "/co021.rwl");
  ASSERT_GT(store.size(), 20u);

  const std::map<int, std::string> formula = {
      {1, "f(t)=a*exp(-b*t)+k"}, {2, "f(t)=a*exp(-b*t)+k"}, {4, "f(t)=c*t+k"}, {5, "f(t)=c*t+k"},
      {6, "f(t)=k"}, {7, "f(t)=a*(t+p)**b*exp(c*(t+p))+k"}, {8, "f(t)=a*(t+p)*exp(c*(t+p))+k"}};
  int rising = 0, falling = 0, checked = 0;
  for (int code : {2, 4, 7, 8}) {
    for (const test::TucsonSeries& sr : store) {
      SCOPED_TRACE(testing::Message() << "code " << code << " series " << sr.name);
      const int n0 = static_cast<int>(sr.v.size());
      std::vector<float> y = sr.v, crv(maxlen), w1(maxlen), w2(maxlen);
      std::vector<float> coef(7);
      int n = n0, option = code, param = 0;
      detrend1(y.data(), crv.data(), w1.data(), w2.data(), n, n, coef.data(), option, maxlen, maxser, param, code);
      Args g;
      g.pkind = 1;
      g.n = n;
      g.a[0] = y;
      g.a[1].assign(crv.begin(), crv.begin() + n);
      g.a[5] = {-999.0f};
      g.coef = coef;
      g.method = option;
      Drawn d;
      draw(g, d);
      const auto up = d.panel(0);
      const auto lines = Drawn::only(up, "plline");
      const auto texts = Drawn::only(up, "plmtex");
      ASSERT_EQ(lines.size(), 2u);
      ASSERT_EQ(texts.size(), 3u);  // name, equation, parameters
      ASSERT_TRUE(formula.count(g.method));
      EXPECT_EQ(texts[1].text[1], formula.at(g.method));
      std::map<std::string, double> par;
      std::istringstream in(texts[2].text[1]);
      for (std::string item; in >> item;)
        par[item.substr(0, item.find('='))] = std::stod(item.substr(item.find('=') + 1));
      const std::vector<double>& drawn = lines[1].y;
      double top = 0;
      for (double v : drawn) top = std::max(top, std::fabs(v));
      for (int t = 1; t <= n; ++t) {
        double f = par["k"];
        const double u = t + par["p"];
        switch (g.method) {
          case 1: case 2: f += par["a"] * std::exp(-par["b"] * t); break;
          case 4: case 5: f += par["c"] * t; break;
          case 7: f += par["a"] * std::pow(u, par["b"]) * std::exp(par["c"] * u); break;
          case 8: f += par["a"] * u * std::exp(par["c"] * u); break;
          default: break;
        }
        // Seven significant digits a parameter: within 1 % of the curve's size.
        ASSERT_NEAR(f, drawn[t - 1], 0.01 * top) << "t = " << t << ", " << texts[2].text[1];
      }
      if (g.method == 7 || g.method == 8) (par["c"] > 0 ? rising : falling)++;
      ++checked;
    }
  }
  EXPECT_GT(rising, 0);  // both signs of the rate c were met
  EXPECT_GT(falling, 0);
  EXPECT_EQ(checked, 4 * static_cast<int>(store.size()));
}

TEST(Crnplt1, CurvePageFirstFitAndIndices) {
  Args g = years_1652_1990(1);
  g.method = 7;
  g.coef = {2.0f, 0.5f, 0.1f, 0, 0.3f, 0, 7};
  g.a[5] = ramp(g.n, 1.1f, 0.0f);  // a first linearized fit
  g.a[4] = ramp(g.n, 1.0f, 0.0f);
  Drawn d;
  draw(g, d);
  const auto up = d.panel(0);
  EXPECT_EQ(Drawn::line_colours(up), (std::vector<int>{15, 9, 1}));
  const auto mt = Drawn::only(up, "plmtex");
  ASSERT_GE(mt.size(), 2u);
  EXPECT_EQ(mt[0].text[1], "first linearized fit");
  EXPECT_EQ(mt[0].num, (std::vector<double>{-0.01, 0.05, 0.0}));
  EXPECT_EQ(mt[1].text[1], "final non-linear fit");
  EXPECT_EQ(mt[1].num, (std::vector<double>{-1.35, 0.05, 0.0}));
  EXPECT_EQ(Drawn::line_colours(d.panel(1)), (std::vector<int>{15, 1, 15}));

  g.a[4][0] = 0.0f;  // no indices: only the line at 1.0
  Drawn d2;
  draw(g, d2);
  const auto lower = Drawn::only(d2.panel(1), "plline");
  ASSERT_EQ(lower.size(), 1u);
  EXPECT_EQ(lower[0].y[0], 1.0);
}

TEST(Crnplt1, TitlesAndLabels) {
  Args g = years_1652_1990(2);
  g.name = "ab12    ";
  g.title1 = std::string(100, 'x');
  g.ylab = "   y with blanks";
  g.zxlab = std::string(70, 'z');
  Drawn d;
  draw(g, d);
  const auto lab = d.rec.named("pllab");
  EXPECT_EQ(lab[0]->text[2], "ab12" + std::string(87, 'x'));  // 91 characters kept
  EXPECT_EQ(lab[0]->text[1], "y with blanks");
  EXPECT_EQ(lab[1]->text[0], std::string(50, 'z'));
}

TEST(Crnplt1, UnknownKindGoesStraightToMenu) {
  Args g = years_1652_1990(12);
  Drawn d;
  draw(g, d, "0\nc\n");
  EXPECT_TRUE(d.rec.calls.empty());
  EXPECT_NE(d.screen.find("enter option number > "), std::string::npos);
}

TEST(Crnplt1, ShortArraysAndNoPoints) {
  Args g;
  g.pkind = 3;
  g.n = 40;
  g.a[0] = ramp(10, 1.0f, 0.0f);  // shorter than n: the rest reads as 0
  Drawn d;
  draw(g, d);
  EXPECT_EQ(d.rec.named("plline")[0]->y.size(), 40u);
  g.n = 0;
  Drawn e;
  draw(g, e, "");
  EXPECT_TRUE(e.rec.calls.empty());
}

}  // namespace
}  // namespace tobrik
