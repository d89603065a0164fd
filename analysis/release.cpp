/*
 * Turns one ring-width series into running means, their standard errors and the relative changes
 * between adjacent windows, then hands them to the release page; a separate scan picks release
 * years out of such changes. The mean after a boundary is the mean w places further along the same
 * array, so one array serves both sides. The optional filter alters the caller's series, start
 * year and length.
 */
#include "analysis/release.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "blocks.h"
#include "platform/console.h"
#include "plots/crnplt11.h"
#include "series/text.h"

namespace tobrik {

namespace {
constexpr int first_tested = 3;  // the first boundary with two changes before it
}  // namespace

void findrl(const float* mb, const float* seb, const float* ma, const float* sea, const float* g,
            int ng, int y0, int r, int pct, int kse, int method, std::vector<int>& years) {
  years.clear();
  const float h = static_cast<float>(pct) / 100.0f;
  // Fewer than five changes leave no boundary with two changes before it and two after.
  if (ng - 2 < first_tested) return;
  if (method != 2 && method != 3) return;
  const float fk = static_cast<float>(kse);
  int last = 0;
  // t runs 1-based as described; element t is [t-1].
  for (int t = first_tested; t <= ng - 2; ++t) {
    const int i = t - 1;
    // The intervals must be disjoint, with growth rising; written as a negated test, it also
    // rejects NaN.
    if (method == 3 && !(ma[i] - fk * sea[i] > mb[i] + fk * seb[i])) continue;
    if (!(g[i] > h && g[i - 1] > g[i - 2] && g[i] > g[i - 1] && g[i] >= g[i + 1])) continue;
    const int y = y0 + t - 1;
    // With r = 5 and a release kept in 1900, 1906 is dropped (5 > 5 fails) and 1907 is kept.
    if (!years.empty() && !(y - last - 1 > r)) continue;
    years.push_back(y);
    last = y;
  }
}

void nowacki(float* x, std::string_view id, int& iyr, int& n, int w, int pct, int kse, char prefilter,
             float* rmean, float* rse, float* gchg, int& iplot) {
  // Returning before the filter leaves x, iyr and n untouched.
  if (iplot <= 0) return;  // release years exist only on the page
  n = std::clamp(n, 0, maxlen);
  if (prefilter == 'y' || prefilter == 'Y') {
    // 1-2-1 binomial filter; f(i-1) from x(i-1), x(i), x(i+1), i = 2..n-1,
    // written over x in place (f(i-1) only needs x(i-1), read before).
    float prev = n > 0 ? x[0] : 0.0f;
    for (int i = 2; i <= n - 1; ++i) {
      const float cur = x[i - 1];
      x[i - 2] = 0.25f * prev + 0.5f * cur + 0.25f * x[i];
      prev = cur;
    }
    iyr += 1;
    n = std::max(n - 2, 0);
  }
  const int nm = w >= 1 ? n - w + 1 : 0;  // running means
  // For n = 30 and w = 10 there are 21 means and 11 changes; the last change reads mean index 20,
  // the final one.
  const int ng = w >= 1 ? n - 2 * w + 1 : 0;  // growth changes
  if (ng < 1) {
    con().put(" *** " + trimmed(id) + ": " + std::to_string(n) +
              " years, too short for two running mean windows of " + std::to_string(w) + " ***");
    return;
  }
  const float fw = static_cast<float>(w);
  const float rootw = std::sqrt(fw);
  for (int k = 0; k < nm; ++k) {
    float sum = 0.0f;
    for (int j = k; j < k + w; ++j) sum += x[j];
    const float m = sum / fw;
    float ss = 0.0f;
    for (int j = k; j < k + w; ++j) ss += (x[j] - m) * (x[j] - m);
    // A one-year window has no spread, and w - 1 would divide by zero.
    const float sd = w > 1 ? std::sqrt(ss / (fw - 1.0f)) : 0.0f;
    rmean[k] = m;
    rse[k] = sd / rootw;
  }
  for (int k = 0; k < ng; ++k)
    gchg[k] = rmean[k] != 0.0f ? (rmean[k + w] - rmean[k]) / rmean[k] : 0.0f;

  const int method = icommands(20, 1);
  const auto len = static_cast<std::size_t>(maxlen);
  // Not negative here, since ng >= 1 implies 2w <= n <= maxlen.
  const auto after = static_cast<std::size_t>(maxlen - w);
  crnplt11(std::span<const float>(x, len), std::span<const float>(rmean, len), std::span<const float>(rse, len),
           std::span<const float>(rmean + w, after), std::span<const float>(rse + w, after),
           std::span<const float>(gchg, len), iyr, n, ng, w, pct, kse, id, " running mean growth series",
           " % growth change (blue) and raw data (red)", "years", "running growth", "years", "relative growth",
           iplot, maxlen, method, prefilter);
}

}  // namespace tobrik
