/*
 * Formats numbers and texts into fixed-width columns and parses such columns back. On the writing
 * side ff, fe and round_dec take their digits from fixed_digits, which rounds a decimal string by
 * hand, and rjust pads a result or replaces it with asterisks. On the reading side read_i and
 * read_f share scan_number, which splits a field into digits, sign, point position and exponent.
 * No state is kept between calls.
 */
#include "platform/fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tobrik {

namespace {

// Decimal digits of |v| with d decimals, rounded half away from zero on the
// exact binary value ("123.46"). A double's decimal expansion is exact, so
// printing 25 more digits than needed and rounding the string by hand decides
// ties correctly (glibc's own rounding would give halves to even).
std::string fixed_digits(double v, int d) {
  const double a = std::fabs(v);
  std::string s(512, '\0');
  int n = std::snprintf(s.data(), s.size(), "%.*f", d + 25, a);
  if (n < 0) return "0";
  // snprintf returns the length it needed without the terminator, so a result of 512 or more was
  // cut and is printed again into a buffer of n + 1.
  if (static_cast<std::size_t>(n) >= s.size()) {
    s.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", d + 25, a);
  }
  s.resize(static_cast<std::size_t>(n));
  const std::size_t point = s.find('.');
  const std::size_t keep = point + 1 + static_cast<std::size_t>(d);  // chars kept (with point)
  // The first dropped digit alone decides. With d = 2, 0.125 is exact in binary and gives 0.13,
  // while 1.005 is stored slightly below its decimal value and gives 1.00.
  const bool up = s[keep] >= '5';
  std::string r = s.substr(0, keep);  // with d = 0 the point stays, as F fields write it
  if (up) {
    // The carry runs left through the nines and over the point. For 9.996 with d = 2, "9.99"
    // becomes "0.00", i ends at -1, and the inserted 1 makes "10.00".
    int i = static_cast<int>(r.size()) - 1;
    for (; i >= 0; --i) {
      if (r[i] == '.') continue;
      if (r[i] == '9') {
        r[i] = '0';
      } else {
        ++r[i];
        break;
      }
    }
    if (i < 0) r.insert(r.begin(), '1');
  }
  return r;
}

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

std::string rjust(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(w - s.size(), ' ') + s;
}

}  // namespace

std::string fi(long long v, int w) { return rjust(std::to_string(v), w); }

std::string ff(double v, int w, int d) {
  if (!std::isfinite(v)) return stars(w);
  std::string digits = fixed_digits(v, d);
  // A value that rounds to zero loses its minus sign: -0.001 with two decimals is written 0.00.
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  const bool neg = v < 0 && !zero;
  std::string s = (neg ? "-" : "") + digits;
  // The zero goes only when the field is too narrow: -0.25 with w = 4 and d = 2 becomes "-.25".
  // With d = 0 it stays, since only the point would be left.
  if (static_cast<int>(s.size()) > w && digits.size() > 1 && digits[0] == '0' && d > 0) {
    s = (neg ? "-" : "") + digits.substr(1);  // drop the optional leading zero
  }
  return rjust(s, w);
}

std::string ff_wide(double v, int w, int d) {
  std::string s = ff(v, w, d);
  // For a finite value a leading asterisk can only mean overflow. 12345.678 with w = 6 and d = 2
  // needs eight columns, so it comes back as a blank and "12345.68".
  if (!std::isfinite(v) || s.empty() || s[0] != '*') return s;
  s = ff(v, 64, d);
  return " " + s.substr(s.find_first_not_of(' '));
}

std::string fe(double v, int w, int d) {
  if (!std::isfinite(v)) return stars(w);
  std::string s;
  if (v == 0) {
    s = "0." + std::string(d, '0') + "E+00";
  } else {
    const double a = std::fabs(v);
    // Picks e so that a / 10^e lies between 0.1 and 1: 123.4 gives e = 3 and a mantissa of 0.1234.
    int e = static_cast<int>(std::floor(std::log10(a))) + 1;
    std::string m = fixed_digits(a / std::pow(10.0, e), d);
    // With d = 3, 999.96 first gives e = 3 and "1.000"; with e = 4 the digits are formed again as
    // "0.100", so the result is 0.100E+04.
    if (m[0] == '1') {  // rounding carried to 1.000
      ++e;
      m = fixed_digits(a / std::pow(10.0, e), d);
    }
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    s = (v < 0 ? "-" : "") + m + ex;
  }
  if (static_cast<int>(s.size()) > w && s[0] == '0') s.erase(0, 1);
  if (static_cast<int>(s.size()) > w && s[0] == '-' && s[1] == '0') s.erase(1, 1);
  return rjust(s, w);
}

