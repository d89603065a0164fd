// Autocorrelation and Burg AR (Part 1.110): hand computations, masks, the
// Part's edge cases and the defined undefined cases. R's acf, pacf and
// ar.burg values are in kernels_ref_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "series/autocorr.h"
#include "support/refdata.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

constexpr double kTol = 1e-6;  // a few single-precision operations

TEST(Acf, OneToFourByHand) {
  // mean 2.5, d = -1.5, -0.5, 0.5, 1.5, sum d^2 = 5 (= N s^2):
  // lag 1: 1.25/5, lag 2: -1.5/5, lag 3: -2.25/5, lag 4 and beyond: 0
  // (every lag divides by N, so long lags of short series are small).
  const std::vector<float> x = {1, 2, 3, 4};
  float r[6], p[6], b[6];
  acf(x.data(), 4, 5, r, p, b);
  const double er[6] = {0.25, -0.3, -0.45, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::fabs(r[k] - er[k]) < kTol) << k;
  EXPECT_TRUE(rel_near(p[0], 0.25, kTol));
  EXPECT_TRUE(rel_near(p[1], (-0.3 - 0.0625) / (1 - 0.0625), kTol));
  // Order-2 coefficients phi = (0.25 - p2 0.25, p2); p3 by the recursion.
  const double p2 = (-0.3 - 0.0625) / 0.9375;
  const double f1 = 0.25 - p2 * 0.25, f2 = p2;
  const double p3 = (-0.45 - f1 * -0.3 - f2 * 0.25) / (1 - f1 * 0.25 - f2 * -0.3);
  EXPECT_TRUE(rel_near(p[2], p3, 5 * kTol));
  EXPECT_TRUE(rel_near(b[0], 1.0, kTol));
  EXPECT_TRUE(rel_near(b[1], std::sqrt(1 + 2 * 0.0625), kTol));
  EXPECT_TRUE(rel_near(b[2], std::sqrt(1 + 2 * (0.0625 + 0.09)), kTol));
  EXPECT_TRUE(rel_near(b[3], std::sqrt(1 + 2 * (0.0625 + 0.09 + 0.2025)), kTol));
  EXPECT_TRUE(rel_near(b[5], b[3], kTol));  // lags with acf 0 add nothing
}

TEST(Acf1, GapsSkipTheirPairsButNotTheDivisor) {
  // Valid 1, 2, _, 4, 5: N = 4, mean 3, d = -2, -1, 1, 2, N s^2 = 10.
  // lag 1 pairs (1,2), (4,5): 2 + 2; lag 2: (2,4): -1; lag 3: (1,4), (2,5):
  // -2 - 2; lag 4: (1,5): -4.
  const std::vector<float> x = {1, 2, 99, 4, 5};
  const std::vector<int> mask = {1, 1, 0, 1, 1};
  float r[4], p[4], b[4];
  acf1(x.data(), mask.data(), 5, 3, r, p, b);
  const double er[4] = {0.4, -0.1, -0.4, -0.4};
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::fabs(r[k] - er[k]) < kTol) << k;
  EXPECT_TRUE(rel_near(b[0], 1.0, kTol));  // 2 / sqrt(4)
  EXPECT_EQ(x[2], 99.0f);
}

TEST(Acf1, InvalidEndsEqualTheValidStretch) {
  const auto& ref = test::RefData::get();
  const std::vector<float> core = ref.floats("a2.x");
  std::vector<float> x = {7, 7, 7};
  x.insert(x.end(), core.begin(), core.end());
  x.push_back(-9.99f);
  std::vector<int> mask(x.size(), 1);
  mask[0] = mask[1] = mask[2] = mask.back() = 0;
  const std::vector<float> before = x;
  float r1[11], p1[11], b1[11], r[11], p[11], b[11];
  acf1(x.data(), mask.data(), static_cast<int>(x.size()), 10, r1, p1, b1);
  acf(core.data(), static_cast<int>(core.size()), 10, r, p, b);
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(r1[k], r[k]);
    EXPECT_EQ(p1[k], p[k]);
    EXPECT_EQ(b1[k], b[k]);
  }
  EXPECT_EQ(x, before);  // bit for bit
}

TEST(Acf, UndefinedCases) {
  float r[3], p[3], b[3];
  const std::vector<float> flat(12, 1.0f);
  acf(flat.data(), 12, 2, r, p, b);  // no variance
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r[k], -99.0f);
    EXPECT_EQ(p[k], -99.0f);
    EXPECT_EQ(b[k], -99.0f);
  }
  const std::vector<int> one = {0, 1, 0};
  acf1(flat.data(), one.data(), 3, 2, r, p, b);  // one valid value
  EXPECT_EQ(r[0], -99.0f);
  EXPECT_EQ(b[2], -99.0f);
  acf(flat.data(), 0, 2, r, p, b);  // nothing
  EXPECT_EQ(p[1], -99.0f);
}

