// Qn robust scale (Part 5.105): the Part's edge cases, a brute-force order
// statistic of all pairwise distances, and robustbase::Qn.old values from
// tests/ref/kernels_ref.csv.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chronology/qn.h"
#include "support/refdata.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

double dn_of(int n) {
  static const double small[8] = {0.399, 0.994, 0.512, 0.844, 0.611, 0.857, 0.669, 0.872};
  if (n <= 9) return small[n - 2];
  return n % 2 ? n / (n + 1.4) : n / (n + 3.8);
}

// The definition: the k-th smallest of all n(n-1)/2 distances, k = h(h-1)/2.
double brute_qn(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<float> d;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const float a = std::max(x[i], x[j]), b = std::min(x[i], x[j]);
      d.push_back(a - b);
    }
  }
  std::sort(d.begin(), d.end());
  const int h = n / 2 + 1, k = h * (h - 1) / 2;
  return 2.2219 * dn_of(n) * d[k - 1];
}

TEST(Qn, TwoValues) {
  const float x[] = {3.0f, 1.0f};
  EXPECT_TRUE(rel_near(qn(x, 2), 0.399 * 2.2219 * 2.0, 1e-6));
}

TEST(Qn, MoreThanHalfEqualIsZero) {
  const std::vector<float> x = {2, 2, 2, 2, 2, 2, 7, 1, 9, 0.5f, 4};
  EXPECT_EQ(qn(x.data(), static_cast<int>(x.size())), 0.0f);
}

TEST(Qn, ShiftAndScale) {
  std::vector<float> x;
  for (int i = 0; i < 37; ++i) x.push_back(static_cast<float>((i * 17) % 23) * 0.25f + 0.125f * (i % 3));
  const float q = qn(x.data(), 37);
  std::vector<float> shifted = x, scaled = x;
  for (float& v : shifted) v += 8.0f;   // exact in binary here
  for (float& v : scaled) v *= -4.0f;   // exact: power of two
  EXPECT_EQ(qn(shifted.data(), 37), q);
  EXPECT_EQ(qn(scaled.data(), 37), 4.0f * q);
  EXPECT_GT(q, 0.0f);
}

TEST(Qn, InputUnchangedAndSmallN) {
  std::vector<float> x = {5, 1, 4};
  const std::vector<float> before = x;
  qn(x.data(), 3);
  EXPECT_EQ(x, before);
  EXPECT_EQ(qn(x.data(), 1), 0.0f);  // no pair: 0 (left open by the Part)
  EXPECT_EQ(qn(x.data(), 0), 0.0f);
}

TEST(Qn, MatchesBruteForceOrderStatistic) {
  // Lengths 2..60 and a few longer ones, distinct values and heavy ties;
  // the selection and the brute force pick the same single-precision
  // distance, so only the final factors are rounded differently.
  unsigned s = 99u;
  auto rnd = [&s]() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 9) & 0x3FFF) / 16384.0f;
  };
  for (int n = 2; n <= 60; ++n) {
    for (int kind = 0; kind < 2; ++kind) {
      std::vector<float> x(n);
      for (float& v : x) v = kind == 0 ? rnd() * 10.0f : std::floor(rnd() * 5.0f);
      EXPECT_TRUE(rel_near(qn(x.data(), n), brute_qn(x), 1e-6)) << "n=" << n << " kind=" << kind;
    }
  }
  for (int n : {101, 250, 499, 500}) {
    std::vector<float> x(n);
    for (float& v : x) v = rnd() * rnd() * 3.0f;
    EXPECT_TRUE(rel_near(qn(x.data(), n), brute_qn(x), 1e-6)) << "n=" << n;
  }
}

TEST(Qn, AgainstRobustbaseQnOld) {
  const auto& ref = test::RefData::get();
  std::vector<std::string> names;
  for (int n = 2; n <= 12; ++n) names.push_back("q" + std::to_string(n));
  for (const char* nm : {"q25", "q100", "q501", "q1000", "q5000", "qties", "qties2"}) names.push_back(nm);
  for (const auto& nm : names) {
    const std::vector<float> x = ref.floats(nm + ".x");
    const double e = ref[nm + ".qn"][0];
    // The same order statistic; factors applied in single precision.
    EXPECT_TRUE(rel_near(qn(x.data(), static_cast<int>(x.size())), e, 1e-6)) << nm;
  }
}

TEST(Qn, LargeNormalSampleApproachesTheStandardDeviation) {
  const auto& ref = test::RefData::get();
  const std::vector<float> x = ref.floats("q5000.x");  // normal, sd 0.2
  EXPECT_NEAR(qn(x.data(), 5000), 0.2, 0.01);
}

TEST(Whimed, WeightedHighMedian) {
  struct Case { std::vector<float> a; std::vector<int> w; float expect; } cases[] = {
      {{1, 2, 3}, {1, 1, 1}, 2},
      {{1, 2, 3, 4}, {1, 1, 1, 1}, 3},      // high median of an even count
      {{1, 2, 3}, {1, 1, 5}, 3},
      {{5, 1, 3}, {4, 1, 1}, 5},
      {{10, 20, 30, 40}, {3, 1, 1, 1}, 20},  // below 20: 3 of 6, not more than half
      {{7}, {2}, 7},
      {{2, 2, 1, 3}, {1, 1, 1, 1}, 2},
  };
  for (auto c : cases) {
    EXPECT_EQ(whimed(c.a.data(), c.w.data(), static_cast<int>(c.a.size())), c.expect);
  }
}

TEST(Pull, KthSmallestOnACopy) {
  const std::vector<float> a = {9, 3, 7, 3, 1, 8, 2, 2, 6};
  std::vector<float> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(pull(a.data(), 9, k), sorted[k - 1]) << k;
  EXPECT_EQ(a, (std::vector<float>{9, 3, 7, 3, 1, 8, 2, 2, 6}));
}

TEST(Sortq, SortedCopy) {
  const std::vector<float> x = {3, -1, 2, 2, 0.5f, 9, -4, 1, 0};
  std::vector<float> y(x.size());
  sortq(x.data(), static_cast<int>(x.size()), y.data());
  std::vector<float> e = x;
  std::sort(e.begin(), e.end());
  EXPECT_EQ(y, e);
  EXPECT_EQ(x[0], 3.0f);
}

}  // namespace
}  // namespace tobrik
