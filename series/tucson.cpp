#include "series/tucson.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/format.h"
#include "platform/stop.h"
#include "series/records.h"
#include "series/text.h"
#include "tlimits.h"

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

// ------------------------------------------------------------------ reading

// The units of the last end marker read in the data file: a series that has
// lost its marker is read in them (hundredths before any marker).
bool last_marker_thousandths = false;

// One record read as a decade line in one layout.
struct DecadeLine {
  bool good = false;
  std::string_view name;  // the layout's name columns (a view into the record)
  int year = 0;
  int v[10] = {}, c[10] = {};
  unsigned blank = 0;  // bit i: value field i holds nothing but blanks
  int text_end = 0;  // the column of the record's last non-blank character
};

bool is_control(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  return u < 0x20 || u == 0x7f;
}

bool all_blank(std::string_view f) { return f.find_first_not_of(' ') == std::string_view::npos; }

// A numeric field of a decade line. Nearly every field is blanks, perhaps a
// sign, then digits: those are read here directly; any other field goes to
// the general integer field reader.
bool decade_field(std::string_view f, int& v) {
  if (f.size() > 9) return read_i32(f, v);
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  const bool neg = i < f.size() && f[i] == '-';
  if (neg) ++i;
  const std::size_t digits = i;
  int x = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) x = 10 * x + (f[i] - '0');
  if (i < f.size() || (neg && i == digits)) return read_i32(f, v);
  v = neg ? -x : x;
  return true;
}

// A name never holds a control character: such a line does not read.
void read_decade(const std::string& rec, bool index, const DecadeLayout& L, DecadeLine& d) {
  d.name = std::string_view(rec).substr(0, static_cast<std::size_t>(L.name_w));
  d.good = std::none_of(d.name.begin(), d.name.end(), is_control) &&
           decade_field(field_at(rec, L.year_col, L.year_w), d.year);
  d.blank = 0;
  for (int i = 0; d.good && i < 10; ++i) {
    std::string_view f;
    if (index) {
      const int col = ix_pair_col + ix_pair_w * i;
      f = field_at(rec, col, ix_value_w);
      d.good = decade_field(f, d.v[i]) &&
               decade_field(field_at(rec, col + ix_value_w, ix_count_w), d.c[i]);
    } else {
      f = field_at(rec, rw_value_col + rw_value_w * i, rw_value_w);
      d.good = decade_field(f, d.v[i]);
    }
    if (all_blank(f)) d.blank |= 1u << i;
  }
  d.text_end = static_cast<int>(rec.find_last_not_of(' ') + 1);  // npos + 1 = 0
}

// The readings of a record: in the layout its sign position chooses and,
// when that is B or C, also in A, because the "-" may be the last character
// of a name that fills its field ("ABC12-" before the year 1739).
struct Readings {
  DecadeLine chosen;
  std::optional<DecadeLine> plain;  // layout A, when the sign chose another

  // The first reading that reads and meets `want` (the chosen one first);
  // null when none does.
  template <class Want>
  const DecadeLine* find(Want want) const {
    for (const DecadeLine* d : {&chosen, plain ? &*plain : nullptr})
      if (d && d->good && want(*d)) return d;
    return nullptr;
  }
};

Readings readings(const std::string& rec, bool index) {
  const DecadeLayout* set = index ? index_layouts : ring_layouts;
  const DecadeLayout& L = read_layout(set, rec);
  Readings r;
  read_decade(rec, index, L, r.chosen);
  if (&L != &set[0]) read_decade(rec, index, set[0], r.plain.emplace());
  return r;
}

bool year_blank(const std::string& rec, bool index) { return all_blank(field_at(rec, index ? 7 : 9, 4)); }

