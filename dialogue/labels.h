// Option labels: the 50-character "!" description of an option line that the
// menu, the command files and the report's option table show beside the
// option's numbers.
#pragma once

#include <string>

#include "blocks.h"

namespace tobrik {

inline constexpr int label_len = 50;

// Line codes: 1..20 are the menu options [1]..[20]; 21, 22 and 23 the three
// sub-lines of option [20] (running mean window, percent growth change,
// standard error threshold).
inline constexpr int n_label_lines = 23;

// gmh(line, value, label): label becomes the label of option line `line`
// chosen by the key `value`, cut or padded to the field's length (callers
// pass a 50-character field). A key without a label leaves the field blank.
void gmh(int line, int value, std::string& label);

// The key that every caller forms from the option table for a line code:
// (3,1) negated when (3,2) is set, (9,1) negated when (9,3) is set, the
// pooled-order and mean-chronology codes, and so on.
int label_key(int line, const OptionTable& t);

// The label of line `line` as shown with the values of t: gmh with
// label_key, then the prefix "1st-" (line 4) or "2nd-"/"rcs-" (line 5,
// "rcs-" while (4,1) is -2) over label positions 2 to 5. 50 characters.
std::string option_label(int line, const OptionTable& t);

// The label texts as held in the table, in table order (for checks against
// the wording of the design documents).
struct LabelRule {
  int line;
  int lo, hi;        // keys lo..hi select the text
  const char* text;  // may exceed 50 characters; gmh cuts it
};
extern const LabelRule label_rules[];
extern const int n_label_rules;

}  // namespace tobrik
