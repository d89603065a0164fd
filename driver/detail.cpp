/*
 * Carries the per-series settings between runs as a text table with fixed columns. read_detail
 * fills the store's rows and also returns the records it read; at the end of a data file
 * detail_records merges the store, the reader's positions and those earlier records, and
 * write_detail puts the result out. Writer and reader share the column constants and the eight
 * heading lines, so a change to the layout must reach both.
 */
#include "driver/detail.h"

#include "blocks.h"
#include "driver/setup.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "series/text.h"

namespace tobrik {

namespace {

std::string two_texts(const char* a, int col, const char* b) {
  std::string l;
  put_at(l, 2, a);
  put_at(l, col, b);
  return l;
}

// Columns of a record: num 1-4, ident 7-14, then the ten columns in 6 each
// from column 15.
constexpr int num_col = 1, num_w = 4;
constexpr int ident_col = 7, ident_w = 8;
// Column c starts at 15 + (c - 1) * 6, so the tenth fills 69-74, the end of the line that
// detail_record builds.
constexpr int first_col = 15, col_w = 6;

}  // namespace

// read_detail skips exactly eight lines before the first record, so the number of entries here
// must stay eight.
const std::vector<std::string> detail_heading = {
    two_texts("num = number of series", 37, "ident = series identification"),
    two_texts("ify = first year of time series", 39, "ily = last year of time series"),
    two_texts("yfp = years from pith for rcs", 39, "itn = transform (>3 = power*1000)"),
    two_texts("idt = series detrending options", 39, "ips = series ar model order options"),
    two_texts("isb = stabilize variance options", 39, "icu = use (1) or do not use (0)"),
    two_texts("ics = save (1) or do not save (0)", 39, "cpa = common period analysis series"),
    std::string(19, ' ') + "-- do not delete these lines --",
    " num  ident      ify   ily   yfp   itn   idt   ips   isb   icu   ics   cpa"};

std::string detail_record(int num, const DetailRecord& r) {
  std::string l = fi(num, num_w) + "  " + fixlen(r.ident, ident_w);
  for (int c = 0; c < 10; ++c) l += fi(r.col[c], col_w);
  return l;
}

// Giving each position its own number k as the group puts no two series together by default.
DetailRecord default_record(int k) {
  DetailRecord r;
  r.col[itn - 1] = icommands(3, 1);
  r.col[ips - 1] = icommands(11, 1);
  r.col[icu - 1] = 1;
  r.col[ics - 1] = 1;
  r.col[cpa - 1] = k;
  return r;
}

std::vector<DetailRecord> detail_records(const ReadPositions& positions,
                                         const std::vector<DetailRecord>& read, int first_diff_passes) {
  // Takes a row back to the years of the data file: after two passes of first differences a series
  // that began in 1900 stands at 1902 in the store and is written as 1900.
  auto from_store = [&](int k) {
    DetailRecord r;
    r.ident = fixlen(tsi1.ident(k), 8);
    for (int c = 1; c <= 10; ++c) r.col[c - 1] = tsi1.itab(k, c);
    r.col[ify - 1] -= first_diff_passes;
    return r;
  };
  std::vector<DetailRecord> out;
  if (positions.npos <= 0) {
    for (int k = 1; k <= tsi1.nc; ++k) out.push_back(from_store(k));
    return out;
  }
  for (int p = 1; p <= positions.npos; ++p) {
    const SeriesPosition& s = positions(p);
    // The row number is checked against the store before use; a position that fails the test is
    // built from its read record or the defaults instead.
    if (s.fate == SeriesFate::kept && s.kept_as >= 1 && s.kept_as <= tsi1.nc) {
      out.push_back(from_store(s.kept_as));
      continue;
    }
    // Records match positions by order, not by identifier. When reading stopped early, the
    // positions beyond the last record get defaults.
    DetailRecord r = p <= static_cast<int>(read.size()) ? read[p - 1] : default_record(p);
    // Name and years come from the reader's positions, so they replace whatever the old detail
    // file said.
    r.ident = fixlen(s.name, 8);
    r.col[ify - 1] = s.first;
    r.col[ily - 1] = s.last;
    if (s.fate == SeriesFate::skipped) r.col[icu - 1] = 0;
    out.push_back(r);
  }
  return out;
}

// Records are renumbered from 1 in the order given. If the file cannot be created, a console
// message is the only effect and the run goes on.
void write_detail(const std::string& name, const std::vector<DetailRecord>& records) {
  if (!channels().open(logunits.ludet, name, OpenStatus::fresh)) {
    con().blank_line();
    con().put(" *** batch detail file cannot be created: " + name);
    return;
  }
  for (const auto& l : detail_heading) channels().write(logunits.ludet, l);
  for (std::size_t k = 0; k < records.size(); ++k)
    channels().write(logunits.ludet, detail_record(static_cast<int>(k) + 1, records[k]));
  con().blank_line();
  con().put(" batch detail file saved: " + name60(name));
  channels().close(logunits.ludet, true);
}

void read_detail(const std::string& name, std::vector<DetailRecord>& records) {
  // Clearing first means that a file that fails to open leaves an empty list, not the records of
  // an earlier data file.
  records.clear();
  auto fail = [] {
    con().blank_line();
    con().put(" *** batch detail data file either not found or");
    con().put(" *** error in reading in data. defaults are used.");
  };
  const int unit = logunits.lufile;
  if (!channels().open(unit, name, OpenStatus::old)) {
    fail();
    return;
  }
  con().blank_line();
  con().put(" batch detail file opened: " + name60(name));
  std::string l;
  put_at(l, 2, "batch detail file processed: ");
  put_at(l, 35, name60(name));
  channels().write(logunits.luout, l);
  channels().write(logunits.luout, "");
  for (int i = 0; i < 8; ++i) {
    if (!channels().read(unit)) {
      channels().close(unit, true);
      fail();
      return;
    }
  }
  for (int k = 1;; ++k) {
    auto rec = channels().read(unit);
    if (!rec) break;
    long long num = 0;
    // The number only has to be readable and not 0; the row is the running count k, so a third
    // record numbered 7 still fills row 3.
    if (!read_i(field_at(*rec, num_col, num_w), num)) {
      channels().close(unit, true);
      fail();
      return;
    }
    if (num == 0) break;  // the record that ends reading is no series' row
    // This test must come before the writes to tsi1 below, which would otherwise go past the last
    // row.
    if (k > maxser) break;  // the table has no row for it
    DetailRecord r;
    r.ident = std::string(field_at(*rec, ident_col, ident_w));
    tsi1.ident(k) = r.ident;
    for (int c = 1; c <= 10; ++c) {
      int v = 0;
      // Columns ahead of an unreadable one are already in the store and in the record, which is
      // still added to the list; later columns of the store row keep what they held.
      if (!read_i32(field_at(*rec, first_col + (c - 1) * col_w, col_w), v)) {
        records.push_back(r);
        channels().close(unit, true);
        fail();
        return;
      }
      r.col[c - 1] = v;
      tsi1.itab(k, c) = v;
    }
    records.push_back(r);
  }
  channels().close(unit, true);
}

}  // namespace tobrik
