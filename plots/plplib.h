// The thin layer over PLplot: the only code of the program that calls the
// library. Pages draw through `plib()`, which is PLplot itself unless a test
// has put a recording backend in its place.
//
// The layer converts the pages' single-precision arrays to the library's
// double coordinates and uses `plwidth` for pen widths. Every drawing pass
// goes through `plot_pass`; on PLplot a pass on any device but the null
// device runs in a child process of its own, so that nothing the library
// does there (its immediate exit on a device it cannot open included) can
// end the run or touch the run's files: the run goes on after one "***"
// line, and a screen that failed gives way to the null device. Calls made
// outside a pass keep the library's exit handler turned into an orderly
// stop (every channel closed, a "***" message, exit status 1).
//
// The screen device is "xwin" when DISPLAY names a display and the null
// device otherwise; `set_screen_device` lets tests and other callers choose.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tobrik {

// What a page asks of the plotting library, one call per PLplot routine of
// the same name without its "pl" prefix. Coordinates are doubles; the
// float overloads of the array calls convert.
class PlotBackend {
 public:
  virtual ~PlotBackend() = default;

  // How one drawing pass ended: `ok`, or the library's reason.
  struct PassEnd {
    bool ok = true;
    std::string error;
  };
  // One drawing pass: selects `device` (and the output file `file` when it
  // is not empty), then runs `body`, which draws from init() to end().
  // `window`: the device shows the page in a window that waits for the
  // user; once that window is open `opened` is called. The base runs the
  // pass right here.
  virtual PassEnd pass(const std::string& device, const std::string& file, bool window,
                       const std::function<void()>& body, const std::function<void()>& opened);

  virtual void sdev(const std::string& device) = 0;
  virtual void sfnam(const std::string& name) = 0;
  virtual void scol0(int icol, int r, int g, int b) = 0;
  virtual void scolbg(int r, int g, int b) = 0;
  virtual void init() = 0;
  virtual void fontld(int set) = 0;
  virtual void font(int ifont) = 0;
  virtual void ssub(int nx, int ny) = 0;
  virtual void adv(int page) = 0;
  virtual void vpor(double xmin, double xmax, double ymin, double ymax) = 0;
  // The window, and page advance, standard viewport, window and box in one
  // (env; axis 0 linear, 20 logarithmic y). No page hands the library an
  // empty range: an axis whose two limits are equal (a constant series, a
  // flat spectrum) gets a range of its own around that value
  // (`drawable_range`) before the call goes on.
  void wind(double xmin, double xmax, double ymin, double ymax);
  void env(double xmin, double xmax, double ymin, double ymax, int just, int axis);
  virtual void col0(int icol) = 0;
  virtual void axes(double x0, double y0, const std::string& xopt, double xtick, int nxsub,
                    const std::string& yopt, double ytick, int nysub) = 0;
  virtual void lab(const std::string& xlabel, const std::string& ylabel,
                   const std::string& tlabel) = 0;
  virtual void mtex(const std::string& side, double disp, double pos, double just,
                    const std::string& text) = 0;
  virtual void line(std::span<const double> x, std::span<const double> y) = 0;
  virtual void lsty(int style) = 0;
  virtual void width(double w) = 0;
  virtual void poin(std::span<const double> x, std::span<const double> y, int code) = 0;
  virtual void erry(std::span<const double> x, std::span<const double> ymin,
                    std::span<const double> ymax) = 0;
  virtual void fill(std::span<const double> x, std::span<const double> y) = 0;
  virtual void psty(int pattern) = 0;
  virtual void end() = 0;

  // Float arrays of n points (the pages' own storage).
  void line(int n, const float* x, const float* y);
  void poin(int n, const float* x, const float* y, int code);
  void erry(int n, const float* x, const float* ymin, const float* ymax);
  void fill(int n, const float* x, const float* y);

 protected:
  // The window and env calls with ranges that are not empty.
  virtual void set_wind(double xmin, double xmax, double ymin, double ymax) = 0;
  virtual void set_env(double xmin, double xmax, double ymin, double ymax, int just, int axis) = 0;

 private:
  std::vector<double> bx_, by_, bz_;  // conversion buffers, reused
  void convert(int n, const float* a, std::vector<double>& to);
};

