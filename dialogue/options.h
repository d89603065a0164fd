// The run options: the menu title, the default that the menu sets on every
// entry, and the <ret> default and range of each option's question.
// The cells themselves live in `icommands` (include/blocks.h).
#pragma once

#include <array>
#include <climits>
#include <limits>

namespace tobrik {

struct OptionSpec {
  int n;              // option number, row of icommands
  const char* title;  // as the menu prints it
  bool has_default;   // the menu sets (n,1) to dflt on every entry
  int dflt;
  bool has_ret;       // <ret> at the question takes ret_value
  int ret_value;
  int lo, hi;         // accepted range of the question (INT_MIN/INT_MAX: any)
};

inline constexpr int any_lo = std::numeric_limits<int>::min();
inline constexpr int any_hi = std::numeric_limits<int>::max();

// Options 1 to 20 in order (index n-1).
extern const std::array<OptionSpec, 20> option_specs;

// A parameter cell that the menu defaults on every entry.
struct ParamDefault {
  int n, k, value;
};
extern const std::array<ParamDefault, 17> param_defaults;

// What the menu writes on entry: every defaulted cell and the mask
// "SSSTTCC ". The cells (2,2), (15,1) and (20,5) keep their values.
void set_menu_defaults();

// The title of option n as the menu shows it: option 5 reads
// "rcs detrending" while option 4 is -2.
const char* option_title(int n);

}  // namespace tobrik
