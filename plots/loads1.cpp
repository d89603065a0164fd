/*
 * Draws up to four bar charts of loadings on one page, one bar per series, under a common heading.
 * loads1 fills a static page with the caller's pointers and runs page_cycle on it; setup finds one
 * ordinate range for all panels, and panels draws them in turn until a position fails its test. A
 * "no more" answer is passed back through pcmode.
 */
#include "plots/loads1.h"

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

std::string panel_title(int kind, int compno, float pct) {
  // "PC_1 12.34 %": the percentage in columns 6-10 after a one-digit
  // component number; a longer number or a percentage of 100 takes the
  // room it needs, a blank apart.
  std::string t = (kind == 2 ? "VF_" : "PC_") + std::to_string(compno);
  // Component 1 is padded from 4 to 5 characters, giving "PC_1 12.34 %"; component 12 already
  // fills 5 and gets one blank, giving "PC_12 12.34 %".
  t += t.size() < 5 ? std::string(5 - t.size(), ' ') : " ";
  return t + ff_wide(pct, 5, 2) + " %";
}

// Modes above 6 come back unchanged. Mode 6 goes to 5, and a further n answer on that value takes
// it to 0.
int lowered_pcmode(int pcmode) {
  if (pcmode < 6) return 0;
  if (pcmode == 6) return 5;
  return pcmode;
}

namespace {

constexpr std::string_view box_lines[] = {
    "|************* plot options menu ***************|",
    "| replot             [0] line color         [4] |",
    "| background color   [1] bar fill  color    [5] |",
    "| frame color        [2] curve style        [6] |",
    "| text color         [3] curve width        [7] |",
    "|                                               |",
    "|              reset options  [99]              |",
    "|-----------------------------------------------|",
    "|             [s]ave   <[c]ontinue>             |",
    "|_______________________________________________|",
};

// Fixed ordinate of the varimax-factor pages.
constexpr float vf_ymin = -0.5f, vf_ymax = 1.0f, vf_ytick = 0.5f;
constexpr int vf_nysub = 1;

struct LoadsPage final : PlotPage {
  // Loadings are stored by column: series i (from 0) of position k is a[i + k * ld]. The pointers
  // are borrowed and must stay valid while page_cycle runs.
  const float* a = nullptr;
  int n = 0, ld = 0, kind = 1, nkeep = 0;
  const float* pct = nullptr;
  const int* compno = nullptr;
  std::string title;
  std::array<float, maxser + 1> x{}, zero{};

  void setup(PlotStyle& s) override {
    float lo = 9999.0f, hi = -9999.0f;
    // The range covers all four columns, including positions panels will not draw, so a must hold
    // four readable columns whatever nkeep is.
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < n; ++i) {
        lo = std::min(lo, a[i + k * ld]);
        hi = std::max(hi, a[i + k * ld]);
      }
    s.xmin = 0.0f;
    s.xmax = static_cast<float>(n);
    s.ymin = lo;
    s.ymax = hi;
    s.zmin = 0.0f;
    s.zmax = 10.0f;
    ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick, s.ytick,
          s.ztick);
    // This follows ticit so that the fixed tick spacing replaces the computed one. A lowest
    // loading of -0.7 moves the lower end from -0.5 to -0.7, while the ticks stay 0.5 apart.
    if (kind == 2) {
      s.ymin = std::min(vf_ymin, lo);
      s.ymax = std::max(vf_ymax, hi);
      s.ytick = vf_ytick;
      s.nysub = vf_nysub;
    }
    for (int j = 0; j <= n; ++j) {
      x[j] = static_cast<float>(j);
      zero[j] = 0.0f;
    }
  }

  void panels(PlotStyle& s) override {
    PlotBackend& pl = plib();
    pl.vpor(0.1, 0.9, 0.1, 0.9);
    pl.col0(s.itxcol);
    // The heading is written before the page is split by ssub, so it is placed against the whole
    // page and not against one panel.
    pl.mtex("t", 2.8, 0.05, 0.0, title);
    pl.ssub(2, 2);
    const float w = s.xmax / static_cast<float>(n);
    for (int k = 0; k < 4; ++k) {
      // The first position that fails ends the page, even if a later one would pass. With nkeep 3
      // and components 1, 2, 3, 4, three panels are drawn.
      if (pct[k] == 0.0f || compno[k] > nkeep) break;
      pl.adv(0);
      pl.vpor(0.2, 0.9, 0.1, 0.75);
      pl.wind(0.0, s.xmax, s.ymin, s.ymax);
      pl.col0(s.ifrcol);
      // Up to 10 series get a tick at every bar edge and no minor ticks.
      if (n <= 10) {
        s.nxsub = 0;
        s.xtick = 1.0f;
        pl.axes(0.0, s.ymin, "abitnr", s.xtick, s.nxsub, "abinstv", s.ytick, s.nysub);
      } else {
        pl.axes(0.0, s.ymin, "abitnrs", s.xtick, s.nxsub, "abinstv", s.ytick, s.nysub);
      }
      pl.col0(s.itxcol);
      pl.lab(" ", "loadings", trimmed(panel_title(kind, compno[k], pct[k])));
      pl.col0(s.icol[1]);
      pl.psty(3);
      const float* col = a + k * ld;
      for (int i = 1; i <= n; ++i) {
        // With w = 1, series 3 fills the strip from 2 to 3. The four corners run from the zero
        // line to the loading and back, so a negative loading hangs below it without a separate
        // case.
        const float bx[4] = {(i - 1) * w, (i - 1) * w, i * w, i * w};
        const float by[4] = {0.0f, col[i - 1], col[i - 1], 0.0f};
        pl.fill(4, bx, by);
        pl.line(4, bx, by);
      }
      // The zero line comes after the bars so that they do not cover it.
      pl.col0(s.icol[0]);
      pl.width(s.lsty[1]);
      pl.lsty(s.lsty[0]);
      pl.line(n + 1, x.data(), zero.data());
      pl.col0(s.icol[1]);
      // Width and line style go back to 1; otherwise the next panel's axes and bar outlines would
      // take on the zero line's style.
      pl.width(1);
      pl.lsty(1);
    }
  }

  std::string unknown_line(std::string_view, const std::string& ans) const override {
    return "Unknown option " + ans + " re-enter a valid choise";
  }
};

}  // namespace

void loads1(const float* a, int n, int /*ncp*/, std::string_view /*fname*/, std::string_view title,
            int& pcmode, int ld, int /*cpkind*/, const float* pct, int kind, const int* compno, int nkeep) {
  static LoadsPage page;
  static PlotStyle style;
  if (n < 1) return;
  page.a = a;
  // x and zero have maxser + 1 slots for the n + 1 bar edges, so n is held to maxser. ld stays as
  // given, because it still has to match the caller's column spacing.
  page.n = std::min(n, maxser);
  page.ld = ld;
  page.kind = kind;
  page.nkeep = nkeep;
  page.pct = pct;
  page.compno = compno;
  page.title = std::string(title);
  lalign(page.title);
  page.title = trimmed(page.title);
  if (page_cycle(style, page, MenuBox{box_lines, 7, ""}) == MenuExit::no_more) pcmode = lowered_pcmode(pcmode);
}

}  // namespace tobrik
