#include "chronology/sortedmean.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks.h"
#include "series/correlation.h"

namespace tobrik {

namespace {

constexpr float tuning = 7.5f;      // biweight tuning constant of every chronology mean
constexpr float mad_floor = 1.0e-4f; // below this MAD the biweight falls back to the median
constexpr int biweight_passes = 4;

struct MeanWork {
  std::vector<float> copy = std::vector<float>(maxser);
  std::vector<float> work = std::vector<float>(maxser);
  std::vector<float> wts = std::vector<float>(maxser);
};

MeanScratch own_scratch() {
  static MeanWork w;
  return MeanScratch{w.copy.data(), w.work.data(), w.wts.data()};
}

}  // namespace

bool robust_mean_sorts() { return icommands(12, 1) != 1; }

float mean_of(float* v, int n) { return mean_of(v, n, own_scratch()); }

float mean_of(float* v, int n, const MeanScratch& ms) {
  float location = 0, scale = 0, se = 0, eff = 0;
  int passes = 0;
  biwgt(v, ms.work, tuning, n, location, scale, se, eff, passes, ms.wts);
  return location;
}

float mean_of_sorted(const float* v, int n) { return mean_of_sorted(v, n, own_scratch()); }

float mean_of_sorted(const float* v, int n, const MeanScratch& ms) {
  const int opt = icommands(12, 1);
  if (n == 1) return v[0];
  if (opt < 0 || opt == 1) {
    std::copy(v, v + n, ms.copy);
    return mean_of(ms.copy, n, ms);
  }
  auto V = [v](int pos) { return v[pos - 1]; };
  const float median = 0.5f * (V(n - n / 2) + V(n / 2 + 1));

  // The MAD needs the h-th and (n-h+1)-th smallest |v - median| (1-based).
  // Values below the median give deviations that grow leftwards, values from
  // the median on deviations that grow rightwards: merge the two runs.
  const int h = (n + 1) / 2;
  const int need = n - h + 1 > h ? n - h + 1 : h;
  int right = 0;
  while (right < n && v[right] < median) ++right;
  int left = right - 1;
  float at_h = 0, at_nh = 0;
  for (int taken = 1; taken <= need; ++taken) {
    float d;
    if (left >= 0 && (right >= n || std::fabs(v[left] - median) <= std::fabs(v[right] - median))) {
      d = std::fabs(v[left--] - median);
    } else {
      d = std::fabs(v[right++] - median);
    }
    if (taken == h) at_h = d;
    if (taken == n - h + 1) at_nh = d;
  }
  const float dmad = 0.5f * (at_nh + at_h);
  if (n <= 5 || dmad < mad_floor) return median;

  const double cd = static_cast<double>(tuning) * static_cast<double>(dmad);
  double t = median;
  for (int k = 1; k <= biweight_passes; ++k) {
    double sw = 0.0, swd = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = v[i] - t;
      const double u = d / cd;
      if (std::fabs(u) < 1.0) {
        const double a = 1.0 - u * u;
        const double w = a * a;
        sw += w;
        swd += w * d;
      }
    }
    if (sw > 0.0) t += swd / sw;
  }
  return static_cast<float>(t);
}

}  // namespace tobrik
