// All-series rbar: the statistics routine, the pair walk, the report and the
// real-data reference figures (tests/analysis/reference/rbar_ref.R).
#include "analysis/rbar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/fixture.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "series/text.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::load_store;
using test::noise;
using test::rel_near;

// Runs rbar on the store with the report in a file; returns the report lines.
std::vector<std::string> run_rbar(float& rbarall, test::ScriptedConsole& sc, int workers = 0) {
  (void)sc;
  // The file name is relative, so every caller creates a TempDir first. The sc parameter is not
  // read; it obliges the caller to have a scripted console in place while rbar prints.
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  rbar(tsi1, logunits.luout, rbarall, workers);
  // Closed before the read below, which opens the same file by name and needs the complete report.
  channels().close(logunits.luout);
  return test::read_lines("out.txt");
}

// Matches whole lines only, so leading blanks and number padding count as part of the expected
// text.
bool has_line(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// ------------------------------------------------------------ rbstat

TEST(Rbstat, SmallCountsAndUndefinedMoments) {
  // Hand-computed: {0.2, 0.5, 0.5}: mean 0.4, deviations -0.2, 0.1, 0.1,
  // sd = sqrt(0.06/2), skew = 3 * (-0.006) / (2 * 1 * sd^3).
  // {0.2, 0.5, 0.5, 0.9}: mean 0.525, deviations -0.325, -0.025, -0.025,
  // 0.375; sd^2 = 0.2475/3; skew = 4 sum d^3 / (3 * 2 * sd^3) and
  // kurt = 4 sum d^4 / (2 * 1 * sd^4), the sums taken from the deviations.
  struct Case {
    std::vector<double> r;
    // In the cases -99 stands for an undefined moment: skewness needs three correlations, kurtosis
    // four, and both need some spread. sd and se are 0 instead when there is a single value.
    double mean, sd, se, skew, kurt;
  };
  const double sd3 = std::sqrt(0.03);
  const double d4[] = {-0.325, -0.025, -0.025, 0.375};
  double sum4 = 0, sum3 = 0;
  for (double d : d4) { sum4 += d * d * d * d; sum3 += d * d * d; }
  const double sd4 = std::sqrt(0.2475 / 3);
  const Case cases[] = {
      {{0.7}, 0.7, 0, 0, -99, -99},
      {{0.3, 0.7}, 0.5, std::sqrt(0.08), 0.2, -99, -99},
      {{0.2, 0.5, 0.5}, 0.4, sd3, sd3 / std::sqrt(3.0), 3 * -0.006 / (2 * sd3 * sd3 * sd3), -99},
      {{0.2, 0.5, 0.5, 0.9}, 0.525, sd4, sd4 / 2, 4 * sum3 / (3 * 2 * std::pow(sd4, 3)),
       4 * sum4 / (2 * 1 * std::pow(sd4, 4))},
      // Equal correlations: no spread, so no skewness or kurtosis.
      {{0.4, 0.4, 0.4, 0.4, 0.4}, 0.4, 0, 0, -99, -99},
  };
  for (const auto& c : cases) {
    // rbstat sees only the count and the sums of the first four powers, the form in which rbsums
    // delivers them. For {0.3, 0.7} the sums are 1.0 and 0.58, so the variance is (0.58 - 1.0 / 2)
    // / 1 = 0.08 and se = sqrt(0.08 / 2) = 0.2.
    double s[4] = {0, 0, 0, 0};
    for (double r : c.r) { s[0] += r; s[1] += r * r; s[2] += r * r * r; s[3] += r * r * r * r; }
    const RbarStats st = rbstat(static_cast<long long>(c.r.size()), s[0], s[1], s[2], s[3]);
    SCOPED_TRACE(c.r.size());
    EXPECT_NEAR(st.mean, c.mean, 1e-12);
    // The square root magnifies rounding: a leftover variance of 1e-16 becomes an sd of 1e-8,
    // hence a wider tolerance here than for the mean.
    EXPECT_NEAR(st.sd, c.sd, 1e-7);  // the variance of equal values may round to a tiny value
    EXPECT_NEAR(st.se, c.se, 1e-7);
    // For the five equal values -99 has to come out even if rounding leaves a tiny variance;
    // dividing by its powers would give an arbitrary large number.
    EXPECT_NEAR(st.skew, c.skew, 1e-9);
    EXPECT_NEAR(st.kurt, c.kurt, 1e-9);
    // Rounding can also push the variance of equal values just below zero, where a plain square
    // root gives NaN.
    EXPECT_FALSE(std::isnan(st.sd));
  }
}

// The count ends in column 7 for 578 and for 2, but in column 8 for 3087. The mean ends in column
// 16 either way, so the wider count takes its room from the gap and the later columns stay under
// their headings.
TEST(Rbtable, RowLayoutSwitchesAtThousandPairs) {
  test::TempDir dir;
  channels().open(logunits.luout, "t.txt", OpenStatus::fresh);
  RbarStats st{578, 0.606569813, 0.20943996, 0.00871155, -0.73197305, 2.97277897};
  rbtable(logunits.luout, "|-title-|", st, 0.0411397, 0.9480658);
  st.n = 3087;
  st.mean = 0.6211813;
  rbtable(logunits.luout, "|-title-|", st, -0.2383352, 0.981896);
  // The sums of the pair 0.2 and 0.3: 0.5 and 0.04 + 0.09 = 0.13, giving sd = sqrt(0.005) = 0.071
  // and se = 0.050. The zeros for the third and fourth powers do not matter, as two values leave
  // both moments at -99.
  st = rbstat(2, 0.5, 0.13, 0, 0);
  rbtable(logunits.luout, "|-title-|", st, 0.2, 0.3);
  channels().close(logunits.luout);
  const auto l = test::read_lines("t.txt");
  // Three tables of six lines each, with the figures on the last line of each: indices 5, 11 and
  // 17.
  ASSERT_EQ(l.size(), 18u);
  EXPECT_EQ(l[1], " |-title-|");
  EXPECT_EQ(l[3], "   total    mean   standard   standard  skewess   kurtosis   minimum   maximum");
  EXPECT_EQ(l[4], "   corrs    rbar   deviation    error    coeff      coeff      corr      corr");
  EXPECT_EQ(l[5], "    578    0.607     0.209      0.009   -0.732      2.973     0.041     0.948");
  EXPECT_EQ(l[11], "    3087   0.621     0.209      0.009   -0.732      2.973    -0.238     0.982");
  EXPECT_EQ(l[17], "      2    0.250     0.071      0.050  -99.000    -99.000     0.200     0.300");
}

// ------------------------------------------------------------ pair walk

TEST(Rbsums, OverlapOfMoreThanTwentyYears) {
  // Overlap 20 years: no pair; 21 years: one pair, over the common span only.
  const auto a = noise(1, 60), b = noise(2, 60);
  // A covers 1900-1959. With shift 40, B starts in 1940 and shares 20 years; with shift 39 it
  // starts in 1939 and shares 21, the shortest overlap that counts.
  for (int shift : {40, 39}) {
    load_store({{"A", 1900, a}, {"B", 1900 + shift, b}});
    const RbarSums s = rbsums(tsi1, 1);
    const int w = 60 - shift;
    SCOPED_TRACE(w);
    EXPECT_EQ(s.n, w > 20 ? 1 : 0);
    if (w > 20) {
      EXPECT_EQ(s.overlap, w);
      EXPECT_EQ(s.rmax.w, w);
      // Skipping shift values of A brings it to B's first year, so both pointers start at the same
      // calendar year.
      EXPECT_TRUE(rel_near(s.s1, test::plain_r(a.data() + shift, b.data(), w), 1e-6));
    }
  }
}

TEST(Rbsums, TiesKeepTheFirstPairInWalkOrder) {
  // Series 2 and 4 are exact doubles of 1 and 3, so (1,2) and (3,4) both give
  // r = 1 and the four cross pairs give one and the same r.
  auto a = noise(11, 80), b = noise(12, 80);
  std::vector<float> a2(a), b2(b);
  // Doubling is exact in binary floating point, so the correlations tie to the last bit. A factor
  // such as 3 would round and could break the ties.
  for (auto& v : a2) v *= 2;
  for (auto& v : b2) v *= 2;
  load_store({{"S1", 1800, a}, {"S2", 1800, a2}, {"S3", 1800, b}, {"S4", 1800, b2}});
  // Run with four threads, so the tie rule must also survive the merging of partial results: (1,2)
  // comes before (3,4), and (1,3) before (1,4), (2,3) and (2,4).
  const RbarSums s = rbsums(tsi1, 4);
  EXPECT_EQ(s.n, 6);
  EXPECT_EQ(s.rmax.r, 1.0f);
  EXPECT_EQ(s.rmax.i, 1);
  EXPECT_EQ(s.rmax.j, 2);
  EXPECT_EQ(s.rmin.i, 1);
  EXPECT_EQ(s.rmin.j, 3);
}

TEST(Rbsums, SeriesWithoutVarianceLeaveTheirPairsOut) {
  const auto a = noise(21, 50), b = noise(22, 50);
  std::vector<float> flat(50, 1.25f), mixed = noise(23, 50);
  // M still varies in its first ten years, so the variance has to be judged over each pair's
  // common years, not over the whole series. Its 30 years shared with the others are long enough
  // to count, which leaves the missing variance as the only reason to drop the pair.
  for (int t = 10; t < 50; ++t) mixed[t] = 0.75f;  // constant over the overlap with D
  load_store({{"A", 1700, a}, {"F", 1700, flat}, {"B", 1700, b}, {"M", 1680, mixed}});
  // Pairs: A-F out, A-B in, A-M in (M varies over 1700-1729? no: M's rows
  // 1700.. are its values 20.. which are constant) -> out, F-B out, F-M out,
  // B-M out. Only A-B remains.
  const RbarSums s = rbsums(tsi1, 2);
  EXPECT_EQ(s.n, 1);
  EXPECT_EQ(s.left_out, 5);
  // A pair left out adds nothing to the overlap total either: the 50 years are those of A-B alone.
  EXPECT_EQ(s.overlap, 50);
  EXPECT_EQ(s.rmin.i, 1);
  // Pairs are named by position in the store, counted from 1, so B is 3 although F before it takes
  // part in no counted pair.
  EXPECT_EQ(s.rmin.j, 3);
}

TEST(Rbsums, PerfectNegativeCorrelation) {
  auto a = noise(31, 40);
  std::vector<float> neg(a);
  // The subtraction may round, so r is compared with -1 within a tolerance, unlike the exact 1 of
  // the doubled series.
  for (auto& v : neg) v = 3.0f - v;
  load_store({{"A", 1, a}, {"N", 1, neg}});
  const RbarSums s = rbsums(tsi1, 1);
  ASSERT_EQ(s.n, 1);
  EXPECT_TRUE(rel_near(s.rmin.r, -1.0, 1e-6));
}

// A random set of 200 series of mixed spans: the fast walk agrees with the
// plain one (one correlation per pair, walk order) and does not depend on the
// number of threads.
TEST(Rbsums, AgreesWithPlainPairwiseWalk) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so the spans are
  // the same on every run. First years run from 1000 to 1399 and lengths from 15 to 514, which
  // mixes pairs with long, short and no overlap.
  std::mt19937 g(4242);
  std::vector<test::SeriesDef> defs;
  for (int k = 0; k < 200; ++k) {
    const int first = 1000 + static_cast<int>(g() % 400);
    const int len = 15 + static_cast<int>(g() % 500);
    defs.push_back({"R" + std::to_string(k), first, noise(100 + k, len, 0.8)});
  }
  defs[17].values.assign(defs[17].values.size(), 0.5f);  // one series without variance
  load_store(defs);
  const test::PlainRbar p = test::plain_rbar();
  const RbarSums s1 = rbsums(tsi1, 1), s16 = rbsums(tsi1, 16);
  for (const RbarSums* s : {&s1, &s16}) {
    EXPECT_EQ(s->n, p.n);
    EXPECT_EQ(s->overlap, p.overlap);
    EXPECT_EQ(s->left_out, p.left_out);
    EXPECT_NEAR(s->s1 / s->n, p.s1 / p.n, 1e-6);
    // s2 is a sum over all pairs, so its tolerance grows with their number; the line above
    // compares a mean and needs no such factor.
    EXPECT_NEAR(s->s2, p.s2, 1e-6 * p.n);
    EXPECT_EQ(s->rmin.i, p.min_i);
    EXPECT_EQ(s->rmin.j, p.min_j);
    EXPECT_EQ(s->rmin.w, p.min_w);
    EXPECT_EQ(s->rmax.i, p.max_i);
    EXPECT_EQ(s->rmax.j, p.max_j);
    EXPECT_NEAR(s->rmin.r, p.rmin, 1e-6);
    EXPECT_NEAR(s->rmax.r, p.rmax, 1e-6);
  }
  // Makes sure the series without variance really met others for long enough; otherwise the
  // left_out comparison could pass as 0 against 0.
  EXPECT_GT(p.left_out, 0);
  // Byte-identical whatever the number of threads.
  EXPECT_EQ(s1.s1, s16.s1);
  // Floating-point addition depends on its order, so exact equality holds only if the partial sums
  // are formed and combined in an order that does not follow the thread count.
  EXPECT_EQ(s1.s2, s16.s2);
  EXPECT_EQ(s1.s3, s16.s3);
  EXPECT_EQ(s1.s4, s16.s4);
}

