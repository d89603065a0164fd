// Bootstrap confidence limits of a yearly mean: the Wichmann-Hill uniform
// generator, the leave-one-out jackknife with its acceleration, and the
// normal-theory, percentile, bias-corrected (BC) and bias-corrected and
// accelerated (BCa) intervals from the sorted replicates (Efron, "Better
// bootstrap confidence intervals", JASA 82, 1987).
//
// Arrays are passed as pointers to their first element: x[0] is x(1).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "blocks.h"

namespace tobrik {

// Marks the value left out by the jackknife inside the sample.
constexpr float jackknife_mark = -32368.0f;

// Interval vector: normal lower/upper, percentile lower/upper, BC lower/upper,
// BCa lower/upper.
using Limits8 = std::array<float, 8>;

// random: the next uniform number in [0, 1) of the Wichmann-Hill generator
// (Applied Statistics algorithm AS 183) on the seeds of the shared block
// `rand`: s1 = 171 s1 mod 30269, s2 = 172 s2 mod 30307, s3 = 170 s3 mod 30323,
// result the fractional part of (s2/30307 + s1/30269) + s3/30323, all in
// single precision. The argument is not read.
float random(float dummy = 0.0f);

// The same generator on seeds of the caller's own (one stream per thread).
float random(RandSeeds& seeds);

// The seeds after `steps` further draws of the generator, without drawing
// them: each component is multiplied by its multiplier to the power `steps`
// modulo its modulus.
RandSeeds random_skip(RandSeeds seeds, std::int64_t steps);

// update: copies the values of x(1..n) that are not the jackknife mark into
// y in order; m receives their number.
void update(int n, const float* x, int& m, float* y);

// ppnd: the standard normal quantile of p (Applied Statistics algorithm
// AS 111, Beasley and Springer 1977, split 0.42), single precision.
// p not strictly between 0 and 1: ifault = 1 and the result 0; else ifault 0.
float ppnd(float p, int& ifault);

// alnorm: the standard normal tail area (Applied Statistics algorithm AS 66,
// Hill 1973; ltone 7, utzero 18.66, con 1.28), single precision: upper true
// gives P(Z > x), false P(Z <= x).
float alnorm(float x, bool upper);

// biasad: bias correction and the BC and BCa percentile indices of nsim
// replicates around the estimate theta, for the normal point z of the level
// and the acceleration acc. k0 = (c1 + c2 + 1)/2 with c1 the replicates below
// theta and c2 those at or below it; z0 = ppnd(k0/nsim). i1, i2: BC lower and
// upper index, i3, i4: BCa lower and upper index, each int((nsim + 1) Phi + 0.5).
// ifault 3 when nsim <= 0 or k0 = 0, 4 when k0 = nsim (indices not set).
void biasad(float theta, int nsim, float acc, const float* sims, float z, int& i1, int& i2, int& i3, int& i4,
            int& ifault);

// monte: the eight limits of the interval vector at confidence conf percent
// from the replicates sims(1..nsim) (sorted ascending on return, except after
// an early fault). ifl1/ifl2 = 1 let the lower/upper bound thmin/thmax move
// out of the way (-1e20 / 1e20). Fault codes: 1 lower bound above the
// smallest replicate, 2 upper bound below the largest (flags off); 3, 4 from
// biasad; 5 lower percentile index below 5; 6 conf >= 100 or no normal point;
// 7 conf <= 0 or equal percentile indices. With a fault the vector holds only
// what was set before it.
void monte(float theta, float conf, int nsim, float acc, float* sims, int ifl1, float thmin, int ifl2, float thmax,
           Limits8& l, int& ifault);

// mccon: jackknife and acceleration, then the intervals. For i = 1..n the
// option-12 mean of the sample without value i gives u(i) = (n - 1)(estimate
// - that mean); the acceleration is sum u^3 / (6 (sum u^2)^1.5), and 0 when
// every jackknife value is 0. x(1..n) holds the sample in series order (each
// value marked and restored in turn), w is work of n values, reps(1..nboot)
// the replicate means (sorted on return). ifault is monte's fault code.
void mccon(float* x, float* w, float* u, int n, float level, float estimate, Limits8& limits, int nboot,
           float* reps, int& ifault);

// The bootstrap of one year of the chronology builder: nboot_for(k)
// resamples of the k values of sample (series order), each drawn with
// random() and averaged with the option-12 mean; lo and hi get the BCa pair
// at 95 percent. When the interval cannot be formed (every replicate above
// the mean, or nearly every one below it), lo = hi = 0, the mark of a year
// without limits, and the result is false. Needs k >= 6.
bool bootstrap_year(const float* sample, int k, float mean, float& lo, float& hi);

// Working storage of one bootstrap at a time; one per thread.
struct BootScratch {
  std::vector<float> sorted = std::vector<float>(maxser);  // the year's sample, ascending
  std::vector<int> rank = std::vector<int>(maxser);        // sorted position of each series' value
  std::vector<int> order = std::vector<int>(maxser);
  std::vector<int> counts = std::vector<int>(maxser);      // draws per sorted position
  std::vector<float> drawn = std::vector<float>(maxser);    // one resample
  // Up to four resamples or leave-one-out samples whose means are formed
  // side by side (4 spare values each), or eight interleaved.
  std::array<std::vector<float>, 4> group = {std::vector<float>(maxser + 4), std::vector<float>(maxser + 4),
                                             std::vector<float>(maxser + 4), std::vector<float>(maxser + 4)};
  std::vector<float> interleaved = std::vector<float>(8 * (maxser + 4));
  std::vector<int> index = std::vector<int>(maxser);       // the draws of one resample
  std::vector<float> x = std::vector<float>(maxser);       // the sample handed to mccon
  std::vector<float> w = std::vector<float>(maxser);
  std::vector<float> u = std::vector<float>(maxser);
  std::vector<float> copy = std::vector<float>(maxser);    // mean scratch
  std::vector<float> work = std::vector<float>(maxser);
  std::vector<float> wts = std::vector<float>(maxser);
  std::vector<float> reps = std::vector<float>(1000);
};

// bootstrap_year on the caller's seeds (advanced by nboot_for(k) k draws, as
// the shared ones would be) and scratch; the result is the same bit for bit.
bool bootstrap_year(const float* sample, int k, float mean, float& lo, float& hi, RandSeeds& seeds,
                    BootScratch& scratch);

// Replicates drawn for a year of k values: 700 for 6 values, 1000 for more,
// 0 (no bootstrap) for 5 or fewer.
inline int nboot_for(int k) { return k < 6 ? 0 : (k == 6 ? 700 : 1000); }

// The uniforms the bootstrap of a year of k values draws: nboot_for(k) k,
// whatever the values (no draw is rejected, nothing ends early).
inline std::int64_t draws_for(int k) { return static_cast<std::int64_t>(nboot_for(k)) * k; }

// The spline of v(1..n) over the years marked in `marked` (nonzero): from
// the first to the last marked year, the unmarked years in between bridged by
// straight lines between the nearest marked years on either side, and the
// cubic smoothing spline of the given period fitted to that run (the run
// itself where the spline cannot be fitted). out receives the spline over
// that run and is not written elsewhere; no marked year: nothing is written.
void spline_bridged(int n, const float* v, const char* marked, int period, float* out);

// The splines of a band's limits: spline_bridged of lo into slo and of hi
// into shi over the years that `limited` marks; any value, 0 included, is a
// limit there.
void spline_limits(int n, const float* lo, const float* hi, const char* limited, int period, float* slo,
                   float* shi);

}  // namespace tobrik
