// The release detection stage: every raw series in turn goes to the release
// detection with option 20's settings; after each page the user may change
// the settings and see the same series again, taken afresh.
#include <algorithm>
#include <array>
#include <string>

#include "analysis/release.h"
#include "blocks.h"
#include "dialogue/intfields.h"
#include "driver/stages.h"
#include "driver/state.h"
#include "platform/console.h"

namespace tobrik {

namespace {

// The ranges of the settings' questions.
constexpr int window_lo = 5, window_hi = 50;
constexpr int percent_lo = 5, percent_hi = 200;
constexpr int kse_lo = 0, kse_hi = 5;

// Asks until the answer reads as an integer inside lo..hi.
int ask_in_range(const char* text, int lo, int hi) {
  for (;;) {
    int v = 0;
    if (read_answer_int(ask45(text), v) && v >= lo && v <= hi) return v;
  }
}

struct ReleaseSettings {
  int w, pct, kse;
  char prefilter;
};

}  // namespace

void stage_release_detection() {
  const OptionCopies& o = filestate.opt;
  if (o.o20_1 <= 1) return;
  // Work copy of one series and the running means, kept in static storage.
  static std::array<float, maxlen> work, rmean, rse, gchg;
  int iplot = o.o20_5;
  for (int j = 1; j <= tsi1.nc; ++j) {
    ReleaseSettings set{o.o20_2, o.o20_3, o.o20_4, 'N'};
    for (;;) {
      // The series afresh: full length and first year.
      int iyr = tsi1.itab(j, ify);
      int n = std::clamp(tsi1.itab(j, ily) - iyr + 1, 0, maxlen);
      const int row0 = std::clamp(iyr - filestate.iyr1, 0, maxlen);
      n = std::min(n, maxlen - row0);
      const float* col = tsi1.column(j);
      std::copy(col + row0, col + row0 + n, work.begin());
      nowacki(work.data(), tsi1.ident(j), iyr, n, set.w, set.pct, set.kse, set.prefilter, rmean.data(),
              rse.data(), gchg.data(), iplot);
      if (iplot <= 0) break;
      con().blank_line();
      const char c = first_char(ask45(" change release detection settings? y/<n>"));
      if (c != 'y' && c != 'Y') break;
      set.w = ask_in_range(" running mean window width (5-50)", window_lo, window_hi);
      set.pct = ask_in_range(" percent growth change threshold (5-200)", percent_lo, percent_hi);
      set.kse = ask_in_range(" standard error threshold (0-5)", kse_lo, kse_hi);
      set.prefilter = ask_yn(" prefilter with 3-point binomial? y/<n>") ? 'Y' : 'N';
    }
  }
}

}  // namespace tobrik
