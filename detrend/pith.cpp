/*
 * Fills the offset array from the batch table, from a file the user names, or with zeros, and
 * tests the result against the store. On the interactive path pith_offsets opens the file on
 * logunits.lufile and passes it to read_file, which may first have reformat rewrite it from a copy
 * on logunits.ludet. These steps share the open channels, so each must leave them at the record
 * where the next one starts. Reading checks only the form and number of the values; rcs calls
 * check_pith_offsets afterwards, before it moves any series, to turn away offsets that do not fit
 * the rows.
 */
#include "detrend/pith.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "blocks.h"
#include "dialogue/help.h"
#include "dialogue/intfields.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/format.h"
#include "platform/runfiles.h"
#include "platform/stop.h"
#include "series/filehelp.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int name_width = 60;      // file name and format text answers
constexpr int title_shown = 40;     // characters of a title record on the console
constexpr int name_listed = 30;     // characters of the file name in the report
constexpr int listing_block = 8;    // series per listing block
constexpr int help_pith_file = 8;   // helpm code of the pith offset file text
constexpr const char* save_suffix = "_save";

void say(const std::string& line) { con().put(line); }

void report(const std::string& line) { channels().write(logunits.luout, line); }

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// The items of a record separated by blanks, tabs or commas (a comma between
// blanks is one separator).
std::vector<std::string> items(const std::string& rec) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < rec.size()) {
    while (i < rec.size() && separator(rec[i])) ++i;
    const std::size_t b = i;
    while (i < rec.size() && !separator(rec[i])) ++i;
    // Runs of separators never yield an empty item, so 12,,7 gives two items and an empty field
    // shifts the later columns left.
    if (i > b) out.push_back(rec.substr(b, i - b));
  }
  return out;
}

// An optionally signed run of digits that fits a 32-bit integer.
bool whole_number(const std::string& item, long long& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) neg = item[i++] == '-';
  if (i == item.size()) return false;
  long long a = 0;
  for (; i < item.size(); ++i) {
    if (item[i] < '0' || item[i] > '9') return false;
    a = a * 10 + (item[i] - '0');
    // Stopping here keeps a from overflowing on a long run of digits. The extra 1 lets -2147483648
    // through; the same digits without a minus fail the last test.
    if (a > static_cast<long long>(INT_MAX) + 1) return false;
  }
  v = neg ? -a : a;
  return v >= INT_MIN && v <= INT_MAX;
}

// One value through a typed format: its first numeric field, which must hold
// a whole number within 32 bits.
bool read_formatted_int(const Format& f, const std::string& rec, long long& v) {
  std::vector<double> vals;
  if (!read_record(f, rec, vals) || vals.empty()) return false;
  const double d = vals[0];
  // The range is tested first, so the casts never see a value too large for them, and the negated
  // form also turns away NaN. 12.0 passes, 12.5 does not.
  if (!(d >= INT_MIN && d <= INT_MAX) || d != static_cast<double>(static_cast<long long>(d))) return false;
  v = static_cast<long long>(d);
  return true;
}

// The name answer cut to its field.
std::string field_answer(const std::string& answer) { return fixlen(answer, name_width); }

// Copies the open pith offset file into `copy` and checks the copy by reading
// it back. False when it cannot be written whole.
bool save_copy(const std::vector<std::string>& records, const std::string& copy) {
  const int ludet = logunits.ludet;
  if (!channels().open(ludet, copy, OpenStatus::fresh)) return false;
  for (const auto& r : records) channels().write(ludet, r);
  channels().close(ludet, true);
  if (!channels().open(ludet, copy, OpenStatus::old)) return false;
  std::vector<std::string> back;
  while (auto r = channels().read(ludet)) back.push_back(*r);
  // On success ludet stays open at its first record, because reformat reads the columns from the
  // copy.
  channels().rewind(ludet);
  if (back != records) {
    channels().close(ludet, true);
    return false;
  }
  return true;
}

int ask_int_in(const std::string& prompt, int lo, int hi) {
  for (;;) {
    int v = 0;
    if (read_answer_int(ask45(prompt), v) && v >= lo && v <= hi) return v;
  }
}

