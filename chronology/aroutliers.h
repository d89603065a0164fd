// AR outliers of the robust AR types (option 9 = 2 or 3): per series the
// difference dif = res1 - res2 + 1 of the plain and the cleaned residuals
// (robar) shows where the cleaning took an outlier out. These steps run
// inside armod: the per-series test, page and per-year counts (crn columns
// 13 and 14), the per-year fractions (columns 15 and 16) with the summary
// page, and for type 3 the outlier-corrected series and their file.
#pragma once

#include <string>

namespace tobrik {

// Name of the corrected-series file: the base name of fname followed by
// "_no_outliers.txt" (never cut).
std::string no_outliers_name(const std::string& fname);

// The number of positions with |dif - 1| > 0.1; when there are none, dif is
// set to 1.0 throughout.
int ar_outlier_count(float* dif, int n);

// Adds the outliers of one series to crn columns 13 (minus the negatives)
// and 14 (positives): deviations from the mean of dif beyond +-0.2. Row 1
// of the series is crn row `off` (1-based).
void ar_outlier_years(const float* dif, int n, int off);

// crn columns 15 and 16: columns 13 and 14 divided by the number of series
// covering the year (itab spans), for rows 1..nyears; a zero count gives 0.
void ar_outlier_fractions(int nyears);

// A page title: text, the threshold c in 4 columns with 2 decimals, " sigma",
// blank to 80 characters.
std::string ar_outlier_title(const char* text, float c);

// The per-series page (crnplt1, pkind 1) of series i; may set plot_switch to 0.
void ar_outlier_page(int i, const float* res1, const float* res2, const float* cres, const float* dif, int n,
                     float c, int& plot_switch);

// The summary page (crnplt1, pkind 7) over the data set's years.
void ar_outlier_summary_page(int nyears, int iyr1, float c, int& plot_switch);

// Type 3: every series of the store holds its cleaned residuals + 1 in its
// span; each is re-reddened with its own model (arcoef, 12 values per
// series), centred on 1 with values below 0 set to 0 (with a console note),
// and the store is saved to the corrected-series file in the save format of
// option 18 (at least 1) with the tag "out". tsmean(1) becomes -9.99.
void ar_outlier_corrected(const float* arcoef, int save_format);

}  // namespace tobrik
