// The missing-value scan of a series just read.
//
// Missing rule: a value below 0 (the missing code -9.99 included) is missing;
// when a transformation is chosen (option 3 above 0) a value of exactly 0 is
// missing too.
#pragma once

#include <string_view>

namespace tobrik {

// True when v is missing by the rule; zero_missing is option 3 above 0.
inline bool is_missing(float v, bool zero_missing) { return v < 0.0f || (zero_missing && v == 0.0f); }

// Scans n values (the first of them in year `first`): mask[i] = 1 for a valid
// value, 0 for a missing one; nmiss = the number of missing values. When any
// is missing, lists on channel `unit` the count, the gaps (runs of
// consecutive missing years, four to a line) and a rule line. `option3` is the
// value of the data transformation option (above 0: zeros are missing). Any
// number of missing years and gaps is listed.
void mia(const float* values, std::string_view ident, int series_no, int* mask, int n, int& nmiss,
         int first, int option3, int unit);

}  // namespace tobrik
