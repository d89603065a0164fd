// The refit dialogue of a detrending pass.
#include "detrend/refit.h"

#include <algorithm>
#include <string>

#include "blocks.h"
#include "dialogue/intfields.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "plots/crnplt1.h"
#include "series/moments.h"
#include "series/spline.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int default_alpha = 5;           // super smoother alpha after a negative curve
constexpr int max_alpha = 9;
constexpr int min_window = 3;              // running median and LOWESS windows
constexpr int min_stiffness = 5;           // age-dependent spline
constexpr int default_stiffness = 20;
constexpr int stiffness_answer_width = 7;

void say(const std::string& l) { con().put(l); }

// A line of the dialogue, printed from column 2; `ours` marks our own
// wording, the others are the system's.
struct DialogueLine {
  // True keeps the line out of refit_fixed_texts; it makes no difference on the screen.
  bool ours;
  const char* text;
};

// The question after a curve that went negative. Keeping the curve ends the
// data file in hand, not the program: the first line says so.
const DialogueLine keep_question[] = {
    {true, "this data file will end now if"},
    {false, "you do not change the curve fit"},
    {false, "option to avoid a negative fit."},
};
constexpr const char* keep_prompt = "is that what you really want? y/n";

// What follows when the curve is kept: our own wording.
const char* const data_file_ends[] = {
    "okay, this data file ends here; the run goes on",
    "with the next data file of the list, if any.",
};

// Shown by the series dialogue and, through show_refit_options, by the regional curve dialogue.
// The codes must agree with valid_refit_option and valid_rcs_option: the gaps (-9 to -7, -2 to 0,
// and 9) are the codes those refuse.
const char* option_list[] = {
    "  -6:  age dependent spline",
    "  -5:  friedman super smoother        lower alpha (0-9) gives more local fit",
    "  -4:  robust lowess smoother         integer percent or fixed length of n",
    "  -3:  median smoothing               must have odd window length",
    "   1:  neg expon curve, no = opt 4    f(i) = a*exp(-b*t(i)) + d    (d>0)",
    "   2:  neg expon curve, no = opt 5    f(i) = a*exp(-b*t(i)) + d    (d>0)",
    "   3:  neg expon curve  (general)     f(i) = a*exp(-b*t(i)) + d   (any d)",
    "   4:  linear regression (any slope)  f(i) = +/-c*t(i) + d",
    "   5:  linear regression (neg slope)  f(i) = -c*t(i) + d   ",
    "   6:  horizontal line through mean   f(i) = mean(y(i)) = d",
    "   7:  hugershoff growth function     f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d",
    "   8:  general exponential (b = 1)    f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d",
    "  >9:  cubic smoothing spline         fixed 50 pct variance cutoff",
    " <-9:  cubic smoothing spline         pct n 50 pct variance cutoff",
};

void show_list() {
  con().blank_line();
  say(" you can change the current curve fit with any one of the following options:");
  con().blank_line();
  for (const char* l : option_list) say(l);
}

// Returns a reference, so callers can assign through it. Pass 1 uses the second value of option 4,
// any other pass that of option 5.
int& param_cell(int pass) { return icommands(pass == 1 ? 4 : 5, 2); }

void display(FitState& f) {
  const int n = f.n;
  std::fill(f.smooth, f.smooth + n, 1.0f);
  if (!f.neg_now) {
    // Clearing the flag here matters to refit_dialogue, which tests display_condition again after
    // the page: a series whose earlier fit was negative is shown once with its good fit, then
    // accepted without a question unless o7 or show asks for one.
    f.neg_series = false;
    float p = 0;
    // The stiffness is a tenth of the length in whole years, so 125 values give 12.
    spline(n, f.index, f.smooth, p, n / 10);
    // Failure is read from the first value; the unsmoothed index is then drawn in place of the
    // spline.
    if (spline_failed(f.smooth[0])) std::copy(f.index, f.index + n, f.smooth);
  } else if (n > 0) {
    // With a negative curve no spline is made: the first value is 0 and the others keep the 1.0
    // set above.
    f.smooth[0] = 0.0f;
  }
  std::string name = fixlen(f.ident, 8);
  stringclean(name, 8);
  const char* title = f.pass == 2 ? " 2nd detrending  " : (f.opt5 == 0 ? " detrending      " : " 1st detrending  ");
  // A negative n would turn into a huge size in the cast, hence the floor at 0.
  const auto sz = static_cast<std::size_t>(std::max(n, 0));
  // An absent f.page becomes an empty span. The show switch is handed over itself, not a copy, so
  // the page can turn it off.
  crnplt1({f.copy, sz}, {f.curve, sz}, {f.work, sz}, {f.index, sz}, {f.smooth, sz}, {f.first_fit, sz},
          {f.page, f.page ? sz : 0}, n, f.first_year, 1, name, title, " tree-ring indices", "years",
          "measurements (y)", "years", "indices (z)", 1, first_char(commands.pltchr), *f.show, maxlen,
          {f.coef, 7}, f.option);
}

