/*
 * Draws up to four stacked score curves, each with its mean as a flat line, and runs the plot
 * options menu on them. scores1 checks the span of years, fills a page object kept between calls
 * and enters page_cycle, which calls setup for the ticks and the fixed ordinate and then panels
 * for the drawing passes. The page keeps the caller's pointers, so scores, percentages and
 * component numbers must stay valid until the menu ends.
 */
#include "plots/scores1.h"

#include <algorithm>
#include <string>

#include "include/tlimits.h"
#include "platform/fields.h"
#include "plots/loads1.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr std::string_view box_lines[] = {
    "|************* plot options menu **************|",
    "| replot             [0]  minor ticks y   [11] |",
    "| background color   [1]  max. x          [14] |",
    "| frame color        [2]  min. x          [15] |",
    "| text color         [3]  max. y          [16] |",
    "| line color         [4]  min. y          [17] |",
    "| curve  color       [5]                       |",
    "| line style         [6]                       |",
    "| curve width        [7]                       |",
    "| major ticks x      [8]                       |",
    "| minor ticks x      [9]                       |",
    "| major ticks y     [10]                       |",
    "|                                              |",
    "|              reset options  [99]             |",
    "|----------------------------------------------|",
    "|    [s]ave   <[c]ontinue>  [n]o more plots    |",
    "|______________________________________________|",
};

// The fixed ordinate of the scores panels.
constexpr float sc_ymin = -3.0f, sc_ymax = 3.0f, sc_ytick = 1.0f;
// With a major tick of 1 this puts a tick at every 0.5.
constexpr int sc_nysub = 2;

// Viewport bottoms and tops of the four positions.
constexpr double vp_y[4][2] = {{0.185, 0.86}, {0.25, 0.92}, {0.25, 0.96}, {0.25, 0.96}};

struct ScoresPage final : PlotPage {
  const float* s = nullptr;
  int ld = 0, m = 0, kind = 1, nkeep = 0;
  const float* pct = nullptr;
  const int* compno = nullptr;
  std::string heading;
  float x[maxlen], y[maxlen];

  void setup(PlotStyle& st) override {
    // Runs after the style reset, which set this pen width to 2, so the mean line starts at width
    // 1.
    st.lsty[1] = 1;
    // Only the x ticks from ticit matter here: the 0 to 10 ranges just fill its arguments, and the
    // y tick values are replaced below.
    float ylo = 0.0f, yhi = 10.0f;
    st.zmin = 0.0f;
    st.zmax = 10.0f;
    ticit(st.xmin, st.xmax, ylo, yhi, st.zmin, st.zmax, st.nxsub, st.nysub, st.nzsub, st.xtick, st.ytick,
          st.ztick);
    st.ymin = sc_ymin;
    st.ymax = sc_ymax;
    st.ytick = sc_ytick;
    st.nysub = sc_nysub;
  }

  void panels(PlotStyle& st) override {
    PlotBackend& pl = plib();
    pl.vpor(0.1, 0.9, 0.1, 0.9);
    pl.col0(st.itxcol);
    pl.mtex("t", 3.1, -0.06, 0.0, heading);
    pl.ssub(1, 4);
    for (int k = 0; k < 4; ++k) {
      pl.adv(0);
      pl.vpor(0.07, 0.95, vp_y[k][0], vp_y[k][1]);
      pl.wind(st.xmin, st.xmax, st.ymin, st.ymax);
      // Tested after the advance, so a skipped position stays blank and the others keep their
      // places: pct 40, 0, 12, 5 leaves the second panel empty.
      if (pct[k] == 0.0f || compno[k] > nkeep) continue;
      pl.col0(st.ifrcol);
      pl.axes(st.xmin, st.ymin, "abinst", st.xtick, st.nxsub, "abinstv", st.ytick, st.nysub);
      pl.col0(st.itxcol);
      pl.lab(k == 3 ? "year" : " ", trimmed(panel_title(kind, compno[k], pct[k])), " ");
      pl.lsty(st.lsty[0]);
      pl.width(1);
      pl.col0(st.icol[0]);
      // Scores are taken by position k, not by compno[k]; with ld 500 the third panel starts at
      // element 1000.
      const float* col = s + static_cast<long>(k) * ld;
      double sum = 0.0;
      for (int t = 0; t < m; ++t) sum += col[t];
      pl.line(m, x, col);
      // m is at least 1 here, because scores1 returns before drawing otherwise.
      const float mean = static_cast<float>(sum / m);
      std::fill(y, y + m, mean);
      pl.width(st.lsty[1]);
      pl.col0(st.icol[1]);
      pl.line(m, x, y);
      pl.width(1);
      pl.col0(st.icol[0]);
    }
  }
};

}  // namespace

void scores1(const float* s, std::array<int, 2> years, int /*ncp*/, std::string_view /*fname*/,
             std::string_view title, int& pcmode, int ld, int /*four*/, const float* pct, int /*cpkind*/,
             int kind, const int* compno, int nkeep) {
  static ScoresPage page;
  static PlotStyle style;
  const int m = years[1] - years[0] + 1;
  // x and y hold maxlen values, so a longer span would overrun them. This return leaves pcmode as
  // it was.
  if (m < 1 || m > maxlen) return;
  page.s = s;
  page.ld = ld;
  page.m = m;
  page.kind = kind;
  page.nkeep = nkeep;
  page.pct = pct;
  page.compno = compno;
  page.heading = rtrim(std::string(10, ' ') + fixlen(title, 55));
  for (int t = 0; t < m; ++t) page.x[t] = static_cast<float>(years[0] + t);
  // The abscissa limits: set once per call, so menu options 14 and 15 last
  // through answer 99.
  style.xmin = static_cast<float>(years[0]);
  style.xmax = static_cast<float>(years[1]);
  if (page_cycle(style, page, MenuBox{box_lines, 17, "unknown option. please enter a valid request"}) ==
      MenuExit::no_more)
    pcmode = lowered_pcmode(pcmode);
}

}  // namespace tobrik
