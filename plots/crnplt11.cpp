/*
 * Draws a two-panel page of growth changes in a series: two sets of running means with error bars
 * above, and the growth changes, the rescaled series and the release years below. crnplt11 stores
 * its arguments in a static page; setup derives the plotted values, decides through unable whether
 * the lower panel can be shown, and calls findrl; panels draws the results. The order inside setup
 * matters, since the z limits depend on the rescaled series and the release search on the final
 * state of unable.
 */
#include "plots/crnplt11.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/release.h"
#include "include/tlimits.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/moments.h"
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
    "| gap fill  color    [5]  max. y          [16] |",
    "| line style         [6]  min. y          [17] |",
    "| curve width        [7]  max. z          [18] |",
    "| major ticks x      [8]  min. z          [19] |",
    "| minor ticks x      [9]                  [  ] |",
    "| major ticks y     [10]                  [  ] |",
    "|                                              |",
    "|           reset plot options  [99]           |",
    "|----------------------------------------------|",
    "|    [s]ave   <[c]ontinue>  [n]o more plots    |",
    "|______________________________________________|",
};

constexpr float zlow = -10.0f, zhigh = 20.0f;  // displayable bottom-panel values
constexpr float top_margin = 0.5f;             // above the highest bar end
constexpr float raise_before = 0.01f, raise_after = 0.005f;  // means as the separation test takes them
constexpr int years_per_line = 10;
constexpr std::string_view release_head = "Release dates:";

// Reads 0 past the end of a short span. In the first set of means such a 0 makes setup give up the
// lower panel.
float at(std::span<const float> a, int i) { return i < static_cast<int>(a.size()) ? a[i] : 0.0f; }

// The page's private storage, kept between calls.
struct Page11 final : PlotPage {
  // arguments of the call
  std::span<const float> xa, ma, sa, maa, saa, ga;
  int iyr = 0, n = 0, ng = 0, w = 0, pct = 0, kse = 0, method = 0;
  char prefilter = 'N';
  // These views, like the spans above, refer to the caller's storage, which must stay valid until
  // page_cycle returns.
  std::string_view id, tail1, tail2, xlab1, ylab1, xlab2, ylab2;

  // copies
  std::array<float, maxlen> m{}, se{}, mafter{}, seafter{}, g{}, yg{}, y{}, rs{};
  std::array<float, maxlen> blo{}, bhi{}, alo{}, ahi{}, mb{}, mae{};
  bool rescaled = false;  // R is drawn
  bool unable = false;    // the bottom panel cannot be displayed
  std::string title1, title2, ylabel1, xlabel2, ylabel2, param;
  std::vector<int> years;
  std::vector<std::string> release_lines;

  void setup(PlotStyle& s) override;
  void panels(PlotStyle& s) override;
  int subpage_rows() const override { return 2; }
};

// "rm: 20yr.  pg:  25%  se:  2 se  bf:  Y"
std::string parameter_line(int w, int pct, int kse, char prefilter) {
  std::string p = "rm:   yr.  pg:    %  se:    se  bf:  ";
  // Each number overwrites three blanks in the template, so the offsets 3, 15 and 24 hold as long
  // as fi returns exactly three characters.
  p.replace(3, 3, fi(w, 3));
  p.replace(15, 3, fi(pct, 3));
  p.replace(24, 3, fi(kse, 3));
  p += prefilter;
  return p;
}

// The lines of the release list: "Release dates:" and up to ten years, then
// ten years a line; fields of 5 columns, 6 when a year needs 5 characters.
std::vector<std::string> list_lines(const std::vector<int>& years) {
  int width = 5;
  for (int yv : years)
    if (std::to_string(yv).size() >= 5) width = 6;
  std::vector<std::string> lines{std::string(release_head)};
  for (std::size_t k = 0; k < years.size(); ++k) {
    // The break comes before the 11th year, the 21st and so on: 23 years give lines of 10, 10 and
    // 3. Without years the heading stands alone.
    if (k > 0 && k % years_per_line == 0) lines.emplace_back();
    lines.back() += fi(years[k], width);
  }
  return lines;
}

