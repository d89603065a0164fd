// The detrending pass.
#include "detrend/detrend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "detrend/curve.h"
#include "detrend/indices.h"
#include "detrend/nyears.h"
#include "detrend/refit.h"
#include "dialogue/intfields.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"
#include "plots/crnplt3.h"
#include "series/correlation.h"
#include "series/filehelp.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/text.h"

namespace tobrik {

CurveMatrix pass_curves;

namespace {

constexpr float no_first_fit = -999.0f;
constexpr float biweight_c = 7.5f;
constexpr int heading_every = 20;
constexpr int print_every_row = 4;  // print level with a heading before every row

void report(const std::string& l) { channels().write(logunits.luout, l); }

const char* fit_heading =
    " series   ident     option       a           b           c           d          p";

// The report row of one fit (and the fallback line before a parametric row).
void fit_row(int i, const std::string& ident, int option, int asked, int window, int n, float* coef) {
  const std::string lead = " " + fi(i, 5) + "   " + fixlen(ident, 8);
  if (option == -3 || option == -4 || option == -5) {
    static const char* what[] = {"friedman super smoother curve and alpha", "lowess robust curve and window width",
                                 "median filter curve and window width"};
    report(lead + fi(option, 4) + fi(window, 5) + std::string(11, ' ') + what[option + 5]);
    if (option != -5) coef[6] = static_cast<float>(window);
  } else if (option > 9 || option < -9) {
    const int period = option > 9 ? option : pct_of(n, option);
    report(lead + fi(option, 5) + fi(period, 5) + std::string(9, ' ') + "smoothing spline curve and window width");
    coef[6] = static_cast<float>(period);
  } else {
    if (option != asked)
      report(lead + fi(asked, 7) + "   " + "--> curve fit option failed and changed to: " + fi(option, 5));
    const bool pith = option == 3 || option == 7 || option == 8;
    report(lead + fi(option, 7) + " " + coefficient_text(coef[0]) + coefficient_text(coef[1]) +
           coefficient_text(coef[2]) + coefficient_text(coef[4]) + fi(pith ? static_cast<long long>(coef[5]) : 0, 8));
  }
}

// Position of the first curve value that is not positive (or not finite).
int first_not_positive(const float* c, int n) {
  for (int t = 0; t < n; ++t)
    if (!(c[t] > 0.0f) || !std::isfinite(c[t])) return t;
  return -1;
}

// Moves every series of a matrix one row up over rows 1..nyears.
void shift_up(float* xs, int nc, int nyears) {
  for (int i = 1; i <= nc; ++i) {
    float* col = xs + static_cast<long>(i - 1) * maxlen;
    std::copy(col + 1, col + nyears, col);
    col[nyears - 1] = missing;
  }
}

// The per-year mean of the curves into tsmean (arithmetic mean).
void curve_means(int nc, int nyears, float* values, float* work, float* weights) {
  const int kept = icommands(12, 1);
  icommands(12, 1) = 1;
  for (int j = 1; j <= nyears; ++j) {
    int m = 0;
    for (int i = 1; i <= nc; ++i)
      if (pass_curves.x(j, i) != missing) values[m++] = pass_curves.x(j, i);
    if (m == 0) {
      tsi1.tsmean[j - 1] = missing;
      continue;
    }
    float mean, scale, se, eff;
    int passes = 0;
    biwgt(values, work, biweight_c, m, mean, scale, se, eff, passes, weights);
    tsi1.tsmean[j - 1] = mean;
  }
  icommands(12, 1) = kept;
}

void swap_store_and_curves(int nc, int nyears) {
  for (int i = 1; i <= nc; ++i) std::swap_ranges(tsi1.column(i), tsi1.column(i) + nyears, pass_curves.column(i));
}

// Workers of the fits of a pass (0: one per CPU the process may use).
int pass_workers = 0;

// A cell that a fit has not written holds this NaN (a payload that no
// arithmetic and no data file produces).
constexpr std::uint32_t unwritten_bits = 0x7fd1b2c3u;
bool unwritten(float v) { return std::bit_cast<std::uint32_t>(v) == unwritten_bits; }

// The first fit of one series made ahead of the pass's loop: everything
// detrend1 hands back, the cells it wrote into the curve and its two work
// arrays (up to the last one written; cells in between that it left alone
// hold the unwritten code), and what it would have shown on the console.
struct EarlyFit {
  bool usable = false;  // false: the loop fits the series itself
  int used = 0;
  int option = 0;
  int window = 0;
  int n = 0;
  float coef[ncoef] = {};
  std::vector<float> crv, work1, work2;
  ConsoleRecord talk;
};

void keep_written(const float* cells, std::vector<float>& out) {
  int top = maxlen;
  while (top > 0 && unwritten(cells[top - 1])) --top;
  out.assign(cells, cells + top);
}

void put_written(std::vector<float>& from, float* cells) {
  for (std::size_t j = 0; j < from.size(); ++j)
    if (!unwritten(from[j])) cells[j] = from[j];
  std::vector<float>().swap(from);
}

// The first fit of every series at once. Each fit reads only its own store
// column and writes only its own arrays; a fit that stops the program, asks
// a question or throws is left to the loop.
std::vector<EarlyFit> early_fits(int nc, int iyr1, int option, int param, int opt4, int workers) {
  std::vector<EarlyFit> fits(static_cast<std::size_t>(nc));
  struct Arrays {
    std::vector<float> crv, work1, work2;
  };
  std::vector<Arrays> arrays(static_cast<std::size_t>(workers));
  const float code = std::bit_cast<float>(unwritten_bits);
  // Longest series first: a long fit handed out last would keep one worker
  // busy after the others have finished. Each fit has its own slot, so the
  // order changes nothing else.
  std::vector<int> order(static_cast<std::size_t>(nc));
  std::iota(order.begin(), order.end(), 0);
  auto length = [](int k) { return tsi1.itab(k + 1, ily) - tsi1.itab(k + 1, ify); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return length(a) > length(b); });
  parallel_for(nc, workers, [&](int j, int w) {
    const int k = order[static_cast<std::size_t>(j)];
    const int i = k + 1;
    EarlyFit& e = fits[static_cast<std::size_t>(k)];
    Arrays& a = arrays[static_cast<std::size_t>(w)];
    a.crv.assign(maxlen, code);
    a.work1.assign(maxlen, code);
    a.work2.assign(maxlen, code);
    int n = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
    const int r0 = tsi1.itab(i, ify) - iyr1 + 1;
    e.option = option;
    e.window = pass_window(option, param, n);
    try {
      ConsoleCapture capture(e.talk);
      e.used = detrend1(&tsi1.x(r0, i), a.crv.data(), a.work1.data(), a.work2.data(), n, n, e.coef, e.option,
                        maxlen, maxser, e.window, opt4);
    } catch (...) {
      return;
    }
    e.n = n;
    keep_written(a.crv.data(), e.crv);
    keep_written(a.work1.data(), e.work1);
    keep_written(a.work2.data(), e.work2);
    e.usable = true;
  });
  return fits;
}

}  // namespace

