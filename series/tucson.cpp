#include "series/tucson.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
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
constexpr std::size_t max_series_lines = 502;  // decade lines of a series of maxlen years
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

// One record read as a decade line in one layout.
struct DecadeLine {
  bool good = false;
  std::string_view name;  // the layout's name columns (a view into the record)
  int year = 0;
  int v[10] = {}, c[10] = {};
  unsigned blank = 0;   // bit i: value field i holds nothing but blanks
  unsigned ragged = 0;  // bit i: value field i holds a number that does not fill it to its last column
  signed char end[10] = {};  // the column of field i's last non-blank character in it (-1: blank)
  int text_end = 0;     // the column of the record's last non-blank character
};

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

// Value field i of a decade line, `w` columns from `f`: its number, and
// where it ends. A number written in a field fills it to its last column,
// without blanks inside; a field that does not is ragged (its columns have
// moved, or the record ends inside it). Read as decade_field reads, with
// those ends kept.
inline bool read_value(const char* f, int w, DecadeLine& d, int i) {
  int k = 0;
  while (k < w && f[k] == ' ') ++k;
  if (k == w) {  // all blank: reads 0
    d.v[i] = 0;
    d.end[i] = -1;
    d.blank |= 1u << i;
    return true;
  }
  const int a = k;
  const bool neg = f[k] == '-';
  if (neg) ++k;
  const int digits = k;
  int x = 0;
  for (; k < w && f[k] >= '0' && f[k] <= '9'; ++k) x = 10 * x + (f[k] - '0');
  if (k == w && !(neg && k == digits)) {
    d.v[i] = neg ? -x : x;
    d.end[i] = static_cast<signed char>(w - 1);
    return true;
  }
  const std::string_view s(f, static_cast<std::size_t>(w));
  d.end[i] = static_cast<signed char>(s.find_last_not_of(' '));
  if (s.back() == ' ' || s.find(' ', static_cast<std::size_t>(a)) != std::string_view::npos)
    d.ragged |= 1u << i;
  return read_i32(s, d.v[i]);
}