// A record as the reader takes it, 80 columns. A control character (a TAB
// typed between name and year) in the name or year columns belongs to no
// name: the head is set again from the name before it and the year after
// it, and the values keep their columns after the year. The year is the
// number that follows (ring-width lines: its values begin with blanks) or,
// in index lines, where values follow the year without a blank, the four
// columns after the control characters. `control` tells that the record had
// one; when its parts are not a name and a year the record is left as it
// stands, and its name then does not read.
std::string reader_record(const std::string& line, bool index, bool& control) {
  const DecadeLayout& A = (index ? index_layouts : ring_layouts)[0];
  const std::size_t head = std::min(line.size(), static_cast<std::size_t>(A.year_col + A.year_w - 1));
  const std::size_t c = static_cast<std::size_t>(
      std::find_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(head), is_control) -
      line.begin());
  control = c < head;
  if (!control) return fixlen(line, record_len);
  const std::string name = trimmed(std::string_view(line).substr(0, c));
  std::size_t i = c;
  while (i < line.size() && (is_control(line[i]) || (!index && line[i] == ' '))) ++i;
  const std::size_t y = i;
  if (index) {
    i = std::min(line.size(), i + static_cast<std::size_t>(A.year_w));
  } else {
    if (i < line.size() && line[i] == '-') ++i;
    while (i < line.size() && i - y < 6 && line[i] >= '0' && line[i] <= '9') ++i;
    if (i < line.size() && line[i] != ' ') i = y;  // no number that ends there
  }
  const std::string_view field = std::string_view(line).substr(y, i - y);
  int year = 0;
  if (name.empty() || field.find_first_of("0123456789") == std::string_view::npos ||
      !read_i32(field, year))
    return fixlen(line, record_len);
  const DecadeLayout L = decade_layout(index ? DecadeKind::index : DecadeKind::ring, year);
  if (name.size() > static_cast<std::size_t>(L.name_w)) return fixlen(line, record_len);
  return fixlen(fixlen(name, static_cast<std::size_t>(L.name_w)) + fi(year, L.year_w) + line.substr(i),
                record_len);
}

// Whether a line belongs to the series named `sname` whose first line has
// the year `syear`: the names agree in the columns that the writer gives a
// name in both lines' layouts.
bool same_series(DecadeKind kind, std::string_view sname, int syear, const DecadeLine& d) {
  const std::size_t w = std::min({static_cast<std::size_t>(decade_layout(kind, syear).name_w),
                                  static_cast<std::size_t>(decade_layout(kind, d.year).name_w),
                                  sname.size(), d.name.size()});
  return sname.compare(0, w, d.name, 0, w) == 0;
}

// The first year of the decade after the one of `year`.
int next_decade(int year) { return year - decade_position(year) + 11; }

// Records read ahead of the current one (those with blank year columns
// passed over), given back by back().
class Peek {
 public:
  Peek(int unit, bool index) : unit_(unit), index_(index) {}
  std::optional<std::string> next() {
    for (;;) {
      auto line = channels().read(unit_);
      if (!line) return std::nullopt;
      ++taken_;
      bool control = false;
      std::string rec = reader_record(*line, index_, control);
      if (!year_blank(rec, index_)) return rec;
    }
  }
  void back() {
    for (; taken_ > 0; --taken_) channels().backspace(unit_);
  }

 private:
  int unit_;
  bool index_;
  int taken_ = 0;
};

// One series of a Tucson file, read decade line by decade line. Each line's
// name and year are checked against the series: a line of another name ends
// it (end marker missing) unless it starts a run of mislabelled lines, a
// missing decade becomes missing values, and a repeated or backward decade,
// a mistyped year or a line that cannot be read is left out.
class TucsonSeries {
 public:
  TucsonSeries(std::string& name, int& first, int& n, float* values, int* depth, int unit,
               int echo, bool index, bool keep_depth, std::string& title, int maxlen,
               std::array<std::string, 3>& hdrline, std::vector<std::string>* notes)
      : name_(name), first_(first), n_(n), values_(values), depth_(depth), unit_(unit),
        echo_(echo), index_(index), keep_depth_(keep_depth), title_(title), maxlen_(maxlen),
        hdrline_(hdrline), notes_(notes), kind_(index ? DecadeKind::index : DecadeKind::ring) {}

