#include "analysis/comper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/grouping.h"
#include "analysis/pca.h"
#include "analysis/rbar.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "platform/parallel.h"
#include "series/moments.h"
#include "series/text.h"

namespace tobrik {

ComperMatrices cpmats;

namespace {

// Shortest period with defined correlations.
constexpr int min_period = 3;
// Used series per block of rows under one heading (before 1, 20, 40, ...).
constexpr int head_every = 20;
// SSS and EPS values per line.
constexpr int sss_block = 12;
constexpr int sss_width = 6;  // columns of a value

// comper's private storage, static and allocated once: the standardized
// matrix Z (5000 x 1500) and the correlations of the period in packed
// lower-triangle order, kept for the within- and between-tree tables after
// pca has overwritten R.
struct ComperStore {
  float z[static_cast<long>(maxlen) * maxser];
  float packed[static_cast<long>(maxser) * (maxser - 1) / 2];
  double sxx[maxser];
  int used_no[maxser + 1];  // store series -> used number (1-based), 0 not used
  int store_no[maxser];     // used number - 1 -> store series
};
ComperStore cs;

long packed_at(int a, int b) {  // 0-based used numbers a < b
  return static_cast<long>(b) * (b - 1) / 2 + a;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Sum of products of two columns in double, four lanes summed in a fixed order.
double dot(const float* x, const float* y, int n) {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  int t = 0;
  for (; t + 4 <= n; t += 4) {
    a0 += static_cast<double>(x[t]) * y[t];
    a1 += static_cast<double>(x[t + 1]) * y[t + 1];
    a2 += static_cast<double>(x[t + 2]) * y[t + 2];
    a3 += static_cast<double>(x[t + 3]) * y[t + 3];
  }
  double s = (a0 + a1) + (a2 + a3);
  for (; t < n; ++t) s += static_cast<double>(x[t]) * y[t];
  return s;
}

// The values in 6 columns each under their sample sizes; a table holding a
// value too wide for them (the undefined code -99.000) is widened as a
// whole, so the sizes stay over their values.
void sss_table(int unit, const std::vector<float>& v, const char* label) {
  Channels& ch = channels();
  const int n = static_cast<int>(v.size());
  int w = sss_width;
  for (float x : v) w = std::max(w, static_cast<int>(ff_wide(x, sss_width, 3).size()));
  for (int b = 0; b < n; b += sss_block) {
    std::string nums = spaces(7), vals = std::string("  ") + label + "  ";
    for (int k = b; k < std::min(n, b + sss_block); ++k) {
      nums += fi(k + 1, w);
      vals += ff(v[k], w, 3);
    }
    ch.write(unit, nums);
    ch.write(unit, vals);
  }
}

}  // namespace

ComperOut comper(SeriesStore& ts, SeriesStats& st, int cpkind, int unit, int workers, const PcaLimits& lim) {
  workers = worker_count(workers);
  ComperOut out;
  Channels& ch = channels();
  const int nc = ts.nc;
  const int p1 = icommands(14, 1), p2 = icommands(14, 2);
  const int lp = p2 - p1 + 1;
  const int f0 = ts.itab(nc + 1, ify);
  const int print = icommands(17, 1);

  // 1. Too few series; a period too short for correlations.
  if (nc < 2) {
    ch.write(unit, "");
    ch.write(unit, spaces(9) + "*** number of series < 2, no common period analysis performed ***");
    return out;
  }
  if (lp < min_period) {
    ch.write(unit, "");
    ch.write(unit, spaces(9) + "*** common period shorter than 3 years, no common period analysis performed ***");
    return out;
  }

  // 2-3. The used series: statistics, standardized columns.
  if (print > 1) {
    ch.write(unit, "");
    ch.write(unit, " |----------------------- statistics of the common period ----------------------|");
  }
  int n = 0;
  for (int i = 1; i <= nc; ++i) {
    cs.used_no[i] = 0;
    if (!(ts.itab(i, ify) <= p1 && ts.itab(i, ily) >= p2)) continue;
    const float* v = ts.column(i) + (p1 - f0);
    float ave, adev, sdev, var, skew, curt, sens, ac1;
    moment(v, lp, ave, adev, sdev, var, skew, curt, sens, ac1);
    if (!(sdev > 0.0f)) {
      // No variance over the period: no standardized values, no correlations.
      ch.write(unit, "");
      ch.write(unit, spaces(9) + "*** series " + trimmed(ts.ident(i)) +
                         " is constant over the common period and takes no part ***");
      ts.itab(i, cpa) = 0;
      continue;
    }
    ++n;
    cs.used_no[i] = n;
    cs.store_no[n - 1] = i;
    out.usedid.push_back(ts.ident(i));
    float* zc = cs.z + static_cast<long>(n - 1) * maxlen;
    for (int t = 0; t < lp; ++t) zc[t] = (v[t] - ave) / sdev;
    const float row[7] = {static_cast<float>(lp), ave, sdev, skew, curt, sens, ac1};
    for (int c = 0; c < 7; ++c) st(n, c + 1) = row[c];
    if (print > 1) {
      if (n == 1 || n % head_every == 0) {
        ch.write(unit, "");
        ch.write(unit, " series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)");
      }
      ch.write(unit, " " + fi(n, 5) + "  " + fixlen(ts.ident(i), 8) + fi(p1, 6) + fi(p2, 7) + fi(lp, 7) +
                         ff(ave, 8, 3) + ff(sdev, 8, 3) + ff(skew, 7, 3) + ff(curt, 7, 3) + ff(sens, 7, 3) +
                         ff(ac1, 8, 3));
    }
  }
  out.n = n;

  // 4. Nobody or one.
  if (n == 0) {
    ch.write(unit, "");
    ch.write(unit, spaces(17) + "*** no series found in common analysis period ***");
    return out;
  }
  if (n == 1) {
    ch.write(unit, "");
    ch.write(unit, spaces(14) + "*** only one series found in common analysis period ***");
    return out;
  }

  // 5. Summary of the seven statistics.
  {
    float s[8][7];
    for (int j = 0; j < 7; ++j) {
      float* col = &st(1, j + 1);
      float ave, adev, sdev, var, skew, curt, sens, ac1;
      moment(col, n, ave, adev, sdev, var, skew, curt, sens, ac1);
      s[0][j] = ave;
      s[1][j] = sdev;
      float med, uh, lh, hs, mn, mx;
      mfs(col, n, med, uh, lh, hs, mn, mx);
      s[2][j] = med;
      s[3][j] = hs;
      s[4][j] = mn;
      s[5][j] = lh;
      s[6][j] = uh;
      s[7][j] = mx;
    }
    static const char* const labels[8] = {"arithmetic mean",        "standard deviation",
                                          "median (50th quantile)", "interquartile range",
                                          "minimum value",          "lower hinge (25th quantile)",
                                          "upper hinge (75th quantile)", "maximum value"};
    ch.write(unit, "");
    ch.write(unit, " |------------ summary of common period tree-ring series statistics ------------|");
    ch.write(unit, "");
    ch.write(unit, spaces(32) + "year    mean   stdev   skew   kurt   sens   ac(1)");
    for (int r = 0; r < 8; ++r) {
      const long long years = static_cast<long long>(r == 0 ? s[r][0] + 0.5f : s[r][0]);
      ch.write(unit, " " + fixlen(labels[r], 31) + fi(years, 4) + ff(s[r][1], 8, 3) + ff(s[r][2], 8, 3) +
                         ff(s[r][3], 7, 3) + ff(s[r][4], 7, 3) + ff(s[r][5], 7, 3) + ff(s[r][6], 8, 3));
    }
  }

  // 6. Correlations of the used series: Z'Z, r = Sxy / sqrt(Sxx Syy).
  float* R = cpmats.r;
  const int ld = maxser;
  parallel_for(n, workers, [&](int a, int) {
    cs.sxx[a] = dot(cs.z + static_cast<long>(a) * maxlen, cs.z + static_cast<long>(a) * maxlen, lp);
  });
  parallel_for(n, workers, [&](int b, int) {
    const float* zb = cs.z + static_cast<long>(b) * maxlen;
    for (int a = 0; a < b; ++a) {
      const double sxy = dot(cs.z + static_cast<long>(a) * maxlen, zb, lp);
      cs.packed[packed_at(a, b)] = static_cast<float>(sxy / std::sqrt(cs.sxx[a] * cs.sxx[b]));
    }
  });
  long long npairs = 0;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  float rmax = 0, rmin = 0;
  int maxi = 0, maxj = 0, mini = 0, minj = 0;
  for (int b = 0; b < n; ++b) {
    float* rb = R + static_cast<long>(b) * ld;
    std::fill(rb, rb + n, 0.0f);
    rb[b] = 1.0f;
  }
  for (int a = 0; a < n - 1; ++a) {  // walk order: i ascending, then j
    for (int b = a + 1; b < n; ++b) {
      const float r = cs.packed[packed_at(a, b)];
      R[a + static_cast<long>(b) * ld] = r;
      R[b + static_cast<long>(a) * ld] = r;
      const double d = r;
      ++npairs;
      s1 += d;
      s2 += d * d;
      s3 += d * d * d;
      s4 += d * d * d * d;
      if (npairs == 1 || r > rmax) {
        rmax = r;
        maxi = cs.store_no[a];
        maxj = cs.store_no[b];
      }
      if (npairs == 1 || r < rmin) {
        rmin = r;
        mini = cs.store_no[a];
        minj = cs.store_no[b];
      }
    }
  }

  // 7. Principal components; Z is overwritten with scores.
  {
    int m = n;
    int pcmode = icommands(19, 1);
    pca(cs.z, cpmats.b, cpmats.w, cpmats.cc, &st(1, 8), &st(1, 9), commands.fname, out.usedid, m, {p1, p2}, R,
        pcmode, cpkind, ld, maxlen, maxser, unit, workers, lim);
  }

  // 8. All-series statistics.
  const RbarStats all = rbstat(npairs, s1, s2, s3, s4);
  const float rtot = static_cast<float>(all.mean);
  const float sdtot = static_cast<float>(all.sd);
  rbtable(unit, "|------------------ all series common period rbar statistics ------------------|", all, rmin, rmax);
  ch.write(unit, "");
  rbpair(unit, "minimum correlation: ", rmin, ts.ident(mini), ts.ident(minj), lp);
  rbpair(unit, "maximum correlation: ", rmax, ts.ident(maxi), ts.ident(maxj), lp);

  // 9. Within and between trees, from the correlations above.
  const PairCorr corr = [](int i, int j) {
    const int a = cs.used_no[i] - 1, b = cs.used_no[j] - 1;
    return a < b ? cs.packed[packed_at(a, b)] : cs.packed[packed_at(b, a)];
  };
  const WithinTree wt = wtcpa(ts, p1, p2, unit, corr);
  const BetweenTree bt = btcpa(ts, p1, p2, unit, corr);

  // 10. Final table.
  ch.write(unit, "");
  ch.write(unit, " |--------------------- final rbar, eps, and sss statistics --------------------|");
  ch.write(unit, "");
  ch.write(unit, spaces(39) + "number     rbar     sdev");
  auto final_row = [&](const char* label, long long k, float r, float sd) {
    ch.write(unit, spaces(14) + label + fi(k, 7) + ff(r, 10, 3) + ff(sd, 9, 3));
  };
  final_row("      all series rbar: ", npairs, rtot, sdtot);
  final_row("    within-trees rbar: ", wt.nwt, wt.rwt, wt.sdwt);
  final_row("   between-trees rbar: ", bt.nbt, bt.rbt, bt.sdbt);

  // 11. Effective number of cores and chronology signal.
  if (wt.nwt > 0) {
    const float reff = ratio_or(bt.rbt, (1.0f - wt.rwt) / wt.ceff + wt.rwt,
                                std::fabs(1.0f - wt.rwt) / wt.ceff + std::fabs(wt.rwt), comper_undef);
    ch.write(unit, "");
    ch.write(unit, spaces(19) + "effective number of cores  -  ceff: " + ff(wt.ceff, 8, 3));
    ch.write(unit, "");
    ch.write(unit, spaces(17) + "effective chronology signal  -  reff: " + ff(reff, 8, 3));
  }

  // 12. snr and eps of the n used series.
  const float fn = static_cast<float>(n);
  const float snr = ratio_or(fn * rtot, 1.0f - rtot, 1.0f + std::fabs(rtot), comper_undef);
  const float eps = ratio_or(rtot, (1.0f - rtot) / fn + rtot, std::fabs(1.0f - rtot) / fn + std::fabs(rtot),
                             comper_undef);
  ch.write(unit, spaces(23) + "signal-to-noise ratio  -   snr: " + ff(snr, 8, 3));
  ch.write(unit, spaces(17) + "expressed population signal  -   eps: " + ff(eps, 8, 3));
  out.rtot = rtot;
  out.sdbt = bt.sdbt;
  out.eps = eps;

  // 13. sss by sample size.
  out.sss.resize(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    const float fk = static_cast<float>(k);
    // At rtot = -1/(N - 1) the full sample has no signal: sss(N) is 0/0.
    out.sss[k - 1] = ratio_or(fk * (1.0f + (fn - 1.0f) * rtot), fn * (1.0f + (fk - 1.0f) * rtot),
                              fn * (1.0f + (fk - 1.0f) * std::fabs(rtot)), comper_undef);
  }
  ch.write(unit, "");
  ch.write(unit, "   fractional common variance between the reduced sample-size chronology and the");
  ch.write(unit, "            fully replicated chronology (subsample signal strength - sss)");
  ch.write(unit, "");
  ch.write(unit, spaces(19) + "sss as function of the number of trees in sample");
  sss_table(unit, out.sss, "sss:");

  // 14. eps by sample size.
  std::vector<float> epsn(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    epsn[k] = out.sss[k] == comper_undef || eps == comper_undef ? comper_undef : out.sss[k] * eps;
  ch.write(unit, "");
  ch.write(unit, "     fractional common variance between the reduced sample-size chronology and");
  ch.write(unit, "                  the expressed population signal or eps chronology");
  ch.write(unit, "");
  ch.write(unit, spaces(19) + "eps as function of the number of trees in sample");
  sss_table(unit, epsn, "eps:");
  return out;
}

}  // namespace tobrik
