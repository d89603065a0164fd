#include "dialogue/cmdfile.h"

#include <algorithm>
#include <vector>

#include "dialogue/intfields.h"
#include "dialogue/labels.h"
#include "dialogue/menu.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/filehelp.h"
#include "series/text.h"

namespace tobrik {

namespace {

// ----------------------------------------------------------------- layout
// A value of a command file line: cell (n,k) written from column col in a
// field of width columns.
struct Cell {
  int n, k, col, width;
};
// Option line codes 1..23 (file lines 2..24), the values in file order. The
// mask line (code 15) holds the mask in columns 1-8 instead.
const std::vector<Cell> layout[n_label_lines] = {
    {{1, 1, 1, 10}},
    {{2, 1, 1, 6}, {2, 2, 14, 6}},
    {{3, 1, 1, 6}, {3, 2, 14, 6}},
    {{4, 1, 1, 6}, {4, 2, 8, 6}, {4, 3, 14, 6}},
    {{5, 1, 1, 6}, {5, 2, 8, 6}, {5, 3, 14, 6}},
    {{6, 1, 1, 10}},
    {{7, 1, 1, 10}},
    {{8, 1, 1, 10}},
    {{9, 1, 1, 6}, {9, 2, 8, 6}, {9, 3, 14, 6}},
    {{10, 1, 1, 6}, {10, 2, 14, 6}},
    {{11, 1, 1, 10}},
    {{12, 1, 1, 4}, {12, 3, 5, 4}, {12, 4, 9, 5}, {12, 2, 14, 1}},
    {{13, 1, 1, 10}},
    {{14, 1, 1, 6}, {14, 2, 7, 6}},
    {},
    {{16, 1, 1, 6}, {16, 2, 7, 6}, {16, 3, 14, 6}},
    {{17, 1, 1, 10}},
    {{18, 1, 1, 10}},
    {{19, 1, 1, 10}},
    {{20, 1, 1, 6}, {20, 5, 14, 6}},
    {{20, 2, 1, 10}},
    {{20, 3, 1, 10}},
    {{20, 4, 1, 10}},
};
constexpr int mask_line = 15;
constexpr int mean_line = 12;
constexpr int index_line = 8;
constexpr int label_col = 20;  // the label's column when the values leave it free
constexpr int mask_width = 8;
constexpr int header_width = 80;
constexpr int name_width = 60;
constexpr int buffer_width = 80;
constexpr int echo_name_width = 40;
constexpr const char* no_mask = " none   ";

// How many label characters the reader compares before it echoes the
// expected label instead (index line code - 1).
constexpr int echo_compare[n_label_lines] = {20, 50, 40, 40, 40, 20, 20, 20, 50, 20, 20, 27,
                                             20, 20, 20, 20, 20, 30, 20, 20, 20, 20, 20};

// The option number that a line's failure reports.
int option_of(int line) { return std::min(line, 20); }

constexpr const char* msg_intro_1 = " batch file inputs:";
constexpr const char* msg_intro_2 = " inputs.............!input indentification";
constexpr const char* error_lines[3] = {"*** error reading batch commands. re-run the",
                                        "*** program in interactive mode to create the",
                                        "*** correct log files for batch mode runs."};
constexpr const char* eof_lines[3] = {"*** end-of-file reading batch commands. re-run",
                                      "*** the program in interactive mode to create",
                                      "*** the correct log files for batch mode runs."};
constexpr const char* median_stop = "*** median filter width inadmissable";
constexpr const char* lowess_stop = "*** lowess smoother width inadmissable";
constexpr const char* writing = " ==> writing batch commands for: ";
constexpr const char* created = "  batch command files created";

void message(const char* const (&lines)[3]) {
  con().blank_line();
  for (const char* l : lines) con().put(std::string(" ") + l);
}

// The values of a line written from their columns, each at least one blank
// after the one before; returns the label's column (20, or further right
// when a value reaches column 19 or beyond).
int put_values(std::string& s, int line, const OptionTable& t) {
  int end = -1;  // last column written
  if (line == mask_line) end = mask_width;
  for (const Cell& c : layout[line - 1]) {
    const std::string v = int_text(t(c.n, c.k));
    const int col = std::max(c.col, end + 2);
    put_at(s, col, v);
    end = col + static_cast<int>(v.size()) - 1;
  }
  return std::max(label_col, end + 2);
}

// The first k items of rec, separated by blanks or commas, read as integers.
// end is the column of the last character of the k-th item. False when the
// line holds fewer items or one of them is not an integer.
bool read_items(std::string_view rec, std::size_t k, std::vector<int>& v, int& end) {
  v.clear();
  end = 0;
  std::size_t p = 0;
  auto sep = [](char c) { return c == ' ' || c == ','; };
  while (v.size() < k) {
    while (p < rec.size() && sep(rec[p])) ++p;
    if (p >= rec.size()) return false;
    const std::size_t b = p;
    while (p < rec.size() && !sep(rec[p])) ++p;
    int x = 0;
    if (!read_i32(rec.substr(b, p - b), x)) return false;
    v.push_back(x);
    end = static_cast<int>(p);
  }
  return true;
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The reader's range checks of a line's values (file order), with the
// settings read so far in t.
bool values_ok(int line, const std::vector<int>& v, const OptionTable& t) {
  const bool release = t(20, 1) == 2 || t(20, 1) == 3;
  switch (line) {
    case 1: return in(v[0], 1, 4);
    case 3: return in(v[0], 0, 5);
    case 6: return in(v[0], 0, 2);
    case 7: return in(v[0], 0, 3);
    case 8: return in(v[0], 0, 2);
    case 9:
      // robust AR modelling needs one of the three outlier criteria
      return in(v[0], 0, 3) && (v[0] >= 2 ? in(v[1], 1, 3) : in(v[1], 0, 3));
    case 10: return in(v[0], 0, 10);
    case 11: return in(v[0], -1, 10);
    case 12:
      // method, bootstrap switch, band cutoff, plot switch; bootstrap limits
      // need a band spline of at least 5 years
      return in(v[0], -100, 2) && in(v[1], 0, 1) && in(v[3], 0, 1) && (v[1] == 0 || v[2] >= 5);
    case 17: return in(v[0], 1, 4);
    case 18: return in(v[0], 0, 7);
    case 19: return in(v[0], 0, 3);
    case 20: return in(v[0], 0, 3);
    case 21: return v[0] <= 50 && (!release || v[0] >= 5);
    case 22: return v[0] <= 200 && (!release || v[0] >= 5);
    case 23: return v[0] <= 5 && (!release || v[0] >= 0);
    default: return true;
  }
}

// The width of a median (-3) or lowess (-4) detrending as the stages take
// it; an unusable one stops the program.
void fix_width(int method, int& w) {
  if (method != -3 && method != -4) return;
  if (in(w, 0, 2)) stop(method == -3 ? median_stop : lowess_stop);
  if (method == -3 && w > 2 && w % 2 == 0) --w;
  if (w < -100) w = -100;
}

}  // namespace

std::string logname(std::string_view name) { return base_name(name) + "_log.txt"; }

std::string command_line(int line, const OptionTable& options, const std::string& mask) {
  std::string s;
  if (line == mask_line) s = fixlen(mask, mask_width);
  const int lc = put_values(s, line, options);
  s.resize(static_cast<std::size_t>(lc - 1), ' ');
  return s + option_label(line, options);
}

void wlf(const OptionTable& options, const std::string& mask, int channel) {
  for (int line = 1; line <= n_label_lines; ++line)
    channels().write(channel, command_line(line, options, mask));
}

void mlf() {
  const int lu = logunits.lulist;
  channels().rewind(lu);
  std::vector<std::string> names;
  while (auto rec = channels().read(lu)) {
    std::string name = fixlen(*rec, name_width);
    if (ends_list(name, static_cast<int>(names.size()))) break;
    names.push_back(name);
  }
  // No command file may replace the list or a data file of the list.
  std::vector<std::string> taken = {trimmed(channels().name(lu))};
  for (const auto& n : names) taken.push_back(trimmed(n));

  const char s = commands.samecmd.empty() ? ' ' : commands.samecmd[0];
  const bool each = s == 'n' || s == 'N';
  bool menu_shown = false;
  int made = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string log = logname(name);
    if (std::find(taken.begin(), taken.end(), log) != taken.end()) {
      con().blank_line();
      con().put(" *** no command file for " + trimmed(name) + ": " + log +
                " is the data-file list or a data file.");
      continue;
    }
    if (each || !menu_shown) {
      menu();
      menu_shown = true;
    }
    if (made == 0) con().put(" ");
    con().put(rtrim(writing + name));
    if (!channels().open(logunits.lulog, log, OpenStatus::fresh))
      stop(" *** the command file " + log + " cannot be created.");
    std::string header = "data file #" + fi(static_cast<long long>(i) + 1, 3) + "  --  " + name;
    channels().write(logunits.lulog, fixlen(header, header_width));
    wlf(icommands, commands.mask, logunits.lulog);
    channels().close(logunits.lulog, true);
    ++made;
  }
  con().blank_line();
  con().put(" " + fi(made, 4) + created);
}

void batch(int& ierr, int /*count*/, std::string_view name) {
  const int lu = logunits.lulog;
  ierr = 1;
  channels().rewind(lu);
  auto rec = channels().read(lu);
  if (!rec) {
    message(eof_lines);
    return;
  }
  std::string buf = fixlen(*rec, buffer_width);
  const std::string name40 = fixlen(name, echo_name_width);
  if (buf.compare(20, echo_name_width, name40) != 0) buf.replace(20, echo_name_width, name40);
  con().blank_line();
  con().put(rtrim(" " + buf));
  con().put(msg_intro_1);
  con().put(msg_intro_2);

  std::vector<int> v;
  for (int line = 1; line <= n_label_lines; ++line) {
    ierr = option_of(line);
    rec = channels().read(lu);
    if (!rec) {
      message(eof_lines);
      return;
    }
    buf = fixlen(*rec, buffer_width);
    const auto& cells = layout[line - 1];
    int end = 0;
    if (!read_items(*rec, cells.size(), v, end)) {
      message(error_lines);
      return;
    }
    if (!values_ok(line, v, icommands)) {
      message(error_lines);
      return;
    }
    if (line == 4 || line == 5) fix_width(v[0], v[1]);

    // The expected label, from the values of this line and those stored.
    OptionTable t = icommands;
    for (std::size_t i = 0; i < cells.size(); ++i) t(cells[i].n, cells[i].k) = v[i];
    const std::string label = option_label(line, t);
    if (line == mask_line) end = mask_width;
    const std::size_t lc = static_cast<std::size_t>(std::max(label_col, end + 2) - 1);
    if (buf.size() < lc + label_len) buf.resize(lc + label_len, ' ');
    const std::size_t n = static_cast<std::size_t>(echo_compare[line - 1]);
    const std::string expect = line == mean_line ? label.substr(0, n - 1) + " " : label.substr(0, n);
    if (buf.compare(lc, n, expect) != 0) buf.replace(lc, label_len, label);

    if (line == index_line) buf[0] = static_cast<char>('0' + v[0]);  // the value as one digit
    std::string echo = " " + buf;
    if (line == mask_line) {
      const std::string mask = buf.substr(0, mask_width);
      if (mask == no_mask) {
        // "none" lines up with the values of the other lines; the label
        // keeps its screen column
        buf.replace(label_col - 1, 1, " ");
        buf.replace(label_col, label_len - 1, label.substr(0, label_len - 1));
        echo = " " + buf.substr(1);
      }
      commands.mask = mask;
      icommands(15, 1) = 0;
    }
    con().put(rtrim(echo));

    for (std::size_t i = 0; i < cells.size(); ++i) icommands(cells[i].n, cells[i].k) = v[i];
    if (line == 20 && icommands(20, 1) == 0) {
      icommands(20, 2) = icommands(20, 3) = icommands(20, 4) = 0;
      ierr = 0;
      return;
    }
  }
  ierr = 0;
}

std::vector<std::string> cmdfile_fixed_texts() {
  std::vector<std::string> v = {msg_intro_1, msg_intro_2, median_stop, lowess_stop, writing, created,
                                no_mask, "data file #", "  --  ", "_log.txt"};
  for (const char* l : error_lines) v.emplace_back(l);
  for (const char* l : eof_lines) v.emplace_back(l);
  return v;
}

}  // namespace tobrik
