// The transform statistics page: four bar panels, one bar per series, of
// the skewness and the spread-versus-level correlation before and after the
// series transformation (chronology matrix columns 1, 2, 4 and 5, rows
// 1..n), each with its median and hinges as level lines and the median
// written into the panel. A series whose statistic is undefined (-99) has
// no bar and takes no part in the scale, the median or the hinges.
#pragma once

#include <string_view>

namespace tobrik {

// Draws the page of n series and runs its plot options menu until the user
// continues; fname and label are not used by the page. The columns are only
// read.
void power1(int n, std::string_view fname, std::string_view label);

}  // namespace tobrik
