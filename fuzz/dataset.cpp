// The data-set reader `trread` on one data type (TOBRIK_FUZZ_KIND: "mr"
// Tucson ring widths, which include self-describing series; "ir" Tucson
// indices; "cr" UEA CRU; "cd" compact) with the input as the data file.
//
// Inputs of odd length are read as a batch run in which every third
// position has use flag 0; inputs whose length is 2 or 3 modulo 4 treat
// zeros as missing (option 3 on). Both follow from the file alone, so a
// saved input reproduces its run.
//
// After a stop: fatal, with its "***" message (or the documented text of
// too many text lines). After a read: counts at least 0 and within the
// limits, every series' span within maxlen years, every stored value and
// statistic finite, the rows after a series' end missing, the data set's
// span the extremes of its series and within maxlen years, one position
// record per series read, and a detail row for every kept series that is
// its own (identifier and years of its store row). No name holds a
// control character.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"
#include "driver/detail.h"
#include "fuzz/harness.h"
#include "platform/fields.h"
#include "series/store.h"

#ifndef TOBRIK_FUZZ_KIND
#error "TOBRIK_FUZZ_KIND names the data type"
#endif

using namespace tobrik;

namespace {

std::vector<float> work(maxlen + 1);
std::vector<int> mask(maxlen + 1);

// The per-series table a batch run brings from its detail file: use flag 0
// at every third position, recognisable values in the other columns.
constexpr int read_rows = 64;
std::vector<DetailRecord> batch_table() {
  std::vector<DetailRecord> recs;
  for (int p = 1; p <= read_rows; ++p) {
    DetailRecord r;
    r.ident = fixlen("READ" + std::to_string(p), 8);
    r.col = {1000 + p, 1100 + p, p, 0, 0, 0, 0, p % 3 == 0 ? 0 : 1, 1, p};
    recs.push_back(r);
  }
  return recs;
}

void set_table(bool batch, const std::vector<DetailRecord>& recs) {
  for (int p = 1; p <= SeriesStore::itab_rows; ++p)
    for (int c = 1; c <= SeriesStore::itab_cols; ++c) tsi1.itab(p, c) = 0;
  if (!batch) return;
  for (int p = 1; p <= maxser; ++p) {
    if (p <= read_rows)
      for (int c = 1; c <= 10; ++c) tsi1.itab(p, c) = recs[static_cast<std::size_t>(p - 1)].col[c - 1];
    else
      tsi1.itab(p, icu) = p % 3 == 0 ? 0 : 1;
  }
}

}  // namespace

