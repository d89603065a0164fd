// The mean chronology builder.
#pragma once

namespace tobrik {

// robsum: averages the series of the store year by year into one mean
// chronology over the data set's span (itab row nc+1; for kind 'b' the age
// span of row nc+2), by the mean of option 12 (1 arithmetic, 2 biweight,
// -q the q-th quantile). Per year position i (element i-1 of every array):
//   depth  the number of series with a value,
//   seg    mean segment length and age mean tree age of those series (0 when none),
//   crn    the mean (0 when negative; without values 0 for the raw kind and
//          1.0 otherwise), variance-stabilized when option 13 is set and the
//          kind letter in skind is not 'n',
//   spread the standard deviation, biweight scale or 0 (quantile),
//   err    the standard error,
//   lo, hi the 2.5 and 97.5 percent BCa bootstrap limits when option 12
//          column 3 is 1: the mean itself for 1 to 5 values, 0 and 0 for a
//          year without values or whose interval cannot be formed, and 0
//          everywhere when the limits are off; limits follow the stabilized
//          chronology.
//   limited (when not null) 1 for a year with limits, 0 for a year without
//          (no values, no interval, limits off): the mark of a year without
//          limits, since a limit may itself be 0.
// w1..w4 are work arrays of at least max(nc, n) values (w2: 1000); on return
// w3 holds the AR coefficients of the chronology's model. maxmean picks the
// bar scale of the year table, rbar the weighting of the rbar-weighted
// stabilization, kind the texts ('n' raw, 's' standard, 'r' residual, 'b'
// age-aligned). The seeds of the bootstrap generator are reset at entry.
// The bootstrap years run on `workers` threads (0: one per CPU the process may use);
// no result depends on that number.
// Writes its heading and progress to the console, its tables to luout and,
// for the biweight mean, the weights file and page.
void robsum(int* depth, float* seg, float* age, float* crn, float* w1, float* w2, float* spread, float* w3,
            float* w4, float maxmean, float rbar, char kind, float* err, float* lo, float* hi,
            char* limited = nullptr, int workers = 0);

}  // namespace tobrik