// An axis range the library draws: lo..hi as they are, or, when they are
// equal, the value plus and minus 1 (a millionth of it when that is more,
// so that the limits stay apart in double precision).
void drawable_range(double& lo, double& hi);

// The backend every page draws through.
PlotBackend& plib();
// Puts another backend in place (tests); nullptr restores PLplot.
void set_plot_backend(PlotBackend* b);

// A backend that draws nothing and logs every call with its arguments.
class PlotRecorder : public PlotBackend {
 public:
  struct Call {
    std::string fn;                 // "plline", "plcol0", ...
    std::vector<double> num;        // scalar arguments in order
    std::vector<std::string> text;  // text arguments in order
    std::vector<double> x, y, y2;   // array arguments (y2: plerry's upper ends)
  };
  std::vector<Call> calls;
  // A pass on this device fails with `fail_text` after its plsdev, as a
  // device that cannot be opened does.
  std::string fail_device, fail_text;

  PassEnd pass(const std::string& device, const std::string& file, bool window,
               const std::function<void()>& body, const std::function<void()>& opened) override;
  void sdev(const std::string& device) override;
  void sfnam(const std::string& name) override;
  void scol0(int icol, int r, int g, int b) override;
  void scolbg(int r, int g, int b) override;
  void init() override;
  void fontld(int set) override;
  void font(int ifont) override;
  void ssub(int nx, int ny) override;
  void adv(int page) override;
  void vpor(double xmin, double xmax, double ymin, double ymax) override;
  void col0(int icol) override;
  void axes(double x0, double y0, const std::string& xopt, double xtick, int nxsub,
            const std::string& yopt, double ytick, int nysub) override;
  void lab(const std::string& xlabel, const std::string& ylabel, const std::string& tlabel) override;
  void mtex(const std::string& side, double disp, double pos, double just,
            const std::string& text) override;
  void line(std::span<const double> x, std::span<const double> y) override;
  void lsty(int style) override;
  void width(double w) override;
  void poin(std::span<const double> x, std::span<const double> y, int code) override;
  void erry(std::span<const double> x, std::span<const double> ymin,
            std::span<const double> ymax) override;
  void fill(std::span<const double> x, std::span<const double> y) override;
  void psty(int pattern) override;
  void end() override;
  using PlotBackend::erry;
  using PlotBackend::fill;
  using PlotBackend::line;
  using PlotBackend::poin;

  // The calls named fn, in order.
  std::vector<const Call*> named(const std::string& fn) const;

 protected:
  void set_wind(double xmin, double xmax, double ymin, double ymax) override;
  void set_env(double xmin, double xmax, double ymin, double ymax, int just, int axis) override;

 private:
  void add(std::string fn, std::vector<double> num, std::vector<std::string> text = {});
};

// One drawing pass of a page on `device` (into `file` when it is not empty)
// through the current backend; `body` draws from init() to end(). A pass on
// the screen device first prints the stand-in note (screen_note), and on a
// screen that shows pages in a window it prints, once the window is open,
// the line that says how the run goes on. A pass that fails prints one
// "***" line; a failed screen then gives way to the null device with its
// note. Saved PostScript pages are turned upright (turn_upright). Returns
// false when the pass failed.
bool plot_pass(const std::string& device, const std::string& file, const std::function<void()>& body);

// Turns a PostScript page drawn by the library (a landscape page drawn
// turned onto a portrait sheet) upright: its bounding box turns, and every
// page turns its drawing back before the library's own page transformation,
// so that the page stands upright on a landscape sheet whatever shows it
// (ghostscript, a viewer's crop, a document that places it). A page shown
// on its own asks for its sheet turned and, where the sheet cannot turn, is
// drawn as the library drew it. True when the page is upright (turned now
// or before); false when the file is not such a page or cannot be
// rewritten, and it is then left as it was.
bool turn_upright(const std::string& file);

// The device name of screen passes.
const std::string& screen_device();
// Chooses the screen device. `note` true: the device stands in for a screen
// that is not there, and the first page drawn on it prints the one console
// note on saving pages as PostScript.
void set_screen_device(const std::string& device, bool note);
// Prints that note once per run when the screen device is a stand-in.
void screen_note();

}  // namespace tobrik
