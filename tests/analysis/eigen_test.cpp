// The eigen solver, the sign rule and the varimax rotation: defining
// properties (A v = lambda v, orthonormal vectors, descending order; an
// orthogonal rotation that keeps the communalities) and the documented
// small cases.
#include "analysis/eigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/testutil.h"

namespace tobrik {
namespace {

using Mat = std::vector<float>;

// A symmetric n x n matrix with leading dimension ld: a correlation matrix
// of n noisy series with a common part, or a random symmetric one.
Mat correlation_matrix(int n, int ld, unsigned seed) {
  std::mt19937 g(seed);
  std::normal_distribution<double> z(0.0, 1.0);
  const int years = 3 * n + 10;
  std::vector<double> x(static_cast<std::size_t>(years) * n), common(years);
  for (auto& c : common) c = z(g);
  for (int i = 0; i < n; ++i)
    for (int t = 0; t < years; ++t) x[t + static_cast<std::size_t>(i) * years] = z(g) + 0.7 * common[t] * (i % 3);
  Mat a(static_cast<std::size_t>(ld) * n, 0.0f);
  std::vector<double> mean(n), ss(n);
  for (int i = 0; i < n; ++i) {
    for (int t = 0; t < years; ++t) mean[i] += x[t + static_cast<std::size_t>(i) * years] / years;
    for (int t = 0; t < years; ++t) ss[i] += std::pow(x[t + static_cast<std::size_t>(i) * years] - mean[i], 2);
  }
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) {
      double s = 0;
      for (int t = 0; t < years; ++t)
        s += (x[t + static_cast<std::size_t>(i) * years] - mean[i]) * (x[t + static_cast<std::size_t>(j) * years] - mean[j]);
      a[i + static_cast<std::size_t>(j) * ld] = static_cast<float>(s / std::sqrt(ss[i] * ss[j]));
    }
  return a;
}

// Checks A v = lambda v (relative to the largest |lambda|), unit length and
// orthogonality, and descending order; `a` holds the lower triangle.
void expect_eigen(const Mat& a, const Mat& z, const std::vector<float>& d, int n, int ld) {
  auto A = [&](int i, int j) { return i >= j ? a[i + static_cast<std::size_t>(j) * ld] : a[j + static_cast<std::size_t>(i) * ld]; };
  const double scale = std::max(std::fabs(d[0]), std::fabs(d[n - 1]));
  // Single precision over n terms: a few 1e-6 times sqrt(n).
  const double tol = 2e-6 * std::sqrt(static_cast<double>(n)) * 10;
  double worst_res = 0, worst_orth = 0;
  for (int j = 0; j < n; ++j) {
    if (j > 0) { EXPECT_GE(d[j - 1], d[j]) << "order at " << j; }
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += A(i, k) * z[k + static_cast<std::size_t>(j) * ld];
      worst_res = std::max(worst_res, std::fabs(s - d[j] * z[i + static_cast<std::size_t>(j) * ld]) / scale);
    }
    for (int k = 0; k <= j; ++k) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += static_cast<double>(z[i + static_cast<std::size_t>(j) * ld]) * z[i + static_cast<std::size_t>(k) * ld];
      worst_orth = std::max(worst_orth, std::fabs(s - (j == k ? 1.0 : 0.0)));
    }
  }
  EXPECT_LT(worst_res, tol);
  EXPECT_LT(worst_orth, tol);
}

TEST(Htdql, EigenpairsOfCorrelationMatrices) {
  for (int n : {1, 3, 17, 120}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const int ld = n + 5;  // a leading dimension above the order
    const Mat a = correlation_matrix(n, ld, 40 + n);
    Mat z = a;
    std::vector<float> d(n), e(n);
    int m = n;
    ASSERT_EQ(htdql(m, ld, d.data(), e.data(), z.data()), 0);
    EXPECT_EQ(m, n);
    expect_eigen(a, z, d, n, ld);
    // The trace of a correlation matrix is n.
    double tr = 0;
    for (float v : d) tr += v;
    EXPECT_TRUE(test::rel_near(tr, n, 1e-5));
  }
}

TEST(Htdql, DocumentedSmallCases) {
  // 2 x 2 correlation r: 1 + |r| and 1 - |r|.
  for (float r : {0.6125f, -0.385f}) {
    Mat z = {1.0f, r, 0.0f, 1.0f};
    std::vector<float> d(2), e(2);
    int m = 2;
    ASSERT_EQ(htdql(m, 2, d.data(), e.data(), z.data()), 0);
    EXPECT_TRUE(test::rel_near(d[0], 1 + std::fabs(r), 1e-6));
    EXPECT_TRUE(test::rel_near(d[1], 1 - std::fabs(r), 1e-5));
  }
  // Diagonal with a tie: values sorted descending, unit vectors, and of two
  // equal values the later index comes first.
  Mat z(16, 0.0f);
  const float diag[4] = {2.5f, 7.25f, 2.5f, 0.75f};
  for (int i = 0; i < 4; ++i) z[i + 4 * i] = diag[i];
  std::vector<float> d(4), e(4);
  int m = 4;
  ASSERT_EQ(htdql(m, 4, d.data(), e.data(), z.data()), 0);
  EXPECT_EQ(d, (std::vector<float>{7.25f, 2.5f, 2.5f, 0.75f}));
  const int unit_row[4] = {1, 2, 0, 3};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::fabs(z[i + 4 * j]), i == unit_row[j] ? 1.0f : 0.0f) << i << "," << j;
}