void continue_question(FitState& f) {
  // Puts back the pass's own parameter, since ask_stiffness may have overwritten the cell during a
  // refit of this series.
  param_cell(f.pass) = f.pass_param;
  const char c = first_char(ask45(" continue interactive detrending? <y>/n"));
  // Clears both switches, after which display_condition holds only for negative fits. A blank or
  // any other answer goes on as before.
  if (c == 'n' || c == 'N') *f.o7 = *f.show = 0;
}

int new_option(int n) {
  for (;;) {
    con().blank_line();
    int v = 0;
    // The range is tested only once a number has been read; "h" and refused codes both lead to the
    // list and a new prompt.
    if (read_answer_int(ask45(" enter new option (h for help)"), v) && valid_refit_option(v, n)) return v;
    show_list();
  }
}

int ask_alpha() {
  for (;;) {
    con().blank_line();
    say(" a super smoother alpha = 9 is");
    say(" for a very stiff local fit. reduce");
    say(" it between 0-8 to increase the local fit");
    say(" where alpha = 0 is the most flexible fit");
    int v = 0;
    // An unreadable answer repeats the prompt silently, while a number outside 0-9 gets the
    // message below.
    if (!read_answer_int(ask45(" so enter your alpha already!"), v)) continue;
    if (v >= 0 && v <= max_alpha) return v;
    con().blank_line();
    say(" wake up! bad alpha: " + fi(v, 2));
  }
}

int ask_window(int option, int n) {
  for (;;) {
    con().blank_line();
    if (option == -3) {
      say(" enter the new median window width");
      say(" fixed width: a positive odd integer >2");
    } else {
      say(" enter the new lowess window width");
      say(" fixed width: a positive integer >2");
    }
    say(" and < the series length (" + fi(n, 4) + ") or a");
    say(" percent length: a negative integer");
    int w = 0;
    if (!read_answer_int(ask45(" between -1 and -100, inclusive"), w) || w == 0) continue;
    // Percentages below -100 count as -100, and fixed widths above n are cut to n: 300 for a
    // series of 200 becomes 200. A zero has already been turned back.
    if (w < 0) w = pct_of(n, std::max(w, -100));
    else w = std::min(w, n);
    // Tested after the conversion, because a small percentage of a short series can come out below
    // 3.
    if (w < min_window) continue;
    // A median window needs a middle value, so 12 becomes 11. The smallest even width that gets
    // here is 4, so the result cannot drop below 3.
    if (option == -3 && w % 2 == 0) --w;
    return w;
  }
}

int ask_stiffness(int pass) {
  for (;;) {
    con().blank_line();
    say(" Age-dependent spline starting stiffness");
    say(" is needed. Must be .ge. 5. Hit <RET> for");
    const std::string a = ask45(" a default of 20 years or enter you own.").substr(0, stiffness_answer_width);
    const char c = first_char(a);
    if (c == '/') stop(" ");
    // The default is returned without touching the parameter cell; a typed value is also stored
    // there.
    if (c == ' ') return default_stiffness;
    int v = 0;
    if (read_answer_int(a, v) && v >= min_stiffness) {
      param_cell(pass) = v;
      return v;
    }
  }
}

}  // namespace

void show_refit_options() { show_list(); }

bool negative_curve_kept() {
  con().blank_line();
  for (const DialogueLine& l : keep_question) say(" " + std::string(l.text));
  const char c = first_char(ask45(std::string(" ") + keep_prompt));
  // Only "n" or "N" saves the data file: a blank or any other answer counts as keeping the curve.
  return c != 'n' && c != 'N';
}

