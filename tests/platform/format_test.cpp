/*
 * Checks format texts from parsing to use: parse_format turns a text into a list of items or
 * rejects it, and read_record and write_record then walk that list over a record's columns.
 */
#include <gtest/gtest.h>

#include "platform/format.h"

namespace tobrik {
namespace {

TEST(FormatText, AcceptedTexts) {
  struct Case { const char* text; int items; int values; } cases[] = {
      {"(10f8.3)", 10, 10},   {"(13f6.0)", 13, 13}, {"(20F4.0)", 20, 20},
      {"(a8,i4,10f6.0)", 12, 11}, {"(3x,f8.2)", 2, 1}, {"( 2(i4, 1x) )", 4, 2},
      {"f8.3", 1, 1},         {"(e12.4)", 1, 1},    {"(x,i3)   ", 2, 1},
  };
  for (const auto& c : cases) {
    auto f = parse_format(c.text);
    ASSERT_TRUE(f) << c.text;
    // Repeats are unrolled: "( 2(i4, 1x) )" gives four items, of which two carry values. Text and
    // skip items count as items but not as values.
    EXPECT_EQ(static_cast<int>(f->items.size()), c.items) << c.text;
    EXPECT_EQ(f->value_fields(), c.values) << c.text;
  }
}

TEST(FormatText, RejectedTexts) {
  for (const char* t : {"", "()", "(10f8)", "(%s%n)", "(f8.3", "f8.3)", "(0f8.3)", "(i0)",
                        "(10q8.3)", "(f8.9)", "(99999f8.3)", "(i4;i4)", "(1(1(1(1(1(1(i1)))))))"})
    EXPECT_FALSE(parse_format(t)) << t;
}

TEST(FormatText, ReadsRecordsByColumns) {
  auto f = parse_format("(a6,i4,3f6.2)");
  ASSERT_TRUE(f);
  std::vector<double> v;
  // The a6 text yields no value, so v[0] is the i4 field. "125" has no point and takes two
  // decimals from f6.2, giving 1.25.
  ASSERT_TRUE(read_record(*f, "abc1231950   125  -250  1.5", v));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 1950);
  EXPECT_DOUBLE_EQ(v[1], 1.25);
  EXPECT_DOUBLE_EQ(v[2], -2.5);
  EXPECT_DOUBLE_EQ(v[3], 1.5);
  // A short record: the missing fields read as blanks.
  ASSERT_TRUE(read_record(*f, "abc1231950", v));
  EXPECT_EQ(v[1], 0.0);
  EXPECT_FALSE(read_record(*f, "abc1231950  x125", v));
}

TEST(FormatText, WritesRecords) {
  auto f = parse_format("(i4,2x,2f7.3)");
  ASSERT_TRUE(f);
  EXPECT_EQ(write_record(*f, {1950, 0.0625, -12.0}), "1950    0.063-12.000");
  // Writing ends at the first field left without a value; the 2x before it still puts out its two
  // blanks.
  EXPECT_EQ(write_record(*f, {1950}), "1950  ");
}

}  // namespace
}  // namespace tobrik
