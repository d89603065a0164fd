#include "chronology/sortedmean.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <immintrin.h>
#include <vector>

#include "blocks.h"
#include "series/correlation.h"

namespace tobrik {

namespace {

constexpr float tuning = 7.5f;      // biweight tuning constant of every chronology mean
constexpr float mad_floor = 1.0e-4f; // below this MAD the biweight falls back to the median
constexpr int biweight_passes_count = 4;

struct MeanWork {
  std::vector<float> copy = std::vector<float>(maxser);
  std::vector<float> work = std::vector<float>(maxser);
  std::vector<float> wts = std::vector<float>(maxser);
};

MeanScratch own_scratch() {
  static MeanWork w;
  return MeanScratch{w.copy.data(), w.work.data(), w.wts.data()};
}

}  // namespace

bool robust_mean_sorts() { return icommands(12, 1) != 1; }

float mean_of(float* v, int n) { return mean_of(v, n, own_scratch()); }

float mean_of(float* v, int n, const MeanScratch& ms) {
  float location = 0, scale = 0, se = 0, eff = 0;
  int passes = 0;
  biwgt(v, ms.work, tuning, n, location, scale, se, eff, passes, ms.wts);
  return location;
}

float mean_of_sorted(const float* v, int n) { return mean_of_sorted(v, n, own_scratch()); }

namespace {

// The median and the MAD of a sorted sample as biwgt forms them; false when
// the biweight falls back to the median (n <= 5 or a MAD below the floor).
// Value i of the sample is v[i S].
template <int S = 1>
bool biweight_start(const float* v, int n, float& median, float& dmad) {
  auto at = [v](int i) { return v[static_cast<std::ptrdiff_t>(i) * S]; };
  median = 0.5f * (at(n - n / 2 - 1) + at(n / 2));

  // The MAD needs the h-th and (n-h+1)-th smallest |v - median| (1-based).
  // Values below the median give deviations that grow leftwards, values from
  // the median on deviations that grow rightwards: two ascending runs, whose
  // h-th smallest joint value is found by bisecting the number taken from
  // the left run.
  const int h = (n + 1) / 2;
  int right = 0;  // the first value not below the median
  for (int hi = n; right < hi;) {
    const int mid = (right + hi) / 2;
    if (at(mid) < median) {
      right = mid + 1;
    } else {
      hi = mid;
    }
  }
  const int nl = right, nr = n - right;
  const float m = median;
  auto L = [&at, right, m](int i) { return std::fabs(at(right - 1 - i) - m); };  // i-th of the left run
  auto R = [&at, right, m](int j) { return std::fabs(at(right + j) - m); };      // j-th of the right run
  // i values from the left and h - i from the right are the h smallest when
  // L(i-1) <= R(h-i) and R(h-i-1) <= L(i) (missing neighbours always fit).
  int lo = std::max(0, h - nr), hi = std::min(h, nl);
  while (lo < hi) {
    const int i = (lo + hi) / 2;  // i < hi <= nl; h - i - 1 < nr as lo >= h - nr
    // Too few from the left when the next left value is below the last right one.
    if (h - i - 1 >= 0 && L(i) < R(h - i - 1)) {
      lo = i + 1;
    } else {
      hi = i;
    }
  }
  const int i = lo, j = h - lo;
  const float at_h = i == 0 ? R(j - 1) : (j == 0 ? L(i - 1) : std::max(L(i - 1), R(j - 1)));
  float at_nh = at_h;
  if (n - h + 1 > h) {  // the next one up
    at_nh = i == nl ? R(j) : (j == nr ? L(i) : std::min(L(i), R(j)));
  }
  dmad = 0.5f * (at_nh + at_h);
  return !(n <= 5 || dmad < mad_floor);
}

// The four biweight passes from the median with the fixed divisor c MAD.
float biweight_passes(const float* v, int n, float median, float dmad) {
  const double cd = static_cast<double>(tuning) * static_cast<double>(dmad);
  double t = median;
  for (int k = 1; k <= biweight_passes_count; ++k) {
    double sw = 0.0, swd = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = v[i] - t;
      const double u = d / cd;
      if (std::fabs(u) < 1.0) {
        const double a = 1.0 - u * u;
        const double w = a * a;
        sw += w;
        swd += w * d;
      }
    }
    if (sw > 0.0) t += swd / sw;
  }
  return static_cast<float>(t);
}

// The same passes for two samples of n values side by side, one in each
// lane of a pair of doubles: every lane performs the scalar operations in
// the scalar order. A value outside the window adds +0.0, which leaves a
// sum unchanged (the sums are never -0.0: they start at +0.0, and a sum is
// -0.0 only when both terms are).
void biweight_passes2(const float* a, const float* b, int n, float ma, float mada, float mb, float madb, float& ra,
                      float& rb) {
  const __m128d cd = _mm_set_pd(static_cast<double>(tuning) * static_cast<double>(madb),
                                static_cast<double>(tuning) * static_cast<double>(mada));
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  double t[2] = {ma, mb};
  for (int k = 1; k <= biweight_passes_count; ++k) {
    const __m128d tt = _mm_loadu_pd(t);
    __m128d sw = _mm_setzero_pd(), swd = _mm_setzero_pd();
    for (int i = 0; i < n; ++i) {
      const __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(a + i), _mm_load_ss(b + i)));
      const __m128d d = _mm_sub_pd(x, tt);
      const __m128d u = _mm_div_pd(d, cd);
      const __m128d in = _mm_cmplt_pd(_mm_and_pd(u, magnitude), one);
      const __m128d s = _mm_sub_pd(one, _mm_mul_pd(u, u));
      const __m128d w = _mm_mul_pd(s, s);
      sw = _mm_add_pd(sw, _mm_and_pd(w, in));
      swd = _mm_add_pd(swd, _mm_and_pd(_mm_mul_pd(w, d), in));
    }
    double s1[2], s2[2];
    _mm_storeu_pd(s1, sw);
    _mm_storeu_pd(s2, swd);
    for (int l = 0; l < 2; ++l)
      if (s1[l] > 0.0) t[l] += s2[l] / s1[l];
  }
  ra = static_cast<float>(t[0]);
  rb = static_cast<float>(t[1]);
}

