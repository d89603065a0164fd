/*
 * Draws four bar panels from columns of the shared matrix tsi2 and runs the plot options menu on
 * them. power1 puts the series count into a page object kept between calls and enters page_cycle,
 * which reaches panels through drawing_pass. Each pass reads the columns again and works out
 * limits, bars, median and hinges afresh, so nothing computed in one pass is needed by the next.
 */
#include "plots/power1.h"

#include <algorithm>
#include <array>
#include <string>

#include "blocks.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/moments.h"

namespace tobrik {

namespace {

constexpr std::string_view box_lines[] = {
    "|************** plot options menu *************|",
    "| replot            [0] line color         [4] |",
    "| background color  [1] bar fill  color   [21] |",
    "| frame color       [2] curve style        [6] |",
    "| text color        [3] curve width        [7] |",
    "|                                              |",
    "|           reset plot options   [99]          |",
    "|----------------------------------------------|",
    "|              [s]ave  [c]ontinue              |",
    "|______________________________________________|",
};

constexpr float bar_half = 0.1f;  // half width of a bar in series units
constexpr int bar_pattern = 3;

struct Panel {
  int column;
  bool from_zero;  // the axis always includes 0
  const char* ylabel;
  const char* title;
  double label_disp;
};
constexpr Panel panel_list[4] = {
    {1, true, "Skew", "Before Transformation Skew", -0.05},
    {2, true, "Correlation", "Spread vs. Level Correlation", -0.03},
    {4, false, "Skew", "After Transformation Skew", -0.02},
    {5, false, "Correlation", "Spread vs. Level Correlation", -0.01},
};

struct PowerPage final : PlotPage {
  int n = 0;
  std::array<float, maxlen> xs{}, zeros{}, work{}, level{};

  // Empty because panels sets the limits itself in every pass, for each panel in turn.
  void setup(PlotStyle&) override {}
  bool drawable() const override { return n > 0; }
  void panels(PlotStyle& s) override;
};

void PowerPage::panels(PlotStyle& s) {
  PlotBackend& pl = plib();
  for (int k = 0; k < n; ++k) {
    xs[k] = static_cast<float>(k + 1);
    zeros[k] = 0.0f;
  }
  pl.vpor(0.1, 0.9, 0.1, 0.9);
  pl.col0(s.itxcol);
  pl.mtex("t", 2.3, 0.3, 0.0, "Data Transform Statistics");
  // The heading is written while the page is undivided; after the split each adv(0) below moves on
  // to the next of the four panels.
  pl.ssub(2, 2);
  for (const Panel& p : panel_list) {
    const float* c = tsi2.column(p.column);
    // A series without the statistic (the undefined code) has no bar and
    // takes no part in the scale, the median or the hinges.
    int defined = 0;
    s.xmin = 1.0f;
    s.xmax = static_cast<float>(n);
    s.ymin = p.from_zero ? 0.0f : 9999.0f;
    s.ymax = -9999.0f;
    for (int k = 0; k < n; ++k) {
      if (c[k] == undef_moment) continue;
      // Defined values are packed without gaps for mfs: a column 0.4, -99, 0.2 gives work 0.4, 0.2
      // and defined 2.
      work[defined++] = c[k];
      s.ymin = std::min(s.ymin, c[k]);
      s.ymax = std::max(s.ymax, c[k]);
    }
    // With no value found, the start values 9999 and -9999 would otherwise become limits.
    if (defined == 0) s.ymin = s.ymax = 0.0f;
    ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick, s.ytick, s.ztick);
    pl.adv(0);
    pl.vpor(0.18, 0.96, 0.15, 0.75);
    pl.wind(s.xmin, s.xmax, s.ymin, s.ymax);
    pl.col0(s.ifrcol);
    pl.axes(s.xmin, s.ymin, "abitnr", s.xtick, s.nxsub, "abinstv", s.ytick, s.nysub);
    pl.col0(s.itxcol);
    pl.lab("Series", p.ylabel, p.title);

    pl.col0(s.isymcol);
    pl.psty(bar_pattern);
    for (int k = 0; k < n; ++k) {
      if (c[k] == undef_moment) continue;
      const float x0 = xs[k] - bar_half, x1 = xs[k] + bar_half;
      const float bx[4] = {x0, x0, x1, x1};
      // The bar runs from 0 to the value, so a negative one hangs below zero. Series 3 with 0.5
      // has its sides at x 2.9 and 3.1.
      const float by[4] = {0.0f, c[k], c[k], 0.0f};
      pl.fill(4, bx, by);
      pl.line(4, bx, by);
    }
    if (!p.from_zero) pl.line(n, xs.data(), zeros.data());

    if (defined == 0) continue;
    float med, uh, lh, hs, mn, mx;
    mfs(work.data(), defined, med, uh, lh, hs, mn, mx);
    auto level_line = [&](float v) {
      std::fill(level.begin(), level.begin() + n, v);
      pl.line(n, xs.data(), level.data());
    };
    pl.col0(s.icol[0]);
    level_line(med);
    pl.col0(s.icol[1]);
    level_line(uh);
    level_line(lh);

    pl.col0(s.itxcol);
    pl.mtex("t", p.label_disp, 0.36, 0.0, fixlen("Median:" + ff(med, 7, 2), 50));
  }
}

}  // namespace

void power1(int n, std::string_view, std::string_view) {
  static PlotStyle style;
  static PowerPage page;
  // The clamp bounds the loops in panels. A count of 0 makes drawable false: nothing is drawn, yet
  // the menu still opens.
  page.n = std::clamp(n, 0, maxser);
  MenuBox box{box_lines, 21, "Unknown option re-enter a valid number or letter"};
  box.n_ends = false;
  page_cycle(style, page, box);
}

}  // namespace tobrik
