/*
 * Prints the dialogue's help and information pages from constant tables, and can list the part of
 * their wording that is fixed. The three printing entry points differ only in how they pick a
 * text: helpq and info turn their number into a table index after mapping strays to the first
 * entry, while helpm searches by code and may find nothing. All three then hand the text to show,
 * which writes it line by line to the console and stops wherever a page ends. The kind stored with
 * each line steers both this printing and the selection made by help_fixed_texts, so a line's kind
 * matters beyond its look on the screen.
 */
#include "dialogue/help.h"

#include <initializer_list>

#include "platform/console.h"

namespace tobrik {

namespace {

// A text is a list of lines printed from column 2. Kinds: Q a line of the
// system's fixed wording, W explanatory prose, E an empty line, P the page
// pause of the option help, X the wait of the information pages.
enum Kind { Q, W, E, P, X };
// One line on the screen. It is a plain aggregate so that the tables below can be written as
// nested braces. Nothing here wraps long text: show sends each entry out as it stands, so prose
// that is edited has to be broken into lines of a fitting length by hand.
struct Line {
  // Q and W look the same when printed; the difference counts only in help_fixed_texts, which
  // returns Q lines and drops W lines. Turning a W into a Q therefore leaves the screen unchanged
  // but adds an entry to that list.
  Kind kind;
  // Points to a string literal, which lives as long as the program, so no line owns or frees its
  // text. It must not be null, because show and help_fixed_texts build a std::string from it. The
  // blank that puts a line in column 2 is not stored here; blanks at the start of a text are extra
  // indentation, so "   f(i) = lowess smooth" has its f in column 5: one blank from show, three of
  // its own.
  const char* text;
};
using Text = std::initializer_list<Line>;

// Shared by all texts as their blank separator line. For kind E show calls blank_line and does not
// look at the text, so the string only fills the member.
constexpr Line empty{E, ""};
// Closes a page: the prompt is printed and then RETURN is awaited. A page that follows one starts
// with its own empty line, since show adds a blank line only before the first page of a text.
// Because kind P counts as fixed wording, help_fixed_texts returns this prompt once for each place
// it is used, seven times through option 4.
constexpr Line pause{P, "Hit Return to Continue"};
// The silent counterpart of pause: it stops for RETURN but shows no prompt wording, only a single
// blank, and help_fixed_texts leaves it out. It stands between the two pages of output file names;
// nothing waits after the second of them, so control goes straight back to the caller there.
constexpr Line wait{X, ""};

// Option help texts, index n-1 for option n.
const Text option_help[20] = {
    // 1
    {{W, "the list shows the tree-ring data formats that can"},
     {W, "be read in and processed. at present four different"},
     {W, "data formats are handled."}},
    // 2
    {{W, "the missing value flag for gaps in a series is any"},
     {W, "negative number other than -9999. it lets gaps in"},
     {W, "the tree-ring series be bridged, so that more of"},
     {W, "the low-frequency information is preserved despite"},
     {W, "the limits that segment length sets."}},
    // 3
    {{W, "the transformation options are meant to be obvious."},
     {W, "no transformation followed by ratio indices is the"},
     {W, "traditional way to standardize tree rings."},
     {W, "the log transform (option 1) only works for data"},
     {W, "above 0; where a zero is found, the log of 0.01 is"},
     {W, "used. option 2 adds the constant 1/6 first, which"},
     {W, "avoids that problem and also reduces the strong"},
     {W, "negative skew of the plain log; the constant suits"},
     {W, "the range typical of ring widths."},
     {W, "the inverse hypersine transform (option 3) is"},
     {W, "   y(i) = log(y(i) + sqrt(y(i)**2 + 1.0))"},
     {W, "it handles zeros and is milder than the plain log."},
     {W, "the adaptive power transformation (option 4) uses"},
     {W, "the relation between level and spread to find a"},
     {W, "power transformation for each series that"},
     {W, "stabilizes its variance."}},
    // 4: seven pages
    {{Q, "the options for a growth curve f(i) used to"},
     {Q, "detrend tree-ring series y(i) over time t are:"},
     empty,
     {Q, "option -6: age dependent spline"},
     empty,
     {Q, "   f(i) = age dependent spline"},
     empty,
     {W, "a variable spline whose stiffness increases"},
     {W, "linearly with age: the older the tree gets, the"},
     {W, "stiffer the spline."},
     empty,
     {Q, "option -5: friedman variable span super smoother"},
     empty,
     {Q, "   f(i) = variable span smooth"},
     empty,
     {W, "a locally adaptive variable-span smoother, useful"},
     {W, "for the growth curves of disturbed series that do"},
     {W, "not evolve homogeneously."},
     empty,
     {Q, "option -4: lowess robust smoothing"},
     empty,
     {Q, "   f(i) = lowess smooth"},
     empty,
     {W, "a robust lowess smoother: a concatenation of"},
     {W, "robustly fitted linear segments. the segment width"},
     {W, "is either fixed, from 3 to n years, or an integer"},
     {W, "percentage of the series length given as a"},
     {W, "negative number from -1 to -100; at -100 (width ="},
     {W, "n) a robust linear trend is fitted."},
     pause,
     empty,
     {Q, "option -3: median smoothing"},
     empty,
     {Q, "   f(i) = median smooth"},
     empty,
     {W, "a robust median filter with the same width"},
     {W, "conventions as lowess, except that the width must"},
     {W, "be odd. it smooths and also sharpens edges caused"},
     {W, "by abrupt, persistent changes; its use in"},
     {W, "dendrochronology is untested and experimental."},
     pause,
     empty,
     {Q, "option -2: regional curve standardization"},
     empty,
     {Q, "   f(i) = one age-aligned curve"},
     empty,
     {W, "all raw series are averaged after alignment by"},
     {W, "biological age, a single growth curve is fitted to"},
     {W, "that mean series with the negative exponential"},
     {W, "curve of option 1, and it detrends all series after"},
     {W, "they are aligned by calendar year again. it"},
     {W, "preserves the most low-frequency variance but does"},
     {W, "not always work as well as advertised."},
     empty,
     {Q, "option  -1: first-differences"},
     empty,
     {Q, "   f(i) = y(i) - y(i-1)"},
     empty,
     {W, "removes all low-frequency variance; for when only"},
     {W, "the year-to-year variance matters."},
     empty,
     {Q, "option   0: no detrending is applied at all"},
     pause,
     empty,
     {Q, "option   1: modified negative exponential curve"},
     empty,
     {Q, "   f(i) = a * exp(-b*t(i)) + d     (d>0)"},
     empty,
     {W, "the classic growth curve for ring widths of"},
     {W, "open-grown trees, assuming a non-linear negative"},
     {W, "exponential decline of the biological age trend."},
     {W, "if the fit fails, a straight line of any slope"},
     {W, "takes its place (no = option 4), assuming that a"},
     {W, "positive slope is also non-climatic."},
     empty,
     {Q, "option   2: modified negative exponential curve"},
     empty,
     {Q, "   f(i) = a * exp(-b*t(i)) + d     (d>0)"},
     empty,
     {W, "as option 1, but a failed fit is replaced by a"},
     {W, "line with negative or zero slope (no = option 5),"},
     {W, "assuming that a positive slope may be climatic and"},
     {W, "should be preserved."},
     empty,
     {Q, "option   3: modified negative exponential curve"},
     empty,
     {Q, "   f(i) = a * exp(-b*t(i+p)) + d  (any d)"},
     empty,
     {W, "generalizes the curve to positive and negative"},
     {W, "asymptotes and a pith offset p."},
     pause,
     empty,
     {Q, "option   4: linear regression (any slope)"},
     empty,
     {Q, "   f(i) = +/-c*t(i) + d"},
     empty,
     {W, "removes every linear trend, assumed non-climatic."},
     empty,
     {Q, "option   5: linear regression (neg. or zero slope)"},
     empty,
     {Q, "   f(i) = -c*t(i) + d"},
     empty,
     {W, "a positive fitted slope is replaced by a"},
     {W, "horizontal line through the mean, assuming that"},
     {W, "negative slopes are biological and positive slopes"},
     {W, "climatic."},
     empty,
     {Q, "option   6: horizontal line through the mean"},
     empty,
     {Q, "   f(i) = mean(y(i))"},
     empty,
     {W, "removes only the mean level."},
     pause,
     empty,
     {Q, "option   7: hugershoff growth curve"},
     empty,
     {Q, "   f(i) = a * t(i+p)**b * exp(-c*t(i+p)) + d"},
     empty,
     {W, "a theoretically based curve with increasing"},
     {W, "juvenile growth followed by a curvilinear decline,"},
     {W, "generalized to a non-zero asymptote of any sign"},
     {W, "and an estimated pith offset p for missing inner"},
     {W, "rings."},
     empty,
     {Q, "option   8: general negative exponential curve"},
     empty,
     {Q, "   f(i) = a * t(i+p) * exp(-c*t(i+p)) + d"},
     empty,
     {W, "the special case of the option 7 curve with"},
     {W, "b = 1.0, with the same generalizations."},
     pause,
     empty,
     {Q, "option > 9: cubic smoothing spline filter"},
     empty,
     {Q, "   f(i) = fixed 50 percent variance cutoff"},
     empty,
     {W, "a symmetric digital filter whose cutoff is given"},
     {W, "in years: a value of 100 removes 50 percent of the"},
     {W, "variance at a period of 100 years. purely"},
     {W, "data-adaptive, it may remove too much low-frequency"},
     {W, "variance if used improperly, but it gives an a"},
     {W, "priori measure of the low-frequency variance lost."},
     empty,
     {Q, "option <-9: cubic smoothing spline filter"},
     empty,
     {Q, "   f(i) = percent n 50 percent variance cutoff"},
     empty,
     {W, "the cutoff is a percentage of the series length. a"},
     {W, "useful rule of thumb is 2/3 of the length, i.e."},
     {W, "-66, which removes most of the trend and keeps most"},
     {W, "of the low-frequency variance resolvable from it."},
     pause},
    // 5
    {{W, "the options for second detrending are the same as"},
     {W, "for the first. with the regional curve method"},
     {W, "(opt=-2) the second detrending is the curve that"},
     {W, "models the age-aligned mean ring widths."}},
    // 6
    {{W, "for now only non-robust least-squares curve fitting"},
     {W, "is allowed; robust methods are to come in a later"},
     {W, "release."}},
    // 7
    {{W, "this option lets you change the curve option"},
     {W, "interactively for each series. it slows the"},
     {W, "processing down but gives much more control over"},
     {W, "the standardization."}},
    // 8
    {{W, "indices may be computed by the traditional ratio"},
     {W, "method or as differences from the growth trend."},
     {W, "differences should be used when the measurements"},
     {W, "were first transformed to stabilize the variance,"},
     {W, "or when the data are believed to be homoscedastic"},
     {W, "already."}},
    // 9
    {{W, "the ar options: (0) none, which skips the whole ar"},
     {W, "phase of the run; (1) non-robust ar modeling, the"},
     {W, "default and standard way to prewhiten; (2) robust"},
     {W, "ar modeling, in which outliers are discounted when"},
     {W, "the ar coefficients are estimated; (3) robust ar"},
     {W, "modeling that also removes innovational outliers"},
     {W, "from the series iteratively."},
     {W, "robust prewhitening detects ar outliers with a"},
     {W, "two-tailed standard deviation (sigma) threshold:"},
     {Q, " (1) 2.00 sigma detection (~1 in 20 chance)"},
     {Q, " (2) 2.58 sigma detection (~1 in 100 chance)"},
     {Q, " (3) 3.50 sigma detection (~1 in 1000 chance)"},
     {W, "because many tests are made, spurious outliers"},
     {W, "become likely, so choose the threshold with care;"},
     {W, "3.5 sigma is the most conservative."}},
    // 10
    {{W, "the default minimum aic option picks the best"},
     {W, "fitting ar model for the pooled data. the user-"},
     {W, "fixed order overrides it by forcing an a priori"},
     {W, "order on the data."}},
    // 11
    {{W, "the classic technique of this program fits each"},
     {W, "core series with the same ar order as the pooled"},
     {W, "model, hence that default. -1 fits each series its"},
     {W, "own order by minimum aic. the third choice forces"},
     {W, "an order given by the user on every series."}},
    // 12
    {{W, "a mean chronology can be skipped, computed as the"},
     {W, "non-robust arithmetic mean or the robust biweight"},
     {W, "mean, or saved as a quantile chronology: the values"},
     {W, "of each year are ranked and the j-th quantile is"},
     {W, "the chronology value, e.g. the median (j=-50), the"},
     {W, "lower hinge (j=-25), the upper hinge (j=-75), the"},
     {W, "minimum (j=-1) or the maximum (j=-100). there is"},
     {W, "little experience with quantile chronologies yet;"},
     {W, "they are best used with large samples."}},
    // 13
    {{W, "the variance of a mean chronology can be adjusted"},
     {W, "for changing sample size or other effects that make"},
     {W, "it time-dependent, in two ways. the first uses each"},
     {W, "year's sample size and the mean correlation between"},
     {W, "series (rbar) over all series overlaps of more than"},
     {W, "20 years to remove the effect of changing sample"},
     {W, "size alone. the second removes any time trend in"},
     {W, "the absolute differences of the mean chronology"},
     {W, "with a smoothing spline; it is ad hoc, but it also"},
     {W, "stabilizes heteroscedasticity that is not due to"},
     {W, "sample size."}},
    // 14
    {{W, "for a given common period the mean correlation"},
     {W, "(rbar), the signal-to-noise ratio (snr), the"},
     {W, "expressed population signal (eps) and the subsample"},
     {W, "signal strength (sss) are computed for all the"},
     {W, "chronologies produced."}},
    // 15
    {{W, "the site-tree-core mask tells how the series are"},
     {W, "split into within-tree and between-tree groups for"},
     {W, "the common period analysis. it has up to 8"},
     {W, "characters, often fewer: with a 3-character site"},
     {W, "id, a 2-character tree id and a 2-character core id"},
     {W, "the mask is SSSTTCC, 7 characters with the 8th left"},
     {W, "blank; with 2, 2 and 1 characters it is ssttc. only"},
     {W, "a consistent convention for the columns of site,"},
     {W, "tree and core ids matters. the mask is used to scan"},
     {W, "the series ids and assign each series to tree 1,"},
     {W, "tree 2 ... tree m; this numbering (visible in the"},
     {W, "batch detail file after a run) decides which"},
     {W, "correlations are within-tree. the series of one"},
     {W, "tree need not be grouped together in the data file."}},
    // 16
    {{W, "a running rbar (mean correlation between series)"},
     {W, "can be computed across all series over all years"},
     {W, "where at least 2 series are present. it does not"},
     {W, "separate within-tree and between-tree correlations"},
     {W, "and is therefore biased upward; the bias should be"},
     {W, "small wherever the number of trees exceeds the"},
     {W, "average number of cores per tree by 10 or more."},
     {W, "you supply a window width and an overlap; the"},
     {W, "overlap cannot exceed the width."}},
    // 17
    {{W, "the choices are mostly self-explanatory; the volume"},
     {W, "of output grows markedly from 1 to 4."}},
    // 18
    {{W, "the series can be saved in seven formats:"},
     {W, "(1) tucson raw measurement format"},
     {W, "(2) tucson tree-ring index format"},
     {W, "(3) uea cru modified index format"},
     {W, "(4) compact data format"},
     {W, "(5) space-delimited column format"},
     {W, "(6) tab-delimited column format"},
     {W, "(7) comma-delimited column format"},
     {W, "the tab-delimited columns suit spreadsheets. the"},
     {W, "saved files hold the raw measurements, the"},
     {W, "transformed measurements when done, the detrended"},
     {W, "indices, the fitted growth curves and the ar"},
     {W, "residuals when ar modeling is done. the option can"},
     {W, "also be used to reformat tucson, uea cru or compact"},
     {W, "input into tucson ring-width or index, uea cru or"},
     {W, "compact format."}},
    // 19
    {{W, "high-resolution summary plots: 1 overlays the"},
     {W, "series of each processing stage (the \"spaghetti\""},
     {W, "plots) and the fitted growth curves; 2 shows the"},
     {W, "final chronologies, the mean age and segment length"},
     {W, "plots and the running rbar and eps plots; 3 shows"},
     {W, "both. for pure batch runs use 0 (no plots)."}},
    // 20
    {{W, "this is the start of a stand dynamics part of the"},
     {W, "program. for now endogenous outliers can be"},
     {W, "identified: extreme values found in the individual"},
     {W, "series but not in the mean chronology, defined as"},
     {W, "values more than 3.5 standard deviations from the"},
     {W, "mean. that cutoff has an a priori probability of"},
     {W, "about 1 in 1000, stringent because the analysis is"},
     {W, "a posteriori and the tests are many."}},
};

// Information pages, index code-1.
const Text info_pages[3] = {
    {{Q, "***************** welcome to tobrik *****************"},
     empty,
     {W, "this program needs a file that lists the names of"},
     {W, "the tree-ring data files to process, so that many"},
     {W, "data sets can be processed one after another. if"},
     {W, "no such file was made beforehand, just hit return"},
     {W, "at the next prompt for the file name; you may then"},
     {W, "type the data file names in."}},
    {{W, "the output files are all labeled with prefixes"},
     {W, "taken from the data file names, which keeps the"},
     {W, "names of each data set's files unique. for a data"},
     {W, "file named myfile the standard output files are:"},
     empty,
     {Q, "  myfile_out    -- the general output file"},
     {Q, "  myfile_crns   -- chronologies in decadal format"},
     {Q, "  myfile_tabs   -- column tab-delimited chronologies"},
     {Q, "  myfile_log    -- log file of interactive commands"},
     {Q, "  myfile_detail -- batch details for series"},
     empty,
     {W, "in addition, the generic files crns_raw.txt,"},
     {W, "crns_std.txt, crns_res.txt, crns_tob.txt and"},
     {W, "crns_rcs.txt (the last only with regional curve"},
     {W, "standardization) collect the chronologies by kind,"},
     {W, "for convenience when many data sets are processed."},
     {W, "the myfile_tabs file also holds the sample size,"},
     {W, "mean tree age and mean segment length series and,"},
     {W, "if done, the negative and positive autoregressive"},
     {W, "outliers as numbers and relative frequencies."},
     wait,
     empty,
     {W, "with the running rbar option and saved series,"},
     {W, "the output files"},
     empty,
     {Q, "  myfile_raw_rbar -- for raw data series"},
     {Q, "  myfile_ind_rbar -- for standard indices"},
     {Q, "  myfile_res_rbar -- for ar modeled residuals"},
     empty,
     {W, "are also made. if the individual series are saved,"},
     {W, "the output files"},
     empty,
     {Q, "  myfile_raw  -- original raw series"},
     {Q, "  myfile_trn  -- transformed series (if done)"},
     {Q, "  myfile_ind  -- tree-ring indices"},
     {Q, "  myfile_crv1 -- 1st growth trend values"},
     {Q, "  myfile_crv2 -- 2nd growth trend values (if done)"},
     {Q, "  myfile_res  -- ar modeled residuals"},
     empty,
     {W, "are made. none of the \"_res\" files is saved when"},
     {W, "no ar modeling is done."}},
    {{W, "an interactive run makes a log file and a batch"},
     {W, "detail file for each data set. the log file lists"},
     {W, "the control parameters that apply to all series of"},
     {W, "the data file, the batch detail file the"},
     {W, "parameters applied to each series; made by an"},
     {W, "interactive run, the detail file matches the log"},
     {W, "file exactly. the program can then be run again in"},
     {W, "batch mode with these files as they are or edited;"},
     {W, "editing the detail file customizes the processing"},
     {W, "of single series or drops series from the"},
     {W, "analysis. in batch mode the detail parameters"},
     {W, "override some controls of the log file, such as the"},
     {W, "transformation and detrending options; this"},
     {W, "matters when either file is edited for a new batch"},
     {W, "run."},
     {Q, "good luck, mr. dorvak."}},
};

// Start-up help texts by code.
struct CodedText {
  // The value helpm compares with its argument. The codes have gaps (1 and 7 are not used), which
  // is why this table is searched and not indexed like the other two.
  int code;
  // An initializer_list does not own its lines; it only refers to an array made from the braces.
  // Here that array lasts as long as the table, because the table is a namespace-scope object
  // initialized directly from the braces. Copying a Text copies the reference and not the lines,
  // so a Text built from local braces inside a function must not be returned or kept.
  Text text;
};
// The array takes its size from its rows, so a new help text needs only a new row with an unused
// code. The order of rows has no effect on helpm, but it sets the order in which help_fixed_texts
// lists the fixed lines.
const CodedText start_help[] = {
    {2,
     {{W, "a file of data file names lets the program go on"},
      {W, "to the next data set after the first one by"},
      {W, "itself, so that any number of data sets can be"},
      {W, "processed without an operator. if the file was not"},
      {W, "made beforehand, hit return at the next prompt for"},
      {W, "the file name and type the data file names in."}}},
    {3,
     {{Q, "you can enter in a general run title here. it"},
      {Q, "will be applied identically to all data sets."}}},
    {4,
     {{W, "answering \"y\" runs the program in batch mode"},
      {W, "instead of interactive mode. the program is first"},
      {W, "run once interactively to make log files of batch"},
      {W, "commands; these can rerun the same data set with"},
      {W, "identical settings, be used for further data sets,"},
      {W, "and be edited to change how the data sets are"},
      {W, "processed."}}},
    {5,
     {{W, "answering \"y\" processes any number of data sets"},
      {W, "with the same batch commands; with \"n\" a new set"},
      {W, "of commands is entered for each data set of the"},
      {W, "list."},
      empty}},
    {6,
     {{Q, "if you only want to create a new set of log files"},
      {Q, "for editing or posterity, you may stop now without"},
      {Q, "running the program further."}}},
    {8,
     {{W, "the pith offset file of regional curve"},
      {W, "standardization (option -2) is optional. it gives"},
      {W, "for each series the number of years between the"},
      {W, "pith and the first year of data, which the"},
      {W, "regional curve needs to be estimated most"},
      {W, "precisely. without it a zero offset is assumed for"},
      {W, "every series. when given, the offsets are stored"},
      {W, "in the batch detail file for batch runs with the"},
      {W, "regional curve option."}}},
};

// Every text begins with an empty line; every line starts in column 2.
void show(const Text& text) {
  // Sets the text off from whatever was printed before it. It comes before the loop, so it happens
  // once per text and not once per page; later pages bring their own empty line in the table.
  con().blank_line();
  // Lines go out strictly in table order, and the waits happen inside this loop. A text with pages
  // therefore keeps the caller here until the last RETURN has been given: helpq(4) comes back only
  // after seven of them.
  for (const Line& l : text) {
    // The cases name only the kinds that need special treatment. A kind added to the enum without
    // a case here would be printed as an ordinary line through the default, and help_fixed_texts
    // would skip it until its test is extended too.
    switch (l.kind) {
      // Goes through blank_line and not through put, so an empty line does not get the leading
      // blank of column 2.
      case E: con().blank_line(); break;
      // The prompt has to go out before the wait, otherwise the program would stop without telling
      // the user what it expects. The first operand is made a std::string because two character
      // pointers cannot be joined with a plus sign.
      case P: con().put(std::string(" ") + l.text); con().wait_return(); break;
      // Only the column-1 blank is written before the wait, with no text from the entry.
      case X: con().put(" "); con().wait_return(); break;
      // Q and W both end here: one blank for column 1, then the text from column 2 on, with no
      // pause afterwards.
      default: con().put(std::string(" ") + l.text); break;
    }
  }
}

}  // namespace

// Prints the help text of one option by direct index. Any int may be passed, because the number is
// brought into range before the table is touched; a caller that needs to reject a wrong option
// number has to do so itself, as nothing is reported back.
void helpq(int n) {
  // Keeps the index below within 0 to 19. For example 0, -3 and 21 all become 1 and use entry 0,
  // while 20 stays and uses entry 19. The upper bound must move together with the size of
  // option_help: a larger bound alone would read past the table, and a larger table alone would
  // leave its new texts out of reach.
  if (n < 2 || n > 20) n = 1;
  // Option numbers start at 1 and the array at 0, hence the shift by one. The position in the
  // table is the only link between a text and its option, so inserting or removing a text in the
  // middle would shift the help of every later option.
  show(option_help[n - 1]);
}

// Works like helpq on the smaller table of information pages. An odd code still puts something on
// the screen, in contrast to helpm, which stays silent.
void info(int code) {
  // Bounds the index to 0 to 2, so 0 or 4 gives the welcome page. The 3 repeats the size of
  // info_pages and has to change with it.
  if (code < 1 || code > 3) code = 1;
  // Code 2 stops once for RETURN inside show; codes 1 and 3 have no wait and return as soon as
  // their lines are printed.
  show(info_pages[code - 1]);
}

// Looks the code up by scanning start_help. When no row matches, show is not called at all, so not
// even its leading blank line appears; helpm(7) leaves the screen as it was.
void helpm(int code) {
  // The scan does not stop at a match. With the present rows each code occurs once, so at most one
  // text is printed; two rows with the same code would both be shown, in table order.
  for (const auto& t : start_help)
    if (t.code == code) show(t.text);
}

// Gathers the fixed wording straight from the tables that the printing functions use, so the list
// cannot drift from what is shown on the screen. Nothing is printed and nobody is asked for
// RETURN. Repeated lines stay repeated: the formula line shared by options 1 and 2 of the growth
// curves comes out twice.
std::vector<std::string> help_fixed_texts() {
  // Holds copies of the literals as std::string objects, so the caller owns the result and may
  // sort or change it without touching the tables.
  std::vector<std::string> v;
  // The capture must be by reference: each call appends to the one vector that is returned at the
  // end. The Text parameter is only read.
  auto add = [&v](const Text& t) {
    // Keeps Q and P lines and passes over W, E and X. Option 9, for example, yields only its three
    // sigma lines, and options 1 to 3 yield nothing. The text is taken without the column-2 blank
    // that show puts in front, but with its own indentation, so a comparison with printed output
    // has to allow for that one blank.
    for (const Line& l : t)
      if (l.kind == Q || l.kind == P) v.emplace_back(l.text);
  };
  // Options come first, then information pages, then start-up help. As options 1 to 3 have no
  // fixed lines, the list opens with the heading of option 4.
  for (const auto& t : option_help) add(t);
  // The three information pages add 16 lines: 1 from the first, 14 file-name lines from the second
  // and 1 from the third.
  for (const auto& t : info_pages) add(t);
  // Rows here wrap their text together with a code, so the text member is passed on. Only codes 3
  // and 6 contain fixed wording, with two and three lines.
  for (const auto& t : start_help) add(t.text);
  // The list is in table order, not sorted, and entries carry no mark of the text they came from.
  return v;
}

}  // namespace tobrik
