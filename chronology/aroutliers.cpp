/*
 * Turns the dif values of a robust fit into yearly outlier counts, fractions, plot pages and a
 * file of corrected series. For one series, ar_outlier_count comes first because it may flatten
 * dif, which the page and ar_outlier_years then read. The counts collect in crn columns 13 and 14;
 * once all series are in, ar_outlier_fractions derives columns 15 and 16, and the summary page
 * plots all four. ar_outlier_corrected overwrites the store, so its caller has to keep whatever it
 * still needs from there.
 */
#include "chronology/aroutliers.h"

#include <cmath>

#include "blocks.h"
#include "chronology/arfilter.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/crnplt1.h"
#include "series/filehelp.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr float flagged = 0.1f;  // |dif - 1| beyond this marks a series with outliers
constexpr float counted = 0.2f;  // deviation from the mean dif that counts in a year

// The pages' private arrays: a flat line, a curve without data, the depth
// and the curve parameters (none set).
float flat[maxlen];
float nodata[maxlen];
// Static storage starts at zero and nothing here writes to it, so the pages get a depth of 0 for
// each year.
int nodepth[maxlen];
float coef[7];
int method = 0;

}  // namespace

std::string no_outliers_name(const std::string& fname) { return base_name(fname) + "_no_outliers.txt"; }

int ar_outlier_count(float* dif, int n) {
  int count = 0;
  for (int j = 0; j < n; ++j)
    if (std::fabs(dif[j] - 1.0f) > flagged) ++count;
  // Without a value beyond the limit the series is made exactly 1. Its mean is then 1 as well, and
  // ar_outlier_years counts nothing for it.
  if (count == 0)
    for (int j = 0; j < n; ++j) dif[j] = 1.0f;
  return count;
}

void ar_outlier_years(const float* dif, int n, int off) {
  if (n < 1) return;
  float s = 0.0f;
  for (int j = 0; j < n; ++j) s = s + dif[j];
  // Deviations are taken from the series' own mean, not from 1. With a mean of 1.02, a dif of 0.75
  // is counted, while 1.15 is only 0.13 away and is not.
  const float md = s / static_cast<float>(n);
  for (int j = 0; j < n; ++j) {
    const float d = dif[j] - md;
    // Low outliers count downwards, so column 13 is zero or negative and column 14 zero or
    // positive. off is a row counted from 1 and j starts at 0.
    if (d < -counted) tsi2.crn(off + j, 13) -= 1.0f;
    else if (d > counted) tsi2.crn(off + j, 14) += 1.0f;
  }
}

void ar_outlier_fractions(int nyears) {
  static int cover[maxlen];
  const int nc = tsi1.nc;
  const int iyr1 = tsi1.itab(nc + 1, ify);
  for (int k = 0; k < nyears; ++k) cover[k] = 0;
  // Counts how many series span each year, as the divisor for the fractions.
  for (int i = 1; i <= nc; ++i)
    for (int y = tsi1.itab(i, ify); y <= tsi1.itab(i, ily); ++y)
      if (y - iyr1 >= 0 && y - iyr1 < nyears) ++cover[y - iyr1];
  for (int k = 1; k <= nyears; ++k) {
    const float d = static_cast<float>(cover[k - 1]);
    const float neg = tsi2.crn(k, 13), pos = tsi2.crn(k, 14);
    // The sign is kept: -3 in a year with 12 series gives -0.25. A year without series gets 0 and
    // no division takes place.
    tsi2.crn(k, 15) = neg != 0.0f && d > 0.0f ? neg / d : 0.0f;
    tsi2.crn(k, 16) = pos != 0.0f && d > 0.0f ? pos / d : 0.0f;
  }
}

std::string ar_outlier_title(const char* text, float c) {
  return fixlen(std::string(text) + ff(c, 4, 2) + " sigma", 80);
}

