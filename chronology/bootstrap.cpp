#include "chronology/bootstrap.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <numeric>
#include <vector>

#include "blocks.h"
#include "chronology/sortedmean.h"
#include "detrend/sort.h"
#include "series/spline.h"
#include "tlimits.h"

namespace tobrik {

namespace {

constexpr float conf_level = 95.0f;     // percent
constexpr float no_bound = 1e20f;       // the moved parameter bounds
constexpr int min_percentile_index = 5; // fewer replicates than this in a tail: fault 5

BootScratch& own_scratch() {
  static BootScratch w;
  return w;
}

MeanScratch mean_scratch(BootScratch& bw) { return MeanScratch{bw.copy.data(), bw.work.data(), bw.wts.data()}; }

// Sorts sample(1..k) into bw.sorted and records each value's sorted position.
void presort(const float* sample, int k, BootScratch& bw) {
  std::iota(bw.order.begin(), bw.order.begin() + k, 0);
  std::sort(bw.order.begin(), bw.order.begin() + k, [sample](int a, int b) { return sample[a] < sample[b]; });
  for (int r = 0; r < k; ++r) {
    bw.sorted[r] = sample[bw.order[r]];
    bw.rank[bw.order[r]] = r;
  }
}

// a^e mod m by repeated squaring (a, m below 2^15, so products fit).
std::int64_t power_mod(std::int64_t a, std::int64_t e, std::int64_t m) {
  std::int64_t r = 1;
  a %= m;
  while (e > 0) {
    if (e & 1) r = r * a % m;
    a = a * a % m;
    e >>= 1;
  }
  return r;
}

void mccon_with(float* x, float* w, float* u, int n, float level, float estimate, Limits8& limits, int nboot,
                float* reps, int& ifault, BootScratch& bw);

constexpr std::uint32_t mod1 = 30269, mod2 = 30307, mod3 = 30323;
constexpr std::uint32_t mul1 = 171, mul2 = 172, mul3 = 170;
constexpr int chains = 8;  // states stepped side by side in draw_indices

constexpr std::uint32_t power_of(std::uint32_t a, int e, std::uint32_t m) {
  std::uint32_t r = 1;
  for (int i = 0; i < e; ++i) r = r * a % m;
  return r;
}

// For each component of the generator and every seed value s: the term
// s/modulus exactly as `random` forms it in single precision, and the seed
// `chains` steps on (s times the multiplier to that power, mod the modulus).
struct Component {
  std::vector<float> term;
  std::vector<std::uint16_t> ahead;
  Component(std::uint32_t a, std::uint32_t m) : term(m), ahead(m) {
    const std::uint32_t jump = power_of(a, chains, m);
    for (std::uint32_t s = 0; s < m; ++s) {
      term[s] = static_cast<float>(static_cast<std::int32_t>(s)) / static_cast<float>(m);
      ahead[s] = static_cast<std::uint16_t>(s * jump % m);
    }
  }
};

// True when the fused quotient of quotient8 equals s/m for every seed value.
bool fused_quotient_exact(std::uint32_t m) {
  const float fm = static_cast<float>(m), y = 1.0f / fm;
  for (std::uint32_t s = 0; s < m; ++s) {
    const float fs = static_cast<float>(s);
    const float q = fs * y;
    if (std::fma(std::fma(-q, fm, fs), y, q) != fs / fm) return false;
  }
  return true;
}

struct Generator {
  Component c1{mul1, mod1}, c2{mul2, mod2}, c3{mul3, mod3};
  bool fused_exact = fused_quotient_exact(mod1) && fused_quotient_exact(mod2) && fused_quotient_exact(mod3);
};

const Generator& generator() {
  static const Generator g;
  return g;
}

// a * A mod m in every lane (a below m, A below m, m below 2^15, so a A
// fits): the quotient estimated in single precision is off by at most one,
// which the two corrections take back.
__attribute__((target("avx2,fma"))) inline __m256i mulmod8(__m256i a, __m256i mult, __m256i m, __m256 inverse,
                                                       __m256i m_less_1) {
  const __m256i x = _mm256_mullo_epi32(a, mult);
  const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x), inverse));
  __m256i r = _mm256_sub_epi32(x, _mm256_mullo_epi32(q, m));
  r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), r), m));
  r = _mm256_sub_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(r, m_less_1), m));
  return r;
}

