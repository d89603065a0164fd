// Text helpers on fixed-length texts. A text is a blank-padded character
// field whose length is its std::string size; positions count from 1.
// "Blank" is the space character only (a tab or a zero byte is ordinary).
#pragma once

#include <string>
#include <string_view>

namespace tobrik {

// Sets every position of text to a blank.
void blank(std::string& text);

// Measures text:
//   mode 1: the number of characters before the first blank (the whole
//           length when there is none);
//   mode 2: the position of the last non-blank character (0 when all blank);
//   mode 3: the number of characters before the first blank or point.
// Any other mode acts as 1.
int csr(std::string_view text, int mode);
inline void csr(std::string_view text, int& pos, int mode) { pos = csr(text, mode); }

// Removes every blank from the first n positions of text in place; the
// non-blank characters close up at the front and the freed positions up to n
// become blanks. Positions after n are not touched.
void stringclean(std::string& text, int n);

// Left-justifies text: the first non-blank character moves to position 1,
// the rest follows, and the freed positions at the end become blanks.
void lalign(std::string& text);

// A control character: codes below 32, and DEL.
inline bool is_control(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  return u < 0x20 || u == 0x7f;
}

// Sets every control character of text to a blank and returns how many
// there were. A name never holds one.
int blank_controls(std::string& text);

// Blanks the control characters of a series name read from record `line`
// and returns the reading note that says so ("" when there were none).
std::string blank_name_controls(std::string& name, std::size_t line);

// The text up to its last non-blank character (csr mode 2).
inline std::string trimmed(std::string_view text) {
  return std::string(text.substr(0, static_cast<std::size_t>(csr(text, 2))));
}

}  // namespace tobrik
