#pragma once

namespace tobrik {

// Channel of the saved eigenvalue table.
constexpr int bsplt_unit = 67;

// bsplt(npc, bs, ev, cpkind, se): the broken-stick page: the eigenvalues
// ev(1..npc) with one-standard-error bars against the broken-stick values
// bs, titled by cpkind ("Raw Measurements", "Transformed Data", "Detrended
// Indices", "Residual Indices"). A save first writes the plotted values to
// the table <title without blanks>EVplt.txt (replaced whole; 8 columns with
// 5 decimals, wider values in the width they need). n only continues.
void bsplt(int npc, const float* bs, const float* ev, int cpkind, const float* se);

}  // namespace tobrik
