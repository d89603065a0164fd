#include "series/tucson.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/format.h"
#include "platform/stop.h"
#include "series/records.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int record_len = 80;       // records are read as 80 characters
constexpr int max_text_lines = 25;   // text lines allowed within one series' read
constexpr int rw_value_col = 13;     // first ring-width value field
constexpr int rw_value_w = 6;
constexpr int rw_tag_col = 75;
constexpr int ix_pair_col = 11;      // first index pair
constexpr int ix_value_w = 4;
constexpr int ix_count_w = 3;
constexpr int ix_pair_w = ix_value_w + ix_count_w;
constexpr int rw_end_hundredths = 999;    // end marker: values were in 0.01 mm
constexpr int rw_end_thousandths = -9999; // end marker: values were in 0.001 mm
constexpr int ix_filler = 9990;           // index value field without a value

// The layouts of a decade line, by variant A, B, C.
constexpr DecadeLayout ring_layouts[3] = {{8, 9, 4}, {7, 8, 5}, {6, 7, 6}};
constexpr DecadeLayout index_layouts[3] = {{6, 7, 4}, {5, 6, 5}, {4, 5, 6}};

// The variant a reader chooses by the sign position alone: "-" in the first
// column of the B year field gives B, otherwise "-" in the first column of
// the C year field gives C, otherwise A.
const DecadeLayout& read_layout(const DecadeLayout* set, const std::string& rec) {
  if (rec[set[1].year_col - 1] == '-') return set[1];
  if (rec[set[2].year_col - 1] == '-') return set[2];
  return set[0];
}

// v x 1000 as a whole number in a field of w columns; asterisks when it
// cannot be held (or is not a number).
std::optional<long long> thousandths(double v) {
  const double s = v * 1000.0;  // exact for any single-precision v
  if (!std::isfinite(s) || std::fabs(s) >= 1.0e15) return std::nullopt;
  return nint(s);
}

std::string int_field(std::optional<long long> v, int w) {
  return v ? fi(*v, w) : std::string(static_cast<std::size_t>(w), '*');
}

std::string line_head(DecadeKind kind, std::string_view name, int year) {
  const DecadeLayout L = decade_layout(kind, year);
  return fixlen(name, static_cast<std::size_t>(L.name_w)) + fi(year, L.year_w);
}

int floor_div10(int y) { return y >= 0 ? y / 10 : -((-y + 9) / 10); }

void write_ring_widths(std::string_view name, int first, int n, const float* values, int unit,
                       std::string_view tag) {
  // The n values and the end marker are n + 1 items at the years first ..
  // first + n; each decade holding items gives one line.
  const long long last_item = static_cast<long long>(first) + n;
  long long k = 0;  // item index, 0-based
  while (k <= n) {
    const int year = static_cast<int>(first + k);
    const int room = 11 - decade_position(year);
    std::string line = line_head(DecadeKind::ring, name, year);
    int fields = 0;
    for (; fields < room && first + k <= last_item; ++fields, ++k) {
      if (k == n) {
        line += fi(rw_end_thousandths, rw_value_w);
      } else {
        std::optional<long long> w = thousandths(values[k]);
        if (w && *w == rw_end_hundredths) w = 1000;  // 999 would read as an end marker
        line += int_field(w, rw_value_w);
      }
    }
    if (fields == 10) {
      line += "  ";
      line += fixlen(tag, 3);
    }
    channels().write(unit, line);
  }
}

