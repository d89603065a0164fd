/*
 * Sorts a store's series into trees by the leading characters of their identifiers, then
 * summarizes pairwise correlations within trees or between them. `stc` must run first, because
 * `wtcpa` and `btcpa` read the tree numbers it leaves in the `cpa` column. Both add each accepted
 * pair to a `PairSums`, turn the sums into statistics through `table_stats`, and print a table or
 * a "none found" notice.
 */
#include "analysis/grouping.h"

#include <cctype>
#include <string>
#include <vector>

#include "analysis/rbar.h"
#include "platform/channels.h"
#include "series/correlation.h"

namespace tobrik {

void stc(SeriesStore& ts, std::string_view mask) {
  std::size_t ns = 0, nt = 0;
  for (char c : mask) {
    if (c == 'S' || c == 's') ++ns;
    if (c == 'T' || c == 't') ++nt;
  }
  // For example, the mask "SSSTTCC" gives 3 + 2 = 5, so "ABC011" and "ABC012" share the key
  // "ABC01".
  const std::size_t key_len = ns + nt;  // site part, then tree part
  const int nc = ts.nc;
  // Zero marks a series as unassigned; without this reset, numbers from an earlier mask would make
  // the loop below skip series.
  for (int k = 1; k <= nc; ++k) ts.itab(k, cpa) = 0;
  auto part = [key_len](const std::string& id) {
    std::string p = id.substr(0, std::min(key_len, id.size()));
    // Padding makes a short identifier compare equal to one that carries trailing blanks.
    p.resize(key_len, ' ');
    return p;
  };
  int tree = 0, assigned = 0;
  for (int e = 1; e <= nc && assigned < nc; ++e) {
    if (ts.itab(e, cpa) != 0) continue;
    ++tree;
    const std::string key = part(ts.ident(e));
    // Starting at `e` is enough, since every earlier series already has a number.
    for (int k = e; k <= nc; ++k) {
      if (ts.itab(k, cpa) == 0 && part(ts.ident(k)) == key) {
        ts.itab(k, cpa) = tree;
        ++assigned;
      }
    }
  }
}

namespace {

// Pair sums of one table.
struct PairSums {
  long long n = 0;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  // The extremes start at the opposite ends of the correlation range, so the first value added
  // sets both.
  float rmax = -1.0f, rmin = 1.0f;
  void add(float r) {
    const double d = r;
    ++n;
    s1 += d;
    s2 += d * d;
    s3 += d * d * d;
    s4 += d * d * d * d;
    if (r > rmax) rmax = r;
    if (r < rmin) rmin = r;
  }
};

// A series takes part when it covers every year of the period.
bool covers(const SeriesStore& ts, int k, int p1, int p2) {
  return ts.itab(k, ify) <= p1 && ts.itab(k, ily) >= p2;
}

float period_r(const SeriesStore& ts, int i, int j, int p1, int p2, const PairCorr& corr) {
  if (corr) return corr(i, j);
  // Row 0 of a column stands for the first year held in the extra row nc + 1: with 1850 there and
  // p1 = 1900, reading starts 50 rows down. Callers check `covers` first.
  const int row = p1 - ts.itab(ts.nc + 1, ify);
  float r, a, b;
  pearsn(ts.column(i) + row, ts.column(j) + row, p2 - p1 + 1, r, a, b);
  return r;
}

// The statistics of a table; a mean of exactly 1 has no spread.
RbarStats table_stats(const PairSums& p) {
  RbarStats st = rbstat(p.n, p.s1, p.s2, p.s3, p.s4);
  // The comparison is made after rounding to float, so a mean such as 1 - 1e-9 also counts as 1.
  if (static_cast<float>(st.mean) == 1.0f) st.sd = st.se = 0.0;
  return st;
}

void none_found(int unit, std::string_view title, int col, std::string_view text) {
  Channels& ch = channels();
  ch.write(unit, "");
  ch.write(unit, " " + std::string(title));
  ch.write(unit, "");
  // `col` is 1-based and must be at least 1: column 30 means 29 blanks before the text.
  ch.write(unit, std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text));
}

constexpr std::string_view wt_title =
    "|------------------ within-tree common period rbar statistics -----------------|";
constexpr std::string_view bt_title =
    "|----------------- between-tree common period rbar statistics -----------------|";

}  // namespace

WithinTree wtcpa(const SeriesStore& ts, int p1, int p2, int unit, const PairCorr& corr) {
  WithinTree out;
  const int nc = ts.nc;
  PairSums ps;
  int found = 0;
  int trees_with_members = 0;
  double inv_sum = 0.0;
  std::vector<int> members;
  for (int t = 1; found < nc && t <= nc; ++t) {
    members.clear();
    for (int k = 1; k <= nc; ++k)
      if (ts.itab(k, cpa) == t) members.push_back(k);
    if (members.empty()) continue;
    ++out.ntrees;
    // Members count here whether or not they cover the period; coverage only decides which pairs
    // are correlated.
    found += static_cast<int>(members.size());
    ++trees_with_members;
    inv_sum += 1.0 / static_cast<double>(members.size());
    for (std::size_t a = 0; a + 1 < members.size(); ++a) {
      if (!covers(ts, members[a], p1, p2)) continue;
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        if (!covers(ts, members[b], p1, p2)) continue;
        ps.add(period_r(ts, members[a], members[b], p1, p2, corr));
      }
    }
  }
  out.nwt = static_cast<int>(ps.n);
  // With no pairs, `rmin` and `rmax` still hold their starting values, so no table is made from
  // them.
  if (ps.n == 0) {
    none_found(unit, wt_title, 30, "no within-tree series found");
    out.rwt = 0.0f;
    out.sdwt = 0.0f;
    out.ceff = static_cast<float>(nc);
    return out;
  }
  const RbarStats st = table_stats(ps);
  rbtable(unit, wt_title, st, ps.rmin, ps.rmax);
  out.rwt = static_cast<float>(st.mean);
  out.sdwt = static_cast<float>(st.sd);
  // Trees of 1, 2 and 4 series give 3 / (1 + 0.5 + 0.25), about 1.71. The divisor is positive here
  // because a counted pair implies a tree with members.
  out.ceff = static_cast<float>(trees_with_members / inv_sum);
  return out;
}

BetweenTree btcpa(const SeriesStore& ts, int p1, int p2, int unit, const PairCorr& corr) {
  BetweenTree out;
  const int nc = ts.nc;
  PairSums ps;
  for (int i = 1; i < nc; ++i) {
    const int ti = ts.itab(i, cpa);
    if (ti == 0 || !covers(ts, i, p1, p2)) continue;
    for (int j = i + 1; j <= nc; ++j) {
      const int tj = ts.itab(j, cpa);
      // Starting `j` above `i` takes each pair once: trees 1, 1, 2 yield the pairs (1,3) and
      // (2,3).
      if (tj == 0 || tj == ti || !covers(ts, j, p1, p2)) continue;
      ps.add(period_r(ts, i, j, p1, p2, corr));
    }
  }
  out.nbt = static_cast<int>(ps.n);
  if (ps.n == 0) {
    none_found(unit, bt_title, 29, "no between-tree series found");
    return out;
  }
  const RbarStats st = table_stats(ps);
  rbtable(unit, bt_title, st, ps.rmin, ps.rmax);
  out.rbt = static_cast<float>(st.mean);
  out.sdbt = static_cast<float>(st.sd);
  return out;
}

}  // namespace tobrik
