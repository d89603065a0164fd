// The regional curve's fit and its refit dialogue: the page of the curve over
// the regional mean, the truncated fit to the younger ages, the change of
// curve option with its window, alpha or stiffness, and the terminate
// question of a curve that goes negative.
#pragma once

#include <array>

namespace tobrik {

// The state of one regional curve pass that its fits and the dialogue share.
// Arrays hold age rows 1..L as elements 0..L-1.
struct RcsFit {
  int L = 0;             // age rows (the curve length N)
  int code = 0;          // curve option in use
  int window = 0;        // window, alpha or stiffness of the next fit
  bool negative = false; // the latest fit has a value <= 0 or not finite
  int show = 0;          // show-every-fit switch (the page's "n" sets 0)
  int o7 = 0, o8 = 1, o17 = 1, o19 = 0;  // option copies
  int substituted = 0;   // stiffness put in place of one below 1 (said once)
  const float* fitted_mean = nullptr;  // the regional mean as the fit sees it
  float* mean = nullptr;   // w1: the regional mean shown on the page
  float* curve = nullptr;  // the regional curve
  float* w2 = nullptr;     // fit work; 1.0 for the page
  float* w3 = nullptr;     // fit work (third page array)
  float* w4 = nullptr;     // no sixth curve (first value -999)
  float* index = nullptr;  // tsmean: the index of the mean (the mean after a negative fit)
  const int* depth = nullptr;
  std::array<float, 7> coef = {};
};

// One fit of the regional curve. M = L: the full fit (the curve cleared, a
// percent window turned into ages of L, the report row); M < L: a fit to
// ages 1..M that keeps the earlier curve beyond M for the smoothers. Both go
// through the negative check before the index of the mean is formed.
void rcs_fit(RcsFit& f, int M);

// Valid codes of the new-option prompt: -6 upwards but -2, -1, 0 and 9, and
// -10 downwards; the running median and LOWESS need at least 3 ages.
bool valid_rcs_option(int code, int L);

enum class RcsOutcome { accept, refit };

// The dialogue after a full fit. accept: the curve stands (never a negative
// one). refit: f.code and f.window hold the new option; the caller fits
// again. Stops the program on "/" at the stiffness prompt; ends the data
// file when a negative curve is kept (end_file_on_negative_curve).
RcsOutcome rcs_refit_dialogue(RcsFit& f);

}  // namespace tobrik