// The same passes for four samples side by side in the four lanes of a
// 256-bit register (AVX), on processors that have it.
__attribute__((target("avx"))) void biweight_passes4(const float* const* v, int n, const float* median,
                                                       const float* dmad, float* out) {
  const __m256d cd = _mm256_set_pd(static_cast<double>(tuning) * static_cast<double>(dmad[3]),
                                   static_cast<double>(tuning) * static_cast<double>(dmad[2]),
                                   static_cast<double>(tuning) * static_cast<double>(dmad[1]),
                                   static_cast<double>(tuning) * static_cast<double>(dmad[0]));
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const float *a = v[0], *b = v[1], *c = v[2], *e = v[3];
  double t[4] = {median[0], median[1], median[2], median[3]};
  for (int k = 1; k <= biweight_passes_count; ++k) {
    const __m256d tt = _mm256_loadu_pd(t);
    __m256d sw = _mm256_setzero_pd(), swd = _mm256_setzero_pd();
    for (int i = 0; i < n; ++i) {
      const __m256d x = _mm256_cvtps_pd(_mm_set_ps(e[i], c[i], b[i], a[i]));
      const __m256d d = _mm256_sub_pd(x, tt);
      const __m256d u = _mm256_div_pd(d, cd);
      const __m256d in = _mm256_cmp_pd(_mm256_and_pd(u, magnitude), one, _CMP_LT_OQ);
      const __m256d s = _mm256_sub_pd(one, _mm256_mul_pd(u, u));
      const __m256d w = _mm256_mul_pd(s, s);
      sw = _mm256_add_pd(sw, _mm256_and_pd(w, in));
      swd = _mm256_add_pd(swd, _mm256_and_pd(_mm256_mul_pd(w, d), in));
    }
    double s1[4], s2[4];
    _mm256_storeu_pd(s1, sw);
    _mm256_storeu_pd(s2, swd);
    for (int l = 0; l < 4; ++l)
      if (s1[l] > 0.0) t[l] += s2[l] / s1[l];
  }
  for (int l = 0; l < 4; ++l) out[l] = static_cast<float>(t[l]);
}

// The same passes for eight samples in the eight lanes of a 512-bit
// register (AVX-512F). The quotient u = d / cd is formed without the divider
// where that is provably exact: q0 = d y with y = 1/cd rounded, one
// correction q1 = q0 + (d - q0 cd) y (fused), and the remainder
// r = d - q1 cd (fused, one rounding). With g the gap from |q1| down to the
// next double and H = (g/2) cd (exact: g is a power of two), |r| < H means
// |d/cd - q1| < g/2, and as the gap above q1 is at least g, q1 is then the
// correctly rounded quotient, the one the divider gives. (|r| is r rounded
// once; rounding cannot carry a true |r| >= H, H being a double, below H.)
// Any lane that fails the test, or whose H is too small to be formed exactly,
// sends the whole vector to the divider. A value outside the window leaves
// its lane's sums untouched (masked adds), as the scalar test does.
__attribute__((target("avx512f"))) inline __m512d abs_pd(__m512d x, __m512i magnitude) {
  return _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(x), magnitude));
}

