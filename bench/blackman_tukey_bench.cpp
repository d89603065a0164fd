// Power spectra of three 5000-year chronologies (std, res, tob): the cosine
// transform of 1667 frequencies by 1666 lags for each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "analysis/blackman_tukey.h"
#include "include/blocks.h"
#include "platform/fields.h"

namespace {

void BM_sfreq(benchmark::State& state) {
  using namespace tobrik;
  const int n = static_cast<int>(state.range(0));
  std::mt19937 g(5);
  std::normal_distribution<double> d(0.0, 0.2);
  for (int c = 5; c <= 7; ++c) {
    double prev = 0;
    for (int r = 1; r <= n; ++r) {
      prev = 0.5 * prev + d(g);
      tsi2.crn(r, c) = static_cast<float>(1.0 + prev);
    }
  }
  for (auto _ : state) sfreq(maxlen, tsi2.column(1), n, 3, 5, 0, fixlen("/tmp/tobrik_bench", 60), logunits.lufile);
}
BENCHMARK(BM_sfreq)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
