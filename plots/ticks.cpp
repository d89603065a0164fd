#include "plots/ticks.h"

#include <cmath>

namespace tobrik {

namespace {

// Truncation toward zero to a whole number; values beyond the range of the
// counts involved (and NaN) are held at the ends instead of overflowing.
long trunc_whole(float v) {
  if (!(v == v)) return 0;
  if (v > 2.0e9f) return 2000000000L;
  if (v < -2.0e9f) return -2000000000L;
  return static_cast<long>(v);
}

// Rounds an axis top up to the next half step and chooses its spacing.
void vertical_axis(float& vmin, float& vmax, int& nsub, float& tick) {
  float s, h;
  if (vmax < 10.0f) {
    s = 1.0f;
    h = 0.5f;
  } else if (vmax < 100.0f) {
    s = 10.0f;
    h = 5.0f;
  } else {
    s = 100.0f;
    h = 50.0f;
  }
  const float r = std::fmod(vmax, s);  // remainder with the sign of vmax
  vmax = (r <= h) ? vmax - r + h : vmax - r + s;

  const long d = trunc_whole(vmax - vmin);
  if (d <= 2) {
    tick = 0.5f;
    nsub = 4;
  } else if (d <= 4) {
    tick = 1.0f;
    nsub = 4;
  } else if (d <= 10) {
    tick = 2.0f;
    nsub = 4;
  } else if (d <= 50) {
    tick = 5.0f;
    nsub = 5;
  } else if (d <= 100) {
    tick = 10.0f;
    nsub = 2;
  } else if (d <= 500) {
    tick = 100.0f;
    nsub = 5;
  } else {
    float smin, sstep, smax;
    int serr;
    scale(vmin, vmax, 10, smin, sstep, smax, serr);
    if (serr == 0) {
      vmin = smin;
      tick = sstep;
      vmax = smax;
    } else {
      tick = 0.0f;  // limits that are no numbers: the library's own spacing
    }
    nsub = 5;
  }
}

}  // namespace

void ticit(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
           int& nxsub, int& nysub, int& nzsub, float& xtick, float& ytick, float& ztick) {
  const long d = trunc_whole(xmax - xmin);
  if (d <= 50) {
    xtick = 10.0f;
    nxsub = 10;
  } else if (d <= 100) {
    xtick = 20.0f;
    nxsub = 5;
  } else if (d <= 200) {
    xtick = 20.0f;
    nxsub = 10;
  } else if (d <= 500) {
    xtick = 50.0f;
    nxsub = 5;
  } else if (d <= 1000) {
    xtick = 100.0f;
    nxsub = 10;
  } else if (d <= 2000) {
    xtick = 250.0f;
    nxsub = 5;
  } else {
    float smin, sstep, smax;
    int serr;
    scale(xmin, xmax, 10, smin, sstep, smax, serr);
    if (serr == 0) {
      xmin = smin;
      xtick = sstep;
      xmax = smax;
    } else {
      xtick = 0.0f;  // limits that are no numbers: the library's own spacing
    }
    nxsub = 5;
  }
  vertical_axis(ymin, ymax, nysub, ytick);
  vertical_axis(zmin, zmax, nzsub, ztick);
}

void scale(float vmin, float vmax, int nint, float& smin, float& sstep, float& smax, int& serr) {
  static constexpr float unit[] = {1.0f, 1.2f, 1.6f, 2.0f, 2.5f, 3.0f,
                                   4.0f, 5.0f, 6.0f, 8.0f, 10.0f};
  static constexpr float tol = 0.000005f;
  static constexpr float bias = 0.0001f;

  serr = 1;
  if (vmin > vmax || nint < 2) return;
  serr = 0;
  float lo = vmin, hi = vmax;
  const int m = nint - 1;

  // A range of (nearly) no width is widened to include zero.
  const float a = (vmax == 0.0f) ? 1.0f : std::fabs(vmax);
  if ((vmax - vmin) / a <= tol) {
    if (vmax < 0.0f) hi = 0.0f;
    else if (vmax == 0.0f) hi = 1.0f;
    else lo = 0.0f;
  }

  // Raw interval, normalised into [1, 10).
  const float q = (hi - lo) / static_cast<float>(m);
  if (!(q > 0.0f) || !std::isfinite(q)) {  // infinite or NaN limits: no scale
    serr = 1;
    return;
  }
  float u = q;
  while (u < 1.0f) u *= 10.0f;
  while (u >= 10.0f) u /= 10.0f;

  // The smallest tabulated unit not below u (with a small tolerance); u < 10
  // always finds one, the last entry is the guard.
  int i = 0;
  while (i < 10 && u - bias > unit[i]) ++i;
  sstep = q * unit[i] / u;

  const float span = sstep * static_cast<float>(m);
  const float t = ((hi + lo - span) / sstep + 1.0f) / 2.0f;
  long k = trunc_whole(t - bias);
  if (t < 0.0f) k -= 1;
  smin = static_cast<float>(k) * sstep;
  if (lo >= 0.0f && span >= hi) smin = 0.0f;
  smax = smin + span;
  if (hi <= 0.0f && span >= -lo) {
    smin = -span;
    smax = 0.0f;
  }
}

}  // namespace tobrik