TEST(Htdql, FailureSetsTheOrderToZero) {
  const int n = 12;
  Mat z = correlation_matrix(n, n, 3);
  std::vector<float> d(n), e(n);
  int m = n;
  test::ScriptedConsole sc("");
  EXPECT_EQ(htdql(m, n, d.data(), e.data(), z.data(), 1), 1);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(sc.lines(), (std::vector<std::string>{"0>>sbr htdql: eigenvector computation terminated after 1 iterations"}));
}

// Plain build only (tests/support/plain_only.h): the sanitizers cannot see a race.
TEST(HtdqlPlainOnly, ThreadsDoNotChangeTheResult) {
  const int n = 300;
  const Mat a = correlation_matrix(n, n, 11);
  Mat z1 = a, z8 = a;
  std::vector<float> d1(n), d8(n), e(n);
  int m1 = n, m8 = n;
  htdql(m1, n, d1.data(), e.data(), z1.data(), htdql_max_iter, 1);
  htdql(m8, n, d8.data(), e.data(), z8.data(), htdql_max_iter, 8);
  EXPECT_EQ(d1, d8);
  EXPECT_EQ(z1, z8);
}

TEST(Gmas, SignsByTheSquaredWeight) {
  // Columns: mostly negative (negated), a tie (kept), mostly positive (kept).
  Mat a = {-0.8f, 0.3f, -0.1f, 0.6f, -0.6f, 0.0f, 0.9f, -0.2f, 0.1f};
  int isign[3];
  gmas(a.data(), 3, 3, 3, isign);
  EXPECT_EQ(std::vector<int>(isign, isign + 3), (std::vector<int>{-1, 1, 1}));
  EXPECT_EQ(a, (Mat{0.8f, -0.3f, 0.1f, 0.6f, -0.6f, 0.0f, 0.9f, -0.2f, 0.1f}));
}

// Loadings of nv variables on nf factors (leading dimension ld).
Mat loadings(int nv, int nf, int ld, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-0.9, 0.9);
  Mat a(static_cast<std::size_t>(ld) * nf, 0.0f);
  for (int j = 0; j < nf; ++j)
    for (int i = 0; i < nv; ++i) a[i + static_cast<std::size_t>(j) * ld] = static_cast<float>(u(g) / std::sqrt(nf));
  return a;
}

TEST(Varimax, RotationIsOrthogonalAndKeepsCommunalities) {
  const int nv = 23, nf = 4, ld = 30;
  Mat a = loadings(nv, nf, ld, 5);
  a[7] = a[7 + ld] = a[7 + 2 * ld] = a[7 + 3 * ld] = 0.0f;  // a variable without loadings stays 0
  Mat b(a.size()), t(static_cast<std::size_t>(ld) * nf);
  std::vector<float> var(nf), h(nv);
  ASSERT_EQ(varimax(a.data(), nv, nf, b.data(), t.data(), var.data(), h.data(), ld), 0);
  for (int j = 0; j < nf; ++j)
    for (int k = 0; k < nf; ++k) {
      double s = 0;
      for (int i = 0; i < nf; ++i) s += static_cast<double>(t[i + j * ld]) * t[i + k * ld];
      EXPECT_NEAR(s, j == k ? 1.0 : 0.0, 1e-5) << "t't at " << j << "," << k;
    }
  double total = 0;
  for (int i = 0; i < nv; ++i) {
    double ca = 0, cb = 0;
    for (int j = 0; j < nf; ++j) {
      ca += std::pow(a[i + j * ld], 2);
      cb += std::pow(b[i + j * ld], 2);
      // b = a t
      double s = 0;
      for (int k = 0; k < nf; ++k) s += static_cast<double>(a[i + k * ld]) * t[k + j * ld];
      EXPECT_NEAR(b[i + j * ld], s, 1e-5);
    }
    EXPECT_NEAR(cb, ca, 1e-5);
    EXPECT_NEAR(h[i], std::sqrt(ca), 1e-6);
    total += cb;
  }
  EXPECT_EQ(b[7], 0.0f);
  double vsum = 0;
  for (float v : var) vsum += v;
  EXPECT_NEAR(vsum, total / nv, 1e-6);
}

TEST(Varimax, DocumentedCases) {
  const int ld = 8;
  // One factor: no rotation, b = a, var = mean squared loading, t = (1).
  {
    Mat a = {0.5f, -0.7f, 0.25f, 0, 0, 0, 0, 0};
    Mat b(8), t(8);
    std::vector<float> var(1), h(3);
    ASSERT_EQ(varimax(a.data(), 3, 1, b.data(), t.data(), var.data(), h.data(), ld), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b[i], a[i]);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(var[0], (0.25f + 0.49f + 0.0625f) / 3);
  }
  // Simple structure: nothing to rotate, t stays the identity.
  {
    Mat a(2 * ld, 0.0f);
    a[0] = 0.8f; a[1] = 0.6f; a[2 + ld] = 0.7f; a[3 + ld] = 0.9f;
    Mat b(a.size()), t(a.size());
    std::vector<float> var(2), h(4);
    ASSERT_EQ(varimax(a.data(), 4, 2, b.data(), t.data(), var.data(), h.data(), ld), 0);
    EXPECT_EQ(t[0], 1.0f);
    EXPECT_EQ(t[1], 0.0f);
    EXPECT_EQ(t[ld], 0.0f);
    EXPECT_EQ(t[1 + ld], 1.0f);
  }
  // Not settled by the limit of criterion evaluations: code 66.
  {
    Mat a = loadings(6, 3, ld, 9);
    Mat b(a.size()), t(a.size());
    std::vector<float> var(3), h(6);
    EXPECT_EQ(varimax(a.data(), 6, 3, b.data(), t.data(), var.data(), h.data(), ld, 2), varimax_not_converged);
  }
}

}  // namespace
}  // namespace tobrik
