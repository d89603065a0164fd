#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blocks.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "series/fillin.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;

// What a drawn gap page shows, page by page: the series and the curve (its
// first two lines), the first year, and the years of the boxed runs (the
// box sides stand one year outside each run).
struct Page {
  std::vector<float> series, curve;
  int first;
  std::vector<int> missing_years;
};
std::vector<Page> pages_of(const PlotRecorder& rec) {
  std::vector<Page> out;
  std::vector<const PlotRecorder::Call*> lines;
  for (const auto& c : rec.calls) {
    if (c.fn == "plline") lines.push_back(&c);
    if (c.fn != "plend") continue;
    Page p;
    p.series.assign(lines[0]->y.begin(), lines[0]->y.end());
    p.curve.assign(lines[1]->y.begin(), lines[1]->y.end());
    p.first = static_cast<int>(lines[0]->x[0]);
    // Each run: series, curve, two box sides, the top line.
    for (std::size_t k = 2; k + 5 <= lines.size(); k += 5) {
      const int a = static_cast<int>(lines[k + 2]->x[0]) + 1;
      const int b = static_cast<int>(lines[k + 3]->x[0]) - 1;
      for (int y = a; y <= b; ++y) p.missing_years.push_back(y);
    }
    out.push_back(std::move(p));
    lines.clear();
  }
  return out;
}

struct Infill {
  PlotRecorder rec;
  std::vector<int> mask = std::vector<int>(maxlen);
  std::vector<float> y = std::vector<float>(maxlen), ys = std::vector<float>(maxlen), w = std::vector<float>(maxlen);
  Infill() {
    tsi1.clear();
    icommands.clear();
    icommands(12, 1) = 1;
    set_plot_backend(&rec);
    set_screen_device("null", false);
  }
  ~Infill() {
    set_plot_backend(nullptr);
    tsi1.clear();
    icommands.clear();
  }
  // Series j+1 covers first..first+len-1 of the data set that starts at `first`.
  void store(const std::vector<std::vector<float>>& by_series, int first) {
    tsi1.nc = static_cast<int>(by_series.size());
    int n = 0;
    for (int j = 1; j <= tsi1.nc; ++j) {
      const auto& s = by_series[j - 1];
      n = std::max(n, static_cast<int>(s.size()));
      for (std::size_t i = 0; i < s.size(); ++i) tsi1.x(static_cast<int>(i) + 1, j) = s[i];
      tsi1.itab(j, ify) = first;
      tsi1.itab(j, ily) = first + static_cast<int>(s.size()) - 1;
      tsi1.ident(j) = fixlen("ab " + std::to_string(j), 8);
    }
    tsi1.itab(tsi1.nc + 1, ify) = first;
    tsi1.itab(tsi1.nc + 1, ily) = first + n - 1;
  }
  void run() { fillin(mask.data(), y.data(), ys.data(), w.data()); }
  std::vector<Page> pages() const { return pages_of(rec); }
  // With interactive gap filling (option 7 = 1) the first-pass page of a
  // series with missing years shows it as bridged; every page's menu is left
  // and its period accepted.
  std::vector<Page> run_interactive(const std::vector<std::vector<float>>& by_series, int first) {
    icommands(7, 1) = 1;
    store(by_series, first);
    ScriptedConsole sc(std::string(2 * by_series.size(), '\n'));
    run();
    return pages();
  }
};

std::vector<float> wavy(int n, float level, float phase) {
  std::vector<float> v(n);
  for (int t = 0; t < n; ++t)
    v[t] = level * (1.0f + 0.25f * std::sin(0.7f * static_cast<float>(t) + phase)) * (1.0f - 0.004f * t);
  return v;
}

// After infilling: every year of every series has a finite value, none
// missing or negative, and the values present before are back bit for bit.
void expect_filled(const std::vector<std::vector<float>>& before) {
  for (int j = 1; j <= tsi1.nc; ++j)
    for (std::size_t i = 0; i < before[j - 1].size(); ++i) {
      const float v = tsi1.x(static_cast<int>(i) + 1, j);
      ASSERT_TRUE(std::isfinite(v)) << j << " " << i;
      ASSERT_GE(v, 0.0f) << j << " " << i;
      if (before[j - 1][i] > 0) {
        EXPECT_EQ(v, before[j - 1][i]) << j << " " << i;
      }
    }
}

