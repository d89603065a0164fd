// The reference values of tests/detrend/oracles/growth_curves.csv (made by
// make_oracles.R beside it): records "name,v1,v2,...".
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tobrik::test {

inline const std::vector<double>& oracle(const std::string& name) {
  static const std::map<std::string, std::vector<double>> table = [] {
    std::map<std::string, std::vector<double>> t;
    std::ifstream in(std::string(TOBRIK_SOURCE_DIR) + "/tests/detrend/oracles/growth_curves.csv");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string name, field;
      std::getline(s, name, ',');
      std::vector<double> v;
      while (std::getline(s, field, ',')) v.push_back(std::stod(field));
      t[name] = v;
    }
    return t;
  }();
  static const std::vector<double> none;
  const auto it = table.find(name);
  EXPECT_NE(it, table.end()) << "no oracle record " << name;
  return it == table.end() ? none : it->second;
}

inline std::vector<float> as_float(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

}  // namespace tobrik::test
