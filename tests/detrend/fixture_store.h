// A small series store for the transformation and detrending tests: series
// put in place by first year and values, a report channel in a temporary
// directory.
#pragma once

#include <string>
#include <vector>

#include "blocks.h"
#include "platform/channels.h"
#include "support/testutil.h"

namespace tobrik::test {

struct SeriesSpec {
  std::string ident;
  int first;
  std::vector<float> values;
};

// Fills tsi1 with the series aligned on the earliest first year; every
// series is saved; the report goes to out.txt on luout.
inline void put_store(const std::vector<SeriesSpec>& ss) {
  tsi1.clear();
  const int nc = static_cast<int>(ss.size());
  int first = 99999, last = -99999;
  for (const auto& s : ss) {
    first = std::min(first, s.first);
    last = std::max(last, s.first + static_cast<int>(s.values.size()) - 1);
  }
  for (int i = 1; i <= nc; ++i) {
    const auto& s = ss[i - 1];
    tsi1.ident(i) = (s.ident + "        ").substr(0, 8);
    tsi1.itab(i, ify) = s.first;
    tsi1.itab(i, ily) = s.first + static_cast<int>(s.values.size()) - 1;
    tsi1.itab(i, ics) = 1;
    for (std::size_t k = 0; k < s.values.size(); ++k) tsi1.x(s.first - first + 1 + static_cast<int>(k), i) = s.values[k];
  }
  tsi1.itab(nc + 1, ify) = first;
  tsi1.itab(nc + 1, ily) = last;
  tsi1.nc = nc;
}

inline std::vector<float> series_values(int i) {
  const int first = tsi1.itab(tsi1.nc + 1, ify);
  std::vector<float> v;
  for (int y = tsi1.itab(i, ify); y <= tsi1.itab(i, ily); ++y) v.push_back(tsi1.x(y - first + 1, i));
  return v;
}

inline void open_report() { channels().open(logunits.luout, "out.txt", OpenStatus::fresh); }
inline std::vector<std::string> close_report() {
  channels().close(logunits.luout);
  return read_lines("out.txt");
}

}  // namespace tobrik::test
