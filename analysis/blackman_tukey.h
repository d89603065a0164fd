// Power spectra of the finished chronologies by the Blackman-Tukey method:
// autocovariances up to a third of the series length, a cosine transform and
// Hamming smoothing across frequency.
#pragma once

#include <string>

namespace tobrik {

// Error code of ftfreq when the series is too short for the lags asked.
inline constexpr int ftfreq_too_short = 129;
// The number of years below which no spectrum is computed (m = n/3 < 3).
inline constexpr int spectra_min_years = 9;

// ftauto: mean, variance and autocovariances of x[0..n-1], sums in double
// precision, results in single.
//   mode 1: ave = the mean, var = sum (x - ave)^2 / n; a is not touched.
//   mode 2: a[k-1] = sum_{t=1}^{n-k} (x(t) - ave)(x(t+k) - ave) / n for
//           k = 1..lmax, with the ave given; ave and var are not touched.
void ftauto(const float* x, int n, int lmax, int mode, float& ave, float& var, float* a);

// ftfreq: the Blackman-Tukey spectrum of x[0..n-1] with m lags (3 <= m < n,
// n >= 4) and sampling interval dt. x is centred in place. Out: ave, the
// autocovariances c[0..m] (c[0] the variance, divisor n; c[k] with divisor
// n - k), the frequencies f[i] = i / (2 m dt) and the Hamming-smoothed
// spectrum s[i], i = 0..m, of the raw estimate
//   R(i) = (2 dt / pi) (C(0)/2 + sum_{k=1}^{m-1} C(k) cos(pi k i / m)
//                      + C(m)/2 cos(pi i)),   pi = 3.1415927,
// accumulated in double precision. ierr = 0, or ftfreq_too_short (nothing
// else computed) when n <= 3, m <= 2 or m >= n.
void ftfreq(float* x, int n, int m, float dt, float& ave, float* c, float* f, float* s, int& ierr);

// sfreq: spectra of the ncrn chronologies in columns c1.. of the column-major
// matrix crn (leading dimension ld, 1-based columns), rows 1..n, with
// m = n / 3 lags. Writes the spectra file (fname without a final ".txt",
// "_spectra.txt" appended, blanks removed) on channel lu: a heading and one
// line per frequency; shows the spectra page first when iplt is 2 or 3.
// A column holding only the missing code is a chronology that was not built:
// its fields hold the missing code and it is not drawn. Fewer than 9 years:
// one console line, the heading alone, no page.
void sfreq(int ld, const float* crn, int n, int ncrn, int c1, int iplt, const std::string& fname, int lu);

// The spectra file name of a data file name.
std::string spectra_file_name(const std::string& fname);

// The two files of a saved spectra page of a data file: its base name
// (blanks removed, as in the spectra file) and "_PowerSpectra.ps" or
// "_PowerSpectra.txt", so that every data file keeps its own.
std::string spectra_page_name(const std::string& fname);
std::string spectra_table_name(const std::string& fname);

}  // namespace tobrik