  // Reads one series; false at the end of the data.
  bool read();

 private:
  bool same(const DecadeLine& d) const {
    return same_series(kind_, std::string_view(sname_).substr(0, sname_w_), syear_, d);
  }
  // Where the values of a series' first line stand: `start`, the field of
  // the first one (index lines: its position less one); `held`, the number
  // of fields from there to the line's last non-blank one or to its end
  // marker; `marker`, the field of that marker (-1: none).
  struct Shape {
    int start = 0, held = 0, marker = -1;
  };
  Shape shape(const DecadeLine& d) const;
  const DecadeLine* choose(const Readings& r) const;
  DecadeLine first_line(const Readings& r);
  bool open_first(const DecadeLine& d, std::size_t line);
  int repeats(const DecadeLine& d) const;
  bool starts_again(const DecadeLine& d) const;
  bool continues(const std::string& rec, std::string_view sname, int syear, int year) const;
  bool ends_on(const DecadeLine& d, int count) const;
  bool take(const DecadeLine& d, int count);
  void store(float v, int depth);
  void finish(bool thousandths);
  int mislabelled_run(const DecadeLine& d);
  void text_line(const std::string& rec);
  void left_out(std::size_t line, const std::string& found);
  void gap(std::size_t line, int year);
  void end_without_marker(const std::string& text);
  void end_before(const DecadeLine& d, std::size_t line, const std::string& what);
  // The units a ring-width series without its end marker is read in.
  std::string units() const {
    if (index_) return "";
    return last_marker_thousandths ? " (read as thousandths of a millimetre)"
                                   : " (read as hundredths of a millimetre)";
  }
  // The blank fields at the end of the series' last line were no values: the
  // line was short because the series ended there.
  void drop_blank_tail() {
    n_ -= blank_tail_;
    blank_tail_ = 0;
  }
  void note(const std::string& text);
  void flush(const std::string& tail = "");
  std::string who(std::size_t line) const {
    return "*** series " + trimmed(sname_) + ", line " + std::to_string(line) + ": ";
  }

  std::string& name_;
  int& first_;
  int& n_;
  float* values_;
  int* depth_;
  int unit_, echo_;
  bool index_, keep_depth_;
  std::string& title_;
  int maxlen_;
  std::array<std::string, 3>& hdrline_;
  std::vector<std::string>* notes_;
  DecadeKind kind_;

  int text_lines_ = 0;
  bool open_ = false;
  std::string sname_;       // the name columns of the series' first line
  int syear_ = 0;           // the year of its first line
  std::size_t sname_w_ = 0; // the name columns the writer gives that line
  int expected_ = 0;        // the year of the next decade line
  int alias_lines_ = 0;     // lines of a mislabelled run still to come
  int blank_tail_ = 0;      // values of the last line taken from blank fields at its end
  bool cut_ = false;        // the last value of that line stands in a field its record cuts
  std::size_t take_line_ = 0;  // the line number of that line
  bool control_ = false;    // the record in hand had a control character in its head
  std::vector<std::pair<long, long>> gaps_;  // value indices [from, to) set missing
  std::string pending_;     // the note of a line left out, completed by the next line
  int pending_decade_ = 0;  // the decade that line stood in
};

const DecadeLine* TucsonSeries::choose(const Readings& r) const {
  if (!r.plain && r.chosen.good && same(r.chosen)) return &r.chosen;  // nearly every line
  const DecadeLine* cand[2] = {&r.chosen, r.plain ? &*r.plain : nullptr};
  for (const DecadeLine* d : cand)
    if (d && d->good && same(*d) && d->year == expected_) return d;
  for (const DecadeLine* d : cand)
    if (d && d->good && same(*d)) return d;
  for (const DecadeLine* d : cand)
    if (d && d->good) return d;
  return nullptr;
}

