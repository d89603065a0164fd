// Format texts carried by data files and typed answers, such as "(10f8.3)",
// "(13f6.0)", "(20f4.0)", "(a8,i4,10f6.0)" or "(3x,f8.2)".
//
// A whitelist grammar: an optional pair of parentheses around a comma-
// separated list of items; an item is an edit descriptor with an optional
// repeat count (nIw, nFw.d, nEw.d, nAw, nX) or a repeated group n(...).
// Letters may be upper or lower case. The text is interpreted here and never
// handed to printf or scanf.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tobrik {

struct EditDescriptor {
  char kind;  // 'I', 'F', 'E', 'A' or 'X'
  int w;      // field width (X: the number of columns skipped)
  int d;      // decimals (F and E)
};

struct Format {
  std::vector<EditDescriptor> items;  // groups and repeats expanded
  int value_fields() const;           // the number of I, F and E fields
};

// The interpreted format, or nothing when the text is not one.
std::optional<Format> parse_format(std::string_view text);

// Reads the numeric fields of one record in order (A fields are passed
// over). A field past the end of the record reads as blanks (0). False when a
// field is unreadable.
bool read_record(const Format& f, std::string_view rec, std::vector<double>& values);

// Writes values through the format, one record; values beyond the format's
// numeric fields are not written. A fields take the texts in order.
std::string write_record(const Format& f, const std::vector<double>& values,
                         const std::vector<std::string>& texts = {});

}  // namespace tobrik
