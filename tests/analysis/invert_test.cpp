// Matrix inversion: the documented cases, the singular guards, and the
// defining property A A^-1 = I with the determinant (R 4.2: det, solve).
#include "analysis/invert.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/testutil.h"

namespace tobrik {
namespace {

struct InvCase {
  const char* name;
  int n;
  std::vector<float> a;    // by columns, leading dimension n
  float det;               // R: det(matrix(a, n))
  std::vector<float> inv;  // R: solve(matrix(a, n)); empty: check A A^-1 = I only
};

TEST(Crout, InvertsWithDeterminant) {
  const InvCase cases[] = {
      {"n = 1", 1, {2.385f}, 2.385f, {1.0f / 2.385f}},
      {"zero first element: rows interchanged", 2, {0, 1, 1, 0}, -1.0f, {0, 1, 1, 0}},
      {"2 x 2", 2, {4, 6, 3, 3}, -6.0f, {-0.5f, 1.0f, 0.5f, -2.0f / 3.0f}},
      // R: m <- matrix(c(2,1,0.5, 1,3,0.25, 0.5,0.25,1.5), 3); det(m) = 6.875
      {"3 x 3", 3, {2, 1, 0.5f, 1, 3, 0.25f, 0.5f, 0.25f, 1.5f}, 6.875f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> a = c.a;
    float det = 0;
    int ierr = 0;
    crout(a.data(), c.n, det, c.n, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_TRUE(test::rel_near(det, c.det, 1e-6));
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) {
        double s = 0;
        for (int k = 0; k < c.n; ++k) s += static_cast<double>(c.a[i + k * c.n]) * a[k + j * c.n];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6);
        if (!c.inv.empty()) { EXPECT_NEAR(a[i + j * c.n], c.inv[i + j * c.n], 1e-6); }
      }
  }
}

TEST(Crout, RefusesWithMessageAndWait) {
  struct Case {
    const char* name;
    int n, ld;
    std::vector<float> a;
    int ierr;
    const char* message;
  };
  const Case cases[] = {
      {"a row of zeros", 2, 2, {1, 0, 2, 0}, crout_singular, "*** singular matrix in crout ***"},
      // Two equal rows: the elimination meets a zero pivot; it was taken as
      // 1e-20 and gave an "inverse" of huge values.
      {"two equal rows", 3, 3, {1, 1, 0.5f, 2, 2, 3, 3, 3, 1}, crout_singular, "*** singular matrix in crout ***"},
      {"order 501", 501, 501, std::vector<float>(501 * 501, 1.0f), crout_too_large,
       "*** matrix dimension too large for crout ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> a = c.a;
    float det = 123.0f;
    int ierr = 0;
    test::ScriptedConsole sc("\n");
    crout(a.data(), c.n, det, c.ld, ierr);
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_EQ(sc.lines(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(det, 123.0f);
  }
}

TEST(Ludcmp, TiedScaledPivotsGoToTheLaterRow) {
  // Both rows of column 1 have scaled magnitude 1.
  std::vector<double> a = {1, 1, 0, 0.5};
  int indx[2];
  double vv[2], d = 0;
  int ierr = 0;
  ludcmp(a.data(), 2, 2, indx, vv, d, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(indx[0], 1);
  EXPECT_EQ(d, -1.0);
  std::vector<double> b = {1, 2};  // solve: x1 = 1, x1 + 0.5 x2 = 2
  lubksb(a.data(), 2, 2, indx, b.data());
  EXPECT_DOUBLE_EQ(b[0], 1.0);
  EXPECT_DOUBLE_EQ(b[1], 2.0);
}

}  // namespace
}  // namespace tobrik
