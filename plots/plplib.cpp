#include "plots/plplib.h"

#include <dlfcn.h>
#include <plplot/plplot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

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

// A drawing child's end of the pipe to the run (-1 in the run itself), and
// whether its pass shows a window.
int child_pipe = -1;
bool child_window = false;

// Messages of a drawing child, one line each: "W" once the window is open,
// "E" and the library's reason before it ends on an error.
void child_send(char kind, std::string_view text) {
  std::string m(1, kind);
  m += text;
  for (char& c : m)
    if (c == '\n') c = ' ';
  m += '\n';
  const char* p = m.data();
  std::size_t left = m.size();
  while (left > 0) {
    const ssize_t w = ::write(child_pipe, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

// The library's exit in a drawing child: the reason goes to the run, and the
// child ends at once (no stdio buffers flushed twice, no files touched). An
// empty reason is the user closing the stream from its window: the pass is
// then over, not failed.
int child_exit(PLCHAR_VECTOR message) {
  const std::string text = message ? message : "";
  std::fflush(stdout);
  if (text.empty()) _exit(0);
  child_send('E', text);
  _exit(1);
}

// The X library ends a process whose display goes away (the server ended,
// the connection broke) through exit(1), after a line of its own on
// standard error that the run cannot tell from any other end. A drawing
// child hands the X library a handler that tells the run instead; the
// handler is the process's, not a display's. A child that draws in a
// window loads the X library itself before the device opens the display,
// so that a display lost while the window is being made is named too;
// any other child sets the handler only where its device brought the
// library in.
int display_lost(void* /*display*/) {
  child_send('E', "the display was lost");
  _exit(1);
}

void catch_display_loss(bool load) {
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | (load ? RTLD_GLOBAL : RTLD_NOLOAD));
  if (!x11) return;
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  if (auto set = reinterpret_cast<SetIoErrorHandler>(::dlsym(x11, "XSetIOErrorHandler"))) set(display_lost);
  if (!load) ::dlclose(x11);  // a library loaded here stays for the device
}

std::string child_end(int status) {
  if (WIFSIGNALED(status)) return "the drawing process ended by signal " + std::to_string(WTERMSIG(status));
  return "the drawing process ended with status " + std::to_string(WEXITSTATUS(status));
}

class PlplotBackend final : public PlotBackend {
 public:
  PlplotBackend() { plsexit(library_exit); }

  // Every pass but one on the null device runs in a child process; the run
  // waits for it and hears from it through a pipe.
  PassEnd pass(const std::string& device, const std::string& file, bool window,
               const std::function<void()>& body, const std::function<void()>& opened) override {
    if (device == "null") return PlotBackend::pass(device, file, false, body, opened);
    // Every output stream, the run's files included, is flushed before the
    // fork: a child that a library ends through exit() (the X library does
    // when its display goes away and display_lost is not in place) then
    // has no copy of a buffered record to write a second time.
    con().flush();
    std::fflush(nullptr);
    int fd[2];
    if (::pipe(fd) != 0) return {false, "no pipe for the drawing process"};
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fd[0]);
      ::close(fd[1]);
      return {false, "the drawing process cannot be started"};
    }
    if (pid == 0) {
      ::close(fd[0]);
      child_pipe = fd[1];
      child_window = window;
      plsexit(child_exit);
      try {
        PlotBackend::pass(device, file, false, body, opened);
      } catch (...) {
        child_send('E', "the page could not be drawn");
        _exit(1);
      }
      std::fflush(stdout);
      _exit(0);
    }
    ::close(fd[1]);
    PassEnd end;
    std::string pending;
    char buf[512];
    for (;;) {
      const ssize_t r = ::read(fd[0], buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      pending.append(buf, static_cast<std::size_t>(r));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
        if (pending[0] == 'W') opened();
        if (pending[0] == 'E') end.error = pending.substr(1, nl - 1);
      }
    }
    ::close(fd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
    end.ok = status == 0 && end.error.empty();
    if (!end.ok && end.error.empty()) end.error = child_end(status);
    return end;
  }

  void sdev(const std::string& device) override { plsdev(device.c_str()); }
  void sfnam(const std::string& name) override { plsfnam(name.c_str()); }
  void scol0(int icol, int r, int g, int b) override { plscol0(icol, r, g, b); }
  void scolbg(int r, int g, int b) override { plscolbg(r, g, b); }
  void init() override {
    // The library writes through C stdio: everything the console has
    // written must be out first.
    con().flush();
    std::fflush(stdout);
    if (child_pipe >= 0 && child_window) catch_display_loss(true);
    plinit();
    if (child_pipe >= 0 && !child_window) catch_display_loss(false);
    if (child_pipe >= 0 && child_window) child_send('W', "");
  }
  void fontld(int set) override { plfontld(set); }
  void font(int ifont) override { plfont(ifont); }
  void ssub(int nx, int ny) override { plssub(nx, ny); }
  void adv(int page) override { pladv(page); }
  void vpor(double a, double b, double c, double d) override { plvpor(a, b, c, d); }
  void set_wind(double a, double b, double c, double d) override { plwind(a, b, c, d); }
  void set_env(double a, double b, double c, double d, int just, int axis) override {
    plenv(a, b, c, d, just, axis);
  }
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

void drawable_range(double& lo, double& hi) {
  if (lo != hi) return;
  constexpr double least = 1.0, relative = 1.0e-6;
  const double half = std::max(least, std::fabs(lo) * relative);
  lo -= half;
  hi += half;
}

void PlotBackend::wind(double xmin, double xmax, double ymin, double ymax) {
  drawable_range(xmin, xmax);
  drawable_range(ymin, ymax);
  set_wind(xmin, xmax, ymin, ymax);
}

void PlotBackend::env(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  drawable_range(xmin, xmax);
  drawable_range(ymin, ymax);
  set_env(xmin, xmax, ymin, ymax, just, axis);
}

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

PlotBackend::PassEnd PlotBackend::pass(const std::string& device, const std::string& file, bool window,
                                       const std::function<void()>& body, const std::function<void()>& opened) {
  sdev(device);
  if (!file.empty()) sfnam(file);
  if (window) opened();
  body();
  return {};
}

PlotBackend& plib() { return current ? *current : real_backend(); }

void set_plot_backend(PlotBackend* b) { current = b; }

// ------------------------------------------------------------ recorder

void PlotRecorder::add(std::string fn, std::vector<double> num, std::vector<std::string> text) {
  calls.push_back(Call{std::move(fn), std::move(num), std::move(text), {}, {}, {}});
}

PlotBackend::PassEnd PlotRecorder::pass(const std::string& device, const std::string& file, bool window,
                                        const std::function<void()>& body, const std::function<void()>& opened) {
  if (!fail_device.empty() && device == fail_device) {
    sdev(device);
    return {false, fail_text};
  }
  return PlotBackend::pass(device, file, window, body, opened);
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
void PlotRecorder::set_wind(double a, double b, double c, double d) { add("plwind", {a, b, c, d}); }
void PlotRecorder::set_env(double a, double b, double c, double d, int just, int axis) {
  add("plenv", {a, b, c, d, double(just), double(axis)});
}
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

namespace {

// The page is in its window, which holds the run until the user lets go.
void window_line() {
  con().put("");
  con().put(" the page is in the plot window: press <Enter> there for the plot options menu");
  con().flush();
}

bool is_postscript(const std::string& device) { return device == "psc" || device == "ps"; }

}  // namespace

bool plot_pass(const std::string& device, const std::string& file, const std::function<void()>& body) {
  ScreenChoice& sc = screen();
  const bool on_screen = device == sc.device;
  if (on_screen) screen_note();
  const bool window = on_screen && !sc.stand_in && device != "null";
  const PlotBackend::PassEnd end = plib().pass(device, file, window, body, window_line);
  if (end.ok) {
    if (!file.empty() && is_postscript(device)) turn_upright(file);
    return true;
  }
  con().put("");
  if (on_screen) {
    con().put(" *** plotting library error: " + end.error + "; no pages on the screen from here on");
    set_screen_device("null", true);
    screen_note();
  } else {
    con().put(" *** plotting library error: " + end.error + "; the page is not saved");
  }
  return false;
}

// ------------------------------------------------------------ saved pages

namespace {

// The library's PostScript device draws a page turned onto a portrait
// letter sheet, 612 points wide: a point (x, y) of that sheet stands at
// (y, 612 - x) on the sheet turned, where the page reads upright.
constexpr int sheet_width = 612;

// Goes right after the header comments. A page shown on its own (nothing
// has placed it: the transformation is still the default one) asks for its
// portrait sheet turned; where the sheet stays portrait (a fixed medium, a
// level 1 interpreter) the page is drawn as the library drew it. A page
// placed into something else (a viewer's crop, a document) only turns.
constexpr std::string_view upright_prolog =
    "% The library drew this page turned onto a portrait sheet; each page turns\n"
    "% it back (@Upright), so that it stands upright on a landscape sheet.\n"
    "/@Upright true def\n"
    "true 0 1 5 {\n"
    "  dup matrix currentmatrix exch get exch matrix defaultmatrix exch get ne { pop false } if\n"
    "} for\n"
    "{\n"
    "  /@Upright false def\n"
    "  /currentpagedevice where {\n"
    "    pop\n"
    "    currentpagedevice /PageSize get aload pop lt\n"
    "    { << /PageSize [currentpagedevice /PageSize get aload pop exch] >> setpagedevice } if\n"
    "    currentpagedevice /PageSize get aload pop ge { /@Upright true def } if\n"
    "  } if\n"
    "} if\n";

bool starts(const std::string& line, std::string_view with) { return line.rfind(with, 0) == 0; }

// The bounding box of the page turned upright, or "" when the line holds no
// four whole numbers.
std::string turned_box(const std::string& line) {
  std::istringstream in(line.substr(std::string_view("%%BoundingBox:").size()));
  int llx = 0, lly = 0, urx = 0, ury = 0;
  std::string rest;
  if (!(in >> llx >> lly >> urx >> ury) || (in >> rest)) return "";
  return "%%BoundingBox: " + std::to_string(lly) + ' ' + std::to_string(sheet_width - urx) + ' ' +
         std::to_string(ury) + ' ' + std::to_string(sheet_width - llx);
}

enum class Upright { turned, already, refused };

// Copies the library's page from `in` to `out` turned upright: `turned`,
// `already` (it was turned before: nothing is to be written) or `refused`
// (not such a page).
Upright write_upright(std::istream& in, std::ostream& out) {
  // The header comments: the bounding box turns.
  constexpr std::size_t header_limit = 64;
  std::string line;
  bool boxed = false, ended = false;
  for (std::size_t n = 0; !ended && n < header_limit && std::getline(in, line); ++n) {
    if (n == 0 && !starts(line, "%!PS")) return Upright::refused;
    if (starts(line, "%%Orientation:")) return Upright::refused;  // a page the library did not write
    if (starts(line, "%%BoundingBox:")) {
      line = turned_box(line);
      if (line.empty()) return Upright::refused;
      boxed = true;
    }
    out << line << '\n';
    ended = starts(line, "%%EndComments");
  }
  if (!ended || !boxed) return Upright::refused;
  const bool body = static_cast<bool>(std::getline(in, line));
  if (body && upright_prolog.starts_with(line + '\n')) return Upright::already;
  out << upright_prolog;
  // The library sets its page transformation once ahead of the pages
  // (@SetPlot); it moves into every page, after the turn, where a viewer's
  // own placement of the page comes first.
  const std::string turn_page =
      "@Upright { 0 " + std::to_string(sheet_width) + " translate -90 rotate } if @SetPlot";
  bool set_plot = false, after_page = false;
  int pages = 0;
  for (bool more = body; more; more = static_cast<bool>(std::getline(in, line))) {
    if (pages == 0 && line == "@SetPlot") {
      if (set_plot) return Upright::refused;
      set_plot = true;
      continue;
    }
    out << line << '\n';
    if (after_page) {
      if (line != "bop") return Upright::refused;
      out << turn_page << '\n';
    }
    after_page = starts(line, "%%Page:");
    if (after_page) ++pages;
  }
  return set_plot && pages > 0 && !after_page ? Upright::turned : Upright::refused;
}

}  // namespace

bool turn_upright(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The turned page goes to a new file beside the page, which then takes
  // the page's place: the page stays whole whatever fails on the way.
  std::string temp = file + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  Upright done = Upright::refused;
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    done = write_upright(in, out);
    out.flush();
    written = static_cast<bool>(out) && !in.bad();
  }
  in.close();
  if (done == Upright::turned && written && std::rename(temp.c_str(), file.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return done == Upright::already;
}

}  // namespace tobrik
