#include "plots/plplib.h"

#include <plplot/plplot.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

// A library error would otherwise end the process with files still open:
// close every channel and say why, then let the library finish its exit.
int library_exit(PLCHAR_VECTOR message) {
  con().put("");
  finish(ProgramStop{std::string(" *** plotting library error: ") + (message ? message : ""), false});
  return 1;
}

class PlplotBackend final : public PlotBackend {
 public:
  PlplotBackend() { plsexit(library_exit); }
  void sdev(const std::string& device) override { plsdev(device.c_str()); }
  void sfnam(const std::string& name) override { plsfnam(name.c_str()); }
  void scol0(int icol, int r, int g, int b) override { plscol0(icol, r, g, b); }
  void scolbg(int r, int g, int b) override { plscolbg(r, g, b); }
  void init() override {
    // The library writes through C stdio: everything the console has
    // written must be out first.
    con().flush();
    std::fflush(stdout);
    plinit();
  }
  void fontld(int set) override { plfontld(set); }
  void font(int ifont) override { plfont(ifont); }
  void ssub(int nx, int ny) override { plssub(nx, ny); }
  void adv(int page) override { pladv(page); }
  void vpor(double a, double b, double c, double d) override { plvpor(a, b, c, d); }
  void wind(double a, double b, double c, double d) override { plwind(a, b, c, d); }
  void col0(int icol) override { plcol0(icol); }
  void axes(double x0, double y0, const std::string& xopt, double xtick, int nxsub,
            const std::string& yopt, double ytick, int nysub) override {
    plaxes(x0, y0, xopt.c_str(), xtick, nxsub, yopt.c_str(), ytick, nysub);
  }
  void lab(const std::string& x, const std::string& y, const std::string& t) override {
    pllab(x.c_str(), y.c_str(), t.c_str());
  }
  void mtex(const std::string& side, double disp, double pos, double just,
            const std::string& text) override {
    plmtex(side.c_str(), disp, pos, just, text.c_str());
  }
  void line(std::span<const double> x, std::span<const double> y) override {
    if (x.size() > 0) plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  }
  void lsty(int style) override { pllsty(style); }
  void width(double w) override { plwidth(w); }
  void poin(std::span<const double> x, std::span<const double> y, int code) override {
    if (x.size() > 0) plpoin(static_cast<PLINT>(x.size()), x.data(), y.data(), code);
  }
  void erry(std::span<const double> x, std::span<const double> lo,
            std::span<const double> hi) override {
    if (x.size() > 0) plerry(static_cast<PLINT>(x.size()), x.data(), lo.data(), hi.data());
  }
  void fill(std::span<const double> x, std::span<const double> y) override {
    if (x.size() > 2) plfill(static_cast<PLINT>(x.size()), x.data(), y.data());
  }
  void psty(int pattern) override { plpsty(pattern); }
  void env(double xmin, double xmax, double ymin, double ymax, int just, int axis) override {
    plenv(xmin, xmax, ymin, ymax, just, axis);
  }
  void end() override { plend(); }
};

PlotBackend* current = nullptr;

PlplotBackend& real_backend() {
  static PlplotBackend b;
  return b;
}

struct ScreenChoice {
  std::string device;
  bool stand_in = false;
  bool noted = false;
};

ScreenChoice& screen() {
  static ScreenChoice s = [] {
    ScreenChoice c;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      c.device = "xwin";
    } else {
      c.device = "null";
      c.stand_in = true;
    }
    return c;
  }();
  return s;
}

}  // namespace

void PlotBackend::convert(int n, const float* a, std::vector<double>& to) {
  to.assign(a, a + (n > 0 ? n : 0));
}

void PlotBackend::line(int n, const float* x, const float* y) {
  convert(n, x, bx_);
  convert(n, y, by_);
  line(std::span<const double>(bx_), std::span<const double>(by_));
}

void PlotBackend::poin(int n, const float* x, const float* y, int code) {
  convert(n, x, bx_);
  convert(n, y, by_);
  poin(std::span<const double>(bx_), std::span<const double>(by_), code);
}

void PlotBackend::erry(int n, const float* x, const float* ymin, const float* ymax) {
  convert(n, x, bx_);
  convert(n, ymin, by_);
  convert(n, ymax, bz_);
  erry(std::span<const double>(bx_), std::span<const double>(by_), std::span<const double>(bz_));
}

void PlotBackend::fill(int n, const float* x, const float* y) {
  convert(n, x, bx_);
  convert(n, y, by_);
  fill(std::span<const double>(bx_), std::span<const double>(by_));
}

