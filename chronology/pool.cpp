/*
 * Fits one autoregression to a set of index series by pooling their lag products. pool centres the
 * series, has pool_lagsums form the sums c(k), solves the Yule-Walker equations one order at a
 * time and lets pool_select choose among the AIC values met on the way. The chosen coefficients
 * then give the explained variance, the variance inflation and the impulse response for the report
 * and the plot. Centring must come before the lag sums. Work arrays are static, so calls must not
 * overlap.
 */
#include "chronology/pool.h"

#include <cmath>
#include <string>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/arhist1.h"

namespace tobrik {

namespace {

constexpr int maxorder = 10;
constexpr int npsi = 100;

void report(const std::string& line) { channels().write(logunits.luout, line); }

// The per-year sums of the lag-sum form, kept between calls (static storage).
double lag_a[pool_lags][maxlen];
double lag_b[pool_lags][maxlen];

std::string lag_heading(const char* lead) {
  std::string l = lead;
  for (int n = -1; n >= -10; --n) l += "  t=" + fi(n, 3);
  return l;
}

}  // namespace

// Multiplying out the two per-year sums gives every pair product at once, without a loop over
// pairs. Two series 1, -1 and 2, -2 over the same two years give A_0 = 3, -3 and c(0) = 9 + 9 =
// 18; at lag 1 only the first year has a successor, so c(1) = 3 * -3 = -9.
std::array<double, pool_lags> pool_lagsums(const SeriesStore& s, int nc, const int* iuse) {
  const int iyr1 = s.itab(nc + 1, ify);
  for (int k = 0; k < pool_lags; ++k)
    for (int r = 0; r < maxlen; ++r) lag_a[k][r] = lag_b[k][r] = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (iuse[i - 1] != 1) continue;
    const int a = s.itab(i, ify) - iyr1;
    const int b = s.itab(i, ily) - iyr1;
    if (a < 0 || b >= maxlen || b < a) continue;
    const float* x = s.column(i);
    for (int k = 0; k < pool_lags; ++k) {
      double* A = lag_a[k];
      double* B = lag_b[k];
      // A series of k years or fewer never enters this loop and so adds nothing at lag k.
      for (int r = a; r <= b - k; ++r) {
        A[r] += x[r];
        B[r] += x[r + k];
      }
    }
  }
  std::array<double, pool_lags> c{};
  for (int k = 0; k < pool_lags; ++k) {
    double sum = 0.0;
    for (int r = 0; r < maxlen; ++r) sum += lag_a[k][r] * lag_b[k][r];
    c[k] = sum;
  }
  return c;
}

// With AIC 10, 12, 11, 9, 9.5 and ipp 0, orders 1 and 2 do not beat order 0, order 3 is taken at
// 9, and the rise at order 4 ends the search. The <= tests move the choice to the higher order
// when values are equal.
int pool_select(const float* aic, int highest, int ipp) {
  int order = 0;
  float amin = aic[0];
  for (int p = 1; p <= highest && p <= maxorder; ++p) {
    const float a = aic[p];
    if (ipp == 0) {
      if (order >= 1 && a > amin) return order;
      if (a <= amin) order = p, amin = a;
    } else if (ipp < 0 || p < ipp) {
      if (a <= amin) order = p, amin = a;
    } else if (p == ipp) {
      return p;
    }
  }
  // A fixed order above the highest available falls to the highest available.
  if (ipp > 0 && ipp <= maxorder) return highest;
  return order;
}

