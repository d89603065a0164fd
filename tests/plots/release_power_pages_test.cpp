// The release page and the spectra page, drawn through the recording backend.
#include <gtest/gtest.h>

#include <cmath>

#include "include/blocks.h"
#include "plots/crnplt11.h"
#include "plots/plplib.h"
#include "plots/plt6.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

const std::string b15(15, ' ');

// The arrays of one release page: flat means 1.0 before and 1.3 after
// (standard error 0.05), growth changes with a peak at each boundary t given.
struct ReleaseData {
  int iyr = 1800, n = 200, w = 10, pct = 25, kse = 2, method = 2;
  char prefilter = 'N';
  std::vector<float> x, m, se, ma, sea, g;
  explicit ReleaseData(std::vector<int> peak_t = {}, int first = 1800, int years = 200) : iyr(first), n(years) {
    const int ng = n - 2 * w + 1;
    x.resize(n);
    for (int k = 0; k < n; ++k) x[k] = 1.0f + 0.3f * std::sin(0.37f * static_cast<float>(k));
    m.assign(ng, 1.0f);
    se.assign(ng, 0.05f);
    ma.assign(ng, 1.3f);
    sea.assign(ng, 0.05f);
    g.assign(ng, 0.0f);
    for (int t : peak_t) {
      g[t - 3] = 0.1f;
      g[t - 2] = 0.2f;
      g[t - 1] = 0.6f;
    }
  }
  int ng() const { return n - 2 * w + 1; }
};

struct PageRun {
  PlotRecorder rec;
  std::string screen;
  int iplot = 1;
};

void draw(PageRun& r, const ReleaseData& d, const std::string& answers = "c\n") {
  set_plot_backend(&r.rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  crnplt11(d.x, d.m, d.se, d.ma, d.sea, d.g, d.iyr, d.n, d.ng(), d.w, d.pct, d.kse, "ab12    ",
           " running mean growth series", " % growth change (blue) and raw data (red)", "years", "running growth",
           "years", "relative growth", r.iplot, maxlen, d.method, d.prefilter);
  set_plot_backend(nullptr);
  r.screen = sc.screen();
}

// The texts written with plmtex, in order.
std::vector<std::pair<std::string, std::array<double, 2>>> mtex(const PlotRecorder& rec) {
  std::vector<std::pair<std::string, std::array<double, 2>>> v;
  for (const auto* c : rec.named("plmtex")) v.push_back({c->text[1], {c->num[0], c->num[1]}});
  return v;
}

TEST(ReleasePage, RangesTitlesAndParameterLine) {
  ReleaseData d({40});  // w = 10, boundary 40 belongs to 1809 + 39 = 1848
  PageRun r;
  draw(r, d);
  // x axis 1800..2000; means and growth changes over 1809..1989 (181 points),
  // the rescaled series over 1800..1999.
  const auto winds = r.rec.named("plwind");
  ASSERT_EQ(winds.size(), 2u);
  EXPECT_EQ(winds[0]->num[0], 1800.0);
  EXPECT_EQ(winds[0]->num[1], 2000.0);
  const auto lines = r.rec.named("plline");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0]->x.size(), 181u);
  EXPECT_EQ(lines[0]->x.front(), 1809.0);
  EXPECT_EQ(lines[0]->x.back(), 1989.0);
  EXPECT_EQ(lines[2]->x.size(), 181u);  // g
  EXPECT_EQ(lines[3]->x.size(), 200u);  // R
  EXPECT_EQ(lines[3]->x.back(), 1999.0);
  // The release line from zmax to zmin, threshold and zero lines.
  EXPECT_EQ(lines[4]->x, (std::vector<double>{1848, 1848}));
  EXPECT_EQ(lines[5]->y, (std::vector<double>{0.25, 0.25}));
  EXPECT_EQ(lines[5]->x, (std::vector<double>{1809, 1989}));
  EXPECT_EQ(lines[6]->x, (std::vector<double>{1800, 1999}));
  // Bars: kse standard errors either side (kse 2: 0.9 .. 1.1).
  const auto bars = r.rec.named("plerry");
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(bars[0]->y[0]), 0.9f);
  EXPECT_FLOAT_EQ(static_cast<float>(bars[0]->y2[0]), 1.1f);
  const auto labs = r.rec.named("pllab");
  ASSERT_EQ(labs.size(), 2u);
  EXPECT_EQ(labs[0]->text, (std::vector<std::string>{"", "running growth", "ab12 running mean growth series"}));
  EXPECT_EQ(labs[1]->text, (std::vector<std::string>{"years", "relative growth", ""}));
  const auto t = mtex(r.rec);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].first, "rm: 10yr.  pg:  25%  se:  2 se  bf:  N");
  EXPECT_EQ(t[0].second, (std::array<double, 2>{-0.01, 0.27}));
  EXPECT_EQ(t[1].first, "ab12 % growth change (blue) and raw data (red)");
  EXPECT_EQ(t[1].second, (std::array<double, 2>{6.0, 0.2}));
  EXPECT_EQ(t[2].first, "Release dates: 1848");
  EXPECT_EQ(t[2].second, (std::array<double, 2>{4.2, 0.05}));

  // The documented example of the parameter line; kse 0 gives bars of no length.
  d = ReleaseData({40});
  d.w = 20;
  d.kse = 0;
  d.prefilter = 'Y';
  d.m.resize(d.ng());
  d.se.resize(d.ng());
  d.ma.resize(d.ng());
  d.sea.resize(d.ng());
  d.g.resize(d.ng());
  PageRun r2;
  draw(r2, d);
  EXPECT_EQ(mtex(r2.rec)[0].first, "rm: 20yr.  pg:  25%  se:  0 se  bf:  Y");
  const auto bars0 = r2.rec.named("plerry");
  ASSERT_FALSE(bars0.empty());
  EXPECT_EQ(bars0[0]->y, bars0[0]->y2);
}