bool TucsonSeries::continues(const std::string& rec, std::string_view sname, int syear,
                             int year) const {
  return readings(rec, index_).find([&](const DecadeLine& d) {
           return d.year == year && same_series(kind_, sname, syear, d);
         }) != nullptr;
}

// The reading of a series' first line. When both layouts read it, the next
// line decides (the one under which it continues the series); failing that,
// in an index file, the reading whose first year's position holds the first
// value with only fillers before it; otherwise the sign position.
DecadeLine TucsonSeries::first_line(const Readings& r) {
  if (!r.plain || !r.plain->good) return r.chosen;
  if (!r.chosen.good) return *r.plain;
  const DecadeLine& a = *r.plain;
  const DecadeLine& b = r.chosen;
  Peek pk(unit_, index_);
  const auto nx = pk.next();
  pk.back();
  if (nx) {
    const bool a_ok = continues(*nx, a.name, a.year, next_decade(a.year));
    const bool b_ok = continues(*nx, b.name, b.year, next_decade(b.year));
    if (a_ok != b_ok) return a_ok ? a : b;
  }
  if (index_) {
    auto starts_here = [](const DecadeLine& d) {
      const int p = decade_position(d.year);
      for (int i = 1; i < p; ++i)
        if (d.v[i - 1] < ix_filler) return false;
      return d.v[p - 1] < ix_filler;
    };
    if (starts_here(a) && !starts_here(b)) return a;
  }
  return b;
}

TucsonSeries::Shape TucsonSeries::shape(const DecadeLine& d) const {
  Shape s;
  auto filled = [&](int i) { return (d.blank >> i & 1u) == 0; };
  if (index_) {
    s.start = -1;
    for (int i = 0; i < 10 && s.start < 0; ++i)
      if (filled(i) && d.v[i] < ix_filler) s.start = i;
    if (s.start < 0) return s;
    for (int i = s.start; i < 10 && s.marker < 0; ++i)
      if (d.v[i] >= ix_filler) s.marker = i;
    s.held = (s.marker >= 0 ? s.marker : 10) - s.start;
    return s;
  }
  int last = -1;
  for (int i = 0; i < 10; ++i)
    if (filled(i)) last = i;
  for (int i = 0; i <= last && s.marker < 0; ++i)
    if (d.v[i] == rw_end_thousandths || d.v[i] == rw_end_hundredths) s.marker = i;
  s.held = s.marker >= 0 ? s.marker : last + 1;
  return s;
}

