// The processing stages of one data file, in their fixed order, and the
// chronology stage pattern (build, band, records) they share.
#pragma once

#include <string>
#include <vector>

#include "tlimits.h"

namespace tobrik {

// Reading, calendar alignment, site and title, header lines, raw save and
// gap infilling.
void stage_read_and_align();

// Moves every series of the store from rows 1..n onto the calendar rows of
// the data set starting in year iyr1 (in place, last row first).
void align_series(int iyr1);

// Fills a blank title and blank header lines from the base name and title.
void fill_title_and_headers(std::string& title, bool title_with_tail);

// A per-year page of n points from year `first` (crnplt1 with the plot
// character of the commands); a null array is an empty one.
void year_page(const float* a1, const float* a2, const float* a3, const float* a4, const float* a5, const float* a6,
               const int* a7, int n, int first, int psub, const std::string& name, const std::string& title1,
               const std::string& title2, const std::string& xlabel, const std::string& ylabel,
               const std::string& lxlabel, const std::string& zlabel, int pkind, int& plot_switch);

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

// The band years of the current limits (yr.limited): the leading years
// without limits and the years from the first to the last year with limits.
struct BandYears {
  int lead = 0;
  int length = 0;
};
BandYears band_years();

// What the pooled AR and residual stages leave for the rest of the data
// file besides the pooled model (blocks.h `pooled`): r-squared, variance
// inflation V = 1/(1 - r-squared), the per-series AR table (12 values per
// series) and the latest chronology AR fit.
struct ArStageState {
  float rsq = 0.0f;
  float vinf = 1.0f;
  float arcoef[12 * maxser] = {};
  int ord = 0;
  float pm = 0.0f;
  float cof[11] = {};
  int endo_flat = 0;  // series of the endogenous step whose scale was 0
};
extern ArStageState arstate;

// The band file heading line for the stiffness.
std::string band_heading(const char* word, int stiffness);

}  // namespace tobrik
