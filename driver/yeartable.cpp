/*
 * Ends the report and then, if option 12 is on and the options select a variant, writes a head
 * line and one line per year. The variant fixes heads and crn columns together, so the two lists
 * must change in step.
 */
#include "driver/yeartable.h"

#include "blocks.h"
#include "platform/channels.h"
#include "platform/fields.h"

namespace tobrik {

YearTableVariant year_table_variant(const OptionCopies& o) {
  const std::vector<std::string> base = {"year", "num", "seg", "age", "raw", "std", "res", "tob"};
  const std::vector<std::string> rcs = {"rcs yr", "num", "rcs", "sig", "crv"};
  YearTableVariant v;
  // The year and crn column 1 come from year_table_line itself, so eight base heads go with six
  // columns. Each extra head needs one extra column: the longest variant has 8 + 9 heads and 6 + 9
  // columns.
  auto with = [&](std::vector<std::string> extra, std::vector<int> cols) {
    v.heads = base;
    v.heads.insert(v.heads.end(), extra.begin(), extra.end());
    v.columns = {2, 3, 4, 5, 6, 7};
    v.columns.insert(v.columns.end(), cols.begin(), cols.end());
  };
  if (o.o4_1 == -2) {
    if (o.o9_1 > 1) {
      auto e = rcs;
      for (const char* h : {"nabs", "pabs", "npct", "ppct"}) e.push_back(h);
      with(e, {8, 9, 10, 11, 12, 13, 14, 15, 16});
    } else if (o.o9_1 == 1) {
      with(rcs, {8, 9, 10, 11, 12});
    }
  } else if (o.o9_1 > 1) {
    // Tested before option 20, whose heads name the same columns 13 to 16; with both set, these
    // heads win.
    with({"arnabs", "arpabs", "arnpct", "arppct"}, {13, 14, 15, 16});
  } else if (o.o20_1 == 1) {
    with({"ednabs", "edpabs", "ednpct", "edppct"}, {13, 14, 15, 16});
  } else if (o.o9_1 == 1) {
    with({}, {});
  }
  return v;
}

std::string year_table_line(int iyr1, int k, const std::vector<int>& columns) {
  // Rows count from 1: with iyr1 = 1901, k = 3 is year 1903.
  std::string l = " " + fi(iyr1 + k - 1, 6);
  l += tabsep;
  l += ff(tsi2.crn(k, 1), 5, 0);
  for (int c : columns) {
    l += tabsep;
    l += ff(tsi2.crn(k, c), 8, 3);
  }
  return l;
}

void close_report_and_year_table() {
  channels().write(logunits.luout, "");
  channels().write(logunits.luout,
                   " |================ as tal vendrick would say, \"this is the end\" ================|");
  const OptionCopies& o = filestate.opt;
  if (o.o12_1 == 0) return;
  const YearTableVariant v = year_table_variant(o);
  if (v.heads.empty()) return;
  std::string head;
  for (std::size_t i = 0; i < v.heads.size(); ++i) {
    if (i) head += tabsep;
    head += v.heads[i];
  }
  channels().write(logunits.lutabs, head);
  for (int k = 1; k <= filestate.nyears; ++k)
    channels().write(logunits.lutabs, year_table_line(filestate.iyr1, k, v.columns));
}

}  // namespace tobrik
