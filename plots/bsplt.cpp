/*
 * Plots eigenvalues with error bars against broken-stick values, and writes the plotted numbers to
 * a text table when the page is saved. bsplt stores the caller's pointers and the table name in a
 * static page, setup derives the axis limits and bar ends, and panels and before_save read the
 * results. The arrays must stay valid until page_cycle returns.
 */
#include "plots/bsplt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "include/tlimits.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "series/text.h"

namespace tobrik {

namespace {


// Head room above the largest value.
constexpr float y_room = 5.0f;

// F8.5, or the width the value needs when it does not fit.
std::string f85(float v) {
  std::string s = ff(v, 8, 5);
  // A leading asterisk marks a number too wide for its field: 123.5 needs nine characters with
  // five decimals, so it is formatted again in 40 and stripped of leading blanks. Infinities and
  // NaN keep the first result.
  if (std::isfinite(v) && s[0] == '*') {
    s = ff(v, 40, 5);
    s.erase(0, s.find_first_not_of(' '));
  }
  return s;
}

struct BsPage final : PlotPage {
  int npc = 0;
  const float *bs = nullptr, *ev = nullptr, *se = nullptr;
  std::string title, table;
  std::vector<float> x, lo, hi;

  void setup(PlotStyle& s) override {
    s.xmin = 0.0f;
    s.xmax = static_cast<float>(npc);
    float top = -999.0f;
    for (int j = 0; j < npc; ++j) top = std::max({top, bs[j], ev[j]});
    s.ymin = 0.0f;
    // The bar ends play no part in the search for top; a largest value of 8.2 puts the end of the
    // axis at 13.2.
    s.ymax = top + y_room;
    x.resize(npc);
    lo.resize(npc);
    hi.resize(npc);
    for (int j = 0; j < npc; ++j) {
      x[j] = static_cast<float>(j + 1);
      lo[j] = ev[j] - se[j];
      hi[j] = ev[j] + se[j];
    }
  }

  // env starts a new page by itself, so the page loop must not advance as well.
  bool advances_itself() const override { return true; }

  void panels(PlotStyle& s) override {
    PlotBackend& pl = plib();
    pl.col0(15);
    pl.env(s.xmin, s.xmax, s.ymin, s.ymax, 0, 0);
    pl.lab("Principle Component", "Eigenvalue", title);
    pl.col0(9);
    pl.mtex("b", -30.0, 0.5, 0.5, "Theoretical Broken Stick Values");
    pl.poin(npc, x.data(), bs, 1);
    pl.line(npc, x.data(), bs);
    pl.col0(1);
    pl.mtex("b", -28.2, 0.5, 0.5, "Actual Eigenvalue Trace");
    pl.poin(npc, x.data(), ev, 3);
    pl.line(npc, x.data(), ev);
    pl.col0(9);
    pl.erry(npc, x.data(), lo.data(), hi.data());
  }

  // This returns nothing, so it cannot report a failure to its caller: after a refusal or a failed
  // open the user sees a message and no table is written.
  void before_save(PageSaves& saves) override {
    if (!may_save_over(table, saves)) {
      con().put(" *** the eigenvalue table is not written: " + table);
      return;
    }
    saves.add(table);
    Channels& ch = channels();
    if (!ch.open(bsplt_unit, table, OpenStatus::fresh)) {
      con().put(" *** the eigenvalue table cannot be written: " + table);
      return;
    }
    ch.write(bsplt_unit, " Eigenvalue Trace");
    ch.write(bsplt_unit, "PC\tEV\tBroken-Stick Model");
    for (int j = 0; j < npc; ++j) ch.write(bsplt_unit, f85(x[j]) + "\t" + f85(ev[j]) + "\t" + f85(bs[j]));
    ch.close(bsplt_unit);
  }
};

}  // namespace

void bsplt(int npc, const float* bs, const float* ev, int cpkind, const float* se) {
  static BsPage page;
  static PlotStyle style;
  static const char* const titles[4] = {"Raw Measurements", "Transformed Data", "Detrended Indices",
                                        "Residual Indices"};
  if (npc < 1) return;
  page.npc = std::min(npc, maxser);
  page.bs = bs;
  page.ev = ev;
  page.se = se;
  // A cpkind outside 1 to 4 gives an empty title, and the table is then named EVplt.txt; kind 1
  // gives RawMeasurementsEVplt.txt.
  page.title = cpkind >= 1 && cpkind <= 4 ? titles[cpkind - 1] : "";
  std::string t = fixlen(page.title + "EVplt.txt", 30);
  stringclean(t, 30);
  page.table = trimmed(t);
  page_cycle(style, page, MenuBox{plain_box_lines, 17, "Unknown option re-enter a valid request"});
}

}  // namespace tobrik
