// The files, chronology records, report heading and pages of the regional
// curve pass: the age-aligned series and indices, the regional mean's
// confidence band file and page, the data title, the "rcs" and "err" record
// sets in the chronology listings and the regional collection files, the fit
// table heading, and the page of each series over the regional curve.
#pragma once

#include <string>

namespace tobrik {

// Output names built from the data file name `fname`: the age-aligned series
// take the name without a final ".txt"; the band and index files append to
// the whole name.
std::string rcs_raw_name(const std::string& fname);     // ..._rcs_raw.txt
std::string rcs_band_name(const std::string& fname);    // ....txt_rcs_95%cl.txt
std::string rcs_ind1_name(const std::string& fname);    // ....txt_rcs_ind1.txt

// Saves the store (in age rows) to a fresh file through sis with `tag`,
// header lines first in save formats 1 to 3 (their columns 83-85 blanked).
void rcs_save(const std::string& name, const char* tag, const std::string& title);

// The confidence band of the regional mean (L age rows): splines of the mean
// and of the limits of the rows with real limits (more than 5 series and
// `limited` set; rows between them bridged), lo and hi set to the mean and
// the limit splines to the mean's spline in every other row, the band page
// when option 12's second value is above 0 and the page switch `pages` is
// above 0 ("n" in its menu sets the switch to 0), and the band file. The
// mean's spline runs over the rows with series, rows without series bridged.
// A spline with fewer than 4 values, or not fitted, repeats its input.
void rcs_band(const float* mean, float* lo, float* hi, const char* limited, const int* depth, int L,
              const float* coef, int code, int& pages);

// The band file heading: the stiffness in characters 37-41.
std::string rcs_band_heading(int stiffness);

// Data title: the file name with " -- no data title line provided --" when
// its first 6 characters are blank; characters 54-80 " age-aligned rcs chronology".
void rcs_title(std::string& title);

// Header lines (unless outfmt is "cr") and the record sets "rcs" (the mean)
// and "err" of age rows 1..L to the listings and the regional collection files.
void rcs_records(const float* mean, const float* err, int* depth, int L);

// The fit table heading in the report (option 6: 1 plain, else robust).
void rcs_fit_heading(int o6);

// The page of one series over the regional curve at its own ages: `index`
// its n indices, `curve` the curve from the series' first age row, mean and
// sd those of its values (difference mode), first its first year.
void rcs_series_page(const std::string& ident, const float* index, const float* curve, int n, int first,
                     int mode, float mean, float sd, const int* depth, int& show, const float* coef, int code);

}  // namespace tobrik
