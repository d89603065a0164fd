/*
 * Checks the blank-padded text helpers: csr measures a string, while blank, stringclean and lalign
 * edit it in place and keep its length. Each test builds its own strings, so their order is free.
 */
#include <gtest/gtest.h>

#include "series/text.h"

namespace tobrik {
namespace {

std::string padded(const std::string& s, std::size_t n) {
  std::string r = s;
  r.resize(n, ' ');
  return r;
}

TEST(TextHelpers, CsrModes) {
  // m1 ends at the first blank, m2 at the last nonblank, m3 at the first blank or dot: "name.txt"
  // gives 8, 8, 4.
  struct Case { std::string text; int m1, m2, m3; } cases[] = {
      {padded("abc def", 10), 3, 7, 3},
      {padded("name.txt", 60), 8, 8, 4},
      {"abcdef", 6, 6, 6},
      {"ab.cd", 5, 5, 2},
      {padded("", 12), 0, 0, 0},
      {"", 0, 0, 0},
      {"\tx ", 2, 2, 2},  // a tab is an ordinary character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csr(c.text, 1), c.m1) << '"' << c.text << '"';
    EXPECT_EQ(csr(c.text, 2), c.m2) << '"' << c.text << '"';
    EXPECT_EQ(csr(c.text, 3), c.m3) << '"' << c.text << '"';
    // Modes outside 1 to 3 act as mode 1.
    EXPECT_EQ(csr(c.text, 0), c.m1);
    EXPECT_EQ(csr(c.text, 7), c.m1);
  }
  // Starts at -1 so that 3 can only come from the call.
  int pos = -1;
  csr(padded("abc", 9), pos, 2);
  EXPECT_EQ(pos, 3);
}

TEST(TextHelpers, BlankClearsTheWholeField) {
  std::string t = "ab\tc\0d";
  blank(t);
  EXPECT_EQ(t, std::string(t.size(), ' '));
}

TEST(TextHelpers, StringcleanSqueezesBlanksOut) {
  std::string t = padded("Raw Measurements EVplt.txt", 60);
  stringclean(t, 60);
  EXPECT_EQ(t, padded("RawMeasurementsEVplt.txt", 60));

  t = "a  b c";
  stringclean(t, 6);
  EXPECT_EQ(t, "abc   ");

  // Positions after n never change; n of 0 or 1 changes nothing.
  t = "a b c d";
  // Only "a b " is squeezed, to "ab  "; "c d" stays put.
  stringclean(t, 4);
  EXPECT_EQ(t, "ab  c d");
  t = " a b";
  stringclean(t, 1);
  EXPECT_EQ(t, " a b");
  stringclean(t, 0);
  EXPECT_EQ(t, " a b");
}

TEST(TextHelpers, LalignMovesTheTextLeft) {
  // Inner blanks survive, unlike in stringclean.
  struct Case { std::string in, out; } cases[] = {
      {"   abc  ", "abc     "}, {"abc ", "abc "}, {"    ", "    "}, {"", ""}, {" a b", "a b "},
  };
  for (auto c : cases) {
    lalign(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

}  // namespace
}  // namespace tobrik
