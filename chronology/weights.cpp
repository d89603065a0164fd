#include "chronology/weights.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "plots/crnplt7.h"
#include "series/filehelp.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int weight_decimals = 4;  // the weights are kept as the weights file's 8.4 fields hold them

struct WeightsState {
  int n = 0, nc = 0;
  std::vector<float> w;       // weight of series j in year i at (j - 1) * n + (i - 1)
  std::vector<float> park;    // the parked series store, same layout
  std::vector<int> order;     // ascending order of a year's sample
  std::vector<float> year;    // one year's weights, for the summary
};

WeightsState& state() {
  static WeightsState s;
  return s;
}

struct KindTexts {
  const char* suffix;
  const char* tag;
  const char* title;
  int code;
};

KindTexts kind_texts(char kind) {
  switch (kind) {
    case 'n': return {"_raw_wgts.txt", "raw", " Raw Biweights", 1};
    case 's': return {"_ind_wgts.txt", "ind", " Index Biweights", 2};
    case 'r': return {"_res_wgts.txt", "res", " Residual Biweights", 3};
    default: return {"_rcs_wgts.txt", "rcs", " Rcs Biweights", 4};
  }
}

// Writes the series of the store whose save flag is 1 on lufile in the save
// format of option 18, with the 3-character series tag.
void save_weights(const char* tag) {
  static float work[maxlen];
  static int iwork[maxlen];
  static int sel[maxser];
  sis(tsi1.xs, work, tsi1.nc, tsi1.itabs, tsi1.idents.data(), iwork, sel, std::string(85, ' '), maxlen, maxser,
      tag);
}

}  // namespace

bool weights_pass_active() {
  return icommands(12, 1) == 2 && (icommands(19, 1) == 2 || icommands(19, 1) == 3 || icommands(18, 1) > 0);
}

void weights_begin(int n, int nc) {
  WeightsState& s = state();
  s.n = n;
  s.nc = nc;
  s.w.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(nc), missing);
  if (s.order.size() < static_cast<std::size_t>(maxser)) s.order.resize(maxser);
}

void weights_year(int i, const float* sample, const int* series, int k, const float* sorted_wts, bool computed) {
  WeightsState& s = state();
  auto cell = [&s, i](int j) -> float& { return s.w[static_cast<std::size_t>(j - 1) * s.n + (i - 1)]; };
  if (!computed) {
    for (int m = 0; m < k; ++m) cell(series[m]) = 1.0f;
    return;
  }
  // Pair the m-th smallest value with its series; equal values carry equal
  // weights, so ties may pair either way.
  std::iota(s.order.begin(), s.order.begin() + k, 0);
  std::stable_sort(s.order.begin(), s.order.begin() + k,
                   [sample](int a, int b) { return sample[a] < sample[b]; });
  for (int m = 0; m < k; ++m)
    cell(series[s.order[m]]) = static_cast<float>(round_dec(sorted_wts[m], weight_decimals));
}

float weight_of(int i, int j) {
  const WeightsState& s = state();
  if (i < 1 || i > s.n || j < 1 || j > s.nc) return missing;
  return s.w[static_cast<std::size_t>(j - 1) * s.n + (i - 1)];
}

void weights_finish(char kind, int n, int first, int maxn) {
  WeightsState& s = state();
  if (maxn <= 5 || n != s.n || n < 1) return;
  const int nc = s.nc;
  // Columns 1 and 2 carry the plot lines even with a single series.
  const int cols = std::max(nc, 2);
  s.park.resize(static_cast<std::size_t>(cols) * n);
  for (int j = 1; j <= cols; ++j) std::copy(tsi1.column(j), tsi1.column(j) + n, s.park.begin() + (j - 1) * n);
  for (int j = 1; j <= nc; ++j) std::copy(s.w.begin() + (j - 1) * n, s.w.begin() + j * n, tsi1.column(j));

  const KindTexts kt = kind_texts(kind);
  const int save_format = icommands(18, 1);
  if (save_format > 0) {
    auto& ch = channels();
    if (ch.open(logunits.lufile, base_name(commands.fname) + kt.suffix, OpenStatus::fresh)) {
      if (save_format <= 3) {
        for (auto& h : commands.hdrline) {
          h = fixlen(h, 85);
          h.replace(82, 3, "   ");
          ch.write(logunits.lufile, h);
        }
      }
      save_weights(kt.tag);
      ch.close(logunits.lufile, true);
    }
  }

  // Median, lower hinge and minimum weight of every year.
  s.year.resize(std::max(nc, 1));
  for (int i = 1; i <= n; ++i) {
    int c = 0;
    for (int j = 1; j <= nc; ++j)
      if (tsi1.x(i, j) != missing) s.year[c++] = tsi1.x(i, j);
    float med = missing, uh, lh = missing, hs, mn = missing, mx;
    if (c > 0) mfs(s.year.data(), c, med, uh, lh, hs, mn, mx);
    tsi1.tsmean[i - 1] = med;
    tsi1.x(i, 1) = lh;
    tsi1.x(i, 2) = mn;
  }
  const int plots = icommands(19, 1);
  if (plots == 2 || plots == 3) {
    const auto len = static_cast<std::size_t>(n);
    crnplt7(std::span<const float>(tsi1.tsmean, len), std::span<const float>(tsi1.column(1), len),
            std::span<const float>(tsi1.column(2), len), n, first, trimmed(commands.fname), kt.title, "years",
            "weights", commands.pltchr[0], kt.code);
  }
  for (int j = 1; j <= cols; ++j) std::copy(s.park.begin() + (j - 1) * n, s.park.begin() + j * n, tsi1.column(j));
}

}  // namespace tobrik
