// The common-period analysis of one stage: the series that cover every year
// of the common period (option 14), their statistics and summary, their
// correlation matrix with its principal components and varimax factors,
// the all-series, within-tree and between-tree rbar, and the effective
// number of cores, reff, snr, eps, sss and eps by sample size.
#pragma once

#include <string>
#include <vector>

#include "analysis/pca.h"
#include "include/blocks.h"

namespace tobrik {

// Printed for a result whose divisor is 0 (within rounding, see ratio_or).
constexpr float comper_undef = -99.0f;

// What comper leaves for its caller (the run driver reads none of it).
struct ComperOut {
  int n = 0;                       // series used
  float rtot = 0, sdbt = 0, eps = 0;
  std::vector<float> sss;          // sss(1..n)
  std::vector<std::string> usedid; // identifiers of the used series
};

// The four 1500 x 1500 matrices of the analysis (correlations, then
// eigenvectors; rotated loadings; rotation and weights; cross-products), in
// static storage.
struct ComperMatrices {
  static constexpr long size = static_cast<long>(maxser) * maxser;
  float r[size], b[size], w[size], cc[size];
};
extern ComperMatrices cpmats;

// comper: the analysis of the store `ts` over icommands(14,1) ..
// icommands(14,2) for data kind cpkind (1 raw, 2 transformed, 3 detrended,
// 4 residual), written to the report channel `unit`. Reads option 17 (print
// level), option 19 (plot mode of the components) and commands.fname;
// writes rows 1..n of columns 1-7 of `st` (each column sorted) and columns
// 8 and 9 through the components. A series constant over the period takes
// no part (its cpa becomes 0) and a "***" line names it. A period shorter
// than 3 years is refused with a "***" line. `workers` threads share the
// correlations and the eigen solution (0: one per CPU the process may use).
ComperOut comper(SeriesStore& ts, SeriesStats& st, int cpkind, int unit, int workers = 0,
                 const PcaLimits& lim = {});

}  // namespace tobrik
