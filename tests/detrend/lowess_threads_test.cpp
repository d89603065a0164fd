// LOWESS on long series with wide windows fits its points on several
// threads; the result must be bit for bit the one-point-after-another
// procedure: two robustness passes, bisquare weights from six times the
// median absolute residual, written out here with `lowest` alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "detrend/smoothers.h"

namespace tobrik {
namespace {

std::vector<float> plain_lowess(const std::vector<float>& y, int ns) {
  const int n = static_cast<int>(y.size());
  std::vector<float> x(n), ys(n), w(n), rw(n), res(n);
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  for (int iter = 0; iter <= 2; ++iter) {
    int nleft = 1, nright = ns;
    for (int i = 1; i <= n; ++i) {
      while (nright < n && x[i - 1] - x[nleft - 1] > x[nright] - x[i - 1]) {
        ++nleft;
        ++nright;
      }
      bool ok = false;
      lowest(x.data(), y.data(), n, x[i - 1], ys[i - 1], nleft, nright, w.data(), iter > 0, rw.data(), ok);
      if (!ok) ys[i - 1] = y[i - 1];
    }
    if (iter == 2) break;
    for (int i = 0; i < n; ++i) res[i] = std::fabs(y[i] - ys[i]);
    std::vector<float> sorted = res;
    std::sort(sorted.begin(), sorted.end());
    const double cmad = 3.0 * (static_cast<double>(sorted[n - n / 2 - 1]) + sorted[n / 2]);
    for (int i = 0; i < n; ++i) {
      const double r = res[i];
      if (r <= 0.001 * cmad) {
        rw[i] = 1.0f;
      } else if (r > 0.999 * cmad) {
        rw[i] = 0.0f;
      } else {
        const double q = r / cmad;
        rw[i] = static_cast<float>((1.0 - q * q) * (1.0 - q * q));
      }
    }
  }
  return ys;
}

TEST(Lowess, ThreadedFitsEqualThePlainProcedure) {
  struct Case { int n, ns; } cases[] = {{5000, 500}, {3000, 3000}, {1200, 170}, {90, 30}};
  for (const auto& c : cases) {
    std::vector<float> y(c.n);
    unsigned s = 12345u + static_cast<unsigned>(c.n);
    for (int t = 0; t < c.n; ++t) {
      s = s * 1103515245u + 12345u;
      const float noise = static_cast<float>((s >> 8) & 0xffff) / 65536.0f - 0.5f;
      y[t] = 2.0f + 1.5f * std::exp(-t / 400.0f) + 0.3f * std::sin(t / 17.0f) + noise + (t % 97 == 0 ? 4.0f : 0.0f);
    }
    std::vector<float> ys(c.n);
    lowess_points(y.data(), ys.data(), c.n, c.ns);
    const auto ref = plain_lowess(y, c.ns);
    for (int t = 0; t < c.n; ++t) ASSERT_EQ(ys[t], ref[t]) << "n " << c.n << " ns " << c.ns << " point " << t;
  }
}

}  // namespace
}  // namespace tobrik
