// Small console and text helpers around files: a pager over an open text
// file, a file-name question that opens the file, a tab-separated heading,
// and the names formed from a data file's name.
#pragma once

#include <string>
#include <string_view>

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

// The base name of a data file: its name up to the last non-blank
// character, less a final lower-case ".txt". The per-file output names are
// the base name and a suffix, so they sit in the data file's folder.
std::string base_name(std::string_view fname);

// The site of the chronology records: the first six characters of `name`
// without its folder (what follows the last '/'), fewer when it is shorter,
// so that the files of one folder keep their own site names.
std::string site_name(std::string_view name);

// The data-file list: one name a line, the first 60 characters of its line.
// The list ends at the end of its file, at a line whose first five columns
// are blank, or after maxnames names. The count at start-up, the command
// files and the data-file loop take the same names: `ends_list` is true for
// the line that ends the list when `names_before` names came before it.
inline constexpr int list_name_width = 60;
bool ends_list(std::string_view line, int names_before);

}  // namespace tobrik