// s/m rounded to single precision, for seed values s (0 <= s < m) in every
// lane, from y = 1/m rounded: q = s y, corrected once by the fused remainder,
// q + (s - q m) y. For the three moduli this equals the quotient for every
// seed value (the Generator checks all of them when it is built and keeps
// to the divider otherwise).
__attribute__((target("avx2,fma"))) inline __m256 quotient8(__m256 s, __m256 m, __m256 y) {
  const __m256 q = _mm256_mul_ps(s, y);
  return _mm256_fmadd_ps(_mm256_fnmadd_ps(q, m, s), y, q);
}

// draw_indices for a count that is a multiple of 32: 32 consecutive states
// in four AVX2 registers of eight lanes (each state steps 32 on at a time),
// so that the four chains of modular steps overlap. The same integer states,
// the same single-precision quotients, sums and truncations as `random`.
__attribute__((target("avx2,fma"))) void draw_indices32(RandSeeds& seeds, int count, int k, int* out) {
  constexpr int V = 4;  // registers per component
  std::uint32_t a = static_cast<std::uint32_t>(seeds.s1), b = static_cast<std::uint32_t>(seeds.s2),
                c = static_cast<std::uint32_t>(seeds.s3);
  alignas(32) std::int32_t sa[8 * V], sb[8 * V], sc[8 * V];
  for (int l = 0; l < 8 * V; ++l) {
    a = mul1 * a % mod1;
    b = mul2 * b % mod2;
    c = mul3 * c % mod3;
    sa[l] = static_cast<std::int32_t>(a);
    sb[l] = static_cast<std::int32_t>(b);
    sc[l] = static_cast<std::int32_t>(c);
  }
  __m256i va[V], vb[V], vc[V];
  for (int v = 0; v < V; ++v) {
    va[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(sa + 8 * v));
    vb[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(sb + 8 * v));
    vc[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(sc + 8 * v));
  }
  const __m256i m1 = _mm256_set1_epi32(mod1), m2 = _mm256_set1_epi32(mod2), m3 = _mm256_set1_epi32(mod3);
  const __m256i j1 = _mm256_set1_epi32(static_cast<int>(power_of(mul1, 8 * V, mod1)));
  const __m256i j2 = _mm256_set1_epi32(static_cast<int>(power_of(mul2, 8 * V, mod2)));
  const __m256i j3 = _mm256_set1_epi32(static_cast<int>(power_of(mul3, 8 * V, mod3)));
  const __m256i l1 = _mm256_set1_epi32(mod1 - 1), l2 = _mm256_set1_epi32(mod2 - 1), l3 = _mm256_set1_epi32(mod3 - 1);
  const __m256 f1 = _mm256_set1_ps(static_cast<float>(mod1)), f2 = _mm256_set1_ps(static_cast<float>(mod2)),
               f3 = _mm256_set1_ps(static_cast<float>(mod3));
  // 1/m rounded: the quotient's first estimate, and the mod steps' estimate.
  const __m256 i1 = _mm256_set1_ps(1.0f / static_cast<float>(mod1)),
               i2 = _mm256_set1_ps(1.0f / static_cast<float>(mod2)),
               i3 = _mm256_set1_ps(1.0f / static_cast<float>(mod3));
  const __m256 fk = _mm256_set1_ps(static_cast<float>(k));
  const __m256i last = _mm256_set1_epi32(k - 1);
  for (int j = 0;;) {
    for (int v = 0; v < V; ++v) {
      const __m256 q1 = quotient8(_mm256_cvtepi32_ps(va[v]), f1, i1);
      const __m256 q2 = quotient8(_mm256_cvtepi32_ps(vb[v]), f2, i2);
      const __m256 q3 = quotient8(_mm256_cvtepi32_ps(vc[v]), f3, i3);
      const __m256 r = _mm256_add_ps(_mm256_add_ps(q2, q1), q3);
      const __m256 u = _mm256_sub_ps(r, _mm256_cvtepi32_ps(_mm256_cvttps_epi32(r)));
      const __m256i idx = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(fk, u)), last);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j + 8 * v), idx);
    }
    j += 8 * V;
    if (j + 8 * V > count) break;
    for (int v = 0; v < V; ++v) {
      va[v] = mulmod8(va[v], j1, m1, i1, l1);
      vb[v] = mulmod8(vb[v], j2, m2, i2, l2);
      vc[v] = mulmod8(vc[v], j3, m3, i3, l3);
    }
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(sa), va[V - 1]);
  _mm256_store_si256(reinterpret_cast<__m256i*>(sb), vb[V - 1]);
  _mm256_store_si256(reinterpret_cast<__m256i*>(sc), vc[V - 1]);
  seeds.s1 = sa[7];
  seeds.s2 = sb[7];
  seeds.s3 = sc[7];
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && generator().fused_exact;
  return yes;
}