// Opens the series on its first line and takes the line's values; true when
// the series ends on it. The line after it decides what the first line's
// own name and year cannot: when it continues the decades (its year is the
// next decade's first), the series carries its name where the line after
// it carries that name on too, and a ring-width line's values end where
// that decade begins whatever year is written (a year mistyped within its
// decade). An index line's values stand at their positions in the decade.
// A series of a single line (it holds its end marker) keeps its written
// year. A first line whose name columns held a control character is taken
// only where the next line continues it or it holds its end marker;
// otherwise it is left out.
bool TucsonSeries::open_first(const DecadeLine& d, std::size_t line) {
  const Shape s = shape(d);
  const bool single = s.marker >= 0;
  const int room = 11 - decade_position(d.year);
  const int decade = d.year - decade_position(d.year) + 1;

  Peek pk(unit_, index_);
  const auto nx = pk.next();
  const auto nx2 = nx ? pk.next() : std::nullopt;
  pk.back();
  std::optional<Readings> rn;
  const DecadeLine* next = nullptr;  // the next line's reading in the next decade
  if (nx) {
    rn = readings(*nx, index_);
    next = rn->find([&](const DecadeLine& c) { return c.year == next_decade(d.year); });
  }

  sname_ = d.name;
  syear_ = d.year;
  // The series' name is the next line's when that name goes on after it.
  if (!single && next && !same_series(kind_, d.name, d.year, *next) && nx2 &&
      continues(*nx2, next->name, next->year, next_decade(next->year)))
    sname_ = next->name;
  const std::string own = trimmed(sname_);
  if (control_ && !single && !next) {
    note(who(line) + "a control character in the name field: line left out");
    return false;
  }
  if (control_) {
    note(who(line) + "a control character in the name field: read as the first line of " + own);
  } else if (sname_ != d.name) {
    note(who(line) + "name " + own + " expected, found " + trimmed(d.name) +
         ": read as the first line of " + own);
  }

  int year = d.year;
  int count = room;  // index lines: the last `count` positions
  auto written = [&] { return who(line) + "first year " + std::to_string(d.year) + " written, "; };
  auto no_room = [&] {
    return written() + "its " + std::to_string(s.held) + " values do not fit its decade: ";
  };
  auto read_as = [&] {
    return no_room() + "read as " + std::to_string(d.year) + " to " + std::to_string(d.year + s.held - 1);
  };
  if (index_) {
    if (s.start >= 0 && s.start != decade_position(d.year) - 1) {
      year = decade + s.start;
      count = 10 - s.start;
      note(written() + std::to_string(year) + " taken: the line's first value stands at position " +
           std::to_string(s.start + 1) + " of its decade");
    }
  } else if (single) {
    count = s.held + 1;
    if (s.held > room) note(read_as());
  } else if (next) {
    if (s.held != room) {
      year = next->year - s.held;
      count = s.held;
      note(written() + std::to_string(year) + " taken: the line's " + std::to_string(s.held) +
           " values end where decade " + std::to_string(next->year) + " begins");
    }
  } else if (s.held > room) {
    // Nothing continues the line: a series of this line alone (its marker
    // lost: the file ends or another name follows) keeps all its values;
    // otherwise those after its decade have no room.
    auto own_name = [&](const DecadeLine& c) { return same_series(kind_, d.name, d.year, c); };
    const bool alone = !rn || (rn->find([&](const DecadeLine& c) { return !own_name(c); }) &&
                               !rn->find(own_name));
    if (alone) {
      count = s.held;
      note(read_as());
    } else {
      note(no_room() + "the last " + std::to_string(s.held - room) + " left out");
    }
  }

  open_ = true;
  syear_ = year;
  sname_w_ = std::min(sname_.size(), static_cast<std::size_t>(decade_layout(kind_, syear_).name_w));
  name_ = fixlen(sname_, 8);
  if (index_) name_.replace(6, 2, "  ");
  first_ = year;
  expected_ = !index_ && !single && next ? next->year : next_decade(year);
  return take(d, count);
}

bool TucsonSeries::ends_on(const DecadeLine& d, int count) const {
  for (int i = 0; i < count; ++i) {
    const int v = index_ ? d.v[10 - count + i] : d.v[i];
    if (index_ ? v >= ix_filler : (v == rw_end_thousandths || v == rw_end_hundredths)) return true;
  }
  return false;
}

void TucsonSeries::store(float v, int depth) {
  if (n_ < maxlen_) {
    values_[n_] = v;
    if (keep_depth_) depth_[n_] = depth;
  }
  ++n_;
}

// Takes the last `count` positions of an index line or the first `count`
// fields of a ring-width line; true when the series ends on it.
bool TucsonSeries::take(const DecadeLine& d, int count) {
  // Ring widths take the first `count` fields, indices the last `count`
  // pairs; those after the line's last non-blank character are blank.
  const int last = index_ ? 9 : count - 1;
  const int col = index_ ? ix_pair_col : rw_value_col, w = index_ ? ix_pair_w : rw_value_w;
  blank_tail_ = 0;
  while (blank_tail_ < count && col + w * (last - blank_tail_) > d.text_end) ++blank_tail_;
  // The field before them is cut when the record ends inside it (a number
  // stands right-justified, so a whole one ends in the field's last column).
  cut_ = blank_tail_ < count && col + w * (last - blank_tail_) + w - 1 > d.text_end;
  take_line_ = channels().records_read(unit_);
  // Members in locals: the depth array could alias them.
  int n = n_;
  const int room = maxlen_;
  float* const out = values_;
  int marker = 0;  // the value that ended the series
  if (index_) {
    int* const dep = keep_depth_ ? depth_ : nullptr;
    for (int i = 10 - count; i < 10; ++i) {
      const int v = d.v[i];
      if (v >= ix_filler) {
        marker = v;
        break;
      }
      if (n < room) {
        out[n] = static_cast<float>(v) * 0.001f;
        if (dep) dep[n] = d.c[i];
      }
      ++n;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const int v = d.v[i];
      if (v == rw_end_thousandths || v == rw_end_hundredths) {
        marker = v;
        break;
      }
      if (n < room) out[n] = static_cast<float>(v) * 0.01f;
      ++n;
    }
  }
  n_ = n;
  if (marker == 0) return false;
  if (!index_) last_marker_thousandths = marker == rw_end_thousandths;
  finish(!index_ && last_marker_thousandths);
  return true;
}

