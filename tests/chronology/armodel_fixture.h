// Shared helpers of the AR modelling tests: the R reference values and a
// small series store set-up.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"

namespace tobrik::test {

// "key index value" lines of tests/chronology/ref/armodel_ref.txt.
inline const std::map<std::string, std::vector<double>>& armodel_ref() {
  static std::map<std::string, std::vector<double>> ref = [] {
    std::map<std::string, std::vector<double>> m;
    std::ifstream f(std::string(TOBRIK_SOURCE_DIR) + "/tests/chronology/ref/armodel_ref.txt");
    std::string key;
    int i;
    double v;
    while (f >> key >> i >> v) m[key].push_back(v);
    return m;
  }();
  return ref;
}

inline std::vector<float> as_float(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

// A store of series with first years `first` (one per series) and values;
// the data set spans the earliest to the latest year. Rows outside a span
// hold the missing code.
inline void load_store(const std::vector<int>& first, const std::vector<std::vector<float>>& values) {
  tsi1.clear();
  const int nc = static_cast<int>(values.size());
  tsi1.nc = nc;
  int lo = first[0], hi = first[0];
  for (int i = 0; i < nc; ++i) {
    lo = std::min(lo, first[i]);
    hi = std::max(hi, first[i] + static_cast<int>(values[i].size()) - 1);
  }
  for (int i = 1; i <= nc; ++i) {
    tsi1.itab(i, ify) = first[i - 1];
    tsi1.itab(i, ily) = first[i - 1] + static_cast<int>(values[i - 1].size()) - 1;
    tsi1.ident(i) = "S" + std::to_string(i) + std::string(8 - 1 - std::to_string(i).size(), ' ');
    for (std::size_t t = 0; t < values[i - 1].size(); ++t) tsi1.x(first[i - 1] - lo + 1 + static_cast<int>(t), i) = values[i - 1][t];
  }
  tsi1.itab(nc + 1, ify) = lo;
  tsi1.itab(nc + 1, ily) = hi;
}

// A deterministic pseudo-random stream in (-0.5, 0.5).
struct Lcg {
  unsigned long s;
  explicit Lcg(unsigned long seed) : s(seed) {}
  float next() {
    s = (s * 6364136223846793005UL + 1442695040888963407UL);
    return static_cast<float>((s >> 40) % 1000000) / 1e6f - 0.5f;
  }
};

}  // namespace tobrik::test
