#include "series/fillin.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "blocks.h"
#include "chronology/stabilize.h"
#include "dialogue/intfields.h"
#include "platform/console.h"
#include "plots/crnplt5.h"
#include "series/correlation.h"
#include "series/moments.h"
#include "series/spline.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int curve_period = 20;      // years of the growth curve's 50 percent cutoff
constexpr int long_gap = 20;          // gaps longer than this get a bridging line first
constexpr int neighbours = 10;        // neighbour years on each side of a long gap
constexpr float weight_present = 1.0f;
constexpr float weight_missing = 999.0f;
constexpr int stabilize_stiffness = 50;
constexpr float tuning = 7.5f;
constexpr int answer_len = 8;         // characters of a typed period that are read

struct FillWork {
  std::vector<std::vector<float>> curves;  // growth curve of every series
  std::vector<int> missing_years;
  std::vector<float> nx, ny;               // neighbour years and values of a long gap
  std::vector<int> nmask;
  std::vector<float> chron, spl, ratio, stab, sample, bwork, bwts;
  std::vector<float> index;                // one series as indices of its growth curve
  std::vector<int> depth, ones;
};

FillWork& fill_work() {
  static FillWork w;
  return w;
}

bool is_missing(float v, bool zero_missing) { return v < 0.0f || (zero_missing && v == 0.0f); }

std::string name_of(int i) {
  std::string s = tsi1.ident(i);
  stringclean(s, static_cast<int>(s.size()));
  return trimmed(s);
}

// Bridges the gaps of more than 20 years of y(1..n) by lines through their
// valid neighbour years (read from y, so an earlier bridge counts).
void bridge_long_gaps(float* y, float* w, int n, int first_year, FillWork& fw) {
  int j = 0;
  while (j < n) {
    if (y[j] != missing) {
      ++j;
      continue;
    }
    const int g0 = j;
    while (j < n && y[j] == missing) ++j;
    const int g1 = j - 1;  // gap g0..g1 (0-based)
    if (g1 - g0 + 1 <= long_gap) continue;
    fw.nx.clear();
    fw.ny.clear();
    for (int t = std::max(0, g0 - neighbours); t < g0; ++t)
      if (y[t] != missing) {
        fw.nx.push_back(static_cast<float>(first_year + t));
        fw.ny.push_back(y[t]);
      }
    for (int t = g1 + 1; t <= std::min(n - 1, g1 + neighbours); ++t)
      if (y[t] != missing) {
        fw.nx.push_back(static_cast<float>(first_year + t));
        fw.ny.push_back(y[t]);
      }
    const int c = static_cast<int>(fw.nx.size());
    if (c == 0) continue;  // no neighbour: left to the weighted spline
    float a = fw.ny[0], b = 0.0f;
    if (c >= 2) {
      fw.nmask.assign(c, 1);
      float r;
      pearsn1(fw.nx.data(), fw.ny.data(), fw.nmask.data(), c, r, a, b);
      if (r == undef_moment) {  // neighbours without spread: the line is flat at their mean
        float s = 0;
        for (float v : fw.ny) s += v;
        a = s / static_cast<float>(c);
        b = 0.0f;
      }
    }
    for (int t = g0; t <= g1; ++t) {
      y[t] = a + b * static_cast<float>(first_year + t);
      w[t] = weight_present;
    }
  }
}

// The growth curve of y(1..n) with the weights w (squared by spl2w). A curve
// that could not be fitted is replaced: by the present values and their mean
// elsewhere for a series under 4 years, by the flat mean after a solver
// failure (with a console line).
void growth_curve(int i, const float* y, float* w, float* ys, int n, int period, float present_mean) {
  float p = 0;
  spl2w(n, y, w, p, ys, period);
  if (!spline_failed(ys[0])) return;
  if (ys[0] == spline_notpd) {
    con().put(" *** growth curve of series " + name_of(i) + " could not be fitted: its mean is used");
    std::fill(ys, ys + n, present_mean);
    return;
  }
  for (int j = 0; j < n; ++j) ys[j] = y[j] != missing ? y[j] : present_mean;
}