// ------------------------------------------------------------ report

TEST(Rbar, NoQualifyingPair) {
  test::TempDir dir;
  test::ScriptedConsole sc("");
  // A ends in 1929 and B starts in 1915: 15 common years, too few for a pair.
  load_store({{"A", 1900, noise(1, 30)}, {"B", 1915, noise(2, 30)}});
  // Starts at a plausible value, so the check below shows that rbar itself stored -99.9. That
  // marker differs from the -99 rbstat uses for undefined moments.
  float rbarall = 0.5f;
  const auto l = run_rbar(rbarall, sc);
  EXPECT_EQ(rbarall, -99.9f);
  const std::string msg = "*** no pair of series overlaps by more than 20 years: no rbar";
  EXPECT_TRUE(has_line(l, "   " + msg));
  EXPECT_FALSE(has_line(l, "   minimum correlation: "));
  EXPECT_EQ(l.back(), "       percent of all possible tree-ring years used in rbar:         0.00");
  const auto c = sc.lines();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[1], " " + msg);
  EXPECT_EQ(c[2], " percent of all possible cross-correlations:      0.00");
  // With no pairs, an unguarded mean or percentage would divide zero by zero and print nan.
  for (const auto& line : l) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
}

TEST(Rbar, ConstantSeriesIsReportedAndLeftOut) {
  test::TempDir dir;
  test::ScriptedConsole sc("");
  load_store({{"A", 1900, noise(1, 30, 3.0)}, {"B", 1900, noise(2, 30, 3.0)},
              {"C", 1900, std::vector<float>(30, 2.0f)}});
  float rbarall = 0;
  const auto l = run_rbar(rbarall, sc);
  // C drops out of both its pairs, so rbar here is the correlation of A and B alone.
  EXPECT_GT(rbarall, 0.2f);
  EXPECT_TRUE(has_line(l, "   *** pairs left out (series without variance):        2"));
  EXPECT_TRUE(has_line(sc.lines(), " *** pairs left out (series without variance):        2"));
}

