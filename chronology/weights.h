// The biweight weights of a robust mean chronology: the weight that the
// biweight gave every series in every year, saved as a series file and
// summarised on the weights page.
#pragma once

namespace tobrik {

// Whether the pass runs for the current options: the biweight mean
// (option 12 = 2) with weight plots (option 19 = 2 or 3) or series saves
// (option 18 > 0).
bool weights_pass_active();

// Starts a build of n years over the nc series of the store.
void weights_begin(int n, int nc);

// The weights of year i (1-based): sample(1..k) holds the year's values in
// series order, series(1..k) their series numbers, sorted_wts(1..k) the
// biweight weights in the ascending order of the values (as biwgt returns
// them) when computed is true. A series without a value gets the missing
// code, every present series 1.0 when no weights were computed (5 or fewer
// values, or a MAD fallback). Weights are kept with 4 decimals.
void weights_year(int i, const float* sample, const int* series, int k, const float* sorted_wts, bool computed);

// The end-of-build pass, for the biweight mean after variance stabilization:
// when some year had 6 or more values, the series store is parked in memory
// (at full precision), filled with the weights, the weights file
// <base>_raw_wgts.txt / _ind_ / _res_ / _rcs_ saved when option 18 > 0, the
// median weight of each year left in tsmean (lower hinge and minimum drawn on
// the weights page when option 19 is 2 or 3), and the store restored.
void weights_finish(char kind, int n, int first, int maxn);

// The weight of series j in year i of the latest build (missing code where
// the series had no value); for checks.
float weight_of(int i, int j);

}  // namespace tobrik
