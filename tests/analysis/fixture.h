// Fixtures of the analysis tests: series put into the store, a plain
// pairwise rbar that follows the documented walk literally, and a small
// Tucson ring-width reader for the shared real files.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "include/blocks.h"
#include "platform/fields.h"
#include "driver/stages.h"
#include "platform/channels.h"
#include "series/correlation.h"
#include "series/store.h"
#include "support/testutil.h"

namespace tobrik::test {

struct SeriesDef {
  std::string id;
  int first;
  std::vector<float> values;
};

// Empties the store and puts the series in, aligned on their earliest year.
inline void load_store(const std::vector<SeriesDef>& defs) {
  tsi1.clear();
  int f0 = 1 << 30, l0 = -(1 << 30);
  for (const auto& d : defs) {
    f0 = std::min(f0, d.first);
    l0 = std::max(l0, d.first + static_cast<int>(d.values.size()) - 1);
  }
  tsi1.nc = static_cast<int>(defs.size());
  for (int k = 1; k <= tsi1.nc; ++k) {
    const auto& d = defs[k - 1];
    tsi1.ident(k) = fixlen(d.id, 8);
    tsi1.itab(k, ify) = d.first;
    tsi1.itab(k, ily) = d.first + static_cast<int>(d.values.size()) - 1;
    for (std::size_t t = 0; t < d.values.size(); ++t) tsi1.x(d.first - f0 + 1 + static_cast<int>(t), k) = d.values[t];
  }
  tsi1.itab(tsi1.nc + 1, ify) = f0;
  tsi1.itab(tsi1.nc + 1, ily) = l0;
}

// n values of noise around 1 from a fixed seed, with a share of a common
// signal (the same for every series of one common seed).
inline std::vector<float> noise(unsigned seed, int n, double common_weight = 0.0, unsigned common_seed = 7) {
  std::mt19937 g(seed), c(common_seed);
  std::normal_distribution<double> own(0.0, 1.0), common(0.0, 1.0);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) v[t] = static_cast<float>(1.0 + 0.3 * (own(g) + common_weight * common(c)));
  return v;
}

// The numbers of a report or file line after its first `skip`
// blank-separated words.
inline std::vector<double> numbers(const std::string& line, int skip) {
  std::istringstream s(line);
  std::string w;
  std::vector<double> v;
  for (int k = 0; s >> w; ++k)
    if (k >= skip) v.push_back(std::stod(w));
  return v;
}

// Pearson r of two float runs by the correlation kernel.
inline float plain_r(const float* x, const float* y, int n) {
  float r, a, b;
  pearsn(x, y, n, r, a, b);
  return r;
}

inline bool plain_constant(const float* x, int n) {
  for (int t = 1; t < n; ++t) if (x[t] != x[0]) return false;
  return true;
}

// The pair walk of the all-series rbar, one correlation call per pair.
struct PlainRbar {
  long long n = 0, overlap = 0, left_out = 0;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  float rmin = 0, rmax = 0;
  int min_i = 0, min_j = 0, min_w = 0, max_i = 0, max_j = 0, max_w = 0;
};

inline PlainRbar plain_rbar() {
  PlainRbar p;
  const int nc = tsi1.nc, f0 = tsi1.itab(nc + 1, ify);
  for (int i = 1; i < nc; ++i) {
    for (int j = i + 1; j <= nc; ++j) {
      const int a = std::max(tsi1.itab(i, ify), tsi1.itab(j, ify));
      const int b = std::min(tsi1.itab(i, ily), tsi1.itab(j, ily));
      const int w = b - a + 1;
      if (w <= 20) continue;
      const float* x = tsi1.column(i) + (a - f0);
      const float* y = tsi1.column(j) + (a - f0);
      if (plain_constant(x, w) || plain_constant(y, w)) { ++p.left_out; continue; }
      const float r = plain_r(x, y, w);
      const double d = r;
      ++p.n;
      p.overlap += w;
      p.s1 += d; p.s2 += d * d; p.s3 += d * d * d; p.s4 += d * d * d * d;
      if (p.n == 1 || r > p.rmax) { p.rmax = r; p.max_i = i; p.max_j = j; p.max_w = w; }
      if (p.n == 1 || r < p.rmin) { p.rmin = r; p.min_i = i; p.min_j = j; p.min_w = w; }
    }
  }
  return p;
}

// One running-rbar window, one correlation call per pair.
struct PlainWindow {
  long long ncorr = 0;
  double s1 = 0, s2 = 0;
};

inline PlainWindow plain_window(int wfirst, int L) {
  PlainWindow p;
  const int nc = tsi1.nc, f0 = tsi1.itab(nc + 1, ify);
  for (int i = 1; i < nc; ++i) {
    for (int j = i + 1; j <= nc; ++j) {
      if (std::max(tsi1.itab(i, ify), tsi1.itab(j, ify)) > wfirst) continue;
      if (std::min(tsi1.itab(i, ily), tsi1.itab(j, ily)) < wfirst + L - 1) continue;
      const float* x = tsi1.column(i) + (wfirst - f0);
      const float* y = tsi1.column(j) + (wfirst - f0);
      if (plain_constant(x, L) || plain_constant(y, L)) continue;
      const double r = plain_r(x, y, L);
      ++p.ncorr;
      p.s1 += r;
      p.s2 += r * r;
    }
  }
  return p;
}

// Reads a Tucson ring-width file into the store with the series reader and
// aligns every series on the data set's first year, as a run does. The
// reader's report goes to a scratch file of the current directory and its
// console lines are dropped. False, with a failure that names the file,
// when it cannot be opened.
inline bool read_tucson(const std::string& path) {
  static std::vector<float> work(maxlen);
  static std::vector<int> mask(maxlen);
  if (!channels().open(logunits.ludata, path, OpenStatus::old)) {
    ADD_FAILURE() << path << " cannot be opened";
    return false;
  }
  channels().open(logunits.luout, "trread_out.txt", OpenStatus::fresh);
  commands.skind = "mr";
  commands.batchmode = "n";
  icommands(3, 1) = 0;
  icommands(17, 1) = 1;
  std::string site(8, ' '), title(85, ' ');
  float maxmean = 0;
  int ngaps = 0;
  {
    ScriptedConsole sc("");
    trread(tsi1, work.data(), mask.data(), site, maxlen, maxser, title, maxmean, stats, ngaps);
  }
  channels().close(logunits.ludata);
  channels().close(logunits.luout, false);
  align_series(tsi1.itab(tsi1.nc + 1, ify));
  return tsi1.nc > 0;
}

// A reference table written by a script of tests/analysis/reference/: lines
// "case,kind,i,value" after a heading; values by case and kind, in order.
using RefTable = std::map<std::string, std::map<std::string, std::vector<double>>>;
inline RefTable read_reference(const std::string& file) {
  RefTable t;
  std::ifstream in(std::string(TOBRIK_SOURCE_DIR) + "/tests/analysis/reference/" + file);
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::stringstream s(line);
    std::string c, k, i, v;
    std::getline(s, c, ',');
    std::getline(s, k, ',');
    std::getline(s, i, ',');
    std::getline(s, v, ',');
    t[c][k].push_back(std::stod(v));
  }
  return t;
}

}  // namespace tobrik::test
