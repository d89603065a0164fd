// The biweight weights page: over the years of a robust mean chronology,
// the median weight of the series present (thick), the lower hinge of the
// weights and the smallest weight, on a weight axis from 0.
#pragma once

#include <span>
#include <string_view>

namespace tobrik {

// Draws the n values of the three curves from year iyr1 under the title
// "<data file name><title>", then runs the plot options menu; "n" only
// continues. pltchr and kind are not used. Arrays shorter than n read as 0.
void crnplt7(std::span<const float> y1, std::span<const float> y2, std::span<const float> y3,
             int n, int iyr1, std::string_view fname, std::string_view title,
             std::string_view xlabel, std::string_view ylabel, char pltchr, int kind);

}  // namespace tobrik