void write_index_lines(std::string_view name, int first, int n, const float* values,
                       const int* depth, int unit, std::string_view tag, bool cru) {
  if (cru) {
    const int last = first + n - 1;
    const int w = (first <= -1000 || last <= -1000) ? 5 : 4;
    channels().write(unit, fixlen(name, 6) + fi(first, w) + fi(last, w));
  }
  const bool own_depth = depth != nullptr && depth[0] > 0;
  int k = 0;  // next value, 0-based
  int year = first;
  for (;;) {
    const int start = decade_position(year);
    std::string line = line_head(DecadeKind::index, name, year);
    int last_pos = 0;  // position of the last value placed on this line
    for (int p = 1; p <= 10; ++p) {
      if (p >= start && k < n) {
        line += int_field(thousandths(values[k]), ix_value_w);
        line += fi(own_depth ? depth[k] : 1, ix_count_w);
        ++k;
        last_pos = p;
      } else {
        line += fi(ix_filler, ix_value_w) + fi(0, ix_count_w);
      }
    }
    line += "  ";
    line += fixlen(tag, 3);
    channels().write(unit, line);
    year = year - start + 11;  // the next decade's first year
    if (k < n) continue;
    if (!cru && last_pos == 10) {
      // Every "iw" series ends with a filler: a line of ten of them.
      std::string fill = line_head(DecadeKind::index, name, year);
      for (int p = 1; p <= 10; ++p) fill += fi(ix_filler, ix_value_w) + fi(0, ix_count_w);
      fill += "  ";
      fill += fixlen(tag, 3);
      channels().write(unit, fill);
    }
    return;
  }
}

// Console (and echo channel) lines for a text line met while reading.
void show_text_line(const std::string& rec, bool first_of_call, int echo) {
  const std::string text = " " + rtrim(rec);
  if (first_of_call) {
    con().blank_line();
    con().put(" title of data:");
    if (echo > 0) {
      channels().write(echo, "");
      channels().write(echo, std::string(9, ' ') + "title of data:");
    }
  }
  con().put(text);
  if (echo > 0) channels().write(echo, text);
}

}  // namespace

DecadeLayout decade_layout(DecadeKind kind, int year) {
  const DecadeLayout* set = kind == DecadeKind::ring ? ring_layouts : index_layouts;
  if (year >= -999) return set[0];
  if (year == -1000 || year < -9999) return set[2];
  return set[1];
}

int decade_position(int year) { return year - 10 * floor_div10(year) + 1; }

