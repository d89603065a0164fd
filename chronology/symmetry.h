// The skewness-reducing power transform of a chronology: ten passes of a
// power taken from the slope of the chronology's spread against its level,
// the pass with the skewness closest to 0 kept and rescaled to the mean and
// standard deviation of the input.
//
// Index mapping: years 1..n of the descriptions are elements 0..n-1.
#pragma once

namespace tobrik {

// Transforms chron(1..n) in place over the years with depth > 0; x, loglev,
// logspr and best are work arrays of n values. The chronology is left as it
// is when its skewness is undefined or no pass reduces the absolute
// skewness. A pass whose slope is undefined, whose power is 0 or below, or
// whose result is not finite ends the passes; the best pass so far stands.
void symmetry(float* chron, float* x, float* loglev, float* logspr, float* best, int n, const int* depth);

}  // namespace tobrik
