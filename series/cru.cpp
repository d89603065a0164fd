#include "series/cru.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/format.h"
#include "platform/stop.h"
#include "series/records.h"
#include "series/text.h"
#include "series/tucson.h"

namespace tobrik {

namespace {

constexpr int record_len = 80;

// UEA CRU records.
constexpr int cru_max_bad_headers = 5;  // the sixth unreadable header stops
constexpr int cru_pair_col = 11;
constexpr int cru_value_w = 4;
constexpr int cru_value_decimals = 2;
constexpr int cru_count_w = 3;

// Compact header fields: column and width.
struct Field {
  int col, w;
};
constexpr Field cd_count_write{1, 8};
constexpr Field cd_count_read{2, 7};
constexpr Field cd_first{11, 8};
constexpr Field cd_name{22, 8};
constexpr int cd_name_max = 40;  // the writer puts at most 40 name characters
constexpr Field cd_power{69, 3};
constexpr Field cd_format{72, 8};
constexpr int cd_tilde_col = 80;
constexpr int cd_tag_col = 82;
constexpr int cd_max_bad_headers = 3;  // the fourth unreadable header stops
constexpr double cd_field_limit = 999999.5;  // the widest field holds 6 digits

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The years of a CRU header record: columns 7-10 and 11-14, or columns 7-11
// and 12-16, right-justified, with nothing after them, which the program's
// own CRU output uses once either year is -1000 or below.
bool cru_years(const std::string& rec, int& first, int& last) {
  int f5 = 0, l5 = 0;
  if (rec[10] != ' ' && rec[15] != ' ' && all_blank(std::string_view(rec).substr(16)) &&
      read_i32(field_at(rec, 7, 5), f5) && read_i32(field_at(rec, 12, 5), l5) && f5 <= l5 &&
      (f5 <= -1000 || l5 <= -1000)) {
    first = f5;
    last = l5;
    return true;
  }
  return read_i32(field_at(rec, 7, 4), first) && read_i32(field_at(rec, 11, 4), last);
}

[[noreturn]] void wait_and_stop() {
  con().wait_return();
  stop(" ");
}

// The next record that is not all blank, as 80 characters; false at the end
// of the file, with the end-of-data codes set.
bool next_record(int unit, std::string& rec, int& n, int& pos) {
  for (;;) {
    auto line = channels().read(unit);
    if (!line) {
      n = -999;
      pos = -999;
      return false;
    }
    rec = fixlen(*line, record_len);
    if (!all_blank(rec)) return true;
  }
}

// The title: its first 80 columns take the record; the console shows it.
void take_title(std::string& title, const std::string& rec) {
  const std::size_t w = std::min<std::size_t>(80, title.size());
  title.replace(0, w, rec, 0, w);
  con().blank_line();
  con().put(" title of data:");
  con().put(" " + rtrim(rec));
}

// A name's control characters become blanks; the note names the series
// and the line just read (its header).
void clean_name(std::string& name, int unit, std::vector<std::string>* notes) {
  const std::string text = blank_name_controls(name, channels().records_read(unit));
  if (text.empty()) return;
  con().blank_line();
  con().put(" " + text);
  if (notes) notes->push_back(text);
}

// The two lines that the compact reader's messages show: the header fields
// as far as they were read, and a record.
[[noreturn]] void cdf_fail(const std::string& heading, const std::string& name, int first,
                           int count, const std::string& fmt, const std::string& rec) {
  con().blank_line();
  con().put(" " + heading);
  con().put(" " + fixlen(name, 8) + " " + fi(first, 6) + fi(count, 6) + "  " + fixlen(fmt, 8));
  con().put(" " + rtrim(rec));
  wait_and_stop();
}

}  // namespace

void rinfrn(std::string& name, int& first, int& n, float* values, int* counts, int& pos, int unit,
            std::string& title, int maxlen, std::vector<std::string>* notes) {
  blank(title);
  int bad_headers = 0;
  int last = 0;
  std::string rec;
  for (;;) {
    if (!next_record(unit, rec, n, pos)) return;
    if (cru_years(rec, first, last)) break;
    ++bad_headers;
    if (bad_headers > cru_max_bad_headers) {
      con().blank_line();
      con().put("  *** too many read errors in rinfrn");
      wait_and_stop();
    }
    if (bad_headers == 1) take_title(title, rec);
  }

  name = rec.substr(0, 6) + "  ";
  clean_name(name, unit, notes);
  n = last - first + 1;
  const int skip = decade_position(first) - 1;  // pairs of the first record before the first year
  const long pairs = std::max(0L, static_cast<long>(skip) + n);
  long got = 0;
  while (got < pairs) {
    auto line = channels().read(unit);
    if (!line) {
      con().blank_line();
      con().put(" *** unexpected end of file in uea cru data format: series " + name.substr(0, 6));
      wait_and_stop();
    }
    if (all_blank(*line)) continue;
    const std::string vrec = fixlen(*line, record_len);
    for (int i = 0; i < 10 && got < pairs; ++i, ++got) {
      const int col = cru_pair_col + (cru_value_w + cru_count_w) * i;
      double v = 0;
      int c = 0;
      // A value beyond single precision ("9e99") is as unreadable as a letter.
      if (!read_f(field_at(vrec, col, cru_value_w), cru_value_decimals, v) ||
          std::fabs(v) > std::numeric_limits<float>::max() ||
          !read_i32(field_at(vrec, col + cru_value_w, cru_count_w), c)) {
        con().put(" ");
        con().put(" *** error reading tree-ring data in uea cru data format: series " +
                  name.substr(0, 6));
        con().put(" line: " + rtrim(vrec));
        wait_and_stop();
      }
      const long k = got - skip;  // value index, 0-based
      if (k >= 0 && k < maxlen) {
        values[k] = static_cast<float>(v);
        if (counts) counts[k] = c;
      }
    }
  }
  pos = pos + 1;
}

void cdf(std::string& name, float* values, int& first, int& n, int& pos, int unit, int maxlen,
         std::string& title, std::vector<std::string>* notes) {
  blank(title);
  int bad_headers = 0;
  int count = 0;
  std::string rec, fmt_text(8, ' ');
  for (;;) {
    name.assign(8, ' ');
    if (!next_record(unit, rec, n, pos)) return;
    bool good = read_i32(field_at(rec, cd_count_read.col, cd_count_read.w), count) && count >= 0;
    if (good) good = read_i32(field_at(rec, cd_first.col, cd_first.w), first);
    if (good) {
      name = std::string(field_at(rec, cd_name.col, cd_name.w));
      clean_name(name, unit, notes);
      break;
    }
    ++bad_headers;
    if (bad_headers > cd_max_bad_headers)
      cdf_fail("*** header line read error in sbr cdf: ", name, first, count, fmt_text, rec);
    if (bad_headers == 1) take_title(title, rec);
    else con().put(" " + rtrim(rec));
  }

  if (count > maxlen) {
    con().blank_line();
    con().put(" *** series length exceeds maximum allowable length: " + name + "  " + fi(count, 4) +
              " > " + fi(maxlen, 4));
    wait_and_stop();
  }

  int power = 0;
  fmt_text = std::string(field_at(rec, cd_format.col, cd_format.w));
  const auto fmt = parse_format(fmt_text);
  if (!read_i32(field_at(rec, cd_power.col, cd_power.w), power) || !fmt)
    cdf_fail("*** error reading data in sbr cdf: ", name, first, count, fmt_text, rec);
  const FormattedRead r =
      read_formatted(unit, *fmt, count, values, maxlen, true, std::pow(10.0, power));
  if (r.status == FormattedRead::unreadable)
    cdf_fail("*** error reading data in sbr cdf: ", name, first, count, fmt_text,
             r.bad_record.empty() ? rec : r.bad_record);
  if (r.status == FormattedRead::end_of_file)
    cdf_fail("*** unexpected end of file reading data in sbr cdf: ", name, first, count,
             fmt_text, rec);
  n = count;
  pos = pos + 1;
}

void datw(std::string_view name, const float* values, int* iwork, int n, int first, int unit,
          std::string_view tag, int /*maxlen*/) {
  if (n < 1) return;
  const int used = csr(name.substr(0, std::min<std::size_t>(cd_name_max, name.size())), 2);

  // B: the largest of 1, every x and every -10x (a sign needs a column);
  // A: the largest |x|, first reached at index ia.
  double big = 1.0, amax = -1.0;
  int ia = 0;
  for (int i = 0; i < n; ++i) {
    const double x = values[i];
    if (!std::isfinite(x)) continue;
    big = std::max({big, x, -10.0 * x});
    if (std::fabs(x) > amax) {
      amax = std::fabs(x);
      ia = i;
    }
  }
  // Scale k: the first from 16 down with 10^k B below the widest field.
  int k = -16;
  for (int t = 16; t >= -16; --t) {
    if (std::pow(10.0, t) * big < cd_field_limit) {
      k = t;
      break;
    }
  }
  const double scale = std::pow(10.0, k);
  // A value that cannot be held (not finite, or wider than 6 digits when the
  // set is too wide for any scale) is marked and written as asterisks.
  constexpr int unheld = std::numeric_limits<int>::min();
  for (int i = 0; i < n; ++i) {
    const double w = static_cast<double>(values[i]) * scale;
    iwork[i] = (std::isfinite(w) && std::fabs(w) < cd_field_limit) ? static_cast<int>(nint(w))
                                                                    : unheld;
  }
  // Common trailing zeros z, field width W.
  int z = 0;
  for (int t = 1; t <= 6; ++t) {
    const int p = static_cast<int>(std::pow(10.0, t) + 0.5);
    bool all = true;
    for (int i = 0; i < n && all; ++i)
      if (iwork[i] != unheld && iwork[i] % p != 0) all = false;
    if (!all) break;
    z = t;
  }
  const int width = z == 6 ? 1 : 6 - z;
  if (z >= 1) {
    const int p = static_cast<int>(std::pow(10.0, z) + 0.5);
    for (int i = 0; i < n; ++i)
      if (iwork[i] != unheld) iwork[i] /= p;
  }
  int e = 0;
  if (iwork[ia] != 0 && iwork[ia] != unheld)
    e = static_cast<int>(nint(std::log10(std::fabs(amax / iwork[ia]))));
  const int per_record = 80 / width;

  std::string head = fi(n, cd_count_write.w) + "=n" + fi(first, cd_first.w) + "=i ";
  head += std::string(name.substr(0, static_cast<std::size_t>(used)));
  put_at(head, cd_power.col, fi(e, cd_power.w));
  put_at(head, cd_format.col,
         "(" + fi(per_record, 2) + "f" + std::to_string(width) + ".0)");
  put_at(head, cd_tilde_col, "~");
  put_at(head, cd_tag_col, fixlen(tag, 3));
  channels().write(unit, head);

  std::string line;
  for (int i = 0; i < n; ++i) {
    line += iwork[i] == unheld ? std::string(static_cast<std::size_t>(width), '*')
                               : fi(iwork[i], width);
    if ((i + 1) % per_record == 0 || i == n - 1) {
      channels().write(unit, line);
      line.clear();
    }
  }
}

}  // namespace tobrik
