// The plot style record every page owns, its handler `tobpltstyle`, the frame
// of one drawing pass, and the page cycle with the plot options menu that
// every page runs after drawing.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tobrik {

// The plot style record `pltsty`. Each page keeps its own copy; every call of
// a page starts by resetting it (style option 99), so a menu change lasts for
// the redraws and saves of that call only. Arrays documented 1-based are
// 0-based here: icol[0] is icol(1), lsty[1] is lsty(2).
struct PlotStyle {
  std::string pltdev;                      // device of the next drawing pass
  int iplopt = 99;                         // option number of the last menu answer
  std::array<int, 3> ibg = {255, 255, 255};  // background red, green, blue
  std::array<int, 2> lsty = {1, 2};        // line style; pen width of thick curves
  std::array<int, 3> icol = {15, 1, 9};    // line, curve and third colour
  int itxcol = 15;                         // text colour
  int ifrcol = 15;                         // frame (axes) colour
  int nxsub = 0, nysub = 0, nzsub = 0;     // minor intervals per major tick
  int isym = 20;                           // symbol code for plpoin (32: none)
  int isymcol = 9;                         // symbol colour
  float xtick = 0, ytick = 0, ztick = 0;   // major tick spacing
  float xmax = 0, xmin = 0, ymax = 0, ymin = 0, zmax = 0, zmin = 0;
  int iblkbg = 0;                          // 1: black background
};

// Performs style option iplopt on the record, talking on the console:
//   1 background (0 black, 1 white, 2 three colour parts), 2 frame colour,
//   3 text colour, 4 line colour, 5 curve colour, 6 line style, 7 curve
//   width, 8..13 major spacing and minor count of the x, y and z axes,
//   14..19 the axis limits (max before min, x, y, z), 20 symbol, 21 symbol
//   colour, 99 the defaults (device, colours, styles, symbol; ticks and
//   limits untouched). Any other number does nothing. An answer that does
//   not read as a number leaves the value as it was; values are not checked.
void tobpltstyle(PlotStyle& s, int iplopt);

// Free-form reads of the style prompts: the first item (ended by a blank or
// a comma) of the next line that holds anything; the value stays as it was
// when the item is no number.
void read_free_int(int& v);
void read_free_real(float& v);

// The first two characters of a menu answer line, blank padded.
std::string menu_answer(std::string_view line);

// The files one call of a page saved (its pages and their tables). Saving
// the page again writes over them without a question: it is the same page.
class PageSaves {
 public:
  bool has(const std::string& name) const;
  void add(const std::string& name) { names_.push_back(name); }

 private:
  std::vector<std::string> names_;
};

// Whether a save may write the file `name` (a page, or a table a page saves
// with it). Never a file of the run (is_run_file, platform/runfiles.h): one
// "***" line says so. Another file that exists, one that this call of the
// page saved excepted, only when the user answers y to "replace it? y/<n>".
bool may_save_over(const std::string& name, const PageSaves& saves);

// One page as the page cycle sees it.
class PlotPage {
 public:
  virtual ~PlotPage() = default;
  // Set-up: data copies, texts, ranges and ticks into the style record
  // (after the style reset). Run at the call and by answer 99.
  virtual void setup(PlotStyle& s) = 0;
  // The panels of one drawing pass, between the frame's pladv(0) and plend.
  // A pass on a real device runs in a process of its own: the panels change
  // nothing that the page or its caller needs after the pass.
  virtual void panels(PlotStyle& s) = 0;
  // Subpage columns and rows of the page.
  virtual int subpage_rows() const { return 1; }
  // False when the page has nothing to draw: no drawing pass at all.
  virtual bool drawable() const { return true; }
  // Menu numbers of the page's own beyond the style options; true when
  // handled (the box is shown again).
  virtual bool extra_option(PlotStyle&, int) { return false; }
  // True when the page's first call advances to the page itself (plenv):
  // the drawing pass then does not.
  virtual bool advances_itself() const { return false; }
  // Run when the user asks for a save, before the PostScript pass: the
  // tables the page saves with it, written where may_save_over allows and
  // added to `saves`.
  virtual void before_save(PageSaves&) {}
  // The unknown-option line (after 13 blanks) for the answer `a`: the
  // page's text with "{}" (where it has one) replaced by the answer.
  virtual std::string unknown_line(std::string_view fixed, const std::string& a) const {
    std::string text(fixed);
    if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, a);
    return text;
  }
};

// The menu of one page: its box lines (printed after 15 blanks each), the
// highest style option it passes to tobpltstyle and its unknown-option line
// (a "{}" in it stands for the two characters typed).
struct MenuBox {
  std::span<const std::string_view> lines;
  int highest;
  std::string_view unknown;
  // False on a page without a "no more plots" answer: n is then unknown.
  bool n_ends = true;
};

// The plot options menu box of the pages whose options end at 17 (the
// weights and broken-stick pages).
extern const std::string_view plain_box_lines[17];

// How the user left the menu.
enum class MenuExit { cont, no_more };

// One drawing pass through `plot_pass`: the device pltdev (and the output
// file `file` of a save), colour map 0 and background, plinit, the extended
// font set, plssub(1, rows), pladv(0), the page's panels, plend.
void drawing_pass(PlotStyle& s, PlotPage& page, const std::string& file = "");

// The whole cycle of a page call: reset, set-up, drawing pass, then the plot
// options menu until the user continues (c, y, empty) or answers n. Save
// (s) asks for the PostScript file name, until may_save_over allows one,
// and draws the page into it.
MenuExit page_cycle(PlotStyle& s, PlotPage& page, const MenuBox& box);

// Panel helpers of the drawing pass.
// Viewport, window from xmin..xmax and lo..hi, axes in the frame colour at
// the window's lower-left corner, labels in the text colour.
void panel_frame(const PlotStyle& s, const std::array<double, 4>& viewport, float lo, float hi,
                 float tick, int nsub, const std::string& xlabel, const std::string& ylabel,
                 const std::string& title);
// One curve of n points in colour col; thick curves at width lsty(2), the
// width back to 1 after them.
void curve(const PlotStyle& s, int n, const float* x, const float* y, int col, bool thick = false);

// The usual x range of a page: the first abscissa rounded down to a multiple
// of 10, and the last plus 10 minus its remainder by 10 (an exact multiple
// of 10 gains 10).
float x_start(float first);
float x_end(float last);

}  // namespace tobrik
