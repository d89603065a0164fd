#pragma once

#include <string>
#include <string_view>

namespace tobrik {

// loads1(a, n, ncp, fname, title, pcmode, ld, cpkind, pct, kind, compno,
// nkeep): one page of up to four bar panels of loadings (column k of a,
// leading dimension ld, series 1..n) under the heading `title`; position k
// is drawn while pct[k] is not 0 and compno[k] <= nkeep. kind 1 principal
// components ("PC_"), 2 varimax factors ("VF_", ordinate fixed to -0.5 ..
// 1.0, widened to any loading outside it). The menu's n answer lowers
// pcmode (to 0 below 6, 6 to 5). ncp, fname and cpkind are not used.
void loads1(const float* a, int n, int ncp, std::string_view fname, std::string_view title, int& pcmode,
            int ld, int cpkind, const float* pct, int kind, const int* compno, int nkeep);

// The 17-character panel title: "PC_" or "VF_", the number, the percentage
// with 2 decimals in positions 6-10 and "%" in position 12.
std::string panel_title(int kind, int compno, float pct);

// pcmode after a page's n answer.
int lowered_pcmode(int pcmode);

}  // namespace tobrik
