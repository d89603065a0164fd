// The common-period analysis of one stage on 1500 generated series that all
// cover a 300-year period (plots off), and the eigen solver alone at order
// 1500. Run with --benchmark_filter; figures in docs/ARCHITECTURE.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "analysis/comper.h"
#include "analysis/eigen.h"
#include "analysis/grouping.h"
#include "include/blocks.h"
#include "platform/channels.h"
#include "platform/console.h"

namespace tobrik {
namespace {

constexpr int period = 300;

// 1500 series of 300 years, noise plus a common signal; two cores a tree.
void make_set() {
  tsi1.clear();
  std::mt19937 g(1789);
  std::normal_distribution<double> z(0.0, 1.0);
  std::vector<double> signal(period);
  for (auto& s : signal) s = z(g);
  tsi1.nc = maxser;
  for (int k = 1; k <= maxser; ++k) {
    tsi1.itab(k, ify) = 1701;
    tsi1.itab(k, ily) = 1700 + period;
    std::ostringstream id;
    // Integer division pairs the cores: k = 1 and 2 give S101A and S101B, k = 3 gives S102A, and k
    // = 1500 gives S850B.
    id << "S" << (k + 1) / 2 + 100 << (k % 2 ? "A" : "B");
    tsi1.ident(k) = id.str();
    tsi1.ident(k).resize(8, ' ');
    // The shared part has weight 0.6 against own noise of weight 1, so two series correlate at
    // about 0.36 / 1.36 = 0.26 on average.
    for (int t = 1; t <= period; ++t) tsi1.x(t, k) = static_cast<float>(1.0 + 0.3 * (z(g) + 0.6 * signal[t - 1]));
  }
  tsi1.itab(maxser + 1, ify) = 1701;
  tsi1.itab(maxser + 1, ily) = 1700 + period;
}

void BM_comper(benchmark::State& state) {
  make_set();
  icommands(14, 1) = 1701;
  icommands(14, 2) = 1700 + period;
  icommands(17, 1) = 2;
  icommands(19, 1) = 0;
  // Blanks pad the 9 characters of the name to 60.
  commands.fname = std::string("bench.rwl") + std::string(51, ' ');
  std::istringstream in;
  std::ostringstream out;
  con().set_streams(&in, &out);
  for (auto _ : state) {
    // stc runs before comper, which receives the global stats; its time, and that of opening and
    // closing the report, is part of the figure.
    stc(tsi1, default_mask);
    channels().open(logunits.luout, "bench_out.txt", OpenStatus::fresh);
    ComperOut r = comper(tsi1, stats, 1, logunits.luout, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(r.eps);
    channels().close(logunits.luout, false);
  }
  con().set_streams(nullptr, nullptr);
  // The output files named after fname are removed once, after timing has ended.
  for (const char* f : {"bench.rwl_pcloads_raw.txt", "bench.rwl_pcscores_raw.txt", "bench.rwl_vfloads_raw.txt",
                        "bench.rwl_vfscores_raw.txt"})
    delete_file(f);
}
BENCHMARK(BM_comper)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_htdql(benchmark::State& state) {
  const int n = maxser;
  static std::vector<float> a(static_cast<std::size_t>(n) * n), z(a.size()), d(n), e(n);
  std::mt19937 g(7);
  std::normal_distribution<double> nd(0.0, 1.0);
  // Only the lower triangle, stored by columns, is filled; the rest stays zero. Variance 1/n keeps
  // the eigenvalues of such a symmetric matrix within about -2 to 2 at large orders.
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a[i + static_cast<std::size_t>(j) * n] = static_cast<float>(nd(g) / std::sqrt(n));
  for (auto _ : state) {
    // The solver gets z as writable storage, so each iteration restores it from a; this copy of
    // 2.25 million floats is timed too.
    z = a;
    int m = n;
    htdql(m, n, d.data(), e.data(), z.data(), htdql_max_iter, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(d[0]);
  }
}
BENCHMARK(BM_htdql)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tobrik

BENCHMARK_MAIN();
