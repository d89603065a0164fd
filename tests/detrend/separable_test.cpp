// The separable search's grid of start shapes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "detrend/separable.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Ring widths in thousandths about an age trend (declining, humped, rising
// to a plateau, flat), times exp of AR(1) noise; `spike` triples the third
// ring.
std::vector<float> series(int n, int shape, unsigned seed, bool spike) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> z(0.0, 1.0);
  std::vector<float> y(static_cast<std::size_t>(n));
  double e = 0.0;
  for (int t = 1; t <= n; ++t) {
    e = 0.5 * e + 0.2 * z(gen);
    double trend = 0.5;
    switch (shape) {
      case 0: trend = 0.4 + 2.0 * std::exp(-t / (0.2 * n + 3.0)); break;
      case 1: trend = 0.3 + 3.0 * (t / 30.0) * std::exp(1.0 - t / 30.0); break;
      case 2: trend = 0.3 + 1.5 * (1.0 - std::exp(-t / (0.1 * n + 2.0))); break;
      default: break;
    }
    y[static_cast<std::size_t>(t - 1)] = static_cast<float>(std::round(trend * std::exp(e) * 1000.0) / 1000.0);
  }
  if (spike && n > 3) y[2] *= 3.0f;
  return y;
}

TEST(SeparableGrid, NestedStartsAreThoseOfTheNestedModels) {
  // The Hugershoff fit takes the start shapes of the curves of codes 3 and
  // 8 it also fits from the rows of its own grid where b = 0 at offset 0,
  // and where b = 1: they must be the starts that the grids of those
  // models give over the same points, bit for bit.
  int compared = 0;
  for (int n : {3, 4, 7, 12, 19, 25, 40, 131, 250, 1500, 5000})
    for (int shape = 0; shape < 4; ++shape)
      for (bool spike : {false, true}) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shape) + (spike ? " spike" : ""));
        const std::vector<float> y = series(n, shape, static_cast<unsigned>(17 * n + shape), spike);
        std::vector<float> x(y.size());
        for (int t = 0; t < n; ++t) x[static_cast<std::size_t>(t)] = static_cast<float>(t + 1);
        for (int model : {1, 2}) {
          SCOPED_TRACE("model " + std::to_string(model));
          Shape own[16], nested[16];
          int n_own = 0, n_nested = 0;
          {
            SeparableFit fit(model, n, x.data(), y.data(), true);
            n_own = fit.grid_starts(own, 12);
          }
          {
            SeparableFit fit(3, n, x.data(), y.data(), true);
            Shape hugershoff[16];
            fit.grid_starts(hugershoff, 12);
            n_nested = fit.nested_grid_starts(model, nested, 12);
          }
          ASSERT_EQ(n_own, n_nested);
          for (int k = 0; k < n_own; ++k) {
            EXPECT_EQ(bits(own[k].b), bits(nested[k].b)) << k;
            EXPECT_EQ(bits(own[k].c), bits(nested[k].c)) << k;
            EXPECT_EQ(bits(own[k].d), bits(nested[k].d)) << k;
          }
          compared += n_own;
        }
      }
  EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace tobrik