void report_curve_options(int o6, bool regional) {
  report("");
  report(o6 == 1 ? " |--------------- growth curve used for detrending tree-ring data --------------|"
                 : " |----------- robust growth curve used for detrending tree-ring data -----------|");
  report("   curve fit options:");
  static const char* lines[] = {
      "  -6: age dependent spline           f(i) = increasing spline smoothing",
      "  -5: variable span smoother         f(i) = variable span smoother",
      "  -4: lowess robust smoother         f(i) = pct series length",
      "  -3: median smoothing               f(i) = median width in years",
      "  -2: regional curve detrending      f(i) = one age-aligned curve",
      "  -1: first-differences              f(i) = y(i) - y(i-1)",
      "   1: neg expon curve, no = opt 4    f(i) = a*exp(-b*t(i)) + d    (d>0)",
      "   2: neg expon curve, no = opt 5    f(i) = a*exp(-b*t(i)) + d    (d>0)",
      "   3: neg expon curve, (general)     f(i) = a*exp(-b*t(i+p)) + d (any d)",
      "   4: linear regression (any slope)  f(i) = +/-c*t(i) + d",
      "   5: linear regression (neg slope)  f(i) = -c*t(i) + d   ",
      "   6: horizontal line through mean   f(i) = mean(y(i)) = d",
      "   7: hugershoff growth function     f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d",
      "   8: general exponential (b = 1)    f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d",
      "  >9: cubic smoothing spline         fixed 50 pct variance cutoff",
  };
  for (const char* l : lines) report(std::string("  ") + l);
  // The two headings word the relative spline line apart.
  report(regional ? "   <-9: cubic smoothing spline         pct n 50 pct variance cutoff"
                  : "   <-9:  cubic smoothing spline        pct n 50 pct variance cutoff");
  report("");
  report("   (a, b, c are coefficients, d is intercept or asymptote, p is pith offset)");
}


