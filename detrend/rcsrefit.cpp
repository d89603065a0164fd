/*
 * Lets the user look at the fitted regional curve, shorten its fit or choose another option, until
 * the curve is accepted or a new fit is asked for. The state lives in RcsFit: a truncation calls
 * rcs_fit at once, while a change of option is stored in code and window and left for the caller
 * to fit. The page can clear f.show and a fit can change f.negative, so the display test is
 * repeated between the questions.
 */
#include "detrend/rcsrefit.h"

#include <algorithm>
#include <span>
#include <string>

#include "blocks.h"
#include "detrend/refit.h"
#include "dialogue/intfields.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "plots/crnplt1.h"

namespace tobrik {

namespace {

constexpr int negative_alpha = 5;      // super smoother alpha taken after a negative curve
constexpr int min_window = 3;          // running median and LOWESS windows
constexpr int min_stiffness = 5;       // age-dependent spline
constexpr int default_stiffness = 10;  // regional curve default
constexpr int stiffness_width = 6;
constexpr int rcs_page = 6;            // page kind: regional growth trend over residuals

void say(const std::string& l) { con().put(l); }

bool display(const RcsFit& f) {
  return f.o7 == 2 || f.o7 == 3 || f.show == 1 || f.negative || f.o19 == 2 || f.o19 == 3;
}

// Overwrites w2, which the fits use as work space, so it belongs after a finished fit.
void page(RcsFit& f) {
  const auto n = static_cast<std::size_t>(f.L);
  std::fill(f.w2, f.w2 + f.L, 1.0f);
  f.w4[0] = -999.0f;
  int method = f.code;
  crnplt1({f.mean, n}, {f.curve, n}, {f.w3, n}, {f.index, n}, {f.w2, n}, {f.w4, 1}, {f.depth, n}, f.L, 1, 1,
          commands.fname, " rcs growth trend", " rcs residuals", "years", "measurements (y)", "years",
          "indices (z)", rcs_page, first_char(commands.pltchr), f.show, maxlen, f.coef, method);
}

void truncate(RcsFit& f) {
  int M = 0;
  for (;;) {
    say(" new length must be <" + fi(f.L, 4) + " years");
    // Lengths 1 to L are accepted, L itself giving the full fit; other answers repeat the
    // question.
    if (read_answer_int(ask45(" please enter the new rcs curve length"), M) && M >= 1 && M <= f.L) break;
  }
  channels().write(logunits.luout, std::string(16, ' ') +
                                       "*** rcs curve and data truncated for fitting at age: " + fi(M, 5));
  // May change f.negative, which the dialogue tests again after this returns.
  rcs_fit(f, M);
  page(f);
}

int new_option(int L) {
  for (;;) {
    con().blank_line();
    int v = 0;
    if (read_answer_int(ask45(" enter new option (h for help)"), v) && valid_rcs_option(v, L)) return v;
    show_refit_options();
  }
}

int ask_stiffness() {
  for (;;) {
    con().blank_line();
    say(" Age-dependent spline starting stiffness");
    say(" is needed. Must be .ge. 5. Hit <RET> for");
    const std::string a = fixlen(ask45(" a default of 10 years or enter you own."), stiffness_width);
    if (a[0] == '/') stop("");
    // A blank answer skips the reading and keeps this 10; an unreadable one or a value below 5
    // asks again.
    int v = default_stiffness;
    if (a.find_first_not_of(' ') != std::string::npos && !(read_answer_int(a, v) && v >= min_stiffness))
      continue;
    // Stored for the default as well as for a typed value.
    icommands(5, 2) = v;
    return v;
  }
}

}  // namespace

// Codes -7 to -9 are refused while -10 and below pass, and 10 and above pass without an upper
// limit; with L = 2, codes -3 and -4 are refused too.
bool valid_rcs_option(int code, int L) {
  if (code <= -10) return true;
  if (code < -6 || code == -2 || code == -1 || code == 0 || code == 9) return false;
  if ((code == -3 || code == -4) && L < min_window) return false;
  return true;
}

RcsOutcome rcs_refit_dialogue(RcsFit& f) {
  for (;;) {
    // A negative curve makes display true, so it cannot be accepted through this exit.
    if (!display(f)) return RcsOutcome::accept;
    page(f);

    con().blank_line();
    const char t = first_char(ask45(" truncate rcs calculation length? y/<n>/h"));
    if (t == 'y' || t == 'Y') truncate(f);

    char a = 'n';
    if (display(f)) {
      for (;;) {
        con().blank_line();
        a = first_char(ask45(" change curve fit? y/<n>/h"));
        if (std::string("yYnNhH ").find(a) != std::string::npos) break;
      }
      if (a == ' ') a = 'n';
    }
    if (a == 'y' || a == 'Y' || a == 'h' || a == 'H') show_refit_options();
    if (a == 'y' || a == 'Y') {
      f.code = new_option(f.L);
      f.window = 0;
      if (f.code == -5)
        f.window = f.negative ? negative_alpha : ask_refit_alpha();
      else if (f.code == -3 || f.code == -4)
        f.window = ask_refit_window(f.code, f.L);
      else if (f.code == -6)
        f.window = ask_stiffness();
      // Replaces the index made from the rejected curve by the mean itself, the same content a
      // negative fit leaves here.
      std::copy(f.mean, f.mean + f.L, f.index);
      return RcsOutcome::refit;
    }

    if (!f.negative) return RcsOutcome::accept;
    // An answer of "n" goes round the loop again; f.negative is still set, so the page and the
    // questions come back.
    if (negative_curve_kept()) end_file_on_negative_curve("the regional growth curve");
  }
}

}  // namespace tobrik