TEST(Fillin, EveryMissingYearIsEstimatedAndPresentValuesStay) {
  Infill f;
  std::vector<std::vector<float>> s = {wavy(80, 1.3f, 0.0f), wavy(80, 0.9f, 0.4f), wavy(80, 2.1f, 1.1f),
                                       wavy(80, 1.7f, 2.0f)};
  for (int t = 10; t < 14; ++t) s[0][t] = missing;  // a short gap
  for (int t = 30; t < 60; ++t) s[1][t] = -1.0f;    // a long gap, negative values
  s[2][5] = 0.0f;                                   // 0 with no transformation: a value
  s[3][1] = missing;                                // a single missing year
  const auto before = s;
  f.store(s, 1700);
  f.run();
  expect_filled(before);
  EXPECT_EQ(tsi1.x(6, 3), 0.0f);
  EXPECT_EQ(icommands(12, 1), 1);  // restored
  EXPECT_TRUE(f.pages().empty());    // no plots asked for
}

TEST(Fillin, ZeroIsMissingWithATransformation) {
  Infill f;
  icommands(3, 1) = 2;
  std::vector<std::vector<float>> s = {wavy(50, 1.3f, 0.0f), wavy(50, 1.1f, 0.5f)};
  s[0][20] = 0.0f;
  f.store(s, 1800);
  f.run();
  EXPECT_GT(tsi1.x(21, 1), 0.0f);
}

// Measured rings in 0.01 mm with runs of equal neighbours, as a ring-width
// file holds them, and zero rings made missing by a transformation: every
// measured value comes back bit for bit, so equal rings stay equal.
TEST(Fillin, MeasuredValuesComeBackBitForBit) {
  Infill f;
  icommands(3, 1) = 1;
  std::vector<std::vector<float>> s(3, std::vector<float>(120));
  for (int j = 0; j < 3; ++j)
    for (int t = 0; t < 120; ++t) {
      const int hundredths = 60 + (t / 3) % 7 * 5 + 10 * j;  // each value three times in a row
      s[j][t] = static_cast<float>(hundredths) / 100.0f;
    }
  s[0][17] = 0.0f;
  s[0][70] = 0.0f;
  s[1][40] = missing;
  const auto before = s;
  f.store(s, 1850);
  f.run();
  for (int j = 1; j <= 3; ++j)
    for (int t = 0; t < 120; ++t) {
      const float v = tsi1.x(t + 1, j);
      if (before[j - 1][t] > 0.0f) {
        EXPECT_EQ(v, before[j - 1][t]) << j << " " << t;
      } else {
        EXPECT_GT(v, 0.0f) << j << " " << t;  // estimated
      }
    }
}

// Gaps of 21 years get the least-squares line through their neighbours
// before the spline; 20-year gaps do not. On a straight-line series the line
// is the series itself. The gap at the second year has one neighbour before.
TEST(Fillin, LongGapsAreBridgedByTheNeighbourLine) {
  struct Case { int g0, len; bool bridged; } cases[] = {{1, 21, true}, {1, 20, false}, {30, 25, true}};
  for (auto c : cases) {
    Infill f;
    std::vector<float> line(70);
    for (int t = 0; t < 70; ++t) line[t] = 2.0f + 0.05f * static_cast<float>(t);
    std::vector<float> s = line;
    for (int t = c.g0; t < c.g0 + c.len; ++t) s[t] = missing;
    const auto pages = f.run_interactive({s, wavy(70, 1.0f, 0.3f)}, 1900);
    ASSERT_EQ(pages.size(), 1u);
    const Page& p = pages[0];
    EXPECT_EQ(p.missing_years.front(), 1900 + c.g0);
    EXPECT_EQ(static_cast<int>(p.missing_years.size()), c.len);
    for (int t = c.g0; t < c.g0 + c.len; ++t) {
      if (c.bridged) {
        EXPECT_NEAR(p.series[t], line[t], 2e-4) << t;
      } else {
        EXPECT_EQ(p.series[t], missing) << t;
      }
    }
    expect_filled({s, wavy(70, 1.0f, 0.3f)});
  }
}

