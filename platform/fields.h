// Fixed-column fields: the one module through which every record of the
// program is written and every numeric field is read.
//
// Writing: numbers are right-justified in their field; a number that needs
// more columns than the field has fills it with asterisks. F fields and
// scaled whole numbers round half away from zero on the value's exact binary
// expansion. All formatting uses the C locale.
//
// Reading: the blanks of a numeric field are ignored, an all-blank field
// reads 0, and any character other than digits, blanks, one leading sign
// (and, in F fields, one decimal point) makes the field unreadable.
#pragma once

#include <string>
#include <string_view>

namespace tobrik {

// Iw: an integer right-justified in w columns.
std::string fi(long long v, int w);
// Fw.d: fixed point with d decimals (a leading "0" before the point is kept
// when it fits). Non-finite values fill the field with asterisks.
std::string ff(double v, int w, int d);
// Fw.d, or, for a finite number that does not fit in w columns, one blank
// and the number in full: the width it needs, kept apart from what stands
// before it. Non-finite values fill w columns with asterisks.
std::string ff_wide(double v, int w, int d);
// Ew.d: "0.ddddE+xx" form, right-justified in w columns.
std::string fe(double v, int w, int d);
// Aw: the text right-justified in w columns, or its first w characters.
std::string fa(std::string_view s, int w);

// The text cut or blank-padded to exactly n characters (a fixed-length text).
std::string fixlen(std::string_view s, std::size_t n);
// Places text into line starting at 1-based column col, padding with blanks.
void put_at(std::string& line, int col, std::string_view text);
// Removes trailing blanks.
std::string rtrim(std::string_view s);

// Rounds to the nearest whole number, halves away from zero.
long long nint(double v);
// Rounds v to d decimals, halves away from zero, on the exact value of v.
double round_dec(double v, int d);

// Reads an integer field; false when unreadable or beyond 64 bits.
bool read_i(std::string_view field, long long& v);
// Reads an integer field into 32 bits; false when unreadable or out of range.
bool read_i32(std::string_view field, int& v);
// Reads an F field with d implied decimals (an explicit point overrides
// them). An exponent ("E" or "D" with a signed integer) is accepted after the
// digits.
bool read_f(std::string_view field, int d, double& v);

// The field of a record at 1-based column col, w wide; past the end of the
// record the field reads as blanks.
std::string_view field_at(std::string_view rec, int col, int w);

}  // namespace tobrik
