/*
 * Walks the format's items across fixed-width records, converting fields to floats until n values
 * are counted, one fails or the channel ends.
 */
#include "series/records.h"

#include <cmath>

#include "platform/channels.h"
#include "platform/fields.h"

namespace tobrik {

FormattedRead read_formatted(int unit, const Format& f, int n, float* out, int maxlen,
                             bool skip_blank, double scale) {
  FormattedRead r;
  if (n <= 0) return r;
  // Without value fields the count would never grow and the loop would drain the channel.
  if (f.value_fields() < 1) {
    r.status = FormattedRead::unreadable;
    return r;
  }
  while (r.count < n) {
    auto rec = channels().read(unit);
    if (!rec) {
      r.status = FormattedRead::end_of_file;
      return r;
    }
    if (skip_blank && rec->find_first_not_of(' ') == std::string::npos) continue;
    int col = 1;
    for (const auto& e : f.items) {
      // Fields left in the last record are lost, as the next call reads a new one.
      if (r.count >= n) break;
      const std::string_view fld = field_at(*rec, col, e.w);
      col += e.w;
      if (e.kind == 'X' || e.kind == 'A') continue;
      double v = 0;
      bool good;
      if (e.kind == 'I') {
        long long iv = 0;
        good = read_i(fld, iv);
        v = static_cast<double>(iv);
      } else {
        good = read_f(fld, e.d, v);
      }
      v *= scale;
      // The bound stays below the largest float, about 3.4e38, so the narrowing cast cannot
      // overflow.
      if (!good || !std::isfinite(v) || std::fabs(v) > 3.0e38) {
        r.status = FormattedRead::unreadable;
        r.bad_record = *rec;
        return r;
      }
      // With n above maxlen, count can exceed the number of elements filled.
      if (r.count < maxlen) out[r.count] = static_cast<float>(v);
      ++r.count;
    }
  }
  return r;
}

}  // namespace tobrik
