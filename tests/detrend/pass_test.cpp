// The detrending pass: window conversions, the fit table, indices against R,
// curve files per save format, the first-differences shift, and the refit
// dialogue as console transcripts (pages on the recording backend).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "detrend/detrend.h"
#include "detrend/refit.h"
#include "fixture_store.h"
#include "plots/plplib.h"

namespace tobrik {
namespace {

using test::rel_near;

// R (tests/ref/make_transform_refs.R): series B, its line, ratios and rescaled
// differences.
const std::vector<float> B = {3.214f, 2.987f, 3.105f, 2.801f, 2.655f, 2.902f, 2.433f, 2.518f, 2.276f, 2.390f,
                              2.104f, 2.231f, 1.987f, 2.045f, 1.876f, 1.932f, 1.754f, 1.811f, 1.689f, 1.602f};
const double ratios[] = {1.039461, 0.992273, 1.060257, 0.983908, 0.960187, 1.081479, 0.935180,
                         0.999241, 0.933480, 1.014232, 0.924942, 1.017322, 0.941132, 1.007606,
                         0.963119, 1.035307, 0.982970, 1.063627, 1.041989, 1.040791};
const double differences[] = {1.052036, 0.991181, 1.074845, 0.981735, 0.954811, 1.092511, 0.930284,
                              1.000124, 0.932986, 1.014974, 0.929404, 1.016838, 0.948862, 1.007392,
                              0.970832, 1.028525, 0.988195, 1.046306, 1.029435, 1.027226};

struct PassRun {
  std::string screen;
  std::string stop_text;  // set when the pass stopped the program
  bool file_only = false;  // the stop ends the data file only
};

void set_pass_options(int option, int param = 0, int o17 = 1, int o18 = 0, int o19 = 0) {
  icommands.clear();
  commands.clear();
  commands.fname = std::string("site.rwl") + std::string(52, ' ');
  icommands(4, 1) = option;
  icommands(4, 2) = param;
  icommands(6, 1) = 1;
  icommands(8, 1) = 1;
  icommands(12, 1) = 2;
  icommands(17, 1) = o17;
  icommands(18, 1) = o18;
  icommands(19, 1) = o19;
  icommands.ipass = 1;
}

PassRun run_pass(const std::string& answers) {
  static float crv[maxlen], copy[maxlen], smooth[maxlen], work[maxlen], first[maxlen], coef[7];
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  PassRun r;
  test::open_report();
  try {
    detrend(crv, copy, smooth, work, first, coef, nullptr, stats);
  } catch (const ProgramStop& s) {
    r.stop_text = s.text;
    r.file_only = s.file_only;
  }
  channels().close(logunits.luout);
  set_plot_backend(nullptr);
  r.screen = sc.screen();
  return r;
}

std::vector<float> line_series(int n, float a, float b) {
  std::vector<float> v;
  for (int t = 1; t <= n; ++t) v.push_back(a + b * static_cast<float>(t));
  return v;
}

// Positions of the texts in the screen, in order; -1 when one is missing.
bool in_order(const std::string& screen, std::initializer_list<std::string> texts) {
  std::size_t at = 0;
  for (const auto& t : texts) {
    at = screen.find(t, at);
    if (at == std::string::npos) {
      ADD_FAILURE() << "missing in order: " << t;
      return false;
    }
    at += t.size();
  }
  return true;
}

TEST(PassWindow, Conversions) {
  const struct {
    int option, window, n, expected;
  } cases[] = {
      {-3, -30, 101, 29},   // int(0.30 x 101) = 30, even: 29
      {-3, -50, 101, 49},   // int(50.5) = 50: 49
      {-4, -30, 101, 30},   // LOWESS keeps an even window
      {-4, 500, 300, 300},  // capped at n
      {-3, 40, 25, 25},     // capped, odd
      {-3, 20, 101, 19},
      {-30, -27, 200, 54},  // relative splines convert their parameter the same way (the spline takes its period from the code)
      {4, -30, 101, -30},   // parametric curves take no window
      {-5, 7, 50, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(pass_window(c.option, c.window, c.n), c.expected) << c.option << " " << c.window;
}

TEST(PassWindow, NYearBlocks) {
  const int n[] = {1, 200, 201, 400, 401, 800, 801, 1600, 1601, 2000, 2001};
  const int blk[] = {5, 5, 10, 10, 20, 20, 40, 40, 50, 50, 100};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(nyear_block(n[i]), blk[i]) << n[i];
}

TEST(Pass, RatiosAndDifferencesAgainstR) {
  test::TempDir d;
  for (int mode : {1, 2}) {
    set_pass_options(4);
    icommands(8, 1) = mode;
    test::put_store({{"B", 1901, B}});
    run_pass("");
    const auto v = test::series_values(1);
    for (std::size_t k = 0; k < B.size(); ++k)
      EXPECT_TRUE(rel_near(v[k], mode == 1 ? ratios[k] : differences[k], 2e-6)) << mode << " " << k;
    EXPECT_EQ(tsi1.itab(1, idt), 4);
  }
}

TEST(Pass, StraightLineGivesUnitIndicesAndItsCurve) {
  test::TempDir d;
  // Format 5: blank-separated year-by-series columns of the curve.
  set_pass_options(4, 0, 1, 5);
  test::put_store({{"line", 1901, line_series(30, 2.5f, -0.03f)}});
  const PassRun r = run_pass("");
  for (float v : test::series_values(1)) EXPECT_NEAR(v, 1.0f, 5e-6);
  EXPECT_NE(r.screen.find(" first detrending of individual tree-ring series"), std::string::npos);
  const auto crv = test::read_lines("site.rwl_crv1.txt");
  ASSERT_EQ(crv.size(), 31u);  // a heading line and 30 years
  EXPECT_NE(crv[1].find("2.4700"), std::string::npos) << crv[1];
  EXPECT_NE(crv[30].find("1.6000"), std::string::npos) << crv[30];
}

TEST(Pass, CurveFileHeaderLinesInTheTucsonFormats) {
  test::TempDir d;
  for (int fmt : {1, 2, 3, 6}) {
    set_pass_options(6, 0, 1, fmt);
    commands.hdrline = {std::string(85, 'a'), std::string(85, 'b'), std::string(85, 'c')};
    icommands.ipass = 2;
    icommands(5, 1) = 6;
    test::put_store({{"s1", 1901, B}, {"s2", 1905, line_series(12, 1.0f, 0.01f)}});
    run_pass("");
    const auto crv = test::read_lines("site.rwl_crv2.txt");
    ASSERT_GE(crv.size(), 3u);
    if (fmt <= 3) {
      EXPECT_EQ(crv[0].substr(79, 6), " crv2 ") << fmt;
      EXPECT_EQ(crv[2].substr(0, 79), std::string(79, 'c')) << fmt;
      EXPECT_EQ(commands.hdrline[1].substr(79, 6), " crv2 ");
    } else {
      EXPECT_EQ(crv[0].find("aaaa"), std::string::npos);
    }
  }
  // Without saving and without the curves page no curve file is written.
  set_pass_options(6);
  test::put_store({{"s1", 1901, B}});
  run_pass("");
  EXPECT_FALSE(std::filesystem::exists("site.rwl_crv1.txt"));
}

TEST(Pass, FirstDifferencesStartOneYearLater) {
  test::TempDir d;
  for (int pass : {1, 2}) {
    set_pass_options(pass == 1 ? -1 : 6);
    icommands(5, 1) = -1;
    icommands.ipass = pass;
    test::put_store({{"s1", 1901, B}, {"s2", 1905, std::vector<float>(B.begin(), B.begin() + 16)}});
    const PassRun r = run_pass("");
    EXPECT_EQ(tsi1.itab(3, ify), 1902) << pass;
    EXPECT_EQ(tsi1.itab(1, ify), 1902);
    EXPECT_EQ(tsi1.itab(2, ify), 1906);
    EXPECT_EQ(tsi1.itab(1, idt), -1);
    // Row 1 is 1902 again; the row after the last year is empty.
    EXPECT_NE(tsi1.x(1, 1), missing);
    EXPECT_EQ(tsi1.x(4, 2), missing);
    EXPECT_NE(tsi1.x(5, 2), missing);
    EXPECT_EQ(tsi1.x(20, 1), missing);
    // Centred differences: mean 1 over the 19 values.
    double s = 0;
    for (float v : test::series_values(1)) s += v;
    EXPECT_NEAR(s / 19.0, 1.0, 1e-5);
    EXPECT_NE(r.screen.find(pass == 1 ? " first detrending" : " second detrending"), std::string::npos);
  }
}

TEST(Pass, FitTableRowsByFamily) {
  test::TempDir d;
  const std::vector<float> y200 = [] {
    std::vector<float> v;
    for (int t = 1; t <= 200; ++t) v.push_back(2.0f + 0.5f * static_cast<float>((t * 37) % 11) / 11.0f);
    return v;
  }();
  const struct {
    int option, param;
    std::string row;  // from column 17, after the number and identifier (mean of 6: python3)
  } cases[] = {
      {-3, -30, "  -3   59           median filter curve and window width"},
      {-4, 25, "  -4   25           lowess robust curve and window width"},
      {-5, 3, "  -5    3           friedman super smoother curve and alpha"},
      {30, 0, "   30   30         smoothing spline curve and window width"},
      {-27, 0, "  -27   54         smoothing spline curve and window width"},
      {6, 0, "      6     0.000000    0.000000    0.000000    2.227727       0"},
  };
  for (const auto& c : cases) {
    set_pass_options(c.option, c.param, 2);
    test::put_store({{"ab1", 1801, y200}});
    run_pass("");
    const auto out = test::read_lines("out.txt");
    const auto h = std::find(out.begin(), out.end(),
                             " series   ident     option       a           b           c           d          p");
    ASSERT_NE(h, out.end()) << c.option;
    EXPECT_EQ(*(h + 1), "     1   ab1     " + c.row) << c.option;
  }
  // Option 1 on 19 values falls back to the line: the failure line, then
  // the row of option 4.
  set_pass_options(1, 0, 2);
  test::put_store({{"short", 1801, std::vector<float>(B.begin(), B.begin() + 19)}});
  run_pass("");
  const auto out = test::read_lines("out.txt");
  const auto h = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.find("-->") != l.npos; });
  ASSERT_NE(h, out.end());
  EXPECT_EQ(*h, "     1   short         1   --> curve fit option failed and changed to:     4");
  EXPECT_EQ((h + 1)->substr(0, 24), "     1   short         4");
}

TEST(Pass, HeadingRepeats) {
  test::TempDir d;
  for (int level : {2, 4}) {
    set_pass_options(6, 0, level);
    std::vector<test::SeriesSpec> ss;
    for (int i = 1; i <= 21; ++i) ss.push_back({"s" + std::to_string(i), 1901, B});
    test::put_store(ss);
    run_pass("");
    const auto out = test::read_lines("out.txt");
    const int headings = static_cast<int>(std::count(
        out.begin(), out.end(), " series   ident     option       a           b           c           d          p"));
    EXPECT_EQ(headings, level == 2 ? 2 : 21) << level;
  }
}

TEST(Refit, ChangeQuestionAnswers) {
  test::TempDir d;
  set_pass_options(6);
  icommands(7, 1) = 2;  // interactive
  test::put_store({{"s1", 1901, B}, {"s2", 1901, B}, {"s3", 1901, B}});
  // s1: x (asked again), h (the list, the fit stands); s2: y, option 4;
  // its page; n, continue y; s3: n, continue n.
  const PassRun r = run_pass("\nx\nh\n\ny\n4\n\nn\ny\n\nn\nn\n");
  EXPECT_TRUE(r.stop_text.empty()) << r.stop_text;
  const std::string q = " change curve fit? y/<n>" + std::string(20, ' ') + "==> ";
  EXPECT_TRUE(in_order(r.screen, {q, q, " you can change the current curve fit with any one of the following options:",
                                  "  -6:  age dependent spline", " <-9:  cubic smoothing spline         pct n 50 pct variance cutoff",
                                  q, " enter new option (h for help)", q, " continue interactive detrending? <y>/n", q,
                                  " continue interactive detrending? <y>/n"}));
  EXPECT_EQ(tsi1.itab(1, idt), 6);
  EXPECT_EQ(tsi1.itab(2, idt), 4);
  EXPECT_EQ(tsi1.itab(3, idt), 6);
}

TEST(Refit, ParameterPromptsRepeatOnBadAnswers) {
  test::TempDir d;
  std::vector<float> y101;
  for (int t = 1; t <= 101; ++t) y101.push_back(2.0f + 0.3f * static_cast<float>((t * 29) % 13) / 13.0f);
  set_pass_options(6, 0, 2);
  icommands(7, 1) = 2;
  test::put_store({{"s1", 1901, y101}});
  // y; options h, 0, -2 (refused, list each time), -3; windows abc, 0, 2
  // (asked again), -50: 49; page; y; -5 with alphas 12 (wake up), q, 4;
  // page; y; -6 with stiffness 4, 25 (stored); page; y; -6 with " 30"
  // (the default 20); page; n; continue n.
  const PassRun r = run_pass(
      "\ny\nh\n0\n-2\n-3\nabc\n0\n2\n-50\n\ny\n-5\n12\nq\n4\n\ny\n-6\n4\n25\n\ny\n-6\n 30\n\nn\nn\n");
  EXPECT_TRUE(r.stop_text.empty()) << r.stop_text;
  const std::string list_head = " you can change the current curve fit with any one of the following options:";
  std::size_t lists = 0;
  for (std::size_t at = r.screen.find(list_head); at != std::string::npos; at = r.screen.find(list_head, at + 1))
    ++lists;
  EXPECT_EQ(lists, 4u + 3u);  // after each of the four y answers, and after h, 0 and -2
  EXPECT_TRUE(in_order(r.screen, {" enter the new median window width", " fixed width: a positive odd integer >2",
                                  " and < the series length ( 101) or a", " percent length: a negative integer",
                                  " between -1 and -100, inclusive", " enter the new median window width",
                                  " enter the new median window width", " enter the new median window width",
                                  " a super smoother alpha = 9 is", " wake up! bad alpha: 12",
                                  " so enter your alpha already!", " so enter your alpha already!",
                                  " Age-dependent spline starting stiffness", " is needed. Must be .ge. 5. Hit <RET> for",
                                  " a default of 20 years or enter you own.", " a default of 20 years or enter you own."}));
  const std::string out = test::read_file("out.txt");
  EXPECT_NE(out.find("     1   s1        -3   49           median filter curve and window width"), std::string::npos);
  EXPECT_NE(out.find("     1   s1        -5    4           friedman super smoother curve and alpha"), std::string::npos);
  EXPECT_EQ(tsi1.itab(1, idt), -6);
  EXPECT_EQ(icommands(4, 2), 0);  // the n answer puts the pass parameter back
}

// A steep falling series whose straight line goes below 0 at its end.
const std::vector<float> falling = {10, 8, 6, 4, 2, 0.5f, 0.4f, 0.3f, 0.3f, 0.3f};

TEST(Refit, NegativeCurveTerminateNoThenChange) {
  test::TempDir d;
  set_pass_options(4, 0, 2);
  test::put_store({{"neg", 1901, falling}, {"s2", 1901, falling}});
  // neg: RETURN after the message; page; n; continue y; terminate n; page;
  // y; -5 (alpha 5 without a prompt); page (the refit is positive). s2 the
  // same with option 6.
  const PassRun r = run_pass("\n\nn\ny\nn\n\ny\n-5\n\n\n\nn\ny\nn\n\ny\n6\n\n");
  EXPECT_TRUE(r.stop_text.empty()) << r.stop_text;
  EXPECT_TRUE(in_order(r.screen, {" *** series: neg       growth curve goes negative! ***", " year:   19",
                                  " hit <ret> to display the dirty dog!", " this data file will end now if",
                                  " you do not change the curve fit", " option to avoid a negative fit.",
                                  " is that what you really want? y/n", " enter new option (h for help)",
                                  " first detrending of individual tree-ring series continued"}));
  EXPECT_EQ(r.screen.find(" so enter your alpha already!"), std::string::npos);
  EXPECT_EQ(tsi1.itab(1, idt), -5);
  EXPECT_EQ(tsi1.itab(2, idt), 6);
  const std::string out = test::read_file("out.txt");
  EXPECT_NE(out.find("     1   neg       -5    5           friedman super smoother curve and alpha"), std::string::npos);
  for (int i : {1, 2})
    for (float v : test::series_values(i)) EXPECT_TRUE(std::isfinite(v) && v > -9.0f);
}

// "y" or an empty line at the terminate question ends the data file: its
// listings go, the report stays, and the run's collection files belong to
// the data-file loop.
TEST(Refit, NegativeCurveTerminateYesEndsTheDataFileAndDeletesItsListings) {
  for (const char* answer : {"y\n", "\n"}) {
    SCOPED_TRACE(answer);
    test::TempDir d;
    set_pass_options(4);
    test::put_store({{"neg", 1901, falling}});
    channels().open(logunits.lutabs, "site_tabs.txt", OpenStatus::fresh);
    channels().open(logunits.lucrns, "site_crns.txt", OpenStatus::fresh);
    channels().open(logunits.lucrn[0], "crns_raw.txt", OpenStatus::fresh);
    const PassRun r = run_pass(std::string("\n\nn\ny\n") + answer);
    EXPECT_EQ(r.stop_text, "*** negative growth curve value ***");
    EXPECT_TRUE(r.file_only);
    EXPECT_TRUE(in_order(r.screen, {" okay, this data file ends here; the run goes on",
                                    " with the next data file of the list, if any."}));
    EXPECT_EQ(test::read_lines("out.txt").back(),
              " *** this data file ends here: the growth curve of series neg went below zero and was kept");
    EXPECT_FALSE(std::filesystem::exists("site_tabs.txt"));
    EXPECT_FALSE(std::filesystem::exists("site_crns.txt"));
    EXPECT_TRUE(std::filesystem::exists("out.txt"));  // the report stays
    EXPECT_TRUE(channels().is_open(logunits.lucrn[0]));
    channels().close(logunits.lucrn[0]);
  }
}

TEST(Refit, FirstDifferencesPassShowsThePageAndTheContinueQuestionOnly) {
  test::TempDir d;
  set_pass_options(-1);
  icommands(7, 1) = 2;
  test::put_store({{"s1", 1901, B}, {"s2", 1901, B}});
  const PassRun r = run_pass("\nn\n");  // page of s1, continue n; s2 not shown
  EXPECT_TRUE(r.stop_text.empty()) << r.stop_text;
  EXPECT_EQ(r.screen.find("change curve fit?"), std::string::npos);
  EXPECT_TRUE(in_order(r.screen, {" continue interactive detrending? <y>/n"}));
  EXPECT_EQ(r.screen.find(" continue interactive detrending", r.screen.find(" continue interactive") + 5),
            std::string::npos);
}

// First differences move a series one year later, and the driver lowers the
// first years of the detail file once per pass by first differences. No
// single series can take them up or leave them within a pass: the refit
// dialogue refuses -1 (after "change curve fit?" and after a negative
// curve alike), and a pass by first differences is never refitted. Every
// series then keeps its first year and its values their rows.
TEST(Refit, NoSeriesTakesUpOrLeavesFirstDifferences) {
  test::TempDir d;
  const std::string refused = " enter new option (h for help)";
  struct Case {
    const char* name;
    int option;
    std::vector<float> y;
    const char* answers;  // -1 typed at the new option, then another code
    int idt1;
  };
  const std::vector<Case> cases = {
      {"change curve fit", 6, B, "\ny\n-1\n4\n\nn\ny\n\nn\nn\n", 4},
      {"negative curve", 4, falling, "\n\nn\ny\nn\n\ny\n-1\n6\n\nn\nn\n\nn\nn\n", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_pass_options(c.option);
    icommands(7, 1) = 2;
    test::put_store({{"s1", 1901, c.y}, {"s2", 1901, B}});
    const PassRun r = run_pass(c.answers);
    EXPECT_TRUE(r.stop_text.empty()) << r.stop_text;
    const std::size_t first = r.screen.find(refused);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(r.screen.find(refused, first + 1), std::string::npos);  // -1 refused: asked again
    EXPECT_EQ(tsi1.itab(1, idt), c.idt1);
    for (int i : {1, 2, 3}) EXPECT_EQ(tsi1.itab(i, ify), 1901) << i;
    EXPECT_NE(tsi1.x(1, 1), missing);
  }
  // A pass by first differences moves every series, whatever is answered.
  set_pass_options(-1);
  icommands(7, 1) = 2;
  test::put_store({{"s1", 1901, B}, {"s2", 1901, B}});
  const PassRun r = run_pass("\ny\n\nn\n");  // each page, continue y, then n
  EXPECT_TRUE(r.stop_text.empty()) << r.stop_text;
  EXPECT_EQ(r.screen.find(refused), std::string::npos);
  for (int i : {1, 2, 3}) EXPECT_EQ(tsi1.itab(i, ify), 1902) << i;
  EXPECT_EQ(tsi1.itab(1, idt), -1);
  EXPECT_EQ(tsi1.itab(2, idt), -1);
}

TEST(Refit, ValidOptions) {
  for (int c : {-6, -5, -4, -3, 1, 2, 3, 4, 5, 6, 7, 8, 10, 30, -10, -50}) EXPECT_TRUE(valid_refit_option(c, 50)) << c;
  for (int c : {-9, -8, -7, -2, -1, 0, 9}) EXPECT_FALSE(valid_refit_option(c, 50)) << c;
  // No window could pass on fewer than 3 values.
  EXPECT_FALSE(valid_refit_option(-3, 2));
  EXPECT_FALSE(valid_refit_option(-4, 2));
  EXPECT_TRUE(valid_refit_option(-5, 2));
}

}  // namespace
}  // namespace tobrik
