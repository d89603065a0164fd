// The all-series rbar and the default running rbar (window 50, overlap 25)
// of one stage on generated sets of 1500 series over 5000 years: full spans,
// and mixed lengths. Run with --benchmark_filter and compare the 1- and
// 16-thread figures.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/rbar.h"
#include "analysis/runr.h"
#include "include/blocks.h"
#include "platform/channels.h"
#include "platform/console.h"

#include <sstream>

namespace tobrik {
namespace {

// Fills the store: 1500 series; full spans or lengths of 50 to 5000 years.
void make_set(bool full) {
  tsi1.clear();
  std::mt19937 g(2024);
  std::normal_distribution<double> z(0.0, 1.0), common(0.0, 1.0);
  std::vector<double> signal(maxlen);
  for (auto& s : signal) s = common(g);
  tsi1.nc = maxser;
  for (int k = 1; k <= maxser; ++k) {
    int first = 1, len = maxlen;
    if (!full) {
      len = 50 + static_cast<int>(g() % (maxlen - 50));
      first = 1 + static_cast<int>(g() % (maxlen - len + 1));
    }
    tsi1.itab(k, ify) = first;
    tsi1.itab(k, ily) = first + len - 1;
    tsi1.ident(k) = "S" + std::to_string(k);
    tsi1.ident(k).resize(8, ' ');
    for (int t = first; t < first + len; ++t) tsi1.x(t, k) = static_cast<float>(1.0 + 0.3 * (z(g) + 0.6 * signal[t - 1]));
  }
  tsi1.itab(maxser + 1, ify) = 1;
  tsi1.itab(maxser + 1, ily) = maxlen;
}

void BM_rbar(benchmark::State& st) {
  make_set(st.range(0) != 0);
  const int workers = static_cast<int>(st.range(1));
  for (auto _ : st) {
    RbarSums s = rbsums(tsi1, workers);
    benchmark::DoNotOptimize(s);
  }
}

void BM_runr(benchmark::State& st) {
  make_set(st.range(0) != 0);
  const int workers = static_cast<int>(st.range(1));
  icommands(16, 1) = 50;
  icommands(16, 2) = 25;
  std::ostringstream screen;
  std::istringstream none;
  con().set_streams(&none, &screen);
  channels().open(logunits.luout, "analysis_bench_out.txt", OpenStatus::fresh);
  static RrSeg seg;
  for (auto _ : st) {
    runr(tsi1, maxlen, seg, workers);
    benchmark::DoNotOptimize(seg.nwin);
  }
  channels().close(logunits.luout, false);
  con().set_streams(nullptr, nullptr);
}

// Arguments: full spans (1) or mixed lengths (0); threads.
BENCHMARK(BM_rbar)->ArgsProduct({{1, 0}, {1, 16}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_runr)->ArgsProduct({{1, 0}, {1, 16}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tobrik

BENCHMARK_MAIN();
