#include "series/save.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "series/cru.h"
#include "series/tucson.h"

namespace tobrik {

namespace {

constexpr int year_w = 6;      // column mode: the year field
constexpr int value_w = 8;     // column mode: each value field, 4 decimals
constexpr const char* missing_as_written = " -9.9900";
constexpr const char* missing_shown = "   .    ";  // format 5 shows a missing value so

// Appends v as an F8.4 field, the same text as ff(v, 8, 4): rounded half away
// from zero on the exact value (v x 10^4 of a single-precision v is exact in
// double), a leading 0 before the point, asterisks when it does not fit. The
// column files hold up to 1000 x 5000 fields, so this avoids the general path.
void append_f84(std::string& line, float v) {
  const double s = static_cast<double>(v) * 10000.0;
  if (!std::isfinite(s) || std::fabs(s) >= 1.0e9) {
    line.append(value_w, '*');
    return;
  }
  const long long r = std::llround(s);
  const long long a = r < 0 ? -r : r;
  char buf[32];
  const int len = std::snprintf(buf, sizeof buf, "%s%lld.%04lld", r < 0 ? "-" : "", a / 10000,
                                a % 10000);
  if (len > value_w) {
    line.append(value_w, '*');
    return;
  }
  line.append(static_cast<std::size_t>(value_w - len), ' ');
  line.append(buf, static_cast<std::size_t>(len));
}

}  // namespace

void sis(const float* x, float* work, int nc, const std::int32_t* itab, const std::string* ident,
         int* iwork, int* sel, std::string_view /*title*/, int maxlen, int maxser,
         std::string_view tag) {
  const int unit = logunits.lufile;
  const int format = icommands(18, 1);
  const long ld = maxser + 2;  // leading dimension of itab
  auto tab = [&](int i, int col) { return itab[(col - 1) * ld + (i - 1)]; };
  if (nc < 1) return;
  const int iyr1 = tab(nc + 1, ify);
  auto column = [&](int i) { return x + static_cast<long>(i - 1) * maxlen; };

  if (format >= 1 && format <= 4) {
    std::string scratch_title(85, ' ');
    int scratch_pos = 0;
    for (int i = 1; i <= nc; ++i) {
      if (tab(i, ics) != 1) continue;
      int f = tab(i, ify);
      int n = tab(i, ily) - f + 1;
      if (n < 1) continue;  // a series without values gives no record
      const long row0 = static_cast<long>(f) - iyr1;  // 0-based row of the first value
      if (row0 < 0 || row0 + n > maxlen) {
        con().blank_line();
        con().put(" *** series " + ident[i - 1] + ": its years lie outside the series matrix;" +
                  " not saved");
        continue;
      }
      const float* v = column(i) + row0;
      std::string name = ident[i - 1];
      if (format == 1) {
        trrw(name, f, n, const_cast<float*>(v), nullptr, scratch_pos, unit, 0, "mw", scratch_title,
             tag, maxlen, commands.hdrline);
      } else if (format == 4) {
        datw(name, v, iwork, n, f, unit, tag, maxlen);
      } else {
        for (int k = 0; k < n; ++k) {
          work[k] = v[k] < 0.0f ? 0.0f : v[k];
          iwork[k] = 1;
        }
        trrw(name, f, n, work, iwork, scratch_pos, unit, 0, format == 2 ? "iw" : "cr",
             scratch_title, tag, maxlen, commands.hdrline);
      }
    }
    return;
  }
  if (format < 5 || format > 7) return;

  // Column mode.
  if (nc > maxcolser) {
    con().blank_line();
    con().put(" *** too many series to store in column mode ***");
    return;
  }
  const char delim = format == 5 ? ' ' : format == 6 ? '\t' : ',';
  int nsel = 0, lo = 0, hi = 0;
  for (int i = 1; i <= nc; ++i) {
    if (tab(i, ics) != 1) continue;
    lo = nsel == 0 ? tab(i, ify) : std::min(lo, tab(i, ify));
    hi = nsel == 0 ? tab(i, ily) : std::max(hi, tab(i, ily));
    sel[nsel++] = i;
  }
  if (nsel == 0) return;

  std::string line = format == 5 ? "  year" : " year";
  for (int j = 0; j < nsel; ++j) {
    line += delim;
    line += fixlen(ident[sel[j] - 1], 8);
  }
  channels().write(unit, line);

  line.reserve(static_cast<std::size_t>(year_w + (value_w + 1) * maxcolser));
  for (long year = lo; year <= hi; ++year) {
    line = fi(year, year_w);
    const long row0 = year - iyr1;
    for (int j = 0; j < nsel; ++j) {
      line += delim;
      append_f84(line, row0 >= 0 && row0 < maxlen ? column(sel[j])[row0] : missing);
    }
    if (format == 5) {
      for (std::size_t at = line.find(missing_as_written); at != std::string::npos;
           at = line.find(missing_as_written, at + value_w))
        line.replace(at, value_w, missing_shown);
    }
    channels().write(unit, line);
  }
}

}  // namespace tobrik
