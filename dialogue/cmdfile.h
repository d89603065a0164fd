// Command files ("log files"): one per data file, the data file's settings
// of every run option. Written by `mlf` in interactive runs, read back by
// `batch` for every data file in every run.
//
// Layout: line 1 is the header "data file #" with the running number in
// columns 12-14, "  --  " and the 60-character data file name in 21-80.
// Lines 2 to 24 hold option line codes 1 to 23: the values of the line, each
// in its narrowest form from its field's first column, and the option label
// from column 20 (69 columns in all). Between two values stands at least one
// blank: a value that fills its field moves the next value (and, past column
// 18, the label) to the right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "blocks.h"

namespace tobrik {

// The command file name of a data file: the name up to its last non-blank
// character, less a final lower-case ".txt", followed by "_log.txt". Never
// cut to a field width. The run driver opens the command file by this name.
std::string logname(std::string_view name);

// mlf(): reads the data-file list on channel logunits.lulist (rewound first)
// up to its end or the first line whose columns 1 to 10 are blank, and
// writes one command file per name. The menu runs for every data file when
// `commands.samecmd` is "n" or "N", else once for the first. Each command
// file is created only after its menu has returned, so "/" in the menu never
// empties an existing file. A name whose command file would replace the list
// file or a data file of the list gets a "***" message and no command file.
// A command file that cannot be created stops the program with a message.
// The caller rewinds the list afterwards.
void mlf();

// wlf(options, mask, channel): writes command file lines 2 to 24 of the
// option table and the 8-character site-tree-core mask to the open channel.
void wlf(const OptionTable& options, const std::string& mask, int channel);

// The command file line (2..24) of option line code `line` (1..23), without
// its line end.
std::string command_line(int line, const OptionTable& options, const std::string& mask);

// batch(ierr, count, name): reads the command file open on channel
// logunits.lulog from its start into `icommands` rows 1..20 and
// `commands.mask`, echoing every line on the console. ierr is 0 when the
// whole file was read; otherwise the option number (1..20) of the line that
// failed (1 when the file ends before its first option line), after the
// "***" error or end-of-file message. count (the data files taken up so far)
// is not used. name is the current data file name (60 characters; the echo
// of the header shows its first 40). An inadmissible median or lowess width
// stops the program with its own message.
void batch(int& ierr, int count, std::string_view name);

// The fixed console texts of the writer and the reader, for checks against
// the design documents.
std::vector<std::string> cmdfile_fixed_texts();

}  // namespace tobrik