__attribute__((target("avx512f"))) void biweight_passes8(const float* v, int n, const float* median,
                                                           const float* dmad, float* out) {
  alignas(64) double cdl[8], yl[8], hl[8];
  for (int l = 0; l < 8; ++l) {
    cdl[l] = static_cast<double>(tuning) * static_cast<double>(dmad[l]);
    yl[l] = 1.0 / cdl[l];
    hl[l] = 0.5 * cdl[l];
  }
  const __m512d cd = _mm512_load_pd(cdl), y = _mm512_load_pd(yl), half_cd = _mm512_load_pd(hl);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d smallest_h = _mm512_set1_pd(0x1p-900);
  const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
  const __m512i one_bit = _mm512_set1_epi64(1);
  alignas(64) double t[8];
  for (int l = 0; l < 8; ++l) t[l] = median[l];
  for (int k = 1; k <= biweight_passes_count; ++k) {
    const __m512d tt = _mm512_load_pd(t);
    __m512d sw = _mm512_setzero_pd(), swd = _mm512_setzero_pd();
    for (int i = 0; i < n; ++i) {
      const __m512d x = _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(v + static_cast<std::ptrdiff_t>(i) * 8));
      const __m512d d = _mm512_sub_pd(x, tt);
      const __m512d q0 = _mm512_mul_pd(d, y);
      const __m512d q1 = _mm512_fmadd_pd(_mm512_fnmadd_pd(q0, cd, d), y, q0);
      const __m512d r = _mm512_fnmadd_pd(q1, cd, d);
      const __m512d aq = abs_pd(q1, magnitude);
      const __m512d below = _mm512_castsi512_pd(_mm512_sub_epi64(_mm512_castpd_si512(aq), one_bit));
      const __m512d h = _mm512_mul_pd(_mm512_sub_pd(aq, below), half_cd);
      const __mmask8 exact = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(h, smallest_h, _CMP_GE_OQ), abs_pd(r, magnitude), h,
                                                     _CMP_LT_OQ);
      const __m512d u = exact == 0xFF ? q1 : _mm512_div_pd(d, cd);
      const __mmask8 in = _mm512_cmp_pd_mask(abs_pd(u, magnitude), one, _CMP_LT_OQ);
      const __m512d a = _mm512_sub_pd(one, _mm512_mul_pd(u, u));
      const __m512d w = _mm512_mul_pd(a, a);
      sw = _mm512_mask_add_pd(sw, in, sw, w);
      swd = _mm512_mask_add_pd(swd, in, swd, _mm512_mul_pd(w, d));
    }
    alignas(64) double s1[8], s2[8];
    _mm512_store_pd(s1, sw);
    _mm512_store_pd(s2, swd);
    for (int l = 0; l < 8; ++l)
      if (s1[l] > 0.0) t[l] += s2[l] / s1[l];
  }
  for (int l = 0; l < 8; ++l) out[l] = static_cast<float>(t[l]);
}

bool have_avx() {
  static const bool yes = __builtin_cpu_supports("avx");
  return yes;
}

bool have_avx512() {
  static const bool yes = __builtin_cpu_supports("avx512f");
  return yes;
}

}  // namespace

int mean_group_size() { return have_avx() ? 4 : 2; }

bool interleaved_means() { return have_avx512() && icommands(12, 1) == 2; }

void mean_of_sorted8(const float* v, int n, float* out) {
  float median[8], dmad[8];
  bool passes[8];
  for (int l = 0; l < 8; ++l) {
    passes[l] = n > 1 && biweight_start<8>(v + l, n, median[l], dmad[l]);
    if (n == 1) median[l] = v[l];
    if (!passes[l]) dmad[l] = 1.0f;  // a harmless divisor; the lane's result is its median
  }
  biweight_passes8(v, n, median, dmad, out);
  for (int l = 0; l < 8; ++l)
    if (!passes[l]) out[l] = median[l];
}

void mean_of_sorted_group(const float* const* v, int count, int n, const MeanScratch& ms, float* out) {
  if (count == 4 && have_avx() && n > 1 && icommands(12, 1) == 2) {
    float median[4], dmad[4];
    bool all = true;
    for (int l = 0; l < 4; ++l) all = biweight_start(v[l], n, median[l], dmad[l]) && all;
    if (all) {
      biweight_passes4(v, n, median, dmad, out);
      return;
    }
  }
  int l = 0;
  for (; l + 1 < count; l += 2) mean_of_sorted2(v[l], v[l + 1], n, ms, out[l], out[l + 1]);
  if (l < count) out[l] = mean_of_sorted(v[l], n, ms);
}

float mean_of_sorted(const float* v, int n, const MeanScratch& ms) {
  const int opt = icommands(12, 1);
  if (n == 1) return v[0];
  if (opt < 0 || opt == 1) {
    std::copy(v, v + n, ms.copy);
    return mean_of(ms.copy, n, ms);
  }
  float median = 0, dmad = 0;
  if (!biweight_start(v, n, median, dmad)) return median;
  return biweight_passes(v, n, median, dmad);
}

void mean_of_sorted2(const float* a, const float* b, int n, const MeanScratch& ms, float& ra, float& rb) {
  const int opt = icommands(12, 1);
  if (n == 1 || opt < 0 || opt == 1) {
    ra = mean_of_sorted(a, n, ms);
    rb = mean_of_sorted(b, n, ms);
    return;
  }
  float ma = 0, mada = 0, mb = 0, madb = 0;
  const bool pa = biweight_start(a, n, ma, mada);
  const bool pb = biweight_start(b, n, mb, madb);
  if (pa && pb) {
    biweight_passes2(a, b, n, ma, mada, mb, madb, ra, rb);
    return;
  }
  ra = pa ? biweight_passes(a, n, ma, mada) : ma;
  rb = pb ? biweight_passes(b, n, mb, madb) : mb;
}

}  // namespace tobrik
