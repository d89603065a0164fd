// UEA CRU input records and the compact layout.
//
// UEA CRU series: a header record (name 1-6, first year 7-10, last year
// 11-14; or, as the program's own CRU output writes them once a year is
// -1000 or below, first year 7-11 and last year 12-16), then value records
// whose columns 1-10 are not read, each holding 10 pairs of a value (4
// columns, 2 implied decimals) and a count (3 columns), starting at the
// first year's decade.
//
// Compact series: a header record
//   1-8 count ("=n" in 9-10), 11-18 first year ("=i " in 19-21),
//   22.. name (at most 40 characters), 69-71 power of ten e,
//   72-79 format text such as "(13f6.0)", 80 "~", 82-84 series tag,
// then the values as whole numbers times 10^e in fixed-width fields.
//
// All-blank records are passed over by both readers. A control character
// in a name's columns (a TAB typed for a blank) is read as a blank, with one
// note naming the series and the line: a name never holds one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tobrik {

// Reads the next UEA CRU series from channel `unit`: name (6 read, then 2
// blanks), first year, n (-999 at the end of the data; last - first + 1
// otherwise), values and their counts (at most maxlen stored), pos advanced by
// one per series (-999 at the end), title (first 80 columns; cleared on entry).
// A sixth unreadable header record within one series, an unreadable value
// record or an end of file among the values stops the program after RETURN.
// A note on the name is shown on the console and, when `notes` is given,
// added to it (the report's reading section).
void rinfrn(std::string& name, int& first, int& n, float* values, int* counts, int& pos, int unit,
            std::string& title, int maxlen, std::vector<std::string>* notes = nullptr);

// Reads the next compact series from channel `unit` (conventions as rinfrn).
// A count above maxlen, a fourth unreadable header record, an unreadable
// value record or an end of file among the values stops the program after
// RETURN. A header whose count is negative does not read as a header.
void cdf(std::string& name, float* values, int& first, int& n, int& pos, int unit, int maxlen,
         std::string& title, std::vector<std::string>* notes = nullptr);

// Writes one compact series to channel `unit`: the used part of the first 40
// characters of name, n values (n below 1 writes nothing), iwork scratch of n
// integers, first year, the 3-character tag. maxlen is not read.
void datw(std::string_view name, const float* values, int* iwork, int n, int first, int unit,
          std::string_view tag, int maxlen);

}  // namespace tobrik
