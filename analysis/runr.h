// Running rbar and EPS: the mean correlation of the series that cover each
// window of a fixed length sliding along the data set, with its spread, the
// mean sample depth and the expressed population signal.
#pragma once

#include "include/blocks.h"

namespace tobrik {

// Columns of the running-rbar table.
enum RrCol : int {
  rr_year = 1,   // mid year of the window
  rr_corrs = 2,  // number of correlations
  rr_rbar = 3,   // mean correlation
  rr_sdev = 4,   // standard deviation of the correlations
  rr_serr = 5,   // standard error of the mean correlation
  rr_eps = 6,    // expressed population signal
  rr_nss = 7     // mean number of values per year in the window
};

// rrseg: the running-rbar table of one stage, rows 1..nwin in window order,
// stored column by column so that a column is a contiguous array for the
// plot pages. Rows beyond nwin have no meaning.
struct RrSeg {
  static constexpr int cols = 7;
  float cells[cols * maxlen] = {};
  int nwin = 0;
  float& operator()(int row, int col) { return cells[(col - 1) * maxlen + (row - 1)]; }
  float operator()(int row, int col) const { return cells[(col - 1) * maxlen + (row - 1)]; }
  float* column(int col) { return &cells[(col - 1) * maxlen]; }
  const float* column(int col) const { return &cells[(col - 1) * maxlen]; }
};

// The correlations of one window.
struct RrWindow {
  long long ncorr = 0;     // pairs with a correlation
  long long left_out = 0;  // pairs left out: a series holds one value throughout the window
  float rbar = undef_runr; // mean correlation, undef_runr when ncorr = 0
  float sd = 0;            // standard deviation (divisor ncorr - 1; 0 for one pair)
  float se = undef_runr;   // sd / sqrt(ncorr), undef_runr when ncorr = 0
};

// rrbar: the correlations of the L-year window starting in year wfirst
// between every pair of series i < j that both cover it (ify <= wfirst and
// ily >= wfirst + L - 1). rbar is the mean r rounded to single precision;
// sd = sqrt((sum r^2 - n rbar^2)/(n - 1)) in double from the rounded rbar
// (a negative variance from rounding is 0), then rounded; se = sd/sqrt(n) in
// single precision. The missing code is not tested inside the window.
//
// Method: each covering series is standardized over the window (two-pass,
// double) to a unit-norm column z of Z (L rows); sum r = (|sum z|^2 - m)/2
// and sum r^2 = (|Z'Z|_F^2 - m)/2 over the m columns, the Frobenius norm
// taken as |ZZ'|_F^2 when L is below m.
RrWindow rrbar(const SeriesStore& ts, int wfirst, int L);

// runr: the running rbar of the series store `ts` over nyears years with
// window length L = icommands(16,1) and overlap V = icommands(16,2) (step
// S = L - V). Window 1 starts at the data set's first year F, window k >= 2
// at B + (k-1) S with the decade base B (10 trunc(F/10) + 10 for F >= 0,
// 10 trunc(F/10) below 0); (nyears + S - 1)/S candidate windows, those ending
// after the last year or without a pair skipped. Each stored row gets the
// mid year W + L/2, the correlations of rrbar, nss = the non-missing cells
// of all series in the window / L, and EPS = rbar/((1 - rbar)/nss + rbar)
// (undef_runr when that denominator is 0 within the rounding of its terms,
// see ratio_or in analysis/rbar.h). Writes its console lines and its
// report table on logunits.luout (7-column fields; in the eps row the
// undefined code reads "  -99.9" and a value too wide for its field stands
// in full after a blank); fills rrseg rows 1..rrseg.nwin.
// `workers` threads share the windows (0: one per CPU the process may use); the result
// does not depend on their number.
void runr(const SeriesStore& ts, int nyears, RrSeg& rrseg, int workers = 0);

}  // namespace tobrik
