// The series of a Tucson ring-width file, read with the program's own
// decade reader (mode "mr") on the data channel.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "blocks.h"
#include "platform/channels.h"
#include "series/tucson.h"
#include "tlimits.h"

namespace tobrik::test {

struct TucsonSeries {
  std::string name;  // the 8-character identifier field as read
  int first = 0;     // first year
  std::vector<float> v;
};

// Empty, with a failure that names the file, when it cannot be opened.
inline std::vector<TucsonSeries> read_tucson(const std::string& path) {
  std::vector<TucsonSeries> all;
  if (!channels().open(logunits.ludata, path, OpenStatus::old)) {
    ADD_FAILURE() << path << " cannot be opened";
    return all;
  }
  std::vector<float> v(maxlen);
  std::array<std::string, 3> hdr;
  std::string title(85, ' ');
  for (int pos = 0;;) {
    std::string name(8, ' ');
    int first = 0, n = 0;
    trrw(name, first, n, v.data(), nullptr, pos, logunits.ludata, 0, "mr", title, "   ", maxlen, hdr);
    if (n == -999) break;
    all.push_back({name, first, std::vector<float>(v.begin(), v.begin() + n)});
  }
  channels().close(logunits.ludata, true);
  return all;
}

}  // namespace tobrik::test
