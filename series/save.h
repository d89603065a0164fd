// Saving the series of a processing stage in the format of the core series
// save option (option 18):
//   1 Tucson ring-width layout, values as stored
//   2 Tucson index layout, negative values as 0, sample depth 1
//   3 UEA CRU output (a CRU header record and index lines), as 2
//   4 compact layout, values as stored
//   5, 6, 7 year-by-series columns separated by a blank, a TAB or a comma
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrik {

// Writes every series i = 1..nc whose save flag itab(i, ics) is 1 to channel
// `lufile` (14), which the caller has opened (and, for formats 1 to 3, given
// the three header lines).
//   x      series matrix, maxlen rows by maxser columns, column after column,
//          row r = year iyr1 + r - 1 with iyr1 = itab(nc+1, ify)
//   work   real scratch of maxlen; iwork integer scratch of maxlen;
//   sel    integer scratch of at least nc (the saved series)
//   itab   the per-series table, column after column, leading dimension
//          maxser + 2 (tsi1.itabs); ident the identifiers (tsi1.idents)
//   title  not consulted; tag the 3-character series tag of every record
// Column modes refuse more than 1000 series in the data set with a console
// message and write nothing.
void sis(const float* x, float* work, int nc, const std::int32_t* itab, const std::string* ident,
         int* iwork, int* sel, std::string_view title, int maxlen, int maxser,
         std::string_view tag);

}  // namespace tobrik