void Page11::setup(PlotStyle& s) {
  // The page is static, so a flag left from the previous call would blank this one's lower panel.
  unable = false;
  for (int k = 0; k < n; ++k) {
    y[k] = static_cast<float>(iyr + k);
    rs[k] = at(xa, k);  // the series until rescaled
  }
  const float fk = static_cast<float>(kse);
  for (int k = 0; k < ng; ++k) {
    m[k] = at(ma, k);
    se[k] = at(sa, k);
    mafter[k] = at(maa, k);
    seafter[k] = at(saa, k);
    g[k] = at(ga, k);
    // The first point stands at the end of the first w years: 1909 for iyr 1900 and w 10. findrl
    // below is given the same starting year.
    yg[k] = static_cast<float>(iyr + w + k - 1);
    blo[k] = m[k] - fk * se[k];
    bhi[k] = m[k] + fk * se[k];
    alo[k] = mafter[k] - fk * seafter[k];
    ahi[k] = mafter[k] + fk * seafter[k];
    // The raised copies go to findrl; the curves, bars and axis limits use the means as they came.
    mb[k] = m[k] + raise_before;
    mae[k] = mafter[k] + raise_after;
    if (m[k] == 0.0f) unable = true;  // no growth change from a zero mean
  }

  // The series rescaled onto the growth changes.
  float xave, xadev, xsd, xvar, xskew, xcurt, xsens, xac1;
  float gave, gadev, gsd, gvar, gskew, gcurt, gsens, gac1;
  moment(rs.data(), n, xave, xadev, xsd, xvar, xskew, xcurt, xsens, xac1);
  moment(g.data(), ng, gave, gadev, gsd, gvar, gskew, gcurt, gsens, gac1);
  rescaled = xsd != undef_moment && gsd != undef_moment;
  // Each value is expressed in standard deviations from the series mean, then given the mean and
  // spread of the growth changes. With mean 1 and deviation 0.2 against mean 0.1 and deviation
  // 0.5, a value of 1.4 becomes 2 * 0.5 + 0.1 = 1.1.
  if (rescaled)
    for (int k = 0; k < n; ++k) rs[k] = (rs[k] - xave) / xsd * gsd + gave;

  title1 = fixlen(trimmed(id) + std::string(tail1), 70);
  title2 = fixlen(trimmed(id) + std::string(tail2), 70);
  ylabel1 = fixlen(ylab1, 60);
  xlabel2 = fixlen(xlab2, 60);
  ylabel2 = fixlen(ylab2, 60);
  for (std::string* t : {&title1, &title2, &ylabel1, &xlabel2, &ylabel2}) lalign(*t);
  param = parameter_line(w, pct, kse, prefilter);

  s.xmin = x_start(y[0]);
  s.xmax = x_end(y[n - 1]);
  s.ymin = 0.0f;
  s.ymax = -999.9f;
  for (int k = 0; k < ng; ++k) s.ymax = std::max({s.ymax, bhi[k], ahi[k]});
  s.ymax += top_margin;
  s.zmin = 999.9f;
  s.zmax = -999.9f;
  for (int k = 0; k < ng; ++k) {
    // Tested explicitly because min and max keep the old limit when the new value is NaN, so the
    // range test below would miss it.
    if (!std::isfinite(g[k]) || (rescaled && !std::isfinite(rs[k]))) unable = true;
    s.zmin = std::min(s.zmin, g[k]);
    s.zmax = std::max(s.zmax, g[k]);
    if (rescaled) {
      s.zmin = std::min(s.zmin, rs[k]);
      s.zmax = std::max(s.zmax, rs[k]);
    }
  }
  // A value outside -10 to 20, such as a growth change of 25, gives up the lower panel. Its limits
  // are then taken from the upper panel, so that ticit and the empty frame do not work from the
  // rejected range.
  if (unable || s.zmin < zlow || s.zmax > zhigh) {
    unable = true;
    s.zmin = 0.0f;
    s.zmax = s.ymax;
  }
  ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick, s.ytick,
        s.ztick);

  // The release years, found once: every drawing pass shows the same ones.
  years.clear();
  if (!unable)
    findrl(mb.data(), se.data(), mae.data(), seafter.data(), g.data(), ng, iyr + w - 1, w, pct, kse, method,
           years);
  release_lines = list_lines(years);
}

