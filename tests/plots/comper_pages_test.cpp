// The loadings, scores and broken-stick pages through the recording backend.
#include <gtest/gtest.h>

#include <algorithm>

#include "include/tlimits.h"
#include "platform/channels.h"
#include "plots/bsplt.h"
#include "plots/loads1.h"
#include "plots/plplib.h"
#include "plots/scores1.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

template <class F>
std::vector<std::string> record(PlotRecorder& rec, const std::string& answers, F page) {
  set_plot_backend(&rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  page();
  set_plot_backend(nullptr);
  return sc.lines();
}

// Page matrix of n series, four columns, leading dimension maxser.
std::vector<float> load_matrix(int n, int used, float scale) {
  std::vector<float> a(static_cast<std::size_t>(maxser) * 4, 0.0f);
  for (int k = 0; k < used; ++k)
    for (int i = 0; i < n; ++i) a[i + k * maxser] = scale * static_cast<float>((i * 7 + k * 3) % 11 - 3) / 10.0f;
  return a;
}

TEST(Loads1, PanelsAxesAndRange) {
  struct Case {
    const char* name;
    int n, used, kind;
    float scale;
    int nkeep;
    std::size_t panels;
    const char* xopt;
    double ymin, ymax;
  };
  const Case cases[] = {
      // A last page of two components: the top two panels only.
      {"partial page, 10 series", 10, 2, 1, 1.0f, 6, 2, "abitnr", -0.3, 1.0},  // 0.7 rounded up by ticit
      {"11 series: ticks of ticit", 11, 4, 1, 1.0f, 4, 4, "abitnrs", -0.3, 1.0},
      // Varimax factors: -0.5 to 1.0, widened to a loading outside it.
      {"factors in the fixed range", 10, 1, 2, 1.0f, 1, 1, "abitnr", -0.5, 1.0},
      {"factors widened", 10, 1, 2, 2.0f, 1, 1, "abitnr", -0.6, 1.4},
      {"first number above nkeep: heading only", 10, 4, 1, 1.0f, 0, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = load_matrix(c.n, c.used, c.scale);
    float pct[4] = {0, 0, 0, 0};
    int no[4] = {0, 0, 0, 0};
    for (int k = 0; k < c.used; ++k) {
      pct[k] = 31.45f - k;
      no[k] = k + 5;
    }
    if (c.nkeep == 0) no[0] = 9;
    int pcmode = 2;
    PlotRecorder rec;
    record(rec, "c\n", [&] {
      loads1(a.data(), c.n, c.used, "f.rwl", " raw measurements common period principal components", pcmode, maxser, 1,
             pct, c.kind, no, c.nkeep == 0 ? 8 : c.nkeep + 4);
    });
    EXPECT_EQ(pcmode, 2);
    ASSERT_EQ(rec.named("plmtex").size(), 1u);
    EXPECT_EQ(rec.named("plmtex")[0]->text[1], "raw measurements common period principal components");
    const auto axes = rec.named("plaxes");
    ASSERT_EQ(axes.size(), c.panels);
    EXPECT_EQ(rec.named("plfill").size(), c.panels * c.n);
    if (c.panels == 0) continue;
    EXPECT_EQ(axes[0]->text[0], c.xopt);
    const auto wind = rec.named("plwind");
    EXPECT_NEAR(wind[0]->num[2], c.ymin, 1e-6);
    EXPECT_NEAR(wind[0]->num[3], c.ymax, 1e-6);
    EXPECT_EQ(rec.named("pllab")[0]->text[2], c.kind == 2 ? "VF_5 31.45 %" : "PC_5 31.45 %");
  }
}

// Panel titles keep "PC_1 12.34 %" and give a component number of two or
// more digits and a percentage of 100 the room they need (a perfectly
// correlated set gave "*****", component 100 ran into the percentage).
TEST(Loads1, PanelTitlesShowEveryNumber) {
  struct Case { int kind, compno; float pct; const char* title; } cases[] = {
      {1, 1, 12.34f, "PC_1 12.34 %"}, {2, 3, 5.5f, "VF_3  5.50 %"},   {1, 12, 8.25f, "PC_12  8.25 %"},
      {1, 100, 0.5f, "PC_100  0.50 %"}, {1, 1, 100.0f, "PC_1  100.00 %"}, {2, 1000, 99.99f, "VF_1000 99.99 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(panel_title(c.kind, c.compno, c.pct), c.title) << c.compno;
}

TEST(Loads1, MenuAnswers) {
  const auto a = load_matrix(5, 1, 1.0f);
  const float pct[4] = {12.5f, 0, 0, 0};
  const int no[4] = {1, 0, 0, 0};
  struct Case {
    int before;
    const char* answers;
    int after;
  };
  for (const Case c : {Case{2, "n\n", 0}, Case{6, "N\n", 5}, Case{7, "n\n", 7}, Case{3, "x\nc\n", 3}}) {
    int pcmode = c.before;
    PlotRecorder rec;
    const auto screen = record(rec, c.answers, [&] { loads1(a.data(), 5, 1, "f", "t", pcmode, maxser, 1, pct, 1, no, 1); });
    EXPECT_EQ(pcmode, c.after) << c.answers;
    if (std::string(c.answers) == "x\nc\n") {
      EXPECT_NE(std::find(screen.begin(), screen.end(), "             Unknown option x  re-enter a valid choise"),
                screen.end());
    }
  }
}

TEST(Scores1, PositionsAndMeanLine) {
  std::vector<float> s(static_cast<std::size_t>(maxlen) * 4, 0.0f);
  for (int k = 0; k < 3; ++k)
    for (int t = 0; t < 23; ++t) s[t + k * maxlen] = static_cast<float>((t % 5) - 1.5 + k);
  const float pct[4] = {40.0f, 20.5f, 10.25f, 0.0f};
  const int no[4] = {1, 2, 3, 0};
  int pcmode = 3;
  PlotRecorder rec;
  record(rec, "n\n", [&] {
    scores1(s.data(), {1913, 1935}, 3, "f", "raw measurements common period pc scores", pcmode, maxlen, 4, pct, 1, 1,
            no, 3);
  });
  EXPECT_EQ(pcmode, 0);
  EXPECT_EQ(rec.named("pladv").size(), 1u + 4u);  // every position gets its subpage
  const auto labs = rec.named("pllab");
  ASSERT_EQ(labs.size(), 3u);  // the fourth position is empty: no "year" label
  for (const auto* l : labs) EXPECT_EQ(l->text[0], " ");
  EXPECT_EQ(labs[1]->text[1], "PC_2 20.50 %");
  const auto wind = rec.named("plwind");
  EXPECT_EQ(wind[0]->num[0], 1913.0);
  EXPECT_EQ(wind[0]->num[1], 1935.0);
  EXPECT_EQ(wind[0]->num[2], -3.0);
  EXPECT_EQ(wind[0]->num[3], 3.0);
  // Scores, then their mean, per position.
  const auto lines = rec.named("plline");
  ASSERT_EQ(lines.size(), 6u);
  double sum = 0;
  for (int t = 0; t < 23; ++t) sum += s[t + maxlen];
  EXPECT_NEAR(lines[3]->y[0], sum / 23, 1e-6);
  EXPECT_EQ(rec.named("plmtex")[0]->text[1], "          raw measurements common period pc scores");
}

TEST(Bsplt, LimitsAndSavedTable) {
  test::TempDir dir;
  const float bs[2] = {1.5f, 0.5f}, ev[2] = {1.6f, 0.4f}, se[2] = {0.1f, 0.05f};
  test::write_file("TransformedDataEVplt.txt", std::string(5000, 'x') + "\n");
  PlotRecorder rec;
  // Save into a PostScript file (the table there, which this page did not
  // save, is replaced when the user says so), then 16 with a new y maximum
  // and a redraw, then 99 back to the computed limits.
  record(rec, "s\ny\nplot.ps\n16\n9\n0\n99\nc\n", [&] { bsplt(2, bs, ev, 2, se); });
  const auto env = rec.named("plenv");
  ASSERT_EQ(env.size(), 4u);
  EXPECT_NEAR(env[0]->num[3], 6.6, 1e-6);
  EXPECT_NEAR(env[2]->num[3], 9.0, 1e-6);
  EXPECT_NEAR(env[3]->num[3], 6.6, 1e-6);
  EXPECT_EQ(rec.named("pladv").size(), 0u);  // plenv advances the page itself
  EXPECT_EQ(rec.named("pllab")[0]->text[2], "Transformed Data");
  // The table replaces the old file whole.
  EXPECT_EQ(test::read_lines("TransformedDataEVplt.txt"),
            (std::vector<std::string>{" Eigenvalue Trace", "PC\tEV\tBroken-Stick Model", " 1.00000\t 1.60000\t 1.50000",
                                      " 2.00000\t 0.40000\t 0.50000"}));
  // A table the user keeps is not written and the page is saved all the
  // same; a second save of the page writes over its own page unasked.
  test::write_file("DetrendedIndicesEVplt.txt", "kept\n");
  test::write_file("plot3.ps", "old\n");
  PlotRecorder rec3;
  const auto lines =
      record(rec3, "s\nn\nplot3.ps\ny\ns\nn\nplot3.ps\nc\n", [&] { bsplt(2, bs, ev, 3, se); });
  EXPECT_EQ(test::read_file("DetrendedIndicesEVplt.txt"), "kept\n");
  // Lines that follow a prompt stand on its line (the answer typed ends it).
  const auto shown = [&](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(text); });
  };
  EXPECT_EQ(shown(" DetrendedIndicesEVplt.txt already exists"), 2);
  EXPECT_EQ(shown(" *** the eigenvalue table is not written: DetrendedIndicesEVplt.txt"), 2);
  EXPECT_EQ(shown(" plot3.ps already exists"), 1);
  const auto saved = rec3.named("plsfnam");
  ASSERT_EQ(saved.size(), 2u);
  for (const auto* c : saved) EXPECT_EQ(c->text[0], "plot3.ps");
  // Values too wide for 8 columns take the width they need.
  const float big[1] = {123.5f}, one[1] = {1.0f}, zero[1] = {0.0f};
  record(rec, "s\nplot2.ps\nc\n", [&] { bsplt(1, one, big, 4, zero); });
  EXPECT_EQ(test::read_lines("ResidualIndicesEVplt.txt")[2], " 1.00000\t123.50000\t 1.00000");
}

}  // namespace
}  // namespace tobrik