int tobrik::fuzz::one_input(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_workdir();
  fuzz::write_input("d.dat", data, size);
  const bool batch = size % 2 == 1;
  const bool zeros_missing = size % 4 >= 2;
  static const std::vector<DetailRecord> table = batch_table();

  icommands.clear();
  commands.clear();
  commands.skind = TOBRIK_FUZZ_KIND;
  commands.batchmode = batch ? "y" : "n";
  icommands(3, 1) = zeros_missing ? 1 : 0;
  icommands(17, 1) = 2;
  set_table(batch, table);
  work[maxlen] = 12345.0f;
  mask[maxlen] = 12345;

  channels().open(logunits.ludata, "d.dat", OpenStatus::old);
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  std::string site(8, ' '), title(85, ' ');
  float maxmean = 0;
  int ngaps = -1;
  const fuzz::Outcome o = fuzz::run(
      [&] { trread(tsi1, work.data(), mask.data(), site, maxlen, maxser, title, maxmean, stats, ngaps); },
      std::string(40, '\n'));
  channels().close_all();

  FUZZ_CHECK(work[maxlen] == 12345.0f && mask[maxlen] == 12345, "nothing written beyond maxlen values", o);
  if (o.stopped) {
    fuzz::check_stop(o, "sbr trrw:  over 25 text lines");
    return 0;
  }

  // The store.
  const int nc = tsi1.nc;
  FUZZ_CHECK(nc >= 1 && nc <= maxser, "series count within 1..maxser", o);
  FUZZ_CHECK(ngaps >= 0 && ngaps <= nc, "series with gaps within 0..nc", o);
  FUZZ_CHECK(fuzz::finite(maxmean), "largest mean finite", o);
  long long lo = LLONG_MAX, hi = LLONG_MIN;
  for (int k = 1; k <= nc; ++k) {
    const long long f = tsi1.itab(k, ify), l = tsi1.itab(k, ily);
    const long long n = l - f + 1;
    const std::string sk = "series " + std::to_string(k);
    FUZZ_CHECK(n >= 0 && n <= maxlen, sk + ": count within 0..maxlen", o);
    const float* c = tsi1.column(k);
    for (long long i = 0; i < n; ++i)
      FUZZ_CHECK(fuzz::finite(c[i]), sk + ": stored value " + std::to_string(i + 1) + " finite", o);
    for (long long i = n; i < maxlen; ++i)
      FUZZ_CHECK(c[i] == missing, sk + ": row " + std::to_string(i + 1) + " after the end holds the missing code", o);
    lo = std::min(lo, f);
    hi = std::max(hi, l);
  }
  const long long slo = tsi1.itab(nc + 1, ify), shi = tsi1.itab(nc + 1, ily);
  if (!fuzz::skipped("span")) {
    FUZZ_CHECK(slo == lo && shi == hi, "the data set's span is the series' extremes (" + std::to_string(slo) + ".." +
                                           std::to_string(shi) + " for " + std::to_string(lo) + ".." +
                                           std::to_string(hi) + ")",
               o);
    FUZZ_CHECK(shi - slo + 1 <= maxlen, "the data set's span within maxlen years", o);
  }
  if (!fuzz::skipped("stats"))
    for (int r = 1; r <= std::max(nc, 8); ++r)
      for (int j = 1; j <= 7; ++j)
        FUZZ_CHECK(fuzz::finite(stats(r, j)), "statistic (" + std::to_string(r) + "," + std::to_string(j) + ") finite", o);
  if (nc == 1) FUZZ_CHECK(stats(1, 1) >= 0, "count of valid values at least 0", o);

  // The positions and the detail rows written from them.
  const int npos = read_positions.npos;
  FUZZ_CHECK(npos >= nc && npos <= maxser, "positions within nc..maxser", o);
  const std::vector<DetailRecord> rows = detail_records(read_positions, batch ? table : std::vector<DetailRecord>{}, false);
  FUZZ_CHECK(static_cast<int>(rows.size()) == npos, "one detail row per position", o);
  int kept = 0;
  for (int p = 1; p <= npos; ++p) {
    const SeriesPosition& s = read_positions(p);
    const DetailRecord& r = rows[static_cast<std::size_t>(p - 1)];
    const std::string sp = "position " + std::to_string(p);
    switch (s.fate) {
      case SeriesFate::kept: {
        ++kept;
        const int k = s.kept_as;
        FUZZ_CHECK(k == kept, sp + ": kept series numbered in file order", o);
        FUZZ_CHECK(tsi1.ident(k) == s.name && tsi1.itab(k, ify) == s.first && tsi1.itab(k, ily) == s.last,
                   sp + ": store row is the series read", o);
        FUZZ_CHECK(r.ident == fixlen(tsi1.ident(k), 8) && r.col[ify - 1] == tsi1.itab(k, ify) &&
                       r.col[ily - 1] == tsi1.itab(k, ily),
                   sp + ": a kept series carries its own detail row", o);
        if (batch && p <= read_rows)
          for (int c = yfp; c <= ics; ++c)
            FUZZ_CHECK(r.col[c - 1] == table[static_cast<std::size_t>(p - 1)].col[c - 1],
                       sp + ": a kept series keeps its table columns", o);
        break;
      }
      case SeriesFate::dropped:
        FUZZ_CHECK(batch && (p > read_rows ? p % 3 == 0 : table[static_cast<std::size_t>(p - 1)].col[icu - 1] != 1),
                   sp + ": only a use flag drops a series", o);
        break;
      case SeriesFate::skipped:
        FUZZ_CHECK(r.col[icu - 1] == 0, sp + ": a skipped series is written unused", o);
        break;
    }
    FUZZ_CHECK(std::none_of(s.name.begin(), s.name.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }),
               sp + ": the name holds no control character", o);
    if (s.fate != SeriesFate::kept)
      FUZZ_CHECK(r.ident == fixlen(s.name, 8) && r.col[ify - 1] == s.first && r.col[ily - 1] == s.last,
                 sp + ": the detail row of a series not kept names it", o);
  }
  FUZZ_CHECK(kept == nc, "every kept series has its position", o);
  return 0;
}
