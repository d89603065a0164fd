#pragma once

#include <array>
#include <string_view>

namespace tobrik {

// scores1(s, years, ncp, fname, title, pcmode, ld, four, pct, cpkind, kind,
// compno, nkeep): one page of up to four stacked panels of scores (column
// k of s, leading dimension ld, the years years[0]..years[1]) with their
// mean line, on a fixed ordinate -3 .. 3. Position k is drawn when pct[k]
// is not 0 and compno[k] <= nkeep; the later positions are still drawn.
// The menu's n answer lowers pcmode as on the loadings page. ncp, fname,
// four and cpkind are not used.
void scores1(const float* s, std::array<int, 2> years, int ncp, std::string_view fname,
             std::string_view title, int& pcmode, int ld, int four, const float* pct, int cpkind, int kind,
             const int* compno, int nkeep);

}  // namespace tobrik
