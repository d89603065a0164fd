// The series transformation (option 3 = 4) and detrending passes (option 4,
// a straight line and the Hugershoff curve) over 1500 generated series of
// 5000 years.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "blocks.h"
#include "detrend/detrend.h"
#include "detrend/trnfrm.h"
#include "platform/channels.h"
#include "platform/console.h"

namespace tobrik {
namespace {

void fill_store() {
  tsi1.clear();
  tsi1.nc = maxser;
  for (int i = 1; i <= maxser; ++i) {
    tsi1.ident(i) = "b" + std::to_string(i);
    tsi1.ident(i).resize(8, ' ');
    tsi1.itab(i, ify) = 1;
    tsi1.itab(i, ily) = maxlen;
    tsi1.itab(i, ics) = 1;
    // Each series has its own seed, so the series differ, yet every refill gives the same values.
    unsigned s = 12345u + static_cast<unsigned>(i);
    for (int r = 1; r <= maxlen; ++r) {
      s = s * 1103515245u + 12345u;
      // Bits 8 to 23 give a value from 0 to just below 1; squaring it below skews the noise
      // towards small values.
      const float noise = static_cast<float>((s >> 8) & 0xffff) / 65536.0f;
      // The line falls from 3 to 1.5 over 5000 rows and the noise adds less than 0.8, so values
      // stay positive.
      tsi1.x(r, i) = 3.0f - 0.0003f * static_cast<float>(r) + 0.8f * noise * noise;
    }
  }
  tsi1.itab(maxser + 1, ify) = 1;
  tsi1.itab(maxser + 1, ily) = maxlen;
}

// Owns the console streams and keeps the report channel open for the lifetime of one benchmark. A
// benchmark sets its options after constructing it, since the constructor clears them.
struct Quiet {
  std::istringstream in;
  std::ostringstream out;
  Quiet() {
    con().set_streams(&in, &out);
    channels().open(logunits.luout, "bench_out.txt", OpenStatus::fresh);
    icommands.clear();
    commands.clear();
    commands.batchmode = "n";
    icommands(17, 1) = 1;
  }
  ~Quiet() {
    channels().close(logunits.luout, false);
    // This runs before the members in and out are destroyed, so the console is not left with dead
    // streams.
    con().set_streams(nullptr, nullptr);
  }
};

void BM_trnfrm_power(benchmark::State& state) {
  Quiet q;
  icommands(3, 1) = 4;
  for (auto _ : state) {
    // Writing 7.5 million values stays out of the figure; the refill gives each iteration the same
    // input whatever the last one did to the store.
    state.PauseTiming();
    fill_store();
    state.ResumeTiming();
    trnfrm(tsi1, stats, tsi2);
  }
}
BENCHMARK(BM_trnfrm_power)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_detrend_line(benchmark::State& state) {
  Quiet q;
  icommands(4, 1) = 4;
  icommands(8, 1) = 1;
  icommands.ipass = 1;
  // Static storage keeps the 5000-value arrays off the stack; they are not cleared between
  // iterations.
  static float crv[maxlen], copy[maxlen], smooth[maxlen], work[maxlen], first[maxlen], coef[7];
  for (auto _ : state) {
    state.PauseTiming();
    fill_store();
    state.ResumeTiming();
    detrend(crv, copy, smooth, work, first, coef, nullptr, stats);
  }
}
BENCHMARK(BM_detrend_line)->Unit(benchmark::kMillisecond)->Iterations(3);

// One pass of the Hugershoff curve (option 4 = 7), fitted by the simplex.
void BM_detrend_hugershoff(benchmark::State& state) {
  Quiet q;
  // Apart from this option the setup equals that of BM_detrend_line, so the two figures compare
  // the curves.
  icommands(4, 1) = 7;
  icommands(8, 1) = 1;
  icommands.ipass = 1;
  static float crv[maxlen], copy[maxlen], smooth[maxlen], work[maxlen], first[maxlen], coef[7];
  for (auto _ : state) {
    state.PauseTiming();
    fill_store();
    state.ResumeTiming();
    detrend(crv, copy, smooth, work, first, coef, nullptr, stats);
  }
}
BENCHMARK(BM_detrend_hugershoff)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tobrik


