// Help texts and start-up information pages. They only print (and wait for
// RETURN where a text has pages); they change no state.
#pragma once

#include <string>
#include <vector>

namespace tobrik {

// The help text of option question n; every number but 2..20 prints the
// text of option 1. Option 4 has seven pages, each ended by
// "Hit Return to Continue" and a wait for RETURN.
void helpq(int n);

// Start-up information: 1 the welcome page, 2 the output file names (two
// pages with a wait between), 3 the command and batch detail files; any other
// code prints the welcome page.
void info(int code);

// Help of a start-up question: 2 data-file list, 3 run title, 4 batch mode,
// 5 same commands for all data files, 6 continue after the command files,
// 8 pith offset file of regional curve standardization. Other codes print
// nothing.
void helpm(int code);

// The lines of these texts that are the system's fixed wording (the rest is
// explanatory prose), for checks against the design documents.
std::vector<std::string> help_fixed_texts();

}  // namespace tobrik