void trrw(std::string& name, int& first, int& n, float* values, int* depth, int& pos, int unit,
          int echo, std::string_view mode, std::string& title, std::string_view tag, int maxlen,
          std::array<std::string, 3>& hdrline) {
  blank(title);
  const std::string md(mode.substr(0, 2));

  if (md == "mw" || md == "iw" || md == "cr") {
    if (n < 1) return;
    if (md == "mw") write_ring_widths(name, first, n, values, unit, tag);
    else write_index_lines(name, first, n, values, depth, unit, tag, md == "cr");
    return;
  }

  // Reading, one series per call.
  const bool index = md == "ir";
  const bool keep_depth = index && depth != nullptr && name.compare(0, 6, "******") != 0;
  const DecadeLayout* set = index ? index_layouts : ring_layouts;
  n = 0;
  pos = std::max(pos, 0) + 1;
  if (pos == 1)
    for (auto& h : hdrline) h.assign(85, ' ');
  int text_lines = 0;
  bool open = false;  // a decade line of this series has been read

  for (;;) {
    auto line = channels().read(unit);
    if (!line) {
      if (open) {
        // The file ends inside a series: keep what was read.
        con().blank_line();
        con().put(" *** series " + rtrim(name) + " has no end marker before the end of the file:" +
                  " kept with its " + std::to_string(std::min(n, maxlen)) + " values" +
                  (index ? "" : " (read as hundredths of a millimetre)"));
        return;
      }
      n = -999;
      pos = -999;
      return;
    }
    const std::string rec = fixlen(*line, record_len);

    if (n == 0 && !open && rec[record_len - 1] == '#') {
      channels().backspace(unit);
      std::string record(record_len, ' ');
      datar(record, n, values, first, unit, maxlen);
      name = fixlen(record, 8);
      if (n == -999) pos = -999;
      if (echo > 0) {
        channels().write(echo, "");
        channels().write(echo, std::string(9, ' ') + "title of data:  " + record);
        channels().write(echo, "");
      }
      return;
    }

    // Records whose year columns are blank are passed over.
    const int blank_col = index ? 7 : 9;
    if (field_at(rec, blank_col, 4).find_first_not_of(' ') == std::string_view::npos) continue;

    const DecadeLayout& L = read_layout(set, rec);
    int year = 0;
    bool good = read_i32(field_at(rec, L.year_col, L.year_w), year);
    int v[10] = {}, c[10] = {};
    for (int i = 0; good && i < 10; ++i) {
      if (index) {
        const int col = ix_pair_col + ix_pair_w * i;
        good = read_i32(field_at(rec, col, ix_value_w), v[i]) &&
               read_i32(field_at(rec, col + ix_value_w, ix_count_w), c[i]);
      } else {
        good = read_i32(field_at(rec, rw_value_col + rw_value_w * i, rw_value_w), v[i]);
      }
    }

    if (!good) {
      // A text line.
      ++text_lines;
      if (text_lines > max_text_lines) stop("sbr trrw:  over 25 text lines");
      const std::string line80 = fixlen(rec, 80);
      if (text_lines == 1) {
        title.replace(0, std::min<std::size_t>(80, title.size()), line80, 0,
                      std::min<std::size_t>(80, title.size()));
        hdrline[0] = line80 + std::string(5, ' ');
      } else if (text_lines <= 3) {
        hdrline[text_lines - 1] = line80 + std::string(5, ' ');
      }
      show_text_line(rec, text_lines == 1, echo);
      continue;
    }

    // A decade line.
    int count = 10;
    if (!open) {
      open = true;
      name = fixlen(rec.substr(0, static_cast<std::size_t>(L.name_w)), 8);
      if (index) name.replace(6, 2, "  ");
      first = year;
      count = 11 - decade_position(year);
    }
    if (index) {
      for (int p = 11 - count; p <= 10; ++p) {
        if (v[p - 1] >= ix_filler) return;  // the series ends
        if (n < maxlen) {
          values[n] = static_cast<float>(v[p - 1]) * 0.001f;
          if (keep_depth) depth[n] = c[p - 1];
        }
        ++n;
      }
    } else {
      for (int i = 0; i < count; ++i) {
        if (v[i] == rw_end_thousandths) {
          const int stored = std::min(n, maxlen);
          for (int k = 0; k < stored; ++k) values[k] *= 0.1f;
          return;
        }
        if (v[i] == rw_end_hundredths) return;
        if (n < maxlen) values[n] = static_cast<float>(v[i]) * 0.01f;
        ++n;
      }
    }
  }
}

void datar(std::string& record, int& n, float* values, int& first, int unit, int maxlen) {
  for (;;) {
    auto line = channels().read(unit);
    if (!line) {
      n = -999;
      return;
    }
    const std::string rec = fixlen(*line, record_len);
    if (rec.compare(0, 3, "n  ") != 0) record = rec;

    int count = 0, year = 0;
    if (!read_i32(field_at(rec, 3, 8), count) || !read_i32(field_at(rec, 13, 8), year)) continue;
    const std::string fmt_text(field_at(rec, 23, 8));
    if (fmt_text.find('(') == std::string::npos || fmt_text.find(')') == std::string::npos)
      continue;
    if (count < 0) continue;  // a count record gives no negative count

    n = count;
    first = year;
    const auto fmt = parse_format(fmt_text);
    FormattedRead r;
    if (fmt) {
      r = read_formatted(unit, *fmt, count, values, maxlen, false);
    } else {
      r.status = FormattedRead::unreadable;
    }
    if (r.status == FormattedRead::unreadable) {
      con().put(">> sbr datar:  error reading data");
      n = r.count;
    } else if (r.status == FormattedRead::end_of_file) {
      con().put(">> sbr datar:  unexpected end reading data");
      n = r.count;
    }
    return;
  }
}

}  // namespace tobrik