// ------------------------------------------------------------ real data

struct RefRow {
  std::string file;
  long long pairs;
  double mean, sd, se, skew, kurt, rmin, rmax, pct_pairs, pct_years;
  // Series identifiers, where RbarSums holds store positions; the comparison has to look the
  // positions up first.
  std::string min_i, min_j, max_i, max_j;
  int min_w, max_w;
};

// Splits one line at its commas. A quote only switches the quoted state and is itself dropped, so
// "a,b",3 gives the fields a,b and 3. Empty fields are kept.
std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> f;
  std::string cur;
  bool q = false;
  for (char ch : line) {
    if (ch == '"') q = !q;
    else if (ch == ',' && !q) { f.push_back(cur); cur.clear(); }
    else cur += ch;
  }
  // The last field has no comma after it and is added here; an empty line therefore yields one
  // empty field.
  f.push_back(cur);
  return f;
}

std::vector<RefRow> reference_rows() {
  std::vector<RefRow> rows;
  const auto lines = test::read_lines(std::string(TOBRIK_SOURCE_DIR) + "/tests/analysis/reference/rbar_ref.csv");
  // Starts at 1 to skip the heading line. Fields 1 to 3 are not used, and each row must have at
  // least 20 fields, since they are indexed without a check.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const auto f = split_csv(lines[k]);
    RefRow r;
    r.file = f[0];
    r.pairs = std::stoll(f[4]);
    r.mean = std::stod(f[5]); r.sd = std::stod(f[6]); r.se = std::stod(f[7]);
    r.skew = std::stod(f[8]); r.kurt = std::stod(f[9]);
    r.rmin = std::stod(f[10]); r.min_i = f[11]; r.min_j = f[12]; r.min_w = std::stoi(f[13]);
    r.rmax = std::stod(f[14]); r.max_i = f[15]; r.max_j = f[16]; r.max_w = std::stoi(f[17]);
    r.pct_pairs = std::stod(f[18]); r.pct_years = std::stod(f[19]);
    rows.push_back(r);
  }
  return rows;
}

