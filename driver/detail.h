// The batch detail file: the per-series table carried from one run to the
// next, one record per series of the data file.
#pragma once

#include <string>
#include <vector>

#include "driver/state.h"
#include "series/store.h"

namespace tobrik {

// The 8 lines ahead of the records.
extern const std::vector<std::string> detail_heading;

// One record line: number, identifier and the ten columns.
std::string detail_record(int num, const DetailRecord& r);

// The per-series defaults of series position k: transformation from option
// 3, AR order option from option 11, used, saved, common-period group k, the
// other columns 0.
DetailRecord default_record(int k);

// The records to write at the end of a data file, one per series position of
// the data file in file order: a kept series from its store row, a series
// dropped by its use flag with the record read for it, a series the reader
// skipped with use flag 0. Without a record of positions, one record per
// store series. `first_diff_passes` lowers the first year of the store rows
// by that many years (each pass by first differences moved them one year
// later), so every record states the years of the data file.
std::vector<DetailRecord> detail_records(const ReadPositions& positions,
                                         const std::vector<DetailRecord>& read, int first_diff_passes);

// Writes the file fresh on channel 15 and tells the console.
void write_detail(const std::string& name, const std::vector<DetailRecord>& records);

// Reads the file on channel 14 into itab and ident rows 1, 2, ... in record
// order and returns the records read. A missing or unreadable file leaves
// the remaining rows at their defaults, with the documented message.
void read_detail(const std::string& name, std::vector<DetailRecord>& records);

}  // namespace tobrik
