/*
 * Defines the single static instance of each shared block, and resets the series store by
 * overwriting its arrays in place, without a temporary.
 */
#include "blocks.h"

#include <algorithm>

namespace tobrik {

OptionTable icommands;
CharSettings commands;
SeriesStore tsi1;
ChronologyMatrix tsi2;
SeriesStats stats;
PooledAR pooled;
RandSeeds rand;

void SeriesStore::clear() {
  std::fill(std::begin(xs), std::end(xs), missing);
  std::fill(std::begin(tsmean), std::end(tsmean), missing);
  std::fill(std::begin(itabs), std::end(itabs), 0);
  for (auto& s : idents) s.assign(8, ' ');
  nc = 0;
}

}  // namespace tobrik
