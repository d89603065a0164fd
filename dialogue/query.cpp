/*
 * Asks the keyboard questions of one run option and stores the accepted answers in `icommands`, or
 * in commands.mask for option 15. query picks the option; its prompts are tables of lines that
 * render lays out and ask prints, ask_once interprets one answer, and number repeats until the
 * value is in range. Options with follow-up questions run their own loops. Some answers also
 * change another option's cells: 3 sets the index method, 4 can replace or restore option 5, and
 * 12 can switch off 13.
 */
#include "dialogue/query.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "blocks.h"
#include "dialogue/help.h"
#include "dialogue/intfields.h"
#include "dialogue/options.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

// ------------------------------------------------------------------ prompts
// One line of a question. The text starts in column `col` (2, or 3 for the
// continuation lines of option 20); text2 follows it (after one blank unless
// text ends in one). A choice code starts in column 38, or 37 when it begins
// "<-" so that the digits line up; a note starts in column 53. An empty text
// without code is an empty line.
struct PLine {
  const char* text;
  const char* code = nullptr;
  const char* note = nullptr;
  const char* text2 = nullptr;
  // Columns count from 1, so the 2 means one leading blank. render needs at least 2 here, because
  // it looks at the last character of the line even when text is empty.
  int col = 2;
};
using Prompt = std::vector<PLine>;

// Choice texts start in column 2 and a "<-" code in column 37, so a text beside a code has room
// for 35 characters.
constexpr int code_col = 38;
constexpr int note_col = 53;
constexpr const char* experimental = "(*** experimental!!! ***)";
constexpr const char* not_enabled = "(*** not yet enabled ***)";

std::string render(const PLine& l) {
  std::string s(static_cast<std::size_t>(l.col - 1), ' ');
  s += l.text;
  if (l.text2) {
    // "stand dynamics analysis" gets a blank before its text2, while "rcs growth curve option (/
    // to exit, " already ends in one and gets no second.
    if (s.back() != ' ') s += ' ';
    s += l.text2;
  }
  if (s.find_first_not_of(' ') == std::string::npos && !l.code) return "";
  if (l.code) {
    // With "<-6>" starting in column 37 and "-5" in column 38, both minus signs stand in column 38
    // and both digits in column 39.
    const bool lead = l.code[0] == '<' && l.code[1] == '-';
    put_at(s, lead ? code_col - 1 : code_col, l.code);
  }
  if (l.note) put_at(s, note_col, l.note);
  return s;
}

// Prints a question (an empty line first unless told otherwise); its last
// line carries "==> " at column 45. Returns the answer line.
std::string ask(const Prompt& p, bool blank_first = true) {
  if (blank_first) con().blank_line();
  // The last line is held back for ask45, which prints it as the answer line. A prompt therefore
  // needs at least one line, and the order of its lines decides where the user types.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) con().put(render(p[i]));
  return ask45(render(p.back()));
}

[[noreturn]] void bail_out() { stop_normal(""); }

// How one number question treats its answer.
struct Rules {
  // Callers fill these fields by position: {12, true, true, 2} means help for option 12, "/"
  // stops, and <ret> gives 2. A new field belongs at the end, or those lists change meaning.
  int help = 0;          // option whose help "h" prints; 0: "h" is not special
  bool slash = true;     // "/" stops the program
  bool has_ret = false;  // a blank first character takes ret
  int ret = 0;
};

