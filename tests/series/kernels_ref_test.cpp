// The series kernels against independent values computed with R in double
// precision (tests/ref/kernels_ref.R, output committed as kernels_ref.csv):
// fivenum for the medians and hinges, the moment formulas written out, cor
// and lm for pearsn, the biweight written out, acf/pacf, ar.burg at fixed
// orders with the AICc rule coded in the script, smooth.spline and a dense
// solve of the documented band system.
//
// Tolerances: the kernels work in single precision (relative rounding about
// 6e-8 per operation, sums of up to 400 terms), R in double; each tolerance
// below says what it covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blocks.h"
#include "series/autocorr.h"
#include "series/correlation.h"
#include "series/moments.h"
#include "series/spline.h"
#include "support/refdata.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::RefData;

// |a - b| <= tol * max(1, |b|): relative for large values, absolute near 0.
::testing::AssertionResult near_scaled(double a, double b, double tol) {
  if (!std::isfinite(a)) return ::testing::AssertionFailure() << "not finite: " << a;
  const double lim = tol * std::max(1.0, std::fabs(b));
  if (std::fabs(a - b) <= lim) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (diff " << std::fabs(a - b) << ", limit "
                                       << lim << ")";
}

const RefData& ref() {
  const RefData& r = RefData::get();
  EXPECT_GT(r.size(), 200u) << "tests/ref/kernels_ref.csv missing or short";
  return r;
}

TEST(KernelsRef, MomentAgainstFormulas) {
  const char* names[] = {"s1", "n1"};
  for (const char* nm : names) {
    const std::string s = nm;
    const std::vector<float> x = ref().floats(s + ".x");
    const auto& e = ref()[s + ".moment"];
    ASSERT_EQ(e.size(), 8u);
    float o[8];
    moment(x.data(), static_cast<int>(x.size()), o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
    // Single-precision sums of 80 to 200 terms: 2e-5 of the larger of 1 and
    // the value (the skewness of n1 is near 0, hence the absolute floor).
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(near_scaled(o[i], e[i], 2e-5)) << s << " output " << i;
  }
}

TEST(KernelsRef, Moment1AgainstFormulas) {
  const std::vector<float> x = ref().floats("s1.x");
  const std::vector<int> mask = ref().ints("m1.mask");
  const auto& e = ref()["s1.moment1"];
  ASSERT_EQ(e.size(), 8u);
  float o[8];
  moment1(x.data(), mask.data(), static_cast<int>(x.size()), o[0], o[1], o[2], o[3], o[4], o[5], o[6],
          o[7]);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(near_scaled(o[i], e[i], 2e-5)) << "output " << i;
}

TEST(KernelsRef, MfsEqualsFivenum) {
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 25, 101}) {
    const std::string s = "f" + std::to_string(n);
    std::vector<float> x = ref().floats(s + ".x");
    const auto& e = ref()[s + ".fivenum"];  // min, lower hinge, median, upper hinge, max
    ASSERT_EQ(e.size(), 5u);
    const std::vector<float> orig = x;
    float med, uh, lh, hs, mn, mx;
    // mfs1 with a full mask first (x unchanged), then mfs (x sorted).
    std::vector<float> work(x.size());
    std::vector<int> mask(x.size(), 1);
    mfs1(x.data(), work.data(), mask.data(), n, med, uh, lh, hs, mn, mx);
    EXPECT_EQ(x, orig);
    EXPECT_EQ(med, static_cast<float>(e[2])) << s;
    mfs(x.data(), n, med, uh, lh, hs, mn, mx);
    // Halving is exact, so the single-precision results equal R's rounded.
    EXPECT_EQ(mn, static_cast<float>(e[0])) << s;
    EXPECT_EQ(lh, static_cast<float>(e[1])) << s;
    EXPECT_EQ(med, static_cast<float>(e[2])) << s;
    EXPECT_EQ(uh, static_cast<float>(e[3])) << s;
    EXPECT_EQ(mx, static_cast<float>(e[4])) << s;
    EXPECT_EQ(hs, uh - lh);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    EXPECT_EQ(work, x);
  }
}

TEST(KernelsRef, PearsnAgainstCorAndLm) {
  const std::vector<float> x = ref().floats("s1.x"), y = ref().floats("s2.x");
  const std::vector<int> mask = ref().ints("m1.mask");
  const int n = static_cast<int>(x.size());
  float r, a, b;
  pearsn(x.data(), y.data(), n, r, a, b);
  const auto& e = ref()["s1s2.pearsn"];
  // Single-precision sums of 80 products.
  EXPECT_TRUE(near_scaled(r, e[0], 1e-5));
  EXPECT_TRUE(near_scaled(a, e[1], 1e-5));
  EXPECT_TRUE(near_scaled(b, e[2], 1e-5));
  pearsn1(x.data(), y.data(), mask.data(), n, r, a, b);
  const auto& e1 = ref()["s1s2.pearsn1"];
  EXPECT_TRUE(near_scaled(r, e1[0], 1e-5));
  EXPECT_TRUE(near_scaled(a, e1[1], 1e-5));
  EXPECT_TRUE(near_scaled(b, e1[2], 1e-5));
}