void ar_outlier_page(int i, const float* res1, const float* res2, const float* cres, const float* dif, int n,
                     float c, int& plot_switch) {
  for (int j = 0; j < n; ++j) flat[j] = 1.0f;
  nodata[0] = -999.0f;
  coef[6] = 0.0f;
  std::string name = tsi1.ident(i);
  stringclean(name, 8);
  name = fixlen(name, 8);
  const auto sp = [n](const float* a) { return std::span<const float>(a, static_cast<std::size_t>(n)); };
  crnplt1(sp(res1), sp(res2), sp(cres), sp(dif), sp(flat), sp(nodata),
          std::span<const int>(nodepth, static_cast<std::size_t>(n)), n, tsi1.itab(i, ify), 1, name,
          ar_outlier_title(" with and without AR outliers >", c), ar_outlier_title(" AutoRegressive outliers >", c),
          "years", "indices (y)", "years", "outliers (z)", 1, commands.pltchr[0], plot_switch, maxlen, coef, method);
}

void ar_outlier_summary_page(int nyears, int iyr1, float c, int& plot_switch) {
  nodata[0] = -999.0f;
  const auto col = [nyears](int k) {
    return std::span<const float>(tsi2.column(k), static_cast<std::size_t>(nyears));
  };
  const auto sp = [nyears](const float* a) { return std::span<const float>(a, static_cast<std::size_t>(nyears)); };
  crnplt1(col(13), col(14), sp(flat), col(15), col(16), sp(nodata),
          std::span<const int>(nodepth, static_cast<std::size_t>(nyears)), nyears, iyr1, 1, commands.fname,
          ar_outlier_title(" number of AR outliers >", c), ar_outlier_title(" fraction of AR outliers >", c),
          "years", "number (y)", "years", "fraction (z)", 7, commands.pltchr[0], plot_switch, maxlen, coef,
          method);
}

void ar_outlier_corrected(const float* arcoef, int save_format) {
  static float w[arwork];
  const int nc = tsi1.nc;
  const int iyr1 = tsi1.itab(nc + 1, ify);
  bool negative = false;
  for (int i = 1; i <= nc; ++i) {
    const int n = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
    const int off = tsi1.itab(i, ify) - iyr1;
    if (n < 1) continue;
    float* x = tsi1.column(i) + off;
    const float* cof = arcoef + (i - 1) * 12;
    // The order is stored as a float in the twelfth value. At order 0 commie only removes the mean
    // and adds it again.
    commie(x, w, n, cof, static_cast<int>(cof[11]), arwork);
    float ave, adev, sdev, var, skew, curt, sens, ac1;
    moment(x, n, ave, adev, sdev, var, skew, curt, sens, ac1);
    for (int j = 0; j < n; ++j) {
      // Brings the series to a mean of 1 before negative values are cut, so a series with cut
      // values ends with a mean slightly above 1.
      x[j] = x[j] - ave + 1.0f;
      if (x[j] < 0.0f) {
        x[j] = 0.0f;
        negative = true;
      }
    }
  }
  if (negative) {
    con().put(" Negative values have been found in the outlier corrected series");
    con().put(" ********* These negative values have been set to zero *********");
  }
  tsi1.tsmean[0] = missing;
  const std::string name = no_outliers_name(commands.fname);
  // On failure the store already holds the corrected series; armod puts the residuals back in
  // either case.
  if (!channels().open(logunits.lufile, name, OpenStatus::fresh)) {
    con().blank_line();
    con().put(" *** corrected series file cannot be created: " + name);
    return;
  }
  if (save_format < 4) {
    // Changes the header lines in commands themselves: each becomes 85 characters long with
    // columns 83 to 85 blank.
    for (auto& h : commands.hdrline) {
      h = fixlen(h, 85);
      h.replace(82, 3, "   ");
      channels().write(logunits.lufile, h);
    }
  }
  static float work[maxlen];
  static int iwork[maxlen];
  static int sel[maxser];
  sis(tsi1.xs, work, nc, tsi1.itabs, tsi1.idents.data(), iwork, sel, std::string(85, ' '), maxlen, maxser, "out");
  channels().close(logunits.lufile, true);
}

}  // namespace tobrik
