// The in-filled gap page: one series with the growth trend used to fill its
// gaps, every run of filled years redrawn (with one year on each side) in
// the curve and third colours and boxed up to the top of the window.
#pragma once

#include <span>
#include <string_view>

namespace tobrik {

// Draws the page of the n values of ya (the filled series) and yb (the
// trend) from year iyr, marks the runs of consecutive years among the
// nmiss filled years of myr (ascending), then runs the plot options menu.
// "n" sets iplot to 0; every other way out leaves it. pltchr is not used.
// Arrays shorter than their counts read as 0 (values) or end the list
// (years); a run reaching past the series is cut at its ends.
void crnplt5(std::span<const float> ya, std::span<const float> yb, int n, int iyr,
             std::string_view id, std::string_view ttext, std::string_view xlab,
             std::string_view ylab, char pltchr, int nmiss, std::span<const int> myr, int& iplot);

}  // namespace tobrik
