// The spectra page: the power spectra of the std, res and tob chronologies
// on one frame, log10 power when every value is positive. It has no style
// options: its menu offers save, continue and replot, and a save writes the
// page and a table of the plotted values into the two files its caller
// names (those of the data file in hand, so that no data file's save
// replaces another's).
#pragma once

#include <string>
#include <string_view>

namespace tobrik {

// Draws the nf rows of tab (column-major, leading dimension ld): column 1
// the frequencies, columns 2..ncol the spectra named name1..name3, as log10
// when logf is not 0. A column holding only the missing code is not drawn
// and takes no part in the limits; in the table its fields hold the missing
// code. A save writes the page into ps_name and the table into table_name,
// each replaced whole, without a question. Returns when the user continues.
void plt6(int ld, int ncol, int nf, const float* tab, int logf, std::string_view name1,
          std::string_view name2, std::string_view name3, const std::string& ps_name,
          const std::string& table_name);

}  // namespace tobrik
