/*
 * Builds the option table of the report as fixed-column text. For each line, a row of specs gives
 * the text and the value fields, and the entry of keys at the same index chooses the label through
 * gmh. Values are placed first, the text fills only blanks around them, and the label follows from
 * column 42. Printed numbers come from icommands, while some keys are worked out from the copies
 * in o, so a label follows the copy where the two differ.
 */
#include "driver/opttable.h"

#include "blocks.h"
#include "dialogue/labels.h"
#include "platform/channels.h"
#include "platform/fields.h"

namespace tobrik {

namespace {

// One integer field of a line: the cell and its columns.
struct Field {
  // Columns count from 1 and both ends belong to the field: 21 to 25 is five wide.
  int n, k;       // icommands cell
  int from, to;   // columns
};

// The field list may be empty, as for the mask line, whose value is text and is placed separately.
struct LineSpec {
  const char* text;
  std::vector<Field> fields;
};

// Label keys of the pooled AR order and mean chronology lines.
int pooled_key(const OptionCopies& o) {
  // Both settings are folded into one key. A minus sign alone would not do, since 0 cannot carry
  // it: with o10_2 set, 0 becomes -1 and 1 becomes -2.
  const bool user = o.o10_1 != 0;
  if (o.o10_2 == 0) return user ? 1 : 0;
  return user ? -2 : -1;
}

// Without the bootstrap flag the key is 1, 2 or 5, with it 6, 7 or 8; a method other than 0, 1 or
// 2 takes the last pair.
int mean_key(const OptionCopies& o) {
  if (o.o12_1 == 0) return 0;
  const bool boot = o.o12_3 == 1;
  if (o.o12_1 == 1) return boot ? 6 : 1;
  if (o.o12_1 == 2) return boot ? 7 : 2;
  return boot ? 8 : 5;  // quantile
}

// The label is held at 50 characters, so the replacements at positions 1 to 4 in
// option_table_lines stay inside it.
std::string label_of(int code, int value) {
  std::string label(50, ' ');
  label[0] = '!';
  gmh(code, value, label);
  return fixlen(label, 50);
}

}  // namespace

std::vector<std::string> option_table_lines(const OptionCopies& o) {
  const auto& ic = icommands;
  // Entry i belongs to keys[i] and to label code i + 1, so a line added or moved here needs the
  // same change in keys. Codes 1 to 20 equal the option numbers; 21 to 23 are further cells of
  // option 20.
  static const std::vector<LineSpec> specs = {
      {"tree-ring data type", {{1, 1, 21, 25}}},
      {"missing data in gaps", {{2, 1, 21, 25}, {2, 2, 26, 38}}},
      {"data transformation", {{3, 1, 21, 25}, {3, 2, 26, 38}}},
      {"first detrending", {{4, 1, 21, 25}, {4, 2, 26, 32}, {4, 3, 33, 38}}},
      {"second detrending", {{5, 1, 21, 25}, {5, 2, 26, 32}, {5, 3, 33, 38}}},
      {"robust detrending", {{6, 1, 21, 25}}},
      {"interactive detrend", {{7, 1, 21, 25}}},
      {"index calculation", {{8, 1, 21, 25}}},
      {"ar modeling method", {{9, 1, 21, 25}, {9, 2, 26, 32}, {9, 3, 33, 38}}},
      {"pooled ar order", {{10, 1, 21, 25}, {10, 2, 26, 38}}},
      {"series ar order", {{11, 1, 21, 25}}},
      {"mean chronology", {{12, 1, 22, 25}, {12, 3, 26, 29}, {12, 4, 30, 34}, {12, 2, 35, 38}}},
      {"stabilize variance", {{13, 1, 21, 25}}},
      {"common period years", {{14, 1, 25, 29}, {14, 2, 30, 34}}},
      {"site-tree-core mask", {}},
      {"running rbar", {{16, 1, 25, 29}, {16, 2, 30, 34}, {16, 3, 35, 38}}},
      {"printout option", {{17, 1, 21, 25}}},
      {"core series save", {{18, 1, 21, 25}}},
      {"summary plot displays", {{19, 1, 24, 25}}},
      {"stand dynamics stuff", {{20, 1, 21, 25}, {20, 5, 26, 38}}},
      {"running mean window", {{20, 2, 21, 25}}},
      {"percent growth change", {{20, 3, 24, 25}}},
      {"std error threshold", {{20, 4, 21, 25}}},
  };
  // A negative key tells gmh that a second setting is on: a window of 50 in (16,1) gives 50, or
  // -50 when (16,3) is 1.
  const int keys[23] = {ic(1, 1),
                        ic(2, 2),
                        o.o3_2 != 0 ? -o.o3_1 : o.o3_1,
                        ic(4, 1),
                        ic(5, 1),
                        ic(6, 1),
                        ic(7, 1),
                        ic(8, 1),
                        o.o9_3 != 0 ? -o.o9_1 : o.o9_1,
                        pooled_key(o),
                        ic(11, 1),
                        mean_key(o),
                        ic(13, 1),
                        ic(14, 1),
                        ic(15, 1),
                        ic(16, 3) == 1 ? -ic(16, 1) : ic(16, 1),
                        ic(17, 1),
                        ic(18, 1),
                        ic(19, 1),
                        ic(20, 1),
                        ic(20, 2),
                        ic(20, 3),
                        ic(20, 4)};

  std::vector<std::string> out;
  std::string head;
  put_at(head, 24, "opt");
  put_at(head, 37, "plt");
  out.push_back(head);
  for (int i = 0; i < 23; ++i) {
    const int code = i + 1;
    std::string label = label_of(code, keys[i]);
    if (code == 4) label.replace(1, 4, "1st-");
    // While (4,1) is -2, option 5 holds the regional curve and not a second detrending, so its
    // prefix changes. Each prefix has four characters and leaves the label's length alone.
    if (code == 5) label.replace(1, 4, ic(4, 1) == -2 ? "rcs-" : "2nd-");
    // Starting in column 42, 39 characters end this line at column 80; the other labels run to
    // column 91.
    if (code == 10) label.resize(39);
    std::string line;
    for (const Field& f : specs[i].fields) {
      const int w = f.to - f.from + 1;
      std::string v = fi(ic(f.n, f.k), w);
      // The percent threshold may reach 200 in its two-column field: it
      // keeps its digits and takes the column to its left.
      if (code == 22 && v.find('*') != std::string::npos) {
        // For 200 the start is 25 - 3 + 1 = 23, the first column after the line's text, which ends
        // in column 22.
        v = std::to_string(ic(f.n, f.k));
        put_at(line, f.to - static_cast<int>(v.size()) + 1, v);
      } else {
        put_at(line, f.from, v);
      }
    }
    // The text from column 2; where it reaches into a value field (the two
    // 20-character texts end in column 21) a digit of the value wins.
    const std::string text = specs[i].text;
    // The mask line has no fields and arrives here empty, so without this the loop below would
    // index past its end.
    if (line.size() < text.size() + 1) line.resize(text.size() + 1, ' ');
    for (std::size_t c = 0; c < text.size(); ++c)
      if (line[c + 1] == ' ') line[c + 1] = text[c];
    // The mask shown is the saved one, in columns 28-35, not the working mask that the
    // common-period step sets again.
    if (code == 15) put_at(line, 28, fixlen(commands.savmask, 8));
    put_at(line, 42, label);
    if (code == 20) out.push_back("");
    out.push_back(line);
  }
  return out;
}

// The empty string in the list is written too, as the blank record that sets off option 20's
// lines.
void write_option_table(const OptionCopies& o) {
  for (const auto& l : option_table_lines(o)) channels().write(logunits.luout, l);
}

}  // namespace tobrik
