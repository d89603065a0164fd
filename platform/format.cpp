/*
 * Turns a format text into a flat list of edit descriptors and uses that list to read or write one
 * record. The parser is recursive: list and item call each other and advance one shared position
 * in the text, expanding groups and repeats as they go. A refusal at any depth makes the whole
 * text no format. read_record and write_record then walk the finished list from left to right and
 * leave the conversions to the field routines.
 */
#include "platform/format.h"

#include <cctype>

#include "platform/fields.h"

namespace tobrik {

namespace {

constexpr int max_items = 10000;  // guard against absurd repeat counts
constexpr int max_width = 1000;

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  bool parse(std::vector<EditDescriptor>& out) {
    skip();
    bool paren = false;
    if (peek() == '(') {
      paren = true;
      ++p_;
    }
    if (!list(out, 0)) return false;
    skip();
    if (paren) {
      if (peek() != ')') return false;
      ++p_;
      skip();
    }
    // Anything left after the list is refused, as in "(i4)x", and so is a text without items.
    return p_ == t_.size() && !out.empty();
  }

 private:
  char peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }
  void skip() {
    while (p_ < t_.size() && t_[p_] == ' ') ++p_;
  }
  bool number(int& n) {
    skip();
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      v = v * 10 + (t_[p_++] - '0');
      // Holding v just above the limit keeps a long run of digits from overflowing while the rest
      // of the run is still consumed.
      if (v > max_items) v = max_items + 1;  // too large: refused by the callers
    }
    n = static_cast<int>(v);
    return true;
  }

  bool list(std::vector<EditDescriptor>& out, int depth) {
    // The outermost list has depth 0, so groups may nest four deep. This bounds the recursion on a
    // typed text.
    if (depth > 4) return false;
    for (;;) {
      if (!item(out, depth)) return false;
      skip();
      if (peek() != ',') return true;
      ++p_;
    }
  }

  bool item(std::vector<EditDescriptor>& out, int depth) {
    skip();
    int rep = 1;
    bool has_rep = number(rep);
    if (has_rep && (rep < 1 || rep > max_items)) return false;
    skip();
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
    if (c == '(') {
      ++p_;
      std::vector<EditDescriptor> group;
      if (!list(group, depth + 1)) return false;
      skip();
      if (peek() != ')') return false;
      ++p_;
      for (int r = 0; r < rep; ++r) {
        // Checked before each copy, so nested repeats cannot multiply without limit: 200(100(i4))
        // is refused at the 101st copy, when the list already holds 10000 items.
        if (static_cast<int>(out.size() + group.size()) > max_items) return false;
        out.insert(out.end(), group.begin(), group.end());
      }
      return true;
    }
    if (c == 'X') {
      if (!has_rep) rep = 1;
      ++p_;
      // For X the count becomes the width: 3x is one descriptor three columns wide, while 3i4 is
      // three descriptors.
      out.push_back({'X', rep, 0});
      return static_cast<int>(out.size()) <= max_items;
    }
    if (c != 'I' && c != 'F' && c != 'E' && c != 'A') return false;
    ++p_;
    int w = 0, d = 0;
    if (!number(w) || w < 1 || w > max_width) return false;
    if (c == 'F' || c == 'E') {
      skip();
      if (peek() != '.') return false;
      ++p_;
      if (!number(d) || d > w) return false;
    }
    for (int r = 0; r < rep; ++r) {
      out.push_back({c, w, d});
      if (static_cast<int>(out.size()) > max_items) return false;
    }
    return true;
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

int Format::value_fields() const {
  // Repeats are already expanded here, so (a8,i4,10f6.0) counts 11.
  int n = 0;
  for (const auto& e : items)
    if (e.kind == 'I' || e.kind == 'F' || e.kind == 'E') ++n;
  return n;
}

std::optional<Format> parse_format(std::string_view text) {
  // A format text is often read from a fixed-length field: trailing blanks go.
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  Format f;
  Parser p(text);
  if (!p.parse(f.items)) return std::nullopt;
  return f;
}

bool read_record(const Format& f, std::string_view rec, std::vector<double>& values) {
  values.clear();
  // Columns are 1-based, as field_at expects. With (a8,i4,f6.1) the integer is read from columns 9
  // to 12 and the F field from 13 to 18.
  int col = 1;
  for (const auto& e : f.items) {
    if (e.kind == 'X' || e.kind == 'A') {
      col += e.w;
      continue;
    }
    const std::string_view fld = field_at(rec, col, e.w);
    col += e.w;
    double v = 0;
    if (e.kind == 'I') {
      long long iv;
      // On a failure, values still holds the fields read before the bad one.
      if (!read_i(fld, iv)) return false;
      v = static_cast<double>(iv);
    } else if (!read_f(fld, e.d, v)) {
      return false;
    }
    values.push_back(v);
  }
  return true;
}

std::string write_record(const Format& f, const std::vector<double>& values,
                         const std::vector<std::string>& texts) {
  std::string out;
  std::size_t vi = 0, ti = 0;
  for (const auto& e : f.items) {
    switch (e.kind) {
      case 'X':
        out.append(e.w, ' ');
        break;
      case 'A':
        if (ti >= texts.size()) return out;
        out += fa(texts[ti++], e.w);
        break;
      default:
        // The record ends at the first item that lacks its value, but what came before stays:
        // (i4,2x,i4) with one value gives six characters, the last two blank.
        if (vi >= values.size()) return out;
        if (e.kind == 'I') out += fi(nint(values[vi]), e.w);
        else if (e.kind == 'F') out += ff(values[vi], e.w, e.d);
        else out += fe(values[vi], e.w, e.d);
        ++vi;
    }
  }
  return out;
}

}  // namespace tobrik
