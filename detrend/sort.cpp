#include "detrend/sort.h"

namespace tobrik {

// The description uses 1-based positions; p(i) below is a[i - 1].
void sort(int n, float* a) {
  if (n < 2) return;
  auto p = [a](int i) -> float& { return a[i - 1]; };
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    float rra;
    if (l > 1) {
      --l;
      rra = p(l);
    } else {
      rra = p(ir);
      p(ir) = p(1);
      if (--ir == 1) {
        p(1) = rra;
        return;
      }
    }
    // Sift rra down from position l.
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && p(j) < p(j + 1)) ++j;
      if (rra < p(j)) {
        p(i) = p(j);
        i = j;
        j += j;
      } else {
        j = ir + 1;
      }
    }
    p(i) = rra;
  }
}

}  // namespace tobrik
