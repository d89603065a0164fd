/*
 * Runs the console dialogue and the drawing frame shared by the plot pages. page_cycle resets the
 * style record, lets the page set itself up, draws it and then loops on the menu: a style number
 * changes the record through tobpltstyle, 0 draws again, 99 starts over and s saves. Screen passes
 * and saves both go through drawing_pass, which sets the colours, opens the plot and calls the
 * page's panels. They share the record's device field, so a save switches it to PostScript and
 * must switch it back. The list of saved names lives for one page_cycle call.
 */
#include "plots/style.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/console.h"
#include "platform/fields.h"
#include "platform/runfiles.h"
#include "plots/plplib.h"

namespace tobrik {

namespace {

constexpr std::string_view indent13 = "             ";
constexpr std::string_view indent15 = "               ";

void say(std::string_view text) { con().put(std::string(indent13) + std::string(text)); }
void ask(std::string_view text) { con().put_prompt(std::string(indent13) + std::string(text)); }

void colour_table() {
  con().put("");
  say("color table ______________________________________________");
  say("white(0) red(1)  yellow(2)  green(3)  aquamarine(4) pink(5) ");
  say("wheat(6)  grey(7)  browm(8)  blue(9)  blueviolet(10)");
  say("cyan(11)  turquoise(12)  magenta(13)  salmon(14)  black(15)");
  say("___________________________________________________________");
  con().put("");
}

void background_table() {
  con().put("");
  say("color table (background only) ____________________________");
  say("black(0) white(1)  user defined (2)");
  say("___________________________________________________________");
  con().put("");
}

// The first item of the next line that holds anything (blank lines are
// passed over); items end at a blank or a comma.
std::string free_item() {
  for (;;) {
    const std::string line = con().read_line();
    const std::size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    const std::size_t e = line.find_first_of(" ,", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  }
}



// Column read: the first four characters as an integer (an empty line is 0).
void column_int(int& v) {
  int r;
  // Unlike free_item this does not wait for text, so just pressing return stores 0. Only four
  // characters count: 12345 reads as 1234. The local r keeps v unchanged when the read fails.
  if (read_i32(field_at(con().read_line(), 1, 4), r)) v = r;
}

// "change ... from: <value>", then "to > " on the next line.
void change_from(std::string_view text, const std::string& value) {
  con().put("");
  say(std::string(text) + value);
  ask("to > ");
}

}  // namespace

void read_free_int(int& v) {
  int r;
  if (read_i32(free_item(), r)) v = r;
}

void read_free_real(float& v) {
  double r;
  const std::string item = free_item();
  // The bound lies just below the largest float, about 3.4e38. Converting a double beyond the
  // float range is undefined, so such an answer leaves v alone.
  if (!item.empty() && read_f(item, 0, r) && std::isfinite(r) && std::fabs(r) <= 3.0e38) {
    v = static_cast<float>(r);
  }
}

void tobpltstyle(PlotStyle& s, int iplopt) {
  if ((iplopt >= 2 && iplopt <= 5) || iplopt == 21) colour_table();
  if (iplopt == 1) background_table();

  switch (iplopt) {
    case 1: {
      con().put("");
      ask("select new background color [0/1/2] : ");
      // An unreadable answer leaves -1, which matches no branch, and the background stays as it
      // was.
      int c = -1;
      read_free_int(c);
      if (c == 0) {
        s.iblkbg = 1;
        s.ibg = {0, 0, 0};
      } else if (c == 1) {
        s.iblkbg = 0;
        s.ibg = {255, 255, 255};
      } else if (c == 2) {
        ask("enter red value [0-255] > ");
        read_free_int(s.ibg[0]);
        ask("enter green value [0-255] > ");
        read_free_int(s.ibg[1]);
        ask("enter blue value [0-255] > ");
        read_free_int(s.ibg[2]);
        s.iblkbg = 0;
      }
      break;
    }
    case 2:
      ask("select new frame color [0-15] : ");
      read_free_int(s.ifrcol);
      break;
    case 3:
      con().put("");
      ask("select new text color: [0-15] : ");
      read_free_int(s.itxcol);
      break;
    case 4:
      ask("select new line color: [0-15] : ");
      // Options 4 to 7, 11 and 13 use the column read, where an empty line stores 0; the other
      // prompts wait for a line that holds something.
      column_int(s.icol[0]);
      break;
    case 5:
      ask("select new curve color: [0-15] : ");
      column_int(s.icol[1]);
      break;
    case 6:
      con().put("");
      ask("select new line style: [0-8] : ");
      column_int(s.lsty[0]);
      break;
    case 7:
      con().put("");
      ask("select new curve width: [0-8]  : ");
      column_int(s.lsty[1]);
      break;
    case 8:
      change_from("change x axis major tics from: ", ff(s.xtick, 6, 0));
      read_free_real(s.xtick);
      break;
    case 9:
      change_from("change x axis minor tics from: ", fi(s.nxsub, 4));
      read_free_int(s.nxsub);
      break;
    case 10:
      change_from("change y axis major tics from: ", ff(s.ytick, 6, 0));
      read_free_real(s.ytick);
      break;
    case 11:
      change_from("change y axis minor tics from: ", fi(s.nysub, 4));
      column_int(s.nysub);
      break;
    case 12:
      change_from("change z axis major tics from: ", ff(s.ztick, 6, 0));
      read_free_real(s.ztick);
      break;
    case 13:
      change_from("change z axis minor tics from: ", fi(s.nzsub, 4));
      column_int(s.nzsub);
      break;
    case 14:
      change_from("change x axis max value from: ", ff(s.xmax, 8, 3));
      read_free_real(s.xmax);
      break;
    case 15:
      change_from("change x axis min value from: ", ff(s.xmin, 8, 3));
      read_free_real(s.xmin);
      break;
    case 16:
      change_from("change y axis max value from: ", ff(s.ymax, 8, 3));
      read_free_real(s.ymax);
      break;
    case 17:
      change_from("change y axis min value from: ", ff(s.ymin, 8, 3));
      read_free_real(s.ymin);
      break;
    case 18:
      change_from("change z axis max value from: ", ff(s.zmax, 8, 3));
      read_free_real(s.zmax);
      break;
    case 19:
      change_from("change z axis min value from: ", ff(s.zmin, 8, 3));
      read_free_real(s.zmin);
      break;
    case 20:
      change_from("change symbol [0-126, 32 = no symbol]: ", fi(s.isym, 4));
      read_free_int(s.isym);
      break;
    case 21:
      change_from("change symbol color from: ", fi(s.isymcol, 4));
      read_free_int(s.isymcol);
      break;
    case 99:
      // These values repeat the initialisers in PlotStyle and have to be changed together with
      // them. Limits and ticks are left out, so a page has to supply them in setup or while
      // drawing.
      s.pltdev = screen_device();
      s.ibg = {255, 255, 255};
      s.lsty = {1, 2};
      s.icol = {15, 1, 9};
      s.itxcol = 15;
      s.ifrcol = 15;
      s.isym = 20;
      s.isymcol = 9;
      s.iblkbg = 0;
      break;
    default:
      break;
  }
}

std::string menu_answer(std::string_view line) {
  // Two characters decide: "s" becomes "s " and matches the save answer, "save" becomes "sa" and
  // does not, and 100 becomes 10.
  std::string a(line.substr(0, 2));
  a.resize(2, ' ');
  return a;
}

void drawing_pass(PlotStyle& s, PlotPage& page, const std::string& file) {
  if (!page.drawable()) return;
  plot_pass(s.pltdev, file, [&] {
    PlotBackend& pl = plib();
    if (s.iblkbg == 0) {
      // Index 0 is the background and 15 the default colour of text, frame and lines, so the pair
      // is swapped for a black page to keep the drawing visible.
      pl.scol0(0, 255, 255, 255);
      pl.scol0(15, 0, 0, 0);
    } else {
      pl.scol0(15, 255, 255, 255);
      pl.scol0(0, 0, 0, 0);
    }
    // Has to follow scol0, since it sets index 0 too: with ibg 200, 200, 200 the white written
    // above gives way to grey.
    pl.scolbg(s.ibg[0], s.ibg[1], s.ibg[2]);
    pl.init();
    pl.fontld(1);
    pl.font(1);
    pl.ssub(1, page.subpage_rows());
    // Without this advance the library refuses the viewport and the page
    // stays blank.
    if (!page.advances_itself()) pl.adv(0);
    page.panels(s);
    pl.end();
  });
}

namespace {

// Whether a PostScript file of that name can be written; a file that did not
// exist before is not left behind by the check.
bool writable(const std::string& name) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(name, ec);
  if (std::filesystem::is_directory(name, ec)) return false;
  // Append mode tests whether the file can be opened for writing without emptying one that is
  // already there.
  std::FILE* f = std::fopen(name.c_str(), "a");
  if (!f) return false;
  std::fclose(f);
  if (!existed) std::filesystem::remove(name, ec);
  return true;
}

// Asks for the PostScript file name until a line holds one.
std::string ask_file_name() {
  for (;;) {
    con().put_prompt("Enter graphics output file name: ");
    std::string name = con().read_line();
    const std::size_t b = name.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    // Blanks are cut from both ends only, so a name may hold blanks inside.
    name.erase(0, b);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
  }
}

void show_box(const MenuBox& box) {
  con().put("");
  con().put("");
  for (std::string_view l : box.lines) con().put(std::string(indent15) + std::string(l));
  con().put("");
  con().put_prompt(std::string(indent15) + " enter option number > ");
}

// A save leaves pltdev at "psc"; without this reset the next replot would use the PostScript
// device with no file name.
void after_pass(PlotStyle& s) { s.pltdev = screen_device(); }

void save_page(PlotStyle& s, PlotPage& page, PageSaves& saves) {
  // The tables go first, so they may be written even when the page itself is then refused.
  page.before_save(saves);
  con().put("");
  con().put("NOTE: The image file type is postscript. Use a .ps extention");
  con().put("  to make that readily apparent to your OS");
  con().put("");
  std::string name;
  do name = ask_file_name();
  while (name != "-" && !may_save_over(name, saves));
  // "-" would send the PostScript into the console, and a file the library
  // cannot open would end the whole run.
  if (name == "-" || !writable(name)) {
    con().put(" *** cannot write the plot file " + name + ": the page is not saved");
    return;
  }
  // Set only after the early return above, so a refused save keeps the screen device.
  s.pltdev = "psc";
  drawing_pass(s, page, name);
  saves.add(name);
  after_pass(s);
}

}  // namespace

const std::string_view plain_box_lines[17] = {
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
    "|           reset plot options  [99]           |",
    "|----------------------------------------------|",
    "|    [s]ave   <[c]ontinue>  [n]o more plots    |",
    "|______________________________________________|",
};

bool PageSaves::has(const std::string& name) const {
  for (const auto& n : names_)
    if (same_file(n, name)) return true;
  return false;
}

bool may_save_over(const std::string& name, const PageSaves& saves) {
  // Comes before the question, so no answer can release a file of the run.
  if (is_run_file(name)) {
    con().put(" *** " + name + " is read or written by this run: it is not replaced");
    return false;
  }
  std::error_code ec;
  // A directory passes here without a question and is then turned away by writable in save_page.
  if (!std::filesystem::exists(name, ec) || std::filesystem::is_directory(name, ec) || saves.has(name)) return true;
  con().put(" " + name + " already exists");
  return ask_yn(" replace it? y/<n>");
}

MenuExit page_cycle(PlotStyle& s, PlotPage& page, const MenuBox& box) {
  PageSaves saves;
  s.iplopt = 99;
  s.pltdev = screen_device();
  bool restart = true;
  for (;;) {
    if (restart) {
      // The reset precedes setup, so that a page can put its own values over the defaults.
      tobpltstyle(s, 99);
      page.setup(s);
      drawing_pass(s, page);
      after_pass(s);
      restart = false;
    }
    show_box(box);
    const std::string a = menu_answer(con().read_line());
    if (a == "S " || a == "s ") {
      save_page(s, page, saves);
      continue;
    }
    // The blank answer is tested before the number read below, so pressing return leaves the menu
    // and cannot be taken for an option number.
    if (a == "C " || a == "c " || a == "  " || a == "Y " || a == "y ") return MenuExit::cont;
    if ((a == "N " || a == "n ") && box.n_ends) return MenuExit::no_more;
    int v;
    if (read_i32(a, v)) {
      s.iplopt = v;
      if (v == 0) {
        drawing_pass(s, page);
        after_pass(s);
        continue;
      }
      if (v >= 1 && v <= box.highest) {
        // Only the record changes here; the new value shows at the next answer 0 or in a save.
        tobpltstyle(s, v);
        continue;
      }
      if (v == 99) {
        restart = true;
        continue;
      }
      // Reached by numbers outside 0 to highest other than 99, for example 18 on a page whose
      // highest is 17. A false result falls through to the unknown-option line.
      if (page.extra_option(s, v)) continue;
    }
    con().put("");
    con().put(std::string(indent13) + page.unknown_line(box.unknown, a));
  }
}

void panel_frame(const PlotStyle& s, const std::array<double, 4>& vp, float lo, float hi,
                 float tick, int nsub, const std::string& xlabel, const std::string& ylabel,
                 const std::string& title) {
  PlotBackend& pl = plib();
  pl.vpor(vp[0], vp[1], vp[2], vp[3]);
  pl.wind(s.xmin, s.xmax, lo, hi);
  pl.col0(s.ifrcol);
  // lo is both the window's lower edge and the axis origin. s.ymin and s.ymax are not read, so
  // panels of one page can have different ordinates.
  pl.axes(s.xmin, lo, "abinst", s.xtick, s.nxsub, "abinstv", tick, nsub);
  pl.col0(s.itxcol);
  pl.lab(xlabel, ylabel, title);
}

void curve(const PlotStyle& s, int n, const float* x, const float* y, int col, bool thick) {
  PlotBackend& pl = plib();
  pl.col0(col);
  if (thick) pl.width(s.lsty[1]);
  pl.line(n, x, y);
  if (thick) pl.width(1);
}

float x_start(float first) {
  float r = std::fmod(first, 10.0f);
  // fmod keeps the sign of first: for -3 it gives -3, r becomes 7 and the result is -10, while
  // 1987 gives 1980.
  if (r < 0.0f) r += 10.0f;  // before year 0 too, down to the multiple of 10
  return first - r;
}

// 1987 gives 1987 + 10 - 7 = 1990. The remainder stays below 10, so for years the result lies
// beyond last and the final point keeps off the right edge.
float x_end(float last) { return last + 10.0f - std::fmod(last, 10.0f); }

}  // namespace tobrik
