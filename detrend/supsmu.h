// Friedman's variable span smoother (the super smoother, 1984) and its
// running-line kernel. Positions 1..n of the descriptions are array elements
// 0..n-1; the scratch array sc holds 7 columns of n values, column c (1..7)
// starting at sc[(c-1) * n].
#pragma once

namespace tobrik {

// The tweeter, midrange and woofer spans, as fractions of n.
struct Spans {
  float spans[3];
};
inline constexpr Spans spans{{0.05f, 0.2f, 0.5f}};

// big: start of the smallest residual; sml: floor of the residual ratio in
// the bass control; eps: relative variance threshold.
struct Consts {
  float big, sml, eps;
};
inline constexpr Consts consts{1.0e20f, 1.0e-7f, 1.0e-3f};

// Super smoother of y at ascending abscissae x with weights w. iper 2 asks
// for a periodic smooth on [0, 1], any other value a plain one. span > 0 is a
// fixed span (fraction of n); span <= 0 chooses the span at every point by
// cross-validation among the three spans; 0 < alpha <= 10 pulls the chosen
// spans towards the woofer (bass control). smo receives the smooth; sc is
// work of 7 n values.
void supsmu(int n, const float* x, const float* y, const float* w, int iper, float span, float alpha,
            float* smo, float* sc);

// Running-line smooth of y over windows of 2 ibw + 1 points,
// ibw = max(int(0.5 span n + 0.5), 2), never more points than the series
// has. |iper| 2 wraps the window (periodic), 1 stops it at the ends; iper > 0
// also gives the absolute cross-validated residuals in acvr. vsmlsq is the
// least variance of x for a slope.
void smooth(int n, const float* x, const float* y, const float* w, float span, int iper, float vsmlsq,
            float* smo, float* acvr);

}  // namespace tobrik
