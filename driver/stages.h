// The processing stages of one data file, in their fixed order, and the
// chronology stage pattern (build, band, records) they share.
#pragma once

#include <string>

namespace tobrik {

// Reading, calendar alignment, site and title, header lines, raw save and
// gap infilling.
void stage_read_and_align();

// Moves every series of the store from rows 1..n onto the calendar rows of
// the data set starting in year iyr1 (in place, last row first).
void align_series(int iyr1);

// Fills a blank title and blank header lines from the base name and title.
void fill_title_and_headers(std::string& title, bool title_with_tail);

// A spline of n values into ys; a spline that could not be fitted is
// replaced by its input, so no code reaches a file, page or division.
void spline_or_input(int n, const float* y, float* ys, int period);

// The raw and standard chronology stages.
void stage_raw_chronology();
void stage_std_chronology();

// Release detection of every raw series (driver/release_stage.cpp).
void stage_release_detection();

// Call points of the stages that later subsystems add; each does nothing yet.
void stage_raw_analysis_block();
void stage_transformation();
void stage_detrending();
void stage_pooled_ar_residual();
void stage_residual_chronology();
void stage_endogenous_step();
void stage_tob_chronology();

// The summary pages and the power spectra (driver/summary.cpp).
void stage_summary_plots_spectra();

// Everything between the option table and the batch detail file.
void run_stages();

// The chronology band of a stage (see the raw chronology): splines of the
// chronology and of its limits, no-limit years, page, file.
struct BandSpec {
  const char* word;     // raw, std, res, tob
  const char* suffix;   // _raw_95%cl.txt ...
  const char* title1;
  const char* title2;
  const char* ylabel;
  const char* zlabel;
  int psub;
  bool ask_spline;
};
void confidence_band(const BandSpec& b, float* chron);

// The band file heading line for the stiffness.
std::string band_heading(const char* word, int stiffness);

}  // namespace tobrik