// The end of the series: thousandths scale the values read as hundredths;
// the years of missing decades hold the missing code.
void TucsonSeries::finish(bool thousandths) {
  flush();
  const long stored = std::min(n_, maxlen_);
  if (thousandths)
    for (long k = 0; k < stored; ++k) values_[k] *= 0.1f;
  for (const auto& [from, to] : gaps_)
    for (long k = from; k < std::min(to, stored); ++k) values_[k] = missing;
}

void TucsonSeries::note(const std::string& text) {
  con().blank_line();
  con().put(" " + text);
  if (notes_) notes_->push_back(text);
}

void TucsonSeries::flush(const std::string& tail) {
  if (pending_.empty()) return;
  note(pending_ + tail);
  pending_.clear();
}

void TucsonSeries::left_out(std::size_t line, const std::string& found) {
  flush();
  pending_ = who(line) + "decade " + std::to_string(expected_) + " expected, found " + found +
             ": line left out";
  pending_decade_ = expected_;
}

// The decades from the expected one to the one before `year` are missing.
void TucsonSeries::gap(std::size_t line, int year) {
  const std::string years =
      "years " + std::to_string(expected_) + " to " + std::to_string(year - 1) + " missing";
  if (!pending_.empty() && pending_decade_ == expected_) {
    flush(", " + years);
  } else {
    flush();
    note(who(line) + "decade " + std::to_string(expected_) + " expected, found " +
         std::to_string(year) + ": " + years);
  }
  const long from = n_;
  for (int y = expected_; y < year; ++y) store(missing, 0);
  gaps_.emplace_back(from, n_);
  expected_ = year;
}

// Whether the values of a line are those already read for its years: 1 all
// of them, 0 none of its years read yet, -1 one differs.
int TucsonSeries::repeats(const DecadeLine& d) const {
  const int p = decade_position(d.year);
  const float scale = index_ ? 0.001f : 0.01f;
  const long stored = std::min(n_, maxlen_);
  int same_values = 0;
  for (int i = p - 1; i < 10; ++i) {  // position i+1 of the line's decade
    const long k = static_cast<long>(d.year) + (i - (p - 1)) - first_;
    if (k < 0 || k >= stored) continue;
    const int v = d.v[index_ ? i : i - (p - 1)];
    if (values_[k] != static_cast<float>(v) * scale) return -1;
    ++same_values;
  }
  return same_values > 0 ? 1 : 0;
}

// Whether a line of the series' name out of its place (back, or beyond the
// expected decade) starts a series of its own: the next line continues its
// decades, and the two do not repeat values already read (a repeated line
// is followed by what the series expects).
bool TucsonSeries::starts_again(const DecadeLine& d) const {
  Peek pk(unit_, index_);
  const auto nx = pk.next();
  pk.back();
  if (!nx) return false;
  const Readings r = readings(*nx, index_);
  const DecadeLine* next =
      r.find([&](const DecadeLine& c) { return c.year == next_decade(d.year) && same(c); });
  if (!next) return false;
  return repeats(d) < 1 || repeats(*next) < 0;
}

