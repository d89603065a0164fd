/*
 * Evens out the variance of a yearly mean series whose number of contributing series changes over
 * time. One route scales each deviation from the mean by the root of an effective sample size; the
 * other divides it by a spline fitted to the absolute deviations. stabilize_chronology picks the
 * route from option 13, and for option 2 runs the first and feeds its result to the second. Both
 * routes rescale with the input's mean and standard deviation, but only the spline route cuts
 * negative results to 0. The spline routines overwrite their input and share static arrays, so
 * their calls must not overlap.
 */
#include "chronology/stabilize.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/nyears.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/moments.h"
#include "series/spline.h"

namespace tobrik {

namespace {

constexpr int percent_code_below = -9;  // stiffness codes below this are percents of n

// Signs of the deviations from the mean, kept while their sizes are smoothed.
std::vector<signed char>& signs() {
  static std::vector<signed char> s(maxlen);
  return s;
}

// The spline routines turn x into absolute deviations in place, so this copy is what they restore
// from when the fit fails. It holds maxlen values, which bounds n.
std::vector<float>& saved_input() {
  static std::vector<float> s(maxlen);
  return s;
}

void stabbm_fault(const char* first_text, const char* second_text) {
  con().blank_line();
  con().put(std::string(" ") + first_text + second_text);
  con().wait_return();
  stop("");
}

// The ratio of a deviation to its smoothed size; a zero size means no deviation.
float ratio(float dev, float size, signed char sign) {
  // Callers pass dev as an absolute value, so the sign is put back here: 0.2 over a size of 0.4
  // with sign -1 gives -0.5.
  const float r = size != 0.0f ? dev / size : 0.0f;
  return sign < 0 ? -r : r;
}

// The stiffness actually used: codes below -9 are a percent of n.
void convert_stiffness(int n, int& stiff) {
  if (stiff < percent_code_below) stiff = pct_of(n, stiff);
}

void line_at(int unit, int col, const std::string& text) {
  std::string l;
  put_at(l, col, text);
  channels().write(unit, l);
}

}  // namespace

void stabbm(const float* x, const int* depth, int iyr1, int iyr2, int n, int& iref1, int& iref2, float rbar,
            float* out, float* neff) {
  // Two zeros select the whole span as reference period, and the years chosen are handed back
  // through the references.
  if (iref1 == 0 && iref2 == 0) {
    iref1 = iyr1;
    iref2 = iyr2;
  }
  if (n < 1) stabbm_fault("*** time series length .le. 0 in ", "sbr stabbm ***");
  if (iref2 - iref1 + 1 < 1) stabbm_fault("*** reference period length .le. 0 ", "in sbr stabbm ***");

  float sum = 0;
  int c = 0;
  for (int i = 0; i < n; ++i)
    if (depth[i] > 0) {
      sum += x[i];
      ++c;
    }
  const float m = c > 0 ? sum / static_cast<float>(c) : 0.0f;
  for (int i = 0; i < n; ++i) {
    if (depth[i] > 0) {
      const float d = static_cast<float>(depth[i]);
      // Effective sample size: depth 4 with rbar 0.5 gives 4 / 2.5 = 1.6, so the deviation grows
      // by about 1.26. Depth 1 gives 1 for any rbar, and rbar 0 gives the depth itself.
      neff[i] = d / ((d - 1.0f) * rbar + 1.0f);
      out[i] = (x[i] - m) * std::sqrt(neff[i]);
    } else {
      // out is not written for a year without depth, here or in the rescaling below.
      // stabilize_chronology passes the chronology itself as out, so such years keep their value.
      neff[i] = 0.0f;
    }
  }

  // Means and standard deviations over the reference years with depth.
  const int p1 = std::max(iref1 - iyr1 + 1, 1), p2 = std::min(iref2 - iyr1 + 1, n);
  float sx = 0, so = 0;
  int cr = 0;
  // p counts from 1 and is clipped to the series: a reference start 10 years before iyr1 would be
  // position -9 and becomes 1.
  for (int p = p1; p <= p2; ++p)
    if (depth[p - 1] > 0) {
      sx += x[p - 1];
      so += out[p - 1];
      ++cr;
    }
  // With the whole span as reference this happens only when no year has depth, and then out was
  // never written.
  if (cr == 0) return;
  const float mx = sx / static_cast<float>(cr), mo = so / static_cast<float>(cr);
  float vx = 0, vo = 0;
  for (int p = p1; p <= p2; ++p)
    if (depth[p - 1] > 0) {
      vx += (x[p - 1] - mx) * (x[p - 1] - mx);
      vo += (out[p - 1] - mo) * (out[p - 1] - mo);
    }
  const float sdx = cr > 1 ? std::sqrt(vx / static_cast<float>(cr - 1)) : 0.0f;
  const float sdo = cr > 1 ? std::sqrt(vo / static_cast<float>(cr - 1)) : 0.0f;
  // The reference statistics are applied to all years with depth, inside the reference period or
  // not. With mo 0.1, sdo 1.5, mx 1 and sdx 0.3, a value of 1.6 becomes 1.3.
  for (int i = 0; i < n; ++i)
    if (depth[i] > 0) out[i] = sdo > 0.0f ? (out[i] - mo) / sdo * sdx + mx : mx;
}

// Only years with mask above 0 are transformed and written to out. On return x holds absolute
// deviations in those years, spl the curve and stiff the stiffness used.
bool stabit1(float* x, float* spl, float* out, const int* mask, int n, int& stiff) {
  float m0, adev, s0, var, skew, curt, sens, ac1;
  moment1(x, mask, n, m0, adev, s0, var, skew, curt, sens, ac1);
  auto& sg = signs();
  auto& in = saved_input();
  for (int i = 0; i < n; ++i) {
    if (mask[i] <= 0) continue;
    in[i] = x[i];
    x[i] -= m0;
    sg[i] = x[i] < 0.0f ? -1 : 1;
    x[i] = std::fabs(x[i]);
  }
  convert_stiffness(n, stiff);
  float p = 0;
  spline(n, x, spl, p, stiff);
  if (spline_failed(spl[0])) {
    // Not fitted: the curve is the input, the chronology stays as it was.
    std::copy(x, x + n, spl);
    for (int i = 0; i < n; ++i)
      if (mask[i] > 0) out[i] = in[i];
    return false;
  }
  for (int i = 0; i < n; ++i)
    if (mask[i] > 0) out[i] = ratio(x[i], spl[i], sg[i]);
  float m1, s1;
  moment1(out, mask, n, m1, adev, s1, var, skew, curt, sens, ac1);
  // -99 marks a standard deviation that does not exist.
  const bool spread = s0 > 0.0f && s1 > 0.0f;
  // If either standard deviation is missing or zero, every masked year gets the input mean m0.
  for (int i = 0; i < n; ++i) {
    if (mask[i] <= 0) continue;
    const float v = spread ? (out[i] - m1) / s1 * s0 + m0 : m0;
    out[i] = v < 0.0f ? 0.0f : v;
  }
  return true;
}

// Unlike stabit1 this transforms all n years; depth only decides which years supply the target
// mean and standard deviation.
bool stabit(float* x, float* spl, float* out, const int* depth, int n, int& stiff) {
  // Mean and standard deviation from sums, as sqrt((ss - m^2 count)/(count - 1)).
  auto mean_sd = [](float sum, float ss, int count, float& m, float& s) {
    m = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    // Rounding can push this difference slightly below zero for a nearly constant series, hence
    // the test before the root.
    const float v = count > 1 ? (ss - m * m * static_cast<float>(count)) / static_cast<float>(count - 1) : 0.0f;
    s = v > 0.0f ? std::sqrt(v) : 0.0f;
  };
  float sum = 0, ss = 0, dsum = 0, dss = 0;
  int c = 0;
  for (int i = 0; i < n; ++i) {
    sum += x[i];
    ss += x[i] * x[i];
    if (depth[i] > 3) {
      ++c;
      dsum += x[i];
      dss += x[i] * x[i];
    }
  }
  float m, s;
  // Years with more than 3 series set the target only if there are enough of them: for n = 100 at
  // least 34, since n / 3 is 33. Otherwise all years count.
  if (c > n / 3) {
    mean_sd(dsum, dss, c, m, s);
  } else {
    mean_sd(sum, ss, n, m, s);
  }
  auto& sg = signs();
  auto& in = saved_input();
  for (int i = 0; i < n; ++i) {
    in[i] = x[i];
    x[i] -= m;
    sg[i] = x[i] < 0.0f ? -1 : 1;
    x[i] = std::fabs(x[i]);
  }
  convert_stiffness(n, stiff);
  float p = 0;
  spline(n, x, spl, p, stiff);
  if (spline_failed(spl[0])) {
    std::copy(x, x + n, spl);
    std::copy(in.begin(), in.begin() + n, out);
    return false;
  }
  float osum = 0, oss = 0;
  for (int i = 0; i < n; ++i) {
    out[i] = ratio(x[i], spl[i], sg[i]);
    osum += out[i];
    oss += out[i] * out[i];
  }
  float mo, so;
  mean_sd(osum, oss, n, mo, so);
  for (int i = 0; i < n; ++i) {
    const float v = so > 0.0f ? (out[i] - mo) / so * s + m : m;
    out[i] = v < 0.0f ? 0.0f : v;
  }
  return true;
}

void stabilize_chronology(float* crn, const int* depth, int n, int first, float rbar, float* w3, float* w4) {
  const int opt = icommands(13, 1);
  const int print_level = icommands(17, 1);
  const int luout = logunits.luout;
  const int block = n <= 100 ? 5 : (n <= 500 ? 10 : (n <= 1000 ? 20 : (n <= 2000 ? 50 : 100)));
  // crn is both input and output, so the steps below read from this copy.
  std::copy(crn, crn + n, w3);
  std::fill(w4, w4 + n, 1.0f);

  if (print_level >= 1) {
    channels().write(luout, "");
    if (opt == 1 && rbar >= 0) {
      line_at(luout, 12, "*** variance stabilized with briffa rbar-weighted method ***");
    } else if (opt == 1) {
      line_at(luout, 11, "*** briffa rbar-weighted stabilization not done: rbar.lt.0 ***");
    } else if (opt == 2) {
      line_at(luout, 18, "*** rbar-weighted & 0.67n spline curve fit stabilization ***");
    } else {
      line_at(luout, 18, "*** variance stabilized with spline curve fit ***");
    }
  }
  if (print_level >= 4) {
    channels().write(luout, "");
    line_at(luout, 19, "*** series before variance stabilization ***");
    pltdec1(w3, w4, crn, n, first, block, luout, 4, 0);
  }

  const int last = first + n - 1;
  if ((opt == 1 || opt == 2) && rbar >= 0) {
    int iref1 = first, iref2 = last;
    stabbm(w3, depth, first, last, n, iref1, iref2, rbar, crn, w4);
  }
  // Any option other than 1 and 2 is itself the spline stiffness.
  int stiff = opt;
  if (opt == 2) {
    stiff = (2 * n) / 3;
    // The spline step must start from the rbar-weighted result, and needs it in w3 because stabit1
    // overwrites its input.
    std::copy(crn, crn + n, w3);
    stabit1(w3, w4, crn, depth, n, stiff);
  } else if (opt != 1) {
    stabit1(w3, w4, crn, depth, n, stiff);
  }

  if (print_level >= 4) {
    channels().write(luout, "");
    channels().write(luout, "");
    line_at(luout, 14, "*** curve fit and series after variance stabilization ***");
    if (opt == 1 || opt == 2) {
      // w4 holds effective sample sizes or the second-stage curve by now, so it is reset to ones
      // before the listing.
      std::fill(w4, w4 + n, 1.0f);
    } else {
      line_at(luout, 25, "spline curve fit used: " + fi(stiff, 5) + "  years");
    }
    pltdec1(w3, w4, crn, n, first, block, luout, 4, 0);
  }
}

}  // namespace tobrik
