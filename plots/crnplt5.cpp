/*
 * Draws one gap-filled series and its trend over the years, then goes over each filled stretch
 * again and boxes it. crnplt5 stores views of the caller's arrays in a static page and hands that
 * to page_cycle with a static style. setup turns the views into plain arrays, groups the filled
 * years into runs and sets the axis ranges; panels only reads what setup left, so setup has to
 * come first.
 */
#include "plots/crnplt5.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "include/tlimits.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr std::string_view box_lines[] = {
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
};

// The page's private storage, kept between calls.
struct Page5 final : PlotPage {
  // Views, not copies: the caller's arrays must stay alive until page_cycle returns. Each call
  // that draws replaces them before they are read again.
  std::span<const float> ya, yb;
  std::span<const int> myr;
  int n = 0, iyr = 0, nmiss = 0;
  std::string_view id, ttext, xlab, ylab;

  std::array<float, maxlen> x{}, series{}, trend{};
  std::vector<std::array<int, 2>> runs;  // first and last year of each run
  std::array<float, maxlen> rx{}, rs{}, rt{};  // one run's points
  std::string title, xlabel, ylabel;

  void setup(PlotStyle& s) override;
  void panels(PlotStyle& s) override;
};

void Page5::setup(PlotStyle& s) {
  // Slot i stands for year iyr + i in all three arrays; panels relies on this when it looks up a
  // year with year - iyr.
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(iyr + i);
    series[i] = i < static_cast<int>(ya.size()) ? ya[i] : 0.0f;
    trend[i] = i < static_cast<int>(yb.size()) ? yb[i] : 0.0f;
  }
  // Maximal runs of consecutive filled years.
  runs.clear();
  const int m = std::min(nmiss, static_cast<int>(myr.size()));
  // A year one past the end of the last run extends it, anything else opens a new run. Years 1903,
  // 1904, 1907 give the runs 1903-1904 and 1907-1907. A repeated or out-of-order year would also
  // open a new run, hence the need for ascending input.
  for (int k = 0; k < m; ++k) {
    if (!runs.empty() && myr[k] == runs.back()[1] + 1) {
      runs.back()[1] = myr[k];
    } else {
      runs.push_back({myr[k], myr[k]});
    }
  }
  title = fixlen(std::string(9, ' ') + trimmed(id) + std::string(ttext), 60);
  xlabel = fixlen(std::string(10, ' ') + trimmed(xlab), 50);
  ylabel = fixlen(ylab, 50);
  lalign(title);
  lalign(xlabel);
  lalign(ylabel);

  s.ymax = -999.0f;
  // The top of the window comes from the series alone; the trend has no part in it.
  for (int i = 0; i < n; ++i) s.ymax = std::max(s.ymax, series[i]);
  s.ymin = 0.0f;
  s.xmin = x_start(x[0]);
  s.xmax = x_end(x[n - 1]);
  ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick,
        s.ytick, s.ztick);
}

void Page5::panels(PlotStyle& s) {
  PlotBackend& pl = plib();
  panel_frame(s, {0.12, 0.95, 0.2, 0.8}, s.ymin, s.ymax, s.ytick, s.nysub, trimmed(xlabel),
              trimmed(ylabel), trimmed(title));
  pl.lsty(s.lsty[0]);
  curve(s, n, x.data(), series.data(), s.icol[0]);
  curve(s, n, x.data(), trend.data(), s.icol[0], true);
  for (const auto& [a, b] : runs) {
    // The run with one year on each side, inside the series.
    const int from = std::max(a - 1, iyr), to = std::min(b + 1, iyr + n - 1);
    int np = 0;
    for (int year = from; year <= to; ++year, ++np) {
      rx[np] = static_cast<float>(year);
      rs[np] = series[year - iyr];
      rt[np] = trend[year - iyr];
    }
    pl.width(s.lsty[1]);
    pl.col0(s.icol[1]);
    pl.line(np, rx.data(), rs.data());
    pl.col0(s.icol[2]);
    pl.line(np, rx.data(), rt.data());
    // The box: two sides up to the top of the window and the top line.
    pl.col0(s.icol[0]);
    pl.width(1);
    const float side1[2] = {static_cast<float>(a - 1), static_cast<float>(a - 1)};
    const float side2[2] = {static_cast<float>(b + 1), static_cast<float>(b + 1)};
    const float height[2] = {0.0f, s.ymax};
    pl.line(2, side1, height);
    pl.line(2, side2, height);
    // rs is reused for the top line, so this must come after the run's series values have been
    // drawn from it.
    std::fill(rs.begin(), rs.begin() + np, s.ymax);
    pl.line(np, rx.data(), rs.data());
  }
}

}  // namespace

void crnplt5(std::span<const float> ya, std::span<const float> yb, int n, int iyr,
             std::string_view id, std::string_view ttext, std::string_view xlab,
             std::string_view ylab, char /*pltchr*/, int nmiss, std::span<const int> myr,
             int& iplot) {
  static Page5 page;
  static PlotStyle style;
  if (n < 1) return;  // nothing to draw
  page.ya = ya;
  page.yb = yb;
  // The page arrays hold maxlen values, so later years are dropped. The return above for n < 1 is
  // what lets setup read x[0] and x[n - 1].
  page.n = std::min(n, maxlen);
  page.iyr = iyr;
  page.id = id;
  page.ttext = ttext;
  page.xlab = xlab;
  page.ylab = ylab;
  page.nmiss = nmiss;
  page.myr = myr;
  const MenuBox box{box_lines, 17, "Unknown option re-enter a valid request"};
  if (page_cycle(style, page, box) == MenuExit::no_more) iplot = 0;
}

}  // namespace tobrik
