// Tree grouping by the site-tree-core mask, and the within-tree and
// between-tree rbar of the common period.
#pragma once

#include <functional>
#include <string_view>

#include "include/blocks.h"

namespace tobrik {

// stc: numbers the trees of the store into cpa (itab column 10, rows
// 1..nc): series whose identifiers agree in the site part (characters
// 1..nS) and the tree part (the next nT characters) share a tree number;
// nS and nT are the numbers of S or s and of T or t anywhere in the mask.
// Trees are numbered 1, 2, ... in the order of their first series.
void stc(SeriesStore& ts, std::string_view mask);

// The correlation of store series i and j (1-based) over the period, when
// the caller has it already; empty: pearsn over the period.
using PairCorr = std::function<float(int, int)>;

// What wtcpa returns.
struct WithinTree {
  int ntrees = 0;   // trees with at least one series in the period
  int nwt = 0;      // within-tree pairs
  float ceff = 0;   // harmonic mean of the cores per tree
  float rwt = 0;    // within-tree rbar
  float sdwt = 0;   // its standard deviation
};

// wtcpa: correlates, over the period p1..p2, every pair of series of one
// tree (cpa > 0) that both cover it, writes the within-tree rbar table (or
// the "no within-tree series found" lines, ceff = nc) on channel `unit`.
WithinTree wtcpa(const SeriesStore& ts, int p1, int p2, int unit, const PairCorr& corr = {});

// What btcpa returns.
struct BetweenTree {
  int nbt = 0;     // between-tree pairs
  float rbt = 0;   // between-tree rbar
  float sdbt = 0;  // its standard deviation
};

// btcpa: the same for pairs of series of different trees.
BetweenTree btcpa(const SeriesStore& ts, int p1, int p2, int unit, const PairCorr& corr = {});

}  // namespace tobrik