TEST(Acf, NoNanForShortAlternatingSeries) {
  const std::vector<float> x = {1, -1, 1, -1, 1, -1};
  float r[11], p[11], b[11];
  acf(x.data(), 6, 10, r, p, b);
  for (int k = 0; k < 11; ++k) {
    EXPECT_TRUE(std::isfinite(r[k])) << k;
    EXPECT_TRUE(std::isfinite(p[k])) << k;
    EXPECT_TRUE(std::isfinite(b[k])) << k;
  }
  EXPECT_TRUE(rel_near(r[0], -5.0 / 6.0, kTol));
}

struct Fit {
  int ord = -1;
  float pm = -1;
  std::vector<float> cof;
};

Fit run_memcof(const std::vector<float>& x, int mmax, int ifix) {
  Fit f;
  const int n = static_cast<int>(x.size());
  f.cof.assign(mmax > 0 ? mmax : 1, 0.0f);
  std::vector<float> wk1(n), wk2(n), wkm(mmax > 0 ? mmax : 1);
  memcof(x.data(), n, mmax, f.ord, f.pm, f.cof.data(), ifix, wk1.data(), wk2.data(), wkm.data());
  return f;
}

TEST(Memcof, OrderOneByHand) {
  // x = 1, 2, 4, 3 (mean 2.5): centred -1.5, -0.5, 1.5, 0.5; var = 5/4.
  // Order 1: num = (-1.5)(-0.5) + (-0.5)(1.5) + (1.5)(0.5) = 0.75;
  // den = 2.25 + 0.25 + 0.25 + 2.25 + 2.25 + 0.25 = 7.5; phi = 0.2;
  // P = 1.25 (1 - 0.04) = 1.2, pm = 0.04. N = 4 allows order 1 only
  // (N - k - 2 > 0), so mmax = 1 is fitted as asked and ord = 0.
  const Fit f = run_memcof({1, 2, 4, 3}, 1, 1);
  EXPECT_EQ(f.ord, 0);
  EXPECT_TRUE(rel_near(f.pm, 0.04, 1e-5));
  EXPECT_TRUE(rel_near(f.cof[0], 0.2, kTol));  // working value above ord
}

TEST(Memcof, MmaxOneNeverStopsAndHasNoFallback) {
  const auto& ref = test::RefData::get();
  for (const char* nm : {"a1", "a3"}) {  // a3 is white noise: the fallback would act
    const std::string s = nm;
    const std::vector<float> x = ref.floats(s + ".x");
    const auto& pk = ref[s + ".P"];
    for (int ifix : {0, 1}) {
      const Fit f = run_memcof(x, 1, ifix);
      EXPECT_EQ(f.ord, 0);
      EXPECT_TRUE(std::fabs(f.pm - (1 - pk[1] / pk[0])) < 2e-6) << s;
      EXPECT_GT(f.pm, 0.0f);
    }
  }
}

TEST(Memcof, SelectionCasesOfThePart) {
  const auto& ref = test::RefData::get();
  // A rise at order 2 returns order 1 (a2, mmax 2..11).
  EXPECT_EQ(run_memcof(ref.floats("a2.x"), 11, 0).ord, 1);
  // A rise at order 2 with AICc(1) above A0: order 0 and pm = 0 (a3).
  const Fit w = run_memcof(ref.floats("a3.x"), 11, 0);
  EXPECT_EQ(w.ord, 0);
  EXPECT_EQ(w.pm, 0.0f);
  // Fixed order returns that order even where the criterion stops earlier.
  const Fit fx = run_memcof(ref.floats("a3.x"), 4, 1);
  EXPECT_EQ(fx.ord, 3);
  const auto& c3 = ref["a3.burg3"];
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::fabs(fx.cof[j] - c3[j]) < 2e-6);
  // A criterion falling up to mmax = 3 (a1): order 2 with the order-2
  // coefficients and pm of the order-3 fit (the mended fault).
  const Fit a = run_memcof(ref.floats("a1.x"), 3, 0);
  EXPECT_EQ(a.ord, 2);
  const auto& c2 = ref["a1.burg2"];
  const auto& pk = ref["a1.P"];
  EXPECT_TRUE(std::fabs(a.cof[0] - c2[0]) < 2e-6);
  EXPECT_TRUE(std::fabs(a.cof[1] - c2[1]) < 2e-6);
  EXPECT_TRUE(std::fabs(a.pm - (1 - pk[3] / pk[0])) < 2e-6);
}

TEST(Memcof, LeavesXUnchanged) {
  const auto& ref = test::RefData::get();
  std::vector<float> x = ref.floats("a4.x");
  const std::vector<float> before = x;
  run_memcof(x, 11, 0);
  run_memcof(x, 6, 1);
  EXPECT_EQ(x, before);  // bit for bit: the mean is removed on the fly
}

