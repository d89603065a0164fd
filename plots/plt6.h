// The spectra page: the power spectra of the std, res and tob chronologies
// on one frame, log10 power when every value is positive. It has no style
// options: its menu offers save, continue and replot, and a save writes the
// page into PowerSpectra.ps with the plotted values in PowerSpectra.txt.
#pragma once

#include <string_view>

namespace tobrik {

// The names of the two files a save replaces.
inline constexpr const char* spectra_ps_name = "PowerSpectra.ps";
inline constexpr const char* spectra_table_name = "PowerSpectra.txt";

// Draws the nf rows of tab (column-major, leading dimension ld): column 1
// the frequencies, columns 2..ncol the spectra named name1..name3, as log10
// when logf is not 0. A column holding only the missing code is not drawn
// and takes no part in the limits; in PowerSpectra.txt its fields hold the
// missing code. Returns when the user continues.
void plt6(int ld, int ncol, int nf, const float* tab, int logf, std::string_view name1,
          std::string_view name2, std::string_view name3);

}  // namespace tobrik
