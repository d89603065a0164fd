// Single damages of one line of a Tucson ring-width file, as editors,
// spreadsheets, copy and paste and cut transfers make them, and the plain
// reading of a well-formed file that the damaged copies are held against.
//
// A damage is made on a window of a published file (the series before the
// one damaged, that series and the one after, with the file's header lines
// when the window starts the file) at one line of the damaged series: its
// first, second, middle, last but one or last line, or the only line of a
// one-line series made from its last line. Every choice a damage makes
// (column, character, value) comes from a generator seeded with the case's
// own key, so every case repeats by itself.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tobrik::test {

// ------------------------------------------------------------ plain reading

// A well-formed Tucson ring-width file in layout A, read with nothing but
// its columns: field i of a line is the year on the line plus i (a first
// line's fields end where the series' second line begins); 999 ends a
// series in hundredths, -9999 one in thousandths.
struct PlainSeries {
  std::string name;  // columns 1-8 of its first line
  int first = 0;
  std::vector<float> v;
  std::vector<std::size_t> from;   // the line (0-based) each value stands on
  std::vector<std::size_t> lines;  // its lines
};

inline std::vector<PlainSeries> plain_read(const std::vector<std::string>& lines) {
  std::vector<PlainSeries> out;
  PlainSeries cur;
  std::vector<long> w;
  std::size_t first_line_values = 0;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    std::string l = lines[at];
    if (!l.empty() && l.back() == '\r') l.pop_back();
    l.resize(80, ' ');
    const std::string y = l.substr(8, 4);
    if (y.find_first_not_of(' ') == std::string::npos ||
        y.find_first_not_of(" -0123456789") != std::string::npos)
      continue;  // a header or blank line
    if (cur.lines.empty()) {
      cur = PlainSeries{l.substr(0, 8), std::atoi(y.c_str()), {}, {}, {}};
      w.clear();
    }
    cur.lines.push_back(at);
    if (cur.lines.size() == 2) cur.first = std::atoi(y.c_str()) - static_cast<int>(first_line_values);
    for (int i = 0; i < 10; ++i) {
      const std::string f = l.substr(12 + 6 * static_cast<std::size_t>(i), 6);
      const long x = std::atol(f.c_str());
      if (x == 999 || x == -9999) {
        for (long v : w) cur.v.push_back(x == 999 ? static_cast<float>(v) / 100.0f
                                                   : static_cast<float>(v) / 1000.0f);
        out.push_back(cur);
        cur = PlainSeries{};
        break;
      }
      if (f.find_first_not_of(' ') == std::string::npos) break;
      w.push_back(x);
      cur.from.push_back(at);
    }
    if (cur.lines.size() == 1) first_line_values = w.size();
  }
  return out;
}

// ------------------------------------------------------------------ damages

// One damaged copy and what the reading of it may and must do.
struct Damage {
  std::string kind;   // what was done to the line
  std::string where;  // the file, series, line and the case's seed
  std::string text;   // the damaged window as a file
  std::string base;   // the undamaged window as a file
  std::size_t base_to = 0;  // when not 0: the undamaged window's lines before this one
  std::vector<PlainSeries> want;  // the series of the undamaged window
  std::size_t series = 0;         // the damaged series (index into want)
  std::vector<std::size_t> damaged;  // window lines whose values may be missing or moved
  bool is_damaged(std::size_t line) const {
    return std::find(damaged.begin(), damaged.end(), line) != damaged.end();
  }
  bool any_value = false;         // the damaged line's values may change (digits changed)
  bool may_vanish = false;        // the damaged series may be lost (its only line damaged)
  bool name_free = false;         // its name may change (its only line's name damaged)
  int notes_min = 1, notes_max = 1;  // the notes the damage adds
  // The records of the damaged file the damage touches (1-based, as the
  // reader counts records: a line ends at LF, CRLF or a lone CR); a
  // deleted line touches the record now at its place.
  std::size_t rec_from = 0, rec_to = 0;
};