// One asking of a number question: true with v when a number (or the
// default) was obtained, false when the question is to be asked again.
bool ask_once(const Prompt& p, const Rules& r, int& v, bool blank_first = true) {
  // The fixed length of 10 gives even an empty line a first character, a blank, which is how <ret>
  // is recognised below.
  const std::string ans = fixlen(ask(p, blank_first), 10);
  const char c = ans[0];
  if (r.slash && c == '/') bail_out();
  if (r.help && (c == 'h' || c == 'H')) {
    helpq(r.help);
    return false;
  }
  // Just the first character is tested, so " 4" takes the default too and the 4 is not read.
  // Without has_ret the blank answer goes on to read_answer_int.
  if (c == ' ' && r.has_ret) {
    v = r.ret;
    return true;
  }
  return read_answer_int(ans, v);
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Asks until an answer in lo..hi comes.
int number(const Prompt& p, const Rules& r, int lo, int hi, bool blank_first = true) {
  int v = 0;
  // The range is tested only after ask_once has delivered a value. The <ret> value passes the same
  // test, so it must lie in lo..hi itself; otherwise <ret> would just bring the question back.
  while (!(ask_once(p, r, v, blank_first) && in(v, lo, hi))) {
  }
  return v;
}

// A y/<n> plot question on cell (n,k).
void plot_question(const char* text, int n, int k) {
  // Cleared before the question, so a 1 from an earlier round does not stand while the answer is
  // awaited.
  icommands(n, k) = 0;
  con().blank_line();
  icommands(n, k) = ask_yn(std::string(" ") + text) ? 1 : 0;
}

// -------------------------------------------------------------- the prompts
const Prompt p_type = {
    {"tree-ring measurement types (/ to exit, h for help):"},
    {"raw measurements  (tucson format)", "<1>"},
    {"tree-ring series (uea cru format)", "2"},
    {"tree-ring indices (tucson format)", "3"},
    {"tree-ring series in compact format", "4"},
    {"enter your data format type"},
};
// The question passes help 0, so "h" has no special meaning here; <ret> stores -9 in (2,1).
const Prompt p_missing = {
    {"missing data fill-in capability is automatic."},
    {"any number .lt. 0, except -9999, is regarded"},
    {"as a missing datum. if your missing data flag"},
    {"is not negative, or it equals -9999, quit the"},
    {"program and change your missing data flag!"},
    {"enter <ret> to continue or / to quit"},
};
const Prompt p_transform = {
    {"data transformation options (/ to exit, h for help):"},
    {"no data transformation", "<0>"},
    {"natural log (rt)", "1"},
    {"natural log (rt+1/6)", "2"},
    {"inverse hypersine (rt)", "3"},
    {"adaptive power transform (rt^p)", "4", experimental},
    {"enter transformation method"},
};
// Choice 2 is listed, but the question accepts 1..1, so answering 2 asks again. Enabling it means
// widening that range in query.
const Prompt p_robust = {
    {"general detrending options (/ to exit, h for help):"},
    {"non-robust (lsq) methods", "<1>"},
    {"robust detrending methods", "2", not_enabled},
    {"enter detrending method"},
};
const Prompt p_interactive = {
    {"interactive detrending (/ to exit, h for help):"},
    {"no interactive detrending", "<0>"},
    {"interactive gap filling", "1"},
    {"interactive detrending", "2"},
    {"interactive gap and detrend", "3"},
};
const Prompt p_index_ratio = {
    {"compute detrended tree rings (/ to exit, h for help):"},
    {"indices or ratios (rt/gt)", "<1>"},
    {"residuals or differences (rt-gt)", "2"},
};
// Same texts as p_index_ratio with the brackets moved to choice 2. query picks this one when (3,1)
// is not 0 and passes the matching <ret> value; brackets and value must be changed together.
const Prompt p_index_diff = {
    {"compute detrended tree rings (/ to exit, h for help):"},
    {"indices or ratios (rt/gt)", "1"},
    {"residuals or differences (rt-gt)", "<2>"},
};
const Prompt p_ar = {
    {"ar prewhitening options (/ to exit, h for help):"},
    {"no autoregressive modeling", "0"},
    {"non-robust autoregressive modeling", "<1>"},
    {"robust autoregressive modeling", "2"},
    {"robust ar modeling + outlier removal", "3", experimental},
    {"enter prewhitening type"},
};
const Prompt p_criterion = {
    {"enter your AR outlier detection criterion:"},
    {" 2.00 standard deviation detection", "1"},
    {" 2.58 standard deviation detection", "2"},
    {" 3.50 standard deviation detection", "<3>"},
    {"enter your detection limit"},
};
const Prompt p_pooled = {
    {"pooled ar model order options (/ to exit, h for help):"},
    {"minimum aic order selection", "<0>"},
    {"user-fixed ar order (max=10)", "ip"},
};
const Prompt p_series_ar = {
    {"series ar model order options (/ to exit, h for help):"},
    {"same order as pooled ar model", "<0>"},
    {"minimum aic order selection", "-1"},
    {"user-fixed ar order (max=10)", "ip"},
};
// "<2>" marks the <ret> value, but "<0" without a closing bracket means any number below zero,
// here down to -100. The codes ">9" and "<-9" in other lists are read the same way.
const Prompt p_mean = {
    {"mean chronology options (/ to exit, h for help):"},
    {"no mean chronologies computed", "0"},
    {"non-robust (arithmetic) mean", "1"},
    {"robust (biweight) mean", "<2>"},
    {"quantile (min -1 to max -100)", "<0"},
};
// mean_chronology prints these lines itself, because the last one takes a y/n answer and not a
// number.
const Prompt p_bootstrap = {
    {"compute bootstrap confidence limits?"},
    {"be advised that no mean chronology"},
    {"variance stabilization is allowed if"},
    {"bootstrop limits are computed . . so"},
    {"compute bootstrap confidence limits? y/<n>"},
};
const Prompt p_stabilize = {
    {"variance stabilization (/ to exit, h for help):"},
    {"no variance stabilization", "0"},
    {"dravo briffa rbar-weighted method", "<1>"},
    {"both briffa & 67%n spline methods", "2"},
    {"smoothing spline (fixed n cutoff)", ">9"},
    {"smoothing spline (pct n cutoff)", "<-9"},
};
// A notice without an answer: query prints both lines with put when it overrides the reply to
// option 13.
const Prompt p_no_stabilize = {
    {"bootstrap limits will be calculated."},
    {"no variance stabilization is allowed."},
};
const Prompt p_common_first = {
    {"common period analysis (/ to exit, h for help):"},
    {"first year (<ret> for none)"},
};
// Asked without an empty line in front, so it follows directly under the first-year question.
const Prompt p_common_last = {{"last year (<ret> for none)"}};
const Prompt p_mask = {
    {"enter the 8-character site-tree-core mask as"},
    {"something like ssstttcc, whatever the consistent"},
    {"separation of the site, tree, and core ids may be"},
    {"for the series ids (/ to exit, h for help):"},
    {""},
    {"site-tree-core mask"},
};
const Prompt p_rbar_window = {
    {"running rbar options (/ to exit, h for help):"},
    {"enter rbar window length, <ret> for none"},
};
const Prompt p_rbar_overlap = {{"enter the running rbar window overlap"}};
const Prompt p_printout = {
    {"output options (/ to exit, h for help):"},
    {"summary statistics of all series", "1"},
    {"+ individual series statistics", "<2>"},
    {"+ long list of mean chronology", "3"},
    {"+ plots of series curve fits", "4"},
};
const Prompt p_save = {
    {"save core series (/ to exit, h for help):"},
    {"no core series saved", "<0>"},
    {"save in tucson raw data format", "1"},
    {"save in tucson index format", "2"},
    {"save in uea cru index format", "3"},
    {"save in kzo compact data format", "4"},
    {"save in sas space-delimited columns", "5"},
    {"save in tab-delimited columns", "6"},
    {"save in comma-delimited columns", "7"},
};
// The heading is split into text and text2, so query_fixed_texts reports its two parts as separate
// entries.
const Prompt p_summary = {
    {"summary hi-res plot options", nullptr, nullptr, "(/ to exit, h for help):"},
    {"no summary hi-res plots", "<0>"},
    {"spaghetti plots of all series", "1"},
    {"various summary plots (try it!)", "2"},
    {"all of the above (lots!!!)", "3"},
};
const Prompt p_stand = {
    {"stand dynamics analysis", nullptr, nullptr, "(/ to exit, h for help):"},
    {"no stand dynamics analyses", "<0>"},
    {"endogenous disturbance outliers", "1"},
    {"nowacki/abrams release detection", "2"},
    {"modified nowacki/abrams (by vesk)", "3"},
};
const Prompt p_window = {
    {"enter running mean width for calculating"},
    {"percent growth changes (range 5-50)", nullptr, nullptr, nullptr, 3},
};
const Prompt p_change = {
    {"enter percent growth change theshold"},
    {"for identifying releases (range 5-200)", nullptr, nullptr, nullptr, 3},
};
const Prompt p_error = {
    {"enter standard error theshold for"},
    {"identifying probable release (range 0-5)", nullptr, nullptr, nullptr, 3},
};

// The detrending method lists. Option 5 lists neither -2 nor -1.
struct Method {
  const char* text;
  const char* code4;  // as option 4 shows it
  const char* code5;  // as option 5 shows it; nullptr: not listed
};
// Option 4 shows -6 in brackets because <ret> takes it there; option 5 has no default and shows it
// plain. The last entry becomes the line on which the user answers, so it must be listed for both
// options.
const Method methods[] = {
    {"age dependent spline", "<-6>", "-6"},
    {"friedman variable span smoother", "-5", "-5"},
    {"lowess robust smoothing method", "-4", "-4"},
    {"median filter sharpening/smoothing", "-3", "-3"},
    {"regional curve (rcs) detrending", "-2", nullptr},
    {"first differences", "-1", nullptr},
    {"no detrending applied", "0", "0"},
    {"neg expon curve (k>0), no = opt 4", "1", "1"},
    {"neg expon curve (k>0), no = opt 5", "2", "2"},
    {"neg expon curve (any k)", "3", "3"},
    {"linear regression (any slope)", "4", "4"},
    {"linear regression (neg slope)", "5", "5"},
    {"horizontal line (arithmetic mean)", "6", "6"},
    {"hugershoff growth curve", "7", "7"},
    {"general negative exponential curve", "8", "8"},
    {"smoothing spline (fixed n cutoff)", ">9", ">9"},
    {"smoothing spline (pct n cutoff)", "<-9", "<-9"},
};

// Built anew for each asking, since the heading for option 5 depends on (4,1). Any n other than 4
// gives the list for option 5.
Prompt method_prompt(int n) {
  Prompt p;
  if (n == 4) {
    p.push_back({"first tree-ring detrending options:"});
    p.push_back({"  enter (/ to exit, h for help):"});
  } else if (icommands(4, 1) == -2) {
    p.push_back({"rcs growth curve option (/ to exit, ", nullptr, nullptr, "h for help):"});
  } else {
    p.push_back({"second detrending options: (/ to exit, ", nullptr, nullptr, "h for help):"});
  }
  p.push_back({""});
  for (const Method& m : methods) {
    const char* code = n == 4 ? m.code4 : m.code5;
    if (code) p.push_back({m.text, code});
  }
  return p;
}

// The 20 years in this text must agree with the value that first_detrending passes as `keep`;
// p_stiffness10 is tied in the same way to the 10 in second_detrending.
const Prompt p_stiffness20 = {
    {"Melvin age-dependent spline:"},
    {"Initial spline stiffness related"},
    {"to tree age must be selected. The"},
    {"default is 20 years. After that"},
    {"the spline gets stiffer one year."},
    {"at a time over the series length."},
    {"Hit <Ret> for the 20-yr default."},
    {"Enter initial spline stiffness"},
};
const Prompt p_stiffness10 = {
    {"Melvin age-dependent spline:"},
    {"Initial spline stiffness related"},
    {"to tree age must be selected. The"},
    {"default is 10 years."},
    {"the spline gets stiffer one year."},
    {"at a time over the series length."},
    {"Hit <Ret> for the 10-yr default."},
    {"Enter initial spline stiffness"},
};
// The 5 is a suggestion in the text and not a <ret> value: a blank answer leads back to the method
// list.
const Prompt p_tweeter = {
    {"enter variable span tweeter sensitivity."},
    {"it ranges from 0 to 9, from most sensitive"},
    {"to least sensitive: suggested default is 5,"},
    {"but you will probably want to experiment."},
    {"so enter your tweeter sensitivity now"},
};
const Prompt p_lowess = {
    {"enter the lowess window width"},
    {"fixed for all series: a positive integer >2"},
    {"and less then the shortest series length, or"},
    {"percent of series length: a negative integer"},
    {"between -1 and -100, inclusive"},
};
const Prompt p_median = {
    {"enter the median window width"},
    {"fixed for all series: a positive odd integer >2"},
    {"and less then the shortest series length, or"},
    {"percent of series length: a negative integer"},
    {"between -1 and -100, inclusive"},
};

constexpr const char* rcs_refused_1 = "*** rcs option not allowed for 2nd ";
constexpr const char* rcs_refused_2 = "detrending ***";
constexpr const char* curve_plot = "plot data with curve fits? y/<n>";

// --------------------------------------------------------- the detrending

bool window_width(int v) { return v >= 3 || in(v, -100, -1); }
// 7 passes and 8 is refused, while -30 passes as a percentage, for which odd or even does not
// matter.
bool odd_window_width(int v) { return (v >= 3 && v % 2 == 1) || in(v, -100, -1); }

// A parameter question of a detrending method. "/" stops. A blank first
// character keeps `keep` when it is given, else goes back to the method list
// (nothing). Other answers are read and tested; a refused one asks again.
std::optional<int> parameter(const Prompt& p, std::optional<int> keep,
                             const std::function<bool(int)>& accept) {
  for (;;) {
    const std::string ans = fixlen(ask(p), 10);
    if (ans[0] == '/') bail_out();
    if (ans[0] == ' ') {
      // `keep` is returned without going through accept, so the caller must pass a value that is
      // valid already.
      if (keep) return keep;
      return std::nullopt;
    }
    int v = 0;
    if (read_answer_int(ans, v) && accept(v)) return v;
  }
}

// Option 5 as it stood when option 4 became -2: the regional curve takes
// option 5 for its curve, and leaving -2 gives the second detrending back.
std::array<int, 3> second_pass_before_rcs = {0, 0, 0};

void first_detrending() {
  // Whether option 4 is the regional curve is judged on entry: the method
  // list may be shown again after (4,1) took an answer.
  const bool was_rcs = icommands(4, 1) == -2;
  // Declared outside the loop because the steps after it still need the method finally chosen.
  int m = 0;
  for (;;) {
    const std::string ans = fixlen(ask(method_prompt(4)), 10);
    if (ans[0] == '/') bail_out();
    if (ans[0] == 'h' || ans[0] == 'H') {
      helpq(4);
      continue;
    }
    // The default needs two leading blanks here, unlike in ask_once: an answer such as " 3" goes
    // on to read_answer_int.
    if (ans[0] == ' ' && ans[1] == ' ') m = -6;
    else if (!read_answer_int(ans, m)) continue;
    // These three codes lie between the listed methods and the "<-9" spline range, and they are
    // turned down before anything is stored.
    if (in(m, -9, -7)) continue;

    // Stored before the parameter question, so after <ret> there (4,1) already holds the new
    // method while the list is shown again. Example: from -2 the user enters -4, then <ret>, then
    // -2. was_rcs is still true, so option 5 is neither saved nor reset below.
    icommands(4, 1) = m;
    std::optional<int> w;
    switch (m) {
      case -6:
        icommands(4, 2) = 20;
        // With `keep` given, parameter returns a value on every path, so the dereference is valid.
        // Any number that can be read is accepted.
        icommands(4, 2) = *parameter(p_stiffness20, 20, [](int) { return true; });
        break;
      case -5: w = parameter(p_tweeter, std::nullopt, [](int v) { return in(v, 0, 9); }); break;
      case -4: w = parameter(p_lowess, std::nullopt, window_width); break;
      case -3: w = parameter(p_median, std::nullopt, odd_window_width); break;
      case -2: icommands(4, 2) = 0; break;
      // The remaining methods ask for no parameter and leave (4,2) as it stood.
      default: break;
    }
    // w is also empty for methods that ask no parameter, so the method has to be tested before an
    // empty w can mean <ret>. The breaks in the switch leave just the switch; the one after this
    // block ends the loop.
    if (m == -5 || m == -4 || m == -3) {
      if (!w) continue;  // <ret>: the method list again
      icommands(4, 2) = *w;
    }
    break;
  }
  // The curve of regional curve standardization takes its defaults at the
  // moment option 4 becomes -2 (later answers to option 5 stay while it is
  // -2); leaving -2 gives option 5 back what it held before.
  if (m == -2 && !was_rcs) {
    // Must run before the two assignments below, which overwrite part of what is saved. (5,3) is
    // saved as well but keeps its value for now.
    for (int k = 1; k <= 3; ++k) second_pass_before_rcs[k - 1] = icommands(5, k);
    icommands(5, 1) = -6;
    icommands(5, 2) = 10;
  } else if (m != -2 && was_rcs) {
    // Puts back all three cells, so answers given to option 5 while option 4 was -2 are lost at
    // this point.
    for (int k = 1; k <= 3; ++k) icommands(5, k) = second_pass_before_rcs[k - 1];
  }
  plot_question(curve_plot, 4, 3);
}

void second_detrending() {
  for (;;) {
    const bool rcs = icommands(4, 1) == -2;
    const std::string ans = fixlen(ask(method_prompt(5)), 10);
    if (ans[0] == '/') bail_out();
    if (ans[0] == 'h' || ans[0] == 'H') {
      helpq(5);
      continue;
    }
    // A blank first character asks again even when a number follows it.
    if (ans[0] == ' ') continue;  // no default here
    int m = 0;
    if (!read_answer_int(ans, m)) continue;
    if (m == -2) {
      con().blank_line();
      con().put(std::string(" ") + rcs_refused_1 + rcs_refused_2);
      continue;
    }
    if (in(m, -9, -7)) continue;

    // Stored before the parameter question, as in first_detrending. After <ret> there the list
    // returns, and the next accepted method replaces this value.
    icommands(5, 1) = m;
    std::optional<int> w;
    // The stiffness is asked just for the regional curve. -6 as an ordinary second detrending
    // takes the last branch and leaves (5,2) unchanged, as do the methods without a question here.
    if (m == -6 && rcs) {
      icommands(5, 2) = 10;
      // <ret> gives 10; a typed number must be at least 5, so 4 asks again.
      w = parameter(p_stiffness10, 10, [](int v) { return v >= 5; });
    } else if (m == -4) {
      w = parameter(p_lowess, std::nullopt, window_width);
    } else if (m == -3) {
      w = parameter(p_median, std::nullopt, odd_window_width);
    } else {
      break;
    }
    // Reached with an empty w only from the lowess and median questions, since the stiffness
    // question has a value to keep.
    if (!w) continue;
    icommands(5, 2) = *w;
    break;
  }
  plot_question(curve_plot, 5, 3);
}

// ------------------------------------------------------------- the options

void mean_chronology() {
  int v = 0;
  for (;;) {
    // Inside the loop, so the four cells are zero again at each asking, also after help or a
    // refused number such as 3. An old bootstrap setting therefore cannot outlast a new answer.
    icommands(12, 1) = icommands(12, 2) = icommands(12, 3) = icommands(12, 4) = 0;
    if (ask_once(p_mean, {12, true, true, 2}, v) && in(v, -100, 2)) break;
  }
  icommands(12, 1) = v;
  // Without a mean chronology there is no bootstrap question, and option 13 keeps its value.
  if (v == 0) return;
  icommands(12, 3) = 0;
  con().blank_line();
  for (std::size_t i = 0; i + 1 < p_bootstrap.size(); ++i) con().put(render(p_bootstrap[i]));
  if (!ask_yn(render(p_bootstrap.back()))) return;
  icommands(12, 3) = 1;
  icommands(12, 4) = 20;
  // Bootstrap limits exclude variance stabilization, so a choice made earlier in option 13 is
  // cleared. query enforces the same rule from the other side when option 13 is answered after
  // this.
  icommands(13, 1) = 0;
  plot_question("plot the bootstrap results? y/<n>", 12, 2);
}

void stand_dynamics() {
  icommands(20, 1) = number(p_stand, {20, true, true, 0}, 0, 3);
  const int m = icommands(20, 1);
  // Choice 0 leaves the window, threshold and plot cells as they were; (20,1) alone records that
  // no analysis is wanted.
  if (m == 0) return;
  plot_question("plot the stand dynamics analyses? y/<n>", 20, 5);
  if (m == 1) return;
  // "h" still prints the help of option 20, but "/" is passed on as an ordinary answer and <ret>
  // has no value to give.
  const Rules sub{20, false, false, 0};  // neither "/" nor a default
  icommands(20, 2) = number(p_window, sub, 5, 50);
  icommands(20, 3) = number(p_change, sub, 5, 200);
  // The standard error threshold belongs to choice 3; after choice 2 the cell (20,4) keeps its old
  // value.
  if (m == 3) icommands(20, 4) = number(p_error, sub, 0, 5);
}

}  // namespace