TEST(ReleasePage, ReleaseListLines) {
  struct Case {
    const char* what;
    std::vector<int> peaks;
    int first;
    std::vector<std::string> lines;
  };
  std::vector<int> twelve;
  for (int k = 0; k < 12; ++k) twelve.push_back(3 + 12 * k);
  const Case cases[] = {
      {"none", {}, 1800, {"Release dates:"}},
      {"twelve: ten, then two on the next line", twelve, 1800,
       {"Release dates: 1811 1823 1835 1847 1859 1871 1883 1895 1907 1919", " 1931 1943"}},
      {"a year before -999: fields of 6", {3, 15}, -1500, {"Release dates: -1489 -1477"}},
      {"years before 0 that need 4 characters", {3}, -136, {"Release dates: -125"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageRun r;
    draw(r, ReleaseData(c.peaks, c.first));
    const auto t = mtex(r.rec);
    ASSERT_EQ(t.size(), 2 + c.lines.size());
    for (std::size_t l = 0; l < c.lines.size(); ++l) {
      EXPECT_EQ(t[2 + l].first, c.lines[l]);
      EXPECT_DOUBLE_EQ(t[2 + l].second[0], 4.2 - 1.5 * static_cast<double>(l));
      EXPECT_EQ(t[2 + l].second[1], l == 0 ? 0.05 : 0.22);
    }
  }
  // The x range rounds down before year 0 too.
  PageRun r;
  draw(r, ReleaseData({}, -136));
  EXPECT_EQ(r.rec.named("plwind")[0]->num[0], -140.0);
}

TEST(ReleasePage, UnableToDisplayAndRedraws) {
  // A growth change above 20 (2000 %): frame, labels and the note only.
  ReleaseData d({40});
  d.g[60] = 25.0f;
  PageRun r;
  draw(r, d);
  const auto labs = r.rec.named("pllab");
  ASSERT_EQ(labs.size(), 2u);
  EXPECT_EQ(labs[1]->text[2], "Unable to display this plot");
  EXPECT_EQ(mtex(r.rec).size(), 1u);  // the parameter line only
  EXPECT_EQ(r.rec.named("plline").size(), 2u);  // the top panel's two means
  // The bottom window falls back to 0 .. the top panel's ymax.
  const auto winds = r.rec.named("plwind");
  EXPECT_EQ(winds[1]->num[2], 0.0);
  EXPECT_EQ(winds[1]->num[3], winds[0]->num[3]);

  // A series without variance is not rescaled (moment gives -99 for its
  // deviation): no series line, growth changes alone, every value finite.
  ReleaseData flat({40});
  std::fill(flat.x.begin(), flat.x.end(), 2.0f);
  PageRun rf;
  draw(rf, flat);
  EXPECT_EQ(rf.rec.named("plline").size(), 6u);  // two means, g, release, threshold, zero
  for (const auto* l : rf.rec.named("plline")) EXPECT_NE(l->x.size(), 200u);
  for (const auto& c : rf.rec.calls)
    for (double v : c.num) EXPECT_TRUE(std::isfinite(v)) << c.fn;
  EXPECT_EQ(mtex(rf.rec).back().first, "Release dates: 1848");

  // Replot, save and reset draw the same releases; "n" sets the switch to 0.
  PageRun r2;
  draw(r2, ReleaseData({40, 80}), "0\ns\npage.ps\n99\nn\n");
  EXPECT_EQ(r2.iplot, 0);
  std::vector<std::string> lists;
  for (const auto& [text, pos] : mtex(r2.rec))
    if (text.rfind("Release", 0) == 0) lists.push_back(text);
  EXPECT_EQ(lists, std::vector<std::string>(4, "Release dates: 1848 1888"));
  ASSERT_EQ(r2.rec.named("plsfnam").size(), 1u);
  EXPECT_EQ(r2.rec.named("plsfnam")[0]->text[0], "page.ps");
  EXPECT_NE(r2.screen.find(b15 + "|           reset plot options  [99]           |"), std::string::npos);
  // An unknown number gets the page's own line.
  PageRun r3;
  draw(r3, ReleaseData({40}), "42\nc\n");
  EXPECT_NE(r3.screen.find("\n" + std::string(13, ' ') + "unknown option re-enter a valid number\n"),
            std::string::npos);
  EXPECT_EQ(r3.iplot, 1);
}

// ------------------------------------------------------------ spectra page

struct SpectraRun {
  PlotRecorder rec;
  std::string screen;
};

// A table of 5 frequencies with the given three columns.
std::vector<float> table(const std::vector<std::vector<float>>& cols) {
  std::vector<float> t(5 * 4);
  for (int j = 0; j < 5; ++j) t[j] = 0.125f * static_cast<float>(j);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 5; ++j) t[(k + 1) * 5 + j] = cols[k][j];
  return t;
}

void spectra_page(SpectraRun& r, const std::vector<float>& t, int logf, const std::string& answers) {
  set_plot_backend(&r.rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  plt6(5, 4, 5, t.data(), logf, "STD", "RES", "TOB", "site_PowerSpectra.ps", "site_PowerSpectra.txt");
  set_plot_backend(nullptr);
  r.screen = sc.screen();
}

TEST(SpectraPage, AxesLegendsMenuAndSaves) {
  test::TempDir dir;
  const std::vector<float> a = {1.0f, 0.5f, 0.1f, 0.01f, 0.001f}, b = {2.0f, 1.0f, 0.5f, 0.2f, 0.1f},
                           c = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
  SpectraRun r;
  spectra_page(r, table({a, b, c}), 1, "r\ns\ns\nx\n");
  // Log axes from the log10 values: -3 .. log10(2).
  const auto env = r.rec.named("plenv");
  ASSERT_EQ(env.size(), 4u);  // first, replot, two saves
  EXPECT_EQ(env[0]->num[0], 0.0);
  EXPECT_EQ(env[0]->num[1], 0.5);
  EXPECT_NEAR(env[0]->num[2], -3.0, 1e-6);
  EXPECT_NEAR(env[0]->num[3], std::log10(2.0), 1e-6);
  EXPECT_EQ(env[0]->num[5], 20.0);
  EXPECT_EQ(r.rec.named("pllab")[0]->text,
            (std::vector<std::string>{"Frequency (cycles/yr.)", "log10 Power", "Spectral Power of Chronologies"}));
  const auto legends = r.rec.named("plmtex");
  ASSERT_GE(legends.size(), 3u);
  EXPECT_EQ(legends[0]->text, (std::vector<std::string>{"rv", "STD"}));
  EXPECT_EQ(legends[0]->num, (std::vector<double>{-22, 0.925, 0}));
  EXPECT_EQ(legends[2]->text[1], "TOB");
  // Saves go to the file the caller names, without a prompt or a note.
  const auto names = r.rec.named("plsfnam");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0]->text[0], "site_PowerSpectra.ps");
  EXPECT_EQ(r.screen.find("Enter graphics"), std::string::npos);
  EXPECT_EQ(r.screen.find("NOTE"), std::string::npos);
  const std::string box = "\n\n" + b15 + "|************* plot options menu ***************|\n" + b15 +
                          "|-----------------------------------------------|\n" + b15 +
                          "|       [s]ave   <[c]ontinue>   [r]eplot        |\n" + b15 +
                          "|_______________________________________________|\n\n" + b15 + " enter option number > ";
  EXPECT_EQ(r.screen, box + box + box + box);
  const auto t = test::read_lines("site_PowerSpectra.txt");
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[2], "0.000000\t0.000000\t0.301030\t-0.522879");
  EXPECT_EQ(t[6], "0.500000\t-3.000000\t-1.000000\t-0.522879");

  // A later save replaces the table whole; a column of the missing code is
  // neither drawn nor written as a power; linear axes.
  SpectraRun r2;
  std::vector<float> t2 = table({a, std::vector<float>(5, missing), std::vector<float>(5, missing)});
  spectra_page(r2, t2, 0, "s\n\n");
  EXPECT_EQ(r2.rec.named("plline").size(), 2u);  // one curve, two passes
  EXPECT_EQ(r2.rec.named("plenv")[0]->num[5], 0.0);
  EXPECT_EQ(r2.rec.named("plenv")[0]->num[2], 0.001f);
  const auto t2l = test::read_lines("site_PowerSpectra.txt");
  ASSERT_EQ(t2l.size(), 7u);
  EXPECT_EQ(t2l[2], "0.000000\t1.000000\t-9.990000\t-9.990000");
}

}  // namespace
}  // namespace tobrik