void TucsonSeries::end_without_marker(const std::string& text) {
  flush();
  note(text);
  finish(!index_ && last_marker_thousandths);
}

// The series ends before line `line` (read as `d`), which starts the next
// one: its end marker is missing.
void TucsonSeries::end_before(const DecadeLine& d, std::size_t line, const std::string& what) {
  channels().backspace(unit_);
  drop_blank_tail();
  end_without_marker(who(line) + "an end marker or decade " + std::to_string(expected_) +
                     " expected, found " + trimmed(d.name) + " " + std::to_string(d.year) + what +
                     ": end marker missing, the series ends at " + std::to_string(first_ + n_ - 1) +
                     units());
}

// A run of lines of another name that continues the series' decades, without
// an end marker, after which the series' own name goes on with the next
// decade: lines mislabelled inside the series. Returns its number of lines
// (0 when the line does not start such a run).
int TucsonSeries::mislabelled_run(const DecadeLine& d) {
  if (ends_on(d, 10)) return 0;
  Peek pk(unit_, index_);
  int k = 1, run = 0;
  while (auto rec = pk.next()) {
    const int year = expected_ + 10 * k;
    if (continues(*rec, sname_, syear_, year)) {
      run = k;
      break;
    }
    const Readings r = readings(*rec, index_);
    const DecadeLine* o = r.find([&](const DecadeLine& c) { return c.name == d.name && c.year == year; });
    if (!o || ends_on(*o, 10)) break;
    ++k;
  }
  pk.back();
  return run;
}

void TucsonSeries::text_line(const std::string& rec) {
  ++text_lines_;
  if (text_lines_ > max_text_lines) stop("sbr trrw:  over 25 text lines");
  if (open_) return;  // a line inside a series never becomes a header line
  const std::string line80 = fixlen(rec, 80);
  if (text_lines_ == 1) {
    title_.replace(0, std::min<std::size_t>(80, title_.size()), line80, 0,
                   std::min<std::size_t>(80, title_.size()));
    hdrline_[0] = line80 + std::string(5, ' ');
  } else if (text_lines_ <= 3) {
    hdrline_[static_cast<std::size_t>(text_lines_ - 1)] = line80 + std::string(5, ' ');
  }
  show_text_line(rec, text_lines_ == 1, echo_);
}