// Any n other than 4 runs the questions of option 5, so callers must pass 4 or 5.
void detrend_questions(int n) {
  if (n == 4) first_detrending();
  else second_detrending();
}

void query(int n) {
  // Numbers above 20 ask the data-type question but own no cell: the answer
  // is read and checked like option 1's and then dropped.
  const bool stray = n > 20;
  // `stray` has to be taken before n is replaced. A number below 1 is not stray: it asks the
  // data-type question and does store the answer in (1,1).
  if (n < 1 || n > 20) n = 1;
  con().blank_line();
  con().put(" input control parameters from keyboard");
  con().blank_line();
  con().put(" hit <ret> for any specified default <parameters>");

  switch (n) {
    case 2:
      icommands(2, 1) = number(p_missing, {0, true, true, -9}, any_lo, any_hi);
      plot_question("plot the in-filled data? y/<n>", 2, 2);
      break;
    case 3: {
      int v = 0;
      for (;;) {
        if (!ask_once(p_transform, {3, true, true, 0}, v)) continue;
        // Runs before the range test, so a refused 7 already sets (8,1) to 2. A following 0 sets
        // it back to 1, and the last number read decides.
        icommands(8, 1) = v != 0 ? 2 : 1;  // every value read sets the index default
        if (in(v, 0, 5)) break;
      }
      icommands(3, 1) = v;
      // With 0 the plot question is skipped and (3,2) stays as it was.
      if (v > 0) plot_question("plot the transformed data? y/<n>", 3, 2);
      break;
    }
    case 4:
    case 5: detrend_questions(n); break;
    case 6: icommands(6, 1) = number(p_robust, {6, true, true, 1}, 1, 1); break;
    case 7: icommands(7, 1) = number(p_interactive, {7, true, true, 0}, 0, 3); break;
    case 8: {
      // The offered default follows the transformation: with (3,1) = 0, <ret> gives ratios (1),
      // otherwise differences (2).
      const bool diff = icommands(3, 1) != 0;
      icommands(8, 1) = number(diff ? p_index_diff : p_index_ratio, {8, true, true, diff ? 2 : 1}, 1, 2);
      break;
    }
    case 9:
      icommands(9, 1) = number(p_ar, {9, true, true, 1}, 0, 3);
      // After 0 or 1 the cells (9,2) and (9,3) are left untouched.
      if (icommands(9, 1) >= 2) {
        // Robust AR modelling needs one of the three criteria.
        icommands(9, 2) = number(p_criterion, {9, true, true, 3}, 1, 3);
        plot_question("plot the autoregressive outliers? y/<n>", 9, 3);
      }
      break;
    case 10:
      icommands(10, 1) = number(p_pooled, {10, true, true, 0}, 0, 10);
      plot_question("plot pooled ar modelling results? y/<n>", 10, 2);
      break;
    case 11: icommands(11, 1) = number(p_series_ar, {11, true, true, 0}, -1, 10); break;
    case 12: mean_chronology(); break;
    case 13:
      icommands(13, 1) = number(p_stabilize, {13, true, true, 1}, any_lo, any_hi);
      // The answer is taken first and then overridden: with (12,3) = 1, a <ret> stores 1, the
      // notice is printed and the cell ends at 0.
      if (icommands(13, 1) != 0 && icommands(12, 3) == 1) {
        con().blank_line();
        for (const PLine& l : p_no_stabilize) con().put(render(l));
        icommands(13, 1) = 0;
      }
      break;
    case 14:
      icommands(14, 1) = number(p_common_first, {14, true, true, 0}, any_lo, any_hi);
      icommands(14, 2) = number(p_common_last, {14, true, true, 0}, any_lo, any_hi, false);
      break;
    case 15:
      for (;;) {
        // Uses ask directly because the answer is text. A mask cannot begin with "/", "h" or "H",
        // since those are taken as commands; a blank answer is not a default but is stored as the
        // mask.
        const std::string ans = ask(p_mask);
        const char c = first_char(ans);
        if (c == '/') bail_out();
        if (c == 'h' || c == 'H') {
          helpq(15);
          continue;
        }
        commands.mask = fixlen(ans, 8);
        break;
      }
      icommands(15, 1) = 0;
      break;
    case 16:
      icommands(16, 1) = number(p_rbar_window, {16, true, true, 0}, any_lo, any_hi);
      // The overlap is asked even when the window answer was <ret>, which stored 0.
      icommands(16, 2) = number(p_rbar_overlap, {16, true, true, 0}, any_lo, any_hi, false);
      plot_question("plot running rbar and eps? y/<n>", 16, 3);
      break;
    case 17: icommands(17, 1) = number(p_printout, {17, true, true, 2}, 1, 4); break;
    case 18: icommands(18, 1) = number(p_save, {18, true, true, 0}, 0, 7); break;
    case 19: icommands(19, 1) = number(p_summary, {19, true, true, 0}, 0, 3); break;
    case 20: stand_dynamics(); break;
    // Option 1 lands here, together with the numbers replaced by 1 above.
    default: {
      const int v = number(p_type, {1, true, true, 1}, 1, 4);
      if (!stray) icommands(1, 1) = v;
      break;
    }
  }
}