// The number of records a line holds (it is followed by an LF).
inline std::size_t records_in(const std::string& body) {
  std::size_t n = 1;
  for (std::size_t i = 0; i < body.size(); ++i)
    if (body[i] == '\n' || (body[i] == '\r' && i + 1 < body.size() && body[i + 1] != '\n')) ++n;
  return n;
}

enum class Role { first, second, middle, penult, last, single };

inline const char* role_name(Role r) {
  static const char* names[] = {"first", "second", "middle", "last but one", "last", "only"};
  return names[static_cast<int>(r)];
}

// The lines of a window with the damaged line's index, and the damage made
// on them: each output line is marked as the damage's or not.
struct Edit {
  std::vector<std::string> out;
  std::vector<bool> mark;  // the line belongs to the damage
  std::size_t anchor = 0;  // index in `out` of the damage's place (deletions)
  bool deleted = false;
};

struct DamageKind {
  const char* name;
  // Applies the damage to line t; false when the kind does not apply there.
  std::function<bool(Edit&, std::size_t t, Role, std::mt19937&, Damage&,
                     const std::vector<std::string>& window)>
      make;
};

inline int pick(std::mt19937& g, int lo, int hi) {  // lo..hi
  return hi <= lo ? lo : lo + static_cast<int>(g() % static_cast<unsigned>(hi - lo + 1));
}

// The value fields of a line: their first columns (0-based) and contents.
inline std::vector<std::size_t> value_fields(const std::string& l, bool with_marker) {
  std::vector<std::size_t> f;
  for (std::size_t c = 12; c + 6 <= l.size() && c < 72; c += 6) {
    const std::string s = l.substr(c, 6);
    if (s.find_first_not_of(' ') == std::string::npos) break;
    const long x = std::atol(s.c_str());
    if (!with_marker && (x == 999 || x == -9999)) break;
    f.push_back(c);
  }
  return f;
}

// The length of a line without its trailing blanks: damage among blanks
// that follow the last field changes nothing.
inline int text_end(const std::string& l) { return static_cast<int>(l.find_last_not_of(' ') + 1); }

// Whether two lines carry the same name and year as a plain reading takes
// them (a blank lost between them changes neither).
inline bool same_head(const std::string& a, const std::string& b) {
  auto name = [](const std::string& l) {
    std::string n = l.substr(0, std::min<std::size_t>(8, l.size()));
    return n.substr(0, n.find_last_not_of(' ') + 1);
  };
  auto year = [](const std::string& l) { return l.size() < 9 ? -99999 : std::atoi(l.substr(8, 4).c_str()); };
  return name(a) == name(b) && year(a) == year(b);
}

inline bool has_marker(const std::string& l) {
  for (std::size_t c = 12; c + 6 <= l.size() && c < 72; c += 6) {
    const long x = std::atol(l.substr(c, 6).c_str());
    if (x == 999 || x == -9999) return true;
  }
  return false;
}

// A line with one digit of its year (columns 9-12) changed.
inline std::string mistype_year(std::string l, std::mt19937& g) {
  std::vector<std::size_t> digits;
  for (std::size_t i = 8; i < 12; ++i)
    if (std::isdigit(static_cast<unsigned char>(l[i]))) digits.push_back(i);
  const std::size_t at = digits[static_cast<std::size_t>(pick(g, 0, static_cast<int>(digits.size()) - 1))];
  l[at] = static_cast<char>('0' + (l[at] - '0' + pick(g, 1, 9)) % 10);
  return l;
}