// A name never holds a control character: such a line does not read.
// `rec` holds the 80 columns of a record.
void read_decade(const std::string& rec, bool index, const DecadeLayout& L, DecadeLine& d) {
  d.name = std::string_view(rec).substr(0, static_cast<std::size_t>(L.name_w));
  d.good = std::none_of(d.name.begin(), d.name.end(), is_control) &&
           decade_field(field_at(rec, L.year_col, L.year_w), d.year);
  d.blank = 0;
  d.ragged = 0;
  const char* r = rec.data();
  if (index) {
    for (int i = 0; d.good && i < 10; ++i) {
      const int col = ix_pair_col - 1 + ix_pair_w * i;
      d.good = read_value(r + col, ix_value_w, d, i) &&
               decade_field(std::string_view(r + col + ix_value_w, ix_count_w), d.c[i]);
    }
  } else {
    for (int i = 0; d.good && i < 10; ++i)
      d.good = read_value(r + rw_value_col - 1 + rw_value_w * i, rw_value_w, d, i);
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
  bool good() const { return chosen.good || (plain && plain->good); }
};

void read_readings(const std::string& rec, bool index, Readings& r) {
  r.plain.reset();
  const DecadeLayout* set = index ? index_layouts : ring_layouts;
  const DecadeLayout& L = read_layout(set, rec);
  read_decade(rec, index, L, r.chosen);
  if (&L != &set[0]) read_decade(rec, index, set[0], r.plain.emplace());
}

bool year_blank(const std::string& rec, bool index) { return all_blank(field_at(rec, index ? 7 : 9, 4)); }

// Whether the value columns of a record hold numbers, as those of a decade
// line do (digits, blanks, signs, perhaps a control character typed among
// them): a record that does not read whose values do is a damaged decade
// line, not a text line.
bool values_read(const std::string& rec, bool index) {
  auto value = [&](int i) {
    return index ? field_at(rec, ix_pair_col + ix_pair_w * i, ix_value_w)
                 : field_at(rec, rw_value_col + rw_value_w * i, rw_value_w);
  };
  // A year in the year columns of layout A and a number among the values.
  const DecadeLayout& A = (index ? index_layouts : ring_layouts)[0];
  int v = 0;
  const std::string_view year = field_at(rec, A.year_col, A.year_w);
  if (year.find_first_of("0123456789") != std::string_view::npos && decade_field(year, v))
    for (int i = 0; i < 10; ++i)
      if (!all_blank(value(i)) && decade_field(value(i), v)) return true;
  // Or nothing but digits, blanks, signs and control characters there.
  const std::string_view values = std::string_view(rec).substr(
      index ? ix_pair_col - 1 : rw_value_col - 1, 10 * (index ? ix_pair_w : rw_value_w));
  bool digit = false;
  for (char ch : values) {
    if (ch >= '0' && ch <= '9') digit = true;
    else if (ch != ' ' && ch != '-' && ch != '+' && !is_control(ch)) return false;
  }
  return digit;
}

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
// The first year of the decade of `year`.
int decade_of(int year) { return year - decade_position(year) + 1; }

// One record of the data file as the reader takes it. Records stay where
// they are made (their readings look into `rec`).
struct Record {
  std::size_t no = 0;     // its line number in the file
  std::string line;       // as read
  std::string rec;        // as the reader takes it (reader_record)
  bool control = false;   // its name or year columns held a control character
  bool skip = false;      // its year columns are blank: it is passed over
  Readings r;             // its readings as a decade line (when not passed over)
  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  bool reads() const { return !skip && r.good(); }
};

// The records from the reader's position on: read as far ahead as the
// reader looks, used in order, and those not used given back to the
// channel when the reader is done, so that the channel stands after the
// last record used.
class Ahead {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  Ahead(int unit, bool index)
      : unit_(unit), index_(index), next_no_(channels().records_read(unit) + 1) {}
  ~Ahead() { give_back(); }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // The i-th record not yet used (0: the one in hand); null at the end of
  // the file.
  const Record* at(std::size_t i) {
    while (buf_.size() <= i) {
      auto line = channels().read(unit_);
      if (!line) return nullptr;
      if (spare().empty()) spare().push_back(std::make_unique<Record>());
      buf_.push_back(std::move(spare().back()));
      spare().pop_back();
      Record& r = *buf_.back();
      r.no = next_no_++;
      r.line = std::move(*line);
      r.rec = reader_record(r.line, index_, r.control);
      r.skip = year_blank(r.rec, index_);
      if (!r.skip) read_readings(r.rec, index_, r.r);
    }
    return buf_[i].get();
  }
  // The index of the first record at or after i that is not passed over;
  // `none` at the end of the file.
  std::size_t line_at(std::size_t i) {
    for (;; ++i) {
      const Record* r = at(i);
      if (!r) return none;
      if (!r->skip) return i;
    }
  }
  const Record* line(std::size_t i) {
    i = line_at(i);
    return i == none ? nullptr : at(i);
  }
  std::size_t size() const { return buf_.size(); }  // the records read ahead
  void use(std::size_t n = 1) {
    for (; n > 0; --n) {
      spare().push_back(std::move(buf_.front()));
      buf_.pop_front();
    }
  }
  void give_back() {
    for (; !buf_.empty(); buf_.pop_back()) {
      channels().backspace(unit_);
      spare().push_back(std::move(buf_.back()));
    }
  }

 private:
  // Records used before, made again for the next ones.
  static std::vector<std::unique_ptr<Record>>& spare() {
    static std::vector<std::unique_ptr<Record>> s;
    return s;
  }
  int unit_;
  bool index_;
  std::size_t next_no_;  // the line number of the next record read
  std::deque<std::unique_ptr<Record>> buf_;
};

// What the reader keeps of a data file between its calls, set afresh when
// the file's first series is read.
struct FileMemory {
  // The units of the end markers read so far (bit 0 hundredths, bit 1
  // thousandths) and those of the last one.
  unsigned units = 0;
  bool last_thousandths = false;
  // The end markers from line `scanned_from` to the end of the file, found
  // once a series without its own marker needs them: (line, thousandths).
  bool scanned = false;
  std::size_t scanned_from = 0;
  std::vector<std::pair<std::size_t, bool>> later;
  // The series read last: a line of it met again after its end is no
  // series of its own.
  bool prev = false;
  std::string prev_name;
  int prev_syear = 0, prev_last = 0;
  std::size_t prev_end_line = 0;
  // Every series read: its name, the year of its first line, its span.
  struct Read {
    std::string name;
    int syear, first, last;
  };
  std::vector<Read> read;
};
FileMemory memory;

// One series of a Tucson file. Every decade line is read with the lines
// around it in view, to one rule: a value is stored only at the year its
// own line's year field gives it, in the series whose name that line
// carries, and only where the line fits that series' sequence of decades;
// a line that does not fit is left out with one note and the series goes
// on; nothing that is not a written value becomes one; no single stray line
// splits, merges or starts a series.
class TucsonSeries {
  // The lines of the series in hand, by decade (kept from call to call so
  // that they are made once).
  static std::vector<std::pair<int, std::size_t>>& decade_lines() {
    static std::vector<std::pair<int, std::size_t>> v;
    return v;
  }

 public:
  TucsonSeries(std::string& name, int& first, int& n, float* values, int* depth, int unit,
               int echo, bool index, bool keep_depth, std::string& title, int maxlen,
               std::array<std::string, 3>& hdrline, std::vector<std::string>* notes)
      : name_(name), first_(first), n_(n), values_(values), depth_(depth), unit_(unit),
        echo_(echo), index_(index), keep_depth_(keep_depth), title_(title), maxlen_(maxlen),
        hdrline_(hdrline), notes_(notes), kind_(index ? DecadeKind::index : DecadeKind::ring),
        ahead_(unit, index), decades_(decade_lines()) {
    decades_.clear();
  }

  // Reads one series; false at the end of the data.
  bool read();

 private:
  static constexpr std::size_t none = Ahead::none;

  // Where the values of a line stand: `start`, the field of the first one
  // (index lines: its position less one); `held`, the number of fields from
  // there to the line's last non-blank one or to its end marker; `marker`,
  // the field of that marker (-1: none).
  struct Shape {
    int start = 0, held = 0, marker = -1;
  };
  // How a line opens a series, or that it opens none.
  struct Opening {
    enum Kind { stray, stray_of_last, stray_of_next, stray_of_earlier, series } kind = stray;
    DecadeLine d;            // the reading it opens with
    std::string_view sname;  // the series' name (the next line's when its own is mistyped)
    int year = 0;            // the series' first year
    int count = 0;           // the values the line gives (ring widths: its first fields;
                             // indices: its last positions)
    int expected = 0;        // the year of the series' next decade line
    bool gap_after = false;  // the next line of its name stands decades later
    bool alone = false;      // no line carries it on: a series of this line alone
    std::string note;        // the finding on the line (from its line number on)
  };

  bool same(const DecadeLine& d) const {
    return same_series(kind_, std::string_view(sname_).substr(0, sname_w_), syear_, d);
  }
  // The reading of record r in the series at `year`: null when it has none.
  const DecadeLine* fits(const Record* r, int year) const {
    if (!r || r->skip) return nullptr;
    return r->r.find([&](const DecadeLine& d) { return d.year == year && same(d); });
  }
  // The reading of record r with the name `nm` (of a line of year `y`) at
  // `year`.
  const DecadeLine* named_at(const Record* r, std::string_view nm, int y, int year) const {
    if (!r || r->skip) return nullptr;
    return r->r.find([&](const DecadeLine& d) { return d.year == year && same_series(kind_, nm, y, d); });
  }
  // The millimetres of one unit of a written value as the series is read
  // (ring widths in hundredths until the end marker says otherwise).
  float unit() const { return index_ ? 0.001f : 0.01f; }
  bool is_marker(int v) const {
    return index_ ? v >= ix_filler : (v == rw_end_thousandths || v == rw_end_hundredths);
  }
  const DecadeLine* choose(const Readings& r) const;
  DecadeLine first_reading(const Readings& r, const Record* next) const;
  bool marker_ends(const DecadeLine& d, int field, const Record* next, std::string_view nm, int y,
                   int next_year) const;
  Shape shape(const DecadeLine& d, const Record* next) const;
  Opening plan(std::size_t at);
  bool of_next(const DecadeLine& d, std::size_t j1);
  bool of_earlier(const DecadeLine& d) const;
  bool open(const Record& k, const Opening& o);
  bool aligned(const DecadeLine& d) const;
  bool resembles(std::string_view name) const;
  int cut_field(const DecadeLine& d) const;
  bool ends_on(const DecadeLine& d, int count) const;
  bool take(const Record& k, const DecadeLine& d, int count, int next_year);
  void close();
  bool fills(const DecadeLine& d) const;
  void fill(const Record& k, const DecadeLine& d);
  void store(float v, int depth);
  void store_missing();
  void finish(bool thousandths);
  int repeats(const DecadeLine& d) const;
  bool starts_again(const DecadeLine& d, std::size_t at);
  int mislabelled_run(const DecadeLine& d);
  bool step();
  void text_line(const std::string& rec);
  void stray_run(std::size_t line, const Record& k, const Opening& o);
  void flush_run();
  void passed(const Record& k);
  std::string passed_text() const;
  std::string run_text() const;
  void goes_on();
  void left_out(std::size_t line, const std::string& found, int repeat_of = 0);
  void gap(std::size_t line, int year);
  void end_without_marker(std::size_t line, const std::string& text);
  void end_before(const Record& k, const DecadeLine* d, const std::string& what);
  void end_of_file();
  void remember();
  bool lost_thousandths();
  std::string units();
  std::string found(const Record& k, const DecadeLine* d) const;
  std::string years(int from, int to) const {
    return from == to ? std::to_string(from) : std::to_string(from) + " to " + std::to_string(to);
  }
  // A finding on line `line`: it joins the note of the lines just before
  // it that have findings, which the next line read in its place ends.
  void finding(std::size_t line, const std::string& text);
  void note(const std::string& text);
  void flush(const std::string& tail = "");
  std::string who(std::size_t line) const {
    return "*** series " + trimmed(sname_) + ", line " + std::to_string(line) + ": ";
  }
  // The blank fields at the end of the series' last line were no values: the
  // line was short because the series ended there.
  void drop_blank_tail() {
    n_ -= tail_;
    tail_ = 0;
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
  Ahead ahead_;

  int text_lines_ = 0;
  bool open_ = false;
  std::string sname_;       // the name columns of the series' first line
  int syear_ = 0;           // the year of its first line
  std::size_t sname_w_ = 0; // the name columns the writer gives that line
  int expected_ = 0;        // the year of the next decade line
  int alias_lines_ = 0;     // lines of a mislabelled run still to come
  std::vector<std::pair<int, std::size_t>>& decades_;  // (decade, line) of the lines read
  // The last line read: the fields at its end that are no values (blank, or
  // the one its record ends inside), from the year `tail_year_` on.
  int tail_ = 0;
  int tail_year_ = 0;
  bool tail_cut_ = false;   // the first of them is cut by the record's end
  std::size_t take_line_ = 0;  // the line number of that line
  std::vector<std::pair<long, long>> gaps_;  // value indices [from, to) set missing
  bool end_thousandths_ = false;  // the end marker read is -9999
  bool gap_after_first_ = false;  // the series' first line is followed by a gap
  std::size_t passed_from_ = 0, passed_to_ = 0;  // records passed over since the last line read
  std::string pending_;     // the note of the lines with findings just read
  int pending_decade_ = 0;  // the decade a line left out stood in (0: none)
  // Lines at the start of a call that form no series.
  std::size_t run_from_ = 0, run_to_ = 0;
  int run_unread_ = 0;
  bool run_of_next_ = false;  // every line of it is one of the series after it
  bool run_cut_ = false;      // its last line ends inside a field
  std::string run_note_;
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

// The reading of a series' first line. When both layouts read it, the next
// line decides (the one under which it continues the series); failing that,
// in an index file, the reading whose first year's position holds the first
// value with only fillers before it; otherwise the sign position.
DecadeLine TucsonSeries::first_reading(const Readings& r, const Record* next) const {
  if (!r.plain || !r.plain->good) return r.chosen;
  if (!r.chosen.good) return *r.plain;
  const DecadeLine& a = *r.plain;
  const DecadeLine& b = r.chosen;
  if (next) {
    const bool a_ok = named_at(next, a.name, a.year, next_decade(a.year)) != nullptr;
    const bool b_ok = named_at(next, b.name, b.year, next_decade(b.year)) != nullptr;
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

// Whether the end marker in field `field` of a line of the series named
// `nm` ends it: not where values follow it on the line, nor where the next
// line carries the series on at `next_year`. Such a marker is a value
// written wrong.
bool TucsonSeries::marker_ends(const DecadeLine& d, int field, const Record* next,
                               std::string_view nm, int y, int next_year) const {
  for (int i = field + 1; i < 10; ++i)
    if ((d.blank >> i & 1u) == 0 && !is_marker(d.v[i])) return false;
  return named_at(next, nm, y, next_year) == nullptr;
}

TucsonSeries::Shape TucsonSeries::shape(const DecadeLine& d, const Record* next) const {
  Shape s;
  const int cut = cut_field(d);
  auto filled = [&](int i) { return (d.blank >> i & 1u) == 0 && i != cut; };
  const int nd = next_decade(d.year);
  if (index_) {
    s.start = -1;
    for (int i = 0; i < 10 && s.start < 0; ++i)
      if (filled(i) && d.v[i] < ix_filler) s.start = i;
    if (s.start < 0) return s;
    for (int i = s.start; i < 10 && s.marker < 0; ++i)
      if (d.v[i] >= ix_filler && marker_ends(d, i, next, d.name, d.year, nd)) s.marker = i;
    s.held = (s.marker >= 0 ? s.marker : 10) - s.start;
    return s;
  }
  int last = -1;
  for (int i = 0; i < 10; ++i)
    if (filled(i)) last = i;
  for (int i = 0; i <= last && s.marker < 0; ++i)
    if (is_marker(d.v[i]) && marker_ends(d, i, next, d.name, d.year, nd)) s.marker = i;
  s.held = s.marker >= 0 ? s.marker : last + 1;
  return s;
}

// A line whose numbers fill their fields, under a name that begins in the
// first column: its columns have not moved.
bool TucsonSeries::aligned(const DecadeLine& d) const {
  const int cut = cut_field(d);
  const unsigned ragged = cut < 0 ? d.ragged : d.ragged & ~(1u << cut);
  return ragged == 0 && !d.name.empty() && d.name[0] != ' ';
}

bool names_resemble(std::string_view own, std::string_view name);

// Whether a name is the series' own written with one character changed,
// or a column off (names of four characters or more).
bool TucsonSeries::resembles(std::string_view name) const {
  return names_resemble(std::string_view(sname_).substr(0, sname_w_), name);
}

bool names_resemble(std::string_view own, std::string_view name) {
  const std::string a = trimmed(own);
  std::string b = trimmed(name);
  b.erase(0, std::min(b.size(), b.find_first_not_of(' ')));
  if (a.size() < 4 || b.empty()) return false;  // a name of a few characters is any name
  if (a.size() == b.size()) {
    int differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return differ <= 1;
  }
  return b.rfind(a.substr(1), 0) == 0 || b.rfind(a, 0) == 0 || a.rfind(b.substr(1), 0) == 0;
}

// The field that a line's record ends inside: its last value field, when
// the record ends before that field's (index lines: its pair's) last column
// and the number in it ends before the column where the line's other
// numbers end in theirs (a line cut or broken there); -1 when there is
// none. The last column of a field where the line has no other number.
int TucsonSeries::cut_field(const DecadeLine& d) const {
  if (d.ragged == 0) return -1;
  int last = -1, at = -1;
  for (int i = 0; i < 10; ++i) {
    if (d.end[i] < 0) continue;
    if (last >= 0) {
      if (at >= 0 && d.end[last] != at) return -1;  // the others disagree
      at = d.end[last];
    }
    last = i;
  }
  if (last < 0) return -1;
  if (at < 0) at = (index_ ? ix_value_w : rw_value_w) - 1;
  const int end = index_ ? ix_pair_col + ix_pair_w * last + ix_pair_w - 1
                         : rw_value_col + rw_value_w * last + rw_value_w - 1;
  return end > d.text_end && d.end[last] < at ? last : -1;
}

// How the line at `at` (an index into the records ahead) opens a series.
// The lines after it decide what its own name and year cannot:
// - a line of the series read last, in a decade that series has read, is
//   a stray of it, unless the line after it carries it on;
// - a line that holds its end marker is a series of one line;
// - when the next line continues its decades (its year is the next
//   decade's first), the series carries the next line's name where the
//   line after that carries it on, and a ring-width line's values end where
//   that decade begins whatever year is written; an index line's values
//   stand at their positions;
// - when the next line of its name (one of the next two) stands in its own
//   decade, the written year cannot be right: its values end where that
//   line's decade begins (a line written at that decade's first year and
//   full is repeated by it);
// - when that line stands decades later, the series has a gap after its
//   first line, which keeps its written year;
// - a line that nothing continues and that holds no end marker is a stray,
//   unless the file ends after it or its values, in their columns, run past
//   its decade (a series of one line that lost its marker).
// A line whose name columns held a control character opens a series only
// where the next line continues it or it holds its end marker.
TucsonSeries::Opening TucsonSeries::plan(std::size_t at) {
  Opening o;
  auto stray = [&](Opening::Kind kind) {
    o.kind = kind;
    return o;
  };
  const Record& k = *ahead_.at(at);
  if (!k.reads()) return o;
  const std::size_t j1 = ahead_.line_at(at + 1);
  const Record* c1 = j1 == none ? nullptr : ahead_.at(j1);
  const Record* c2 = c1 ? ahead_.line(j1 + 1) : nullptr;
  o.d = first_reading(k.r, c1);
  const DecadeLine& d = o.d;
  if (!d.good) return o;
  const int nd = next_decade(d.year);
  const int room = 11 - decade_position(d.year);
  const DecadeLine* next = nullptr;  // the next line's reading in the next decade
  if (c1 && !c1->skip) next = c1->r.find([&](const DecadeLine& c) { return c.year == nd; });
  if (!index_ && memory.prev && !k.control && !next &&
      same_series(kind_, memory.prev_name, memory.prev_syear, d) &&
      decade_of(d.year) <= decade_of(memory.prev_last + 1))
    return stray(Opening::stray_of_last);
  const Shape s = shape(d, c1);
  const bool single = s.marker >= 0;
  if (k.control && !single && !next) return o;

  o.kind = Opening::series;
  o.sname = d.name;
  // The series' name is the next line's when that name goes on after it.
  if (!single && next && !same_series(kind_, d.name, d.year, *next) &&
      named_at(c2, next->name, next->year, next_decade(next->year)))
    o.sname = next->name;
  o.year = d.year;
  o.count = room;
  o.expected = nd;
  auto written = [&] { return "first year " + std::to_string(d.year) + " written, "; };
  auto no_room = [&] {
    return written() + "its " + std::to_string(s.held) + " values do not fit its decade: ";
  };
  auto read_as = [&] {
    return no_room() + "read as " + std::to_string(d.year) + " to " + std::to_string(d.year + s.held - 1);
  };
  if (index_) {
    if (s.start >= 0 && s.start != decade_position(d.year) - 1) {
      o.year = decade_of(d.year) + s.start;
      o.count = 10 - s.start;
      o.note = written() + std::to_string(o.year) + " taken: the line's first value stands at position " +
               std::to_string(s.start + 1) + " of its decade";
    }
    o.expected = next_decade(o.year);
    if (next && !single) return o;
  } else if (!single && next) {
    if (s.held != room) {
      o.year = next->year - s.held;
      o.count = s.held;
      o.note = written() + std::to_string(o.year) + " taken: the line's " + std::to_string(s.held) +
               " values end where decade " + std::to_string(next->year) + " begins";
    }
    o.expected = next->year;
    return o;
  }
  // No line continues it in the next decade. Its own name in the next
  // decade, or the one after, among the next three lines (lines damaged
  // before it may be in between); else the next line of its own name (the
  // one after it where that one's year is not carried on by the line
  // after it).
  auto own_at = [&](const Record* c, int year) -> const DecadeLine* {
    if (!c || c->skip) return nullptr;
    return c->r.find([&](const DecadeLine& x) {
      return same_series(kind_, d.name, d.year, x) && decade_position(x.year) == 1 &&
             (year ? x.year == year : x.year >= decade_of(d.year));
    });
  };
  const DecadeLine* own = nullptr;
  // The next line carries its name at an earlier decade's first year, and
  // the line after it carries that on: the line stands before its series'
  // first (its year mistyped, or a line of it out of its place).
  auto x1 = [&]() -> const DecadeLine* {
    if (!c1 || c1->skip) return nullptr;
    return c1->r.find([&](const DecadeLine& x) {
      return same_series(kind_, d.name, d.year, x) && decade_position(x.year) == 1;
    });
  }();
  const bool before_own = x1 && x1->year < decade_of(d.year) &&
                          (ends_on(*x1, 10) || named_at(c2, x1->name, x1->year, next_decade(x1->year)));
  if (!single && !before_own) {
    // The next line in its own decade, carried on by the line after it:
    // its written year cannot be right.
    own = own_at(c1, 0);
    if (own && (own->year >= nd ||
                !(ends_on(*own, 10) || !c2 || named_at(c2, own->name, own->year, nd))))
      own = nullptr;
    for (const int year : {nd, nd + 10}) {
      std::size_t j = j1;
      for (int look = 0; look < 3 && j != none && !own; ++look, j = ahead_.line_at(j + 1))
        own = own_at(ahead_.at(j), year);
    }
    if (!own) {
      own = own_at(c1, 0);
      if (const DecadeLine* o2 = own_at(c2, 0);
          o2 && (!own || (o2->year != next_decade(own->year) && !ends_on(*own, 10))))
        own = o2;
    }
  }
  if (!own && !index_) {
    // A series of this line alone, unless it is a line of another series
    // out of its place, or its name does not begin in the first column.
    if (of_next(d, j1)) return stray(Opening::stray_of_next);
    if (of_earlier(d)) return stray(Opening::stray_of_earlier);
    if (d.name.empty() || d.name[0] == ' ') return stray(Opening::stray);
  }
  if (single) {
    o.alone = true;
    if (!index_) {
      o.count = s.held + 1;
      if (s.held > room) o.note = read_as();
    }
    return o;
  }
  // In the next decade after a stray line: the stray is left out inside
  // the series.
  if (own && own->year == nd) return o;
  if (own && !index_ && own->year != nd + 10) {
    // In its own decade (but for a line full from that decade's first year
    // that the next line repeats, most of its values the same), or more than
    // one decade later: its written year cannot be right.
    if (d.year == own->year && s.held == 10) {
      int same_values = 0;
      for (int i = 0; i < 10; ++i) same_values += d.v[i] == own->v[i];
      if (same_values >= 5) return o;  // the next line repeats it (a value or so changed)
    }
    o.year = own->year - s.held;
    o.count = s.held;
    o.expected = own->year;
    o.note = written() + std::to_string(o.year) + " taken: the line's " + std::to_string(s.held) +
             " values end where decade " + std::to_string(own->year) + " begins";
    return o;
  }
  if (own || (!c1 && aligned(d))) {
    // One decade later (the line of the decade between was lost), or the
    // file ends: its values stand at the written year; a series of this
    // line alone keeps those past its decade.
    o.gap_after = own != nullptr;
    o.alone = !own;
    if (!index_ && s.held > room) {
      if (own) {
        o.note = no_room() + "the last " + std::to_string(s.held - room) + " left out";
      } else {
        o.count = s.held;
        o.note = read_as();
      }
    }
    return o;
  }
  const DecadeLine* c1d = c1 && !c1->skip ? c1->r.find([](const DecadeLine&) { return true; }) : nullptr;
  if (!index_ && c1 && s.held > room && aligned(d) && !(c1d && names_resemble(c1d->name, d.name))) {
    o.alone = true;
    o.count = s.held;
    o.note = read_as();
    return o;
  }
  return stray(Opening::stray);
}

// Whether a line carries the name of a series read before in the file and
// stands in one of its decades: a line of it out of its place (ring-width
// files; the series of an index file may share a name).
bool TucsonSeries::of_earlier(const DecadeLine& d) const {
  for (const auto& e : memory.read)
    if (same_series(kind_, e.name, e.syear, d) && decade_of(d.year) >= decade_of(e.first) &&
        decade_of(d.year) <= decade_of(e.last + 1))
      return true;
  return false;
}

// Whether a line stands in a decade of the series on the lines after it,
// which carries its name: a line of that series out of its place.
bool TucsonSeries::of_next(const DecadeLine& d, std::size_t j1) {
  int from = 0, last = 0;
  bool any = false;
  for (std::size_t j = j1; j != none && j < j1 + max_series_lines; j = ahead_.line_at(j + 1)) {
    const Record* c = ahead_.at(j);
    const DecadeLine* x = c->r.find([&](const DecadeLine& y) { return same_series(kind_, d.name, d.year, y); });
    if (!x) break;
    if (!any) from = x->year;
    any = true;
    last = std::max(last, x->year);
  }
  return any && decade_of(d.year) > decade_of(from) && d.year <= decade_of(last) + 9;
}

// Opens the series on line k as planned and takes the line's values; true
// when the series ends on it.
bool TucsonSeries::open(const Record& k, const Opening& o) {
  open_ = true;
  sname_ = o.sname;
  syear_ = o.year;
  sname_w_ = std::min(sname_.size(), static_cast<std::size_t>(decade_layout(kind_, syear_).name_w));
  name_ = fixlen(sname_, 8);
  if (index_) name_.replace(6, 2, "  ");
  first_ = o.year;
  expected_ = o.expected;
  const std::string own = trimmed(sname_);
  if (passed_from_ != 0) {
    // Records before the series' first line with blank year columns.
    const std::string where = passed_to_ == passed_from_
                                  ? "line " + std::to_string(passed_from_)
                                  : "lines " + std::to_string(passed_from_) + " to " + std::to_string(passed_to_);
    const std::string text = "blank year columns before the first line: passed over";
    if (pending_.empty()) pending_ = "*** series " + own + ", " + where + ": " + text;
    else pending_ += "; " + where + ": " + text;
  }
  if (k.control) {
    finding(k.no, "a control character in the name field: read as the first line of " + own);
  } else if (o.sname != o.d.name) {
    finding(k.no, "name " + own + " expected, found " + trimmed(o.d.name) + ": read as the first line of " + own);
  }
  if (!o.note.empty()) finding(k.no, o.note);
  gap_after_first_ = o.gap_after;
  return take(k, o.d, o.count, o.expected);
}

bool TucsonSeries::ends_on(const DecadeLine& d, int count) const {
  for (int i = 0; i < count; ++i)
    if (is_marker(index_ ? d.v[10 - count + i] : d.v[i])) return true;
  return false;
}

void TucsonSeries::store(float v, int depth) {
  if (n_ < maxlen_) {
    values_[n_] = v;
    if (keep_depth_) depth_[n_] = depth;
  }
  ++n_;
}

// A year without a written value: the missing code, depth 0, never scaled.
void TucsonSeries::store_missing() {
  if (!gaps_.empty() && gaps_.back().second == n_) {
    ++gaps_.back().second;
  } else {
    gaps_.emplace_back(n_, n_ + 1);
  }
  store(missing, 0);
}

// Takes the last `count` positions of an index line or the first `count`
// fields of a ring-width line, read as the series' line ahead of the one of
// `next_year`; true when the series ends on it. A blank field, and the one
// the record ends inside, is no value: a missing value where the series
// goes on after it. An end marker that values follow on the line, or the
// series' next decade on the next line, is a value written wrong: a missing
// value too.
bool TucsonSeries::take(const Record& k, const DecadeLine& d, int count, int next_year) {
  goes_on();
  passed_from_ = passed_to_ = 0;
  if (count == 10 && d.blank == 0 && d.ragged == 0 && !ends_on(d, 10) && n_ + 10 <= maxlen_) {
    // Nearly every line: ten values in their fields.
    take_line_ = k.no;
    decades_.emplace_back(decade_of(first_ + static_cast<int>(n_)), k.no);
    tail_ = 0;
    const float scale = unit();
    const int n = n_;  // a local: the depth array could alias the count
    for (int i = 0; i < 10; ++i) values_[n + i] = static_cast<float>(d.v[i]) * scale;
    if (keep_depth_)
      for (int i = 0; i < 10; ++i) depth_[n + i] = d.c[i];
    n_ = n + 10;
    return false;
  }
  const int f0 = index_ ? 10 - count : 0;
  const int f1 = f0 + count;  // fields f0 .. f1-1
  const std::size_t j1 = ahead_.line_at(1);
  const Record* next = j1 == none ? nullptr : ahead_.at(j1);
  // The field the record ends inside is no value where the end of the file
  // cuts it, where the series goes on after the line (a line cut short), or
  // where a piece of the line follows it (a line broken in two); otherwise
  // its number is as written.
  int cut = cut_field(d);
  if (cut >= 0) {
    const Record* after = ahead_.at(1);
    const bool piece = after && (after->skip ? after->line.find_first_not_of(" \t\r") != std::string::npos
                                             : !after->reads() || plan(1).kind != Opening::series);
    if (!piece && !(next ? fits(next, next_year) != nullptr : k.no == channels().records(unit_))) cut = -1;
  }
  auto no_value = [&](int i) { return (d.blank >> i & 1u) != 0 || i == cut; };
  int last = f0 - 1;  // the last field with a value or marker
  for (int i = f0; i < f1; ++i)
    if (!no_value(i)) last = i;
  take_line_ = k.no;
  const int first_year = first_ + static_cast<int>(n_);  // the year of field f0
  decades_.emplace_back(decade_of(first_year), k.no);

  std::vector<int> blanks, wrong;  // fields without a value inside the line, markers written wrong
  int marker = 0;
  int i = f0;
  for (; i < f1; ++i) {
    if (i > last) break;  // the line ends before this field
    const int v = d.v[i];
    if (no_value(i)) {
      blanks.push_back(i);
      store_missing();
      continue;
    }
    if (is_marker(v)) {
      if (marker_ends(d, i, next, sname_, syear_, next_year)) {
        marker = v;
        break;
      }
      wrong.push_back(i);
      store_missing();
      continue;
    }
    if (n_ < maxlen_) {
      values_[n_] = static_cast<float>(v) * unit();
      if (keep_depth_) depth_[n_] = index_ ? d.c[i] : 0;
    }
    ++n_;
  }
  // The fields after the line's last value: no values (the line ended
  // short, as a series' last line does), missing where the series goes on.
  tail_ = 0;
  if (marker == 0) {
    for (; i < f1; ++i) {
      store_missing();
      ++tail_;
    }
    tail_year_ = first_year + (last - f0) + 1;
    tail_cut_ = cut == last + 1;
  }
  auto year_of = [&](int f) { return first_year + (f - f0); };
  std::string found_here;
  auto add = [&](const std::string& t) { found_here += (found_here.empty() ? "" : ", ") + t; };
  for (std::size_t a = 0; a < blanks.size();) {
    std::size_t b = a;
    while (b + 1 < blanks.size() && blanks[b + 1] == blanks[b] + 1) ++b;
    add(std::string(b > a ? "blank fields at " : "a blank field at ") + years(year_of(blanks[a]), year_of(blanks[b])));
    a = b + 1;
  }
  for (int f : wrong)
    add("the end marker " + std::to_string(d.v[f]) + " among the values, at " + std::to_string(year_of(f)));
  if (!found_here.empty()) finding(k.no, found_here + ": read as missing values");
  if (marker == 0) return false;
  if (!index_) {
    const bool th = marker == rw_end_thousandths;
    memory.units |= th ? 2u : 1u;
    memory.last_thousandths = th;
  }
  end_thousandths_ = !index_ && marker == rw_end_thousandths;
  return true;
}

// The series has ended on its end marker in the line just used: a line of
// its name right after it that stands in a decade the series is missing
// (two lines swapped) is read in its place first.
void TucsonSeries::close() {
  for (;;) {
    const std::size_t j = ahead_.line_at(0);
    const Record* c = j == none ? nullptr : ahead_.at(j);
    const DecadeLine* d =
        c && !c->control ? c->r.find([&](const DecadeLine& x) { return fills(x); }) : nullptr;
    if (!d) break;
    fill(*c, *d);
    ahead_.use(j + 1);
  }
  finish(end_thousandths_);
}

// Whether a line of the series' name stands in a decade of it without a
// value: it is read there, in its place.
bool TucsonSeries::fills(const DecadeLine& d) const {
  if (decade_position(d.year) != 1 || !same(d)) return false;
  const long a = static_cast<long>(d.year) - first_;
  if (a < 0 || a + 9 >= std::min(n_, maxlen_)) return false;
  for (long i = a; i <= a + 9; ++i)
    if (values_[i] != missing) return false;
  return true;
}

void TucsonSeries::fill(const Record& k, const DecadeLine& d) {
  const long a = static_cast<long>(d.year) - first_;
  const int cut = cut_field(d);
  for (int i = 0; i < 10; ++i) {
    if ((d.blank >> i & 1u) != 0 || i == cut || is_marker(d.v[i])) continue;
    values_[a + i] = static_cast<float>(d.v[i]) * unit();
    if (keep_depth_) depth_[a + i] = index_ ? d.c[i] : 0;
    // No longer a year without a value.
    for (std::size_t g = 0; g < gaps_.size(); ++g) {
      auto [from, to] = gaps_[g];
      if (a + i < from || a + i >= to) continue;
      gaps_[g].second = a + i;
      if (a + i + 1 < to) gaps_.emplace_back(a + i + 1, to);
      break;
    }
  }
  decades_.emplace_back(d.year, k.no);
  finding(k.no, "decade " + std::to_string(d.year) + " read in its place");
}

// The series goes on after its last line read: the fields at that line's
// end that were no values are missing values, which its note names.
void TucsonSeries::goes_on() {
  if (tail_ == 0) return;
  finding(take_line_, std::string(tail_cut_ ? "the line ends inside the field of " : "the line ends before ") +
                          std::to_string(tail_year_) + ": " + years(tail_year_, tail_year_ + tail_ - 1) +
                          " read as missing values");
  tail_ = 0;
}

// The end of the series: thousandths scale the values read as hundredths;
// the years without values hold the missing code.
void TucsonSeries::finish(bool thousandths) {
  flush();
  const long stored = std::min(n_, maxlen_);
  if (thousandths)
    for (long k = 0; k < stored; ++k) values_[k] *= 0.1f;
  for (const auto& [from, to] : gaps_)
    for (long k = from; k < std::min(to, stored); ++k) values_[k] = missing;
  remember();
}

// The series just ended, for the lines after it.
void TucsonSeries::remember() {
  memory.prev = true;
  memory.prev_name = sname_.substr(0, sname_w_);
  memory.prev_syear = syear_;
  memory.prev_last = first_ + static_cast<int>(n_) - 1;
  memory.prev_end_line = take_line_;
  if (!index_) memory.read.push_back({memory.prev_name, syear_, first_, memory.prev_last});
}

void TucsonSeries::note(const std::string& text) {
  con().blank_line();
  con().put(" " + text);
  if (notes_) notes_->push_back(text);
}

void TucsonSeries::finding(std::size_t line, const std::string& text) {
  if (pending_.empty()) {
    pending_ = who(line) + text;
  } else {
    pending_ += "; line " + std::to_string(line) + ": " + text;
  }
}

void TucsonSeries::flush(const std::string& tail) {
  if (pending_.empty()) return;
  note(pending_ + tail);
  pending_.clear();
  pending_decade_ = 0;
}

void TucsonSeries::left_out(std::size_t line, const std::string& what, int repeat_of) {
  std::string text = "decade " + std::to_string(expected_) + " expected, found " + what;
  if (repeat_of > 0) {
    for (auto it = decades_.rbegin(); it != decades_.rend(); ++it)
      if (it->first == repeat_of) {
        text += " again, with values other than those of line " + std::to_string(it->second);
        break;
      }
  }
  finding(line, text + ": line left out");
  pending_decade_ = expected_;
}

// The decades from the expected one to the one before `year` are missing.
void TucsonSeries::gap(std::size_t line, int year) {
  const std::string passed = passed_text();
  const std::string missing_years =
      "years " + std::to_string(expected_) + " to " + std::to_string(year - 1) + " missing";
  if (!pending_.empty() && pending_decade_ == expected_) {
    pending_ += ", " + missing_years;
  } else {
    const std::string text = "decade " + std::to_string(expected_) + " expected, found " +
                             std::to_string(year) + passed + ": " + missing_years;
    if (gap_after_first_ && pending_.empty()) {
      // Either line may be the one at fault: the note names both.
      pending_ = "*** series " + trimmed(sname_) + ", lines " + std::to_string(decades_.front().second) +
                 " to " + std::to_string(line) + ": " + text;
    } else {
      finding(line, text);
    }
  }
  pending_decade_ = 0;
  goes_on();
  for (int y = expected_; y < year; ++y) store_missing();
  expected_ = year;
}

// Whether the values of a line are those already read for its years: 1 all
// of them, 0 none of its years read yet, -1 one differs.
int TucsonSeries::repeats(const DecadeLine& d) const {
  const int p = decade_position(d.year);
  const float scale = unit();
  const long stored = std::min(n_, maxlen_);
  int same_values = 0;
  for (int i = p - 1; i < 10; ++i) {  // position i+1 of the line's decade
    const long k = static_cast<long>(d.year) + (i - (p - 1)) - first_;
    if (k < 0 || k >= stored || values_[k] == missing) continue;  // no value read there
    const int v = d.v[index_ ? i : i - (p - 1)];
    if (values_[k] != static_cast<float>(v) * scale) return -1;
    ++same_values;
  }
  return same_values > 0 ? 1 : 0;
}

// Whether a line of the series' name out of its place (back, or beyond the
// expected decade) at `at` starts a series of its own: the next line
// continues its decades, and the two do not repeat values already read
// (none of its years read yet, or the next line's values differ from those
// read for its years; a repeated line, even with a value changed, is
// followed by what the series expects).
bool TucsonSeries::starts_again(const DecadeLine& d, std::size_t at) {
  const DecadeLine* next = fits(ahead_.line(at + 1), next_decade(d.year));
  if (!next) return false;
  return repeats(d) == 0 || repeats(*next) < 0;
}

// The units a ring-width series without its own end marker is read in:
// those of the file's other end markers where they agree, else those of
// the last one before it (hundredths before any).
bool TucsonSeries::lost_thousandths() {
  const std::size_t here = take_line_;
  if (!memory.scanned) {
    memory.scanned = true;
    memory.scanned_from = here + 1;
    // A line's last value field holds a series' end marker.
    auto scan = [&](std::size_t no, const DecadeLine& d) {
      if (!d.good) return;
      for (int f = 9; f >= 0; --f)
        if ((d.blank >> f & 1u) == 0) {
          if (is_marker(d.v[f])) memory.later.emplace_back(no, d.v[f] == rw_end_thousandths);
          return;
        }
    };
    // The records read ahead, then the rest of the file, given back after.
    for (std::size_t i = 0; i < ahead_.size(); ++i) {
      const Record* r = ahead_.at(i);
      if (!r->skip) scan(r->no, r->r.chosen);
    }
    std::size_t rest = 0;
    for (; auto line = channels().read(unit_); ++rest) {
      bool control = false;
      const std::string rec = reader_record(*line, index_, control);
      DecadeLine d;
      read_decade(rec, index_, read_layout(index_ ? index_layouts : ring_layouts, rec), d);
      scan(channels().records_read(unit_), d);
    }
    for (; rest > 0; --rest) channels().backspace(unit_);
  }
  unsigned units = memory.units;
  for (const auto& [line, th] : memory.later)
    if (line > here) units |= th ? 2u : 1u;
  if (units == 1u || units == 2u) return units == 2u;
  return memory.last_thousandths;
}

std::string TucsonSeries::units() {
  if (index_) return "";
  return lost_thousandths() ? " (read as thousandths of a millimetre)"
                            : " (read as hundredths of a millimetre)";
}

void TucsonSeries::end_without_marker(std::size_t line, const std::string& text) {
  const std::string u = units();
  if (pending_.empty()) {
    note(who(line) + text + u);
  } else {
    flush("; line " + std::to_string(line) + ": " + text + u);
  }
  finish(!index_ && lost_thousandths());
}

std::string TucsonSeries::found(const Record& k, const DecadeLine* d) const {
  if (!d) return k.control ? "a line with a control character in its name field" : "a line that cannot be read";
  return trimmed(d->name) + " " + std::to_string(d->year);
}

// The series ends before line k (read as `d`), which starts the next one:
// its end marker is missing.
void TucsonSeries::end_before(const Record& k, const DecadeLine* d, const std::string& what) {
  drop_blank_tail();
  end_without_marker(k.no, "an end marker or decade " + std::to_string(expected_) + " expected, found " +
                               found(k, d) + what + passed_text() +
                               ": end marker missing, the series ends at " + std::to_string(first_ + n_ - 1));
}

// The file ends inside a series: keep what was read, less the blank fields
// of its last line and a field that the end of the file cuts.
void TucsonSeries::end_of_file() {
  const bool cut = tail_cut_ && tail_ > 0 && take_line_ == channels().records(unit_);
  drop_blank_tail();
  const std::string text =
      std::string("no end marker before the end of the file") +
      (cut ? ", which cuts line " + std::to_string(take_line_) + " inside a field: that field is no value"
           : "") +
      ": kept with its " + std::to_string(std::min(n_, maxlen_)) + " values" + units();
  if (pending_.empty()) {
    note("*** series " + trimmed(sname_) + " has " + text);
  } else {
    flush("; the series has " + text);
  }
  finish(!index_ && lost_thousandths());
}

// A run of lines of another name that continues the series' decades, without
// an end marker, after which the series' own name goes on with the next
// decade: lines mislabelled inside the series. Returns its number of lines
// (0 when the line does not start such a run).
int TucsonSeries::mislabelled_run(const DecadeLine& d) {
  if (ends_on(d, 10)) return 0;
  for (int k = 1;; ++k) {
    const Record* rec = ahead_.line(static_cast<std::size_t>(k));
    if (!rec) return 0;
    const int year = expected_ + 10 * k;
    if (fits(rec, year)) return k;
    const DecadeLine* o = rec->skip ? nullptr : rec->r.find([&](const DecadeLine& c) { return c.name == d.name && c.year == year; });
    if (!o || ends_on(*o, 10)) return 0;
  }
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

// A line at the start of a call that forms no series: it joins the run of
// such lines just before it, which one note names.
void TucsonSeries::stray_run(std::size_t line, const Record& k, const Opening& o) {
  if (!k.reads()) {
    ++text_lines_;  // a line that cannot be read counts with the text lines
    if (text_lines_ > max_text_lines) stop("sbr trrw:  over 25 text lines");
  }
  // A line ends inside a field when its last character is not the last of
  // the name, year or a value field.
  const int end = static_cast<int>(k.line.find_last_not_of(" \t\r") + 1);
  const int year_end = (index_ ? index_layouts : ring_layouts)[0].year_col + 3;
  const int first = index_ ? ix_pair_col : rw_value_col, w = index_ ? ix_pair_w : rw_value_w;
  run_cut_ = end > year_end ? (end - first + 1) % w != 0 : end > year_end - 4 && end < year_end;
  if (run_from_ == 0) {
    run_from_ = passed_from_ != 0 ? passed_from_ : line;
    passed_from_ = passed_to_ = 0;
    run_unread_ = 0;
    run_of_next_ = true;
    if (o.kind == Opening::stray_of_last) {
      run_note_ = "*** series " + trimmed(memory.prev_name) + ", line " + std::to_string(line) +
                  ": decade " + std::to_string(decade_of(o.d.year)) +
                  " again after the series' end on line " + std::to_string(memory.prev_end_line);
    } else {
      const std::string nm = k.reads() ? trimmed(o.d.name)
                                       : trimmed(std::string_view(k.line).substr(0, std::min<std::size_t>(8, k.line.size())));
      run_note_ = "*** series " + nm + ", line " + std::to_string(line) + ": ";
      run_note_ += !k.reads() ? "a line that cannot be read"
                   : o.kind == Opening::stray_of_next
                       ? "decade " + std::to_string(decade_of(o.d.year)) + " of the series that follows, out of its place"
                   : o.kind == Opening::stray_of_earlier
                       ? "decade " + std::to_string(decade_of(o.d.year)) + " of a series read before, out of its place"
                       : "year " + std::to_string(o.d.year) + ", a line that no line carries on";
    }
  }
  run_to_ = line;
  if (!k.reads()) ++run_unread_;
  run_of_next_ = run_of_next_ && o.kind == Opening::stray_of_next;
}

// A record passed over (its year columns are blank) that holds more than
// blanks: named with what follows it.
void TucsonSeries::passed(const Record& k) {
  if (k.line.find_first_not_of(" \t\r") == std::string::npos) return;
  if (!open_ && run_from_ != 0) {  // the rest of a line of the run
    run_to_ = k.no;
    return;
  }
  if (passed_from_ == 0) passed_from_ = k.no;
  passed_to_ = k.no;
}

std::string TucsonSeries::passed_text() const {
  if (passed_from_ == 0) return "";
  return passed_to_ == passed_from_
             ? " (line " + std::to_string(passed_from_) + " before it has blank year columns)"
             : " (lines " + std::to_string(passed_from_) + " to " + std::to_string(passed_to_) +
                   " before it have blank year columns)";
}

// The note of a run of more than one line.
std::string TucsonSeries::run_text() const {
  const std::size_t at = run_note_.find(", line ");
  const std::size_t lines = run_to_ - run_from_ + 1;
  return run_note_.substr(0, at) + ", lines " + std::to_string(run_from_) + " to " + std::to_string(run_to_) +
         (run_unread_ == static_cast<int>(lines) ? ": lines that cannot be read"
          : run_unread_ > 0 ? ": lines that form no series (" + std::to_string(run_unread_) + " of them cannot be read)"
                            : ": lines that form no series") +
         ": not read";
}

void TucsonSeries::flush_run() {
  run_cut_ = false;
  if (run_from_ == 0) return;
  note(run_to_ == run_from_ ? run_note_ + ": line left out" : run_text());
  run_from_ = run_to_ = 0;
}

bool TucsonSeries::read() {
  n_ = 0;
  while (!open_) {
    const Record* k = ahead_.at(0);
    if (!k) {
      flush_run();
      return false;
    }
    if (!k->control && k->rec[record_len - 1] == '#') {
      flush_run();
      ahead_.give_back();
      std::string record(record_len, ' ');
      std::size_t name_line = 0;
      datar(record, n_, values_, first_, unit_, maxlen_, &name_line);
      name_ = fixlen(record, 8);
      if (const std::string text = blank_name_controls(name_, name_line); !text.empty()) note(text);
      if (echo_ > 0) {
        channels().write(echo_, "");
        channels().write(echo_, std::string(9, ' ') + "title of data:  " + record);
        channels().write(echo_, "");
      }
      return n_ != -999;
    }
    // Records whose year columns are blank are passed over; those that
    // hold more than blanks are named with what follows them.
    if (k->skip) {
      passed(*k);
      ahead_.use();
      continue;
    }
    if (!k->reads()) {
      if (values_read(k->rec, index_) || run_cut_) {
        stray_run(k->no, *k, Opening{});
      } else {
        flush_run();
        passed_from_ = passed_to_ = 0;
        text_line(k->control ? fixlen(k->line, record_len) : k->rec);
      }
      ahead_.use();
      continue;
    }
    // The rest of a line broken in two after a line that forms no series
    // and ends inside a field belongs to it, unless it opens a series of
    // more than one line.
    const Opening o = plan(0);
    if (o.kind != Opening::series || (run_cut_ && o.alone)) {
      stray_run(k->no, *k, o);
      ahead_.use();
      continue;
    }
    // Lines of this series out of their place just before it: their note
    // is the series' first.
    if (run_from_ != 0 && run_of_next_ && run_unread_ == 0) {
      pending_ = run_to_ == run_from_ ? run_note_ + ": line left out" : run_text();
      run_from_ = run_to_ = 0;
    }
    flush_run();
    const bool ends = open(*k, o);
    ahead_.use();
    if (ends) {
      close();
      return true;
    }
  }
  while (!step()) {
  }
  return true;
}

// Reads the record in hand into the open series; true when the series ends.
bool TucsonSeries::step() {
  const Record* k = ahead_.at(0);
  if (!k) {
    end_of_file();
    return true;
  }
  if (k->skip) {
    // A record with blank year columns is passed over; one that holds
    // more than blanks is named where the series then misses a decade or
    // ends.
    passed(*k);
    ahead_.use();
    return false;
  }
  const std::size_t line = k->no;
  const DecadeLine* d = k->reads() ? choose(k->r) : nullptr;
  // The line in its place: nearly every line.
  if (d && !k->control && alias_lines_ == 0 && d->year == expected_ && same(*d)) {
    flush();
    const bool ends = take(*k, *d, 10, expected_ + 10);
    ahead_.use();
    expected_ += 10;
    if (ends) close();
    return ends;
  }
  auto take_here = [&](const DecadeLine& x) {
    const bool ends = take(*k, x, 10, expected_ + 10);
    ahead_.use();
    expected_ += 10;
    if (ends) close();
    return ends;
  };
  auto leave = [&](const std::string& what, int repeat_of = 0, bool series_goes_on = false) {
    if (!k->reads()) text_line(k->rec);  // counts with the text lines
    if (series_goes_on) goes_on();
    left_out(line, what, repeat_of);
    ahead_.use();
    return false;
  };
  auto ends_here = [&](const std::string& what) {
    end_before(*k, d, what);
    return true;
  };
  if (k->control) {
    // Read only where its name and decade are those the series expects.
    if (d && alias_lines_ == 0 && same(*d) && d->year == expected_) {
      flush();
      finding(line, "a control character in the name field: read as decade " + std::to_string(expected_) +
                        " of " + trimmed(sname_));
      return take_here(*d);
    }
    d = nullptr;
  }
  if (alias_lines_ > 0 && d) {
    --alias_lines_;  // checked when the run was found
    return take_here(*d);
  }
  const std::size_t j1 = ahead_.line_at(1);
  const Record* c1 = j1 == none ? nullptr : ahead_.at(j1);
  if (d && !same(*d) && d->year == expected_) {
    // Another name in the expected decade: a run of lines mislabelled inside
    // the series, or its last line (it holds the end marker) with its name
    // mistyped.
    int run = mislabelled_run(*d);
    if (run == 0 && ends_on(*d, 10)) run = 1;
    if (run > 0) {
      flush();
      const std::string lines =
          run == 1 ? "line " + std::to_string(line)
                   : "lines " + std::to_string(line) + " to " +
                         std::to_string(line + static_cast<std::size_t>(run) - 1);
      const std::string decades =
          run == 1 ? "decade " + std::to_string(expected_)
                   : "decades " + std::to_string(expected_) + " to " +
                         std::to_string(expected_ + 10 * (run - 1));
      pending_ = "*** series " + trimmed(sname_) + ", " + lines + ": name " + trimmed(sname_) +
                 " expected, found " + trimmed(d->name) + ": read as " + decades + " of " +
                 trimmed(sname_);
      alias_lines_ = run - 1;
      return take_here(*d);
    }
  }
  if (d && same(*d) && d->year < expected_) {
    // Lines of the series' name that go back and run on from there with
    // values of their own: the series has lost its end marker and the next
    // one carries the same name. Otherwise a repeated or backward line.
    if (starts_again(*d, 0)) return ends_here(", the first line of another series of that name");
    if (fills(*d)) {
      fill(*k, *d);
      ahead_.use();
      return false;
    }
    const int r = repeats(*d);
    return leave(std::to_string(d->year), r < 0 ? decade_of(d->year) : 0);
  }
  if (d && same(*d) && d->year > expected_) {
    // A year that is no decade's first, or one after which the series goes
    // on as if this line stood in the expected decade, is mistyped.
    const bool mistyped = decade_position(d->year) != 1 || fits(c1, expected_ + 10);
    // A line ahead of the expected decade whose own decades run on from
    // there starts another series of the series' name (its end marker
    // lost), as one that goes back does: after a line that ended before
    // its decade did (no line but a series' last is short), or beginning
    // inside a decade after the expected one.
    if ((tail_ > 0 || (decade_position(d->year) != 1 && d->year >= expected_ + 10)) &&
        starts_again(*d, 0))
      return ends_here(", the first line of another series of that name");
    // A gap where the line after it carries the series on from it, or of
    // the one decade whose line was lost before it; otherwise its year is
    // mistyped.
    if (mistyped || (d->year != expected_ + 10 && !fits(c1, next_decade(d->year))))
      return leave(std::to_string(d->year));
    gap(line, d->year);
    return take_here(*d);
  }
  // A line of no place in the series that the series goes on after (its
  // next line stands in the expected decade or the one after): left out.
  if (fits(c1, expected_) || fits(c1, expected_ + 10)) return leave(found(*k, d), 0, true);
  // The series ends here, its end marker lost: before this line when it
  // opens a series; a single line that opens none, or lines of the series'
  // name, are its damaged last lines; other lines that open none form a
  // run of their own.
  const Opening here = plan(0);
  // A line alone whose name is the series' own but for one character or a
  // column, or whose columns moved, is the series' last line, damaged.
  // So is a line alone right after a record with blank year columns that
  // is not blank (a line broken in two).
  const bool broken = passed_to_ != 0 && passed_to_ + 1 == line;
  if (here.kind == Opening::series &&
      !(here.alone && (resembles(here.d.name) || !aligned(here.d) || broken)))
    return ends_here("");
  const bool ours = d ? same(*d) || resembles(d->name) : resembles(std::string_view(k->line).substr(0, std::min<std::size_t>(8, k->line.size())));
  if (!c1 || ours || plan(j1).kind == Opening::series) return leave(found(*k, d));
  return ends_here("");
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
    memory = FileMemory{};
  }
  TucsonSeries series(name, first, n, values, depth, unit, echo, index, keep_depth, title, maxlen,
                      hdrline, notes);
  if (!series.read()) {
    n = -999;
    pos = -999;
  }
}

void datar(std::string& record, int& n, float* values, int& first, int unit, int maxlen,
           std::size_t* record_line) {
  for (;;) {
    auto line = channels().read(unit);
    if (!line) {
      n = -999;
      return;
    }
    const std::string rec = fixlen(*line, record_len);
    if (rec.compare(0, 3, "n  ") != 0) {
      record = rec;
      if (record_line) *record_line = channels().records_read(unit);
    }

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