void pool(SeriesStore& x, int nc, int nobs, int& ippool, float* phipool, float& rsq, const int* iuse, float& vinf,
          PoolResult* detail) {
  const bool prt = commands.poolprt == "n" || commands.poolprt == "N";
  if (prt) {
    con().blank_line();
    con().put(" computing pooled autoregression");
  }

  // Centring; a series that starts before the data set is left out.
  static int use[maxser];
  // Entry nc + 1, after the last series, holds the first year of the data set; row offsets count
  // from it.
  const int iyr1 = x.itab(nc + 1, ify);
  for (int i = 1; i <= nc; ++i) {
    use[i - 1] = iuse[i - 1] == 1 ? 1 : 0;
    if (!use[i - 1]) continue;
    const int off = x.itab(i, ify) - iyr1;
    if (off < 0) {
      con().put(" error in pool: iskp = " + fi(off, 4));
      con().wait_return();
      use[i - 1] = 0;
      continue;
    }
    const int n = x.itab(i, ily) - x.itab(i, ify) + 1;
    if (n < 1 || off + n > maxlen) {
      use[i - 1] = 0;
      continue;
    }
    float* col = x.column(i) + off;
    float s = 0.0f;
    for (int t = 0; t < n; ++t) s = s + col[t];
    const float m = s / static_cast<float>(n);
    for (int t = 0; t < n; ++t) col[t] = col[t] - m;
  }

  // Takes use, not iuse: a series rejected above was not centred, and its raw level would distort
  // the sums.
  const auto cd = pool_lagsums(x, nc, use);
  float c[pool_lags];
  for (int k = 0; k < pool_lags; ++k) c[k] = static_cast<float>(cd[k]);

  PoolResult res;
  ippool = 0;
  for (int j = 0; j < maxorder; ++j) phipool[j] = 0.0f;
  const int ipp = icommands(10, 1);
  const float N = static_cast<float>(nobs);
  float phi[maxorder + 2][maxorder + 2] = {};  // phi[m][j], 1-based
  int highest = 0;                              // highest order with a positive residual sum
  // With no series in use c(0) is 0; the logarithm and the divisions below need it positive.
  const bool fit = c[0] > 0.0f && std::isfinite(c[0]);

  if (fit) {
    res.r[0] = 1.0f;
    for (int k = 1; k <= maxorder; ++k) res.r[k] = c[k] / c[0];
    phi[1][1] = res.r[1];
    res.aic[0] = N * std::log(c[0]) + 2.0f;
    res.avail[0] = true;
    // Levinson-Durbin recursion: pass m finds d, the residual sum of order m - 1, then the
    // coefficients of order m. With c = 4, 2, 1: phi(1,1) = 0.5, d = 4 - 0.5 * 2 = 3 and q = 1 -
    // 0.5 * 2 = 0, so phi(2,2) = 0 and phi(2,1) stays 0.5. The pass m = 11 is needed for d of
    // order 10, and it reads c(11).
    for (int m = 2; m <= maxorder + 1; ++m) {
      float d = c[0];
      for (int j = 1; j <= m - 1; ++j) d = d - phi[m - 1][j] * c[j];
      // The negated comparison also ends the recursion on a NaN.
      if (!(d > 0.0f) || !std::isfinite(d)) break;  // order m-1 and above unavailable
      float q = c[m];
      for (int j = 1; j <= m - 1; ++j) q = q - phi[m - 1][j] * c[m - j];
      phi[m][m] = q / d;
      res.aic[m - 1] = N * std::log(d) + 2.0f * static_cast<float>(m);
      res.avail[m - 1] = true;
      highest = m - 1;
      if (m <= maxorder)
        for (int j = 1; j <= m - 1; ++j) phi[m][j] = phi[m - 1][j] - phi[m][m] * phi[m - 1][m - j];
    }
    ippool = pool_select(res.aic.data(), highest, ipp);
    for (int j = 1; j <= ippool; ++j) phipool[j - 1] = phi[ippool][j];
  }
  for (int p = 1; p <= maxorder; ++p) res.partial[p] = phi[p][p];

  rsq = 0.0f;
  for (int j = 1; j <= ippool; ++j) rsq = rsq + res.r[j] * phipool[j - 1];
  float v = 1.0f;
  for (int j = 1; j <= ippool; ++j) v = v - phipool[j - 1] * res.r[j];
  // v equals 1 - rsq up to rounding, so an rsq of 0.25 gives 1 / 0.75 = 1.33. A zero or negative v
  // ends at 1 through the next test.
  vinf = ippool == 0 ? 1.0f : 1.0f / v;
  if (!(vinf >= 1.0f) || !std::isfinite(vinf)) vinf = 1.0f;
  res.rsq = rsq;
  res.vinf = vinf;

  float psi[npsi + 1] = {};
  psi[0] = 1.0f;
  // Each weight is built from the earlier ones: a single coefficient of 0.5 gives 1, 0.5, 0.25 and
  // so on. With order 0 all weights after the first are 0.
  for (int k = 1; k <= npsi; ++k) {
    float p = 0.0f;
    for (int j = 1; j <= ippool && j <= k; ++j) p = p + phipool[j - 1] * psi[k - j];
    psi[k] = p;
  }

  if (prt && !fit) {
    report("");
    report(" *** pooled autoregression: the series have no variance; no ar model fitted");
    con().put(" *** pooled autoregression: the series have no variance; no ar model fitted");
  } else if (prt) {
    report("");
    report(" pooled autocorrelations:");
    report("");
    report(lag_heading(" lag   "));
    std::string l(7, ' ');
    for (int k = 1; k <= maxorder; ++k) l += ff(res.r[k], 7, 3);
    report(l);
    report("");
    report(" yule-walker estimates of autoregression:");
    report("");
    report(lag_heading(" order "));
    for (int m = 1; m <= maxorder && res.avail[m - 1]; ++m) {
      l = " " + fi(m, 4) + "  ";
      for (int j = 1; j <= m; ++j) l += ff(phi[m][j], 7, 3);
      report(l);
    }
    report("");
    report(" last term in each row above equals the partial autocorrelation coefficient");
    report("");
    report(" akaike information criterion:");
    report("");
    for (int p0 : {0, 6}) {
      if (p0 == 6) report("");
      const int p1 = p0 == 0 ? 5 : 10;
      std::string lab = "  ", val;
      for (int p = p0; p <= p1; ++p) {
        lab += "    ar(" + fi(p, 2) + ")  ";
        val += res.avail[p] ? ff(res.aic[p], 12, 2) : std::string(12, ' ');
      }
      report(lab);
      report(val);
    }
    const std::string sel = " selected autoregression order:" + fi(ippool, 4);
    report("");
    report(sel);
    con().blank_line();
    con().put(sel);
    report("");
    if (ipp == 0) report(" ar order selection criterion: ipp=0  first-minimum aic selection");
    else if (ipp < 0) report(" ar order selection criterion: ipp<0  full-minimum aic selection");
    else report(" ar order selection criterion: ipp>0  constrained ar order selection = ipp");
    report("");
    report(" the aic trace should be checked to see if ar order selection criterion <ipp>");
    report(" is adequate. e.g. if ar-orders of the first-minimum and the full-minimum aic");
    report(" are close, an tobrik run with full-minimum aic order selection might be tried");
    if (ippool >= 1) {
      report("");
      report(" autoregression coefficients:");
      report("");
      l = "  ";
      for (int n = -1; n >= -10; --n) l += "t=" + fi(n, 3) + "   ";
      report(l);
      l.clear();
      // The first value is one character narrower because its label ends at character 7; later
      // labels end 8 apart.
      for (int j = 1; j <= ippool; ++j) l += ff(phipool[j - 1], j == 1 ? 7 : 8, 3);
      report(l);
      const std::string r1 = " r-squared due to pooled autoregression:" + ff(100.0f * rsq, 8, 2) + " pct";
      const std::string r2 = " variance inflation from autoregression:" + ff(100.0f * vinf, 8, 2) + " pct";
      report("");
      report(r1);
      report(r2);
      con().put(r1);
      con().put(r2);
      report("");
      report(" impulse response function weights for this ar (" + fi(ippool, 2) + ") process out to order 50:");
      report("");
      for (int k0 = 0; k0 < 50; k0 += 10) {
        l = "  " + ff(psi[k0], 6, 4);
        for (int k = k0 + 1; k < k0 + 10; ++k) l += ff(psi[k], 8, 3);
        report(l);
      }
    }
  }

  // Plot table, column by column: autocorrelations, partials, model, impulse response.
  static float table[11 * 4];
  // The four columns of 11 lie one after another, each starting with 1 at lag 0. Coefficients
  // beyond the chosen order are set to 0, since the static table still holds the previous call's
  // values.
  for (int r = 0; r <= maxorder; ++r) {
    table[r] = r == 0 ? 1.0f : res.r[r];
    table[11 + r] = r == 0 ? 1.0f : res.partial[r];
    table[22 + r] = r == 0 ? 1.0f : (r <= ippool ? phipool[r - 1] : 0.0f);
    table[33 + r] = psi[r];
  }
  const int o19 = icommands(19, 1);
  if (o19 == 2 || o19 == 3 || icommands(10, 2) == 1) arhist1(table, 11, ippool, commands.fname, nobs, o19);
  if (detail) *detail = res;
}

}  // namespace tobrik
