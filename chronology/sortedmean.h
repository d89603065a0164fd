// The option-12 mean (arithmetic, quantile or biweight, as `biwgt` chooses
// it) of the many small samples of the bootstrap: replicates and jackknife
// samples. Every result is the location that `biwgt` returns for the same
// sample, bit for bit.
#pragma once

namespace tobrik {

// True when the option-12 mean puts its sample into ascending order (every
// mean but the arithmetic one); such a mean depends only on the sorted
// sample, which the bootstrap can lay out without sorting.
bool robust_mean_sorts();

// Scratch of the means below, at least n values each; the plain overloads
// use storage of their own (one caller at a time).
struct MeanScratch {
  float* copy;
  float* work;
  float* wts;
};

// The location of biwgt(v(1..n)) with tuning constant 7.5; v may be reordered.
float mean_of(float* v, int n);
float mean_of(float* v, int n, const MeanScratch& ms);

// The location of biwgt for a sample already in ascending order. For the
// biweight this skips biwgt's two sorts: the median comes from the sorted
// sample, the ascending absolute deviations are merged from the two sides of
// the median, and the four passes run as biwgt runs them. Needs n >= 1 and a
// sorting mean (robust_mean_sorts()).
float mean_of_sorted(const float* v, int n);
float mean_of_sorted(const float* v, int n, const MeanScratch& ms);

// mean_of_sorted of two ascending samples of n values each, ra for a and rb
// for b, bit for bit as two calls give them (the biweight passes of the two
// run side by side).
void mean_of_sorted2(const float* a, const float* b, int n, const MeanScratch& ms, float& ra, float& rb);

// How many samples mean_of_sorted_group runs side by side on this processor
// (4 with AVX, else 2).
int mean_group_size();

// True when mean_of_sorted8 may be used: the biweight, on a processor with
// AVX-512F.
bool interleaved_means();

// out[l] = mean_of_sorted of sample l for the eight ascending samples of n
// values stored interleaved (value i of sample l at v[8 i + l]), bit for bit,
// all eight side by side. Only where interleaved_means() is true.
void mean_of_sorted8(const float* v, int n, float* out);

// out[l] = mean_of_sorted(v[l], n) for l = 0..count-1 (count at most 4), bit
// for bit, up to mean_group_size() of them side by side.
void mean_of_sorted_group(const float* const* v, int count, int n, const MeanScratch& ms, float* out);

}  // namespace tobrik