PlotBackend& plib() { return current ? *current : real_backend(); }

void set_plot_backend(PlotBackend* b) { current = b; }

// ------------------------------------------------------------ recorder

void PlotRecorder::add(std::string fn, std::vector<double> num, std::vector<std::string> text) {
  calls.push_back(Call{std::move(fn), std::move(num), std::move(text), {}, {}, {}});
}

void PlotRecorder::sdev(const std::string& d) { add("plsdev", {}, {d}); }
void PlotRecorder::sfnam(const std::string& n) { add("plsfnam", {}, {n}); }
void PlotRecorder::scol0(int i, int r, int g, int b) { add("plscol0", {double(i), double(r), double(g), double(b)}); }
void PlotRecorder::scolbg(int r, int g, int b) { add("plscolbg", {double(r), double(g), double(b)}); }
void PlotRecorder::init() { add("plinit", {}); }
void PlotRecorder::fontld(int s) { add("plfontld", {double(s)}); }
void PlotRecorder::font(int f) { add("plfont", {double(f)}); }
void PlotRecorder::ssub(int nx, int ny) { add("plssub", {double(nx), double(ny)}); }
void PlotRecorder::adv(int p) { add("pladv", {double(p)}); }
void PlotRecorder::vpor(double a, double b, double c, double d) { add("plvpor", {a, b, c, d}); }
void PlotRecorder::wind(double a, double b, double c, double d) { add("plwind", {a, b, c, d}); }
void PlotRecorder::col0(int i) { add("plcol0", {double(i)}); }
void PlotRecorder::axes(double x0, double y0, const std::string& xopt, double xtick, int nxsub,
                        const std::string& yopt, double ytick, int nysub) {
  add("plaxes", {x0, y0, xtick, double(nxsub), ytick, double(nysub)}, {xopt, yopt});
}
void PlotRecorder::lab(const std::string& x, const std::string& y, const std::string& t) {
  add("pllab", {}, {x, y, t});
}
void PlotRecorder::mtex(const std::string& side, double disp, double pos, double just,
                        const std::string& text) {
  add("plmtex", {disp, pos, just}, {side, text});
}
void PlotRecorder::line(std::span<const double> x, std::span<const double> y) {
  add("plline", {double(x.size())});
  calls.back().x.assign(x.begin(), x.end());
  calls.back().y.assign(y.begin(), y.end());
}
void PlotRecorder::lsty(int s) { add("pllsty", {double(s)}); }
void PlotRecorder::width(double w) { add("plwidth", {w}); }
void PlotRecorder::poin(std::span<const double> x, std::span<const double> y, int code) {
  add("plpoin", {double(x.size()), double(code)});
  calls.back().x.assign(x.begin(), x.end());
  calls.back().y.assign(y.begin(), y.end());
}
void PlotRecorder::erry(std::span<const double> x, std::span<const double> lo,
                        std::span<const double> hi) {
  add("plerry", {double(x.size())});
  calls.back().x.assign(x.begin(), x.end());
  calls.back().y.assign(lo.begin(), lo.end());
  calls.back().y2.assign(hi.begin(), hi.end());
}
void PlotRecorder::fill(std::span<const double> x, std::span<const double> y) {
  add("plfill", {double(x.size())});
  calls.back().x.assign(x.begin(), x.end());
  calls.back().y.assign(y.begin(), y.end());
}
void PlotRecorder::psty(int p) { add("plpsty", {double(p)}); }
void PlotRecorder::env(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  add("plenv", {xmin, xmax, ymin, ymax, double(just), double(axis)});
}
void PlotRecorder::end() { add("plend", {}); }

std::vector<const PlotRecorder::Call*> PlotRecorder::named(const std::string& fn) const {
  std::vector<const Call*> v;
  for (const auto& c : calls)
    if (c.fn == fn) v.push_back(&c);
  return v;
}

// ------------------------------------------------------------ screen device

const std::string& screen_device() { return screen().device; }

void set_screen_device(const std::string& device, bool note) {
  screen().device = device;
  screen().stand_in = note;
  screen().noted = false;
}

void screen_note() {
  ScreenChoice& s = screen();
  if (!s.stand_in || s.noted) return;
  s.noted = true;
  con().put("");
  con().put(" note: no display is available, so plot pages cannot be shown here;");
  con().put("       answer s in the plot options menu to save a page as PostScript.");
}

}  // namespace tobrik
