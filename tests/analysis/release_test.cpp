// Release detection: the peak rule of findrl on small tables, every release
// of a long series, the modified method; nowacki's running means against an
// independent computation, prefiltering, series too short, and the
// constructed and real series with their known releases.
#include "analysis/release.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "analysis/fixture.h"
#include "include/blocks.h"
#include "plots/plplib.h"
#include "series/text.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

// Growth changes g with flat means (mb = ma, se 0): only the peak rule and
// the spacing decide.
std::vector<int> peaks(const std::vector<float>& g, int y0, int r, int pct, int method = 2) {
  const std::vector<float> mean(g.size(), 1.0f), zero(g.size(), 0.0f), after(g.size(), 2.0f);
  std::vector<int> years;
  findrl(mean.data(), zero.data(), after.data(), zero.data(), g.data(), static_cast<int>(g.size()), y0, r, pct, 0,
         method, years);
  return years;
}

TEST(Findrl, PeakRuleAndSpacing) {
  struct Case {
    const char* what;
    std::vector<float> g;
    int y0, r, pct;
    std::vector<int> years;
  };
  const Case cases[] = {
      {"rise for two steps above 25 %", {0.1f, 0.2f, 0.6f, 0.5f, 0.4f}, 1800, 10, 25, {1802}},
      {"plateau: equal next value allowed", {0.1f, 0.2f, 0.6f, 0.6f, 0.4f, 0.3f}, 1800, 10, 25, {1802}},
      {"below the threshold", {0.1f, 0.2f, 0.24f, 0.1f, 0.0f}, 1800, 10, 25, {}},
      {"one rising step only", {0.3f, 0.2f, 0.6f, 0.5f, 0.4f}, 1800, 10, 25, {}},
      {"too few changes (ng - 2 < 3)", {0.1f, 0.2f, 0.6f, 0.5f}, 1800, 10, 25, {}},
      {"the last change is never examined", {0.0f, 0.0f, 0.0f, 0.1f, 0.2f, 0.6f}, 1800, 10, 25, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(peaks(c.g, c.y0, c.r, c.pct), c.years) << c.what;

  // Spacing with w = 10: 1850 kept, 1861 skipped (1861 - 1850 - 1 = 10),
  // 1862 kept after it (the skipped year does not move the last one).
  std::vector<float> g(80, 0.0f);
  auto peak_at = [&](int year) {
    const int t = year - 1800 + 1;  // y0 = 1800
    g[t - 3] = 0.1f;
    g[t - 2] = 0.2f;
    g[t - 1] = 0.6f;
  };
  peak_at(1850);
  peak_at(1861);
  EXPECT_EQ(peaks(g, 1800, 10, 25), (std::vector<int>{1850}));
  std::fill(g.begin(), g.end(), 0.0f);
  peak_at(1850);
  peak_at(1862);
  EXPECT_EQ(peaks(g, 1800, 10, 25), (std::vector<int>{1850, 1862}));
}

TEST(Findrl, EveryReleaseOfALongSeriesAndYearsBeforeMinus999) {
  // A peak every 12 years over 5000 boundaries from year -2000: far more
  // than 104 releases, all kept, the early ones before -999 in full.
  std::vector<float> g(5000, 0.0f);
  for (int t = 3; t + 2 <= 5000; t += 12) {
    g[t - 3] = 0.1f;
    g[t - 2] = 0.2f;
    g[t - 1] = 0.6f;
  }
  const std::vector<int> years = peaks(g, -2000, 10, 25);
  ASSERT_EQ(years.size(), 417u);
  EXPECT_EQ(years.front(), -1998);
  EXPECT_EQ(years[1], -1986);
  EXPECT_EQ(years.back(), -1998 + 416 * 12);
}

TEST(Findrl, ModifiedMethodSeparationTest) {
  // One peak at t = 3; means 1.0 before and 1.3 after, standard errors 0.05.
  const std::vector<float> g = {0.1f, 0.2f, 0.6f, 0.5f, 0.4f};
  const std::vector<float> mb(5, 1.0f), ma(5, 1.3f), se(5, 0.05f);
  struct Case {
    int kse, method;
    bool found;
  };
  const Case cases[] = {
      {0, 3, true},   // kse 0: ma > mb
      {2, 3, true},   // 1.3 - 0.1 > 1.0 + 0.1
      {3, 3, false},  // 1.3 - 0.15 > 1.0 + 0.15 fails
      {3, 2, true},   // method 2 has no separation test
      {0, 1, false},  // any other method finds nothing
      {0, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<int> years;
    findrl(mb.data(), se.data(), ma.data(), se.data(), g.data(), 5, 1900, 10, 25, c.kse, c.method, years);
    EXPECT_EQ(!years.empty(), c.found) << "kse " << c.kse << " method " << c.method;
  }
  // kse 0 with equal means: no release.
  std::vector<int> years;
  findrl(mb.data(), se.data(), mb.data(), se.data(), g.data(), 5, 1900, 10, 25, 0, 3, years);
  EXPECT_TRUE(years.empty());
}

// nowacki with the page on the recorder; the page's release list is read
// back from the recorded texts.
struct NowackiRun {
  int iyr, n;
  std::vector<float> x, rmean, rse, gchg;
  std::vector<std::string> console;
  std::vector<int> releases;
  PlotRecorder rec;
};

void run_nowacki(NowackiRun& r, int w, int pct, int kse, char prefilter, int method, const std::string& answers = "c\n") {
  r.x.resize(maxlen);
  r.rmean.assign(maxlen, 0.0f);
  r.rse.assign(maxlen, 0.0f);
  r.gchg.assign(maxlen, 0.0f);
  icommands(20, 1) = method;
  r.rec.calls.clear();
  int iplot = 1;
  set_plot_backend(&r.rec);
  set_screen_device("null", false);
  {
    test::ScriptedConsole sc(answers);
    nowacki(r.x.data(), "T1      ", r.iyr, r.n, w, pct, kse, prefilter, r.rmean.data(), r.rse.data(), r.gchg.data(),
            iplot);
    r.console = sc.lines();
  }
  set_plot_backend(nullptr);
  r.releases.clear();
  for (const auto* c : r.rec.named("plmtex")) {
    const std::string& t = c->text[1];
    if (t.rfind("Release dates:", 0) == 0 || (!t.empty() && c->num[1] == 0.22)) {
      std::stringstream s(t.rfind("Release dates:", 0) == 0 ? t.substr(14) : t);
      for (int y; s >> y;) r.releases.push_back(y);
    }
  }
}

TEST(Nowacki, RunningMeansAgainstTheIndependentComputation) {
  auto ref = test::read_reference("release_ref.csv").at("rw");
  NowackiRun r;
  r.iyr = 1901;
  r.n = 120;
  r.x.assign(ref["x"].begin(), ref["x"].end());
  run_nowacki(r, 10, 25, 2, 'N', 2);
  ASSERT_EQ(ref["M"].size(), 111u);
  ASSERT_EQ(ref["g"].size(), 101u);
  // Single-precision sums of 10 values: a few 1e-7 relative.
  for (std::size_t k = 0; k < ref["M"].size(); ++k) {
    EXPECT_TRUE(test::rel_near(r.rmean[k], ref["M"][k], 2e-6)) << k;
    EXPECT_NEAR(r.rse[k], ref["se"][k], 2e-6) << k;
  }
  for (std::size_t k = 0; k < ref["g"].size(); ++k) EXPECT_NEAR(r.gchg[k], ref["g"][k], 5e-6) << k;
  EXPECT_EQ(r.releases, std::vector<int>(ref["years2"].begin(), ref["years2"].end()));
  run_nowacki(r, 10, 25, 1, 'N', 3);
  EXPECT_EQ(r.releases, std::vector<int>(ref["years3"].begin(), ref["years3"].end()));
}

TEST(Nowacki, PrefilterShortensTheSeries) {
  NowackiRun r;
  r.iyr = 1800;
  r.n = 100;
  r.x.assign(maxlen, 0.0f);
  std::vector<float> in(100);
  for (int i = 0; i < 100; ++i) in[i] = r.x[i] = 1.0f + 0.37f * static_cast<float>((i * 13) % 7);
  run_nowacki(r, 10, 25, 0, 'Y', 2);
  EXPECT_EQ(r.iyr, 1801);
  EXPECT_EQ(r.n, 98);
  for (int k = 0; k < 98; ++k)
    EXPECT_FLOAT_EQ(r.x[k], 0.25f * in[k] + 0.5f * in[k + 1] + 0.25f * in[k + 2]) << k;
  // 98 values, w = 10: 89 running means, 79 growth changes; g(1) in 1810.
  const auto lines = r.rec.named("plline");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]->x.size(), 79u);
  EXPECT_EQ(lines[0]->x.front(), 1810.0);
}

// 1801-2000: 1.00 mm to 1860, 2.00 to 1920, 2.20 to 1960, 1.10 after.
std::vector<float> step_series() {
  std::vector<float> v;
  for (int y = 1801; y <= 2000; ++y) v.push_back(y <= 1860 ? 1.00f : y <= 1920 ? 2.00f : y <= 1960 ? 2.20f : 1.10f);
  return v;
}

TEST(Nowacki, ConstructedSeriesReleasesIn1860) {
  struct Case {
    int kse;
    char prefilter;
    int method;
  };
  for (const Case c : {Case{0, 'N', 2}, Case{2, 'N', 3}, Case{0, 'Y', 2}}) {
    NowackiRun r;
    r.iyr = 1801;
    r.n = 200;
    r.x = step_series();
    run_nowacki(r, 10, 25, c.kse, c.prefilter, c.method);
    EXPECT_EQ(r.releases, (std::vector<int>{1860})) << c.kse << c.prefilter << c.method;
  }
}

TEST(Nowacki, TooShortAndZeroMeans) {
  // 19 values for w = 10: no page, one console line. Prefiltering 21 values
  // leaves 19 as well.
  for (char pf : {'N', 'Y'}) {
    NowackiRun r;
    r.iyr = 1900;
    r.n = pf == 'Y' ? 21 : 19;
    r.x.assign(maxlen, 1.0f);
    run_nowacki(r, 10, 25, 0, pf, 2, "");
    EXPECT_TRUE(r.rec.calls.empty());
    EXPECT_EQ(r.console, (std::vector<std::string>{" *** T1: 19 years, too short for two running mean windows of 10 ***"}));
  }
  // Zero running means (missing years read as 0): no growth change, the
  // bottom panel is "Unable to display this plot", no NaN on the page.
  NowackiRun r;
  r.iyr = 1900;
  r.n = 60;
  r.x.assign(maxlen, 0.0f);
  for (int i = 30; i < 60; ++i) r.x[i] = 1.5f + 0.1f * static_cast<float>(i % 3);
  run_nowacki(r, 10, 25, 0, 'N', 2);
  bool unable = false;
  for (const auto& c : r.rec.calls) {
    for (double v : c.num) EXPECT_TRUE(std::isfinite(v)) << c.fn;
    for (double v : c.y) EXPECT_TRUE(std::isfinite(v)) << c.fn;
    if (c.fn == "pllab" && c.text[2] == "Unable to display this plot") unable = true;
  }
  EXPECT_TRUE(unable);
  EXPECT_TRUE(r.releases.empty());
}

TEST(NowackiRealData, Nc004Series110011) {
  TOBRIK_NEED_RWL(dir, "nc004.rwl");
  test::TempDir tmp;
  ASSERT_TRUE(test::read_tucson(dir + "/nc004.rwl"));
  int j = 0;
  for (int k = 1; k <= tsi1.nc; ++k)
    if (trimmed(tsi1.ident(k)) == "110011") j = k;
  ASSERT_GT(j, 0);
  ASSERT_EQ(tsi1.itab(j, ify), 1780);
  ASSERT_EQ(tsi1.itab(j, ily), 1983);
  struct Case {
    int w, pct, kse, method;
    std::vector<int> years;
  };
  const Case cases[] = {
      {10, 25, 0, 2, {1821, 1847, 1861, 1900}},
      {10, 25, 2, 3, {1821, 1847, 1861, 1900}},
      {20, 50, 0, 2, {1858}},
  };
  const int f0 = tsi1.itab(tsi1.nc + 1, ify);
  for (const auto& c : cases) {
    NowackiRun r;
    r.iyr = 1780;
    r.n = 204;
    r.x.assign(maxlen, 0.0f);
    std::copy(tsi1.column(j) + (1780 - f0), tsi1.column(j) + (1780 - f0) + 204, r.x.begin());
    run_nowacki(r, c.w, c.pct, c.kse, 'N', c.method);
    EXPECT_EQ(r.releases, c.years) << c.w << " " << c.pct << " " << c.method;
  }
}

}  // namespace
}  // namespace tobrik
