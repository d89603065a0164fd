// Start of a run: the collection files, the banner, the start-up questions
// with the data-file list (named or typed in), the run title, batch or
// interactive mode and, interactively, the command files.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tobrik {

// The names of the ten run-wide collection files, in channel order 30..39.
extern const std::array<const char*, 10> collection_names;
// The channel of collection file i (0..9, the order of collection_names).
int collection_unit(int i);

// The 20 lines of 34 characters of the program box (no indentation).
std::vector<std::string> program_box();

// Makes the settings of the run start, creates the ten collection files and
// shows the banner.
void begin_run();

// Asks the start-up questions. Returns with the list rewound on channel 9,
// runstate.nfiles = 0, the run title and the list name set and batchmode
// chosen; every other way out is a stop.
void startup_questions();

// Closes the ten collection files, deleting them.
void delete_collection_files();

}  // namespace tobrik