std::vector<std::string> query_fixed_texts() {
  std::vector<std::string> v = {
      "input control parameters from keyboard",
      "hit <ret> for any specified default <parameters>",
      experimental, not_enabled, rcs_refused_1, rcs_refused_2, curve_plot,
      "plot the in-filled data? y/<n>", "plot the transformed data? y/<n>",
      "plot the autoregressive outliers? y/<n>", "plot pooled ar modelling results? y/<n>",
      "plot the bootstrap results? y/<n>", "plot running rbar and eps? y/<n>",
      "plot the stand dynamics analyses? y/<n>",
  };
  // The list is kept by hand, so a new prompt table must be added to it. p_index_diff is left out
  // because its texts equal those of p_index_ratio and codes are not collected.
  const Prompt* all[] = {&p_type, &p_missing, &p_transform, &p_robust, &p_interactive,
                         &p_index_ratio, &p_ar, &p_criterion, &p_pooled, &p_series_ar,
                         &p_mean, &p_bootstrap, &p_stabilize, &p_no_stabilize, &p_common_first,
                         &p_common_last, &p_mask, &p_rbar_window, &p_rbar_overlap, &p_printout,
                         &p_save, &p_summary, &p_stand, &p_window, &p_change, &p_error,
                         &p_stiffness20, &p_stiffness10, &p_tweeter, &p_lowess, &p_median};
  for (const Prompt* p : all)
    for (const PLine& l : *p) {
      // Skips the empty spacer line in p_mask.
      if (l.text[0]) v.emplace_back(l.text);
      if (l.text2) v.emplace_back(l.text2);
    }
  for (const Method& m : methods) v.emplace_back(m.text);
  // The headings of the method lists are written inside method_prompt and not in a table, so they
  // are repeated here. A change of wording there has to be made here too.
  v.emplace_back("first tree-ring detrending options:");
  v.emplace_back("  enter (/ to exit, h for help):");
  v.emplace_back("second detrending options: (/ to exit, ");
  v.emplace_back("rcs growth curve option (/ to exit, ");
  v.emplace_back("h for help):");
  return v;
}

}  // namespace tobrik