// Reformats the column file `name`, open on lufile, into one offset a record.
// The former content goes to name + "_save" first; when that copy cannot be
// written the file is left as it stands and read so.
void reformat(const std::string& name) {
  const int lufile = logunits.lufile, ludet = logunits.ludet;
  std::vector<std::string> records;
  channels().rewind(lufile);
  while (auto r = channels().read(lufile)) records.push_back(*r);
  // Back to the start at once, so that a failed copy leaves the file ready for read_file to read
  // from its first record.
  channels().rewind(lufile);

  const std::string copy = name + save_suffix;
  if (!save_copy(records, copy)) {
    con().blank_line();
    say(" *** cannot save a copy of the pith offset file as " + copy);
    say(" *** the file is read as it stands");
    return;
  }
  // The file is reopened for writing only after the copy has been read back and found equal; a
  // failure from this point on leaves the data in the copy.
  channels().close(lufile, false);
  if (!channels().open(lufile, name, OpenStatus::fresh)) {
    con().blank_line();
    say(" *** cannot write the pith offset file " + name + "; its data are kept in " + copy);
    con().wait_return();
    stop("");
  }

  const int ncol = ask_int_in(" how many columns in file", 1, maxser);
  int col = 0;
  // The question is put once; after a bad answer another line is read without the prompt. col must
  // lie in 1..ncol, as it picks an item of a split record.
  for (std::string a = ask45(" which column has the pith offset data?");; a = con().read_line())
    if (read_answer_int(a, col) && col >= 1 && col <= ncol) break;
  int kind = 0;
  for (;;) {
    say(" is each listed pith offset value the");
    say("       number of years missing         (1)");
    say("               or the");
    if (read_answer_int(ask45("   first cambial age year present?     (2)"), kind) && (kind == 1 || kind == 2))
      break;
  }
  // A first age present is one more than the years missing: with kind 2 an entry of 15 is written
  // as 14, with kind 1 as 15.
  const long long shift = kind - 1;

  int count = 0;
  while (auto r = channels().read(ludet)) {
    const auto it = items(*r);
    // Records with too few items are passed over, and items beyond ncol are ignored.
    if (static_cast<int>(it.size()) < ncol) continue;
    long long chosen = 0;
    bool ok = true;
    for (int j = 0; j < ncol && ok; ++j) {
      long long v = 0;
      // All ncol items must be whole numbers, not just the chosen one, so a heading line with
      // enough words drops out as well.
      ok = whole_number(it[j], v);
      if (j == col - 1) chosen = v;
    }
    if (!ok) continue;
    ++count;
    channels().write(lufile, fi(chosen - shift, 5));
  }
  con().blank_line();
  say(" reformatted pith offset data: " + fi(count, 5) + " values");
  con().blank_line();
  say("   *** read them in free format mode ***");
  // lufile stays open at the first of the new records, where read_file goes on reading.
  channels().rewind(lufile);
  channels().close(ludet, true);
}

const char* reformat_text[] = {
    "reformat the data? this act might be useful if the",
    "pith offset data are stored columnwise, are in some ",
    "column other than column #1, and are left-justified",
    "in that column. in this case, you can not use either",
    "the formated or free format read option. also, if",
    "your data are in the form of the number of the first",
    "cambial age years present, you will want to reformat",
    "the data as well because the program assumes that",
    "the pith offset data are the number of years missing.",
    "in any case, do not worry about doing this. if you",
    "reformat the data, your original file will be saved.",
};

// The format question: free form (nothing) or an interpreted format text.
std::optional<Format> ask_format(bool& free_form) {
  for (;;) {
    const std::string a = field_answer(ask45(" data format (h to help, <ret> = free form)"));
    const char c = first_char(a);
    if (c == ' ') {
      // free_form is true exactly when no format is returned; read_file relies on this when it
      // dereferences the format.
      free_form = true;
      return std::nullopt;
    }
    if (c == 'h' || c == 'H') {
      snoop(logunits.lufile);
      continue;
    }
    auto f = parse_format(trimmed(a));
    // A format without value fields could give no number from a record, so the question is put
    // again.
    if (f && f->value_fields() > 0) {
      free_form = false;
      return f;
    }
    con().blank_line();
    say(" *** data format not usable: " + trimmed(a));
  }
}

