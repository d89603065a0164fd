// Growth-curve benchmarks. Series follow the model of scripts/gen-rwl: a
// negative-exponential age trend times exp(common AR(1) signal + own AR(1)
// noise), generated in-process so that no reader is needed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "detrend/agedep.h"
#include "detrend/curve.h"
#include "detrend/smoothers.h"
#include "detrend/supsmu.h"
#include "tlimits.h"

namespace {

using namespace tobrik;

// Values 0 to n - 1 hold the series and the rest up to maxlen stays zero, so n must not exceed
// maxlen. Equal seeds give equal series.
std::vector<float> synthetic(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Amplitude 1 to 3, decay 0.005 to 0.05 a year and floor 0.2 to 0.6; the decaying part thus
  // falls by a factor e in 200 to 20 years.
  const double amp = 1.0 + 2.0 * u(gen), rate = 0.005 + 0.045 * u(gen), base = 0.2 + 0.4 * u(gen);
  std::vector<float> y(maxlen, 0.0f);
  double c = 0.0, e = 0.0;
  for (int t = 0; t < n; ++t) {
    c = 0.5 * c + 0.25 * g(gen);
    e = 0.4 * e + 0.15 * g(gen);
    // The exponential of the noise multiplies the trend, so values stay positive and the scatter
    // shrinks with the trend.
    y[t] = static_cast<float>((amp * std::exp(-rate * t) + base) * std::exp(c + e));
  }
  return y;
}

// y starts empty: the caller must size it before fit, which copies into it without growing it.
struct Arrays {
  std::vector<float> y, curve = std::vector<float>(maxlen), w1 = std::vector<float>(maxlen),
                        w2 = std::vector<float>(maxlen);
};

void fit(Arrays& a, const std::vector<float>& src, int n, int code, int param) {
  // detrend1 gets a writable y, so each fit starts from a fresh copy, which is timed with it.
  std::copy(src.begin(), src.end(), a.y.begin());
  float coef[7];
  // Local copies keep any change detrend1 makes to its arguments from reaching the next fit.
  int nn = n, option = code, p = param;
  detrend1(a.y.data(), a.curve.data(), a.w1.data(), a.w2.data(), nn, nn, coef, option, maxlen, maxser, p, 1);
  benchmark::DoNotOptimize(a.curve.data());
}

// One family on 5000 values: range(0) the option code, range(1) its parameter.
void BM_Family(benchmark::State& state) {
  const auto src = synthetic(maxlen, 11);
  Arrays a;
  a.y = src;
  for (auto _ : state) fit(a, src, maxlen, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_Family)
    ->ArgNames({"code", "param"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({3, 0})
    ->Args({7, 0})
    ->Args({8, 0})
    ->Args({-3, 499})    // running median, 10 % window
    ->Args({-3, 4999})   // running median, 100 % window
    ->Args({-4, 500})    // LOWESS, 10 %
    ->Args({-4, 5000})   // LOWESS, 100 %
    ->Args({-5, 0})
    ->Args({-6, 20})
    ->Args({-1, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

// detrend1 over 1500 series of 5000 years.
void BM_DataSet(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0)), param = static_cast<int>(state.range(1));
  std::vector<std::vector<float>> set;
  // Seeds 1000 to 2499 give 1500 different series, about 30 MB, built before timing starts.
  for (int i = 0; i < maxser; ++i) set.push_back(synthetic(maxlen, 1000 + i));
  Arrays a;
  a.y.resize(maxlen);
  // One iteration fits the whole set, so the seconds reported are for 1500 fits.
  for (auto _ : state)
    for (const auto& s : set) fit(a, s, maxlen, code, param);
}
BENCHMARK(BM_DataSet)
    ->ArgNames({"code", "param"})
    ->Args({-6, 20})
    ->Args({-5, 0})
    ->Args({-3, 21})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({7, 0})
    ->Args({8, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
