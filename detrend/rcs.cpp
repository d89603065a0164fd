#include "detrend/rcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"
#include "chronology/robsum.h"
#include "detrend/curve.h"
#include "detrend/indices.h"
#include "detrend/nyears.h"
#include "detrend/pith.h"
#include "detrend/rcsfiles.h"
#include "detrend/rcsrefit.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/crnplt3.h"
#include "series/moments.h"
#include "tlimits.h"

namespace tobrik {

namespace {

constexpr int opt4_rcs = -2;             // first-detrending code of a regional curve run
constexpr int crn_seg = 2, crn_age = 3;  // crn columns by age row
constexpr int crn_row = 8, crn_num = 9, crn_mean = 10, crn_sig = 11, crn_crv = 12;

// Private storage of the pass, sized once.
struct Scratch {
  std::vector<float> w1 = std::vector<float>(maxlen), w2 = std::vector<float>(maxlen),
                     w3 = std::vector<float>(maxlen), w4 = std::vector<float>(maxlen),
                     fitted = std::vector<float>(maxlen), values = std::vector<float>(maxlen);
  // The chronology builder's work arrays.
  std::vector<float> b1 = std::vector<float>(2 * maxlen + 32), b2 = std::vector<float>(maxlen),
                     b3 = std::vector<float>(maxlen + 8), b4 = std::vector<float>(2 * maxlen);
  std::vector<std::int32_t> table = std::vector<std::int32_t>((maxser + 2) * SeriesStore::itab_cols);
  std::vector<float> mean_k = std::vector<float>(maxser), sd_k = std::vector<float>(maxser);
  std::vector<char> limited = std::vector<char>(maxlen);  // age rows with limits
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Moves n values of a series column from element `from` to element `to`, all
// other elements of the column becoming the missing code.
void move_series(float* column, int from, int to, int n) {
  std::vector<float>& tmp = scratch().values;
  std::copy(column + from, column + from + n, tmp.begin());
  std::fill(column, column + maxlen, missing);
  std::copy(tmp.begin(), tmp.begin() + n, column + to);
}

// The regional mean as the fit sees it: ages without series bridged linearly
// between the nearest ages with series.
void bridge(const float* mean, const int* depth, int L, float* out) {
  std::copy(mean, mean + L, out);
  int last = -1;
  for (int r = 0; r < L; ++r) {
    if (depth[r] <= 0) continue;
    if (last >= 0 && r - last > 1)
      for (int j = last + 1; j < r; ++j)
        out[j] = mean[last] + (mean[r] - mean[last]) * static_cast<float>(j - last) / static_cast<float>(r - last);
    last = r;
  }
}

// Codes that name no regional curve: no curve, first differences, the
// regional curve itself and the gaps of the code table.
bool names_no_curve(int c) { return c == 0 || c == -1 || c == -2 || c == 9 || (c >= -9 && c <= -7); }

const char* smoother_text(int c) {
  switch (c) {
    case -3: return "median smoothed rcs curve and window width";
    case -4: return "lowess smoothed rcs curve and window width";
    case -5: return "friedman variable span smoothed rcs curve";
    case -6: return "melvin age-dependent spline rcs curve";
    default: return "spline smoothed rcs curve and window width";
  }
}

void fit_row(const RcsFit& f) {
  const int c = f.code;
  std::string l = "   all     rcs ";
  if (c == -3 || c == -4 || c == -5 || c == -6 || c > 9 || c < -9) {
    l += fi(c, 5) + fi(f.window, 7) + std::string(8, ' ') + smoother_text(c);
  } else {
    const int p = (c == 3 || c == 7 || c == 8) ? static_cast<int>(f.coef[5]) : 0;
    l += fi(c, 8) + "  " + coefficient_text(f.coef[0]) + coefficient_text(f.coef[1]) + coefficient_text(f.coef[2]) +
         coefficient_text(f.coef[4]) + fi(p, 7);
  }
  channels().write(logunits.luout, l);
}

// Block length of the N-year means report by the number of ages.
int block_length(int n) {
  if (n < 201) return 5;
  if (n < 401) return 10;
  if (n < 801) return 20;
  if (n < 1601) return 40;
  if (n < 2001) return 50;
  return 100;
}

}  // namespace

void rcs_fit(RcsFit& f, int M) {
  const int L = f.L;
  const bool full = M >= L;
  int c = f.code, w = f.window;
  if (full) {
    if (c > 9 || c < -9) w = c;
    if (c == -3 || c == -4 || c < -9) {
      w = std::min(w, L);
      if (w < 0) {
        w = pct_of(L, w);
        if (c == -3 && w % 2 == 0) --w;
      }
    }
  } else if (c == -3 || c == -4) {
    w = std::min(w, M);  // a truncated fit's window stays within its ages
    if (c == -3 && w % 2 == 0) --w;
  }
  std::copy(f.fitted_mean, f.fitted_mean + L, f.mean);
  std::copy(f.fitted_mean, f.fitted_mean + L, f.index);
  if (full) std::fill(f.curve, f.curve + L, 0.0f);
  int n = full ? L : M;
  const int sub = detrend1(f.index, f.curve, f.w2, f.w3, L, n, f.coef.data(), c, maxlen, maxser, w, opt4_rcs);
  if (sub > 0 && f.substituted == 0) {
    f.substituted = sub;
    con().put(" *** spline stiffness below 1: " + std::to_string(sub) + " years used");
  }
  f.coef[6] = -2.0f;
  f.code = c;
  if (full) f.window = w;
  if (spline_failed(f.curve[0])) std::copy(f.fitted_mean, f.fitted_mean + n, f.curve);
  std::copy(f.fitted_mean, f.fitted_mean + L, f.index);

  // The negative check: no index is formed against a curve <= 0 or not finite.
  f.negative = false;
  for (int r = 0; r < L; ++r) {
    if (std::isfinite(f.curve[r]) && f.curve[r] > 0.0f) continue;
    con().blank_line();
    con().put(" *** rcs growth curve goes negative! ***");
    con().put(" year: " + fi(r + 1, 6) + "  " + not_positive_text(f.curve[r]));
    f.negative = true;
    con().put_prompt(" hit <ret> to display the dirty dog!");
    con().wait_return();
    return;
  }
  if (full && f.o17 > 1) fit_row(f);
  calind(f.index, f.curve, L, f.o8, maxlen);
  if (full && f.o17 == 4)
    pltdec1(f.mean, f.curve, f.index, L, 1, block_length(L), logunits.luout, 4, f.o7);
}

void rcs(float* curve, int* depth, float maxmean, int* pith, std::string& title, float* err, float* lo, float* hi,
         int& pages) {
  const int nc = tsi1.nc;
  if (nc < 1) return;
  Scratch& s = scratch();
  const int o4_3 = icommands(4, 3), o5_1 = icommands(5, 1), o5_2 = icommands(5, 2), o6 = icommands(6, 1),
            o7 = icommands(7, 1), o8 = icommands(8, 1), o12_1 = icommands(12, 1), o17 = icommands(17, 1),
            o18 = icommands(18, 1), o19 = icommands(19, 1);

  // Pith offsets, checked before anything moves.
  pith_offsets(pith, nc, o17);
  check_pith_offsets(pith, nc);

  // The table copy (rows 1..nc+2, all columns) and the smallest offset.
  const int rows = nc + 2, cols = SeriesStore::itab_cols;
  auto cp = [&](int i, int col) -> std::int32_t& { return s.table[(col - 1) * rows + (i - 1)]; };
  for (int col = 1; col <= cols; ++col)
    for (int i = 1; i <= rows; ++i) cp(i, col) = tsi1.itab(i, col);
  const int a0 = *std::min_element(pith, pith + nc);
  const int first_year = tsi1.itab(nc + 1, ify), last_year = tsi1.itab(nc + 1, ily);

  // Calendar rows to age rows: a series with offset p and n values lies in
  // rows p - a0 + 1 .. p - a0 + n; ify and ily become its first and last age.
  int L = 0;
  for (int k = 1; k <= nc; ++k) {
    const int p = pith[k - 1], f = tsi1.itab(k, ify), n = tsi1.itab(k, ily) - f + 1;
    tsi1.itab(k, idt) = cp(k, idt) = opt4_rcs;
    tsi1.itab(k, yfp) = cp(k, yfp) = p;
    move_series(tsi1.column(k), f - first_year, p - a0, n);
    tsi1.itab(k, ify) = p + 1;
    tsi1.itab(k, ily) = p + n;
    L = std::max(L, p - a0 + n);
  }
  for (int i : {nc + 1, nc + 2}) {
    tsi1.itab(i, ify) = cp(i, ify) = a0 + 1;
    tsi1.itab(i, ily) = cp(i, ily) = a0 + L;
  }

  if (o18 > 0) rcs_save(rcs_raw_name(commands.fname), "raw", title);

  // The regional mean by age row (option 12 = 0 is the biweight).
  commands.skind = "b ";
  if (o12_1 == 0) icommands(12, 1) = 2;
  robsum(depth, tsi2.column(crn_seg), tsi2.column(crn_age), tsi2.column(crn_mean), s.b1.data(), s.b2.data(),
         s.w3.data(), s.b3.data(), s.b4.data(), maxmean, 0.0f, 'b', err, lo, hi, s.limited.data());
  icommands(12, 1) = o12_1;
  const float* mean = tsi2.column(crn_mean);
  std::copy(mean, mean + L, s.w1.begin());
  std::copy(mean, mean + L, tsi1.tsmean);
  if (o19 == 1 || o19 == 3) crnplt3("rcs-aligned data with mean", "years", "measurements", 5);
  for (int r = 1; r <= L; ++r) {
    tsi2.crn(r, crn_row) = static_cast<float>(r);
    tsi2.crn(r, crn_num) = static_cast<float>(depth[r - 1]);
    tsi2.crn(r, crn_sig) = s.w3[r - 1];
  }

  // The fit's code and window.
  RcsFit f;
  f.L = L;
  f.code = o5_1;
  if (names_no_curve(f.code)) {
    con().put(" *** rcs curve option " + std::to_string(f.code) + " is not a growth curve");
    f.code = 6;  // a code outside the curve table fits the mean
  }
  f.window = (f.code == -3 || f.code == -4 || f.code == -6) ? o5_2 : 0;

  if (icommands(12, 3) == 1) rcs_band(mean, lo, hi, s.limited.data(), depth, L, f.coef.data(), f.code, pages);
  rcs_title(title);
  rcs_records(mean, err, depth, L);

  channels().write(logunits.luout, "");
  channels().write(logunits.luout, " " + std::string(80, '='));
  con().blank_line();
  con().put(" regional curve estimation");
  if (o17 > 1) rcs_fit_heading(o6);

  // Fit and refit until the curve is accepted.
  bridge(mean, depth, L, s.fitted.data());
  f.show = o4_3;
  f.o7 = o7;
  f.o8 = o8;
  f.o17 = o17;
  f.o19 = o19;
  f.fitted_mean = s.fitted.data();
  f.mean = s.w1.data();
  f.curve = curve;
  f.w2 = s.w2.data();
  f.w3 = s.w3.data();
  f.w4 = s.w4.data();
  f.index = tsi1.tsmean;
  f.depth = depth;
  do rcs_fit(f, L);
  while (rcs_refit_dialogue(f) == RcsOutcome::refit);

  for (int r = 1; r <= L; ++r) tsi2.crn(r, crn_crv) = curve[r - 1];
  int show = icommands(4, 3);

  // Indices of every series against the curve at its own ages.
  for (int k = 1; k <= nc; ++k) {
    const int start = pith[k - 1] - a0, n = tsi1.itab(k, ily) - tsi1.itab(k, ify) + 1;
    float* y = tsi1.column(k) + start;
    if (o8 == index_differences) {
      float ave, adev, sdev, var, skew, curt, sens, ac1;
      moment(y, n, ave, adev, sdev, var, skew, curt, sens, ac1);
      s.mean_k[k - 1] = ave;
      s.sd_k[k - 1] = sdev;
    }
    calind(y, curve + start, n, o8, maxlen);
  }
  if (o18 > 0) rcs_save(rcs_ind1_name(commands.fname), "ind", title);

  // Back to calendar rows.
  cp(nc + 1, ify) = first_year;
  cp(nc + 1, ily) = last_year;
  for (int col = 1; col <= cols; ++col)
    for (int i = 1; i <= rows; ++i) tsi1.itab(i, col) = cp(i, col);
  for (int k = 1; k <= nc; ++k) {
    const int start = pith[k - 1] - a0, f0 = tsi1.itab(k, ify), n = tsi1.itab(k, ily) - f0 + 1;
    move_series(tsi1.column(k), start, f0 - first_year, n);
    if (show == 1)
      rcs_series_page(tsi1.ident(k), tsi1.column(k) + (f0 - first_year), curve + start, n, f0, o8,
                      s.mean_k[k - 1], s.sd_k[k - 1], depth, show, f.coef.data(), f.code);
  }

  sstat(tsi1.xs, stats.cells, tsi1.itabs, tsi1.idents.data(), nc, maxlen, maxser, logunits.luout, o17);
}

}  // namespace tobrik
