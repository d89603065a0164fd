// Principal components of the common period, with its varimax section: the
// eigen solution of the correlation matrix of the series that cover the
// period, the broken-stick and Kaiser-Guttman counts (or the user's cutoff),
// the report block, the loadings and scores files and pages, and, for the
// kept components, the varimax factors, their loadings file, the
// least-squares factor scores and their pages.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tobrik {

// The four files of the components of stage cpkind (1 raw, 2 trn, 3 det,
// 4 res): the base name, one of these kinds, the stage and ".txt".
inline constexpr std::array<const char*, 4> pca_file_kinds = {"_pcloads_", "_pcscores_", "_vfloads_",
                                                              "_vfscores_"};
std::string pca_file_name(const std::string& base, const char* kind, int cpkind);

// Iteration limits of the eigen solver and the varimax rotation; tests
// lower them to reach the failure paths.
struct PcaLimits {
  int eigen_iter = 30;
  int varimax_eval = 30;
};

// Result of one pca call.
enum class PcaStatus {
  done,           // components (and, with nkeep >= 1, factors) reported
  eigen_failed,   // the eigen solver failed: one "***" report line, nothing else
};

// pca(x, b, w, cc, d, e, fname, ident, m, years, r, pcmode, cpkind, ld, ldx,
//     maxev, lu): x holds the standardized values x(t, i) of the m series
// (t = 1..N, N = years[1] - years[0] + 1; leading dimension ldx) and is
// overwritten with scores; r holds the m x m correlation matrix (lower
// triangle and diagonal read; leading dimension ld) and receives the
// eigenvectors, the kept ones scaled to loadings; b, w, cc (leading
// dimension ld) are work for the varimax section; d receives the
// eigenvalues, then the varimax proportions d(1..nkeep); e is work (maxev
// values each). Files go to the base name of fname (a final ".txt" dropped)
// plus "_pcloads_", "_pcscores_", "_vfloads_", "_vfscores_" and the kind
// suffix raw, trn, det or res, on channel lufile. pcmode 2 or 3 draws the
// broken-stick page, runs the cutoff menu on the console and draws the
// loadings and scores pages; a page's n answer lowers it. When the solver
// fails, m is set to 0. `workers` threads share the heavy loops (0: one per
// CPU the process may use).
PcaStatus pca(float* x, float* b, float* w, float* cc, float* d, float* e, std::string_view fname,
              std::span<const std::string> ident, int& m, std::array<int, 2> years, float* r,
              int& pcmode, int cpkind, int ld, int ldx, int maxev, int lu, int workers = 0,
              const PcaLimits& lim = {});

// The kind suffix of the analysis files: raw, trn, det, res.
std::string_view cp_suffix(int cpkind);

}  // namespace tobrik
