/*
 * Takes a table of frequencies and up to three spectra, draws the spectra as curves on one page,
 * then offers a menu to save, redraw or leave. `plt6` fills one static `Page6` with the curves,
 * already in log10 when asked, and their ranges; `draw` and `write_table` only read it, so screen,
 * saved page and table share the same numbers. Nothing is drawn and no menu appears when there are
 * no rows or no curve holds data.
 */
#include "plots/plt6.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "include/tlimits.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/plplib.h"

namespace tobrik {

namespace {

constexpr int maxrows = maxlen;
constexpr float log10e = 0.4342945f;  // log10 from the natural logarithm
constexpr int ncurves = 3;
constexpr int table_width = 8, table_decimals = 6;
const std::string indent15(15, ' ');

// The page's private storage, kept between calls.
struct Page6 {
  // Only the first `nf` entries belong to the current call. Later entries, and the `y` row of a
  // curve that is not `built`, may hold values from an earlier call.
  std::array<float, maxrows> x{};
  std::array<std::array<float, maxrows>, ncurves> y{};
  std::array<bool, ncurves> built{};
  std::array<std::string, ncurves> names;
  int nf = 0, logf = 0;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// A value in at least 8 columns with 6 decimals, wider when it needs more.
std::string table_field(float v) {
  std::string wide = ff(v, 40, table_decimals);
  wide.erase(0, wide.find_first_not_of(' '));
  return wide.size() >= table_width ? wide : std::string(table_width - wide.size(), ' ') + wide;
}

// One pass on the screen device, or, with a file, a saved PostScript page.
void draw(const Page6& p, const std::string& file = "") {
  // On PLplot the body may run in a child process, so it must not pass results back through
  // variables. The screen device is looked up at each draw because a failed screen is replaced by
  // the null device.
  plot_pass(file.empty() ? screen_device() : std::string("psc"), file, [&] {
    PlotBackend& pl = plib();
    pl.scol0(0, 255, 255, 255);
    pl.scol0(15, 0, 0, 0);
    pl.scolbg(255, 255, 255);
    pl.init();
    pl.ssub(1, 1);
    pl.col0(15);
    if (p.logf == 0) {
      pl.env(p.xmin, p.xmax, p.ymin, p.ymax, 0, 0);
      pl.lab("Frequency (cycles/yr.)", "Power", "Spectral Power of Chronologies");
    } else {
      // Axis 20 expects values that are already log10: a stored 2 is labelled as 100.
      pl.env(p.xmin, p.xmax, p.ymin, p.ymax, 0, 20);
      pl.lab("Frequency (cycles/yr.)", "log10 Power", "Spectral Power of Chronologies");
    }
    constexpr std::array<int, ncurves> colour = {9, 1, 15};
    constexpr std::array<double, ncurves> disp = {-22.0, -17.0, -12.0};
    for (int k = 0; k < ncurves; ++k) {
      if (!p.built[k]) continue;
      pl.col0(colour[k]);
      // Negative displacements from the right edge put the names inside the frame, each in its
      // curve's colour, as a legend.
      pl.mtex("rv", disp[k], 0.925, 0.0, p.names[k]);
      pl.line(p.nf, p.x.data(), p.y[k].data());
    }
    pl.end();
  });
}

// Writes the table from its start; false when it cannot be written.
bool write_table(const Page6& p, const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::string out = " Power Spectra Estimates for STD RES and TOB Chronologies\n";
  out += "Freq\tSTD\tRES\tTOB\n";
  for (int j = 0; j < p.nf; ++j) {
    out += table_field(p.x[j]);
    // A curve that was not built still fills its column with `missing`, so each row keeps four
    // fields.
    for (int k = 0; k < ncurves; ++k) out += '\t' + table_field(p.built[k] ? p.y[k][j] : missing);
    out += '\n';
  }
  // `fclose` comes first in the test below so the file is closed even after a short write; it can
  // also report buffered data that failed to reach the disk.
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

void show_menu() {
  con().put("");
  con().put("");
  con().put(indent15 + "|************* plot options menu ***************|");
  con().put(indent15 + "|-----------------------------------------------|");
  con().put(indent15 + "|       [s]ave   <[c]ontinue>   [r]eplot        |");
  con().put(indent15 + "|_______________________________________________|");
  con().put("");
  con().put_prompt(indent15 + " enter option number > ");
}

}  // namespace

void plt6(int ld, int ncol, int nf, const float* tab, int logf, std::string_view name1,
          std::string_view name2, std::string_view name3, const std::string& ps_name,
          const std::string& table_name) {
  static Page6 p;
  // Rows beyond the table's column length or the page's arrays are dropped: `nf` 150 with `ld` 100
  // gives 100.
  p.nf = std::clamp(nf, 0, std::min(ld, maxrows));
  p.logf = logf;
  p.names = {std::string(name1), std::string(name2), std::string(name3)};
  p.xmin = 999.0f;
  p.xmax = -999.0f;
  p.ymin = 999.0f;
  p.ymax = -999.0f;
  // Columns lie one after another, `ld` values apart: with `ld` 100, row 2 of column 1 is
  // `tab[102]`.
  const auto cell = [&](int row, int col) { return tab[static_cast<std::size_t>(col) * ld + row]; };
  for (int j = 0; j < p.nf; ++j) {
    p.x[j] = cell(j, 0);
    p.xmin = std::min(p.xmin, p.x[j]);
    p.xmax = std::max(p.xmax, p.x[j]);
  }
  bool any = false;
  for (int k = 0; k < ncurves; ++k) {
    // Column 0 holds the frequencies, so curve k is column k + 1; with `ncol` 3 the third curve is
    // left out.
    const bool inside = k + 1 < ncol;
    p.built[k] = inside && std::any_of(tab + static_cast<std::size_t>(k + 1) * ld,
                                       tab + static_cast<std::size_t>(k + 1) * ld + p.nf,
                                       [](float v) { return v != missing; });
    if (!p.built[k]) continue;
    any = true;
    for (int j = 0; j < p.nf; ++j) {
      const float v = cell(j, k + 1);
      p.y[k][j] = logf != 0 ? std::log(v) * log10e : v;
      p.ymin = std::min(p.ymin, p.y[k][j]);
      p.ymax = std::max(p.ymax, p.y[k][j]);
    }
  }
  if (p.nf < 1 || !any) return;  // nothing to draw

  draw(p);
  for (;;) {
    show_menu();
    const std::string a = con().read_line();
    const char c = a.empty() ? ' ' : a[0];
    if (c == 's' || c == 'S') {
      // The table goes first; if it fails, no PostScript page is drawn and the menu returns.
      if (!write_table(p, table_name)) {
        con().put(" *** cannot write " + table_name + ": the page is not saved");
        continue;
      }
      draw(p, ps_name);
    } else if (c == 'r' || c == 'R') {
      draw(p);
    } else {
      return;
    }
  }
}

}  // namespace tobrik
