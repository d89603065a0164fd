// Integer fields of typed answers and written option values.
#pragma once

#include <string>
#include <string_view>

namespace tobrik {

// Prepares a typed answer: moves it to the left edge of its field and builds
// the read form "(iN)" whose width N is the number of non-blank characters,
// followed by blanks to 20 characters.
void intfrm(std::string& text, std::string& form);

// The narrowest integer write form "(i1)".."(i7)" that holds value, padded to
// 20 characters; 20 blanks when the value has no form (below -999999 or
// above 999999).
void intfrm1(int value, std::string& form);

// Reads one integer from text with a form made by intfrm: the first N
// characters, blanks ignored. False for the width-0 form, an unreadable
// field or a value beyond 32 bits.
bool read_intform(std::string_view text, std::string_view form, int& value);

// intfrm and read_intform in one step on a copy of the answer.
bool read_answer_int(std::string_view answer, int& value);

// The value as written with its intfrm1 form: digits and sign with no
// blanks in front. Values without a form are written in full.
std::string int_text(long long value);

}  // namespace tobrik
