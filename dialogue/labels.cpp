#include "dialogue/labels.h"

#include <climits>

#include "platform/fields.h"

namespace tobrik {

namespace {
// Open lower end of a range. Bounds are compared inclusively in gmh, so even the smallest int
// matches.
constexpr int lo_any = INT_MIN;
// Open upper end, inclusive in the same way.
constexpr int hi_any = INT_MAX;

// -v, with the smallest int (a command file may hold it) taken as the largest.
int negated(int v) { return v == INT_MIN ? INT_MAX : -v; }
}  // namespace

// One row per key range; the first row of a line whose range holds the key
// gives the text. The detrending-method texts of lines 4 and 5 leave
// positions 2 to 5 blank for the caller's prefix.
const LabelRule label_rules[] = {
    {1, 1, 1, "!tucson ring-width format"},
    {1, 2, 2, "!uea cru tree-ring format"},
    {1, 3, 3, "!tucson tree-ring index format"},
    {1, 4, 4, "!tree-ring compact data format"},
    {1, 5, 5, "!user-defined data format"},

    {2, 0, 0, "!missing values estimated (no plots)"},
    {2, lo_any, hi_any, "!missing values estimated (w/ plots)"},

    {3, 0, 0, "!no data transformation (no plots)"},
    {3, 1, 1, "!log (rt) transform (no plots)"},
    {3, 2, 2, "!log (rt+1/6) transform (no plots)"},
    {3, 3, 3, "!inverse hypersine transform (no plots)"},
    {3, 4, 4, "!spread/level power transform (no plots)"},
    {3, 5, 5, "!adaptive power transform (no plots)"},
    {3, -1, -1, "!log (rt) transform (w/ plots)"},
    {3, -2, -2, "!log (rt+1/6) transform (w/ plots)"},
    {3, -3, -3, "!inverse hypersine transform (w/ plots)"},
    {3, -4, -4, "!spread/level power transform (w/ plots)"},
    {3, -5, -5, "!adaptive power transform (w/ plots)"},

#define TOBRIK_METHOD_LABELS(L)                                  \
    {L, -6, -6, "!    age-dependent spline, init spline"},       \
    {L, -5, -5, "!    friedman super smoother & alpha"},         \
    {L, -4, -4, "!    lowess filter and percent length"},        \
    {L, -3, -3, "!    median filter and window length"},         \
    {L, -2, -2, "!    regional curve method (briffa rcs)"},      \
    {L, -1, -1, "!    tree-ring first-differences"},             \
    {L, 0, 0, "!    no detrending performed"},                   \
    {L, 1, 1, "!    neg expon curve (k>0), no = opt 4"},         \
    {L, 2, 2, "!    neg expon curve (k>0), no = opt 5"},         \
    {L, 3, 3, "!    neg expon curve (any k)"},                   \
    {L, 4, 4, "!    linear regression, any slope curve"},        \
    {L, 5, 5, "!    linear regression, neg slope only"},         \
    {L, 6, 6, "!    horizontal line through mean"},              \
    {L, 7, 7, "!    hugershoff growth curve"},                   \
    {L, 8, 8, "!    general negative exponential curve"},        \
    {L, 10, hi_any, "!    spline curve (fixed 50% cutoff)"},       \
    {L, lo_any, -10, "!    spline curve (pct n 50% cutoff)"}
    TOBRIK_METHOD_LABELS(4),
    TOBRIK_METHOD_LABELS(5),
#undef TOBRIK_METHOD_LABELS

    {6, 0, 0, "!no detrending - raw data or differences"},
    {6, 1, 1, "!non-robust detrending methods used"},
    {6, 2, 2, "!robust detrending methods used"},

    {7, 0, 0, "!no interactive detrending"},
    {7, 1, 1, "!interactive filling of gaps"},
    {7, 2, 2, "!interactive detrending used"},
    {7, 3, 3, "!interactive gap and detrend"},

    {8, 0, 0, "!no indices - raw data or differences used"},
    {8, 1, 1, "!tree-ring indices or ratios (rt/gt)"},
    {8, 2, 2, "!residuals or differences (rt-gt)"},

    {9, 0, 0, "!no autoregressive modeling done"},
    {9, 1, 1, "!non-robust autoregressive modeling"},
    {9, 2, 2, "!robust ar modeling (no plots)"},
    {9, 3, 3, "!robust ar + outliers removed (no plots)"},
    {9, -2, -2, "!robust ar modeling (w/ plots)"},
    {9, -3, -3, "!robust ar + outliers removed (w/ plots)"},

    {10, 0, 0, "!minimum aic pooled ar model order fit (no plots)"},
    {10, 1, 1, "!user-supplied pooled ar model order fit (no plots)"},
    {10, -1, -1, "!minimum aic pooled ar model order fit (w/ plots)"},
    {10, -2, -2, "!user-supplied pooled ar model order fit (w/ plots)"},

    {11, 0, 0, "!pooled ar order fit to all series"},
    {11, -1, -1, "!each series order fit by minimum aic"},
    {11, 1, hi_any, "!supplied ar order fit to all series"},

    {12, 0, 0, "!no mean chronologies computed"},
    {12, 1, 1, "!non-robust (arithmetic) mean chronology"},
    {12, 2, 3, "!robust (biweight) mean chronology"},
    {12, 5, 5, "!jth quantile tree-ring chronology"},
    {12, 6, 6, "!arithmetic mean with bootstrap limits"},
    {12, 7, 7, "!robust mean with bootstrap limits"},
    {12, 8, 8, "!jth quantile with bootstrap limits"},

    {13, 0, 0, "!no variance stabilization performed"},
    {13, 1, 1, "!rbar weighted stabilization method"},
    {13, 2, 2, "!rbar weighted & 67%n spline methods"},
    {13, lo_any, -10, "!spline stabilized (pct n 50% cutoff)"},
    {13, 10, hi_any, "!spline stabilized (fixed 50% cutoff)"},

    {14, lo_any, 0, "!no common period analysis performed"},
    {14, 1, hi_any, "!first and last years of common period"},

    {15, lo_any, hi_any, "!site-tree-core separation mask"},

    {16, 0, 0, "!no running rbar analysis performed"},
    {16, 1, hi_any, "!running rbar window/overlap (no plots)"},
    {16, lo_any, -1, "!running rbar window/overlap (w/ plots)"},

    {17, 1, 1, "!summary statistics of ensemble printed"},
    {17, 2, 2, "!summary & series statistics printed"},
    {17, 3, 3, "!summary, series & long list chronology"},
    {17, 4, 4, "!summary, series, long list, curve plts"},
    {17, 5, 5, "!full output plus interactive detrending"},

    {18, 0, 0, "!no individual core series saved"},
    {18, 1, 1, "!series saved in tucson raw data format"},
    {18, 2, 2, "!series saved in tucson index format"},
    {18, 3, 3, "!series saved in uea cru index format"},
    {18, 4, 4, "!series saved in kzo compact data format"},
    {18, 5, 5, "!series saved in space-delimited columns"},
    {18, 6, 6, "!series saved in tab-delimited columns"},
    {18, 7, 7, "!series saved in comma-delimited columns"},

    {19, 0, 0, "!no spaghetti and mean chronology plots"},
    {19, 1, 1, "!spaghetti plots of all series"},
    {19, 2, 2, "!mean chronology plots"},
    {19, 3, 3, "!spaghetti and mean chronology plots"},

    {20, 0, 0, "!no stand dynamics analyses done"},
    {20, 1, 1, "!endogenous outlier analysis done"},
    {20, 2, 2, "!nowacki/abrams release detection"},
    {20, 3, 3, "!nowacki/abrams (modified by vesk)"},

    {21, lo_any, hi_any, "!running mean window width"},
    {22, lo_any, hi_any, "!percent growth change threshold"},
    {23, lo_any, hi_any, "!standard error limit threshold"},
};
// Computed here, where the array's full size is known. gmh loops over the array itself and does
// not need this count.
const int n_label_rules = static_cast<int>(sizeof label_rules / sizeof label_rules[0]);

void gmh(int line, int value, std::string& label) {
  const std::size_t len = label.size();
  label.assign(len, ' ');
  for (const auto& r : label_rules) {
    if (r.line == line && value >= r.lo && value <= r.hi) {
      label = fixlen(r.text, len);
      return;
    }
  }
}

// Reduces one option line to the single integer its rows are keyed by. Lines without a case use
// their first entry directly.
int label_key(int line, const OptionTable& t) {
  switch (line) {
    // The label depends only on the second entry: 0 selects the text without plots, any other
    // value the one with plots.
    case 2: return t(2, 2);
    // A non-zero second entry flips the sign to select the text with plots: transformation 2 with
    // plots gives -2.
    case 3: return t(3, 2) != 0 ? negated(t(3, 1)) : t(3, 1);
    case 9: return t(9, 3) != 0 ? negated(t(9, 1)) : t(9, 1);
    case 10: {
      const int c = t(10, 1) == 0 ? 0 : 1;  // minimum AIC, or an order given by the user
      // Zero has no negative twin, so the choice is shifted by one before the sign changes: 0
      // becomes -1 and 1 becomes -2.
      return t(10, 2) != 0 ? -(c + 1) : c;
    }
    case 12: {
      const int m = t(12, 1);
      if (m == 0) return 0;
      // Any negative entry is a quantile, so -50 and -25 share key 5.
      const int key = m < 0 ? 5 : (m == 1 ? 1 : 2);  // quantile, arithmetic, biweight
      // Moves each kind to its bootstrap row: 1 to 6, 2 to 7 and 5 to 8. The quantile needs its
      // own branch because adding 5 would give 10, which has no row.
      if (t(12, 3) == 1) return key == 5 ? 8 : key + 5;  // with bootstrap limits: 8, 6, 7
      return key;
    }
    case 16: return t(16, 3) == 1 ? negated(t(16, 1)) : t(16, 1);
    case 21: return t(20, 2);
    case 22: return t(20, 3);
    case 23: return t(20, 4);
    default: return t(line, 1);
  }
}

std::string option_label(int line, const OptionTable& t) {
  // Sized before the call because gmh keeps the length it is given.
  std::string label(label_len, ' ');
  gmh(line, label_key(line, t), label);
  // Overwrites the four blanks after the exclamation mark with four characters, so the length and
  // the rest of the text stay in place.
  if (line == 4) label.replace(1, 4, "1st-");
  if (line == 5) label.replace(1, 4, t(4, 1) == -2 ? "rcs-" : "2nd-");
  return label;
}

}  // namespace tobrik