TEST(RbarRealData, MatchesIndependentReference) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl", "ca533.rwl", "nm580.rwl");
  const auto rows = reference_rows();
  // Guards the loop below, which would pass without checking anything if the reference file gave
  // no rows.
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& ref : rows) {
    SCOPED_TRACE(ref.file);
    test::TempDir dir;
    ASSERT_TRUE(test::read_tucson(rwl + "/" + ref.file));
    const RbarSums s = rbsums(tsi1, 0);
    // Works from rbsums and rbstat directly, so the figures are compared unrounded, not as the
    // three decimals of the report.
    const RbarStats st = rbstat(s.n, s.s1, s.s2, s.s3, s.s4);
    EXPECT_EQ(s.n, ref.pairs);
    // Values are single precision: a few 1e-6 relative.
    EXPECT_TRUE(rel_near(st.mean, ref.mean, 1e-5));
    EXPECT_TRUE(rel_near(st.sd, ref.sd, 1e-5));
    EXPECT_TRUE(rel_near(st.se, ref.se, 1e-5));
    // Skewness and kurtosis come from third and fourth powers of small deviations, which magnify
    // rounding, so they get ten times the tolerance of the mean and sd.
    EXPECT_TRUE(rel_near(st.skew, ref.skew, 1e-4));
    EXPECT_TRUE(rel_near(st.kurt, ref.kurt, 1e-4));
    EXPECT_TRUE(rel_near(s.rmin.r, ref.rmin, 1e-5));
    EXPECT_TRUE(rel_near(s.rmax.r, ref.rmax, 1e-5));
    // The store pads identifiers with blanks, so they are trimmed before the comparison with the
    // reference.
    EXPECT_EQ(trimmed(tsi1.ident(s.rmin.i)), ref.min_i);
    EXPECT_EQ(trimmed(tsi1.ident(s.rmin.j)), ref.min_j);
    EXPECT_EQ(trimmed(tsi1.ident(s.rmax.i)), ref.max_i);
    EXPECT_EQ(trimmed(tsi1.ident(s.rmax.j)), ref.max_j);
    EXPECT_EQ(s.rmin.w, ref.min_w);
    EXPECT_EQ(s.rmax.w, ref.max_w);
    // And the plain walk on the same file.
    const test::PlainRbar p = test::plain_rbar();
    EXPECT_EQ(p.n, s.n);
    EXPECT_EQ(p.min_i, s.rmin.i);
    EXPECT_EQ(p.max_j, s.rmax.j);
    EXPECT_NEAR(p.s1 / p.n, s.s1 / s.n, 1e-6);
  }
}