// A long gap whose neighbours are not on a line: the bridge is the
// least-squares line through exactly the valid years among the 10 before the
// gap and the 10 after it. Series from 1800: 1800 (not a neighbour, the 11th
// year before), the left neighbours 1801-1810 with 1805 missing, the gap
// 1811-1835, the right neighbours 1836-1845, then 1846-1850 (not neighbours).
// The line through the 19 valid neighbours was computed outside the program
// in double precision (python3: slope = sum (x - xbar)(y - ybar) / sum
// (x - xbar)^2, intercept = ybar - slope xbar): slope 0.030363620277802,
// intercept -53.550066354065. Leaving out the last right-hand neighbour
// (3.4 at 1845) moves the estimates by 0.007 to 0.098; taking in 1846 or
// 1800 moves them by up to 0.5.
TEST(Fillin, LongGapBridgeIsTheLineThroughItsValidNeighbours) {
  Infill f;
  const float left[10] = {1.0f, 1.4f, 0.9f, 1.3f, missing, 1.6f, 1.2f, 1.5f, 1.0f, 1.8f};
  const float right[10] = {2.0f, 1.7f, 2.3f, 1.9f, 2.4f, 2.1f, 2.6f, 2.2f, 2.5f, 3.4f};
  std::vector<float> s(51, 9.0f);
  for (int i = 0; i < 10; ++i) {
    s[1 + i] = left[i];
    s[36 + i] = right[i];
  }
  for (int t = 11; t <= 35; ++t) s[t] = missing;
  const auto pages = f.run_interactive({s, wavy(51, 1.0f, 0.3f)}, 1800);
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  EXPECT_EQ(p.series[5], missing);  // a gap of 1 year is left to the spline
  const double slope = 0.030363620277802, intercept = -53.550066354065;
  // Single precision: intercept and slope x year are near 55 in size, where
  // one unit of the last place is 4e-6; the line's values carry a few of them.
  for (int t = 11; t <= 35; ++t) EXPECT_NEAR(p.series[t], intercept + slope * (1800 + t), 2e-5) << 1800 + t;
}

// The period question: a typed period of 0 or less, or no integer, asks
// again; a new period refits and shows the page again; <ret> accepts.
TEST(Fillin, TypedPeriodsAreCheckedAndRefitted) {
  Infill f;
  icommands(7, 1) = 3;
  auto s = wavy(60, 1.5f, 0.2f);
  s[12] = missing;
  f.store({s, wavy(60, 1.2f, 1.0f)}, 1600);
  // Each page's menu is left with <ret> before the period question.
  ScriptedConsole sc("\n0\n-5\nabc\n35\n\n\n");
  f.run();
  EXPECT_EQ(f.pages().size(), 2u);  // first fit, then the refit with 35 years
  int asked = 0;
  for (const auto& l : sc.lines())
    if (l.find(" part. hit <ret> to accept and continue or") != std::string::npos) ++asked;
  EXPECT_EQ(asked, 5);
  const std::string q = at45(" enter in your new spline value");
  EXPECT_NE(sc.screen().find(q), std::string::npos);
  EXPECT_GT(tsi1.x(13, 1), 0.0f);
}

// A series with a single present value has no index spread: each estimate
// is the mean index mi = v / G, times the growth curve. The second-pass page
// (option 2 column 2) shows the infilled series and its curve.
TEST(Fillin, WithoutIndexSpreadEveryEstimateIsTheMeanIndex) {
  Infill f;
  icommands(2, 2) = 1;
  std::vector<float> s(30, missing);
  s[7] = 1.6f;
  f.store({s, wavy(30, 1.0f, 0.1f), wavy(30, 1.4f, 0.9f)}, 1950);
  ScriptedConsole sc("\n");
  f.run();
  const auto pages = f.pages();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  const float mi = 1.6f / p.curve[7];
  for (int t = 0; t < 30; ++t) {
    if (t == 7) continue;
    EXPECT_TRUE(test::rel_near(tsi1.x(t + 1, 1), std::max(0.0f, mi * p.curve[t]), 1e-5)) << t;
  }
  EXPECT_EQ(static_cast<int>(p.missing_years.size()), 29);
}

// A missing year where every other series has a deep dip: its index
// estimate falls below 0 and is stored as 0.
TEST(Fillin, NegativeEstimateIsStoredAsZero) {
  Infill f;
  std::vector<float> s1(80), flat(80);
  for (int t = 0; t < 80; ++t) {
    s1[t] = t % 2 == 0 ? 0.3f : 2.5f;
    flat[t] = 1.0f + 0.01f * static_cast<float>(t % 3);
  }
  s1[40] = missing;
  auto dip = flat;
  dip[40] = 0.02f;
  f.store({s1, dip, dip, dip}, 1500);
  f.run();
  EXPECT_EQ(tsi1.x(41, 1), 0.0f);
  EXPECT_GT(tsi1.x(40, 1), 0.0f);
}

// A data set of 2 years: no chronology curve (ratio 1); still filled.
TEST(Fillin, TwoYearDataSet) {
  Infill f;
  f.store({{1.2f, missing}, {0.8f, 0.9f}, {1.1f, 1.0f}}, 2000);
  f.run();
  EXPECT_TRUE(std::isfinite(tsi1.x(2, 1)));
  EXPECT_GE(tsi1.x(2, 1), 0.0f);
}

}  // namespace
}  // namespace tobrik
