// The skewness-reducing power transform against a transcript of its passes
// (R: tests/ref/make_transform_refs.R), and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chronology/symmetry.h"
#include "series/moments.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

struct SymRun {
  std::vector<float> out;
  std::vector<int> depth;
};

SymRun run_symmetry(std::vector<float> chron, std::vector<int> depth) {
  const int n = static_cast<int>(chron.size());
  std::vector<float> w1(n), w2(n), w3(n), w4(n);
  symmetry(chron.data(), w1.data(), w2.data(), w3.data(), w4.data(), n, depth.data());
  return {chron, depth};
}

void mean_sd(const std::vector<float>& x, const std::vector<int>& depth, float& mean, float& sd) {
  float adev, var, skew, curt, sens, ac1;
  moment1(x.data(), depth.data(), static_cast<int>(x.size()), mean, adev, sd, var, skew, curt, sens, ac1);
}

TEST(Symmetry, MatchesTheTranscriptOfItsPasses) {
  // Squares of a normal series: spread grows with the square root of the
  // level. R: skewness 1.038 falls pass by pass to 0.1016 in pass 8 (power
  // 0.616), overshoots in pass 9; pass 8 is rescaled to mean 4.6552143 and
  // standard deviation 2.5589201.
  const std::vector<float> c = {4.779f, 1.764f, 6.360f, 4.121f, 3.014f, 9.229f, 3.400f, 5.626f, 1.107f, 4.343f,
                                7.431f, 2.477f, 5.235f, 3.787f, 10.433f, 2.079f, 4.911f, 2.849f, 6.885f, 1.474f,
                                4.545f, 6.121f, 3.204f, 8.306f, 3.580f, 5.485f, 2.238f, 4.268f, 9.935f, 2.631f};
  const std::vector<double> ref = {5.270605, 1.184278, 6.360000, 4.590274, 3.241360, 8.651265, 3.747314, 6.052707,
                                   -0.374719, 4.828088, 7.470045, 2.452521, 5.703116, 4.214318, 9.351513, 1.783364,
                                   4.911000, 3.010659, 7.070491, 0.559593, 5.036932, 6.470851, 3.495932, 8.068078,
                                   3.969076, 5.928733, 2.060982, 4.748753, 9.069379, 2.690493};
  std::vector<int> depth(c.size(), 3);
  depth[2] = depth[16] = 0;
  const SymRun r = run_symmetry(c, depth);
  // Eight compounded single-precision powers: 1e-4 absolute on values of 1-10.
  for (std::size_t t = 0; t < c.size(); ++t) EXPECT_NEAR(r.out[t], ref[t], 1e-4) << t;
  EXPECT_EQ(r.out[2], 6.360f);  // depth 0: untouched
  EXPECT_EQ(r.out[16], 4.911f);
  float m, s;
  mean_sd(r.out, depth, m, s);
  EXPECT_TRUE(rel_near(m, 4.6552143, 1e-5));
  EXPECT_TRUE(rel_near(s, 2.5589201, 1e-5));
}

TEST(Symmetry, CasesThatLeaveTheChronology) {
  const struct {
    const char* what;
    std::vector<float> chron;
    std::vector<int> depth;
  } cases[] = {
      // Skewness exactly 0: the power stays 1 and no pass gets closer.
      {"symmetric", {1, 3, 2, 2, 3, 1, 2, 1, 3}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"no depth", {1.5f, 0.7f, 2.9f, 1.1f}, {0, 0, 0, 0}},
      {"one year", {1.5f, 0.7f, 2.9f, 1.1f}, {0, 1, 0, 0}},
      {"constant", {1.2f, 1.2f, 1.2f, 1.2f, 1.2f}, {1, 1, 1, 1, 1}},
      // Spread growing faster than the level (b > 1) with positive skew: the
      // power would be 0 or below, so no pass runs.
      {"power <= 0", {1, 1.2f, 1, 1.5f, 1, 3, 1, 8, 1, 20}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    const SymRun r = run_symmetry(c.chron, c.depth);
    EXPECT_EQ(r.out, c.chron) << c.what;
  }
}

TEST(Symmetry, NegativeValuesCountAsZeroAndStayFinite) {
  const std::vector<float> c = {0.9f, -0.2f, 1.1f, 0.8f, 2.6f, 0.7f, 1.0f, 3.1f, 0.95f, 1.2f, 0.85f, 2.2f};
  const std::vector<int> depth(c.size(), 2);
  const SymRun r = run_symmetry(c, depth);
  float m0, s0, m1, s1;
  mean_sd(c, depth, m0, s0);
  mean_sd(r.out, depth, m1, s1);
  for (float v : r.out) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(rel_near(m1, m0, 1e-5));
  EXPECT_TRUE(rel_near(s1, s0, 1e-5));
}

}  // namespace
}  // namespace tobrik
