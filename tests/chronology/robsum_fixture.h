// A chronology build over series put straight into the store.
#pragma once

#include <string>
#include <vector>

#include "blocks.h"
#include "chronology/robsum.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "support/testutil.h"

namespace tobrik::test {

// Callers construct it, fill the store with store or store_years, call run, then read the arrays
// or report. The data and options live in globals shared by the whole program, so two builds alive
// at once would overwrite each other. Arrays count years from 0, so index 0 is the year `first`.
struct Build {
  TempDir dir;
  ScriptedConsole console{""};
  std::vector<int> depth = std::vector<int>(maxlen);
  // lo, hi and limited start at 7, a value the tests do not expect back, so a 0 found after run
  // was written by robsum and is not left over from the setup.
  std::vector<float> seg = std::vector<float>(maxlen), age = std::vector<float>(maxlen),
                     crn = std::vector<float>(maxlen), spread = std::vector<float>(maxlen),
                     err = std::vector<float>(maxlen), lo = std::vector<float>(maxlen, 7.0f),
                     hi = std::vector<float>(maxlen, 7.0f), w1 = std::vector<float>(10032),
                     w2 = std::vector<float>(5000), w3 = std::vector<float>(5008), w4 = std::vector<float>(10000);
  std::vector<char> limited = std::vector<char>(maxlen, 7);
  int first = 0, n = 0;

  // mean: option 12; limits: option 12 column 3; skind: the kind letter.
  Build(int mean, bool limits, char skind = 's') {
    // The clearing comes first, since it would wipe the options set below. A test that needs more
    // options sets them after construction.
    tsi1.clear();
    icommands.clear();
    commands.clear();
    icommands(12, 1) = mean;
    icommands(12, 3) = limits ? 1 : 0;
    icommands(17, 1) = 3;
    commands.skind = std::string(1, skind) + " ";
    commands.fname = fixlen("site.txt", 60);
    channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  }
  ~Build() {
    tsi1.clear();
    icommands.clear();
    commands.clear();
  }

  // by_series[j] holds series j+1 over the years first..first+len-1; the
  // missing code outside a series' own span.
  void store(const std::vector<std::vector<float>>& by_series, int first_year) {
    first = first_year;
    n = 0;
    tsi1.nc = static_cast<int>(by_series.size());
    for (int j = 1; j <= tsi1.nc; ++j) {
      const auto& s = by_series[j - 1];
      n = std::max(n, static_cast<int>(s.size()));
      // b = -1 means no value seen yet. Values at indices 3 to 6 with first 1950 give a = 3, b = 6
      // and the span 1953..1956; a series with no value gets the empty span first..first-1.
      int a = 0, b = -1;
      for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        tsi1.x(i + 1, j) = s[i];
        if (s[i] != missing) {
          if (b < 0) a = i;
          b = i;
        }
      }
      tsi1.itab(j, ify) = first + a;
      tsi1.itab(j, ily) = first + b;
      tsi1.itab(j, ics) = 1;
    }
    // The row after the last series holds the span of the whole store, as long as the longest
    // series.
    tsi1.itab(tsi1.nc + 1, ify) = first;
    tsi1.itab(tsi1.nc + 1, ily) = first + n - 1;
  }

  // Series j holds row i of `years` (years[i][j]).
  void store_years(const std::vector<std::vector<float>>& years, int first_year) {
    std::size_t nc = 0;
    for (const auto& y : years) nc = std::max(nc, y.size());
    // Filled with the missing code, so a short or empty row leaves gaps: {{1, 2}, {3}} becomes
    // series {1, 3} and {2, missing}.
    std::vector<std::vector<float>> by(nc, std::vector<float>(years.size(), missing));
    for (std::size_t i = 0; i < years.size(); ++i)
      for (std::size_t j = 0; j < years[i].size(); ++j) by[j][i] = years[i][j];
    store(by, first_year);
  }

  void run(char kind, float maxmean = 1.0f, float rbar = 0.3f, int workers = 0) {
    robsum(depth.data(), seg.data(), age.data(), crn.data(), w1.data(), w2.data(), spread.data(), w3.data(),
           w4.data(), maxmean, rbar, kind, err.data(), lo.data(), hi.data(), limited.data(), workers);
  }

  // Closes the output before reading it back, so call it after run.
  std::vector<std::string> report() {
    channels().close(logunits.luout, true);
    return read_lines("out.txt");
  }
};

}  // namespace tobrik::test
