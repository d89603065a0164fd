#include "series/store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/cru.h"
#include "series/missing.h"
#include "series/moments.h"
#include "series/text.h"
#include "series/tucson.h"

namespace tobrik {

ReadPositions read_positions;

namespace {

constexpr int series_per_heading = 20;  // the statistics table repeats its heading

const char* const summary_labels[8] = {
    "arithmetic mean",       "standard deviation",          "median (50th quantile)",
    "interquartile range",   "minimum value",               "lower hinge (25th quantile)",
    "upper hinge (75th quantile)", "maximum value"};

void report(const std::string& line) { channels().write(logunits.luout, line); }

[[noreturn]] void fail(const std::string& message) {
  con().blank_line();
  con().put(" " + message);
  con().wait_return();
  stop(" ");
}

void warn(const std::string& message) {
  con().blank_line();
  con().put(" " + message);
}

// Columns 37..81 of a statistics row: mean, standard deviation, skewness,
// kurtosis, mean sensitivity, lag-1 autocorrelation.
std::string stat_fields(const SeriesStats& st, int row) {
  return ff(st(row, 2), 8, 3) + ff(st(row, 3), 8, 3) + ff(st(row, 4), 7, 3) +
         ff(st(row, 5), 7, 3) + ff(st(row, 6), 7, 3) + ff(st(row, 7), 8, 3);
}

// A whole number of a statistic: rounded, or cut toward zero.
long long whole(float v, bool round) {
  if (!std::isfinite(v) || std::fabs(v) > 1.0e15f) return 0;
  return round ? nint(v) : static_cast<long long>(v);
}

}  // namespace

void trread(SeriesStore& s, float* work, int* mask, std::string& site, int maxlen, int maxser,
            std::string& title, float& maxmean, SeriesStats& st, int& ngaps) {
  const int unit = logunits.ludata;
  const int option3 = icommands(3, 1);
  const bool zero_missing = option3 > 0;
  const bool batch = commands.batchmode[0] == 'y' || commands.batchmode[0] == 'Y';
  std::string kind = commands.skind.substr(0, 2);
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  // 1. Start afresh. The Tucson reader blanks the header lines when it
  // reads the first series of a file; the other readers keep none, so that
  // no header line of an earlier data file is carried into this one.
  std::fill(std::begin(s.xs), std::end(s.xs), missing);
  if (kind == "cr" || kind == "cd")
    for (auto& h : commands.hdrline) h.assign(85, ' ');
  int p = 0;
  s.nc = 0;
  ngaps = 0;
  // The data set's span: the extremes of the kept series' years.
  int lo_year = std::numeric_limits<int>::max(), hi_year = std::numeric_limits<int>::min();
  read_positions.npos = 0;
  report("");
  report(" |------------------- tree-ring series read in for processing ------------------|");

  std::string tbuf(85, ' ');     // the title buffer of each reader call
  std::string pending(85, ' ');  // a title met while reading a skipped series
  if (site.size() != 8) site.assign(8, ' ');
  int first = 0, n = 0;
  std::vector<std::string> notes;  // the reader's findings of one call

  for (;;) {
    // 2. One series from the reader of the data type.
    blank(site);
    if (kind == "mr" || kind == "ir") {
      if (kind == "ir") site = "********";
      trrw(site, first, n, work, mask, p, unit, 0, kind, tbuf, "   ", maxlen, commands.hdrline,
           &notes);
    } else if (kind == "cr") {
      rinfrn(site, first, n, work, mask, p, unit, tbuf, maxlen, &notes);
    } else {
      cdf(site, work, first, n, p, unit, maxlen, tbuf, &notes);
    }

    // 3. The header lines of a Tucson ring-width file.
    if (kind == "mr" && p == 1) {
      report("");
      report("  data header lines:");
      for (const auto& h : commands.hdrline)
        if (h.find_first_not_of(' ') < 6) report("  " + fixlen(h, 85));
    }
    // What the reader found damaged in the lines of this series.
    if (!notes.empty()) report("");
    for (const auto& note : notes) report(" " + note);
    notes.clear();

    // 4. The end of the data.
    if (n == -999) break;

    // 5. The limits hold for every series read.
    if (n > maxlen)
      fail("*** series read in exceeds maximum allowable length: " + fixlen(site, 8) + "  " +
           fi(n, 5) + " > " + fi(maxlen, 5) + " max ***");
    if (p > maxser) fail("*** number of series exceeds maximum allowed: " + fi(maxser, 5) + " max ***");

    SeriesPosition& pos = read_positions(p);
    read_positions.npos = p;
    pos.name = fixlen(site, 8);
    pos.first = first;
    pos.last = first + n - 1;
    pos.kept_as = 0;

    // A series that is passed over is named on the console and in the
    // reading section.
    auto skip = [&](const char* what) {
      pos.fate = SeriesFate::skipped;
      if (tbuf.find_first_not_of(' ') != std::string::npos) pending = tbuf;
      const std::string text = "*** series " + rtrim(site) + " (series " + std::to_string(p) +
                               " of the file) has " + what + ": skipped";
      warn(text);
      report("");
      report(" " + text);
    };
    // A series without values (count 0).
    if (n <= 0) {
      skip("no values");
      continue;
    }

    // 6. In a batch run the use flag of the position decides.
    if (batch && s.itab(p, icu) != 1) {
      pos.fate = SeriesFate::dropped;
      continue;
    }
    // A series none of whose values is valid gives nothing to estimate from.
    if (std::none_of(work, work + n, [&](float v) { return !is_missing(v, zero_missing); })) {
      skip("no valid values");
      continue;
    }

    const int k = ++s.nc;
    pos.fate = SeriesFate::kept;
    pos.kept_as = k;
    s.ident(k) = fixlen(site, 8);
    // Every column of the position's detail record goes with the series,
    // its common-period group too, so a batch repeat writes the same record.
    if (batch)
      for (int col = yfp; col <= cpa; ++col) s.itab(k, col) = s.itab(p, col);
    s.itab(k, ify) = first;
    s.itab(k, ily) = first + n - 1;

    // 7. The data title.
    if (k == 1) {
      blank(title);
      const std::string& t = tbuf.find_first_not_of(' ') != std::string::npos ? tbuf : pending;
      title.replace(0, std::min<std::size_t>(80, title.size()), t, 0,
                    std::min<std::size_t>(80, title.size()));
    }

    // 8. The span.
    lo_year = std::min(lo_year, first);
    hi_year = std::max(hi_year, first + n - 1);

    // 9. The heading of the missing-value scan.
    if (k == 1) {
      report("");
      report(" |------------ series gaps found based on any negative number found ------------|");
      if (option3 > 0)
        report("       *** when data are transformed, zeros are also treated as missing ***");
      report("");
      report("        series      ident      results of scans for gaps or missing values");
    }

    // 10. The scan.
    int nmiss = 0;
    mia(work, s.ident(k), k, mask, n, nmiss, first, option3, logunits.luout);
    if (nmiss > 0) ++ngaps;

    // 11. Into the store.
    std::copy(work, work + n, s.column(k));

    // 12. The statistics of the valid values.
    float ave, adev, sdev, var, skew, curt, sens, ac1;
    moment1(work, mask, n, ave, adev, sdev, var, skew, curt, sens, ac1);
    st(k, 1) = static_cast<float>(n - nmiss);
    st(k, 2) = ave;
    st(k, 3) = sdev;
    st(k, 4) = skew;
    st(k, 5) = curt;
    st(k, 6) = sens;
    st(k, 7) = ac1;
  }

  // 13. Nothing kept.
  const int nc = s.nc;
  if (nc < 1) {
    con().blank_line();
    con().put(" *** nc .le. 0 after reading tree-ring data");
    con().wait_return();
    stop(" ");
  }
  // 14.
  if (ngaps == 0) {
    report("");
    report(std::string(27, ' ') + "--- no gaps in data found ---");
  }
  // 15. The data set's span.
  s.itab(nc + 1, ify) = lo_year;
  s.itab(nc + 1, ily) = hi_year;
  const long span = static_cast<long>(hi_year) - lo_year + 1;

  // 16. The per-series table.
  if (icommands(17, 1) > 1) {
    report("");
    report(" |------------------ statistics of raw tree-ring measurements ------------------|");
    for (int k = 1; k <= nc; ++k) {
      if (k == 1 || k % series_per_heading == 0) {
        report("");
        report(" series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)");
      }
      const int f = s.itab(k, ify), l = s.itab(k, ily);
      report(" " + fi(k, 5) + "   " + fixlen(s.ident(k), 7) + fi(f, 6) + fi(l, 7) +
             fi(static_cast<long long>(l) - f + 1, 7) + stat_fields(st, k));
    }
  }

  // 17. The totals.
  con().blank_line();
  con().put(" " + fi(nc, 6) + " series from" + fi(lo_year, 7) + " to" + fi(hi_year, 7) +
            fi(span, 8) + " years");
  report("");
  report(std::string(7, ' ') + "number of series read in: " + fi(nc, 4) + "   from" +
         fi(lo_year, 7) + "  to" + fi(hi_year, 7) + fi(span, 8) + " years");

  // 18. One series: no summary.
  if (nc == 1) {
    maxmean = st(1, 2);
    return;
  }

  // 19.
  report("");
  report(" |---------------- summary of raw tree-ring series statistics ------------------|");
  report("");
  if (span > maxlen)
    fail("*** total series length exceeds maximum allowable length: " + fi(span, 6) + " > " +
         fi(maxlen, 6) + " max ***");

  // 20. Each statistic summarized over all series, then overwritten.
  std::fill(mask, mask + nc, 1);
  for (int j = 1; j <= 7; ++j) {
    float* col = &st(1, j);
    float ave, adev, sdev, var, skew, curt, sens, ac1;
    float median, uh, lh, spread, lo, hi;
    moment1(col, mask, nc, ave, adev, sdev, var, skew, curt, sens, ac1);
    mfs1(col, work, mask, nc, median, uh, lh, spread, lo, hi);
    const float rows[8] = {ave, sdev, median, spread, lo, lh, uh, hi};
    for (int r = 0; r < 8; ++r) st(r + 1, j) = rows[r];
  }
  // 21.
  maxmean = st(8, 2);

  // 22. The summary table.
  report(std::string(32, ' ') + "year    mean   stdev   skew   kurt   sens   ac(1)");
  for (int r = 1; r <= 8; ++r) {
    std::string line = " " + std::string(summary_labels[r - 1]);
    line.resize(32, ' ');
    line += fi(whole(st(r, 1), r == 1), 4) + stat_fields(st, r);
    report(line);
  }
}

}  // namespace tobrik
