/*
 * Checks how typed integers are left-justified, measured and read, how an integer gets its write
 * form, and how the option table is defaulted and laid out in memory. The integer tests run a list
 * of cases through one routine. The table tests work on the shared globals icommands and commands,
 * so they clear icommands first and set the cells they rely on.
 */
#include <gtest/gtest.h>

#include "blocks.h"
#include "dialogue/intfields.h"
#include "dialogue/options.h"

namespace tobrik {
namespace {

std::string padded(const std::string& s, std::size_t n) {
  std::string r = s;
  r.resize(n, ' ');
  return r;
}

TEST(Intfrm, LeftJustifiesAndBuildsTheReadForm) {
  // The width counts the non-blank characters, not the span they cover: "1 2" gives (i2) and a
  // blank field gives (i0).
  struct Case { std::string in, text, form; int len; } cases[] = {
      {"5", "5", "(i1)", 1},
      {padded("  12", 10), padded("12", 10), "(i2)", 10},
      {padded("   -100", 10), padded("-100", 10), "(i4)", 10},
      {padded("-6", 10), padded("-6", 10), "(i2)", 10},
      {"1234567890", "1234567890", "(i10)", 10},
      {padded("", 8), padded("", 8), "(i0)", 8},
      {padded("1 2", 10), padded("1 2", 10), "(i2)", 10},
  };
  // Each case is copied because intfrm rewrites its first argument in place.
  for (auto c : cases) {
    std::string form;
    intfrm(c.in, form);
    EXPECT_EQ(c.in, c.text);
    EXPECT_EQ(form, padded(c.form, 20));
  }
}

// "1 23" has three non-blank characters, so only "1 2" is read and gives 12; "1 2" is read over
// two characters and gives 1.
TEST(Intfrm, AnswersReadAsTheyShow) {
  struct Case { const char* answer; bool ok; int v; } cases[] = {
      {"  12", true, 12}, {"1 23", true, 12}, {"1 2", true, 1}, {"-6", true, -6},
      {"abc", false, 0},  {"", false, 0},     {"        ", false, 0},
      {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"99999999999", false, 0},
      {"12x", false, 0},
  };
  for (const auto& c : cases) {
    int v = -777;
    EXPECT_EQ(read_answer_int(c.answer, v), c.ok) << '"' << c.answer << '"';
    if (c.ok) { EXPECT_EQ(v, c.v); }
  }
}

// The sign takes a place, so -999 needs (i4). Seven digits leave the form blank.
TEST(Intfrm1, NarrowestWriteForm) {
  struct Case { int v; const char* form; } cases[] = {
      {0, "(i1)"}, {9, "(i1)"}, {-9, "(i2)"}, {10, "(i2)"}, {-10, "(i3)"}, {999, "(i3)"},
      {-999, "(i4)"}, {9999, "(i4)"}, {-1000, "(i5)"}, {99999, "(i5)"}, {999999, "(i6)"},
      {-999999, "(i7)"}, {1000000, ""}, {-1000000, ""},
  };
  for (const auto& c : cases) {
    std::string form;
    intfrm1(c.v, form);
    EXPECT_EQ(form, padded(c.form, 20)) << c.v;
  }
}

TEST(OptionTables, MenuDefaultsKeepTheUndefaultedCells) {
  icommands.clear();
  icommands(2, 2) = 1;
  icommands(15, 1) = 7;
  icommands(20, 5) = 1;
  icommands(4, 1) = 12;
  icommands(16, 2) = 3;
  set_menu_defaults();
  struct Cell { int n, k, v; } cells[] = {
      {1, 1, 1},  {2, 1, -9}, {3, 1, 0},  {4, 1, -6}, {4, 2, 20}, {5, 1, 0},  {6, 1, 1},
      {7, 1, 0},  {8, 1, 1},  {9, 1, 1},  {10, 1, 0}, {11, 1, 0}, {12, 1, 2}, {13, 1, 0},
      {14, 1, 0}, {16, 1, 50}, {16, 2, 25}, {17, 1, 2}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0},
      {2, 2, 1},  {15, 1, 7}, {20, 5, 1},
  };
  for (const auto& c : cells) EXPECT_EQ(icommands(c.n, c.k), c.v) << c.n << "," << c.k;
  EXPECT_EQ(commands.mask, "SSSTTCC ");
  EXPECT_STREQ(option_title(5), "second detrending");
  // The title of option 5 depends on cell (4,1), where -2 selects the regional curve wording.
  icommands(4, 1) = -2;
  EXPECT_STREQ(option_title(5), "rcs detrending");
}

TEST(OptionTables, StoredColumnByColumn) {
  icommands.clear();
  icommands(30, 1) = 5;
  icommands(1, 2) = 6;
  // A column holds 30 cells, so (1,2) follows (30,1) directly, at index 30.
  EXPECT_EQ(icommands.cell[29], 5);
  EXPECT_EQ(icommands.cell[30], 6);
}

}  // namespace
}  // namespace tobrik