// Every kind of damage of one line.
inline const std::vector<DamageKind>& damage_kinds() {
  using W = const std::vector<std::string>;
  auto replace_line = [](Edit& e, std::size_t t, const std::string& s) {
    e.out[t] = s;
    e.mark[t] = true;
  };
  auto insert_after = [](Edit& e, std::size_t t, const std::string& s) {
    e.out.insert(e.out.begin() + static_cast<std::ptrdiff_t>(t + 1), s);
    e.mark.insert(e.mark.begin() + static_cast<std::ptrdiff_t>(t + 1), true);
  };
  // The damaged line's values may be lost or stand elsewhere in its decade.
  auto loses = [](Damage& d, std::size_t t) { d.damaged.push_back(t); };
  // A one-line series whose only line is damaged may be lost, and a damage
  // that leaves a line well formed cannot be seen.
  auto only_line = [](Damage& d, Role r) {
    if (r != Role::single) return;
    d.may_vanish = true;
    d.name_free = true;
    d.notes_min = 0;
  };
  // Line t becomes l: its values may be lost, and where it is a one-line
  // series' only line, so may the series.
  auto damage_line = [=](Edit& e, std::size_t t, Role r, Damage& d, const std::string& l) {
    replace_line(e, t, l);
    loses(d, t);
    only_line(d, r);
  };
  // Line t becomes l, whose columns after a character moved: what it then
  // reads is what it holds; among the values it may not show.
  auto columns_moved = [=](Edit& e, std::size_t t, Role r, Damage& d, W& w, const std::string& l) {
    damage_line(e, t, r, d, l);
    d.any_value = true;
    if (same_head(l, w[t])) d.notes_min = 0;
  };
  static const std::vector<DamageKind> kinds = {
      {"line deleted",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W&) {
         e.out.erase(e.out.begin() + static_cast<std::ptrdiff_t>(t));
         e.mark.erase(e.mark.begin() + static_cast<std::ptrdiff_t>(t));
         e.deleted = true;
         e.anchor = t;
         loses(d, t);
         // A series that begins a decade later, or is not there, is as
         // well formed as the original.
         if (r == Role::first || r == Role::single) d.notes_min = d.notes_max = 0;
         if (r == Role::single) d.may_vanish = true;
         return true;
       }},
      {"line repeated",
       [=](Edit& e, std::size_t t, Role, std::mt19937&, Damage&, W& w) {
         insert_after(e, t, w[t]);
         return true;
       }},
      {"line repeated with one value changed",
       [=](Edit& e, std::size_t t, Role, std::mt19937& g, Damage&, W& w) {
         const auto f = value_fields(w[t], false);
         if (f.empty()) return false;
         std::string l = w[t];
         const std::size_t c = f[static_cast<std::size_t>(pick(g, 0, static_cast<int>(f.size()) - 1))];
         const long x = std::atol(l.substr(c, 6).c_str()) + 7;
         std::string s = std::to_string(x);
         l.replace(c, 6, std::string(6 - std::min<std::size_t>(6, s.size()), ' ') + s);
         insert_after(e, t, l);
         return true;
       }},
      {"line of the next series pasted after it",
       [=](Edit& e, std::size_t t, Role, std::mt19937&, Damage& d, W& w) {
         // The next series' line of the same decade (the one before when
         // there is no next), else its line nearest in years.
         const std::size_t other = d.series + 1 < d.want.size() ? d.series + 1
                                   : d.series > 0               ? d.series - 1
                                                                : d.want.size();
         if (other >= d.want.size()) return false;
         const int year = std::atoi(w[t].substr(8, 4).c_str());
         std::size_t best = d.want[other].lines.front();
         for (std::size_t i : d.want[other].lines) {
           const int y = std::atoi(w[i].substr(8, 4).c_str());
           if (std::abs(y / 10 - year / 10) < std::abs(std::atoi(w[best].substr(8, 4).c_str()) / 10 - year / 10))
             best = i;
         }
         insert_after(e, t, w[best]);
         return true;
       }},
      {"shifted one column left",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         damage_line(e, t, r, d, w[t].substr(1));
         return true;
       }},
      {"shifted one column right",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         damage_line(e, t, r, d, " " + w[t]);
         return true;
       }},
      {"CR before the year",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         damage_line(e, t, r, d, w[t].substr(0, 8) + "\r" + w[t].substr(8));
         return true;
       }},
      {"CR among the values",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         if (text_end(w[t]) < 14) return false;
         const std::size_t at = static_cast<std::size_t>(pick(g, 12, text_end(w[t]) - 1));
         damage_line(e, t, r, d, w[t].substr(0, at) + "\r" + w[t].substr(at));
         return true;
       }},
      {"line broken in two",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         const std::size_t at = static_cast<std::size_t>(pick(g, 1, text_end(w[t]) - 1));
         damage_line(e, t, r, d, w[t].substr(0, at) + "\n" + w[t].substr(at));
         return true;
       }},
      {"TAB for the blanks before the year",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         const std::string name = w[t].substr(0, w[t].find_last_not_of(' ', 7) + 1);
         damage_line(e, t, r, d, name + "\t" + w[t].substr(8));
         return true;
       }},
      {"DEL between name and year",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         std::string l = w[t];
         if (l[7] == ' ') l[7] = '\x7f';
         else l.insert(8, "\x7f");
         damage_line(e, t, r, d, l);
         return true;
       }},
      {"TAB in a value field",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         const auto f = value_fields(w[t], true);
         std::vector<std::size_t> with_blank;
         for (std::size_t c : f)
           if (w[t][c] == ' ') with_blank.push_back(c);
         if (with_blank.empty()) return false;
         std::string l = w[t];
         l[with_blank[static_cast<std::size_t>(pick(g, 0, static_cast<int>(with_blank.size()) - 1))]] = '\t';
         damage_line(e, t, r, d, l);
         return true;
       }},
      {"line cut short",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         if (text_end(w[t]) < 15) return false;
         replace_line(e, t, w[t].substr(0, static_cast<std::size_t>(pick(g, 13, text_end(w[t]) - 1))));
         loses(d, t);
         d.any_value = true;  // the digits of the field it cuts
         only_line(d, r);
         return true;
       }},
      {"the file ends inside the line",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         // The units of a series cut before its end marker come from the
         // markers before it.
         if ((r != Role::middle && r != Role::last) || text_end(w[t]) < 15 || d.series == 0) return false;
         replace_line(e, t, w[t].substr(0, static_cast<std::size_t>(pick(g, 13, text_end(w[t]) - 1))));
         e.out.resize(t + 1);
         e.mark.resize(t + 1);
         // What the cut file holds: the series before, and the damaged one
         // up to the line before the cut one (that line's values free).
         d.want.resize(d.series + 1);
         d.base_to = d.want[d.series].lines.back() + 1;  // the series after it are not read
         PlainSeries& p = d.want[d.series];
         std::size_t keep = 0;
         while (keep < p.from.size() && p.from[keep] <= t) ++keep;
         p.v.resize(keep);
         p.from.resize(keep);
         loses(d, t);
         return true;
       }},
      {"a character doubled",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         const std::size_t at = static_cast<std::size_t>(pick(g, 0, text_end(w[t]) - 1));
         std::string l = w[t];
         l.insert(at, 1, l[at]);
         columns_moved(e, t, r, d, w, l);
         return true;
       }},
      {"a character lost",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         const std::size_t at = static_cast<std::size_t>(pick(g, 0, text_end(w[t]) - 1));
         std::string l = w[t];
         l.erase(at, 1);
         columns_moved(e, t, r, d, w, l);
         return true;
       }},
      {"name in lower case",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         std::string l = w[t];
         bool changed = false;
         for (std::size_t i = 0; i < 8 && i < l.size(); ++i)
           if (std::isupper(static_cast<unsigned char>(l[i]))) {
             l[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(l[i])));
             changed = true;
           }
         if (!changed) return false;
         replace_line(e, t, l);
         only_line(d, r);
         return true;
       }},
      {"name mistyped",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         std::string l = w[t];
         const int last = static_cast<int>(l.find_last_not_of(' ', 7));
         const std::size_t at = static_cast<std::size_t>(pick(g, 0, last));
         const char c = l[at];
         l[at] = std::isdigit(static_cast<unsigned char>(c)) ? static_cast<char>('0' + (c - '0' + pick(g, 1, 9)) % 10)
                 : std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>('A' + (c - 'A' + pick(g, 1, 25)) % 26)
                 : std::islower(static_cast<unsigned char>(c)) ? static_cast<char>('a' + (c - 'a' + pick(g, 1, 25)) % 26)
                                                               : 'X';
         replace_line(e, t, l);
         only_line(d, r);
         return true;
       }},
      {"year mistyped",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         replace_line(e, t, mistype_year(w[t], g));
         loses(d, t);
         only_line(d, r);
         return true;
       }},
      {"name and year mistyped",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         std::string l = mistype_year(w[t], g);
         const std::size_t at = static_cast<std::size_t>(pick(g, 0, static_cast<int>(l.find_last_not_of(' ', 7))));
         l[at] = l[at] == 'Q' ? 'R' : 'Q';
         replace_line(e, t, l);
         loses(d, t);
         only_line(d, r);
         return true;
       }},
      {"end marker written among the values",
       [=](Edit& e, std::size_t t, Role, std::mt19937& g, Damage& d, W& w) {
         const auto f = value_fields(w[t], false);
         if (f.empty() || has_marker(w[t])) return false;
         std::string l = w[t];
         l.replace(f[static_cast<std::size_t>(pick(g, 0, static_cast<int>(f.size()) - 1))], 6,
                   pick(g, 0, 1) == 0 ? "   999" : " -9999");
         replace_line(e, t, l);
         loses(d, t);
         return true;
       }},
      {"end marker removed",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         if (!has_marker(w[t])) return false;
         const auto f = value_fields(w[t], true);
         std::string l = w[t].substr(0, f.back());
         replace_line(e, t, l);
         only_line(d, r);
         return true;
       }},
      {"blank field among the values",
       [=](Edit& e, std::size_t t, Role r, std::mt19937& g, Damage& d, W& w) {
         const auto f = value_fields(w[t], false);
         if (f.size() < 2) return false;
         std::string l = w[t];
         // A field before the line's last one, so the line keeps its length.
         l.replace(f[static_cast<std::size_t>(pick(g, 0, static_cast<int>(f.size()) - 2))], 6, "      ");
         damage_line(e, t, r, d, l);
         return true;
       }},
      {"lines swapped with the next",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W&) {
         if (r == Role::last || r == Role::single) return false;
         std::swap(e.out[t], e.out[t + 1]);
         e.mark[t] = e.mark[t + 1] = true;
         loses(d, t);
         loses(d, t + 1);
         return true;
       }},
      {"blank line after it",
       [=](Edit& e, std::size_t t, Role, std::mt19937&, Damage& d, W&) {
         insert_after(e, t, "");
         d.notes_min = d.notes_max = 0;
         return true;
       }},
      {"text line after it",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage&, W&) {
         // Between series a text line is a title line, as documented.
         if (r == Role::last || r == Role::single) return false;
         insert_after(e, t, "  checked against the cores, 12 March");
         return true;
       }},
      {"CRLF line end",
       [=](Edit& e, std::size_t t, Role, std::mt19937&, Damage& d, W& w) {
         replace_line(e, t, w[t] + "\r");
         d.notes_min = d.notes_max = 0;
         return true;
       }},
      {"tag in columns 75-77",
       [=](Edit& e, std::size_t t, Role, std::mt19937&, Damage& d, W& w) {
         std::string l = w[t];
         l.resize(74, ' ');
         replace_line(e, t, l + "TAG");
         d.notes_min = d.notes_max = 0;
         return true;
       }},
      {"characters after the last field",
       [=](Edit& e, std::size_t t, Role r, std::mt19937&, Damage& d, W& w) {
         replace_line(e, t, w[t].substr(0, static_cast<std::size_t>(text_end(w[t]))) + "xy");
         // Past column 72 nothing is read.
         if (text_end(w[t]) >= 72) {
           d.notes_min = d.notes_max = 0;
         } else {
           loses(d, t);
           only_line(d, r);
         }
         return true;
       }},
  };
  return kinds;
}

