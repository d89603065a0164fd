/*
 * Fits an autoregressive model to each series of the store, replaces the series by its residuals
 * plus 1 and reports coefficients and statistics. armod settles the order, lets robar fit in place
 * and keeps the result in arcoef. For option 9 types above 1 it also gathers outlier counts in
 * crn, and type 3 exchanges the store's contents for a while to write the corrected series. The
 * tables reuse the same stats columns for coefficients and then for series statistics, so the
 * first summary must be printed before the second set is filled.
 */
#include "chronology/armod.h"

#include <algorithm>
#include <string>

#include "blocks.h"
#include "chronology/arfilter.h"
#include "chronology/aroutliers.h"
#include "chronology/robar.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "series/moments.h"

namespace tobrik {

namespace {

constexpr int maxorder = 10;

// Work arrays of robar and the filters; the residuals of type 3 wait here
// while the store holds the corrected series (same shape as the store).
float w1[arwork], w2[arwork], w3[arwork], w4[arwork], w5[arwork];
// Static because of its size: at 1500 series of 5000 years it takes about 30 MB, too much for a
// stack.
float kept_residuals[static_cast<long>(maxser) * maxlen];

void report(const std::string& line) { channels().write(logunits.luout, line); }

void both(const std::string& line) {
  report(line);
  con().put(line);
}

const char* const labels_coef[8] = {"arithmetic mean", "standard deviation", "median", "interquartile range",
                                    "minimum value",   "lower hinge",        "upper hinge",
                                    "maximum value"};
const char* const labels_stats[8] = {"arithmetic mean",
                                     "standard deviation",
                                     "median (50th quantile)",
                                     "interquartile range",
                                     "minimum value",
                                     "lower hinge (25th quantile)",
                                     "upper hinge (75th quantile)",
                                     "maximum value"};

// The eight-value summary of stats column c over rows 1..nc (the column is
// left sorted, then rows 1-8 take mean, standard deviation, median, hinge
// spread, minimum, lower hinge, upper hinge, maximum).
void summarize(int c, int nc, bool sd_floor) {
  // Works in place on one column, so the values of the first eight series are lost. Anything still
  // needed from the column must be read before this call.
  float* col = &stats(1, c);
  float ave, adev, sdev, var, skew, curt, sens, ac1;
  moment(col, nc, ave, adev, sdev, var, skew, curt, sens, ac1);
  if (sd_floor && sdev < 0.0f) sdev = 0.0f;
  float med, uh, lh, hs, mn, mx;
  mfs(col, nc, med, uh, lh, hs, mn, mx);
  const float v[8] = {ave, sdev, med, hs, mn, lh, uh, mx};
  for (int r = 0; r < 8; ++r) col[r] = v[r];
}

// Columns count from 1 and `to` is excluded: 4 and 25 give three blanks and 21 characters, which
// matches the 24 blanks that open the heading.
std::string label_at(const char* label, int from, int to) {
  return std::string(static_cast<std::size_t>(from - 1), ' ') + fixlen(label, static_cast<std::size_t>(to - from));
}

}  // namespace

void ar_order_rule(int v, int ippool, int& mmax, int& ifix) {
  if (v == 0) {
    mmax = ippool + 1;
    ifix = 1;
  } else if (v < 0) {
    mmax = maxorder + 1;
    ifix = v;
  } else {
    // mmax is one above the highest order: 3 gives 4, while 15 is cut to 10 and gives 11.
    mmax = std::min(v, maxorder) + 1;
    ifix = 1;
  }
}

void armod(float* arcoef, int ippool) {
  const int M = icommands(9, 1);
  const int o11 = icommands(11, 1);
  const int p = icommands(17, 1);
  int plot_switch = icommands(9, 3);
  const int s19 = icommands(19, 1);
  const int kept18 = icommands(18, 1);
  // Raised for the call so that the corrected-series file has a save format; the value in kept18
  // goes back at the end.
  if (kept18 == 0) icommands(18, 1) = 1;
  const bool batch = commands.batchmode == "y" || commands.batchmode == "Y";
  const float c = ar_threshold(icommands(9, 2));

  con().blank_line();
  con().put(" calculate individual series autoregressions");
  con().blank_line();
  if (p > 1) {
    report("");
    report(M == 1 ? " |---------------- individual series autoregressive coefficients ---------------|"
                  : " |------------ individual series robust autoregressive coefficients ------------|");
  }

  int mmax0 = 0, ifix0 = 0;
  ar_order_rule(o11, ippool, mmax0, ifix0);
  int maxord = -999;
  const int nc = tsi1.nc;
  const int iyr1 = tsi1.itab(nc + 1, ify);
  const int nyears = tsi1.itab(nc + 1, ily) - iyr1 + 1;
  // ar_outlier_years adds to these two columns series by series, so they have to start from 0.
  for (int j = 1; j <= nyears && j <= maxlen; ++j) tsi2.crn(j, 13) = tsi2.crn(j, 14) = 0.0f;

  for (int i = 1; i <= nc; ++i) {
    int mmax = mmax0, ifix = ifix0;
    if (batch) ar_order_rule(tsi1.itab(i, ips), ippool, mmax, ifix);
    const int n = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
    // Row of the series' first year, counted from 1: a series starting in 1013 in a data set from
    // 1000 has off = 14, and x points to element 13 of its column.
    const int off = tsi1.itab(i, ify) - iyr1 + 1;
    float* x = tsi1.column(i) + (off - 1);
    float* cof = arcoef + (i - 1) * arcoef_rows;

    // The fit needs at least mmax + 3 values of at least two kinds.
    bool constant = true;
    for (int t = 1; t < n; ++t) constant = constant && x[t] == x[0];
    if (n < 4 || constant) {
      // No message when order 0 was asked for anyway (mmax 1 with ifix 1), since nothing is
      // lowered then.
      if (mmax > 1 || ifix <= 0)
        both(" *** series " + fixlen(tsi1.ident(i), 8) + ": " + std::to_string(n) +
             (n < 4 ? " values are too few" : " values without variance") + " for an ar fit; order 0");
      // These two values ask for order 0. robar still runs, so the work arrays and the arcoef
      // column are filled for this series too.
      mmax = 1;
      ifix = 1;
    } else if (mmax > n - 3) {
      both(" *** series " + fixlen(tsi1.ident(i), 8) + ": " + std::to_string(n) +
           " values allow ar orders up to " + std::to_string(n - 4) + " only");
      // With 12 values and mmax = 11, mmax drops to 9, which allows orders up to 8. ifix is left
      // alone, so a selection by AICc remains one.
      mmax = n - 3;
    }

    int ord = 0;
    float pm = 0.0f;
    robar(x, n, w1, w2, w3, w4, w5, mmax, ifix, cof, ord, pm, arwork);

    if (M > 1) {
      // Must come before the page and the yearly counts, because both read w3 after this call may
      // have flattened it.
      ar_outlier_count(w3, n);  // a series without outliers gets dif 1.0 throughout
      if (plot_switch > 0) ar_outlier_page(i, w1, w2, w5, w3, n, c, plot_switch);
      ar_outlier_years(w3, n, off);
    }
    // Rows above the order are cleared, so the summary over all series averages zeros there and
    // not leftovers of an earlier fit.
    for (int r = ord + 1; r <= maxorder; ++r) cof[r - 1] = 0.0f;
    cof[10] = pm;
    cof[11] = static_cast<float>(ord);
    maxord = std::max(maxord, ord);
    if (!batch) tsi1.itab(i, ips) = o11;
    // ar_outlier_corrected reads its input from the store, so the residuals in x are set aside and
    // w2 takes their place until all series are fitted.
    if (M == 3) {
      float* keep = kept_residuals + static_cast<long>(i - 1) * maxlen;
      for (int t = 0; t < n; ++t) {
        keep[t] = x[t];
        x[t] = w2[t];
      }
    }
  }

  if (M > 1) {
    if (M == 3) {
      ar_outlier_corrected(arcoef, icommands(18, 1));
      // The pages receive plot_switch by reference and may have changed it, so the summary page
      // starts again from the option.
      plot_switch = icommands(9, 3);
      for (int i = 1; i <= nc; ++i) {
        const int n = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
        float* x = tsi1.column(i) + (tsi1.itab(i, ify) - iyr1);
        const float* keep = kept_residuals + static_cast<long>(i - 1) * maxlen;
        // Puts the residuals back; the prewhitened statistics further down are computed from x.
        for (int t = 0; t < n; ++t) x[t] = keep[t];
      }
    }
    // Needs the counts of all series, hence after the loop.
    ar_outlier_fractions(nyears);
    if (plot_switch > 0 || s19 > 0) {
      // Option 19 can ask for the summary page even when the series pages are off. The copy keeps
      // changes made by the page out of plot_switch and s19.
      int sw = plot_switch > 0 ? plot_switch : s19;
      ar_outlier_summary_page(nyears, iyr1, c, sw);
    }
  }

  // Coefficient table.
  if (p > 1) {
    for (int i = 1; i <= nc; ++i) {
      const float* cof = arcoef + (i - 1) * arcoef_rows;
      const int ord = static_cast<int>(cof[11]);
      // The heading is repeated at series 1, 20, 40 and so on, so the first block has 19 rows and
      // later ones 20.
      if (i == 1 || i % 20 == 0) {
        report("");
        report("      series    ident    order     rsq     t-1     t-2     t-3   .....    t-ip");
      }
      std::string l = "     " + fi(i, 5) + "   " + fa(tsi1.ident(i), 8) + fi(ord, 6) + "  " + ff(cof[10], 8, 3);
      // Five coefficients fit on the series' line; an order of 7 puts the remaining two on a
      // second line, aligned under the first.
      for (int k = 1; k <= std::min(ord, 5); ++k) l += ff(cof[k - 1], 8, 3);
      report(l);
      if (ord > 5) {
        l = std::string(37, ' ');
        for (int k = 6; k <= ord; ++k) l += ff(cof[k - 1], 8, 3);
        report(l);
      }
    }
  }

  // Coefficient summary.
  report("");
  report(M == 1 ? " |------------- summary statistics for autoregressive coefficients -------------|"
                : " |---------- summary statistics for robust autoregressive coefficients ---------|");
  report("");
  {
    // With order selection no lag columns are made, so rsq and order take columns 1 and 2;
    // otherwise, with a highest order of 3, they take 4 and 5. The max with 0 covers an empty
    // store, where maxord is still -999.
    const int nlag = o11 < 0 ? 0 : std::max(maxord, 0);
    const int crsq = nlag + 1, cord = nlag + 2;
    for (int i = 1; i <= nc; ++i) {
      const float* cof = arcoef + (i - 1) * arcoef_rows;
      for (int k = 1; k <= nlag; ++k) stats(i, k) = cof[k - 1];
      stats(i, crsq) = cof[10];
      stats(i, cord) = cof[11];
    }
    for (int k = 1; k <= cord; ++k) summarize(k, nc, true);
    report(o11 < 0 ? std::string(24, ' ') + "order     rsq"
                   : std::string(24, ' ') + "order     rsq     t-1     t-2     t-3   .....    t-ip");
    for (int r = 1; r <= 8; ++r) {
      const float ordv = stats(r, cord);
      // Only the mean order under selection is rounded, so 2.6 shows as 3. The other cases are cut
      // to whole numbers: a median of 2.5 shows as 2.
      const int shown = static_cast<int>(o11 < 0 && r == 1 ? ordv + 0.5f : ordv);
      std::string l = label_at(labels_coef[r - 1], 4, 25) + fi(shown, 3) + "  " + ff(stats(r, crsq), 8, 3);
      for (int k = 1; k <= std::min(nlag, 5); ++k) l += ff(stats(r, k), 8, 3);
      report(l);
      if (nlag > 5) {
        l = std::string(38, ' ');
        for (int k = 6; k <= nlag; ++k) l += ff(stats(r, k), 8, 3);
        report(l);
      }
    }
  }

  // Statistics of the prewhitened series.
  if (p > 1) {
    report("");
    report(" |------------------- statistics of prewhitened tree-ring data -----------------|");
  }
  for (int i = 1; i <= nc; ++i) {
    const int n = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
    float* x = tsi1.column(i) + (tsi1.itab(i, ify) - iyr1);
    // Moves the residuals from around 0 to around 1 and cuts at 0: -1.2 becomes 0. Type 3 must
    // have its residuals back in the store by now.
    for (int t = 0; t < n; ++t) x[t] = std::max(x[t] + 1.0f, 0.0f);
    float ave, adev, sdev, var, skew, curt, sens, ac1;
    moment(x, n, ave, adev, sdev, var, skew, curt, sens, ac1);
    const float v[7] = {static_cast<float>(n), ave, sdev, skew, curt, sens, ac1};
    for (int k = 0; k < 7; ++k) stats(i, k + 1) = v[k];
    if (p > 1) {
      if (i == 1 || i % 20 == 0) {
        report("");
        report(" series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)");
      }
      report(" " + fi(i, 5) + "  " + fa(tsi1.ident(i), 8) + fi(tsi1.itab(i, ify), 6) + fi(tsi1.itab(i, ily), 7) +
             fi(n, 7) + ff(ave, 8, 3) + ff(sdev, 8, 3) + ff(skew, 7, 3) + ff(curt, 7, 3) + ff(sens, 7, 3) +
             ff(ac1, 8, 3));
    }
  }
  report("");
  report(" |------------- summary of prewhitened tree-ring series statistics -------------|");
  report("");
  for (int k = 1; k <= 7; ++k) summarize(k, nc, false);
  report(std::string(32, ' ') + "year    mean   stdev   skew   kurt   sens   ac(1)");
  for (int r = 1; r <= 8; ++r) {
    const float yrs = stats(r, 1);
    // The mean number of years is rounded to the nearest whole number, the other rows are
    // truncated.
    const int shown = static_cast<int>(r == 1 ? yrs + 0.5f : yrs);
    report(label_at(labels_stats[r - 1], 2, 33) + fi(shown, 4) + ff(stats(r, 2), 8, 3) + ff(stats(r, 3), 8, 3) +
           ff(stats(r, 4), 7, 3) + ff(stats(r, 5), 7, 3) + ff(stats(r, 6), 7, 3) + ff(stats(r, 7), 8, 3));
  }
  icommands(18, 1) = kept18;
}

}  // namespace tobrik
