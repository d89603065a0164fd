/*
 * Draws three weight curves over a shared run of years in one panel. crnplt7 points the static
 * page at the caller's data and passes it to page_cycle; setup copies the curves into equally long
 * arrays and sets the axes, and panels draws from those copies.
 */
#include "plots/crnplt7.h"

#include <algorithm>
#include <array>
#include <string>

#include "include/tlimits.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/text.h"

namespace tobrik {

namespace {


// The page's private storage, kept between calls.
struct Page7 final : PlotPage {
  std::span<const float> in[3];
  int n = 0, iyr1 = 0;
  std::string_view fname, title_in, xlabel_in, ylabel_in;

  // Slot i of x and of each y[k] belongs to the same year, so one x array serves all three curves.
  std::array<float, maxlen> x{}, y[3]{};
  std::string title, xlabel, ylabel;

  void setup(PlotStyle& s) override;
  void panels(PlotStyle& s) override;
};

void Page7::setup(PlotStyle& s) {
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(iyr1 + i);
    // Each input is checked against its own length, so a short one is filled up with 0 without
    // shortening the other two.
    for (int k = 0; k < 3; ++k) y[k][i] = i < static_cast<int>(in[k].size()) ? in[k][i] : 0.0f;
  }
  title = fixlen(trimmed(fname) + std::string(title_in), 70);
  xlabel = fixlen(trimmed(xlabel_in), 50);
  ylabel = fixlen(ylabel_in, 50);
  lalign(title);
  lalign(xlabel);
  // The ordinate is set to 0..1 without looking at the data.
  s.ymin = 0.0f;
  s.ymax = 1.0f;
  s.xmin = x_start(x[0]);
  s.xmax = x_end(x[n - 1]);
  ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick,
        s.ytick, s.ztick);
}

void Page7::panels(PlotStyle& s) {
  panel_frame(s, {0.12, 0.95, 0.2, 0.8}, s.ymin, s.ymax, s.ytick, s.nysub, trimmed(xlabel),
              trimmed(ylabel), trimmed(title));
  plib().lsty(s.lsty[0]);
  // Colours do not follow the input order: the first curve takes icol[1], the second icol[0] and
  // the third icol[2]. The third is drawn last and lies on top where they cross.
  curve(s, n, x.data(), y[0].data(), s.icol[1], true);
  curve(s, n, x.data(), y[1].data(), s.icol[0]);
  curve(s, n, x.data(), y[2].data(), s.icol[2]);
}

}  // namespace

void crnplt7(std::span<const float> y1, std::span<const float> y2, std::span<const float> y3,
             int n, int iyr1, std::string_view fname, std::string_view title,
             std::string_view xlabel, std::string_view ylabel, char /*pltchr*/, int /*kind*/) {
  static Page7 page;
  static PlotStyle style;
  if (n < 1) return;  // nothing to draw
  page.in[0] = y1;
  page.in[1] = y2;
  page.in[2] = y3;
  // Years past maxlen are left out; n is at least 1 here, which setup needs for x[0] and x[n - 1].
  page.n = std::min(n, maxlen);
  page.iyr1 = iyr1;
  page.fname = fname;
  page.title_in = title;
  page.xlabel_in = xlabel;
  page.ylabel_in = ylabel;
  // The way out of the menu is not looked at, since this page has no iplot to clear.
  page_cycle(style, page, MenuBox{plain_box_lines, 17, "Unknown option re-enter a valid request"});
}

}  // namespace tobrik
