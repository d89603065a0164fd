// The pooled autoregressive model of a data set: one AR model fitted to all
// index series together, its autocorrelations pooled over every pair of
// series and every year the pair shares. Order by AIC (option 10) over
// orders 0..10 or fixed.
#pragma once

#include <array>

#include "blocks.h"

namespace tobrik {

inline constexpr int pool_lags = 12;  // lag sums c(0)..c(11)

// The lag sums c(k), k = 0..11, of the series with iuse[i-1] == 1 (series
// already centred): the sum over every ordered pair (i, j) of series in use,
// i == j included, of x_i(t) x_j(t+k) over the years t where both series
// cover t..t+k. Computed year by year as the sum over t of A_k(t) B_k(t),
// A summing x(t) and B x(t+k) over the series in use covering t..t+k (the
// same terms as the pairwise form, in another order).
std::array<double, pool_lags> pool_lagsums(const SeriesStore& s, int nc, const int* iuse);

// The pooled results besides ippool and phipool.
struct PoolResult {
  float rsq = 0.0f;   // share of variance explained: sum phi(j) r(j)
  float vinf = 1.0f;  // variance inflation 1/(1 - rsq), at least 1
  std::array<float, 11> r{};        // r(0..10)
  std::array<float, 11> aic{};      // AIC(0..10)
  std::array<bool, 11> avail{};     // order p has a positive residual sum
  std::array<float, 11> partial{};  // phi(1,1), phi(2,2), ..., phi(10,10) in [1..10]
};

// The order rule of option 10 (ipp) over AIC(0..highest), orders above
// `highest` being unavailable: ipp = 0 the first minimum (the search goes on
// past a rise while no positive order is taken), ipp < 0 the full minimum
// (the last of equal minima), ipp > 0 that order (orders below it as under
// the full minimum; an order above `highest` falls to `highest`; above 10
// the full minimum).
int pool_select(const float* aic, int highest, int ipp);

// pool(x, nc, nobs, ippool, phipool, rsq, iuse, vinf): the series in use
// (iuse 1) are centred in place in the store; nobs is the N of the AIC (the
// number of years of the data set). Reads option 10 (order rule, plot
// switch), option 19, `poolprt` and `fname`; writes the report tables when
// `poolprt` is "n" or "N" and draws `arhist1` when asked.
// A series in use that starts before the data set: " error in pool: iskp = "
// on the console, wait for RETURN, and the series is left out.
// c(0) not positive: a "***" line in place of the tables, order 0.
void pool(SeriesStore& x, int nc, int nobs, int& ippool, float* phipool, float& rsq, const int* iuse, float& vinf,
          PoolResult* detail = nullptr);

}  // namespace tobrik