// count draws of min(int(k u), k - 1) for the next count uniforms u of the
// seeds, the seeds advanced past them: the same numbers as count calls of
// random(seeds). Eight consecutive states are stepped side by side (state
// j + 8 is state j times the multiplier to the eighth power), so that the
// steps of one state do not wait for those of the others.
void draw_indices(RandSeeds& seeds, int count, int k, int* out) {
  const Generator& g = generator();
  const float* t1 = g.c1.term.data();
  const float* t2 = g.c2.term.data();
  const float* t3 = g.c3.term.data();
  const float fk = static_cast<float>(k);
  auto one = [t1, t2, t3, fk, k](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const float r = (t2[b] + t1[a]) + t3[c];
    // r lies in [0, 3), where converting to int truncates as std::trunc does.
    const float u = r - static_cast<float>(static_cast<int>(r));
    return std::min(static_cast<int>(fk * u), k - 1);
  };
  std::uint32_t a = static_cast<std::uint32_t>(seeds.s1), b = static_cast<std::uint32_t>(seeds.s2),
                c = static_cast<std::uint32_t>(seeds.s3);
  int j = 0;
  if (count >= 32 && have_avx2()) {
    j = count - count % 32;
    draw_indices32(seeds, j, k, out);
    a = static_cast<std::uint32_t>(seeds.s1);
    b = static_cast<std::uint32_t>(seeds.s2);
    c = static_cast<std::uint32_t>(seeds.s3);
  } else if (count >= chains) {
    std::uint32_t sa[chains], sb[chains], sc[chains];
    for (int l = 0; l < chains; ++l) {
      a = mul1 * a % mod1;
      b = mul2 * b % mod2;
      c = mul3 * c % mod3;
      sa[l] = a;
      sb[l] = b;
      sc[l] = c;
    }
    const std::uint16_t* n1 = g.c1.ahead.data();
    const std::uint16_t* n2 = g.c2.ahead.data();
    const std::uint16_t* n3 = g.c3.ahead.data();
    for (;;) {
      for (int l = 0; l < chains; ++l) out[j + l] = one(sa[l], sb[l], sc[l]);
      j += chains;
      if (j + chains > count) break;
      for (int l = 0; l < chains; ++l) {
        sa[l] = n1[sa[l]];
        sb[l] = n2[sb[l]];
        sc[l] = n3[sc[l]];
      }
    }
    a = sa[chains - 1];
    b = sb[chains - 1];
    c = sc[chains - 1];
  }
  for (; j < count; ++j) {
    a = mul1 * a % mod1;
    b = mul2 * b % mod2;
    c = mul3 * c % mod3;
    out[j] = one(a, b, c);
  }
  seeds.s1 = static_cast<std::int32_t>(a);
  seeds.s2 = static_cast<std::int32_t>(b);
  seeds.s3 = static_cast<std::int32_t>(c);
}

}  // namespace

float random(float) { return random(tobrik::rand); }

