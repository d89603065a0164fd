// Small console and text helpers around files: a pager over an open text
// file, a file-name question that opens the file, and a tab-separated heading.
#pragma once

#include <string>

namespace tobrik {

// Pages through the text file open for reading on `unit`, five lines at a
// time, 80 characters a line, with line numbers; the file is rewound on entry
// and again before return.
void snoop(int unit);

// Asks for a file name (" file name (/ to exit)") and opens it on `unit`
// with the status letter o(ld), n(ew), u(nknown) or s(cratch). The name is
// returned in `name` (cut to its length). "/" stops the program; a file that
// cannot be opened asks again; a bad status letter stops after RETURN.
void openit(std::string& name, char status, int unit);

// Fills text with the tab-separated heading of the chronology columns,
// blank-padded to the text's length.
void header(std::string& text);

}  // namespace tobrik