// Every damage of every kind at every role in the series `s` of `full` (the
// file's lines, line ends removed; `whole` its plain reading); `file` names
// it in the cases.
inline std::vector<Damage> damages_of(const std::string& file, const std::vector<std::string>& full,
                                      const std::vector<PlainSeries>& whole, std::size_t s) {
  std::vector<Damage> all;
  if (s >= whole.size()) return all;
  const std::size_t from = s <= 1 ? 0 : whole[s - 1].lines.front();
  const std::size_t to = s + 2 >= whole.size() ? full.size() : whole[s + 1].lines.back() + 1;
  for (Role role : {Role::first, Role::second, Role::middle, Role::penult, Role::last, Role::single}) {
    std::vector<std::string> w(full.begin() + static_cast<std::ptrdiff_t>(from),
                               full.begin() + static_cast<std::ptrdiff_t>(to));
    const std::vector<std::size_t>& L = whole[s].lines;
    std::size_t t = 0;
    switch (role) {
      case Role::first: t = L.front(); break;
      case Role::second: t = L[1]; break;
      case Role::middle: t = L[L.size() / 2]; break;
      case Role::penult: t = L[L.size() - 2]; break;
      case Role::last:
      case Role::single: t = L.back(); break;
    }
    t -= from;
    if (role == Role::single) {
      // The series' last line alone: a series of one line.
      if (value_fields(w[t], false).empty()) continue;
      w.erase(w.begin() + static_cast<std::ptrdiff_t>(L.front() - from),
              w.begin() + static_cast<std::ptrdiff_t>(t));
      t = L.front() - from;
    }
    const std::vector<PlainSeries> want = plain_read(w);
    std::size_t series = 0;
    while (series < want.size() &&
           std::find(want[series].lines.begin(), want[series].lines.end(), t) == want[series].lines.end())
      ++series;
    const auto& kinds = damage_kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      // The case's own seed: file, series, role and kind.
      std::uint32_t seed = 2166136261u;
      for (char c : file + "/" + std::to_string(s) + "/" + std::to_string(static_cast<int>(role)) + "/" +
                        std::to_string(k))
        seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
      std::mt19937 g(seed);
      Damage d;
      d.want = want;
      for (const auto& l : w) d.base += l + "\n";
      d.series = series;
      Edit e{w, std::vector<bool>(w.size(), false), 0, false};
      if (!kinds[k].make(e, t, role, g, d, w)) continue;
      if (d.base_to != 0) {
        d.base.clear();
        for (std::size_t i = 0; i < d.base_to; ++i) d.base += w[i] + "\n";
      }
      d.kind = kinds[k].name;
      d.where = file + ", series " + std::to_string(s + 1) + " " + want[series].name + ", its " +
                role_name(role) + " line (line " + std::to_string(t + 1) + " of the window), seed " +
                std::to_string(seed);
      // A series that lost its end marker shows it at the next line.
      const bool end = role == Role::last || role == Role::single;
      std::size_t rec = 1;
      bool after = false;  // the damage's last line is behind
      for (std::size_t i = 0; i < e.out.size(); ++i) {
        const std::size_t n = records_in(e.out[i]);
        if (e.mark[i] || (e.deleted && i == e.anchor)) {
          if (d.rec_from == 0) d.rec_from = rec;
          d.rec_to = rec + n - 1;
          after = end;
        } else if (after && e.out[i].find_first_not_of(' ') != std::string::npos) {
          d.rec_to = rec;
          after = false;
        }
        rec += n;
        d.text += e.out[i] + "\n";
      }
      if (d.rec_from == 0) d.rec_from = d.rec_to = rec;  // past the last record
      if (after) ++d.rec_to;
      all.push_back(std::move(d));
    }
  }
  return all;
}

}  // namespace tobrik::test