float random(RandSeeds& s) {
  s.s1 = (171 * s.s1) % 30269;
  s.s2 = (172 * s.s2) % 30307;
  s.s3 = (170 * s.s3) % 30323;
  if (s.s1 < 0) s.s1 += 30269;
  if (s.s2 < 0) s.s2 += 30307;
  if (s.s3 < 0) s.s3 += 30323;
  const float r = (static_cast<float>(s.s2) / 30307.0f + static_cast<float>(s.s1) / 30269.0f) +
                  static_cast<float>(s.s3) / 30323.0f;
  return r - std::trunc(r);
}

RandSeeds random_skip(RandSeeds seeds, std::int64_t steps) {
  if (steps <= 0) return seeds;
  auto skip = [steps](std::int32_t s, std::int64_t a, std::int64_t m) {
    std::int64_t v = s % m;
    if (v < 0) v += m;
    return static_cast<std::int32_t>(v * power_mod(a, steps, m) % m);
  };
  seeds.s1 = skip(seeds.s1, 171, 30269);
  seeds.s2 = skip(seeds.s2, 172, 30307);
  seeds.s3 = skip(seeds.s3, 170, 30323);
  return seeds;
}

void update(int n, const float* x, int& m, float* y) {
  m = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] != jackknife_mark) y[m++] = x[i];
}

float ppnd(float p, int& ifault) {
  constexpr float split = 0.42f;
  constexpr float a0 = 2.50662823884f, a1 = -18.61500062529f, a2 = 41.39119773534f, a3 = -25.44106049637f;
  constexpr float b1 = -8.47351093090f, b2 = 23.08336743743f, b3 = -21.06224101826f, b4 = 3.13082909833f;
  constexpr float c0 = -2.78718931138f, c1 = -2.29796479134f, c2 = 4.85014127135f, c3 = 2.32121276858f;
  constexpr float d1 = 3.54388924762f, d2 = 1.63706781897f;
  ifault = 0;
  const float q = p - 0.5f;
  if (std::fabs(q) <= split) {
    const float r = q * q;
    return q * (((a3 * r + a2) * r + a1) * r + a0) / ((((b4 * r + b3) * r + b2) * r + b1) * r + 1.0f);
  }
  float r = q > 0 ? 1.0f - p : p;
  if (!(r > 0.0f)) {  // p outside (0, 1), NaN included
    ifault = 1;
    return 0.0f;
  }
  r = std::sqrt(-std::log(r));
  const float v = (((c3 * r + c2) * r + c1) * r + c0) / ((d2 * r + d1) * r + 1.0f);
  return q < 0 ? -v : v;
}

float alnorm(float x, bool upper) {
  constexpr float ltone = 7.0f, utzero = 18.66f, con = 1.28f;
  constexpr float p = 0.398942280444f, q = 0.39990348504f, r = 0.398942280385f;
  constexpr float a1 = 5.75885480458f, a2 = 2.62433121679f, a3 = 5.92885724438f;
  constexpr float b1 = -29.8213557807f, b2 = 48.6959930692f;
  constexpr float c1 = -3.8052e-8f, c2 = 3.98064794e-4f, c3 = -0.151679116635f, c4 = 4.8385912808f,
                  c5 = 0.742380924027f, c6 = 3.99019417011f;
  constexpr float d1 = 1.00000615302f, d2 = 1.98615381364f, d3 = 5.29330324926f, d4 = -15.1508972451f,
                  d5 = 30.789933034f;
  bool up = upper;
  float z = x;
  if (z < 0.0f) {
    up = !up;
    z = -z;
  }
  float v = 0.0f;
  if (z <= ltone || (up && z <= utzero)) {
    const float y = 0.5f * z * z;
    if (z > con) {
      v = r * std::exp(-y) /
          (z + c1 + d1 / (z + c2 + d2 / (z + c3 + d3 / (z + c4 + d4 / (z + c5 + d5 / (z + c6))))));
    } else {
      v = 0.5f - z * (p - q * y / (y + a1 + b1 / (y + a2 + b2 / (y + a3))));
    }
  }
  return up ? v : 1.0f - v;
}

