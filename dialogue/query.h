// The option questions of the run-time menu: each asks for its option's
// value and, by the answer, its parameters and plot switches, checks every
// answer and stores it in `icommands` (the mask of option 15 in
// `commands.mask`).
//
// Answers: "/" stops the program (blank stop text) at the questions that take
// it, "h" or "H" prints the option's help and asks again, an answer beginning
// with a blank takes the default shown in angle brackets, and an answer that
// cannot be read or lies outside the range is asked again without a message.
#pragma once

#include <string>
#include <vector>

namespace tobrik {

// Asks the questions of option n (1..20) and stores the answers. A number
// below 1 counts as 1; a number above 20 asks the question of option 1 and
// stores its answer nowhere (no cell of the table, not `ipass`).
void query(int n);

// The detrending questions: option 4 (first detrending) and option 5 (second
// detrending, or the curve of regional curve standardization while (4,1) is
// -2). query(4) and query(5) call them after the common heading. When option
// 4 becomes -2, option 5 takes the curve defaults -6 and 10; when it leaves
// -2, option 5 (all three cells) gets back what it held before.
void detrend_questions(int n);

// The prompt texts of the questions as the system words them, for checks
// against the design documents.
std::vector<std::string> query_fixed_texts();

}  // namespace tobrik
