/*
 * Inverts a small matrix by factoring it once and then solving for each column of the identity.
 * `crout` copies the caller's floats into double-precision work arrays, has `ludcmp` factor them,
 * and passes the factors and row interchanges to `lubksb`. The work arrays are one static object,
 * so concurrent calls to `crout` would overwrite each other.
 */
#include "analysis/invert.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/console.h"

namespace tobrik {

namespace {

// crout's work storage, static and allocated once.
struct CroutWork {
  double lu[crout_np * crout_np];
  double inv[crout_np * crout_np];
  int indx[crout_np];
  double vv[crout_np];
};
CroutWork cw;

void singular_message() {
  con().put("*** singular matrix in crout ***");
  con().wait_return();
}

}  // namespace

void ludcmp(double* a, int n, int np, int* indx, double* vv, double& d, int& ierr,
            double pivot_floor) {
  auto A = [a, np](int i, int j) -> double& { return a[i + static_cast<long>(j) * np]; };
  d = 1.0;
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(A(i, j)));
    if (big == 0.0) {
      singular_message();
      ierr = crout_singular;
      return;
    }
    // Scaling by the row's largest element keeps a row of big numbers from winning the pivot
    // choice by size alone.
    vv[i] = 1.0 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double s = A(i, j);
      for (int k = 0; k < i; ++k) s -= A(i, k) * A(k, j);
      A(i, j) = s;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double s = A(i, j);
      for (int k = 0; k < j; ++k) s -= A(i, k) * A(k, j);
      A(i, j) = s;
      // Example for the first column: row (1, 1000) scores 0.001 and row (0.5, 0.5) scores 1, so
      // the second becomes the pivot row.
      const double t = vv[i] * std::fabs(s);
      if (t >= big) {
        big = t;
        imax = i;
      }
    }
    if (imax != j) {
      // The whole row moves, including multipliers already stored on the left, so both factors
      // keep describing the same permuted matrix.
      for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
      d = -d;
      // Only one direction is copied, since row j's scale is not used again.
      vv[imax] = vv[j];
    }
    indx[j] = imax;
    // A pivot at the rounding level of the input is no pivot: dividing by it
    // would turn rounding noise into huge factor scores.
    if (std::fabs(A(j, j)) <= pivot_floor) {
      singular_message();
      ierr = crout_singular;
      return;
    }
    if (j < n - 1) {
      const double dum = 1.0 / A(j, j);
      for (int i = j + 1; i < n; ++i) A(i, j) *= dum;
    }
  }
}

void lubksb(const double* a, int n, int np, const int* indx, double* b) {
  auto A = [a, np](int i, int j) { return a[i + static_cast<long>(j) * np]; };
  // Marks the first nonzero value of the right-hand side; the leading zeros before it need no
  // subtraction, which saves work on identity columns.
  int ii = -1;
  for (int i = 0; i < n; ++i) {
    const int ip = indx[i];
    // Replays the interchanges in the order `ludcmp` made them, while substituting forward.
    double s = b[ip];
    b[ip] = b[i];
    if (ii >= 0) {
      for (int j = ii; j < i; ++j) s -= A(i, j) * b[j];
    } else if (s != 0.0) {
      ii = i;
    }
    b[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= A(i, j) * b[j];
    b[i] = s / A(i, i);
  }
}

void crout(float* a, int n, float& det, int ld, int& ierr) {
  if (n > crout_np) {
    con().put("*** matrix dimension too large for crout ***");
    con().wait_return();
    ierr = crout_too_large;
    return;
  }
  double amax = 0.0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double v = a[i + static_cast<long>(j) * ld];
      cw.lu[i + j * crout_np] = v;
      cw.inv[i + j * crout_np] = i == j ? 1.0 : 0.0;
      amax = std::max(amax, std::fabs(v));
    }
  }
  // Single-precision input: a pivot within n units of its last place (2^-23
  // relative) of the largest element is zero.
  const double floor = n * std::ldexp(1.0, -23) * amax;
  double d = 1.0;
  int err = 0;
  // For n = 4 and a largest element of 2, the floor is 8 / 2^23, about 9.5e-7.
  ludcmp(cw.lu, n, crout_np, cw.indx, cw.vv, d, err, floor);
  if (err != 0) {
    ierr = err;
    return;
  }
  // For rows (1, 2) and (3, 4) the pivots are 3 and 2/3 after one interchange, giving -2.
  for (int j = 0; j < n; ++j) d *= cw.lu[j + j * crout_np];
  for (int j = 0; j < n; ++j) lubksb(cw.lu, n, crout_np, cw.indx, &cw.inv[j * crout_np]);
  det = static_cast<float>(d);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a[i + static_cast<long>(j) * ld] = static_cast<float>(cw.inv[i + j * crout_np]);
}

}  // namespace tobrik
