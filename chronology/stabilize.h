// Variance stabilization of a mean chronology: the rbar-weighted method
// (Osborn, Briffa and Jones 1997) scales every year by the square root of its
// effective number of independent series; the spline methods divide the
// deviations from the mean by a smoothing spline of their absolute values.
#pragma once

namespace tobrik {

// stabbm: out(i) = (x(i) - m) sqrt(neff(i)) for every year with depth > 0,
// neff = d / ((d - 1) rbar + 1), then rescaled to the mean and standard
// deviation that x has over the reference years iref1..iref2 (both 0: the
// whole span iyr1..iyr2, and so set). Years without depth: neff 0 and out
// untouched. A span or reference period shorter than 1 year prints its
// message, waits for RETURN and stops the program. When the reference
// period holds fewer than 2 years with depth, or out has no spread there,
// the stabilized years take the reference mean of x.
void stabbm(const float* x, const int* depth, int iyr1, int iyr2, int n, int& iref1, int& iref2, float rbar,
            float* out, float* neff);

// stabit1: over the positions with mask > 0: x becomes |x - mean| (the signs
// kept), spl the smoothing spline of x at stiffness `stiff` years (below -9:
// |stiff| percent of n, and stiff is set to that), out = signed x / spl,
// rescaled to the mean and standard deviation of the input, negative results
// 0. Returns false when the spline could not be fitted (fewer than 4 values,
// or no positive definite system): out then holds the input unchanged and
// spl the absolute deviations. A position where the spline is 0 counts as no
// deviation; without spread in the input or the ratios every stabilized
// value is the input mean.
bool stabit1(float* x, float* spl, float* out, const int* mask, int n, int& stiff);

// stabit: as stabit1 over every position; the mean and spread are those of
// the positions with depth > 3 when there are more than n/3 of them, else of
// all positions.
bool stabit(float* x, float* spl, float* out, const int* depth, int n, int& stiff);

// The stabilization step of the chronology builder (option 13, not for the
// raw kind): messages and, at print level 4, the block-means listings to
// luout; crn is rewritten in the years with depth. w3 and w4 are work of n
// values.
void stabilize_chronology(float* crn, const int* depth, int n, int first, float rbar, float* w3, float* w4);

}  // namespace tobrik
