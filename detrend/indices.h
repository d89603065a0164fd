// Index formation and the per-series statistics of the indices.
//
// Index mapping: position t of a series is y[t-1]; the store, the statistics
// table and the per-series table are column-major with leading dimensions
// maxlen, maxser and maxser + 2 (the layouts of the shared blocks), so cell
// (r, c) is at [(c-1) * ld + (r-1)].
#pragma once

#include <cstdint>
#include <string>

namespace tobrik {

// Index mode of option 8 that gives differences; every other value gives
// ratios.
constexpr int index_differences = 2;

// Indices of y(1..n) against the curve g(1..n), in place: ratios y/g, or
// (mode 2) the differences y - g standardized and given the mean and standard
// deviation of the ratios. g must be nonzero.
void calind(float* y, const float* g, int n, int mode, int maxlen);

// v(1..n) := (v - m_from) / s_from * s_to + m_to. An undefined spread (the
// moments' -99: one value, or no variance) on either side leaves no spread to
// carry over, and every value becomes m_to.
void rescale(float* v, int n, float m_from, float s_from, float m_to, float s_to);

// Statistics of every series of the store (count, mean, standard deviation,
// skewness, kurtosis, mean sensitivity, lag-1 autocorrelation) into
// stats(i, 1..7), printed on channel `unit` when iprint > 1; then, for more
// than one series, the summary of each column (mean, standard deviation,
// median, hinge spread, minimum, lower hinge, upper hinge, maximum) in its
// rows 1..8, the rest of the column ascending, and the summary table.
void sstat(const float* x, float* stats, const std::int32_t* itab, const std::string* ident, int nc, int maxlen,
           int maxser, int unit, int iprint);

}  // namespace tobrik
