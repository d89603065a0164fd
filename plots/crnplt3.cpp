#include "plots/crnplt3.h"

#include <algorithm>
#include <array>
#include <string>

#include "include/blocks.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr std::string_view box_lines[] = {
    "|************* plot options menu *************|",
    "| replot            [0]  minor ticks  y  [11] |",
    "| background color  [1]  major ticks  z  [12] |",
    "| frame color       [2]  minor ticks  z  [13] |",
    "| text color        [3]  max. x          [14] |",
    "| line color        [4]  min. x          [15] |",
    "| curve  color      [5]  max. y          [16] |",
    "| line style        [6]  min. y          [17] |",
    "| curve width       [7]                  [  ] |",
    "| major ticks  x    [8]                  [  ] |",
    "| minor ticks  x    [9]                  [  ] |",
    "| major ticks  y   [10]                  [  ] |",
    "|                                             |",
    "|           reset plot options  [99]          |",
    "|---------------------------------------------|",
    "|    [s]ave   <[c]ontinue>  [n]o more plots   |",
    "|_____________________________________________|",
};

constexpr int name_width = 40;

// The page's private storage, kept between calls. Series rows are 1-based
// in the store; a window is the first and last abscissa of a series.
struct Page3 final : PlotPage {
  std::string_view title_in, xlabel_in, ylabel_in;
  int apkind = 0;

  std::string name_field, xlabel, ylabel, title;
  std::array<int, maxser + 2> wfirst{}, wlast{};
  std::array<int, maxser + 2> wseries{};
  int nwin = 0;
  int first = 0, last = 0;
  std::array<float, maxlen> bx{}, by{};

  void setup(PlotStyle& s) override;
  void panels(PlotStyle& s) override;
};

// Row of abscissa t in the store, for a store whose row 1 is abscissa `first`.
int row_of(int t, int first) { return t - first + 1; }

void Page3::setup(PlotStyle& s) {
  const int nc = tsi1.nc;
  const bool age_mode = apkind == 5 && icommands(4, 1) == -2;

  first = tsi1.itab(1, ify);
  last = tsi1.itab(1, ily);
  for (int i = 2; i <= nc; ++i) {
    first = std::min(first, tsi1.itab(i, ify));
    last = std::max(last, tsi1.itab(i, ily));
  }

  // Series windows, kept to the rows the store has; the range over them.
  nwin = 0;
  float lo = 9999.0f, hi = -9999.0f;
  for (int i = 1; i <= nc; ++i) {
    const int a = tsi1.itab(i, ify), b = tsi1.itab(i, ily);
    if (!(b > first || a < last)) continue;
    const int ra = std::max(row_of(a, first), 1), rb = std::min(row_of(b, first), maxlen);
    if (ra > rb) continue;
    wfirst[nwin] = ra + first - 1;
    wlast[nwin] = rb + first - 1;
    wseries[nwin] = i;
    ++nwin;
    for (int r = ra; r <= rb; ++r) {
      lo = std::min(lo, tsi1.x(r, i));
      hi = std::max(hi, tsi1.x(r, i));
    }
  }
  s.ymin = lo > 0.0f ? lo : 0.0f;
  s.ymax = hi;
  s.xmin = age_mode ? 0.0f : x_start(static_cast<float>(first));
  s.xmax = x_end(static_cast<float>(last));
  ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick,
        s.ytick, s.ztick);

  xlabel = fixlen(xlabel_in.substr(0, 50), 60);
  ylabel = fixlen(ylabel_in.substr(0, 60), 60);
  title = std::string(title_in);
  lalign(xlabel);
  lalign(ylabel);
  lalign(title);
}

void Page3::panels(PlotStyle& s) {
  PlotBackend& pl = plib();
  panel_frame(s, {0.12, 0.95, 0.2, 0.8}, s.ymin, s.ymax, s.ytick, s.nysub, trimmed(xlabel),
              trimmed(ylabel), trimmed(title));
  pl.mtex("t", 3.5, 0.18, 0.0, trimmed(name_field));
  pl.lsty(s.lsty[0]);
  pl.col0(s.icol[0]);
  for (int w = 0; w < nwin; ++w) {
    const int i = wseries[w];
    const int np = wlast[w] - wfirst[w] + 1;
    const float* col = tsi1.column(i) + (wfirst[w] - first);
    for (int k = 0; k < np; ++k) bx[k] = static_cast<float>(wfirst[w] + k);
    pl.line(np, bx.data(), col);
  }
  if (tsi1.tsmean[0] >= 0.0f) {
    // The mean line from the smallest first abscissa on, its row 1 being
    // the data set's first abscissa.
    const int r0 = first - tsi1.itab(tsi1.nc + 1, ify) + 1;
    int np = 0;
    for (int t = first; t <= last; ++t) {
      const int r = r0 + (t - first);
      if (r < 1 || r > maxlen) continue;
      bx[np] = static_cast<float>(t);
      by[np] = tsi1.tsmean[r - 1];
      ++np;
    }
    pl.width(s.lsty[1]);
    pl.col0(s.icol[1]);
    pl.line(np, bx.data(), by.data());
  }
}

}  // namespace

void crnplt3(std::string_view title, std::string_view xlabel, std::string_view ylabel,
             int apkind) {
  static Page3 page;
  static PlotStyle style;
  if (tsi1.nc < 1 || tsi1.nc > maxser) return;  // no series in the store: nothing to draw
  page.title_in = title;
  page.xlabel_in = xlabel;
  page.ylabel_in = ylabel;
  page.apkind = apkind;

  // The data file name up to its first blank (at most 40 characters),
  // centred in a 40-character field.
  const int len = std::min(csr(commands.fname, 1), name_width);
  page.name_field = std::string(name_width, ' ');
  put_at(page.name_field, std::max(1, 20 - len / 2), commands.fname.substr(0, len));
  page.name_field.resize(name_width);

  page_cycle(style, page, MenuBox{box_lines, 17, "Unknown option re-enter a valid request"});
}

}  // namespace tobrik
