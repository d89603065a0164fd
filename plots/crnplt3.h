// The all-series page: every series of the series store as a line over the
// calendar years (or, on the regional-curve page of a regional curve run,
// over cambial age), with the mean line `tsmean` drawn over them when its
// first value is not below 0, and the data file name above the panel.
#pragma once

#include <string_view>

namespace tobrik {

// Draws the page from tsi1 (nc, itab first and last years, x, tsmean) and
// commands.fname, then runs the plot options menu; "n" only continues.
// apkind 5 with option 4 at -2 draws against cambial age (x axis from 0);
// every other value draws calendar years.
void crnplt3(std::string_view title, std::string_view xlabel, std::string_view ylabel, int apkind);

}  // namespace tobrik
