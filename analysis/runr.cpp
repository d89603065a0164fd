#include "analysis/runr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/rbar.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"

namespace tobrik {

namespace {

// Four-lane double vectors; the lanes are combined in a fixed order.
typedef double v4d __attribute__((vector_size(32)));

double dot(const double* a, const double* b, int n) {
  v4d acc = {0, 0, 0, 0};
  int t = 0;
  for (; t + 4 <= n; t += 4) {
    v4d va, vb;
    std::memcpy(&va, a + t, sizeof va);
    std::memcpy(&vb, b + t, sizeof vb);
    acc += va * vb;
  }
  double s = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  for (; t < n; ++t) s += a[t] * b[t];
  return s;
}

double total(const double* a, int n) {
  v4d acc = {0, 0, 0, 0};
  int t = 0;
  for (; t + 4 <= n; t += 4) {
    v4d va;
    std::memcpy(&va, a + t, sizeof va);
    acc += va;
  }
  double s = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  for (; t < n; ++t) s += a[t];
  return s;
}

// Scratch of one worker: the standardized window values and their transpose.
struct Work {
  std::vector<double> z;   // column c at z[c*L .. c*L+L-1]
  std::vector<double> zt;  // row t at zt[t*m .. t*m+m-1] (used when L < m)
};

// Cap on the scratch memory of all workers together; fewer workers run when
// long windows of many series would need more. The results do not change.
constexpr double scratch_budget_bytes = 512.0 * 1024 * 1024;

RrWindow window_corr(const SeriesStore& ts, int wfirst, int L, Work& wk) {
  RrWindow res;
  const int nc = std::clamp(ts.nc, 0, maxser);
  if (nc < 2 || L <= 0) return res;
  const long long row0 = static_cast<long long>(wfirst) - ts.itab(nc + 1, ify);
  if (row0 < 0 || row0 + L > maxlen) return res;
  const long long wlast = static_cast<long long>(wfirst) + L - 1;

  // Covering series, standardized to unit norm; a series that holds one
  // value throughout the window has no correlation.
  long long covering = 0;
  int m = 0;
  wk.z.resize(static_cast<std::size_t>(nc) * static_cast<std::size_t>(L));
  for (int k = 1; k <= nc; ++k) {
    if (ts.itab(k, ify) > wfirst || ts.itab(k, ily) < wlast) continue;
    ++covering;
    const float* x = ts.column(k) + row0;
    double sum = 0;
    for (int t = 0; t < L; ++t) sum += static_cast<double>(x[t]);
    const double mean = sum / L;
    double* z = &wk.z[static_cast<std::size_t>(m) * static_cast<std::size_t>(L)];
    double ss = 0;
    for (int t = 0; t < L; ++t) {
      z[t] = static_cast<double>(x[t]) - mean;
      ss += z[t] * z[t];
    }
    if (!(ss > 0)) continue;
    const double norm = std::sqrt(ss);
    for (int t = 0; t < L; ++t) z[t] /= norm;
    ++m;
  }
  res.ncorr = static_cast<long long>(m) * (m - 1) / 2;
  res.left_out = covering * (covering - 1) / 2 - res.ncorr;
  if (res.ncorr == 0) return res;

  double sr = 0, sr2 = 0;
  if (L < m) {
    // Short windows of many series: sum r from |sum of columns|^2, sum r^2
    // from the Frobenius norm of the L x L product ZZ'.
    wk.zt.resize(static_cast<std::size_t>(L) * static_cast<std::size_t>(m));
    for (int c = 0; c < m; ++c) {
      const double* z = &wk.z[static_cast<std::size_t>(c) * L];
      for (int t = 0; t < L; ++t) wk.zt[static_cast<std::size_t>(t) * m + c] = z[t];
    }
    double s2 = 0, f2 = 0;
    for (int a = 0; a < L; ++a) {
      const double* ra = &wk.zt[static_cast<std::size_t>(a) * m];
      const double s = total(ra, m);
      s2 += s * s;
      const double g = dot(ra, ra, m);
      double off = 0;
      for (int b = a + 1; b < L; ++b) {
        const double h = dot(ra, &wk.zt[static_cast<std::size_t>(b) * m], m);
        off += h * h;
      }
      f2 += g * g + 2 * off;
    }
    sr = (s2 - m) / 2;
    sr2 = (f2 - m) / 2;
  } else {
    // Few series: the correlations themselves, r = z_a . z_b, in tiles of
    // columns that stay in the cache.
    constexpr int tile = 32;
    for (int a0 = 0; a0 < m; a0 += tile) {
      const int a1 = std::min(a0 + tile, m);
      for (int b0 = a0; b0 < m; b0 += tile) {
        const int b1 = std::min(b0 + tile, m);
        for (int a = a0; a < a1; ++a) {
          const double* za = &wk.z[static_cast<std::size_t>(a) * L];
          for (int b = std::max(b0, a + 1); b < b1; ++b) {
            const double r = dot(za, &wk.z[static_cast<std::size_t>(b) * L], L);
            sr += r;
            sr2 += r * r;
          }
        }
      }
    }
  }

  const double n = static_cast<double>(res.ncorr);
  res.rbar = static_cast<float>(sr / n);
  if (res.ncorr == 1) {
    res.sd = 0;
    res.se = 0;
  } else {
    const double rb = res.rbar;
    const double var = (sr2 - n * rb * rb) / (n - 1);
    res.sd = static_cast<float>(var > 0 ? std::sqrt(var) : 0.0);
    res.se = res.sd / std::sqrt(static_cast<float>(n));
  }
  return res;
}

// Columns of the console counts.
constexpr int count_col = 22;
// Stored windows above this count get a count line instead of the table.
constexpr int max_table_windows = 50;
constexpr int windows_per_block = 10;

}  // namespace

RrWindow rrbar(const SeriesStore& ts, int wfirst, int L) {
  Work wk;
  return window_corr(ts, wfirst, L, wk);
}

void runr(const SeriesStore& ts, int nyears, RrSeg& rrseg, int workers) {
  const int L = icommands(16, 1);
  const int V = icommands(16, 2);
  rrseg.nwin = 0;

  std::string line = " window length:";
  put_at(line, count_col, fi(L, 5));
  con().put(line);
  line = " window overlap:";
  put_at(line, count_col, fi(V, 5));
  con().put(line);

  const int nc = std::clamp(ts.nc, 0, maxser);
  const long long f0 = nc > 0 ? ts.itab(nc + 1, ify) : 0;
  const long long ld = nc > 0 ? ts.itab(nc + 1, ily) : -1;
  const long long step = static_cast<long long>(L) - V;

  // Candidate windows that end inside the data set, in window order.
  std::vector<long long> starts;
  if (step > 0 && L > 0 && nyears > 0 && nc > 0) {
    const long long nk = (static_cast<long long>(nyears) + step - 1) / step;
    const long long base = f0 >= 0 ? 10 * (f0 / 10) + 10 : 10 * (f0 / 10);  // '/' truncates
    for (long long k = 1; k <= nk; ++k) {
      const long long w = k == 1 ? f0 : base + (k - 1) * step;
      if (w + L - 1 > ld) continue;
      if (w - f0 < 0 || w - f0 + L > maxlen) continue;
      starts.push_back(w);
    }
  }

  // Per-year numbers of values over all series, as prefix sums.
  std::vector<long long> depth;
  if (!starts.empty()) {
    const int nrows = static_cast<int>(std::min<long long>(ld - f0 + 1, maxlen));
    std::vector<int> count(static_cast<std::size_t>(nrows), 0);
    for (int k = 1; k <= nc; ++k) {
      const float* x = ts.column(k);
      for (int t = 0; t < nrows; ++t) count[t] += x[t] != missing;
    }
    depth.assign(static_cast<std::size_t>(nrows) + 1, 0);
    for (int t = 0; t < nrows; ++t) depth[t + 1] = depth[t] + count[t];
  }

  const int nwork = static_cast<int>(starts.size());
  std::vector<RrWindow> result(starts.size());
  int nthreads = worker_count(workers);
  const double per_worker = 8.0 * static_cast<double>(std::max(L, 1)) * nc * 2;
  nthreads = std::max(1, std::min(nthreads, static_cast<int>(scratch_budget_bytes / per_worker)));
  std::vector<Work> scratch(static_cast<std::size_t>(std::min(nthreads, std::max(nwork, 1))));
  // Each window is computed whole by one worker, into its own slot.
  parallel_for(nwork, static_cast<int>(scratch.size()), [&](int c, int w) {
    result[c] = window_corr(ts, static_cast<int>(starts[c]), L, scratch[w]);
  });

  long long left_out = 0;
  for (int c = 0; c < nwork; ++c) {
    const RrWindow& r = result[c];
    left_out += r.left_out;
    if (r.ncorr == 0) continue;
    const int row = ++rrseg.nwin;
    const long long w = starts[c];
    const long long r0 = w - f0;
    const float nss = static_cast<float>(depth[r0 + L] - depth[r0]) / static_cast<float>(L);
    const float denom = nss > 0 ? (1.0f - r.rbar) / nss + r.rbar : 0.0f;
    rrseg(row, rr_year) = static_cast<float>(w + L / 2);
    rrseg(row, rr_corrs) = static_cast<float>(r.ncorr);
    rrseg(row, rr_rbar) = r.rbar;
    rrseg(row, rr_sdev) = r.sd;
    rrseg(row, rr_serr) = r.se;
    // rbar = -1/(nss - 1) leaves no signal: eps has no value there.
    rrseg(row, rr_eps) = nss > 0 ? ratio_or(r.rbar, denom, std::fabs(1.0f - r.rbar) / nss + std::fabs(r.rbar),
                                            undef_runr)
                                 : undef_runr;
    rrseg(row, rr_nss) = nss;
  }

  line = " segments calculated:";
  put_at(line, count_col, fi(rrseg.nwin, 5));
  con().put(line);

  Channels& ch = channels();
  const int unit = logunits.luout;
  ch.write(unit, "");
  ch.write(unit, " |--------------------------- running rbar statistics --------------------------|");
  const int nwin = rrseg.nwin;
  if (nwin <= max_table_windows) {
    for (int b0 = 1; b0 <= nwin; b0 += windows_per_block) {
      const int b1 = std::min(b0 + windows_per_block - 1, nwin);
      auto row_line = [&](const char* label, int col, int w, int d) {
        std::string s = std::string("    ") + label;
        for (int k = b0; k <= b1; ++k) s += ff(rrseg(k, col), w, d);
        return s;
      };
      // eps: the undefined code in its own form, -99.9, which leaves a blank
      // before it; a value too wide for its field in full (ff_wide).
      auto eps_line = [&] {
        std::string s = "    eps ";
        for (int k = b0; k <= b1; ++k) {
          const float v = rrseg(k, rr_eps);
          s += v == undef_runr ? ff(v, 7, 1) : ff_wide(v, 7, 3);
        }
        return s;
      };
      ch.write(unit, "");
      ch.write(unit, row_line("year ", rr_year, 7, 0));
      ch.write(unit, row_line("corr ", rr_corrs, 7, 0));
      ch.write(unit, row_line("rbar", rr_rbar, 7, 3));
      ch.write(unit, row_line("sdev", rr_sdev, 7, 3));
      ch.write(unit, row_line("serr", rr_serr, 7, 3));
      ch.write(unit, eps_line());
      ch.write(unit, row_line("nss ", rr_nss, 7, 1));
    }
  } else {
    ch.write(unit, "");
    ch.write(unit, "          " + fi(nwin, 6) + " running rbar segments calculated and stored in file");
  }
  if (left_out > 0) {
    const std::string text = "*** pairs left out (series without variance): " + fi(left_out, 8);
    ch.write(unit, "   " + text);
    con().put(" " + text);
  }
}

}  // namespace tobrik