void read_file(int* pith, int nc, const std::string& name, int print_level) {
  const int lufile = logunits.lufile;
  helpm(help_pith_file);
  snoop(lufile);
  con().blank_line();
  for (const char* l : reformat_text) say(std::string(" ") + l);
  con().blank_line();
  const char r = first_char(ask45(" so, again, reformat the data? y/<n>"));
  if (r == 'y' || r == 'Y') reformat(name);

  bool free_form = true;
  const std::optional<Format> f = ask_format(free_form);
  int count = 0, errors = 0;
  while (auto rec = channels().read(lufile)) {
    long long v = 0;
    bool ok = false;
    if (free_form) {
      bool blank_rec = false;
      ok = read_free_int(*rec, v, blank_rec);
      if (blank_rec) continue;  // a free-form read passes over empty records
    } else {
      ok = read_formatted_int(*f, *rec, v);
    }
    if (ok) {
      ++count;
      // Counting goes on past nc while storing stops, so pith is not overrun and the surplus still
      // shows in the count test below.
      if (count <= nc) pith[count - 1] = static_cast<int>(v);  // the rest is only counted
      continue;
    }
    // One record without a usable number is allowed, wherever it stands, and is shown as the
    // title; a second one ends the run.
    if (++errors == 1) {
      con().blank_line();
      say(" *** pith offset title:");
      say(" " + rec->substr(0, title_shown));
      continue;
    }
    con().blank_line();
    say(" *** error reading rcs pith offset file");
    say(" *** error in line number: " + fi(count, 4));
    channels().close(lufile, true);
    con().wait_return();
    stop("");
  }
  con().blank_line();
  say(" pith offset values read: " + fi(count, 5));
  // Too few values would leave the last series without an offset, and too many would put the match
  // of values to series in doubt; both stop the run.
  if (count != nc) {
    con().blank_line();
    say(" *** pith offset values read .ne. number of series. oops!");
    channels().close(lufile, true);
    con().wait_return();
    stop("");
  }
  if (print_level > 1) {
    report("");
    report(std::string(9, ' ') + "rcs pith offset file processed:  " + name.substr(0, name_listed));
    report("");
    pith_listing(pith, nc, logunits.luout);
  }
  channels().close(lufile, true);
}

}  // namespace

bool read_free_int(const std::string& record, long long& value, bool& blank) {
  const auto it = items(record);
  blank = it.empty();
  // Only the first item counts: 12 abc gives 12, abc 12 fails. value is not set for a blank
  // record.
  return !blank && whole_number(it[0], value);
}

void pith_listing(const int* pith, int nc, int unit) {
  // Ten series give the blocks 1 to 8 and 9 to 10. An identifier with its blank and an offset
  // field both take 9 characters, so the columns keep step.
  for (int b = 1; b <= nc; b += listing_block) {
    const int e = std::min(nc, b + listing_block - 1);
    std::string ids = "  id: ", vals = "   ";
    for (int k = b; k <= e; ++k) {
      ids += " " + fixlen(tsi1.ident(k), 8);
      vals += fi(pith[k - 1], 9);
    }
    channels().write(unit, ids);
    channels().write(unit, vals);
  }
}

void pith_offsets(int* pith, int nc, int print_level) {
  const char bm = first_char(commands.batchmode);
  if (bm != 'n' && bm != 'N') {
    long long sum = 0;
    for (int k = 1; k <= nc; ++k) {
      // No range test is made here; check_pith_offsets does that for table and file values alike.
      pith[k - 1] = tsi1.itab(k, yfp);
      sum += pith[k - 1];
    }
    if (print_level > 1) {
      report("");
      report(std::string(16, ' ') + "rcs pith offset data read in from batch detail file");
      report("");
      if (sum < 1)
        report(std::string(20, ' ') + "***   all pith offset data are zero   ***");
      else
        pith_listing(pith, nc, logunits.luout);
    }
    return;
  }

  for (;;) {
    con().blank_line();
    say(" open rcs pith offset file:");
    const std::string a = field_answer(ask45(" file name (/ to exit, 0 = none)"));
    const char c = first_char(a);
    if (c == '/') stop("");
    if (c == ' ' || c == '0') {
      std::fill(pith, pith + nc, 0);
      return;
    }
    const std::string name = trimmed(a);
    if (!channels().open(logunits.lufile, name, OpenStatus::old)) {
      con().blank_line();
      say(" *** error opening rcs pith offset file: " + name);
      continue;
    }
    // The file, and the copy a reformat keeps, are files of the run now.
    add_run_file(name);
    add_run_file(name + save_suffix);
    read_file(pith, nc, name, print_level);
    return;
  }
}

void check_pith_offsets(const int* pith, int nc) {
  // 64-bit arithmetic, because the difference of two 32-bit offsets can exceed 32 bits.
  long long a0 = 0;
  for (int k = 1; k <= nc; ++k) a0 = k == 1 ? pith[0] : std::min<long long>(a0, pith[k - 1]);
  for (int k = 1; k <= nc; ++k) {
    const long long p = pith[k - 1];
    const long long n = static_cast<long long>(tsi1.itab(k, ily)) - tsi1.itab(k, ify) + 1;
    // p - a0 + n is the last row the series takes once rcs has moved it to age rows. With a
    // smallest offset of 3, a series with offset 10 and 100 values ends in row 107; a row past
    // maxlen would make the move write beyond the column.
    if (p >= 0 && p - a0 + n <= maxlen) continue;
    const std::string line = " *** rcs pith offset out of range for series " + std::to_string(k) + " " +
                             trimmed(tsi1.ident(k)) + ": " + std::to_string(p);
    con().blank_line();
    say(line);
    report("");
    report(line);
    con().wait_return();
    stop("");
  }
}

}  // namespace tobrik
