// The chronology and curve page: two panels over the same x axis (an upper
// one over y, a lower one over z), with a third sample-depth panel on the
// chronology page. Nine page kinds:
//   1 a series with its fitted growth curve (and first linearized fit) and
//     its indices with their smooth line, with the curve's name and equation;
//   2 a series before over after transformation; 3 chronologies over sample
//     depth (psub 1 raw and std, psub 2 res and tob); 4 mean segment length
//     over mean tree age; 5 running rbar with two-standard-error bars over
//     EPS (a2 holds the window years); 6 the regional growth trend over its
//     residuals; 7 outlier counts over outlier fractions; 8 residuals over
//     endogenous outliers; 9 a chronology with its bootstrap limits over the
//     splines of the three (psub 1: reference line at the chronology mean).
#pragma once

#include <span>
#include <string_view>

namespace tobrik {

// Draws the page of kind pkind over n points (point i at year iyr + i - 1,
// or at a2(i) for kind 5), then runs the plot options menu until the user
// leaves it. Arrays shorter than n read as 0 beyond their end; a spline
// whose first value carries a fit-failure code is drawn as its input.
// "n" in the menu sets iplot to 0; the switch is not read. For kind 1,
// coef (7 values) and method describe the fitted curve, and method may be
// set to 4 (a negative exponential that is a straight line). pltchr and
// lenmax are not used.
void crnplt1(std::span<const float> a1, std::span<const float> a2, std::span<const float> a3,
             std::span<const float> a4, std::span<const float> a5, std::span<const float> a6,
             std::span<const int> a7, int n, int iyr, int psub, std::string_view name,
             std::string_view title1, std::string_view title2, std::string_view xlab,
             std::string_view ylab, std::string_view zxlab, std::string_view zlab, int pkind,
             char pltchr, int& iplot, int lenmax, std::span<const float> coef, int& method);

}  // namespace tobrik
