// Release detection after Nowacki and Abrams: running means of one
// ring-width series over a window of w years, the relative growth change
// from each window to the next, and release years at local peaks of that
// change above a percent threshold. The modified form (option 20 = 3) also
// asks that the two windows differ by more than kse standard errors.
#pragma once

#include <string_view>
#include <vector>

namespace tobrik {

// findrl: the release years of one series.
// Boundary t (1-based, t = 1..ng) has the mean before mb(t) with standard
// error seb(t), the mean after ma(t) with sea(t) and the growth change g(t);
// g(1) belongs to year y0. For t = 3..ng-2 (the last change is never
// examined) a boundary is a peak when
//     g(t) > pct/100, g(t-1) > g(t-2), g(t) > g(t-1), g(t) >= g(t+1);
// with method 3 it must first pass ma(t) - kse sea(t) > mb(t) + kse seb(t).
// Any method but 2 and 3 finds nothing. A peak in year y = y0 + t - 1 is
// kept when it is the first, or when y - last - 1 > r (last = the previous
// kept year). Every release is returned, in ascending years.
// Arrays are 0-based: element t of the description is [t-1].
void findrl(const float* mb, const float* seb, const float* ma, const float* sea, const float* g,
            int ng, int y0, int r, int pct, int kse, int method, std::vector<int>& years);

// nowacki: prepares one series and shows its release page.
//   x      (in/out, maxlen places) the series x(1..n); with prefilter "y" or
//          "Y" replaced by its 1-2-1 binomial filter, which drops the first
//          and the last value: iyr + 1, n - 2 (written back).
//   rmean, rse (out) running means M(k) of x(k..k+w-1) and their standard
//          errors sd/sqrt(w) (sd with divisor w-1), k = 1..n-w+1.
//   gchg   (out) growth changes g(k) = (M(k+w) - M(k))/M(k), k = 1..n-2w+1;
//          a running mean of 0 gives no growth change (g = 0, and the page
//          declines to draw the panel).
// The method is option 20's value (icommands(20,1)). With iplot > 0 the
// release page is shown (its "n" sets iplot to 0); a series shorter than two
// windows gets one console line instead of a page. With iplot <= 0 nothing
// is shown and the computation is skipped.
void nowacki(float* x, std::string_view id, int& iyr, int& n, int w, int pct, int kse, char prefilter,
             float* rmean, float* rse, float* gchg, int& iplot);

}  // namespace tobrik
