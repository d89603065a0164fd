/*
 * Holds the menu defaults of the run options in two tables and copies them into `icommands`:
 * set_menu_defaults takes column 1 from option_specs and the further columns from param_defaults,
 * then resets the mask. option_title reads its wording from the first table. Row n-1 must stay
 * option n, because titles are looked up by position.
 */
#include "dialogue/options.h"

#include "blocks.h"

namespace tobrik {

// dflt and ret_value may differ: option 16 stands at 50 when the menu opens, but its <ret> value
// is 0.
const std::array<OptionSpec, 20> option_specs = {{
    {1, "tree-ring data type", true, 1, true, 1, 1, 4},
    {2, "missing data in gaps", true, -9, true, -9, any_lo, any_hi},
    {3, "data transformation", true, 0, true, 0, 0, 5},
    {4, "first detrending", true, -6, true, -6, any_lo, any_hi},  // but not -9..-7
    {5, "second detrending", true, 0, false, 0, any_lo, any_hi},   // but not -9..-7, -2
    {6, "robust detrending", true, 1, true, 1, 1, 1},
    {7, "interactive detrend", true, 0, true, 0, 0, 3},
    {8, "index calculation", true, 1, true, 1, 1, 2},  // <ret> 2 when option 3 is not 0
    {9, "ar modeling method", true, 1, true, 1, 0, 3},
    {10, "pooled ar order", true, 0, true, 0, 0, 10},
    {11, "series ar order", true, 0, true, 0, -1, 10},
    {12, "mean chronology", true, 2, true, 2, -100, 2},
    {13, "stabilize variance", true, 0, true, 1, any_lo, any_hi},
    {14, "common period years", true, 0, true, 0, any_lo, any_hi},
    {15, "site-tree-core mask", false, 0, false, 0, any_lo, any_hi},  // the mask is text
    {16, "running rbar", true, 50, true, 0, any_lo, any_hi},
    {17, "printout option", true, 2, true, 2, 1, 4},
    {18, "core series save", true, 0, true, 0, 0, 7},
    {19, "summary plots", true, 0, true, 0, 0, 3},
    {20, "stand dynamics stuff", true, 0, true, 0, 0, 3},
}};

const std::array<ParamDefault, 17> param_defaults = {{
    {3, 2, 0},  {4, 2, 20}, {4, 3, 0},  {5, 2, 0},  {5, 3, 0},  {9, 2, 0},
    {9, 3, 0},  {10, 2, 0}, {12, 2, 0}, {12, 3, 0}, {12, 4, 0}, {14, 2, 0},
    {16, 2, 25}, {16, 3, 0}, {20, 2, 0}, {20, 3, 0}, {20, 4, 0},
}};

void set_menu_defaults() {
  for (const auto& o : option_specs)
    if (o.has_default) icommands(o.n, 1) = o.dflt;
  for (const auto& p : param_defaults) icommands(p.n, p.k) = p.value;
  commands.mask = default_mask;
}

// The title of option 5 depends on (4,1), so it can change between two showings of the menu. at()
// throws for an n outside 1..20.
const char* option_title(int n) {
  if (n == 5 && icommands(4, 1) == -2) return "rcs detrending";
  return option_specs.at(static_cast<std::size_t>(n - 1)).title;
}

}  // namespace tobrik