TEST(RbarRealData, Co021ConsoleAndReport) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl");
  test::TempDir dir;
  ASSERT_TRUE(test::read_tucson(rwl + "/co021.rwl"));
  test::ScriptedConsole sc("");
  float rbarall = 0;
  const auto l = run_rbar(rbarall, sc);
  EXPECT_TRUE(rel_near(rbarall, 0.606569813, 1e-6));
  const std::vector<std::string> console = {
      "",
      " all possible series rbar:  0.6066  +/-   0.2094 1sd",
      " percent of all possible cross-correlations:     97.14",
      " percent of all possible tree-ring years used:   59.03"};
  // Compares the complete list, so an extra, missing or reordered console line fails too. The
  // 97.14 percent is 578 of the 35 * 34 / 2 = 595 possible pairs.
  EXPECT_EQ(sc.lines(), console);
  const std::vector<std::string> report = {
      "",
      " |-------------------- all possible series rbar statistics ---------------------|",
      "",
      "   total    mean   standard   standard  skewess   kurtosis   minimum   maximum",
      "   corrs    rbar   deviation    error    coeff      coeff      corr      corr",
      "    578    0.607     0.209      0.009   -0.732      2.973     0.041     0.948",
      "",
      "   minimum correlation:  0.041   series  645221     and  646107      458 years",
      "   maximum correlation:  0.948   series  645214     and  645221      474 years",
      "",
      "       percent of all possible correlations used (n>20 years):      97.14",
      "       percent of all possible tree-ring years used in rbar:        59.03"};
  EXPECT_EQ(l, report);
}

