/*
 * Checks the label texts shown beside the menu options, first from a line number and key given
 * directly, then from the values in an option table. Gmh tests the raw lookup, which fills a field
 * of the caller's length. OptionLabel tests the step above it, where several cells are combined
 * into one key and the detrending lines get a prefix. Both compare against texts padded to 50
 * characters.
 */
#include <gtest/gtest.h>

#include "blocks.h"
#include "dialogue/labels.h"

namespace tobrik {
namespace {

// Cutting comes before padding, so the result has 50 characters for a text of any length. The
// pooled ar texts ending in "(no plots" fill the field exactly, without their closing bracket.
std::string pad50(const std::string& s) {
  std::string r = s.substr(0, 50);
  r.resize(50, ' ');
  return r;
}

std::string label(int line, int key) {
  // The field starts full of x, so a label that leaves part of it unwritten fails the comparison.
  // This also proves that a key without a text blanks the field.
  std::string l(50, 'x');
  gmh(line, key, l);
  return l;
}

TEST(Gmh, LabelsByLineAndKey) {
  struct Case { int line, key; const char* text; } cases[] = {
      {1, 1, "!tucson ring-width format"},
      {1, 5, "!user-defined data format"},
      {1, 0, ""},
      {1, 6, ""},
      {2, 0, "!missing values estimated (no plots)"},
      {2, -3, "!missing values estimated (w/ plots)"},
      {3, -4, "!spread/level power transform (w/ plots)"},
      {3, 5, "!adaptive power transform (no plots)"},
      {4, 9, ""},
      {4, -7, ""},
      {4, -9, ""},
      {4, 10, "!    spline curve (fixed 50% cutoff)"},
      {5, -10, "!    spline curve (pct n 50% cutoff)"},
      {5, -2, "!    regional curve method (briffa rcs)"},
      {9, -1, ""},
      {9, -3, "!robust ar + outliers removed (w/ plots)"},
      {10, 1, "!user-supplied pooled ar model order fit (no plots"},
      {10, -2, "!user-supplied pooled ar model order fit (w/ plots"},
      {11, 7, "!supplied ar order fit to all series"},
      {11, -2, ""},
      {12, 3, "!robust (biweight) mean chronology"},
      {12, 4, ""},
      {13, 5, ""},
      {13, -9, ""},
      {13, -10, "!spline stabilized (pct n 50% cutoff)"},
      {14, 0, "!no common period analysis performed"},
      {14, -1850, "!no common period analysis performed"},
      {14, 1850, "!first and last years of common period"},
      {15, 123, "!site-tree-core separation mask"},
      {16, -1, "!running rbar window/overlap (w/ plots)"},
      {17, 5, "!full output plus interactive detrending"},
      {20, 3, "!nowacki/abrams (modified by vesk)"},
      {23, -5, "!standard error limit threshold"},
  };
  for (const auto& c : cases) EXPECT_EQ(label(c.line, c.key), pad50(c.text)) << c.line << "," << c.key;
  // a shorter field gets the text cut to its length
  std::string shortfield(10, ' ');
  gmh(1, 3, shortfield);
  EXPECT_EQ(shortfield, "!tucson tr");
}

// The key each caller forms from the option table, and the prefixes of the
// two detrending lines.
TEST(OptionLabel, KeysFromTheOptionValues) {
  // A case lists only the cells that matter to its label. Order 3 with plot flag (10,2) set gives
  // the user-supplied text with plots, and order 0 with the same flag still gives the minimum aic
  // text. The detrending prefix goes into columns 2 to 5, so method 9, which has no text of its
  // own, shows just " 1st-".
  struct Case {
    std::vector<std::array<int, 3>> cells;  // (n, k, value)
    int line;
    const char* text;
  } cases[] = {
      {{{12, 1, 0}}, 12, "!no mean chronologies computed"},
      {{{12, 1, 1}}, 12, "!non-robust (arithmetic) mean chronology"},
      {{{12, 1, -50}, {12, 3, 1}}, 12, "!jth quantile with bootstrap limits"},
      {{{12, 1, 2}, {12, 3, 1}}, 12, "!robust mean with bootstrap limits"},
      {{{12, 1, 1}, {12, 3, 1}}, 12, "!arithmetic mean with bootstrap limits"},
      {{{10, 1, 3}}, 10, "!user-supplied pooled ar model order fit (no plots"},
      {{{10, 1, 0}, {10, 2, 1}}, 10, "!minimum aic pooled ar model order fit (w/ plots)"},
      {{{10, 1, 3}, {10, 2, 1}}, 10, "!user-supplied pooled ar model order fit (w/ plots"},
      {{{16, 1, 50}, {16, 3, 1}}, 16, "!running rbar window/overlap (w/ plots)"},
      {{{16, 1, 0}, {16, 3, 1}}, 16, "!no running rbar analysis performed"},
      {{{3, 1, 2}, {3, 2, 1}}, 3, "!log (rt+1/6) transform (w/ plots)"},
      {{{9, 1, 2}, {9, 3, 1}}, 9, "!robust ar modeling (w/ plots)"},
      {{{2, 1, -9}, {2, 2, 1}}, 2, "!missing values estimated (w/ plots)"},
      {{{4, 1, -6}}, 4, "!1st-age-dependent spline, init spline"},
      {{{4, 1, 9}}, 4, " 1st-"},
      {{{4, 1, 1}, {5, 1, 6}}, 5, "!2nd-horizontal line through mean"},
      {{{4, 1, -2}, {5, 1, -6}}, 5, "!rcs-age-dependent spline, init spline"},
      {{{20, 2, 99}}, 21, "!running mean window width"},
  };
  for (const auto& c : cases) {
    // A new table for each case keeps the cells of one case out of the next.
    OptionTable t;
    for (const auto& cell : c.cells) t(cell[0], cell[1]) = cell[2];
    EXPECT_EQ(option_label(c.line, t), pad50(c.text)) << c.text;
    EXPECT_EQ(option_label(c.line, t), option_label(c.line, t));  // no state between calls
  }
}

}  // namespace
}  // namespace tobrik
