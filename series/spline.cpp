#include "series/spline.h"

#include <cmath>

#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

// Row dimensions of the routines' fixed band arrays. `spl2w` was documented
// with 2498 rows (n <= 2500); it now takes series of maxlen values.
constexpr int ld_spline = maxlen;
constexpr int ld_spl2w = maxlen - 2;

// Fixed arrays of the routines (three band columns and the right side);
// static storage, nothing allocated per call; one copy per thread, so that
// series can be smoothed on several threads at once.
thread_local double spline_band[3 * ld_spline];
thread_local double spline_rhs[ld_spline];
thread_local double spl2w_band[3 * ld_spl2w];
thread_local double spl2w_rhs[ld_spl2w];

[[noreturn]] void too_long() {
  con().blank_line();
  con().put(" *** series too long for spline subroutine ***");
  con().put(" *** enlarge mxy parameter in subroutine ***");
  con().blank_line();
  stop("");
}

// p = 6 (cos w - 1)^2 / (cos w + 2), w = 2 pi / period, in double.
double smoothing_parameter(double two_pi, int period) {
  const double arg = two_pi / static_cast<double>(period);
  const double cs = std::cos(arg);
  return 6.0 * (cs - 1.0) * (cs - 1.0) / (cs + 2.0);
}

// ys_i = y_i - s_i (c_(i-2) - 2 c_(i-1) + c_i), c_j = 0 outside 1..m.
// s(i) is the squared weight of point i (1-based) and c(j) the solution.
template <class S>
void form_curve(int n, const float* y, float* ys, const double* c, S s) {
  const int m = n - 2;
  auto C = [c, m](int j) { return (j >= 1 && j <= m) ? c[j - 1] : 0.0; };
  for (int i = 1; i <= n; ++i) {
    const double v = static_cast<double>(y[i - 1]) - s(i) * (C(i - 2) - 2.0 * C(i - 1) + C(i));
    ys[i - 1] = static_cast<float>(v);
  }
}

}  // namespace

void ludapb(int ld, const double* a, int m, int nc, double* ul, double& d1, double& d2, int& ier) {
  // 1-based accessors: row i, band column j. ul may be a itself; every
  // element of a is read before the same element of ul is written.
  auto A = [a, ld](int i, int j) { return a[(j - 1) * ld + (i - 1)]; };
  auto UL = [ul, ld](int i, int j) -> double& { return ul[(j - 1) * ld + (i - 1)]; };
  const int ncp1 = nc + 1;
  d1 = 1.0;
  d2 = 0.0;
  ier = 0;
  // The positions left of the matrix in the first nc rows are set to 0.
  for (int i = 1; i <= nc && i <= m; ++i) {
    for (int j = 1; j <= ncp1 - i; ++j) UL(i, j) = 0.0;
  }
  if (m < 1) return;
  const double rn = 1.0 / (16.0 * static_cast<double>(m));
  for (int i = 1; i <= m; ++i) {
    const int tfirst = i - nc > 1 ? i - nc : 1;  // first matrix column of row i
    const int jfirst = tfirst - i + ncp1;        // its band column
    for (int j = jfirst; j <= ncp1; ++j) {
      const int q = i - ncp1 + j;  // matrix column of band column j
      if (j < ncp1) {
        double sum = 0.0;
        for (int t = tfirst; t < q; ++t) sum += UL(i, t - i + ncp1) * UL(q, t - q + ncp1);
        const double x = A(i, j) - sum;
        UL(i, j) = x * UL(q, ncp1);
      } else {
        double sum = 0.0;
        for (int t = tfirst; t < i; ++t) {
          const double l = UL(i, t - i + ncp1);
          sum += l * l;
        }
        const double diag = A(i, ncp1);
        const double x = diag - sum;
        if (diag + rn * x <= diag) {
          ier = 129;
          return;
        }
        d1 *= x;
        UL(i, ncp1) = 1.0 / std::sqrt(x);
        while (std::fabs(d1) > 1.0) {
          d1 *= 0.0625;
          d2 += 4.0;
        }
        while (std::fabs(d1) <= 0.0625) {
          d1 *= 16.0;
          d2 -= 4.0;
        }
      }
    }
  }
}