TEST(KernelsRef, BiweightAgainstWrittenOutPasses) {
  const int saved = icommands(12, 1);
  icommands(12, 1) = 2;
  for (const char* nm : {"b1", "b2", "b3", "b4", "b5"}) {
    const std::string s = nm;
    std::vector<float> x = ref().floats(s + ".x");
    const auto& e = ref()[s + ".biwgt"];  // loc, scale, se, eff, weights...
    const int n = static_cast<int>(x.size());
    ASSERT_EQ(e.size(), 4u + x.size());
    std::vector<float> work(n), w(n, -1.0f);
    float loc, scale, se, eff;
    int passes;
    biwgt(x.data(), work.data(), 7.5f, n, loc, scale, se, eff, passes, w.data());
    // The median and its absolute deviations are single precision (as
    // documented), the passes double: 1e-6 relative for the location,
    // 1e-5 for the scale and what is derived from it.
    EXPECT_TRUE(near_scaled(loc, e[0], 1e-6)) << s;
    EXPECT_TRUE(test::rel_near(scale, e[1], 1e-5)) << s;
    EXPECT_TRUE(test::rel_near(se, e[2], 1e-5)) << s;
    EXPECT_TRUE(test::rel_near(eff, e[3], 2e-5)) << s;
    EXPECT_EQ(passes, 3);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(near_scaled(w[i], e[4 + i], 1e-5)) << s << " weight " << i;
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
  icommands(12, 1) = saved;
}

TEST(KernelsRef, AcfAgainstR) {
  for (const char* nm : {"a1", "a2", "a3", "a4", "a5"}) {
    const std::string s = nm;
    const std::vector<float> x = ref().floats(s + ".x");
    const int n = static_cast<int>(x.size());
    float r[11], pacf[11], band[11];
    acf(x.data(), n, 10, r, pacf, band);
    const auto& er = ref()[s + ".acf"];
    const auto& ep = ref()[s + ".pacf"];
    const auto& eb = ref()[s + ".band"];
    // Single-precision sums of up to 400 standardized products (observed
    // differences below 2e-7): 1e-6 absolute; the partials carry the errors
    // of 11 lags (observed below 4e-7): 3e-6.
    for (int k = 0; k < 11; ++k) {
      EXPECT_TRUE(near_scaled(r[k], er[k], 1e-6)) << s << " lag " << k + 1;
      EXPECT_TRUE(near_scaled(pacf[k], ep[k], 3e-6)) << s << " lag " << k + 1;
      EXPECT_TRUE(test::rel_near(band[k], eb[k], 1e-6)) << s << " lag " << k + 1;
    }
    // acf1 with every position valid gives the same numbers.
    std::vector<int> mask(n, 1);
    float r1[11], p1[11], b1[11];
    acf1(x.data(), mask.data(), n, 10, r1, p1, b1);
    for (int k = 0; k < 11; ++k) {
      EXPECT_EQ(r1[k], r[k]);
      EXPECT_EQ(p1[k], pacf[k]);
      EXPECT_EQ(b1[k], band[k]);
    }
  }
}

// Burg coefficients at every fixed order: ar.burg(order.max = p) and
// memcof(mmax = p + 1, ifix = 1); pm from the order-(p+1) residual variance.
TEST(KernelsRef, BurgFixedOrderAgainstArBurg) {
  for (const char* nm : {"a1", "a2", "a3", "a4", "a5"}) {
    const std::string s = nm;
    const std::vector<float> x = ref().floats(s + ".x");
    const std::vector<float> before = x;
    const int n = static_cast<int>(x.size());
    const auto& pk = ref()[s + ".P"];  // P_0 .. P_11
    std::vector<float> wk1(n), wk2(n), wkm(11), cof(11);
    for (int p = 1; p <= 10; ++p) {
      int ord = -1;
      float pm = -1;
      memcof(x.data(), n, p + 1, ord, pm, cof.data(), 1, wk1.data(), wk2.data(), wkm.data());
      ASSERT_EQ(ord, p) << s;
      const auto& e = ref()[s + ".burg" + std::to_string(p)];
      ASSERT_EQ(e.size(), static_cast<size_t>(p));
      // Reflection coefficients from single-precision sums of up to 400
      // prediction errors, carried through p Levinson steps (observed
      // differences below 3e-7): 2e-6.
      for (int j = 0; j < p; ++j) EXPECT_TRUE(near_scaled(cof[j], e[j], 2e-6)) << s << " p=" << p << " j=" << j;
      EXPECT_TRUE(near_scaled(pm, 1.0 - pk[p + 1] / pk[0], 2e-6)) << s << " p=" << p;
    }
    EXPECT_EQ(x, before);
  }
}

// The AICc order rule of Part 1.110, coded in the R script on ar.burg's
// residual variances, for every mmax from 1 to 11.
TEST(KernelsRef, BurgOrderSelection) {
  for (const char* nm : {"a1", "a2", "a3", "a4", "a5"}) {
    const std::string s = nm;
    const std::vector<float> x = ref().floats(s + ".x");
    const int n = static_cast<int>(x.size());
    std::vector<float> wk1(n), wk2(n), wkm(11), cof(11);
    std::vector<int> mask(n, 1);
    for (int mmax = 1; mmax <= 11; ++mmax) {
      const auto& e = ref()[s + ".sel" + std::to_string(mmax)];  // ord, pm, margins
      // Every criterion comparison in the reference is decided by more than
      // 0.1 (single-precision AICc values of a few hundred are good to 1e-4).
      ASSERT_GT(e[2], 0.1);
      ASSERT_GT(e[3], 0.1);
      int ord = -1;
      float pm = -1;
      memcof(x.data(), n, mmax, ord, pm, cof.data(), 0, wk1.data(), wk2.data(), wkm.data());
      EXPECT_EQ(ord, static_cast<int>(e[0])) << s << " mmax=" << mmax;
      EXPECT_TRUE(near_scaled(pm, e[1], 2e-6)) << s << " mmax=" << mmax;
      if (ord > 0) {
        // The selected order's own coefficients (the mended fault: not those
        // of the order above it).
        const auto& c = ref()[s + ".burg" + std::to_string(ord)];
        for (int j = 0; j < ord; ++j) EXPECT_TRUE(near_scaled(cof[j], c[j], 2e-6)) << s << " mmax=" << mmax;
      }
      // memcof1 with every position valid: identical results.
      int ord1 = -1;
      float pm1 = -1;
      std::vector<float> cof1(11);
      memcof1(x.data(), mask.data(), n, mmax, ord1, pm1, cof1.data(), 0, wk1.data(), wk2.data(), wkm.data());
      EXPECT_EQ(ord1, ord);
      EXPECT_EQ(pm1, pm);
      for (int j = 0; j < ord; ++j) EXPECT_EQ(cof1[j], cof[j]);
    }
  }
}

TEST(KernelsRef, SplineAgainstSmoothSplineAndDenseSolve) {
  for (const char* nm : {"sp1", "sp2", "sp3"}) {
    const std::string s = nm;
    const std::vector<float> y = ref().floats(s + ".x");
    const int n = static_cast<int>(y.size());
    const float range = *std::max_element(y.begin(), y.end()) - *std::min_element(y.begin(), y.end());
    for (int period : {10, 20, 67}) {
      const std::string k = std::to_string(period);
      std::vector<float> ys(n);
      float p;
      spline(n, y.data(), ys.data(), p, period);
      EXPECT_TRUE(test::rel_near(p, ref()[s + ".p" + k][0], 1e-7));
      const auto& dense = ref()[s + ".dense" + k];
      const auto& ss = ref()[s + ".ss" + k];
      for (int i = 0; i < n; ++i) {
        // Dense double solve of the same system: the curve is stored in
        // single precision, so a few units of its last place.
        EXPECT_TRUE(near_scaled(ys[i], dense[i], 1e-6)) << s << " period " << period << " i=" << i;
        // smooth.spline differs from the exact solution by up to about 1e-5
        // of the data range (R's own fitting tolerances); 5e-5 of it here.
        EXPECT_LE(std::fabs(ys[i] - ss[i]), 5e-5 * range) << s << " period " << period << " i=" << i;
      }
    }
  }
}

TEST(KernelsRef, Spl2wAgainstDenseWeightedSolve) {
  for (const char* nm : {"sp1", "sp2", "sp3"}) {
    const std::string s = nm;
    const std::vector<float> y = ref().floats(s + ".wy");
    std::vector<float> w = ref().floats(s + ".w");
    const std::vector<float> w0 = w;
    const int n = static_cast<int>(y.size());
    std::vector<float> ys(n);
    float p;
    spl2w(n, y.data(), w.data(), p, ys.data(), 20);
    const auto& dense = ref()[s + ".wdense20"];
    for (int i = 0; i < n; ++i) {
      // Single-precision storage of the curve (observed below 3e-7 even
      // with the weights of 999 squared): 1e-6.
      EXPECT_TRUE(near_scaled(ys[i], dense[i], 1e-6)) << s << " i=" << i;
      EXPECT_EQ(w[i], w0[i] * w0[i]);
    }
  }
}

}  // namespace
}  // namespace tobrik