void Page11::panels(PlotStyle& s) {
  PlotBackend& pl = plib();
  // Top panel: the running means with their bars.
  panel_frame(s, {0.1, 0.9, 0.15, 0.86}, s.ymin, s.ymax, s.ytick, s.nysub, "", trimmed(ylabel1),
              trimmed(title1));
  pl.lsty(s.lsty[0]);
  pl.col0(s.icol[2]);
  pl.line(ng, yg.data(), m.data());
  pl.erry(ng, yg.data(), blo.data(), bhi.data());
  pl.col0(s.icol[1]);
  pl.line(ng, yg.data(), mafter.data());
  pl.erry(ng, yg.data(), alo.data(), ahi.data());
  pl.col0(s.itxcol);
  pl.mtex("t", -0.01, 0.27, 0.0, param);

  // Bottom panel: growth changes, rescaled series, releases.
  pl.adv(0);
  pl.lsty(s.lsty[0]);
  // The early return also leaves out title2 and the release list.
  if (unable) {
    panel_frame(s, {0.1, 0.9, 0.2, 0.75}, s.zmin, s.zmax, s.ztick, s.nzsub, trimmed(xlabel2), trimmed(ylabel2),
                "Unable to display this plot");
    return;
  }
  panel_frame(s, {0.1, 0.9, 0.2, 0.75}, s.zmin, s.zmax, s.ztick, s.nzsub, trimmed(xlabel2), trimmed(ylabel2),
              "");
  pl.col0(s.icol[2]);
  pl.line(ng, yg.data(), g.data());
  if (rescaled) {
    pl.col0(s.icol[1]);
    pl.line(n, y.data(), rs.data());
  }
  pl.col0(s.icol[0]);
  for (int yv : years) {
    const float vx[2] = {static_cast<float>(yv), static_cast<float>(yv)};
    const float vy[2] = {s.zmax, s.zmin};
    pl.line(2, vx, vy);
  }
  // A pct of 25 draws the threshold at 0.25, across the years that have growth changes; the zero
  // line after it spans the whole series.
  const float h = static_cast<float>(pct) / 100.0f;
  const float tx[2] = {yg[0], yg[ng - 1]}, ty[2] = {h, h};
  pl.line(2, tx, ty);
  const float zx[2] = {y[0], y[n - 1]}, zy[2] = {0.0f, 0.0f};
  pl.line(2, zx, zy);
  pl.mtex("t", 6.0, 0.2, 0.0, trimmed(title2));
  pl.fontld(1);
  // The displacement counts character heights upwards from the top edge, so each step of 1.5 moves
  // a line down: 4.2, 2.7, 1.2. Lines after the first start at 0.22 instead of 0.05, to the right
  // of where the heading begins.
  double disp = 4.2;
  for (std::size_t l = 0; l < release_lines.size(); ++l, disp -= 1.5)
    pl.mtex("t", disp, l == 0 ? 0.05 : 0.22, 0.0, release_lines[l]);
}

}  // namespace

void crnplt11(std::span<const float> x, std::span<const float> rmean, std::span<const float> rse,
              std::span<const float> rmeana, std::span<const float> rsea, std::span<const float> gchg,
              int iyr, int n, int ng, int w, int pct, int kse, std::string_view id,
              std::string_view tail1, std::string_view tail2, std::string_view xlab1,
              std::string_view ylab1, std::string_view xlab2, std::string_view ylab2, int& iplot,
              int /*maxlen*/, int method, char prefilter) {
  static Page11 page;
  static PlotStyle style;
  // panels reads the first and last element of both year arrays, so neither count may be below 1;
  // iplot keeps its value on this path.
  if (n < 1 || ng < 1) return;
  page.xa = x;
  page.ma = rmean;
  page.sa = rse;
  page.maa = rmeana;
  page.saa = rsea;
  page.ga = gchg;
  page.iyr = iyr;
  page.n = std::min(n, maxlen);
  // setup reads rs[k] beside g[k] up to ng, so ng may not exceed the number of series values held
  // here.
  page.ng = std::min(ng, page.n);
  page.w = w;
  page.pct = pct;
  page.kse = kse;
  page.method = method;
  page.prefilter = prefilter;
  page.id = id;
  page.tail1 = tail1;
  page.tail2 = tail2;
  page.xlab1 = xlab1;
  page.ylab1 = ylab1;
  page.xlab2 = xlab2;
  page.ylab2 = ylab2;
  const MenuBox box{box_lines, 19, "unknown option re-enter a valid number"};
  // Any other way out of the menu leaves the caller's iplot alone.
  if (page_cycle(style, page, box) == MenuExit::no_more) iplot = 0;
}

}  // namespace tobrik
