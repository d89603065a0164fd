// Per-series autoregressive modelling: every series of the store is fitted
// by robar (option 9 type) with the order rule of option 11 (0 the pooled
// order, below 0 selection by AICc up to 10, above 0 that order; in batch
// mode each series' own ips) and replaced by its prewhitened form: the
// residuals plus 1, not below 0, in its span, -9.99 elsewhere.
#pragma once

namespace tobrik {

inline constexpr int arcoef_rows = 12;  // coefficients 1..10, rsq (11), order (12)

// The order rule of a value v: mmax (highest order + 1) and ifix.
void ar_order_rule(int v, int ippool, int& mmax, int& ifix);

// armod(arcoef, ippool): arcoef holds 12 values per series (column i-1 at
// arcoef[(i-1)*12]): coefficients of lags 1..10 (0 above the order), rsq,
// order. Writes the report tables, the statistics of the prewhitened series
// into stats (rows 1-8 their summary), crn columns 13-16 (13 and 14 set to
// 0 over the data set's years; the robust types count AR outliers there),
// and for type 3 the corrected-series file. Option 18 is at least 1 during
// the call and put back afterwards; ips is set to option 11 outside batch
// mode. A series too short or constant for a fit, or too short for the order
// asked, gets a lower order and a "***" line in the report and on the console.
void armod(float* arcoef, int ippool);

}  // namespace tobrik
