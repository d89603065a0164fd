// The growth-curve reference values of tests/ref/growth_curves.csv (made by
// tests/ref/growth_curves.R with R, run by hand).
#pragma once

#include <string>
#include <vector>

#include "support/refdata.h"

namespace tobrik::test {

inline const RefData& curves_ref() {
  static const RefData r = RefData::of("tests/ref/growth_curves.csv");
  return r;
}
inline const std::vector<double>& oracle(const std::string& name) { return curves_ref()[name]; }
inline std::vector<float> oracle_floats(const std::string& name) { return curves_ref().floats(name); }

}  // namespace tobrik::test
