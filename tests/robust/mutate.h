// Deterministic damage to text files for the robustness tests: a fixed-seed
// generator picks one of the mutation kinds and applies it to a list of
// lines. Every mutant is reproducible from its seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tobrik::test {

// A last line without a newline is kept, and a final newline adds no empty line, so "a\nb" and
// "a\nb\n" give the same two lines. Carriage returns stay in the line.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) v.push_back(cur);
  return v;
}

inline std::string join_lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

// The order must match the table in mutation_name, and count must stay last because damage draws
// kinds below it.
enum class Mutation {
  flip_byte, digit_to_letter, truncate_line, delete_line, duplicate_line, huge_number,
  negative_number, swap_lines, crlf_mix, long_line, blank_line, empty_file, only_first_lines,
  count
};

inline const char* mutation_name(Mutation m) {
  static const char* names[] = {"flip_byte",       "digit_to_letter", "truncate_line",
                                "delete_line",     "duplicate_line",  "huge_number",
                                "negative_number", "swap_lines",      "crlf_mix",
                                "long_line",       "blank_line",      "empty_file",
                                "only_first_lines"};
  return names[static_cast<int>(m)];
}

// Choices go through one generator, so adding or reordering a draw changes the later damage for
// the same seed.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : g_(seed) {}

  // Returns 0 to n-1. For n of 1 or less it returns 0 without drawing, which also avoids a
  // remainder by zero.
  int pick(int n) { return n <= 1 ? 0 : static_cast<int>(g_() % static_cast<std::uint32_t>(n)); }

  // Applies kind m to v; returns the kind's name.
  const char* apply(std::vector<std::string>& v, Mutation m) {
    // An earlier mutation in the same damage call may have removed all lines, and the kinds below
    // need one to work on.
    if (v.empty() && m != Mutation::empty_file) v.push_back("");
    const int li = pick(static_cast<int>(v.size()));
    std::string& l = v[static_cast<std::size_t>(li)];
    switch (m) {
      case Mutation::flip_byte:
        // Flips a single bit, which can also change the line structure: '*' with bit 5 flipped is
        // a newline.
        if (!l.empty()) l[static_cast<std::size_t>(pick(static_cast<int>(l.size())))] ^=
            static_cast<char>(1 << pick(8));
        break;
      case Mutation::digit_to_letter: {
        std::vector<std::size_t> d;
        for (std::size_t i = 0; i < l.size(); ++i)
          if (l[i] >= '0' && l[i] <= '9') d.push_back(i);
        if (!d.empty()) l[d[static_cast<std::size_t>(pick(static_cast<int>(d.size())))]] =
            "OlIeEdDx"[pick(8)];
        break;
      }
      case Mutation::truncate_line: l.resize(static_cast<std::size_t>(pick(static_cast<int>(l.size()) + 1))); break;
      case Mutation::delete_line: v.erase(v.begin() + li); break;
      // Insertion may move the strings, so l must not be used after this or the other inserts and
      // erases.
      case Mutation::duplicate_line: v.insert(v.begin() + li, l); break;
      case Mutation::huge_number:
      case Mutation::negative_number: {
        // A run of digits (with its sign) replaced in place, field width kept.
        std::vector<std::size_t> d;
        for (std::size_t i = 0; i < l.size(); ++i)
          if (l[i] >= '0' && l[i] <= '9') d.push_back(i);
        if (d.empty()) break;
        // Starts from a random digit and widens to its whole run, so long numbers are hit more
        // often than short ones.
        std::size_t e = d[static_cast<std::size_t>(pick(static_cast<int>(d.size())))];
        std::size_t b = e;
        while (b > 0 && (std::isdigit(static_cast<unsigned char>(l[b - 1])) || l[b - 1] == '-')) --b;
        while (e + 1 < l.size() && std::isdigit(static_cast<unsigned char>(l[e + 1]))) ++e;
        const std::size_t w = e - b + 1;
        // A run of four becomes "9999" or "-999". A single digit becomes "-9", one character wider
        // than before.
        std::string r = m == Mutation::huge_number ? std::string(w, '9') : "-" + std::string(w > 1 ? w - 1 : 1, '9');
        if (m == Mutation::huge_number && pick(3) == 0) r = "99999999999999999999";  // widens the line
        l.replace(b, w, r);
        break;
      }
      // May pick the same line twice, which leaves the text unchanged.
      case Mutation::swap_lines: std::swap(l, v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))]); break;
      case Mutation::crlf_mix:
        for (auto& x : v)
          if (pick(2) == 0) x += "\r";
        break;
      case Mutation::long_line: l += std::string(static_cast<std::size_t>(200 + pick(20000)), "9 a"[pick(3)]); break;
      case Mutation::blank_line: v.insert(v.begin() + li, std::string(static_cast<std::size_t>(pick(90)), ' ')); break;
      case Mutation::empty_file: v.clear(); break;
      // Keeps at most three lines, possibly none.
      case Mutation::only_first_lines: v.resize(std::min<std::size_t>(v.size(), static_cast<std::size_t>(pick(4)))); break;
      case Mutation::count: break;
    }
    return mutation_name(m);
  }

  // One to three random mutations; their names joined for messages.
  std::string damage(std::vector<std::string>& v) {
    std::string what;
    const int k = 1 + pick(3);
    for (int i = 0; i < k; ++i) {
      const auto m = static_cast<Mutation>(pick(static_cast<int>(Mutation::count)));
      // Each mutation works on the result of the one before, and a kind may repeat; the message
      // reads like "flip_byte+delete_line".
      what += std::string(i ? "+" : "") + apply(v, m);
    }
    return what;
  }

 private:
  std::mt19937 g_;
};

}  // namespace tobrik::test