void show_period_question() {
  con().blank_line();
  con().put(" the default setting is a 20 year");
  con().put(" spline for the low-frequency gap filling");
  con().put(" part. hit <ret> to accept and continue or");
}

// The in-filled gap page of one series: series and curve over n years from
// `first`, with the missing years in ascending order; may set plot_switch to
// 0 ("n").
void gap_page(const float* series, const float* curve, int n, int first, const std::string& name, char pltchr,
              const std::vector<int>& missing_years, int& plot_switch) {
  const auto len = static_cast<std::size_t>(n);
  crnplt5(std::span<const float>(series, len), std::span<const float>(curve, len), n, first, name,
          " in-filled growth trend", "years", "measurements (y)", pltchr, static_cast<int>(missing_years.size()),
          std::span<const int>(missing_years.data(), missing_years.size()), plot_switch);
}

}  // namespace

void fillin(int* mask, float* y, float* ys, float* w) {
  FillWork& fw = fill_work();
  const int nc = tsi1.nc;
  const int f0 = tsi1.itab(nc + 1, ify);
  const int f1 = tsi1.itab(nc + 1, ily);
  const int N = f1 - f0 + 1;
  if (nc < 1 || N < 1 || N > maxlen) return;
  const bool zero_missing = icommands(3, 1) > 0;
  const int interactive = icommands(7, 1);
  int plot_switch = icommands(2, 2);
  const int saved_mean = icommands(12, 1);
  const char pltchr = commands.pltchr.empty() ? ' ' : commands.pltchr[0];
  fw.curves.assign(nc, {});

  // First pass: missing years and growth curves.
  for (int i = 1; i <= nc; ++i) {
    const int a = tsi1.itab(i, ify), b = tsi1.itab(i, ily);
    const int n = b - a + 1;
    const int row0 = a - f0 + 1;
    if (n < 1 || row0 < 1 || row0 + n - 1 > maxlen) continue;
    fw.missing_years.clear();
    float psum = 0;
    int pcount = 0;
    for (int j = 1; j <= n; ++j) {
      float& v = tsi1.x(row0 + j - 1, i);
      mask[j - 1] = 1;
      w[j - 1] = weight_present;
      if (is_missing(v, zero_missing)) {
        mask[j - 1] = 0;
        w[j - 1] = weight_missing;
        v = missing;
        fw.missing_years.push_back(a + j - 1);
      } else {
        psum += v;
        ++pcount;
      }
      y[j - 1] = v;
    }
    const float present_mean = pcount > 0 ? psum / static_cast<float>(pcount) : 1.0f;
    if (!fw.missing_years.empty()) bridge_long_gaps(y, w, n, a, fw);
    std::vector<float> w0;
    const bool ask = (interactive == 1 || interactive == 3) && !fw.missing_years.empty();
    if (ask) w0.assign(w, w + n);  // the weights before the fit, for refits
    growth_curve(i, y, w, ys, n, curve_period, present_mean);

    while (ask) {
      gap_page(y, ys, n, a, name_of(i), pltchr, fw.missing_years, plot_switch);
      int period = 0;
      for (;;) {
        show_period_question();
        std::string answer = ask45(" enter in your new spline value");
        if (answer.size() > answer_len) answer.resize(answer_len);
        if (first_char(answer) == ' ') break;
        if (read_answer_int(answer, period) && period > 0) break;
        period = 0;
      }
      if (period == 0) break;  // accepted
      std::copy(w0.begin(), w0.end(), w);
      growth_curve(i, y, w, ys, n, period, present_mean);
    }

    for (int year : fw.missing_years) tsi1.x(year - f0 + 1, i) = missing;
    std::fill(mask, mask + n, 1);
    fw.curves[i - 1].assign(ys, ys + n);
  }

  // The biweight mean chronology of all series.
  fw.chron.assign(N, missing);
  fw.depth.assign(N, 0);
  fw.sample.resize(nc);
  fw.bwork.resize(nc);
  fw.bwts.resize(nc);
  icommands(12, 1) = 2;
  for (int t = 1; t <= N; ++t) {
    int k = 0;
    for (int i = 1; i <= nc; ++i)
      if (tsi1.x(t, i) != missing) fw.sample[k++] = tsi1.x(t, i);
    if (k == 0) continue;
    float loc, scale, se, eff;
    int passes;
    biwgt(fw.sample.data(), fw.bwork.data(), tuning, k, loc, scale, se, eff, passes, fw.bwts.data());
    fw.chron[t - 1] = loc;
    fw.depth[t - 1] = k;
  }
  icommands(12, 1) = saved_mean;

  // Its ratios to a spline of N/3 years; without a fitted curve the ratio is 1.
  fw.spl.assign(N, 0.0f);
  fw.ratio.assign(N, 1.0f);
  for (int t = 0; t < N; ++t) w[t] = fw.chron[t] == missing ? weight_missing : weight_present;
  float p = 0;
  if (N / 3 >= 1) spl2w(N, fw.chron.data(), w, p, fw.spl.data(), N / 3);
  const bool fitted = N / 3 >= 1 && !spline_failed(fw.spl[0]);
  for (int t = 0; t < N; ++t) {
    if (fw.chron[t] == missing) {
      fw.depth[t] = 0;
    } else if (fitted && fw.spl[t] != 0.0f) {
      fw.ratio[t] = fw.chron[t] / fw.spl[t];
    }
  }
  fw.stab.assign(N, 1.0f);
  int stiff = stabilize_stiffness;
  stabit(fw.ratio.data(), w, fw.stab.data(), fw.depth.data(), N, stiff);

  // Second pass: estimates.
  fw.ones.assign(maxlen, 1);
  for (int i = 1; i <= nc; ++i) {
    const int a = tsi1.itab(i, ify), b = tsi1.itab(i, ily);
    const int n = b - a + 1;
    const int row0 = a - f0 + 1;
    if (n < 1 || row0 < 1 || row0 + n - 1 > maxlen) continue;
    const std::vector<float>& G = fw.curves[i - 1];
    float mc, sc, adev, var, skew, curt, sens, ac1;
    moment1(fw.stab.data() + row0 - 1, fw.ones.data(), n, mc, adev, sc, var, skew, curt, sens, ac1);
    // The index level and spread come from the measured years as indices;
    // the measured values themselves are handed back untouched.
    float* xs = &tsi1.x(row0, i);
    fw.index.resize(n);
    for (int j = 0; j < n; ++j) {
      mask[j] = 0;
      fw.index[j] = missing;
      if (xs[j] == missing || G[j] == 0.0f) continue;
      fw.index[j] = xs[j] / G[j];
      mask[j] = 1;
    }
    float mi, si;
    moment1(fw.index.data(), mask, n, mi, adev, si, var, skew, curt, sens, ac1);
    if (mi == undef_moment) mi = 1.0f;  // no value to take an index level from
    const bool scaled = sc > 0.0f && si > 0.0f;
    fw.missing_years.clear();
    for (int j = 0; j < n; ++j) {
      if (xs[j] != missing) continue;
      fw.missing_years.push_back(a + j);
      float idx = scaled ? (fw.stab[row0 - 1 + j] - mc) / sc * si + mi : mi;
      if (idx < 0.0f) idx = 0.0f;
      xs[j] = std::max(0.0f, idx * G[j]);
    }
    if (!fw.missing_years.empty() && plot_switch == 1) {
      gap_page(xs, G.data(), n, a, name_of(i), pltchr, fw.missing_years, plot_switch);
      icommands(2, 2) = plot_switch;
    }
  }
}

}  // namespace tobrik
