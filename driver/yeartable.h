// The closing line of the report and the year table: one tab-separated line
// per year with the columns of the chronology matrix side by side.
#pragma once

#include <string>
#include <vector>

#include "driver/state.h"

namespace tobrik {

// The heads and crn columns (after column 1) of the year table for the
// options; no heads for the variants without a table.
struct YearTableVariant {
  std::vector<std::string> heads;
  std::vector<int> columns;
};
YearTableVariant year_table_variant(const OptionCopies& o);

// One data line of the year table for row k.
std::string year_table_line(int iyr1, int k, const std::vector<int>& columns);

// The closing line to the report and the year table to channel 12.
void close_report_and_year_table();

}  // namespace tobrik
