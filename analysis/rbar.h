// All-series rbar: the Pearson correlation of every pair of series that
// overlap by more than 20 years, summarised by count, mean, spread, skewness,
// kurtosis and the extreme pairs. The summary routine and the table writers
// are shared with the common-period analysis.
#pragma once

#include <string>
#include <string_view>

#include "include/blocks.h"

namespace tobrik {

// Overlaps of this many years or fewer give no pair.
constexpr int rbar_min_overlap = 20;

// Printed in place of a skewness or kurtosis that is undefined.
constexpr double rbar_undef_moment = -99.0;

// rbarall when no pair qualifies; the chronology builder takes any rbar below
// 0 as no rbar weighting. The run driver also sets it at the start of every
// data file.
constexpr float rbar_none = -99.9f;

// Summary of n correlations from their power sums.
struct RbarStats {
  long long n = 0;
  double mean = 0;  // s1 / n
  double sd = 0;    // divisor n - 1; 0 for n = 1
  double se = 0;    // sd / sqrt(n)
  double skew = rbar_undef_moment;
  double kurt = rbar_undef_moment;
};

// rbstat: the statistics of n >= 1 correlations r_k from s1..s4 = sum of
// r, r^2, r^3, r^4 (double):
//   mean = s1/n; sd = sqrt((s2 - n mean^2)/(n - 1)), a numerator that is
//   negative or within the rounding of s2 (n eps s2) taken as 0;
//   se = sd/sqrt(n);
//   skew = (n s3 - 3 s1 s2 + 2 s1^3/n) / ((n-1)(n-2) sd^3)     (n >= 3, sd > 0)
//   kurt = (n-1)(n s4 - 4 s1 s3 + 6 s1^2 s2/n - 3 s1^4/n^2)
//          / ((n-1)(n-2)(n-3) sd^4)                            (n >= 4, sd > 0)
// Kurtosis is not reduced by 3. Undefined moments are rbar_undef_moment;
// n = 1 gives sd = se = 0. n <= 0 returns the defaults (no statistics).
RbarStats rbstat(long long n, double s1, double s2, double s3, double s4);

// ratio_or: num / den for the statistics formed from a mean correlation
// (eps, snr, sss, reff), or `undef` when den vanishes within the rounding of
// the single-precision terms it was formed from (|den| at most 16 float
// epsilons times `terms`, the sum of their magnitudes; an infinite `terms`
// tests only den = 0), or when the quotient is not finite.
float ratio_or(double num, double den, double terms, float undef);

// rbhead: writes to the report channel `unit` the five-line heading of an
// rbar table: an empty line, `title` (the full bar line) from column 2, an
// empty line and the two column-head lines.
void rbhead(int unit, std::string_view title);

// rbtable: writes to the report channel `unit` the five-line heading of an
// rbar table with `title` (the full bar line, written from column 2) and the
// row n, mean, sd, se, skewness, kurtosis, minimum r, maximum r.
void rbtable(int unit, std::string_view title, const RbarStats& st, double rmin, double rmax);

// rbpair: one extreme-pair line from column 4: `label` ("minimum
// correlation: " or "maximum correlation: "), r, the two identifiers and
// the overlap in years.
void rbpair(int unit, std::string_view label, double r, std::string_view id1, std::string_view id2,
            long long years);

// One correlation with its pair (1-based series numbers) and overlap.
struct RbarPair {
  float r = 0;
  int i = 0, j = 0, w = 0;
};

// The pair walk over the series store.
struct RbarSums {
  long long n = 0;         // qualifying pairs with a correlation
  long long overlap = 0;   // sum of their overlaps (years)
  long long left_out = 0;  // pairs over 20 years left out: a series without variance
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  RbarPair rmin, rmax;     // set by the first pair; strict tests keep the first of ties
};

// rbsums: walks i = 1..nc-1, j = i+1..nc over the series of `ts`, pairing
// series whose common span max(ify) .. min(ily) is longer than 20 years;
// r is the Pearson correlation over that span, rounded to single precision.
// A pair in which a series holds one value throughout the span has no r and
// counts in left_out only. The missing code is not tested inside a span.
// Rows of x count from the data set's first year itab(nc+1, ify).
// `workers` threads share the pairs (0: one per CPU the process may use); the result
// does not depend on their number.
RbarSums rbsums(const SeriesStore& ts, int workers = 0);

// rbar: the all-series rbar of the series store `ts`: its table and lines
// on the report channel `unit` and on the console; rbarall receives the mean
// correlation in single precision, or rbar_none when no pair
// qualifies, which the chronology builder takes as no rbar weighting.
void rbar(const SeriesStore& ts, int unit, float& rbarall, int workers = 0);

}  // namespace tobrik
