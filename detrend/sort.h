// Ascending in-place sort shared by the running-median smoother, LOWESS and
// the bootstrap limits of the chronology builder.
#pragma once

namespace tobrik {

// Heapsort of a(1..n) into ascending order (a[0] is a(1)). The heap is built
// from position n/2 + 1 down, then the largest element is moved to the end
// and the new root sifted down, until one element is left. n below 2 leaves
// the array as it is. Equal values are all kept (the result is the multiset
// in ascending order).
void sort(int n, float* a);

}  // namespace tobrik
