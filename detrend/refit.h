// The fit display and refit dialogue of one series of a detrending pass:
// the page of the series, its curve and its indices, the change question,
// the new option with its window, alpha or stiffness, and the terminate
// question of a curve that went negative.
#pragma once

#include <string>
#include <vector>

namespace tobrik {

// The state of the current series that the pass shares with the dialogue.
// Arrays are positions 1..n of the series as elements 0..n-1.
struct FitState {
  // Pass settings.
  int pass = 1;             // 1 or 2
  int pass_option = 0;      // option of the pass
  int pass_param = 0;       // its parameter as the pass read it at entry
  int opt5 = 0;             // option 5 (the page title of pass 1)
  int* o7 = nullptr;        // local copy of option 7 (interactive mode)
  int* show = nullptr;      // show-every-fit switch of the pass
  char* last_answer = nullptr;  // last change answer of the pass
  // The series.
  std::string ident;        // 8 characters
  int first_year = 0;
  int n = 0;
  float* copy = nullptr;    // the values before fitting
  float* curve = nullptr;
  float* work = nullptr;
  float* index = nullptr;   // the store column of the series from its first row
  float* smooth = nullptr;
  float* first_fit = nullptr;
  const int* page = nullptr;  // seventh array of the page
  float* coef = nullptr;
  // The fit.
  int option = 0;           // option in use
  int window = 0;           // window, alpha or stiffness of the next fit
  bool neg_now = false;     // the current fit went negative
  bool neg_series = false;  // a fit of this series went negative
};

// True when the dialogue's page and change question are shown.
bool display_condition(const FitState& f);

// Valid new option codes of the refit prompt (first differences and the
// regional curve are refused, and so are the running median and LOWESS on a
// series of fewer than 3 values: no window could pass).
bool valid_refit_option(int code, int n);

// The prompts shared with the regional curve's refit dialogue: the option
// list, the super smoother alpha (0 to 9) and the running-median or LOWESS
// window over n values (a percent of n, or a width capped at n; at least 3,
// odd for -3).
void show_refit_options();
int ask_refit_alpha();
int ask_refit_window(int option, int n);

enum class FitOutcome { accept, refit };

// The question after a curve that went negative (both refit dialogues):
// true when the user keeps the curve (any answer but n or N), which ends the
// data file; false to go back to the page and the change question.
bool negative_curve_kept();

// The end of the data file when a negative curve is kept (both refit
// dialogues): the console says that this data file ends and the run goes
// on, the report ends with one line saying why (`curve` names the curve:
// "the growth curve of series X", "the regional growth curve"), the year
// table and the two listings are closed with delete, and the data file
// stops (stop_data_file); the run goes on with the next data file.
[[noreturn]] void end_file_on_negative_curve(const std::string& curve);

// The texts of both refit dialogues that are the system's own wording (the
// option list, the prompts, the kept lines of the negative-curve question);
// the lines that say what happens to the data file and the run are ours.
std::vector<std::string> refit_fixed_texts();

// Runs the dialogue after a fit. accept: the fit stands. refit: the series
// copy is back in the store, f.option and f.window hold the new fit. Stops
// the program on "/" at the stiffness prompt; ends the data file when a
// negative curve is not changed.
FitOutcome refit_dialogue(FitState& f);

}  // namespace tobrik