TEST(RbarRealData, Nm580RowOfThousandsOfPairs) {
  TOBRIK_NEED_RWL(rwl, "nm580.rwl");
  test::TempDir dir;
  ASSERT_TRUE(test::read_tucson(rwl + "/nm580.rwl"));
  test::ScriptedConsole sc("");
  float rbarall = 0;
  const auto l = run_rbar(rbarall, sc);
  // Real data for the wide count column: four digits, with the mean still in its usual place.
  EXPECT_EQ(l[5], "    3087   0.621     0.177      0.003   -0.827      3.752    -0.238     0.982");
}

TEST(RbarRealData, Co021WithAnEqualValuedSeries) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl");
  test::TempDir dir;
  ASSERT_TRUE(test::read_tucson(rwl + "/co021.rwl"));
  const int nc = ++tsi1.nc;
  // The entry after the last series holds the first and last year of the whole set. The new series
  // takes over that slot, so the years are read first and stored again one entry further on.
  const int f0 = tsi1.itab(nc, ify), l0 = tsi1.itab(nc, ily);
  tsi1.ident(nc) = "FLAT    ";
  tsi1.itab(nc, ify) = f0;
  tsi1.itab(nc, ily) = l0;
  // Row 1 is year f0, so the constant fills the whole span and the series overlaps every other one
  // as far as that one reaches.
  for (int r = 1; r <= l0 - f0 + 1; ++r) tsi1.x(r, nc) = 1.0f;
  tsi1.itab(nc + 1, ify) = f0;
  tsi1.itab(nc + 1, ily) = l0;
  test::ScriptedConsole sc("");
  float rbarall = 0;
  const auto l = run_rbar(rbarall, sc);
  // The same row as without the added series: its pairs must change neither the count nor the
  // moments nor the extremes.
  EXPECT_EQ(l[5], "    578    0.607     0.209      0.009   -0.732      2.973     0.041     0.948");
  EXPECT_EQ(sc.lines()[1], " all possible series rbar:  0.6066  +/-   0.2094 1sd");
  // One pair with each of the 35 original series.
  EXPECT_TRUE(has_line(l, "   *** pairs left out (series without variance):       35"));
}

}  // namespace
}  // namespace tobrik
