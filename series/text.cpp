/*
 * Measures blank-padded text fields and edits them in place, each edit keeping the string's size,
 * since callers address the fields by column.
 */
#include "series/text.h"

#include <algorithm>

namespace tobrik {

void blank(std::string& text) { std::fill(text.begin(), text.end(), ' '); }

int csr(std::string_view text, int mode) {
  const int n = static_cast<int>(text.size());
  if (mode == 2) {
    for (int i = n; i >= 1; --i)
      if (text[i - 1] != ' ') return i;
    return 0;
  }
  for (int i = 1; i <= n; ++i) {
    const char c = text[i - 1];
    // The count excludes the character that stops the scan: "AB.C" gives 2 in mode 3 but 4 in mode
    // 1.
    if (c == ' ' || (mode == 3 && c == '.')) return i - 1;
  }
  return n;
}

void stringclean(std::string& text, int n) {
  n = std::min<int>(n, static_cast<int>(text.size()));
  if (n <= 1) return;
  // out never passes i, so no character is overwritten before it is read; "A B C" with n = 4
  // becomes "AB  C".
  int out = 0;
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') text[out++] = text[i];
  for (int i = out; i < n; ++i) text[i] = ' ';
}

int blank_controls(std::string& text) {
  int found = 0;
  for (char& c : text) {
    if (is_control(c)) {
      c = ' ';
      ++found;
    }
  }
  return found;
}

std::string blank_name_controls(std::string& name, std::size_t line) {
  // Blanking comes first, so the note quotes the cleaned name.
  const int found = blank_controls(name);
  if (found == 0) return "";
  return "*** series " + trimmed(name) + ", line " + std::to_string(line) +
         (found == 1 ? ": a control character in the name field: read as a blank"
                     : ": " + std::to_string(found) + " control characters in the name field: read as blanks");
}

void lalign(std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos || first == 0) return;
  // Taken before the erase shortens text, so resize can restore the field width.
  const std::size_t len = text.size();
  text.erase(0, first);
  text.resize(len, ' ');
}

}  // namespace tobrik
