// The option table of the report: a heading and 23 lines, each with the
// option's values in fixed columns and its label.
#pragma once

#include <string>
#include <vector>

#include "driver/state.h"

namespace tobrik {

// The 24 lines of the table (the blank line before line 20 included: 25
// records) for the options as they stand and their working copies.
std::vector<std::string> option_table_lines(const OptionCopies& o);

// Writes the table to the report (channel 11).
void write_option_table(const OptionCopies& o);

}  // namespace tobrik
