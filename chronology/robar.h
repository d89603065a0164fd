// The AR fit of one index series (option 9 type 1 plain, 2 robust, 3 robust
// with the AR outliers removed from the result); the series is replaced by
// its residuals, centred on 0.
#pragma once

namespace tobrik {

// The outlier threshold of option 9's second value (1: 2.0, 2: 2.58,
// 3: 3.5); 0 for any other code.
float ar_threshold(int code);

// The cleaning of centred residuals x[0..n-1] with threshold c and robust
// scale S: u = x/(c S); |u| < 1 keeps c S u exp(-exp(c (|u| - c))) (a factor
// between about 0.87 and 1), anything else becomes 0. A scale that is not
// positive (most residuals equal) leaves the residuals as they are.
void arclean(float* x, int n, float c, float S);

// robar(x, n, res1, res2, dif, orig, cres, mmax, ifix, cof, ord, pm, lenw)
//   x      in: the series (n values, no missing code); out: final residuals
//   res1, res2, dif  lenw values (work; types 2 and 3 return the plain
//          residuals + 1, the cleaned residuals + 1 and res1 - res2 + 1)
//   orig   out: a copy of the input; cres: the centred first-fit residuals
//   mmax, ifix  handed to memcof (highest order + 1; above 0 fixes it)
//   cof    out: the final coefficients (mmax values); ord, pm: its order and
//          explained-variance fraction
//   lenw   length of the work arrays (arwork)
// Option 12 is set to 2 for each biweight scale and restored. A robust
// scale of 0 leaves the residuals as they are for that pass. An
// inadmissible threshold code with type 2 or 3 stops the program.
void robar(float* x, int n, float* res1, float* res2, float* dif, float* orig, float* cres, int mmax, int ifix,
           float* cof, int& ord, float& pm, int lenw);

}  // namespace tobrik
