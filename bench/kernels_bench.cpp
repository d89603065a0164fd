// Timings of the kernels that run most often on long inputs: the biweight
// mean (every chronology year, bootstrap resamples), the smoothing spline
// (curves, bands, gap infilling) and the Burg AR fit (every series and
// chronology), each on 5000 values (maxlen).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "blocks.h"
#include "chronology/qn.h"
#include "series/autocorr.h"
#include "series/correlation.h"
#include "series/moments.h"
#include "series/spline.h"

namespace {

using namespace tobrik;

constexpr int kN = maxlen;  // 5000

// A ring-width-like series: trend, AR(2) persistence and noise from a fixed
// linear congruential generator (identical in every run).
std::vector<float> series(int n) {
  std::vector<float> x(n);
  unsigned s = 2026u;
  auto u = [&s]() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
  };
  float e1 = 0.0f, e2 = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float e = 0.6f * e1 - 0.2f * e2 + 0.3f * u();
    e2 = e1;
    e1 = e;
    x[i] = 0.4f + 1.5f * std::exp(-static_cast<float>(i) / 800.0f) + e;
  }
  return x;
}

void BM_biwgt(benchmark::State& state) {
  icommands(12, 1) = 2;
  const std::vector<float> base = series(kN);
  std::vector<float> x(kN), work(kN), w(kN);
  float loc, scale, se, eff;
  int passes;
  for (auto _ : state) {
    state.PauseTiming();
    x = base;  // biwgt sorts x: every iteration starts from the same order
    state.ResumeTiming();
    biwgt(x.data(), work.data(), 7.5f, kN, loc, scale, se, eff, passes, w.data());
    benchmark::DoNotOptimize(loc);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_biwgt)->Unit(benchmark::kMicrosecond);

void BM_spline(benchmark::State& state) {
  const std::vector<float> y = series(kN);
  std::vector<float> ys(kN);
  float p;
  const int period = static_cast<int>(state.range(0));
  for (auto _ : state) {
    spline(kN, y.data(), ys.data(), p, period);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_spline)->Arg(20)->Arg(3333)->Unit(benchmark::kMicrosecond);

void BM_spl2w(benchmark::State& state) {
  const std::vector<float> y = series(kN);
  std::vector<float> ys(kN), w(kN);
  float p;
  for (auto _ : state) {
    for (int i = 0; i < kN; ++i) w[i] = (i % 50 == 7) ? 999.0f : 1.0f;
    spl2w(kN, y.data(), w.data(), p, ys.data(), 20);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_spl2w)->Unit(benchmark::kMicrosecond);

void BM_memcof(benchmark::State& state) {
  const std::vector<float> x = series(kN);
  std::vector<float> wk1(kN), wk2(kN), wkm(11), cof(11);
  int ord;
  float pm;
  const int ifix = static_cast<int>(state.range(0));
  for (auto _ : state) {
    memcof(x.data(), kN, 11, ord, pm, cof.data(), ifix, wk1.data(), wk2.data(), wkm.data());
    benchmark::DoNotOptimize(pm);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
// ifix 1: all 11 orders fitted (the most work); ifix 0: the selection.
BENCHMARK(BM_memcof)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_acf(benchmark::State& state) {
  const std::vector<float> x = series(kN);
  float r[11], p[11], b[11];
  for (auto _ : state) {
    acf(x.data(), kN, 10, r, p, b);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_acf)->Unit(benchmark::kMicrosecond);

void BM_qn(benchmark::State& state) {
  const std::vector<float> x = series(kN);
  for (auto _ : state) benchmark::DoNotOptimize(qn(x.data(), kN));
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_qn)->Unit(benchmark::kMicrosecond);

void BM_qcksrt(benchmark::State& state) {
  const std::vector<float> base = series(kN);
  std::vector<float> x(kN);
  for (auto _ : state) {
    state.PauseTiming();
    x = base;
    state.ResumeTiming();
    qcksrt(kN, x.data());
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_qcksrt)->Unit(benchmark::kMicrosecond);

}  // namespace
