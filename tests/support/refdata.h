// Reader of the independent reference values in tests/ref/kernels_ref.csv
// (written by tests/ref/kernels_ref.R; CI reads the committed CSV, R is not
// needed). Every line is "key,value,value,...".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tobrik::test {

class RefData {
 public:
  static const RefData& get() {
    static const RefData r(std::string(TOBRIK_SOURCE_DIR) + "/tests/ref/kernels_ref.csv");
    return r;
  }
  // The reference values of another committed CSV of the same layout, by its
  // path in the source tree.
  static RefData of(const std::string& source_path) {
    return RefData(std::string(TOBRIK_SOURCE_DIR) + "/" + source_path);
  }
  bool has(const std::string& key) const { return values_.count(key) > 0; }
  // The values of key; an unknown key fails the test and gives an empty row.
  const std::vector<double>& operator[](const std::string& key) const {
    static const std::vector<double> none;
    auto it = values_.find(key);
    if (it == values_.end()) {
      ADD_FAILURE() << "no reference row " << key;
      return none;
    }
    return it->second;
  }
  std::vector<float> floats(const std::string& key) const {
    const auto& v = (*this)[key];
    return std::vector<float>(v.begin(), v.end());
  }
  std::vector<int> ints(const std::string& key) const {
    const auto& v = (*this)[key];
    std::vector<int> r;
    for (double d : v) r.push_back(static_cast<int>(d));
    return r;
  }
  std::size_t size() const { return values_.size(); }

 private:
  explicit RefData(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string key, cell;
      if (!std::getline(s, key, ',')) continue;
      std::vector<double> v;
      while (std::getline(s, cell, ',')) v.push_back(std::strtod(cell.c_str(), nullptr));
      values_[key] = std::move(v);
    }
  }
  std::map<std::string, std::vector<double>> values_;
};

}  // namespace tobrik::test
