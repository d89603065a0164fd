// The series transformation and its spread-versus-level pairs.
#include "detrend/trnfrm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/crnplt1.h"
#include "plots/power1.h"
#include "series/correlation.h"
#include "series/moments.h"
#include "series/spline.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr float power_floor = 0.05f;      // powers below this become 0 (the logarithm)
constexpr float log_floor_power = -2.9957323f;  // ln 0.05: value <= 0 under the power branch with p = 0
constexpr float log_floor_ln = -4.6051702f;     // ln 0.01: value <= 0 under type 1
constexpr float power_min_value = 0.01f;  // values below it are raised as 0.01
constexpr float one_sixth = 0.16666667f;
constexpr int heading_every = 20;         // report heading repeat

// Private storage of the transformation (fixed size, persists).
float w1[maxlen], w2[maxlen], w4[maxlen], w5[maxlen], w6[maxlen];
int counts[maxlen];

void report(const std::string& l) { channels().write(logunits.luout, l); }

// Slope and correlation of log spread on log level over the pairs of v(1..n).
// False when there is no relation: fewer than 2 pairs or no spread in the
// log levels. Constant log spreads give b = 0 with an undefined correlation.
bool relation(const float* v, int n, int mode, int& m, float& r, float& b) {
  mndf(v, n, m, w1, w2, mode);
  r = b = trn_undefined;
  if (m < 2) return false;
  const auto [lo, hi] = std::minmax_element(w1, w1 + m);
  if (!(*hi > *lo)) return false;
  float a = 0;
  pearsn(w1, w2, m, r, a, b);
  if (r == undef_moment) b = 0.0f;  // the spreads do not vary
  return true;
}

// The value v of type t (above 3: the power p).
float transform(float v, int t, float p) {
  if (t > 3) {
    if (p == 0.0f) return v > 0.0f ? std::log(v) : log_floor_power;
    return std::pow(std::max(v, power_min_value), p);
  }
  if (t == 1) return v > 0.0f ? std::log(v) : log_floor_ln;
  if (t == 2) return std::log(v + one_sixth);
  return std::log(v + std::sqrt(v * v + 1.0f));
}

std::string page_title(int T, float p) {
  std::string t(60, ' ');
  std::string s;
  if (T == 1) s = " transformed series, ln(rt)";
  else if (T == 2) s = " transformed series, ln(rt+1/6)";
  else if (T == 3) s = " transformed series, inverse hypersine";
  else s = " transformed series, p =" + std::string(" ") + ff(p, 5, 2);
  t.replace(0, s.size(), s);
  return t;
}

// Moves the values of v(1..n) other than the undefined code ahead, in their
// order, and the codes behind them; returns the number of the others.
int defined_first(float* v, int n) {
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (v[i] != trn_undefined) v[m++] = v[i];
  std::fill(v + m, v + n, trn_undefined);
  return m;
}

const char* series_heading =
    " series   ident    mean   sdev    skew   kurt   sens  ac(1)  corr1   corr2  power";

}  // namespace

namespace {

// The pairs of mndf and mndf1; a null mask takes every pair.
void spread_level_pairs(const float* x, const int* mask, int n, int& m, float* loglev, float* logspr, int mode) {
  m = 0;
  for (int i = 0; i + 1 < n; ++i) {
    if (mask && (mask[i] <= 0 || mask[i + 1] <= 0)) continue;
    const float level = mode == 1 ? (x[i] + x[i + 1]) / 2.0f : x[i + 1];
    const float spread = std::fabs(x[i + 1] - x[i]);
    if (level > 0.0f && spread > 0.0f) {
      loglev[m] = std::log(level);
      logspr[m] = std::log(spread);
      ++m;
    }
  }
}

}  // namespace

void mndf(const float* x, int n, int& m, float* loglev, float* logspr, int mode) {
  spread_level_pairs(x, nullptr, n, m, loglev, logspr, mode);
}

