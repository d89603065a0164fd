/*
 * Replaces a series by its centred autoregressive residuals, either from one plain fit or from
 * five passes that damp outliers. In the robust case each pass fits x, filters the original series
 * with the new coefficients, shrinks large residuals in arclean and lets commie prepare x for the
 * next fit. The last pass stops before the cleaning and fills the result arrays.
 */
#include "chronology/robar.h"

#include <cmath>

#include "blocks.h"
#include "chronology/arfilter.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/autocorr.h"
#include "series/correlation.h"

namespace tobrik {

namespace {

constexpr int passes = 5;

void centre(float* x, int n) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s = s + x[i];
  const float m = s / static_cast<float>(n);
  for (int i = 0; i < n; ++i) x[i] = x[i] - m;
}

// The biweight scale of x (a copy in a, work in b), option 12 at 2 meanwhile.
float biweight_scale(const float* x, float* a, float* b, int n) {
  for (int i = 0; i < n; ++i) a[i] = x[i];
  const int kept = icommands(12, 1);
  icommands(12, 1) = 2;
  float loc = 0, scale = 0, se = 0, eff = 0;
  int np = 0;
  static float wts[maxlen];
  biwgt(a, b, 7.5f, n, loc, scale, se, eff, np, wts);
  icommands(12, 1) = kept;
  return scale;
}

}  // namespace

// With c = 2, S = 1 and x = 1, u is 0.5 and the factor exp(-exp(-3)) is about 0.95; x = 2 gives u
// = 1 and becomes 0.
void arclean(float* x, int n, float c, float S) {
  if (!(S > 0.0f) || !std::isfinite(S)) return;
  const float cs = c * S;
  for (int i = 0; i < n; ++i) {
    const float u = x[i] / cs;
    if (std::fabs(u) < 1.0f) x[i] = cs * u * std::exp(-std::exp(c * (std::fabs(u) - c)));
    else x[i] = 0.0f;
  }
}

float ar_threshold(int code) {
  switch (code) {
    case 1: return 2.0f;
    case 2: return 2.58f;
    case 3: return 3.5f;
    default: return 0.0f;
  }
}

void robar(float* x, int n, float* res1, float* res2, float* dif, float* orig, float* cres, int mmax, int ifix,
           float* cof, int& ord, float& pm, int lenw) {
  const int type = icommands(9, 1);
  float c = 0.0f;
  if (type > 1) {
    c = ar_threshold(icommands(9, 2));
    if (c == 0.0f) {
      con().blank_line();
      con().put(" SBR RBAR: AR outlier detection threshold inadmissible: " + fi(icommands(9, 2), 2));
      con().wait_return();
      stop(" ");
    }
  }
  // Set before the early return, so an empty series reports order 0; centre would divide by n.
  ord = 0;
  pm = 0.0f;
  if (n < 1) return;
  for (int i = 0; i < n; ++i) orig[i] = x[i];

  if (type <= 1) {
    memcof(x, n, mmax, ord, pm, cof, ifix, res1, res2, dif);
    albino(x, res1, n, ord, cof, lenw);
    centre(x, n);
    return;
  }

  for (int k = 1; k <= passes; ++k) {
    memcof(x, n, mmax, ord, pm, cof, ifix, res1, res2, dif);
    if (type == 2) {
      if (k == passes) {
        albino(x, res1, n, ord, cof, lenw);
        // Saved before x goes back to the original, because type 2 returns the plain residuals in
        // x.
        for (int i = 0; i < n; ++i) res2[i] = x[i] + 1.0f;
      }
      for (int i = 0; i < n; ++i) x[i] = orig[i];
    } else if (k < passes) {
      for (int i = 0; i < n; ++i) x[i] = orig[i];
    }
    albino(x, res1, n, ord, cof, lenw);
    centre(x, n);
    // Kept in cres because res1 serves as work space in the later passes.
    if (k == 1)
      for (int i = 0; i < n; ++i) cres[i] = x[i];
    if (k == passes) {
      for (int i = 0; i < n; ++i) {
        res1[i] = cres[i] + 1.0f;
        if (type == 3) res2[i] = x[i] + 1.0f;
        // A value of 1 means no difference: residuals 0.2 and -0.1 are stored as 1.2 and 0.9 and
        // give 1.3.
        dif[i] = res1[i] - res2[i] + 1.0f;
      }
      return;
    }
    arclean(x, n, c, biweight_scale(x, res1, res2, n));
    commie(x, res1, n, cof, ord, lenw);
  }
}

}  // namespace tobrik