bool TucsonSeries::read() {
  n_ = 0;
  for (;;) {
    auto line = channels().read(unit_);
    if (!line) {
      if (!open_) return false;
      // The file ends inside a series: keep what was read, less the blank
      // fields of its last line and a field that the end of the file cuts.
      drop_blank_tail();
      const bool cut = cut_ && n_ > 0 && take_line_ == channels().records(unit_);
      if (cut) --n_;
      end_without_marker("*** series " + trimmed(sname_) +
                         " has no end marker before the end of the file" +
                         (cut ? ", which cuts line " + std::to_string(take_line_) +
                                    " inside a field: that field is no value"
                              : "") +
                         ": kept with its " + std::to_string(std::min(n_, maxlen_)) + " values" +
                         units());
      return true;
    }
    // The line number of this record (the channel stands after it again
    // whenever a note is made).
    auto lineno = [this] { return channels().records_read(unit_); };
    const std::string rec = reader_record(*line, index_, control_);

    if (!open_ && !control_ && rec[record_len - 1] == '#') {
      channels().backspace(unit_);
      std::string record(record_len, ' ');
      datar(record, n_, values_, first_, unit_, maxlen_);
      name_ = fixlen(record, 8);
      if (echo_ > 0) {
        channels().write(echo_, "");
        channels().write(echo_, std::string(9, ' ') + "title of data:  " + record);
        channels().write(echo_, "");
      }
      return n_ != -999;
    }

    // Records whose year columns are blank are passed over.
    if (year_blank(rec, index_)) continue;
    const Readings r = readings(rec, index_);
    // A record that does not read is shown as it stands.
    auto as_text = [&] { text_line(control_ ? fixlen(*line, record_len) : rec); };

    if (!open_) {
      if (!r.chosen.good && !(r.plain && r.plain->good)) {
        as_text();
        continue;
      }
      if (open_first(first_line(r), lineno())) return true;
      continue;
    }

    const DecadeLine* d = choose(r);
    const char* const control_text = "a line with a control character in its name field";
    if (!d) {
      as_text();
      left_out(lineno(), control_ ? control_text : "a line that cannot be read");
      continue;
    }
    if (control_) {
      // Read only where its name and decade are those the series expects.
      if (alias_lines_ > 0 || !same(*d) || d->year != expected_) {
        left_out(lineno(), control_text);
        continue;
      }
      flush();
      note(who(lineno()) + "a control character in the name field: read as decade " +
           std::to_string(expected_) + " of " + trimmed(sname_));
    }
    if (alias_lines_ > 0) {
      --alias_lines_;  // checked when the run was found
    } else if (!same(*d)) {
      int run = d->year == expected_ ? mislabelled_run(*d) : 0;
      // A line of another name in the expected decade that holds the end
      // marker is the series' last line, its name mistyped.
      if (run == 0 && d->year == expected_ && ends_on(*d, 10)) run = 1;
      if (run == 0) {
        end_before(*d, lineno(), "");
        return true;
      }
      flush();
      const std::string lines =
          run == 1 ? "line " + std::to_string(lineno())
                   : "lines " + std::to_string(lineno()) + " to " +
                         std::to_string(lineno() + static_cast<std::size_t>(run) - 1);
      const std::string decades =
          run == 1 ? "decade " + std::to_string(expected_)
                   : "decades " + std::to_string(expected_) + " to " +
                         std::to_string(expected_ + 10 * (run - 1));
      note("*** series " + trimmed(sname_) + ", " + lines + ": name " + trimmed(sname_) +
           " expected, found " + trimmed(d->name) + ": read as " + decades + " of " +
           trimmed(sname_));
      alias_lines_ = run - 1;
    }
    if (d->year < expected_) {
      // Lines of the series' name that go back and run on from there with
      // values of their own: the series has lost its end marker and the
      // next one carries the same name.
      if (starts_again(*d)) {
        end_before(*d, lineno(), ", the first line of another series of that name");
        return true;
      }
      left_out(lineno(), std::to_string(d->year));
      continue;
    }
    if (d->year > expected_) {
      // A year that is no decade's first, or one after which the series goes
      // on as if this line stood in the expected decade, is mistyped.
      bool mistyped = decade_position(d->year) != 1;
      if (!mistyped) {
        Peek pk(unit_, index_);
        const auto nx = pk.next();
        pk.back();
        mistyped = nx && continues(*nx, sname_, syear_, expected_ + 10);
      }
      // A line ahead of the expected decade whose own decades run on from
      // there starts another series of the series' name (its end marker
      // lost), as one that goes back does: after a line that ended before
      // its decade did (no line but a series' last is short), or beginning
      // inside a decade after the expected one.
      if ((blank_tail_ > 0 || (decade_position(d->year) != 1 && d->year >= expected_ + 10)) &&
          starts_again(*d)) {
        end_before(*d, lineno(), ", the first line of another series of that name");
        return true;
      }
      if (mistyped) {
        left_out(lineno(), std::to_string(d->year));
        continue;
      }
      gap(lineno(), d->year);
    } else {
      flush();
    }
    if (take(*d, 10)) return true;
    expected_ += 10;
  }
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
          std::array<std::string, 3>& hdrline, std::vector<std::string>* notes) {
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
  n = 0;
  pos = std::max(pos, 0) + 1;
  if (pos == 1) {
    for (auto& h : hdrline) h.assign(85, ' ');
    last_marker_thousandths = false;
  }
  TucsonSeries series(name, first, n, values, depth, unit, echo, index, keep_depth, title, maxlen,
                      hdrline, notes);
  if (!series.read()) {
    n = -999;
    pos = -999;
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