void biasad(float theta, int nsim, float acc, const float* sims, float z, int& i1, int& i2, int& i3, int& i4,
            int& ifault) {
  int c1 = 0, c2 = 0;
  for (int j = 0; j < nsim; ++j) {
    if (sims[j] < theta) ++c1;
    if (sims[j] <= theta) ++c2;
  }
  const int k0 = (c1 + c2 + 1) / 2;
  if (nsim <= 0 || k0 == 0) {
    ifault = 3;
    return;
  }
  if (k0 == nsim) {
    ifault = 4;
    return;
  }
  int pf = 0;
  const float z0 = ppnd(static_cast<float>(k0) / static_cast<float>(nsim), pf);
  const float n1 = static_cast<float>(nsim + 1);
  auto index = [n1](float zz) { return static_cast<int>(n1 * alnorm(zz, false) + 0.5f); };
  i1 = index(2.0f * z0 - z);
  i2 = index(2.0f * z0 + z);
  const float zl = z0 + (z0 - z) / (1.0f - acc * (z0 - z));
  const float zu = z0 + (z0 + z) / (1.0f - acc * (z0 + z));
  i3 = index(zl);
  i4 = index(zu);
}

void monte(float theta, float conf, int nsim, float acc, float* sims, int ifl1, float thmin, int ifl2, float thmax,
           Limits8& l, int& ifault) {
  ifault = 0;
  if (conf >= 100.0f) {
    ifault = 6;
    return;
  }
  if (conf <= 0.0f) {
    ifault = 7;
    return;
  }
  // Mean and variance of the replicates by the updating formulas.
  float mean = 0.0f, ss = 0.0f;
  for (int j = 1; j <= nsim; ++j) {
    const float x = sims[j - 1];
    const float fj = static_cast<float>(j);
    const float d = x - mean;
    ss += d * d * (fj - 1.0f) / fj;
    mean = (mean * (fj - 1.0f) + x) / fj;
  }
  const float sd = (ss > 0.0f && nsim > 1) ? std::sqrt(ss / static_cast<float>(nsim - 1)) : 0.0f;

  const float alpha2 = (100.0f - conf) * 0.5f / 100.0f;
  int pf = 0;
  const float z = -ppnd(alpha2, pf);
  if (pf != 0) {
    ifault = 6;
    return;
  }
  l[0] = theta - z * sd;
  l[1] = theta + z * sd;

  int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
  biasad(theta, nsim, acc, sims, z, i1, i2, i3, i4, ifault);

  const float n1 = static_cast<float>(nsim + 1);
  const int iu = static_cast<int>((1.0f - alpha2) * n1 + 0.5f);
  const int il = static_cast<int>(n1 * alpha2 + 0.5f);
  if (il < min_percentile_index) {
    ifault = iu == il ? 7 : 5;
    return;
  }
  if (iu == il) {
    ifault = 7;
    return;
  }
  if (ifault != 0) return;

  if (ifl1 != 0) thmin = -no_bound;
  if (ifl2 != 0) thmax = no_bound;
  sort(nsim, sims);
  auto r = [sims](int j) { return sims[j - 1]; };
  if (thmin > r(1)) {
    if (ifl1 == 0) {
      ifault = 1;
      return;
    }
    thmin = 2.0f * r(1);
    if (thmin > 0) thmin = -thmin;
  }
  if (thmax < r(nsim)) {
    if (ifl2 == 0) {
      ifault = 2;
      return;
    }
    thmax = 2.0f * r(nsim);
    if (thmax < 0) thmax = -thmax;
  }
  auto lower = [&](int i) { return (i >= 1 && i <= nsim) ? r(i) : r(1); };
  auto upper = [&](int i) { return (i >= 1 && i <= nsim) ? r(i) : r(nsim); };
  l[2] = il < 1 ? r(1) : r(il);
  l[3] = iu > nsim ? r(nsim) : r(iu);
  l[4] = lower(i1);
  l[5] = upper(i2);
  l[6] = lower(i3);
  l[7] = upper(i4);
}

