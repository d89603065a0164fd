// The self-describing series reader `datar`, called until the end of the
// data on the input as a file. Every call returns a count of at least 0, or
// -999 at the end; at most maxlen values are stored and every one is
// finite; the name record keeps its 80 columns; the calls end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"
#include "fuzz/harness.h"
#include "series/tucson.h"

using namespace tobrik;

int tobrik::fuzz::one_input(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_workdir();
  fuzz::write_input("s.dat", data, size);
  static std::vector<float> values(maxlen + 1);
  channels().open(logunits.ludata, "s.dat", OpenStatus::old);
  std::string record(80, ' ');
  int calls = 0;
  const fuzz::Outcome o = fuzz::run(
      [&] {
        for (;;) {
          int n = -1, first = 0;
          values[maxlen] = 12345.0f;
          std::fill(values.begin(), values.begin() + maxlen, std::nanf(""));
          datar(record, n, values.data(), first, logunits.ludata, maxlen);
          ++calls;
          fuzz::Outcome here;
          FUZZ_CHECK(n == -999 || n >= 0, "count at least 0 or the end", here);
          FUZZ_CHECK(values[maxlen] == 12345.0f, "nothing stored beyond maxlen values", here);
          FUZZ_CHECK(record.size() == 80, "the name record keeps 80 columns", here);
          if (n == -999) return;
          for (int i = 0; i < std::min(n, maxlen); ++i)
            FUZZ_CHECK(fuzz::finite(values[static_cast<std::size_t>(i)]),
                       "stored value " + std::to_string(i + 1) + " read and finite", here);
          // Every call takes at least one record of the file.
          FUZZ_CHECK(static_cast<std::size_t>(calls) <= size + 1, "the calls come to the end of the data", here);
        }
      },
      std::string(8, '\n'));
  channels().close_all();
  fuzz::check_stop(o);
  return 0;
}
