// Index formation and series statistics.
#include "detrend/indices.h"

#include <algorithm>

#include "platform/channels.h"
#include "platform/fields.h"
#include "series/moments.h"
#include "tlimits.h"

namespace tobrik {

void rescale(float* v, int n, float m_from, float s_from, float m_to, float s_to) {
  // Only s_from must be above 0, being the divisor; an s_to of 0 is let through and puts every
  // value on m_to. With means 2 and 1 and spreads 0.5 and 0.2, a value of 3 becomes 1 / 0.5 * 0.2
  // + 1 = 1.4.
  const bool spread = s_from != undef_moment && s_to != undef_moment && s_from > 0.0f;
  for (int i = 0; i < n; ++i) v[i] = spread ? (v[i] - m_from) / s_from * s_to + m_to : m_to;
}

void calind(float* y, const float* g, int n, int mode, int /*maxlen*/) {
  // The ratios are formed in every mode, since the difference mode takes its target mean and
  // spread from them.
  for (int i = 0; i < n; ++i) y[i] = y[i] / g[i];
  if (mode != index_differences) return;
  float m1, s1, m2, s2, adev, var, skew, curt, sens, ac1;
  moment(y, n, m1, adev, s1, var, skew, curt, sens, ac1);
  // y now holds ratios, so multiplying by g brings the measurement back before g is taken off: 1.2
  // against 0.8 gives 1.5, then 1.5 * 0.8 - 0.8 = 0.4. m1 and s1 must be taken before this loop
  // overwrites the ratios.
  for (int i = 0; i < n; ++i) y[i] = y[i] * g[i] - g[i];
  moment(y, n, m2, adev, s2, var, skew, curt, sens, ac1);
  rescale(y, n, m2, s2, m1, s1);
}

namespace {

constexpr int nstat = 7;
constexpr int nsummary = 8;
constexpr int heading_every = 20;

// Same order as the summary array in sstat, whose rows these labels name.
const char* const summary_labels[nsummary] = {
    "arithmetic mean",      "standard deviation",          "median (50th quantile)",      "interquartile range",
    "minimum value",        "lower hinge (25th quantile)", "upper hinge (75th quantile)", "maximum value"};

}  // namespace

void sstat(const float* x, float* stats, const std::int32_t* itab, const std::string* ident, int nc, int maxlen,
           int maxser, int unit, int iprint) {
  const int itab_ld = maxser + 2;
  auto itab_at = [&](int i, int col) { return itab[(col - 1) * itab_ld + (i - 1)]; };
  auto st = [&](int i, int col) -> float& { return stats[(col - 1) * maxser + (i - 1)]; };
  auto out = [&](const std::string& line) { channels().write(unit, line); };

  if (iprint > 1) {
    out("");
    out(" |-------------------- statistics of single tree-ring series -------------------|");
  }
  const int first_year = itab_at(nc + 1, 1);
  for (int i = 1; i <= nc; ++i) {
    const int f = itab_at(i, 1);
    const int l = itab_at(i, 2);
    const int n = l - f + 1;
    // Row of the series' first value, counted from the data set's first year in table row nc + 1:
    // a series from 1950 in a set from 1900 starts in row 51.
    const int r = f - first_year + 1;
    float v[nstat];
    float adev, var;
    moment(x + static_cast<long>(i - 1) * maxlen + (r - 1), n, v[1], adev, v[2], var, v[3], v[4], v[5], v[6]);
    v[0] = static_cast<float>(n);
    for (int k = 0; k < nstat; ++k) st(i, k + 1) = v[k];
    if (iprint > 1) {
      if (i == 1 || i % heading_every == 0) {
        out("");
        out(" series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)");
      }
      out(" " + fi(i, 5) + "  " + fixlen(ident[i - 1], 8) + fi(f, 6) + fi(l, 7) + fi(n, 7) + ff(v[1], 8, 3) +
          ff(v[2], 8, 3) + ff(v[3], 7, 3) + ff(v[4], 7, 3) + ff(v[5], 7, 3) + ff(v[6], 8, 3));
    }
  }
  // A single series gets no summary, and its row of stats stays as filled above. iprint does not
  // hold back the table that follows.
  if (nc <= 1) return;

  out("");
  out(" |---------------- summary of single tree-ring series statistics ---------------|");
  out("");
  for (int k = 1; k <= nstat; ++k) {
    float* col = &st(1, k);
    float mean, adev, sd, var, skew, curt, sens, ac1;
    // The column still holds the per-series values here; the summary written below replaces its
    // first rows, so both calls must come first.
    moment(col, nc, mean, adev, sd, var, skew, curt, sens, ac1);
    float med, uh, lh, hs, lo, hi;
    mfs(col, nc, med, uh, lh, hs, lo, hi);
    const float summary[nsummary] = {mean, sd, med, hs, lo, lh, uh, hi};
    // With fewer than eight series the summary rows still come first.
    for (int row = 0; row < std::min(nsummary, maxser); ++row) col[row] = summary[row];
  }
  std::string head;
  put_at(head, 33, "year    mean   stdev   skew   kurt   sens   ac(1)");
  out(head);
  for (int row = 1; row <= nsummary; ++row) {
    std::string line;
    put_at(line, 2, summary_labels[row - 1]);
    const float years = st(row, 1);
    // Only the mean count is rounded; the other rows are cut to whole years, so 85.5 prints as 86
    // in row 1 and as 85 elsewhere.
    const long long iy = row == 1 ? static_cast<long long>(years + 0.5f) : static_cast<long long>(years);
    put_at(line, 33,
           fi(iy, 4) + ff(st(row, 2), 8, 3) + ff(st(row, 3), 8, 3) + ff(st(row, 4), 7, 3) + ff(st(row, 5), 7, 3) +
               ff(st(row, 6), 7, 3) + ff(st(row, 7), 8, 3));
    out(line);
  }
}

}  // namespace tobrik