std::string fa(std::string_view s, int w) {
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

std::string fixlen(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

void put_at(std::string& line, int col, std::string_view text) {
  const std::size_t at = static_cast<std::size_t>(col - 1);
  // The line only grows, and text outside the columns written stays as it was. col must be at
  // least 1, because col - 1 becomes an unsigned index.
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

std::string rtrim(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

long long nint(double v) { return static_cast<long long>(std::round(v)); }

double round_dec(double v, int d) {
  if (!std::isfinite(v)) return v;
  // Uses the same digit string as ff, so the number returned agrees with what ff prints for d
  // decimals.
  const std::string s = fixed_digits(v, d);
  const double r = std::strtod(s.c_str(), nullptr);
  return v < 0 ? -r : r;
}

namespace {

// Parses sign, digits and an optional point into a digit string, the count
// of digits after the point, and an exponent; blanks are ignored throughout.
bool scan_number(std::string_view f, bool allow_point, std::string& digits, bool& neg,
                 bool& point, int& after, long& expo) {
  digits.clear();
  neg = false;
  point = false;
  after = 0;
  expo = 0;
  bool sign_seen = false, in_exp = false, exp_digits = false, exp_neg = false, exp_sign = false;
  for (char c : f) {
    if (c == ' ') continue;
    if (in_exp) {
      if ((c == '+' || c == '-') && !exp_sign && !exp_digits) {
        exp_sign = true;
        exp_neg = c == '-';
      } else if (c >= '0' && c <= '9') {
        exp_digits = true;
        // Digits after the cap are read but not added, so expo stays below 1000000 and cannot
        // overflow.
        if (expo < 100000) expo = expo * 10 + (c - '0');
      } else {
        return false;
      }
      continue;
    }
    // A sign counts only before the first digit or point. Skipped blanks close the number up, so
    // "1 2" reads as 12.
    if ((c == '+' || c == '-') && !sign_seen && digits.empty() && !point) {
      sign_seen = true;
      neg = c == '-';
    } else if (c >= '0' && c <= '9') {
      digits.push_back(c);
      if (point) ++after;
    } else if (c == '.' && allow_point && !point) {
      point = true;
    } else if (allow_point && (c == 'e' || c == 'E' || c == 'd' || c == 'D') &&
               (!digits.empty())) {
      in_exp = true;
    } else {
      return false;
    }
  }
  if (in_exp && !exp_digits) return false;
  if (exp_neg) expo = -expo;
  return true;
}

}  // namespace

bool read_i(std::string_view field, long long& v) {
  std::string digits;
  bool neg, point;
  int after;
  long expo;
  if (!scan_number(field, false, digits, neg, point, after, expo)) return false;
  if (digits.empty()) {
    if (field.find_first_not_of(' ') != std::string_view::npos) return false;  // a lone sign
    v = 0;
    return true;  // all blank reads 0
  }
  // Eighteen digits fit in 64 bits, so neither the conversion nor the change of sign can overflow.
  // Leading zeros count towards the eighteen.
  if (digits.size() > 18) return false;
  v = std::strtoll(digits.c_str(), nullptr, 10);
  if (neg) v = -v;
  return true;
}

bool read_i32(std::string_view field, int& v) {
  long long w;
  if (!read_i(field, w)) return false;
  if (w < std::numeric_limits<int>::min() || w > std::numeric_limits<int>::max()) return false;
  v = static_cast<int>(w);
  return true;
}

bool read_f(std::string_view field, int d, double& v) {
  std::string digits;
  bool neg, point;
  int after;
  long expo;
  if (!scan_number(field, true, digits, neg, point, after, expo)) return false;
  if (digits.empty()) {
    if (field.find_first_not_of(' ') != std::string_view::npos) return false;
    v = 0;
    return true;
  }
  // The digits form a whole number, and scale is how far its point moves left. With d = 2, "1234"
  // becomes 1234e-2, or 12.34; "1.5E2" has its own point, so d is ignored and scale is 1 - 2,
  // giving 15e1, or 150.
  const long scale = (point ? after : d) - expo;
  std::string text = digits + "e" + std::to_string(-scale);
  v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  if (neg) v = -v;
  return true;
}

std::string_view field_at(std::string_view rec, int col, int w) {
  const std::size_t at = static_cast<std::size_t>(col - 1);
  // The view points into rec and must not outlive it. A field that runs over the end comes back
  // shorter; one that starts beyond it is empty, which read_i and read_f take as 0.
  if (at >= rec.size()) return std::string_view();
  return rec.substr(at, static_cast<std::size_t>(w));
}

}  // namespace tobrik
