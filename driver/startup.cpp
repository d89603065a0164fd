/*
 * Prepares a run and asks the opening questions on the console. begin_run sets defaults, opens the
 * ten collection files and shows the banner, and startup_questions then walks a small state
 * machine from the first prompt to the start of the file loop. The two share the commands and
 * runstate blocks and the logical units in logunits, so the collection units must be open before
 * an answer can delete them. The list of data files stays open on its own unit between steps, and
 * is rewound before it is read again.
 */
#include "driver/startup.h"

#include "blocks.h"
#include "dialogue/cmdfile.h"
#include "dialogue/help.h"
#include "driver/setup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/runfiles.h"
#include "platform/stop.h"
#include "series/filehelp.h"
#include "series/text.h"

namespace tobrik {

// The order is tied to collection_unit: entries 0 to 4 go with lucrn and entries 5 to 9 with
// lucrnerr, in the same sequence of chronology kinds.
const std::array<const char*, 10> collection_names = {
    "crns_raw.txt",     "crns_std.txt",     "crns_res.txt",     "crns_tob.txt",     "crns_rcs.txt",
    "crns_raw_err.txt", "crns_std_err.txt", "crns_res_err.txt", "crns_tob_err.txt", "crns_rcs_err.txt"};

namespace {

// Adds six characters, so 28 inner blanks give the 34 columns of the star rows in the box.
std::string framed(const std::string& inner) { return "***" + inner + "***"; }

// Tells a one-letter command from a name or title that merely starts with that letter. Only the
// first five columns count: "b" pads to "b" and four blanks and matches, while "beech.rwl" gives
// "beech" and does not. The argument must be a lower-case letter, because the capital is computed
// from it.
bool alone(const std::string& answer, char lower) {
  const std::string f = fixlen(answer, 5);
  return (f[0] == lower || f[0] == static_cast<char>(lower - 'a' + 'A')) && f.substr(1) == "    ";
}

// An answer that starts with five blanks counts as empty, whatever follows.
bool blank5(const std::string& s) { return fixlen(s, 5) == "     "; }

// Rows are 68 characters wide, to line up with the star rows that show_banner puts around them.
const char* const notice[] = {
    "*** This version of TOBRIK adds the Melvin age-dependent spline  ***",
    "*** to the detrending options (curve fit opt. -6) and also uses  ***",
    "*** it as the default method of detrending. You can still change ***",
    "*** the detrending method to whatever option you prefer, but the ***",
    "*** age-dependent spline works very well in general. Try it out. ***",
    "***                                                              ***",
    "*** It also adds three user-selected thresholds for detecting    ***",
    "*** and optionally removing autoregressive outliers to make the  ***",
    "*** method more useful for chronology building and disturbance   ***",
    "*** detection applications. The ring-width series minus the AR   ***",
    "*** outlier effects are also saved. I suggest CAVEAT UTILITOR.   ***"};

void show_banner() {
  con().blank_line();
  for (const auto& l : program_box()) con().put(std::string(25, ' ') + l);
  con().blank_line();
  const std::string stars(68, '*');
  con().put(std::string(8, ' ') + stars);
  con().put(std::string(8, ' ') + stars);
  for (const char* l : notice) con().put(std::string(8, ' ') + l);
  con().put(std::string(8, ' ') + stars);
  con().put(std::string(8, ' ') + stars);
  con().blank_line();
  std::string a;
  // Label and number are placed by column in one string, so the two limits line up under each
  // other.
  put_at(a, 18, "MAXIMUM tree-ring chronology length: ");
  put_at(a, 65, fi(maxlen, 5));
  con().put(a);
  std::string b;
  put_at(b, 18, "MAXIMUM number of tree-ring series:  ");
  put_at(b, 65, fi(maxser, 5));
  con().put(b);
}


// s1 to s3 are the opening prompts, s4 gets the list, s5 the title, s6 to s8 the run options; loop
// ends the questions.
enum class Step { s1, s2, s3, s4, s5, s6, s7, s8, loop };

// S4L: the named list. True when counted (go to S5).
bool named_list() {
  // The name is padded to a fixed width in commands, so the trailing blanks must go before it is
  // used as a file name.
  if (!channels().open(logunits.lulist, rtrim(commands.fname), OpenStatus::old)) return false;
  con().blank_line();
  con().put(" " + commands.fname + " opened");
  int count = 0;
  for (;;) {
    auto line = channels().read(logunits.lulist);
    if (!line) break;
    const std::string name = fixlen(*line, list_name_width);
    // The test comes before the count is raised, so the line that ends the list is neither counted
    // nor shown.
    if (ends_list(name, count)) {
      if (count == 0) {
        con().blank_line();
        con().put(" *** no data file names found ***");
        return false;
      }
      break;
    }
    ++count;
    con().put(" " + fi(count, 5) + "  " + name);
  }
  // Set only on success; the unit is left open and read to its end, which is why S5 rewinds it.
  runstate.count = count;
  return true;
}

// The number shown after "file name #": two columns, wider from 100 on.
std::string name_number(int n) { return n < 100 ? fi(n, 2) : std::to_string(n); }

// S4T: typed names into tobrik_files.txt. True when at least one name was
// given (go to S5).
bool typed_list() {
  // The answer that led here began with a blank, so the list gets a fixed name, which S5 later
  // copies to runstate.listname.
  commands.fname = fixlen("tobrik_files.txt", 60);
  const std::string name = rtrim(commands.fname);
  if (!channels().open(logunits.lulist, name, OpenStatus::fresh)) return false;
  con().blank_line();
  con().put(" okay, so enter your data file name(s)");
  con().put(" which will be stored in the new file: " + commands.fname);
  con().put(" when done, hit <ret> to process the data file(s).");
  con().blank_line();
  int count = 0;
  for (;;) {
    con().put_prompt(" file name #" + name_number(count + 1) + ": ");
    const std::string answer = fixlen(con().read_line(), 60);
    // Going back undoes one name at a time; with none left, the new list is dropped and false
    // sends the user back to S4.
    if (alone(answer, 'b')) {
      if (count == 0) {
        channels().close(logunits.lulist, false);
        return false;
      }
      // Steps back over the last name so that the next one typed takes its place, and the prompt
      // number falls with the count.
      channels().backspace(logunits.lulist);
      --count;
    } else if (blank5(answer)) {
      if (count == 0) {
        con().blank_line();
        con().put(" *** no data file names entered ***");
        channels().close(logunits.lulist, false);
        return false;
      }
      runstate.count = count;
      return true;
    } else {
      channels().write(logunits.lulist, answer);
      ++count;
    }
  }
}

}  // namespace

// Valid for i from 0 to 9. For example, 7 gives lucrnerr[2], the unit of crns_res_err.txt.
int collection_unit(int i) { return i < 5 ? logunits.lucrn[i] : logunits.lucrnerr[i - 5]; }

std::vector<std::string> program_box() {
  const std::string stars(34, '*');
  const std::string empty = framed(std::string(28, ' '));
  std::vector<std::string> b = {stars,
                                stars,
                                empty,
                                "***     Program TOBRIK_v48     ***",
                                empty,
                                "***       Creation Date:       ***",
                                "***          03/17/16          ***",
                                empty,
                                "***       Programmed by:       ***",
                                // The credit lines: neutral words about the program.
                                "***  tree-ring chronologies:   ***",
                                "***  growth-curve detrending,  ***",
                                "***  mean chronologies with    ***",
                                "***  errors and bootstrap      ***",
                                "***  limits, autoregressive    ***",
                                "***  modelling, residual and   ***",
                                "***  signal statistics, and    ***",
                                "***  stand-dynamics analyses   ***",
                                empty,
                                stars,
                                stars};
  return b;
}

// Closing with false discards the file, whereas true keeps it; used when the user leaves before
// any data file is processed.
void delete_collection_files() {
  for (int i = 0; i < 10; ++i) channels().close(collection_unit(i), false);
}

// Must run before startup_questions, which may close the collection units. One file that cannot be
// created ends the run.
void begin_run() {
  // No page is saved over a file of the run.
  set_run_files(run_file_names);
  commands.poolprt = "n";
  commands.mask = std::string(8, ' ');
  commands.pltchr = "2";
  for (int i = 0; i < 10; ++i) {
    if (!channels().open(collection_unit(i), collection_names[i], OpenStatus::fresh)) {
      con().blank_line();
      con().put(std::string(" *** collection file cannot be created: ") + collection_names[i]);
      stop(" *** run ended");
    }
  }
  show_banner();
}

// Each case sets the next step; a case that leaves step unchanged asks its question again, which
// is how help pages and unknown answers are handled.
void startup_questions() {
  Step step = Step::s1;
  while (step != Step::loop) {
    switch (step) {
      case Step::s1: {
        con().blank_line();
        con().put_prompt(std::string(20, ' ') + "<ret> to run, / to exit, h for more info: ");
        const char c = first_char(con().read_line());
        if (c == ' ') {
          step = Step::s4;
        } else if (c == '/') {
          delete_collection_files();
          stop_normal(" <=== bailout ===>");
        } else {
          // Any other key also moves on to S2, but only h shows the first help page.
          if (c == 'h' || c == 'H') info(1);
          step = Step::s2;
        }
        break;
      }
      case Step::s2:
      case Step::s3: {
        con().blank_line();
        con().put_prompt(" <ret> to run, / to exit, h for more info: ");
        const char c = first_char(con().read_line());
        if (c == ' ') {
          step = Step::s4;
        } else if (c == '/') {
          stop_normal(" <=== bailout ===>");
        } else {
          // S2 and S3 share this code: the first other answer shows page 2, the second shows page
          // 3 and goes on to S4.
          info(step == Step::s2 ? 2 : 3);
          step = step == Step::s2 ? Step::s3 : Step::s4;
        }
        break;
      }
      case Step::s4: {
        con().blank_line();
        con().put(" open the file listing the data file names");
        // Padding to 60 columns makes answer[0] a blank on an empty reply, so the tests below can
        // index it.
        const std::string answer = fixlen(ask45(" type h for help or <ret> to enter them"), 60);
        commands.fname = answer;
        if (answer[0] == '/') stop_normal(" <=== bailout ===>");
        // The single letters are tested before the file name, so a list called just "b" or "h"
        // cannot be given here, while "b.txt" is opened as a file.
        if (alone(answer, 'b')) {
          step = Step::s1;
        } else if (alone(answer, 'h')) {
          helpm(2);
        } else if (answer[0] == ' ') {
          // False from either list routine keeps the step at S4, and the question is repeated.
          if (typed_list()) step = Step::s5;
        } else {
          if (named_list()) step = Step::s5;
        }
        break;
      }
      case Step::s5: {
        channels().rewind(logunits.lulist);
        con().blank_line();
        con().put(" number of files to be processed: " + fi(runstate.count, 5));
        con().blank_line();
        con().put(" okay, enter your overall run title:");
        con().put_prompt(" ==> ");
        const std::string answer = fixlen(con().read_line(), 80);
        if (alone(answer, 'b')) {
          // Closed with true so the list stays on disk; it may be the user's own file.
          channels().close(logunits.lulist, true);
          step = Step::s4;
        } else if (alone(answer, 'h')) {
          helpm(3);
        } else {
          runstate.runtitle = answer;
          runstate.listname = commands.fname;
          step = Step::s6;
        }
        break;
      }
      case Step::s6: {
        con().blank_line();
        const char c = first_char(ask45(" run in batch mode from log file? y/<n>/h"));
        // The letter is stored as typed, so a capital Y stays a capital; only <ret> is turned into
        // the default.
        commands.batchmode = std::string(1, c == ' ' ? 'n' : c);
        if (c == '/') stop_normal(" ");
        // Yes goes straight to the loop, so mlf is not called and samecmd and contrun are not set
        // here.
        if (c == 'b' || c == 'B') step = Step::s5;
        else if (c == 'h' || c == 'H') helpm(4);
        else if (c == 'y' || c == 'Y') step = Step::loop;
        else if (c == ' ' || c == 'n' || c == 'N') step = Step::s7;
        break;
      }
      case Step::s7: {
        // With a single file there is nothing to share commands with, so the question is skipped
        // and answered yes.
        if (runstate.count <= 1) {
          commands.samecmd = "y";
          step = Step::s8;
          break;
        }
        const char c = first_char(ask45(" use same commands for all runs? <y>/n/h "));
        commands.samecmd = std::string(1, c == ' ' ? 'y' : c);
        if (c == '/') stop_normal(" ");
        if (c == 'b' || c == 'B') step = Step::s6;
        else if (c == 'h' || c == 'H') helpm(5);
        else if (c == ' ' || c == 'y' || c == 'Y' || c == 'n' || c == 'N') step = Step::s8;
        break;
      }
      case Step::s8: {
        // Runs on each entry to S8, so going back to S7 and forward again repeats it. The inner
        // loop below keeps help and unknown answers from doing so.
        mlf();
        channels().rewind(logunits.lulist);
        con().blank_line();
        con().put(" the log files have been created now.");
        for (;;) {
          const char c = first_char(ask45(" continue with run? <y>/n/h"));
          commands.contrun = std::string(1, c == ' ' ? 'y' : c);
          if (c == '/') stop_normal(" ");
          if (c == 'b' || c == 'B') {
            step = Step::s7;
            // Leaves only the inner loop; the break after it leaves the switch, and the outer loop
            // then acts on the new step.
            break;
          }
          if (c == 'h' || c == 'H') {
            helpm(6);
            continue;
          }
          if (c == 'n' || c == 'N') {
            delete_collection_files();
            stop_normal(" ");
          }
          if (c == ' ' || c == 'y' || c == 'Y') {
            step = Step::loop;
            break;
          }
        }
        break;
      }
      // Not reached, since the while condition ends first; it completes the switch over the
      // enumeration.
      case Step::loop:
        break;
    }
  }
  // Both ways out, batch and interactive, leave the list at its first name and the file counter at
  // zero.
  channels().rewind(logunits.lulist);
  runstate.nfiles = 0;
}

}  // namespace tobrik