void mccon(float* x, float* w, float* u, int n, float level, float estimate, Limits8& limits, int nboot,
           float* reps, int& ifault) {
  mccon_with(x, w, u, n, level, estimate, limits, nboot, reps, ifault, own_scratch());
}

namespace {

void mccon_with(float* x, float* w, float* u, int n, float level, float estimate, Limits8& limits, int nboot,
                float* reps, int& ifault, BootScratch& bw) {
  const float nm1 = static_cast<float>(n - 1);
  const MeanScratch ms = mean_scratch(bw);
  if (robust_mean_sorts()) {
    // Every mean but the arithmetic one works on the ascending sample, so the
    // sample without value i is the sorted sample without i's position.
    presort(x, n, bw);
    auto leave_out = [&bw, n](int i, float* to) {
      const int r = bw.rank[i];
      std::copy(bw.sorted.begin(), bw.sorted.begin() + r, to);
      std::copy(bw.sorted.begin() + r + 1, bw.sorted.begin() + n, to + r);
    };
    float means[8];
    int i = 0;
    if (interleaved_means()) {
      // Eight leave-one-out samples at a time, interleaved.
      float* inter = bw.interleaved.data();
      for (; i + 8 <= n; i += 8) {
        int r[8];
        for (int l = 0; l < 8; ++l) r[l] = bw.rank[i + l];
        const float* sorted = bw.sorted.data();
        for (int p = 0; p < n - 1; ++p) {  // row p: each lane's value p of its sample
          const float here = sorted[p], next = sorted[p + 1];
          float* row = inter + 8 * p;
          for (int l = 0; l < 8; ++l) row[l] = p < r[l] ? here : next;
        }
        mean_of_sorted8(inter, n - 1, means);
        for (int l = 0; l < 8; ++l) u[i + l] = nm1 * (estimate - means[l]);
      }
    }
    // Leave-one-out samples in groups whose means run side by side.
    const int g = mean_group_size();
    const float* lanes[4];
    for (int l = 0; l < 4; ++l) lanes[l] = bw.group[static_cast<std::size_t>(l)].data();
    for (; i < n; i += g) {
      const int count = std::min(g, n - i);
      for (int l = 0; l < count; ++l) leave_out(i + l, bw.group[static_cast<std::size_t>(l)].data());
      mean_of_sorted_group(lanes, count, n - 1, ms, means);
      for (int l = 0; l < count; ++l) u[i + l] = nm1 * (estimate - means[l]);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const float keep = x[i];
      x[i] = jackknife_mark;
      int m = 0;
      update(n, x, m, w);
      x[i] = keep;
      u[i] = nm1 * (estimate - mean_of(w, m, ms));
    }
  }
  float s2 = 0.0f, s3 = 0.0f;
  for (int i = 0; i < n; ++i) {
    s2 += u[i] * u[i];
    s3 += u[i] * u[i] * u[i];
  }
  // Every jackknife value 0 (all leave-one-out means equal the estimate):
  // no skewness to correct, acceleration 0.
  float acc = 0.0f;
  const float denom = 6.0f * std::pow(s2, 1.5f);
  if (denom > 0.0f) {
    acc = s3 / denom;
    if (!std::isfinite(acc)) acc = 0.0f;
  }
  monte(estimate, level, nboot, acc, reps, 1, 0.0f, 1, 0.0f, limits, ifault);
}

}  // namespace

bool bootstrap_year(const float* sample, int k, float mean, float& lo, float& hi) {
  return bootstrap_year(sample, k, mean, lo, hi, tobrik::rand, own_scratch());
}