void luelpb(int ld, const double* ul, const double* b, int m, int nc, double* x) {
  auto UL = [ul, ld](int i, int j) { return ul[(j - 1) * ld + (i - 1)]; };
  const int ncp1 = nc + 1;
  if (m < 1) return;
  // Forward: L y = b. Rows before the first non-zero right side need no
  // elimination; from the row after it on, at most nc preceding rows since
  // that row are eliminated, nearest first.
  int first = 0;
  for (int i = 1; i <= m; ++i) {
    double sum = b[i - 1];
    if (first > 0) {
      const int lmax = i - first < nc ? i - first : nc;
      for (int l = 1; l <= lmax; ++l) sum -= x[i - l - 1] * UL(i, ncp1 - l);
    } else if (sum != 0.0) {
      first = i;
    }
    x[i - 1] = sum * UL(i, ncp1);
  }
  // Backward: L^T x = y.
  x[m - 1] *= UL(m, ncp1);
  for (int k = m - 1; k >= 1; --k) {
    double sum = x[k - 1];
    const int jmax = k + nc < m ? k + nc : m;
    for (int j = k + 1; j <= jmax; ++j) sum -= x[j - 1] * UL(j, k - j + ncp1);
    x[k - 1] = sum * UL(k, ncp1);
  }
}

void leq1pb(int ld, double* a, int m, int nc, double* b, double& d1, double& d2, int& ier) {
  ier = 0;
  ludapb(ld, a, m, nc, a, d1, d2, ier);
  if (ier == 0) luelpb(ld, a, b, m, nc, b);
}

void spline(int n, const float* y, float* ys, float& p, int period) {
  if (n < 4) {
    ys[0] = spline_short;
    return;
  }
  if (n > maxlen) too_long();
  // Mended: the parameter divides by the period; below 1 the curve is not
  // fitted, marked as for too few values.
  if (period < 1) {
    ys[0] = spline_short;
    return;
  }
  const double pp = smoothing_parameter(2.0 * 3.1415926535897936, period);
  p = static_cast<float>(pp);
  // Band columns 1..3 hold (i, i-2), (i, i-1), (i, i); constant parts 1, -4, 6.
  const double k1 = 0.33333333333333, k2 = 1.33333333333333;
  const int ld = ld_spline;
  const int m = n - 2;
  double* band = spline_band;
  double* rhs = spline_rhs;
  for (int i = 1; i <= m; ++i) {
    band[0 * ld + i - 1] = 1.0;
    band[1 * ld + i - 1] = -4.0 + k1 * pp;
    band[2 * ld + i - 1] = 6.0 + k2 * pp;
    rhs[i - 1] = static_cast<double>(y[i - 1]) - 2.0 * static_cast<double>(y[i]) +
                 static_cast<double>(y[i + 1]);
  }
  double d1, d2;
  int ier;
  ludapb(ld, band, m, 2, band, d1, d2, ier);
  if (ier != 0) {
    con().put(">> sbr spline: matrix not positive definite");
    ys[0] = spline_notpd;
    return;
  }
  luelpb(ld, band, rhs, m, 2, rhs);
  form_curve(n, y, ys, rhs, [](int) { return 1.0; });
}

void spline_or_input(int n, const float* y, float* ys, int period) {
  if (n < 1) return;
  float p = 0;
  spline(n, y, ys, p, period);
  if (spline_failed(ys[0]))
    for (int i = 0; i < n; ++i) ys[i] = y[i];
}

void spl2w(int n, const float* y, float* w, float& p, float* ys, int period) {
  // Left open by the documented method (it tests neither); marked like `spline`.
  if (n < 4 || period < 1) {
    ys[0] = spline_short;
    return;
  }
  if (n > maxlen) too_long();
  const double pp = smoothing_parameter(6.2831853076, period);
  p = static_cast<float>(pp);
  for (int i = 0; i < n; ++i) w[i] = w[i] * w[i];
  const double k1 = 0.3333333333, k2 = 1.3333333333;
  auto S = [w](int j) { return static_cast<double>(w[j - 1]); };
  const int ld = ld_spl2w;
  const int m = n - 2;
  double* band = spl2w_band;
  double* rhs = spl2w_rhs;
  for (int i = 1; i <= m; ++i) {
    band[0 * ld + i - 1] = S(i);
    band[1 * ld + i - 1] = -2.0 * (S(i) + S(i + 1)) + k1 * pp;
    band[2 * ld + i - 1] = S(i) + 4.0 * S(i + 1) + S(i + 2) + k2 * pp;
    rhs[i - 1] = static_cast<double>(y[i - 1]) - 2.0 * static_cast<double>(y[i]) +
                 static_cast<double>(y[i + 1]);
  }
  double d1, d2;
  int ier;
  leq1pb(ld, band, m, 2, rhs, d1, d2, ier);
  if (ier != 0) {
    con().blank_line();
    con().put(" in spl2w ier from leq1pb =" + fi(ier, 5) + ".");
    con().wait_return();
    ys[0] = spline_notpd;
    return;
  }
  form_curve(n, y, ys, rhs, S);
}

}  // namespace tobrik