void set_pass_workers(int workers) { pass_workers = std::max(workers, 0); }

int nyear_block(int n) {
  if (n <= 200) return 5;
  if (n <= 400) return 10;
  if (n <= 800) return 20;
  if (n <= 1600) return 40;
  if (n <= 2000) return 50;
  return 100;
}

int pass_window(int option, int window, int n) {
  if (!(option == -3 || option == -4 || option < -9)) return window;
  int w = std::min(window, n);
  if (w < 0) w = pct_of(n, w);
  if (option == -3 && w % 2 == 0) --w;
  return w;
}

void detrend(float* crv, float* copy, float* smooth, float* work, float* first_fit, float* coef, const int* page,
             SeriesStats& st) {
  const int pass = icommands.ipass == 2 ? 2 : 1;
  const int prow = pass == 1 ? 4 : 5;
  const int pass_option = icommands(prow, 1);
  const int pass_param = icommands(prow, 2);
  int show = icommands(prow, 3);
  const int opt4 = icommands(4, 1);
  const int opt5 = icommands(5, 1);
  const int o6 = icommands(6, 1);
  int o7 = icommands(7, 1);
  const int o8 = icommands(8, 1);
  const int o17 = icommands(17, 1);
  const int o18 = icommands(18, 1);
  const int o19 = icommands(19, 1);
  char last_answer = 'n';
  const bool keep_curves = o18 > 0 || o19 == 1 || o19 == 3;
  const char* word = pass == 1 ? "first" : "second";

  const int nc = tsi1.nc;
  const int iyr1 = tsi1.itab(nc + 1, ify);
  const int nyears = std::clamp(tsi1.itab(nc + 1, ily) - iyr1 + 1, 0, maxlen);
  if (keep_curves)
    for (int i = 1; i <= nc; ++i) std::fill(pass_curves.column(i), pass_curves.column(i) + nyears, missing);

  con().blank_line();
  con().put(std::string(" ") + word + " detrending of individual tree-ring series");
  con().blank_line();
  if (o17 > 1) report_curve_options(o6, false);

  // Without the interactive dialogue and the curve pages, the first fit of
  // every series is made ahead of the loop on several threads (first
  // differences change the store: fitted in the loop). The loop then takes
  // each series' fit, with its console lines and waits, where it would
  // have fitted it, so reports, files and console stay as they were.
  // LOWESS threads a long fit itself: with fewer series than threads it
  // keeps doing so. Lines and means cost less than the copying.
  const int workers = worker_count(pass_workers);
  const bool cheap = pass_option == 4 || pass_option == 5 || pass_option == 6;
  std::vector<EarlyFit> early;
  if (workers > 1 && nc > 1 && pass_option != -1 && !cheap && o7 != 2 && o7 != 3 && show == 0 &&
      (pass_option != -4 || nc >= workers))
    early = early_fits(nc, iyr1, pass_option, pass_param, opt4, workers);

  bool said_stiffness = false;
  bool continued = false;
  for (int i = 1; i <= nc; ++i) {
    if (continued) {
      con().blank_line();
      con().put(std::string(" ") + word + " detrending of individual tree-ring series continued");
      con().blank_line();
      continued = false;
    }
    FitState f;
    f.pass = pass;
    f.pass_option = pass_option;
    f.pass_param = pass_param;
    f.opt5 = opt5;
    f.o7 = &o7;
    f.show = &show;
    f.last_answer = &last_answer;
    f.ident = tsi1.ident(i);
    f.copy = copy;
    f.curve = crv;
    f.work = work;
    f.smooth = smooth;
    f.first_fit = first_fit;
    f.page = page;
    f.coef = coef;
    f.option = pass_option;
    f.window = pass_param;
    const int n0 = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
    int r0 = tsi1.itab(i, ify) - iyr1 + 1;
    std::copy(&tsi1.x(r0, i), &tsi1.x(r0, i) + n0, copy);

    EarlyFit* ahead = early.empty() ? nullptr : &early[static_cast<std::size_t>(i - 1)];
    for (;;) {
      int n = n0;
      f.first_year = tsi1.itab(i, ify);
      f.neg_now = false;
      int window = pass_window(f.option, f.window, n);
      const int asked = f.option;
      int used = 0;
      if (ahead && ahead->usable) {
        ahead->talk.play_back();
        used = ahead->used;
        f.option = ahead->option;
        window = ahead->window;
        n = ahead->n;
        std::copy(ahead->coef, ahead->coef + ncoef, coef);
        put_written(ahead->crv, crv);
        put_written(ahead->work1, smooth);
        put_written(ahead->work2, work);
      } else {
        used = detrend1(&tsi1.x(r0, i), crv, smooth, work, n, n, coef, f.option, maxlen, maxser, window, opt4);
      }
      // A refit is made here.
      ahead = nullptr;
      if (used > 0 && !said_stiffness) {
        const std::string l = " *** spline stiffness below 1: " + int_text(used) + " years used";
        con().blank_line();
        con().put(l);
        report(l);
        said_stiffness = true;
      }
      if (f.option == -5) coef[4] = static_cast<float>(window);
      if (f.option == 7 || f.option == 8) std::copy(work, work + n, first_fit);
      else first_fit[0] = no_first_fit;
      f.n = n;

      int bad = -1;
      if (f.option == -1) {
        tsi1.itab(i, ify) += 1;
        r0 += 1;
        f.first_year = tsi1.itab(i, ify);
        // A spline that could not be fitted stands as its input.
        if (n > 0 && spline_failed(crv[0])) std::copy(copy + 1, copy + 1 + n, crv);
      } else {
        bad = first_not_positive(crv, n);
      }
      f.index = &tsi1.x(r0, i);
      if (bad >= 0) {
        con().blank_line();
        con().put(" *** series: " + fixlen(f.ident, 8) + "  growth curve goes negative! ***");
        con().put(" year: " + fi(f.first_year + bad, 6) + "  " + not_positive_text(crv[bad]));
        f.neg_now = f.neg_series = true;
        continued = true;
        coef[6] = static_cast<float>(f.option);
        con().put(" hit <ret> to display the dirty dog!");
        con().wait_return();
      } else {
        if (o17 > 1) {
          const bool refitting = last_answer == 'y' || last_answer == 'Y';
          if (o17 == print_every_row || ((i == 1 || i % heading_every == 0) && !refitting)) {
            report("");
            report(fit_heading);
          }
          fit_row(i, f.ident, f.option, asked, window, n, coef);
        }
        float* y = f.index;
        if (f.option == -1) {
          float mean = 0;
          xmean(y, n, mean);
          for (int t = 0; t < n; ++t) y[t] = y[t] - mean + 1.0f;
        } else {
          calind(y, crv, n, o8, maxlen);
        }
        if (o17 == print_every_row)
          pltdec1(f.option == -1 ? copy + 1 : copy, crv, y, n, f.first_year, nyear_block(n), logunits.luout, 4, o7);
      }
      if (display_condition(f) && refit_dialogue(f) == FitOutcome::refit) continue;
      break;
    }
    if (keep_curves) std::copy(crv, crv + f.n, &pass_curves.x(r0, i));
    tsi1.itab(i, idt) = f.option;
  }

  if (pass_option == -1 && nyears >= 1) {
    tsi1.itab(nc + 1, ify) += 1;
    shift_up(tsi1.xs, nc, nyears);
    if (keep_curves) shift_up(pass_curves.xs, nc, nyears);
  }
  const int years_now = pass_option == -1 ? nyears - 1 : nyears;

  if (keep_curves) {
    if (o19 == 1 || o19 == 3) {
      curve_means(nc, years_now, copy, smooth, work);
      swap_store_and_curves(nc, years_now);
      if (pass == 1) crnplt3("1st-detrending curves with mean", "years", "measurements", 6);
      else crnplt3("2nd-detrending curves with mean", "years", "indices", 7);
      swap_store_and_curves(nc, years_now);
    }
    if (o18 > 0) {
      const std::string file = base_name(commands.fname) + (pass == 1 ? "_crv1.txt" : "_crv2.txt");
      if (!channels().open(logunits.lufile, file, OpenStatus::fresh)) {
        con().blank_line();
        con().put(" *** curve file cannot be created: " + file);
      } else {
        if (o18 <= 3) {
          for (auto& h : commands.hdrline) {
            h = fixlen(h, 85);
            h.replace(79, 6, pass == 1 ? " crv1 " : " crv2 ");
            channels().write(logunits.lufile, h);
          }
        }
        static int iwork[maxlen];
        static int sel[maxser];
        sis(pass_curves.xs, copy, nc, tsi1.itabs, tsi1.idents.data(), iwork, sel, std::string(85, ' '), maxlen,
            maxser, "crv");
        channels().close(logunits.lufile, true);
      }
    }
  }
  sstat(tsi1.xs, st.cells, tsi1.itabs, tsi1.idents.data(), nc, maxlen, maxser, logunits.luout, o17);
}

}  // namespace tobrik
