// Pith offsets of the regional curve pass: the number of rings missing
// between the pith and the first measured ring of each series, so that the
// first ring has cambial age offset + 1.
//
// Batch runs take them from the per-series table (yfp, as the batch detail
// file left it). Interactive runs ask for a pith offset file (one value per
// record, read in free form or through a typed format text; the first record
// that is no number is a title), or none (all offsets 0). A column file can
// first be reformatted into that layout; its former content is kept in a copy
// named the file name followed by "_save".
#pragma once

#include <string>

namespace tobrik {

// Fills pith[0..nc-1] (series 1..nc) from the table or the file, lists them in
// the report (channel luout) when print_level is above 1, and stops the
// program (blank stop text, after RETURN) on an unreadable file or a count of
// values that is not nc. `pith` holds at least nc values; nothing beyond
// element nc-1 is written.
void pith_offsets(int* pith, int nc, int print_level);

// The report listing: blocks of 8 series, identifiers over offsets.
void pith_listing(const int* pith, int nc, int unit);

// Checks the offsets of series 1..nc against the store before the pass
// moves anything: each offset 0 or more, and the age rows (largest
// p - a0 + n, a0 the smallest offset) at most maxlen. A bad series prints
// "*** rcs pith offset out of range for series " with its number,
// identifier and offset on the console and in the report, waits for RETURN
// and stops (blank stop text).
void check_pith_offsets(const int* pith, int nc);

// One pith offset file record read in free form: the first item of the
// record (items separated by blanks or commas) as an integer. False when it is
// no integer; `blank` is set for a record without items.
bool read_free_int(const std::string& record, long long& value, bool& blank);

}  // namespace tobrik
