// The run-time menu: the 20 run options with their values and labels; the
// user picks options by number until <ret>.
#pragma once

#include <string>
#include <vector>

namespace tobrik {

// menu(): writes the menu defaults into `icommands` and `commands.mask`
// (the cells (2,2), (15,1) and (20,5) keep their values), shows the menu and
// asks for option numbers; each number 1..20 runs that option's questions
// (query) and the menu is shown again. Returns on <ret>, on an answer
// beginning with a blank, or on 0. "/" stops the program (blank stop text).
void menu();

// The menu as it stands: the empty line, title, column heads and the 23
// option lines (without the closing prompt).
std::vector<std::string> menu_lines();

// The menu's own fixed texts, for checks against the design documents.
std::vector<std::string> menu_fixed_texts();

}  // namespace tobrik
