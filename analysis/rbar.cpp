#include "analysis/rbar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"

namespace tobrik {

// ------------------------------------------------------------ statistics

float ratio_or(double num, double den, double terms, float undef) {
  constexpr double rounding = 16.0 * std::numeric_limits<float>::epsilon();
  if (den == 0.0 || (std::isfinite(terms) && std::fabs(den) <= rounding * terms)) return undef;
  const double q = num / den;
  return std::isfinite(q) ? static_cast<float>(q) : undef;
}

RbarStats rbstat(long long n, double s1, double s2, double s3, double s4) {
  RbarStats st;
  st.n = n;
  if (n <= 0) return st;
  const double dn = static_cast<double>(n);
  st.mean = s1 / dn;
  if (n == 1) {
    st.sd = 0;
    st.se = 0;
    return st;
  }
  // s2 - n mean^2 cancels when the correlations hardly differ; a result
  // within the rounding of the n-term sum s2 is no spread at all (equal
  // correlations would otherwise leave a round-off "spread" whose skewness
  // and kurtosis are noise).
  const double ss = s2 - dn * st.mean * st.mean;
  const double var = ss > dn * std::numeric_limits<double>::epsilon() * s2 ? ss / (dn - 1) : 0.0;
  st.sd = std::sqrt(var);
  st.se = st.sd / std::sqrt(dn);
  if (st.sd > 0 && n >= 3) {
    st.skew = (dn * s3 - 3 * s1 * s2 + 2 * s1 * s1 * s1 / dn) /
              ((dn - 1) * (dn - 2) * st.sd * st.sd * st.sd);
  }
  if (st.sd > 0 && n >= 4) {
    const double sd4 = st.sd * st.sd * st.sd * st.sd;
    st.kurt = (dn - 1) *
              (dn * s4 - 4 * s1 * s3 + 6 * s1 * s1 * s2 / dn - 3 * s1 * s1 * s1 * s1 / (dn * dn)) /
              ((dn - 1) * (dn - 2) * (dn - 3) * sd4);
  }
  return st;
}

void rbhead(int unit, std::string_view title) {
  Channels& ch = channels();
  ch.write(unit, "");
  ch.write(unit, " " + std::string(title));
  ch.write(unit, "");
  ch.write(unit, "   total    mean   standard   standard  skewess   kurtosis   minimum   maximum");
  ch.write(unit, "   corrs    rbar   deviation    error    coeff      coeff      corr      corr");
}

void rbtable(int unit, std::string_view title, const RbarStats& st, double rmin, double rmax) {
  Channels& ch = channels();
  rbhead(unit, title);
  // From 1000 pairs on the count takes one more column and the mean one less.
  const bool wide = st.n >= 1000;
  const float mean = static_cast<float>(st.mean);
  std::string row = wide ? fi(st.n, 8) + ff(mean, 8, 3) : fi(st.n, 7) + ff(mean, 9, 3);
  row += ff(st.sd, 10, 3) + ff(st.se, 11, 3) + ff(st.skew, 9, 3) + ff(st.kurt, 11, 3) +
         ff(rmin, 10, 3) + ff(rmax, 10, 3);
  ch.write(unit, row);
}

void rbpair(int unit, std::string_view label, double r, std::string_view id1, std::string_view id2,
            long long years) {
  channels().write(unit, "   " + std::string(label) + ff(r, 6, 3) + "   series  " + fixlen(id1, 8) +
                             "   and  " + fixlen(id2, 8) + fi(years, 7) + " years");
}

// ------------------------------------------------------------ pair walk

namespace {

// A series' span in rows (0-based, from the data set's first year) with the
// prefix sums of its values and, for every row, the last row of the run of
// equal values that starts there (offsets from `first`).
struct Span {
  int first = 0, last = -1;
  std::vector<double> prefix;    // prefix[k] = sum of the values of rows first .. first+k-1
  std::vector<std::uint16_t> runend;
  double mean(int a, int b) const {
    return (prefix[b - first + 1] - prefix[a - first]) / static_cast<double>(b - a + 1);
  }
  // True when rows a..b hold one value throughout.
  bool constant(int a, int b) const { return runend[a - first] >= b - first; }
};

static_assert(maxlen <= 65535, "run ends are 16-bit offsets");

Span make_span(const float* col, int first, int last) {
  Span s;
  s.first = first;
  s.last = last;
  if (last < first) return s;
  const int len = last - first + 1;
  s.prefix.resize(static_cast<std::size_t>(len) + 1);
  s.runend.resize(static_cast<std::size_t>(len));
  s.prefix[0] = 0;
  for (int k = 0; k < len; ++k) s.prefix[k + 1] = s.prefix[k] + static_cast<double>(col[first + k]);
  s.runend[len - 1] = static_cast<std::uint16_t>(len - 1);
  for (int k = len - 2; k >= 0; --k) {
    s.runend[k] = col[first + k] == col[first + k + 1] ? s.runend[k + 1] : static_cast<std::uint16_t>(k);
  }
  return s;
}

// Four-lane double vectors: the lanes are summed in a fixed order, so the
// result is the same whatever instruction set carries them.
typedef double v4d __attribute__((vector_size(32)));
typedef float v4f __attribute__((vector_size(16)));

// Sums of squared and crossed deviations of x and y (w values) from mx, my.
void deviation_sums(const float* x, const float* y, int w, double mx, double my, double& sxx,
                    double& syy, double& sxy) {
  v4d ax = {0, 0, 0, 0}, ay = {0, 0, 0, 0}, axy = {0, 0, 0, 0};
  const v4d vmx = {mx, mx, mx, mx}, vmy = {my, my, my, my};
  int t = 0;
  for (; t + 4 <= w; t += 4) {
    v4f fx, fy;
    std::memcpy(&fx, x + t, sizeof fx);
    std::memcpy(&fy, y + t, sizeof fy);
    const v4d dx = __builtin_convertvector(fx, v4d) - vmx;
    const v4d dy = __builtin_convertvector(fy, v4d) - vmy;
    ax += dx * dx;
    ay += dy * dy;
    axy += dx * dy;
  }
  double a = (ax[0] + ax[1]) + (ax[2] + ax[3]);
  double b = (ay[0] + ay[1]) + (ay[2] + ay[3]);
  double c = (axy[0] + axy[1]) + (axy[2] + axy[3]);
  for (; t < w; ++t) {
    const double dx = static_cast<double>(x[t]) - mx;
    const double dy = static_cast<double>(y[t]) - my;
    a += dx * dx;
    b += dy * dy;
    c += dx * dy;
  }
  sxx = a;
  syy = b;
  sxy = c;
}

enum PairState : std::uint8_t { no_pair = 0, with_r = 1, no_variance = 2 };

// Rows of i handed to one worker at a time: neighbouring rows share the
// columns j that stream through the cache.
constexpr int rows_per_item = 8;

}  // namespace

RbarSums rbsums(const SeriesStore& ts, int workers) {
  RbarSums sums;
  const int nc = std::clamp(ts.nc, 0, maxser);
  if (nc < 2) return sums;
  const int f0 = ts.itab(nc + 1, ify);

  // Spans in rows, kept inside the matrix whatever the table holds.
  std::vector<Span> spans(static_cast<std::size_t>(nc));
  parallel_for(nc, worker_count(workers), [&](int k, int) {
    const long long a = static_cast<long long>(ts.itab(k + 1, ify)) - f0;
    const long long b = static_cast<long long>(ts.itab(k + 1, ily)) - f0;
    const int first = static_cast<int>(std::clamp<long long>(a, 0, maxlen));
    const int last = static_cast<int>(std::clamp<long long>(b, -1, maxlen - 1));
    spans[k] = make_span(ts.column(k + 1), first, last);
  });

  // One slot per pair in walk order: row i (0-based) starts at base[i].
  std::vector<std::size_t> base(static_cast<std::size_t>(nc));
  std::size_t npairs = 0;
  for (int i = 0; i < nc; ++i) {
    base[i] = npairs;
    npairs += static_cast<std::size_t>(nc - 1 - i);
  }
  std::vector<float> rv(npairs, 0.0f);
  std::vector<std::uint8_t> state(npairs, no_pair);

  const int items = (nc - 1 + rows_per_item - 1) / rows_per_item;
  parallel_for(items, worker_count(workers), [&](int item, int) {
    const int i0 = item * rows_per_item;
    const int i1 = std::min(i0 + rows_per_item, nc - 1);
    for (int j = i0 + 1; j < nc; ++j) {
      const Span& sj = spans[j];
      const float* yj = ts.column(j + 1);
      for (int i = i0; i < std::min(i1, j); ++i) {
        const Span& si = spans[i];
        const int a = std::max(si.first, sj.first), b = std::min(si.last, sj.last);
        if (b - a + 1 <= rbar_min_overlap) continue;
        const std::size_t slot = base[i] + static_cast<std::size_t>(j - i - 1);
        if (si.constant(a, b) || sj.constant(a, b)) {
          state[slot] = no_variance;
          continue;
        }
        double sxx, syy, sxy;
        deviation_sums(ts.column(i + 1) + a, yj + a, b - a + 1, si.mean(a, b), sj.mean(a, b), sxx,
                       syy, sxy);
        rv[slot] = static_cast<float>(sxy / std::sqrt(sxx * syy));
        state[slot] = with_r;
      }
    }
  });

  // Sums and extremes in walk order.
  for (int i = 0; i < nc - 1; ++i) {
    for (int j = i + 1; j < nc; ++j) {
      const std::size_t slot = base[i] + static_cast<std::size_t>(j - i - 1);
      if (state[slot] == no_pair) continue;
      if (state[slot] == no_variance) {
        ++sums.left_out;
        continue;
      }
      const float r = rv[slot];
      const int w = std::min(spans[i].last, spans[j].last) - std::max(spans[i].first, spans[j].first) + 1;
      const double d = r;
      sums.n += 1;
      sums.overlap += w;
      sums.s1 += d;
      sums.s2 += d * d;
      sums.s3 += d * d * d;
      sums.s4 += d * d * d * d;
      const RbarPair p{r, i + 1, j + 1, w};
      if (sums.n == 1) {
        sums.rmin = sums.rmax = p;
      } else {
        if (r > sums.rmax.r) sums.rmax = p;
        if (r < sums.rmin.r) sums.rmin = p;
      }
    }
  }
  return sums;
}

// ------------------------------------------------------------ rbar

namespace {

// Column at which the percentages of the console lines start.
constexpr int console_pct_col = 49;
constexpr int report_pct_col = 68;

void put_left_out(int unit, long long count) {
  const std::string text = "*** pairs left out (series without variance): " + fi(count, 8);
  channels().write(unit, "   " + text);
  con().put(" " + text);
}

}  // namespace

void rbar(const SeriesStore& ts, int unit, float& rbarall, int workers) {
  Channels& ch = channels();
  const RbarSums sums = rbsums(ts, workers);
  const int nc = std::clamp(ts.nc, 0, maxser);
  const RbarStats st = rbstat(sums.n, sums.s1, sums.s2, sums.s3, sums.s4);
  rbarall = sums.n > 0 ? static_cast<float>(st.mean) : rbar_none;

  const std::string no_rbar = "*** no pair of series overlaps by more than 20 years: no rbar";
  con().blank_line();
  if (sums.n > 0) {
    con().put(" all possible series rbar: " + ff(rbarall, 7, 4) + "  +/-" + ff(st.sd, 9, 4) + " 1sd");
  } else {
    con().put(" " + no_rbar);
  }

  const std::string title =
      "|-------------------- all possible series rbar statistics ---------------------|";
  if (sums.n > 0) {
    rbtable(unit, title, st, sums.rmin.r, sums.rmax.r);
  } else {
    rbhead(unit, title);
    ch.write(unit, "   " + no_rbar);
  }
  if (sums.left_out > 0) put_left_out(unit, sums.left_out);

  // Coverage: P possible pairs, P * span possible pair-years (64-bit: about
  // 5.6e9 at the limits).
  const long long possible = static_cast<long long>(nc) * (nc - 1) / 2;
  const long long span =
      nc > 0 ? static_cast<long long>(ts.itab(nc + 1, ily)) - ts.itab(nc + 1, ify) + 1 : 0;
  const float pct_pairs =
      possible > 0 ? 100.0f * static_cast<float>(sums.n) / static_cast<float>(possible) : 0.0f;
  const double pct_years = possible > 0 && span > 0
                               ? 100.0 * static_cast<double>(sums.overlap) /
                                     (static_cast<double>(possible) * static_cast<double>(span))
                               : 0.0;

  std::string line = " percent of all possible cross-correlations:";
  put_at(line, console_pct_col, ff(pct_pairs, 6, 2));
  con().put(line);
  line = " percent of all possible tree-ring years used:";
  put_at(line, console_pct_col, ff(pct_years, 6, 2));
  con().put(line);

  if (sums.n > 0) {
    ch.write(unit, "");
    rbpair(unit, "minimum correlation: ", sums.rmin.r, ts.ident(sums.rmin.i), ts.ident(sums.rmin.j),
           sums.rmin.w);
    rbpair(unit, "maximum correlation: ", sums.rmax.r, ts.ident(sums.rmax.i), ts.ident(sums.rmax.j),
           sums.rmax.w);
  }
  ch.write(unit, "");
  line = "       percent of all possible correlations used (n>20 years): ";
  put_at(line, report_pct_col, ff(pct_pairs, 6, 2));
  ch.write(unit, line);
  line = "       percent of all possible tree-ring years used in rbar: ";
  put_at(line, report_pct_col, ff(pct_years, 6, 2));
  ch.write(unit, line);
}

}  // namespace tobrik
