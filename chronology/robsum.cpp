#include "chronology/robsum.h"

#include <algorithm>
#include <string>
#include <vector>

#include "blocks.h"
#include "chronology/bootstrap.h"
#include "chronology/stabilize.h"
#include "chronology/tables.h"
#include "chronology/weights.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "series/correlation.h"

namespace tobrik {

namespace {

constexpr float tuning = 7.5f;  // biweight tuning constant

// Per-build working state; sized once, cleared at every entry.
struct BuildState {
  std::vector<float> gain, loss;       // year efficiencies above 1 / the others
  std::vector<float> kept;             // each year's mean before stabilization
  std::vector<char> has_limits;        // the year got bootstrap limits
  std::vector<float> wts = std::vector<float>(maxser);
  std::vector<int> series = std::vector<int>(maxser);
  BuildState() {
    gain.reserve(maxlen);
    loss.reserve(maxlen);
    kept.resize(maxlen);
    has_limits.resize(maxlen);
  }
};

BuildState& build_state() {
  static BuildState s;
  return s;
}

std::string heading_text(int opt, char kind) {
  std::string s = " calculate the ";
  s += opt == 1 ? "gaussian " : (opt == 2 ? "robust " : "quantile ");
  switch (kind) {
    case 'n': s += "raw data "; break;
    case 's': s += "standard tree-ring "; break;
    case 'r': s += "residual tree-ring "; break;
    default: s += "age-aligned rcs "; break;
  }
  return s + "chronology";
}

// Years shown in the console progress: every multiple of this step.
int progress_step(int n) { return n <= 100 ? 10 : (n <= 1000 ? 100 : (n <= 2000 ? 200 : 500)); }

}  // namespace

void robsum(int* depth, float* seg, float* age, float* crn, float* w1, float* w2, float* spread, float* w3,
            float* w4, float maxmean, float rbar, char kind, float* err, float* lo, float* hi) {
  (void)w2;  // the replicate means live in the bootstrap's own storage
  tobrik::rand.reset();
  const int opt = icommands(12, 1);
  con().blank_line();
  con().put(heading_text(opt, kind));

  const int nc = tsi1.nc;
  const int span_row = kind == 'b' ? nc + 2 : nc + 1;
  const int first = tsi1.itab(span_row, ify);
  const int last = tsi1.itab(span_row, ily);
  const int n = std::min(last - first + 1, maxlen);
  if (n < 1) return;

  const int print_level = icommands(17, 1);
  const char skind = commands.skind[0];
  const bool limits_on = icommands(12, 3) == 1;
  const BarScale bs = bar_scale(skind, maxmean);
  const int luout = logunits.luout;
  if (print_level >= 3) year_table_headings(luout, opt, kind, bs);

  BuildState& st = build_state();
  st.gain.clear();
  st.loss.clear();
  int maxn = 0;
  const bool weights_on = weights_pass_active();
  if (weights_on) weights_begin(n, nc);

  const int step = progress_step(n);
  for (int i = 1; i <= n; ++i) {
    const int year = first + i - 1;
    if (i == 1 || i == n || year % step == 0) con().put("    year: " + fi(year, 6));

    int k = 0;
    long long seg_sum = 0, age_sum = 0;
    for (int j = 1; j <= nc; ++j) {
      const float v = tsi1.x(i, j);
      if (v == missing) continue;
      w3[k] = v;
      w1[k] = v;
      st.series[k] = j;
      ++k;
      seg_sum += tsi1.itab(j, ily) - tsi1.itab(j, ify) + 1;
      age_sum += year - tsi1.itab(j, ify) + 1;
    }
    depth[i - 1] = k;
    seg[i - 1] = age[i - 1] = 0.0f;

    float mean = 0, scale = 0, se = 0, eff = 0;
    int iter = 0;
    st.has_limits[i - 1] = 0;
    if (k > 0) {
      seg[i - 1] = static_cast<float>(seg_sum) / static_cast<float>(k);
      age[i - 1] = static_cast<float>(age_sum) / static_cast<float>(k);
      biwgt(w3, w4, tuning, k, mean, scale, se, eff, iter, st.wts.data());
      if (limits_on) {
        if (k < 6) {
          lo[i - 1] = hi[i - 1] = mean;
          st.has_limits[i - 1] = 1;
        } else {
          st.has_limits[i - 1] = bootstrap_year(w1, k, mean, lo[i - 1], hi[i - 1]) ? 1 : 0;
        }
      }
      maxn = std::max(maxn, k);
      if (mean < 0) mean = 0;
    } else {
      // No series this year: the neutral value of the kind, no spread, no
      // efficiency to count, no limits.
      mean = skind == 'n' ? 0.0f : 1.0f;
    }
    if (!limits_on || k == 0) lo[i - 1] = hi[i - 1] = 0.0f;

    if (weights_on) weights_year(i, w1, st.series.data(), k, st.wts.data(), iter > 0);
    if (print_level >= 3)
      channels().write(luout, year_table_row(year, k, mean, scale, se, eff, iter, skind, bs));
    if (k > 0) (eff > 1.0f ? st.gain : st.loss).push_back(eff);

    crn[i - 1] = mean;
    spread[i - 1] = scale;
    err[i - 1] = se;
    st.kept[i - 1] = mean;
  }

  if (skind != 'n' && icommands(13, 1) != 0) stabilize_chronology(crn, depth, n, first, rbar, w3, w4);
  if (weights_on) weights_finish(kind, n, first, maxn);
  for (int i = 0; i < n; ++i) {
    const float d = crn[i] - st.kept[i];
    if (d != 0.0f && st.has_limits[i]) {
      lo[i] += d;
      hi[i] += d;
    }
  }

  ChronologySummary cs{crn, spread, depth, n, first, last, kind, skind, opt, &st.gain, &st.loss, w3};
  chronology_statistics(luout, cs);
}

}  // namespace tobrik
