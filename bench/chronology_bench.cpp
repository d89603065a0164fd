// One biweight chronology with bootstrap limits over a full series store.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "blocks.h"
#include "chronology/robsum.h"
#include "platform/channels.h"
#include "platform/console.h"

namespace {

using namespace tobrik;

// Gives series 1 to nc the same span, 1001 to 1000 + years, in rows 1 to years. The fixed seed
// makes the store identical for equal arguments.
void fill_store(int nc, int years) {
  tsi1.clear();
  tsi1.nc = nc;
  std::uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    // Dropping 8 bits leaves 24, which a float holds exactly, so the result lies in 0 to just
    // below 1.
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (int j = 1; j <= nc; ++j) {
    // A sine of at most 0.3 and noise within 0.2 around 1 keep the values positive, about 0.5 to
    // 1.5.
    for (int i = 1; i <= years; ++i)
      tsi1.x(i, j) = 1.0f + 0.3f * std::sin(0.05f * i + j) + 0.4f * (next() - 0.5f);
    tsi1.itab(j, ify) = 1001;
    tsi1.itab(j, ily) = 1000 + years;
  }
  // Entry nc + 1 carries the span of the whole set.
  tsi1.itab(nc + 1, ify) = 1001;
  tsi1.itab(nc + 1, ily) = 1000 + years;
}

void BM_BiweightChronologyWithLimits(benchmark::State& state) {
  const int nc = static_cast<int>(state.range(0));
  const int years = static_cast<int>(state.range(1));
  const int workers = static_cast<int>(state.range(2));  // 0: one per CPU the process may use
  fill_store(nc, years);
  icommands.clear();
  icommands(12, 1) = 2;
  icommands(12, 3) = 1;
  icommands(17, 1) = 1;
  commands.skind = "s ";
  channels().open(logunits.luout, "chronology_bench_out.txt", OpenStatus::fresh);
  std::ostringstream screen;
  std::istringstream none;
  // Console reads meet the end of an empty input and output stays in memory.
  con().set_streams(&none, &screen);
  std::vector<int> depth(maxlen);
  std::vector<float> seg(maxlen), age(maxlen), crn(maxlen), spread(maxlen), err(maxlen), lo(maxlen), hi(maxlen),
      w1(10032), w2(5000), w3(5008), w4(10000);
  for (auto _ : state) {
    robsum(depth.data(), seg.data(), age.data(), crn.data(), w1.data(), w2.data(), spread.data(), w3.data(),
           w4.data(), 1.0f, 0.3f, 's', err.data(), lo.data(), hi.data(), nullptr, workers);
    benchmark::DoNotOptimize(lo.data());
  }
  // The console must let go of the local streams before they are destroyed.
  con().set_streams(nullptr, nullptr);
  channels().close(logunits.luout, false);
}

// Arguments: series, years, worker threads.
BENCHMARK(BM_BiweightChronologyWithLimits)->Args({1500, 50, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// Real time is reported because the default, the CPU time of the main thread, would miss the work
// of other threads.
BENCHMARK(BM_BiweightChronologyWithLimits)->Args({1500, 50, 16})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BiweightChronologyWithLimits)->Args({1500, 5000, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BiweightChronologyWithLimits)->Args({1500, 5000, 16})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