bool bootstrap_year(const float* sample, int k, float mean, float& lo, float& hi, RandSeeds& seeds,
                    BootScratch& bw) {
  const int nboot = nboot_for(k);
  const MeanScratch ms = mean_scratch(bw);
  // int(k u) + 1 addresses 1..k; a u within rounding of 1 could reach k + 1
  // (draw_indices clamps to k - 1, 0-based).
  int* index = bw.index.data();
  if (robust_mean_sorts()) {
    // A resample is a multiset of the sample's values: count the draws per
    // sorted position and lay the resample out in ascending order, which is
    // the order every sorting mean puts it in.
    presort(sample, k, bw);
    // Values S apart in `to` (4 spare places).
    auto resample = [&](float* to, int S) {
      draw_indices(seeds, k, k, index);
      std::fill(bw.counts.begin(), bw.counts.begin() + k, 0);
      for (int j = 0; j < k; ++j) ++bw.counts[bw.rank[index[j]]];
      // Each value goes to the next four places and the position moves on
      // by its count; later values overwrite the surplus.
      float* out = to;
      for (int r = 0; r < k; ++r) {
        const float v = bw.sorted[r];
        const int c = bw.counts[r];
        out[0] = out[S] = out[2 * S] = out[3 * S] = v;
        if (c > 4)
          for (int e = 4; e < c; ++e) out[e * S] = v;
        out += c * S;
      }
    };
    int b = 0;
    if (interleaved_means()) {
      // Eight resamples at a time, interleaved.
      float* inter = bw.interleaved.data();
      for (; b + 8 <= nboot; b += 8) {
        for (int l = 0; l < 8; ++l) resample(inter + l, 8);
        mean_of_sorted8(inter, k, &bw.reps[static_cast<std::size_t>(b)]);
      }
    }
    // Resamples drawn in replicate order, their means in groups side by side.
    const int g = mean_group_size();
    const float* lanes[4];
    for (int l = 0; l < 4; ++l) lanes[l] = bw.group[static_cast<std::size_t>(l)].data();
    for (; b < nboot; b += g) {
      const int count = std::min(g, nboot - b);
      for (int l = 0; l < count; ++l) resample(bw.group[static_cast<std::size_t>(l)].data(), 1);
      mean_of_sorted_group(lanes, count, k, ms, &bw.reps[static_cast<std::size_t>(b)]);
    }
  } else {
    for (int b = 0; b < nboot; ++b) {
      draw_indices(seeds, k, k, index);
      for (int j = 0; j < k; ++j) bw.drawn[j] = sample[index[j]];
      bw.reps[b] = mean_of(bw.drawn.data(), k, ms);
    }
  }
  std::copy(sample, sample + k, bw.x.begin());
  Limits8 l{};
  int fault = 0;
  mccon_with(bw.x.data(), bw.w.data(), bw.u.data(), k, conf_level, mean, l, nboot, bw.reps.data(), fault, bw);
  if (fault != 0) {
    lo = hi = 0.0f;
    return false;
  }
  lo = l[6];
  hi = l[7];
  return true;
}

namespace {

// v over the years first..last with the unmarked years bridged linearly
// between the marked years around them (first and last are marked).
void bridged(const float* v, const char* limited, int first, int last, float* out) {
  int prev = first;
  out[0] = v[first];
  for (int i = first + 1; i <= last; ++i) {
    if (!limited[i]) continue;
    const float a = v[prev], b = v[i];
    for (int j = prev + 1; j < i; ++j)
      out[j - first] = a + (b - a) * static_cast<float>(j - prev) / static_cast<float>(i - prev);
    out[i - first] = b;
    prev = i;
  }
}

}  // namespace

void spline_bridged(int n, const float* v, const char* marked, int period, float* out) {
  int first = 0, last = n - 1;
  while (first < n && !marked[first]) ++first;
  while (last >= first && !marked[last]) --last;
  if (first > last) return;
  const int len = last - first + 1;
  static thread_local std::vector<float> run(maxlen);
  run.resize(std::max<std::size_t>(run.size(), static_cast<std::size_t>(len)));
  bridged(v, marked, first, last, run.data());
  spline_or_input(len, run.data(), out + first, period);
}

void spline_limits(int n, const float* lo, const float* hi, const char* limited, int period, float* slo,
                   float* shi) {
  spline_bridged(n, lo, limited, period, slo);
  spline_bridged(n, hi, limited, period, shi);
}

}  // namespace tobrik