// The text in curve starts the report sentence, so it must read as its subject, as in "the
// regional growth curve". The reason is written before the listing units are closed, and
// stop_data_file comes last. Both dialogues count on it not coming back: otherwise their loops
// would show the page again.
void end_file_on_negative_curve(const std::string& curve) {
  con().blank_line();
  for (const char* l : data_file_ends) say(" " + std::string(l));
  con().blank_line();
  Channels& ch = channels();
  ch.write(logunits.luout, "");
  ch.write(logunits.luout, " *** this data file ends here: " + curve + " went below zero and was kept");
  ch.close(logunits.lutabs, false);
  ch.close(logunits.lucrns, false);
  ch.close(logunits.luerrs, false);
  stop_data_file("*** negative growth curve value ***");
}
// This and the next function open the prompts to the regional curve dialogue, so both dialogues
// apply the same limits.
int ask_refit_alpha() { return ask_alpha(); }
int ask_refit_window(int option, int n) { return ask_window(option, n); }

// neg_now speaks of the latest fit; neg_series holds on after a better fit until display has shown
// it.
bool display_condition(const FitState& f) {
  return *f.o7 == 2 || *f.o7 == 3 || *f.show == 1 || f.neg_now || f.neg_series;
}

// n matters only to the running median and LOWESS, which need 3 values: with n = 2, code -3 fails
// and code 4 passes.
bool valid_refit_option(int code, int n) {
  if (code <= -10) return true;
  if (code < -6 || code == -2 || code == -1 || code == 0 || code == 9) return false;
  if ((code == -3 || code == -4) && n < min_window) return false;
  return true;
}

// Accepts only when neg_now is false. A refit is not done here: option and window are left in f,
// and the caller fits and calls again.
FitOutcome refit_dialogue(FitState& f) {
  for (;;) {
    if (display_condition(f)) display(f);
    char answer = ' ';
    // Tested a second time because display can clear neg_series and the page can clear the show
    // switch.
    if (display_condition(f)) {
      if (f.pass_option == -1) {
        // First differences: the fit is shown, never refitted.
        con().blank_line();
        continue_question(f);
        *f.last_answer = 'n';
      } else {
        for (;;) {
          con().blank_line();
          answer = first_char(ask45(" change curve fit? y/<n>"));
          if (answer == ' ') answer = 'n';
          if (std::string_view("yYnNhH").find(answer) != std::string_view::npos) break;
        }
        *f.last_answer = answer;
        if (answer == 'n' || answer == 'N') {
          continue_question(f);
        } else {
          show_list();
          if (answer == 'y' || answer == 'Y') {
            const int option = new_option(f.n);
            int window = 0;
            if (option == -5) {
              // After a negative curve alpha 5 is taken without asking, unless the pass itself
              // runs with option -5; then the user chooses.
              window = (f.pass_option != -5 && f.neg_now) ? default_alpha : ask_alpha();
            } else if (option == -3 || option == -4) {
              window = ask_window(option, f.n);
            } else if (option == -6) {
              window = ask_stiffness(f.pass);
            }
            f.option = option;
            f.window = window;
            // The next fit must start from the series values, not from the indices of the rejected
            // curve.
            std::copy(f.copy, f.copy + f.n, f.index);
            return FitOutcome::refit;
          }
        }
      }
    }
    if (!f.neg_now) return FitOutcome::accept;
    // "n" repeats the loop; neg_now is still set, so the series is shown and the change question
    // asked again.
    if (negative_curve_kept()) end_file_on_negative_curve("the growth curve of series " + trimmed(f.ident));
  }
}

// Gives 18 texts: the 14 options, the list heading, the two question lines not marked as ours, and
// the prompt. The heading is a second copy of the one in show_list, without its leading blank, so
// the two must be changed together.
std::vector<std::string> refit_fixed_texts() {
  std::vector<std::string> v;
  for (const char* l : option_list) v.emplace_back(l);
  v.emplace_back("you can change the current curve fit with any one of the following options:");
  for (const DialogueLine& l : keep_question)
    if (!l.ours) v.emplace_back(l.text);
  v.emplace_back(keep_prompt);
  return v;
}

}  // namespace tobrik
