/*
 * Marks the missing years of one series in a mask, then finds the gaps again from that mask to
 * list them. The scan has to finish first, because the heading line carries both totals.
 */
#include "series/missing.h"

#include <string>

#include "platform/channels.h"
#include "platform/fields.h"

namespace tobrik {

namespace {
constexpr int gaps_per_line = 4;
}

void mia(const float* values, std::string_view ident, int series_no, int* mask, int n, int& nmiss,
         int first, int option3, int unit) {
  const bool zero_missing = option3 > 0;
  nmiss = 0;
  int ngaps = 0;
  for (int i = 0; i < n; ++i) {
    const bool miss = is_missing(values[i], zero_missing);
    mask[i] = miss ? 0 : 1;
    if (miss) {
      ++nmiss;
      // A gap is counted at its first year only, using the mask entry set one turn earlier.
      if (i == 0 || mask[i - 1] != 0) ++ngaps;
    }
  }
  if (nmiss == 0) return;

  channels().write(unit, fi(series_no, 12) + std::string(7, ' ') + fixlen(ident, 8) +
                             std::string(7, ' ') + "missing values found:" + fi(nmiss, 4) + " in" +
                             fi(ngaps, 4) + " gaps");
  // The gaps, as first and last year of each run of missing years.
  std::string line;
  int on_line = 0;
  for (int i = 0; i < n; ++i) {
    // Only the first year of a run gets past this; with first 1900 and zeros at i 3 to 5, the
    // entry reads 1903 1905.
    if (mask[i] != 0 || (i > 0 && mask[i - 1] == 0)) continue;
    int j = i;
    while (j + 1 < n && mask[j + 1] == 0) ++j;
    if (on_line == 0) line = std::string(13, ' ') + "/";
    line += fi(first + i, 5) + " " + fi(first + j, 5) + " /";
    if (++on_line == gaps_per_line) {
      channels().write(unit, line);
      on_line = 0;
    }
  }
  // Writes a last line that is not full: six gaps give four and then two.
  if (on_line > 0) channels().write(unit, line);
  channels().write(unit, std::string(7, ' ') + std::string(68, '-'));
}

}  // namespace tobrik