TEST(Memcof, ShortSeriesNeverFitBeyondNMinus3) {
  // N = 8 allows orders up to 5 (N - k - 2 > 0): a fixed order 10 request
  // fits up to order 5 and returns order 4.
  const std::vector<float> x = {1.0f, 1.3f, 0.8f, 1.1f, 1.25f, 0.7f, 0.95f, 1.2f};
  const Fit f = run_memcof(x, 11, 1);
  EXPECT_EQ(f.ord, 4);
  EXPECT_TRUE(std::isfinite(f.pm));
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(f.cof[j]));
  const Fit s = run_memcof(x, 11, 0);
  EXPECT_LE(s.ord, 4);
  EXPECT_TRUE(std::isfinite(s.pm));
  // Fewer than 4 values: nothing can be fitted.
  Fit t = run_memcof({1, 2, 3}, 2, 1);
  EXPECT_EQ(t.ord, 0);
  EXPECT_EQ(t.pm, 0.0f);
  t = run_memcof({}, 2, 0);
  EXPECT_EQ(t.ord, 0);
  EXPECT_EQ(t.pm, 0.0f);
}

TEST(Memcof, NoVarianceIsWhiteNoise) {
  Fit f;
  f.cof = {5, 5, 5};
  const std::vector<float> x(20, 1.5f);
  std::vector<float> wk1(20), wk2(20), wkm(3);
  memcof(x.data(), 20, 3, f.ord, f.pm, f.cof.data(), 0, wk1.data(), wk2.data(), wkm.data());
  EXPECT_EQ(f.ord, 0);
  EXPECT_EQ(f.pm, 0.0f);
  EXPECT_EQ(f.cof, (std::vector<float>{5, 5, 5}));
}

TEST(Memcof, PerfectlyPredictableSeries) {
  // Alternating +1, -1 (mean 0, var 1): phi_1 = -1 exactly, P = 0; the
  // prediction errors of order 2 vanish, so phi_22 = 0; pm = 1, no NaN.
  std::vector<float> x(20);
  for (int i = 0; i < 20; ++i) x[i] = (i % 2 == 0) ? 1.0f : -1.0f;
  const Fit f = run_memcof(x, 3, 0);
  EXPECT_EQ(f.ord, 2);
  EXPECT_EQ(f.cof[0], -1.0f);
  EXPECT_EQ(f.cof[1], 0.0f);
  EXPECT_EQ(f.pm, 1.0f);
}

TEST(Memcof1, LeadingInvalidEqualsTheTail) {
  const auto& ref = test::RefData::get();
  const std::vector<float> core = ref.floats("a4.x");
  std::vector<float> x(5, 1.0f);  // years without series hold 1.0
  x.insert(x.end(), core.begin(), core.end());
  std::vector<int> mask(x.size(), 1);
  for (int i = 0; i < 5; ++i) mask[i] = 0;
  const int n = static_cast<int>(x.size());
  for (int ifix : {0, 1}) {
    for (int mmax : {1, 3, 11}) {
      const Fit e = run_memcof(core, mmax, ifix);
      Fit f;
      f.cof.assign(mmax, 0.0f);
      std::vector<float> wk1(n), wk2(n), wkm(mmax);
      memcof1(x.data(), mask.data(), n, mmax, f.ord, f.pm, f.cof.data(), ifix, wk1.data(), wk2.data(),
              wkm.data());
      EXPECT_EQ(f.ord, e.ord) << mmax << " " << ifix;
      EXPECT_EQ(f.pm, e.pm);
      for (int j = 0; j < e.ord; ++j) EXPECT_EQ(f.cof[j], e.cof[j]);
    }
  }
}

TEST(Memcof1, GapsAndChronologyEnds) {
  // Invalid years inside and at the end hold 1.0 (the chronology stages'
  // convention); the documented sums then take some uncentred values. The
  // fit stays finite, x is unchanged, and the order is within bounds.
  const auto& ref = test::RefData::get();
  std::vector<float> x = ref.floats("a2.x");
  std::vector<int> mask(x.size(), 1);
  for (int i : {10, 11, 30, 58, 59}) {
    x[i] = 1.0f;
    mask[i] = 0;
  }
  const std::vector<float> before = x;
  const int n = static_cast<int>(x.size());
  std::vector<float> wk1(n), wk2(n), wkm(11), cof(11);
  int ord;
  float pm;
  memcof1(x.data(), mask.data(), n, 11, ord, pm, cof.data(), 0, wk1.data(), wk2.data(), wkm.data());
  EXPECT_GE(ord, 0);
  EXPECT_LE(ord, 10);
  EXPECT_TRUE(std::isfinite(pm));
  for (int j = 0; j < ord; ++j) EXPECT_TRUE(std::isfinite(cof[j]));
  EXPECT_EQ(x, before);
  // Too few valid values for any order: 3 valid.
  std::vector<int> few(n, 0);
  few[0] = few[1] = few[2] = 1;
  memcof1(x.data(), few.data(), n, 2, ord, pm, cof.data(), 1, wk1.data(), wk2.data(), wkm.data());
  EXPECT_EQ(ord, 0);
  EXPECT_EQ(pm, 0.0f);
}

}  // namespace
}  // namespace tobrik
