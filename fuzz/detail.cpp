// The batch detail file reader `read_detail` on the input as a detail file,
// then a batch read of a fixed Tucson data set with the use flags and
// columns it read, and the detail rows written from that read.
//
// The reader: never stops; at most maxser records; each record's identifier
// and columns are in the per-series table. The batch read: a stop is fatal
// with its "***" message; otherwise one detail row per series position, a
// kept series carries its own row (identifier and years of its store row,
// the other columns as read), a series dropped by its use flag keeps the
// columns read for it, a skipped series is written unused. The rows written
// to a detail file read back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"
#include "driver/detail.h"
#include "fuzz/harness.h"
#include "platform/fields.h"
#include "series/store.h"

using namespace tobrik;

namespace {

// Six ring-width series; the fourth holds no valid value (skipped).
std::string data_set() {
  std::string t;
  const int firsts[6] = {1901, 1895, 1910, 1920, 1890, 1905};
  for (int s = 0; s < 6; ++s) {
    const std::string name = "CORE0" + std::to_string(s + 1) + "A";
    const int first = firsts[s], n = 23 + 4 * s;
    for (int y = first; y < first + n;) {
      std::string l = fixlen(name, 8) + fi(y, 4);
      const int decade_end = (y / 10 + 1) * 10;
      for (; y < decade_end && y < first + n; ++y) l += fi(s == 3 ? -1 : 50 + (y * 7 + s) % 90, 6);
      if (y == first + n) l += fi(999, 6);
      t += l + "\n";
    }
  }
  return t;
}

bool same(const DetailRecord& a, const DetailRecord& b) { return a.ident == b.ident && a.col == b.col; }

}  // namespace

int tobrik::fuzz::one_input(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_workdir();
  static const bool written = [] {
    const std::string t = data_set();
    fuzz::write_input("set.rwl", reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    return true;
  }();
  (void)written;
  fuzz::write_input("d_det.txt", data, size);
  static std::vector<float> work(maxlen);
  static std::vector<int> mask(maxlen);

  for (int p = 1; p <= SeriesStore::itab_rows; ++p) {
    for (int c = 1; c <= SeriesStore::itab_cols; ++c) tsi1.itab(p, c) = 0;
    if (p <= maxser) tsi1.ident(p).assign(8, ' ');
  }
  icommands.clear();
  commands.clear();
  std::vector<DetailRecord> read;
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  const fuzz::Outcome o = fuzz::run([&] { read_detail("d_det.txt", read); }, std::string(4, '\n'));
  channels().close_all();
  FUZZ_CHECK(!o.stopped, "the detail reader never stops", o);
  FUZZ_CHECK(read.size() <= static_cast<std::size_t>(maxser), "at most maxser records", o);
  for (std::size_t i = 0; i < read.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    FUZZ_CHECK(tsi1.ident(k) == read[i].ident, "record " + std::to_string(k) + ": identifier in the table", o);
    for (int c = 1; c <= 10; ++c)
      FUZZ_CHECK(tsi1.itab(k, c) == read[i].col[static_cast<std::size_t>(c - 1)],
                 "record " + std::to_string(k) + ": column " + std::to_string(c) + " in the table", o);
  }

  // The batch read with the table as read.
  commands.skind = "mr";
  commands.batchmode = "y";
  icommands(17, 1) = 2;
  const std::vector<std::int32_t> use = [] {
    std::vector<std::int32_t> u(maxser + 1);
    for (int p = 1; p <= maxser; ++p) u[static_cast<std::size_t>(p)] = tsi1.itab(p, icu);
    return u;
  }();
  channels().open(logunits.ludata, "set.rwl", OpenStatus::old);
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  std::string site(8, ' '), title(85, ' ');
  float maxmean = 0;
  int ngaps = 0;
  const fuzz::Outcome b = fuzz::run(
      [&] { trread(tsi1, work.data(), mask.data(), site, maxlen, maxser, title, maxmean, stats, ngaps); },
      std::string(8, '\n'));
  channels().close_all();
  if (b.stopped) {
    fuzz::check_stop(b);
    return 0;
  }
  const std::vector<DetailRecord> rows = detail_records(read_positions, read, false);
  FUZZ_CHECK(read_positions.npos == 6 && rows.size() == 6u, "one detail row per position", b);
  int kept = 0;
  for (int p = 1; p <= 6; ++p) {
    const SeriesPosition& s = read_positions(p);
    const DetailRecord& r = rows[static_cast<std::size_t>(p - 1)];
    const std::string sp = "position " + std::to_string(p);
    const bool has_read = p <= static_cast<int>(read.size());
    FUZZ_CHECK(r.ident == fixlen(s.name, 8) && r.col[ify - 1] == s.first && r.col[ily - 1] == s.last,
               sp + ": the row names the series and its years", b);
    if (s.fate == SeriesFate::kept) {
      ++kept;
      FUZZ_CHECK(use[static_cast<std::size_t>(p)] == 1, sp + ": kept only with use flag 1", b);
      FUZZ_CHECK(s.kept_as == kept && tsi1.ident(kept) == s.name, sp + ": a kept series carries its own row", b);
      for (int c = yfp; c <= ics; ++c)
        FUZZ_CHECK(r.col[static_cast<std::size_t>(c - 1)] == (has_read ? read[static_cast<std::size_t>(p - 1)].col[static_cast<std::size_t>(c - 1)] : 0),
                   sp + ": a kept series keeps column " + std::to_string(c) + " as read", b);
    } else if (s.fate == SeriesFate::dropped) {
      FUZZ_CHECK(use[static_cast<std::size_t>(p)] != 1, sp + ": only a use flag drops a series", b);
      if (has_read)
        for (int c = yfp; c <= cpa; ++c)
          FUZZ_CHECK(r.col[static_cast<std::size_t>(c - 1)] == read[static_cast<std::size_t>(p - 1)].col[static_cast<std::size_t>(c - 1)],
                     sp + ": a dropped series keeps column " + std::to_string(c) + " as read", b);
    } else {
      FUZZ_CHECK(p == 4, sp + ": only the series without valid values is skipped", b);
      FUZZ_CHECK(r.col[icu - 1] == 0, sp + ": a skipped series is written unused", b);
    }
  }
  FUZZ_CHECK(kept == tsi1.nc, "every kept series has its position", b);

  // The rows through a detail file and back.
  std::vector<DetailRecord> back;
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  const fuzz::Outcome w = fuzz::run(
      [&] {
        write_detail("w_det.txt", rows);
        read_detail("w_det.txt", back);
      },
      std::string(4, '\n'));
  channels().close_all();
  FUZZ_CHECK(!w.stopped && back.size() == rows.size(), "the rows written read back", w);
  for (std::size_t i = 0; i < rows.size(); ++i)
    FUZZ_CHECK(same(rows[i], back[i]), "row " + std::to_string(i + 1) + " reads back the same", w);
  return 0;
}
