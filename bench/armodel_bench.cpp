// The pooled AR model (lag sums year by year) on generated sets of 1500
// series over 5000 years: full spans and mixed lengths; and, for the record,
// the pairwise form it replaces on a tenth of the series.
#include <benchmark/benchmark.h>

#include <random>

#include "chronology/pool.h"
#include "include/blocks.h"

namespace tobrik {
namespace {

void make_set(bool full, int nc) {
  tsi1.clear();
  std::mt19937 g(2024);
  std::normal_distribution<double> z(0.0, 1.0);
  tsi1.nc = nc;
  for (int k = 1; k <= nc; ++k) {
    int first = 1, len = maxlen;
    if (!full) {
      len = 50 + static_cast<int>(g() % (maxlen - 50));
      first = 1 + static_cast<int>(g() % (maxlen - len + 1));
    }
    tsi1.itab(k, ify) = first;
    tsi1.itab(k, ily) = first + len - 1;
    double prev = 0;
    for (int t = first; t < first + len; ++t) tsi1.x(t, k) = static_cast<float>(1.0 + (prev = 0.6 * prev + 0.2 * z(g)));
  }
  tsi1.itab(nc + 1, ify) = 1;
  tsi1.itab(nc + 1, ily) = maxlen;
}

void BM_pool(benchmark::State& st) {
  make_set(st.range(0) == 1, maxser);
  static int use[maxser];
  for (int& u : use) u = 1;
  icommands.clear();
  commands.poolprt = "y";
  for (auto _ : st) {
    int ip;
    float phi[10], rsq, vinf;
    pool(tsi1, maxser, maxlen, ip, phi, rsq, use, vinf);
    benchmark::DoNotOptimize(phi[0]);
  }
}
BENCHMARK(BM_pool)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The pairwise form: every ordered pair, 12 lags, single-precision pair sums.
void BM_pairwise_150(benchmark::State& st) {
  const int nc = 150;
  make_set(true, nc);
  for (auto _ : st) {
    double c[12] = {};
    for (int k = 0; k < 12; ++k)
      for (int i = 1; i <= nc; ++i)
        for (int j = 1; j <= nc; ++j) {
          const float* a = tsi1.column(i);
          const float* b = tsi1.column(j);
          float s = 0;
          for (int t = 0; t < maxlen - k; ++t) s += a[t] * b[t + k];
          c[k] += s;
        }
    benchmark::DoNotOptimize(c[0]);
  }
}
BENCHMARK(BM_pairwise_150)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tobrik

BENCHMARK_MAIN();
