/*
 * Checks the fixed-width fields in both directions: numbers and text put into columns, and columns
 * read back as numbers. Most tests run a table of cases through one function and compare exact
 * strings, because blanks and signs count as much as digits. The writers show a number that does
 * not fit as asterisks, except ff_wide, which widens the field; the readers return false for bad
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fields.h"

namespace tobrik {
namespace {

TEST(Fields, IntegerFields) {
  struct Case { long long v; int w; const char* out; } cases[] = {
      {12, 4, "  12"}, {-5, 3, " -5"}, {0, 1, "0"}, {12345, 4, "****"}, {-100, 3, "***"},
      {-100, 4, "-100"},
  };
  for (const auto& c : cases) EXPECT_EQ(fi(c.v, c.w), c.out) << c.v;
}

TEST(Fields, FixedPointRoundsHalfAwayFromZero) {
  // 0.125, 2.5 and -0.375 are exact binary values: true ties.
  struct Case { double v; int w, d; const char* out; } cases[] = {
      {0.125, 6, 2, "  0.13"},  {-0.125, 6, 2, " -0.13"}, {2.5, 4, 0, "  3."},
      {-2.5, 4, 0, " -3."},     {-0.375, 6, 2, " -0.38"}, {1.005, 6, 2, "  1.00"},  // 1.00499999...
      {3.14159, 8, 3, "   3.142"}, {0.5, 4, 3, ".500"},   {0.5, 5, 3, "0.500"},
      {-0.0001, 7, 3, "  0.000"},  {99.996, 6, 2, "100.00"}, {999.996, 6, 2, "******"},
      {9.9999, 6, 3, "10.000"},
  };
  // The width is judged after rounding: 999.996 becomes 1000.00, seven characters in a field of
  // six, hence the asterisks. A zero before the point is dropped if that makes the number fit
  // (".500" in width 4), and a value that rounds to zero loses its minus sign.
  for (const auto& c : cases) EXPECT_EQ(ff(c.v, c.w, c.d), c.out) << c.v;
  EXPECT_EQ(ff(std::numeric_limits<double>::quiet_NaN(), 5, 2), "*****");
  EXPECT_EQ(ff(std::numeric_limits<double>::infinity(), 5, 2), "*****");
}

// A number too wide for its field takes the width it needs after one blank;
// one that fits keeps the field.
TEST(Fields, WideFixedPointTakesTheWidthItNeeds) {
  struct Case { double v; int w, d; const char* out; } cases[] = {
      {1084.3, 6, 3, " 1084.300"}, {42527.0, 8, 3, " 42527.000"}, {-99.0, 6, 3, " -99.000"},
      {-99.0, 7, 3, "-99.000"},    {0.5, 5, 3, "0.500"},          {2.25, 8, 3, "   2.250"},
  };
  // -99.000 takes seven characters: width 7 holds it as it is, while width 6 gives it a leading
  // blank and eight characters in all.
  for (const auto& c : cases) EXPECT_EQ(ff_wide(c.v, c.w, c.d), c.out) << c.v;
  EXPECT_EQ(ff_wide(std::numeric_limits<double>::quiet_NaN(), 5, 2), "*****");
}

TEST(Fields, ExponentAndTextFields) {
  EXPECT_EQ(fe(1234.5, 10, 3), " 0.123E+04");
  EXPECT_EQ(fe(-0.000987, 10, 2), " -0.99E-03");
  EXPECT_EQ(fe(0.0, 9, 3), "0.000E+00");
  // Rounding to three decimals carries 0.99996 up to 1.000, so the mantissa goes back to 0.100 and
  // the exponent rises by one.
  EXPECT_EQ(fe(0.99996, 10, 3), " 0.100E+01");
  EXPECT_EQ(fa("abc", 5), "  abc");
  EXPECT_EQ(fa("abcdef", 4), "abcd");
}

TEST(Fields, ScaledWholeNumbers) {
  EXPECT_EQ(nint(2.5), 3);
  EXPECT_EQ(nint(-2.5), -3);
  EXPECT_EQ(nint(0.49999999), 0);
  EXPECT_DOUBLE_EQ(round_dec(0.125, 2), 0.13);
  EXPECT_DOUBLE_EQ(round_dec(-0.125, 2), -0.13);
}

TEST(Fields, PlacingTextAtAColumn) {
  std::string line = " ab";
  // Columns count from 1, and the gap between the old end and column 6 is filled with blanks.
  put_at(line, 6, "xyz");
  EXPECT_EQ(line, " ab  xyz");
  put_at(line, 2, "Q");
  EXPECT_EQ(line, " Qb  xyz");
  EXPECT_EQ(fixlen("abc", 5), "abc  ");
  EXPECT_EQ(fixlen("abcdef", 3), "abc");
  EXPECT_EQ(rtrim("ab  "), "ab");
  EXPECT_EQ(rtrim("   "), "");
}

TEST(Fields, ReadingIntegerFields) {
  struct Case { const char* f; bool ok; long long v; } cases[] = {
      {"  12", true, 12}, {"1 23", true, 123}, {"    ", true, 0}, {"", true, 0},
      {" -45", true, -45}, {"+7", true, 7}, {"1a", false, 0}, {"1.5", false, 0},
      {"- 3", true, -3}, {"3-", false, 0}, {"\t1", false, 0}, {"-", false, 0},
  };
  // Blanks are skipped wherever they stand, so "1 23" is 123 and an empty field is 0. The value is
  // compared only where the read succeeds.
  for (const auto& c : cases) {
    long long v = -1;
    EXPECT_EQ(read_i(c.f, v), c.ok) << '"' << c.f << '"';
    if (c.ok) { EXPECT_EQ(v, c.v) << c.f; }
  }
  int v32;
  EXPECT_FALSE(read_i32("2147483648", v32));
  EXPECT_TRUE(read_i32("-2147483648", v32));
  // Written as a difference because 2147483648 does not fit an int literal.
  EXPECT_EQ(v32, -2147483647 - 1);
}

TEST(Fields, ReadingFixedPointFields) {
  struct Case { const char* f; int d; bool ok; double v; } cases[] = {
      {"  1234", 3, true, 1.234}, {" 1.5", 3, true, 1.5}, {"    ", 2, true, 0.0},
      {"-125", 2, true, -1.25},   {"1.2.3", 1, false, 0}, {"12x", 0, false, 0},
      {"1.5e2", 0, true, 150.0},  {" 1 2 3", 1, true, 12.3}, {"   .", 2, false, 0},
  };
  // Without a point the last d digits are decimals: "-125" with d = 2 is -1.25. A point in the
  // field overrides d.
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(read_f(c.f, c.d, v), c.ok) << '"' << c.f << '"';
    if (c.ok) { EXPECT_DOUBLE_EQ(v, c.v) << c.f; }
  }
}

TEST(Fields, FieldsPastTheRecordEndReadAsBlanks) {
  EXPECT_EQ(field_at("abcdef", 3, 2), "cd");
  EXPECT_EQ(field_at("abcdef", 5, 4), "ef");
  EXPECT_EQ(field_at("abc", 7, 3), "");
}

}  // namespace
}  // namespace tobrik
