// The release page: one series in release detection. Top panel: the running
// means before (third colour) and after (curve colour) each boundary with
// their kse-standard-error bars and the parameter line; bottom panel: the
// growth changes, the series rescaled onto them, the percent threshold, the
// zero line and a vertical line at each release year, with the list of
// release years above it.
#pragma once

#include <span>
#include <string_view>

namespace tobrik {

// Draws the page of series x (n values from year iyr) with the ng running
// means before (rmean, rse) and after (rmeana, rsea) and the growth changes
// gchg of window w, finds the release years (findrl with method, threshold
// pct and kse) once at set-up, then runs the plot options menu. "n" sets
// iplot to 0. Arrays shorter than their counts read as 0. A page without
// growth changes (ng < 1) is not drawn. The bottom panel shows "Unable to
// display this plot" and no releases when a value leaves -10..20, is not
// finite, or a running mean before a boundary is 0; a series without
// variance (or growth changes without it) is not rescaled and not drawn.
// maxlen is not used.
void crnplt11(std::span<const float> x, std::span<const float> rmean, std::span<const float> rse,
              std::span<const float> rmeana, std::span<const float> rsea, std::span<const float> gchg,
              int iyr, int n, int ng, int w, int pct, int kse, std::string_view id,
              std::string_view tail1, std::string_view tail2, std::string_view xlab1,
              std::string_view ylab1, std::string_view xlab2, std::string_view ylab2, int& iplot,
              int maxlen, int method, char prefilter);

}  // namespace tobrik