void mndf1(const float* x, const int* mask, int n, int& m, float* loglev, float* logspr, int mode) {
  spread_level_pairs(x, mask, n, m, loglev, logspr, mode);
}

float trn_power(float b) {
  float p = 1.0f - b;
  if (p < power_floor) p = 0.0f;
  if (p > 1.0f) p = 1.0f;
  return p;
}

void trnfrm(SeriesStore& s, SeriesStats& st, ChronologyMatrix& chron) {
  const int T = icommands(3, 1);
  int plotsw = icommands(3, 2);
  const int plot_at_entry = plotsw;
  const int iprint = icommands(17, 1);
  const int summary = icommands(19, 1);
  const int mode = T == 4 ? 2 : 1;
  const bool batch = commands.batchmode == "y" || commands.batchmode == "Y";
  const int nc = s.nc;
  const int first = s.itab(nc + 1, ify);

  con().blank_line();
  con().put(" transform the individual tree-ring series");
  con().blank_line();
  if (iprint > 1) {
    report("");
    report(std::string(" |------------------ statistics of ") + "transformed tree-ring data ------------------|");
    report("");
    report(std::string(60, ' ') + "spread vs level tests");
  }

  std::string title = page_title(T, 0.0f);
  for (int k = 1; k <= nc; ++k) {
    const int t = batch ? s.itab(k, itn) : T;
    const int n = s.itab(k, ily) - s.itab(k, ify) + 1;
    float* v = s.column(k) + (s.itab(k, ify) - first);
    float ave, adev, sdev, var, skew, curt, sens, ac1;

    std::copy(v, v + n, w4);
    moment(w4, n, ave, adev, sdev, var, skew, curt, sens, ac1);
    chron.crn(k, 1) = skew;
    // The extremes of the series (a scan in place of the sort: the same two values).
    float min0 = 0.0f, max0 = 0.0f;
    if (n > 0) {
      const auto [lo, hi] = std::minmax_element(v, v + n);
      min0 = *lo;
      max0 = *hi;
    }
    const float range0 = max0 - min0;

    int m = 0;
    float r = 0, b = 0;
    bool ok = relation(w4, n, mode, m, r, b);
    st(k, 7) = static_cast<float>(m);
    float p = ok ? trn_power(b) : trn_undefined;

    // Transform a copy; the store takes it only when it has a range to map.
    if (ok && t > 0) {
      for (int i = 0; i < n; ++i) w1[i] = transform(w4[i], t, p);
      const auto [lo1, hi1] = std::minmax_element(w1, w1 + n);
      const float min1 = *lo1, range1 = *hi1 - min1;
      bool finite = std::isfinite(range1);
      if (finite && range1 > 0.0f) {
        for (int i = 0; i < n; ++i) w1[i] = (w1[i] - min1) * range0 / range1 + min0;
        for (int i = 0; i < n && finite; ++i) finite = std::isfinite(w1[i]);
      }
      if (finite && range1 > 0.0f) std::copy(w1, w1 + n, v);
      else ok = false;
    }
    if (!ok) p = trn_undefined;
    st(k, 8) = chron.crn(k, 2) = ok ? r : trn_undefined;
    st(k, 10) = chron.crn(k, 3) = p;

    moment(v, n, ave, adev, sdev, var, skew, curt, sens, ac1);
    st(k, 1) = ave;
    st(k, 2) = sdev;
    st(k, 3) = skew;
    st(k, 4) = curt;
    st(k, 5) = sens;
    st(k, 6) = ac1;
    chron.crn(k, 4) = skew;
    int m2 = 0;
    float r2 = 0, b2 = 0;
    const bool ok2 = ok && relation(v, n, mode, m2, r2, b2);
    st(k, 9) = chron.crn(k, 5) = ok2 ? r2 : trn_undefined;
    chron.crn(k, 6) = ok2 ? 1.0f - b2 : trn_undefined;

    if (iprint > 1) {
      if (k == 1) report(series_heading);
      else if (k % heading_every == 0) {
        report("");
        report(series_heading);
      }
      report(" " + fi(k, 5) + "  " + fixlen(s.ident(k), 8) + ff(ave, 7, 3) + ff(sdev, 7, 3) + ff(skew, 8, 3) +
             ff(curt, 7, 3) + ff(sens, 7, 3) + ff(ac1, 7, 3) + ff(st(k, 8), 7, 3) + ff(st(k, 9), 8, 3) +
             ff(p, 7, 3));
    }
    if (!ok)
      report(" *** series " + trimmed(s.ident(k)) + " not transformed: no spread-versus-level relation ***");

    if (!batch) {
      if (T < 4) s.itab(k, itn) = T;
      else s.itab(k, itn) = ok ? std::max(4, static_cast<int>(1000.0f * p)) : 4;
    }

    if (ok) title = page_title(T, p);
    if (plotsw == 1) {
      float sp = 0;
      const int period = n / 10;
      spline(n, w4, w1, sp, period);
      if (spline_failed(w1[0])) std::copy(w4, w4 + n, w1);
      spline(n, v, w2, sp, period);
      if (spline_failed(w2[0])) std::copy(v, v + n, w2);
      std::string name = fixlen(s.ident(k), 8);
      stringclean(name, 8);
      static float coef[7] = {};
      int method = 0;
      std::fill(w5, w5 + n, 0.0f);
      std::fill(w6, w6 + n, 0.0f);
      crnplt1({w4, std::size_t(n)}, {w1, std::size_t(n)}, {w5, std::size_t(n)}, {v, std::size_t(n)},
              {w2, std::size_t(n)}, {w6, std::size_t(n)}, {counts, std::size_t(n)}, n, s.itab(k, ify), 1, name,
              " original series", title, "years", "measurement (y)", "years", "measurement (z)", 2,
              first_char(commands.pltchr), plotsw, maxlen, {coef, 7}, method);
    }
  }

  report("");
  report(std::string(" |------------- summary of transformed ") + "tree-ring series statistics -------------|");
  report("");
  report(std::string(60, ' ') + "spread vs level tests");
  for (int j = 1; j <= 10; ++j) {
    float* c = &st(1, j);
    // A statistic a series does not have (the undefined code of a series
    // without spread or without a spread-versus-level relation) takes no
    // part: the defined values move ahead of the others.
    const int m = defined_first(c, nc);
    float ave, adev, sdev, var, skew, curt, sens, ac1;
    moment(c, m, ave, adev, sdev, var, skew, curt, sens, ac1);
    float med, uh, lh, hs, mn, mx;
    mfs(c, m, med, uh, lh, hs, mn, mx);
    const float rows[8] = {ave, sdev, med, hs, mn, lh, uh, mx};
    for (int i = 0; i < 8; ++i) c[i] = rows[i];
  }
  report(std::string(15, ' ') + "   mean   sdev    skew   kurt   sens  " + "ac(1)  corr1   corr2   power");
  static const char* labels[8] = {"arith mean",    "std deviation", "median",      "interquartile",
                                  "minimum value", "lower hinge",   "upper hinge", "maximum value"};
  for (int i = 1; i <= 8; ++i)
    report(" " + fixlen(labels[i - 1], 14) + ff(st(i, 1), 7, 3) + ff(st(i, 2), 7, 3) + ff(st(i, 3), 8, 3) +
           ff(st(i, 4), 7, 3) + ff(st(i, 5), 7, 3) + ff(st(i, 6), 7, 3) + ff(st(i, 8), 7, 3) +
           ff(st(i, 9), 8, 3) + ff(st(i, 10), 8, 3));

  if (plot_at_entry == 1 || summary == 2 || summary == 3) power1(nc, commands.fname, title);
}

}  // namespace tobrik
