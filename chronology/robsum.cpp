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
#include "platform/parallel.h"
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
  // The bootstrap, run for all years before the year loop.
  std::vector<int> count;              // values per year
  std::vector<RandSeeds> seeds;        // generator state at each year's first draw
  std::vector<float> boot_lo, boot_hi; // each year's limits
  std::vector<char> boot_ok;           // the year's interval could be formed
  // Each year's biwgt results, formed before the year loop.
  struct YearMean {
    float mean = 0, scale = 0, se = 0, eff = 0;
    int iter = 0;
  };
  std::vector<YearMean> means;
  // The year's biwgt call runs again in the loop: it leaves values in the
  // work arrays that no later year overwrites (more values than any later
  // year).
  std::vector<char> call_again;
  BuildState() {
    gain.reserve(maxlen);
    loss.reserve(maxlen);
    kept.resize(maxlen);
    has_limits.resize(maxlen);
    count.resize(maxlen);
    seeds.resize(maxlen);
    boot_lo.resize(maxlen);
    boot_hi.resize(maxlen);
    boot_ok.resize(maxlen);
    means.resize(maxlen);
    call_again.resize(maxlen);
  }
};

// Working storage of one bootstrap worker.
struct YearScratch {
  std::vector<float> sample = std::vector<float>(maxser);  // the year's values in series order
  std::vector<float> sorted = std::vector<float>(maxser);  // biwgt's copy
  std::vector<float> work = std::vector<float>(maxser);
  std::vector<float> wts = std::vector<float>(maxser);
  BootScratch boot;
};

std::vector<YearScratch>& year_scratch(int workers) {
  static std::vector<YearScratch> s;
  if (static_cast<int>(s.size()) < workers) s.resize(static_cast<std::size_t>(workers));
  return s;
}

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

// Before the year loop, on `workers` threads: each year's biwgt results into
// st.means and, with limits on, its bootstrap limits into
// st.boot_lo/boot_hi/boot_ok. The generator is the only thing that ties the
// years together, and a year of k values draws exactly draws_for(k)
// uniforms, so every year's starting seeds follow from the build's start by
// skipping ahead; the results are identical to one pass in year order, and
// the shared seeds are left where that pass would leave them.
void year_means(BuildState& st, int n, int nc, bool limits_on, int workers) {
  std::fill(st.count.begin(), st.count.begin() + n, 0);
  for (int j = 1; j <= nc; ++j) {
    const float* col = tsi1.column(j);
    for (int i = 0; i < n; ++i) st.count[i] += col[i] != missing ? 1 : 0;
  }
  int later = 0;  // the most values of any later year
  for (int i = n - 1; i >= 0; --i) {
    st.call_again[i] = st.count[i] > later ? 1 : 0;
    later = std::max(later, st.count[i]);
  }
  const RandSeeds start = tobrik::rand;
  std::int64_t drawn = 0;
  for (int i = 0; i < n; ++i) {
    st.seeds[i] = random_skip(start, drawn);
    if (limits_on) drawn += draws_for(st.count[i]);
  }
  std::vector<YearScratch>& scratch = year_scratch(workers);
  parallel_for(n, workers, [&](int i, int w) {
    st.boot_ok[i] = 0;
    st.boot_lo[i] = st.boot_hi[i] = 0.0f;
    st.means[i] = BuildState::YearMean{};
    const int k = st.count[i];
    if (k < 1) return;
    YearScratch& ys = scratch[static_cast<std::size_t>(w)];
    int m = 0;
    for (int j = 1; j <= nc; ++j) {
      const float v = tsi1.x(i + 1, j);
      if (v != missing) ys.sample[m++] = v;
    }
    std::copy(ys.sample.begin(), ys.sample.begin() + k, ys.sorted.begin());
    BuildState::YearMean& ym = st.means[i];
    biwgt(ys.sorted.data(), ys.work.data(), tuning, k, ym.mean, ym.scale, ym.se, ym.eff, ym.iter, ys.wts.data());
    if (!limits_on || k < 6) return;
    RandSeeds seeds = st.seeds[i];
    st.boot_ok[i] = bootstrap_year(ys.sample.data(), k, ym.mean, st.boot_lo[i], st.boot_hi[i], seeds, ys.boot) ? 1 : 0;
  });
  tobrik::rand = random_skip(start, drawn);
}

// Years shown in the console progress: every multiple of this step.
int progress_step(int n) { return n <= 100 ? 10 : (n <= 1000 ? 100 : (n <= 2000 ? 200 : 500)); }

}  // namespace

void robsum(int* depth, float* seg, float* age, float* crn, float* w1, float* w2, float* spread, float* w3,
            float* w4, float maxmean, float rbar, char kind, float* err, float* lo, float* hi, char* limited,
            int workers) {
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

  // With the weights pass every year's biwgt weights are needed in the loop.
  const bool ahead = !weights_on;
  if (ahead || limits_on) year_means(st, n, nc, limits_on, worker_count(workers));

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
      if (ahead && !st.call_again[i - 1]) {
        const BuildState::YearMean& ym = st.means[i - 1];
        mean = ym.mean, scale = ym.scale, se = ym.se, eff = ym.eff, iter = ym.iter;
      } else {
        biwgt(w3, w4, tuning, k, mean, scale, se, eff, iter, st.wts.data());
      }
      if (limits_on) {
        if (k < 6) {
          lo[i - 1] = hi[i - 1] = mean;
          st.has_limits[i - 1] = 1;
        } else {
          lo[i - 1] = st.boot_lo[i - 1];
          hi[i - 1] = st.boot_hi[i - 1];
          st.has_limits[i - 1] = st.boot_ok[i - 1];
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
    if (limited) limited[i - 1] = st.has_limits[i - 1];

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
