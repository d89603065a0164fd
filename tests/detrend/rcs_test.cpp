// The regional curve pass: alignment by cambial age, the regional mean, the
// fit, indices, the files and records it writes.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/rcsfiles.h"
#include "platform/fields.h"
#include "series/tucson.h"
#include "detrend/rcs_fixture.h"
#include "support/tucsonfile.h"

namespace tobrik {
namespace {

using test::RcsRun;
using test::rel_near;

// Ring width on the exact age curve: 5.00 - 0.01 x cambial age.
float on_line(int age) { return 5.0f - 0.01f * static_cast<float>(age); }

std::vector<float> line_values(int offset, int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = on_line(offset + i + 1);
  return v;
}

// A gentler age curve that stays positive over 5000 ages.
std::vector<float> slow_values(int offset, int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = 10.0f - 0.001f * static_cast<float>(offset + i + 1);
  return v;
}

// Thirty series with offsets spread over 3..40, lengths 103..190, calendar
// starts spread over 1700..1787; all on the exact age curve.
void constructed_set(RcsRun& r) {
  for (int k = 1; k <= 30; ++k) {
    const int p = 3 + (k - 1) * 37 / 29, n = 100 + 3 * k;
    r.add("s" + std::to_string(k), 1700 + 3 * (k - 1), line_values(p, n), p);
  }
}

struct AlignCase {
  const char* name;
  std::vector<int> offsets, lengths;
  std::vector<int> depth;  // expected series by age row (leading rows)
  int L, first_age;
};

TEST(Rcs, AlignmentByCambialAge) {
  const std::vector<AlignCase> cases = {
      {"offsets 0 and 0", {0, 0}, {4, 6}, {2, 2, 2, 2, 1, 1}, 6, 1},
      {"offsets 3 and 5: a0 3, rows 1 and 3", {3, 5}, {4, 4}, {1, 1, 2, 2, 1, 1}, 6, 4},
      {"a hole between the series", {0, 10}, {4, 4}, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, 14, 1},
      {"L = 5000 fits", {0, 4990}, {10, 10}, {1, 1}, 5000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RcsRun r;
    for (std::size_t k = 0; k < c.offsets.size(); ++k)
      r.add("t" + std::to_string(k + 1), 1900 + 2 * static_cast<int>(k), slow_values(c.offsets[k], c.lengths[k]),
            c.offsets[k]);
    r.run();
    ASSERT_FALSE(r.stopped) << r.screen;
    const int nc = static_cast<int>(c.offsets.size());
    EXPECT_EQ(tsi1.itab(nc + 2, ify), c.first_age);
    EXPECT_EQ(tsi1.itab(nc + 2, ily), c.first_age + c.L - 1);
    for (std::size_t i = 0; i < c.depth.size(); ++i) {
      EXPECT_EQ(r.depth[i], c.depth[i]) << "age row " << i + 1;
      EXPECT_EQ(tsi2.crn(static_cast<int>(i) + 1, 8), static_cast<float>(i + 1));
      EXPECT_EQ(tsi2.crn(static_cast<int>(i) + 1, 9), static_cast<float>(c.depth[i]));
    }
    // Back on calendar rows: first and last years, offsets and -2 kept, every
    // value an index of 1 on the exact curve, other rows missing.
    EXPECT_EQ(tsi1.itab(nc + 1, ify), 1900);
    for (int k = 1; k <= nc; ++k) {
      EXPECT_EQ(tsi1.itab(k, ify), 1900 + 2 * (k - 1));
      EXPECT_EQ(tsi1.itab(k, ily), 1900 + 2 * (k - 1) + c.lengths[k - 1] - 1);
      EXPECT_EQ(tsi1.itab(k, yfp), c.offsets[k - 1]);
      EXPECT_EQ(tsi1.itab(k, idt), -2);
      for (int row = 1; row <= 2 + c.lengths[k - 1] + 2; ++row) {
        const bool in = row > 2 * (k - 1) && row <= 2 * (k - 1) + c.lengths[k - 1];
        if (in) {
          EXPECT_TRUE(rel_near(tsi1.x(row, k), 1.0, 2e-5)) << "series " << k << " row " << row;
        } else {
          EXPECT_EQ(tsi1.x(row, k), missing);
        }
      }
    }
  }
}

TEST(Rcs, AgeRowsBeyondTheLimitStopBeforeAnythingChanges) {
  RcsRun r;
  icommands(18, 1) = 2;
  r.add("t1", 1900, line_values(0, 10), 0);
  r.add("t2", 1902, line_values(4991, 10), 4991);  // 4991 + 10 = 5001 rows
  r.run("\n");
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop_text, "");
  EXPECT_TRUE(r.on_screen(" *** rcs pith offset out of range for series 2 t2: 4991"));
  EXPECT_NE(test::read_file("abc_out.txt").find("*** rcs pith offset out of range for series 2"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("abc_rcs_raw.txt"));
  EXPECT_EQ(test::read_file("abc_crns.txt"), "");
  EXPECT_EQ(tsi1.x(3, 2), on_line(4992));  // the store is untouched
  EXPECT_EQ(tsi1.itab(2, ify), 1902);
}

TEST(Rcs, NegativeOffsetStops) {
  RcsRun r;
  r.add("t1", 1900, line_values(0, 10), 0);
  r.add("t2", 1900, line_values(0, 10), -1);
  r.run("\n");
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(r.on_screen(" *** rcs pith offset out of range for series 2 t2: -1"));
  EXPECT_EQ(test::read_file("crns_rcs.txt"), "");
}

// The constructed set on one exact age curve, fitted by a line (4) and by the
// age-dependent spline (-6, stiffness 10): every index is 1.
TEST(Rcs, ConstructedSetOnOneAgeCurve) {
  for (int code : {4, -6}) {
    SCOPED_TRACE(code);
    RcsRun r;
    icommands(5, 1) = code;
    icommands(5, 2) = 10;
    icommands(18, 1) = 7;
    constructed_set(r);
    // One series at twice the curve, amid at least two others at each of its
    // ages: its indices are 2.0 (3.0 over 1.5 is 2.0).
    std::vector<float> twice = line_values(45, 40);
    for (float& v : twice) v *= 2.0f;
    r.add("double", 1750, twice, 45);
    r.run();
    ASSERT_FALSE(r.stopped) << r.screen;
    const int nc = 31, a0 = 3;

    // Every value of the age-aligned series file stands at its cambial age.
    const auto raw = test::comma_rows("abc_rcs_raw.txt");
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.front()[0], a0 + 1);
    int seen = 0;
    for (const auto& row : raw)
      for (int k = 1; k <= 30; ++k)
        if (row[k] > -9) {
          EXPECT_NEAR(row[k], on_line(static_cast<int>(row[0])), 5e-5) << "age " << row[0];
          ++seen;
        }
    int total = 0;
    for (int k = 1; k <= 30; ++k) total += 100 + 3 * k;
    EXPECT_EQ(seen, total);

    // The rcs records, numbered by age row from 1: the curve with the counts.
    const auto rec = test::index_records("abc_crns.txt", "rcs");
    ASSERT_EQ(rec.year.size(), static_cast<std::size_t>(tsi1.itab(nc + 2, ily) - a0));
    for (std::size_t i = 0; i < rec.year.size(); ++i) {
      EXPECT_EQ(rec.year[i], static_cast<int>(i) + 1);
      EXPECT_NEAR(rec.value[i], on_line(a0 + rec.year[i]), 0.0005);
      EXPECT_EQ(rec.count[i], r.depth[i]);
    }
    EXPECT_EQ(test::index_records("crns_rcs.txt", "rcs").value, rec.value);
    EXPECT_EQ(test::index_records("abc_errs.txt", "err").year.size(), rec.year.size());

    // Indices 1 by construction, in the age-aligned index file and the store.
    for (const auto& row : test::comma_rows("abc.txt_rcs_ind1.txt"))
      for (int k = 1; k <= 30; ++k)
        if (row[k] > -9) {
          EXPECT_NEAR(row[k], 1.0, 1e-4) << "age " << row[0];
        }
    for (int k = 1; k <= nc; ++k)
      for (int y = tsi1.itab(k, ify); y <= tsi1.itab(k, ily); ++y)
        EXPECT_NEAR(tsi1.x(y - tsi1.itab(nc + 1, ify) + 1, k), k == nc ? 2.0 : 1.0, 1e-4) << k << " " << y;
    for (int age = 1; age <= 100; ++age) EXPECT_NEAR(tsi2.crn(age, 12), on_line(a0 + age), 2e-4);
  }
}

TEST(Rcs, FileNamesTitleAndRecordOrder) {
  RcsRun r;
  icommands(18, 1) = 2;
  icommands(12, 3) = 1;
  commands.hdrline = {fixlen("header one", 85), fixlen("header two", 85), fixlen("header three", 85)};
  for (auto& h : commands.hdrline) h.replace(82, 3, "xyz");
  constructed_set(r);
  r.run();
  ASSERT_FALSE(r.stopped) << r.screen;
  for (const char* f : {"abc_rcs_raw.txt", "abc.txt_rcs_95%cl.txt", "abc.txt_rcs_ind1.txt"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_EQ(r.title.size(), 85u);
  EXPECT_EQ(r.title.substr(0, 41), "abc.txt -- no data title line provided --");
  EXPECT_EQ(r.title.substr(53, 27), " age-aligned rcs chronology");

  // Header lines (columns 83-85 blanked), then the rcs records.
  for (const char* f : {"abc_crns.txt", "crns_rcs.txt", "abc_errs.txt", "crns_rcs_err.txt"}) {
    const auto lines = test::read_lines(f);
    ASSERT_GT(lines.size(), 4u) << f;
    EXPECT_EQ(lines[0], fixlen("header one", 85)) << f;
    EXPECT_EQ(lines[2], fixlen("header three", 85)) << f;
    EXPECT_EQ(lines[3].substr(0, 10), "abc.tx   1") << f;
  }
  // The band file: its heading carries the stiffness 50.
  const auto band = test::read_lines("abc.txt_rcs_95%cl.txt");
  EXPECT_EQ(band[0].substr(36, 8), "   50spl");
  EXPECT_EQ(band.size(), static_cast<std::size_t>(tsi1.itab(32, ily) - 3 + 1));
  EXPECT_EQ(band[1].substr(0, 12), "     1     1");
}

// The site name of the records: the first six characters of the file name
// without its folder.
TEST(Rcs, CrOutputHasNoHeaderLinesAndSiteNameIsShort) {
  const struct {
    const char* fname;
    const char* site;
  } cases[] = {{"ab.txt", "ab.txt  "}, {"sub/ab.txt", "ab.txt  "}, {"sub/abcdefgh.rwl", "abcdef  "}};
  for (const auto& c : cases) {
    RcsRun r;
    std::filesystem::create_directory("sub");
    commands.outfmt = "cr";
    commands.fname = fixlen(c.fname, 60);
    constructed_set(r);
    r.run();
    ASSERT_FALSE(r.stopped) << c.fname;
    const auto lines = test::read_lines("crns_rcs.txt");
    ASSERT_FALSE(lines.empty()) << c.fname;
    EXPECT_EQ(lines[0].substr(0, 8), c.site) << c.fname;  // the CRU header record of the set
  }
  EXPECT_EQ(rcs_raw_name(fixlen("ab.txt", 60)), "ab_rcs_raw.txt");
  EXPECT_EQ(rcs_band_name(fixlen("ab.txt", 60)), "ab.txt_rcs_95%cl.txt");
  EXPECT_EQ(rcs_band_heading(50).substr(36, 8), "   50spl");
}

// Fewer than 4 rows with more than 5 series: the splined columns repeat what
// they would smooth, never a failure code.
TEST(Rcs, ShortBandRepeatsItsValues) {
  RcsRun r;
  icommands(12, 3) = 1;
  for (int k = 1; k <= 6; ++k) r.add("b" + std::to_string(k), 1900, line_values(0, 3), 0);
  r.run();
  ASSERT_FALSE(r.stopped) << r.screen;
  const auto band = test::read_lines("abc.txt_rcs_95%cl.txt");
  ASSERT_EQ(band.size(), 4u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(band[i].substr(12, 8), band[i].substr(36, 8)) << band[i];
    EXPECT_EQ(band[i].substr(20, 8), band[i].substr(44, 8)) << band[i];
    EXPECT_EQ(band[i].find("9998"), std::string::npos);
  }
}

// Age rows with 5 series or fewer have no bootstrap interval: their limits
// are the regional mean itself, and the band gives them the mean and its
// spline in all three pairs, as it does for rows without limits. Seven
// series share ages 1-20 (real limits, splined among themselves); one goes
// on to age 30. Before the mend ages 21-30 had the splined limits 0.000.
TEST(Rcs, BandRowsWithoutRealLimitsCarryTheMeanAndItsSpline) {
  RcsRun r;
  icommands(12, 3) = 1;
  icommands(12, 4) = 20;
  for (int k = 1; k <= 7; ++k) {
    std::vector<float> v = line_values(0, k == 7 ? 30 : 20);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += 0.05f * static_cast<float>((i * 3 + k * 5) % 7) - 0.15f;
    r.add("r" + std::to_string(k), 1900, v, 0);
  }
  r.run();
  ASSERT_FALSE(r.stopped) << r.screen;
  const auto band = test::read_lines("abc.txt_rcs_95%cl.txt");
  ASSERT_EQ(band.size(), 31u);
  for (int row = 1; row <= 30; ++row) {
    SCOPED_TRACE(band[row]);
    const std::string mean = band[row].substr(12, 8), spl = band[row].substr(36, 8);
    if (row > 20) {
      EXPECT_EQ(band[row].substr(6, 6), "     1");
      EXPECT_EQ(band[row].substr(20, 16), mean + mean);
      EXPECT_EQ(band[row].substr(44, 16), spl + spl);
    } else {
      EXPECT_EQ(band[row].substr(6, 6), "     7");
      // Real limits around the mean, their splines around the mean's.
      EXPECT_LT(std::stod(band[row].substr(20, 8)), std::stod(band[row].substr(28, 8)));
      EXPECT_LT(std::stod(band[row].substr(44, 8)), std::stod(spl));
      EXPECT_GT(std::stod(band[row].substr(52, 8)), std::stod(spl));
    }
  }
}

// The window of the report row: percents of the 151 ages, capped at them.
TEST(Rcs, WindowConversions) {
  struct Case {
    int code, param, window;
  };
  const std::vector<Case> cases = {{-3, -20, 29}, {-4, -20, 30}, {15, 0, 15}, {-20, 0, 30}, {-3, 500, 151}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.param));
    RcsRun r;
    icommands(5, 1) = c.code;
    icommands(5, 2) = c.param;
    r.add("w1", 1800, line_values(0, 151), 0);
    r.add("w2", 1800, line_values(0, 120), 0);
    r.run();
    ASSERT_FALSE(r.stopped) << r.screen;
    const std::string rep = test::read_file("abc_out.txt");
    EXPECT_NE(rep.find("   all     rcs " + fi(c.code, 5) + fi(c.window, 7)), std::string::npos) << rep;
  }
}

TEST(Rcs, CodeNamingNoCurveFitsTheMean) {
  for (int code : {0, -1, 9, -8}) {
    RcsRun r;
    icommands(5, 1) = code;
    constructed_set(r);
    r.run();
    ASSERT_FALSE(r.stopped);
    EXPECT_TRUE(r.on_screen(" *** rcs curve option " + std::to_string(code) + " is not a growth curve"));
    EXPECT_NE(test::read_file("abc_out.txt").find("   all     rcs        6  "), std::string::npos);
    EXPECT_EQ(tsi1.itab(1, ify), 1700);  // no first-differences shift
  }
}

// An age that no series covers keeps 1.0 with count 0 in the records, but the
// fit bridges it: a line through the covered ages stays exact.
TEST(Rcs, UncoveredAgesAreBridgedForTheFit) {
  RcsRun r;
  r.add("h1", 1900, line_values(0, 30), 0);
  r.add("h2", 1900, line_values(40, 30), 40);
  r.run();
  ASSERT_FALSE(r.stopped);
  const auto rec = test::index_records("abc_crns.txt", "rcs");
  ASSERT_EQ(rec.year.size(), 70u);
  EXPECT_EQ(rec.value[34], 1.0);
  EXPECT_EQ(rec.count[34], 0);
  for (int age = 1; age <= 70; ++age) EXPECT_NEAR(r.curve[age - 1], on_line(age), 1e-4) << age;
}

// The band's spline of the mean bridges the ages without series as the fit
// does: over a mean on a straight line it is that line (a smoothing spline
// keeps a straight line), in the bridged ages too. Before the mend the 1.0
// of ages 31-40 pulled it down by up to about 2.
TEST(Rcs, BandSplineOfTheMeanBridgesAgesWithoutSeries) {
  RcsRun r;
  icommands(12, 3) = 1;
  r.add("h1", 1900, line_values(0, 30), 0);
  r.add("h2", 1900, line_values(40, 30), 40);
  r.run();
  ASSERT_FALSE(r.stopped);
  const auto band = test::read_lines("abc.txt_rcs_95%cl.txt");
  ASSERT_EQ(band.size(), 71u);
  for (int age = 1; age <= 70; ++age) {
    SCOPED_TRACE(band[age]);
    EXPECT_NEAR(std::stod(band[age].substr(36, 8)), on_line(age), 0.0015);  // 3 decimals printed
    EXPECT_EQ(band[age].substr(44, 16), band[age].substr(36, 8) + band[age].substr(36, 8));  // no real limits
  }
}

// ca533 with every offset 0: the record of age row r is the biweight of the
// r-th rings (reference: tests/detrend/rcsref/ca533_by_ring.R).
TEST(Rcs, Ca533AgainstTheMeanByRing) {
  TOBRIK_NEED_RWL(rwl, "ca533.rwl");
  struct Ref {
    int count;
    double mean, biweight;
  };
  std::vector<Ref> ref;
  {
    std::ifstream in(std::string(TOBRIK_SOURCE_DIR) + "/tests/detrend/rcsref/ca533_by_ring.csv");
    std::string l;
    std::getline(in, l);
    while (std::getline(in, l)) {
      std::istringstream s(l);
      std::string f[4];
      for (auto& x : f) std::getline(s, x, ',');
      ref.push_back({std::stoi(f[1]), std::stod(f[2]), std::stod(f[3])});
    }
  }
  ASSERT_GT(ref.size(), 1000u);
  for (int mean : {2, 1}) {
    SCOPED_TRACE(mean);
    RcsRun r;
    icommands(12, 1) = mean;
    for (const auto& sr : test::read_tucson(rwl + "/ca533.rwl")) r.add(sr.name, sr.first, sr.v, 0);
    r.run();
    ASSERT_FALSE(r.stopped) << r.screen;
    const auto rec = test::index_records("abc_crns.txt", "rcs");
    ASSERT_EQ(rec.year.size(), ref.size());
    for (std::size_t i = 0; i < ref.size(); ++i) {
      const double want = mean == 2 ? ref[i].biweight : ref[i].mean;
      // Single-precision sums over up to 34 values: 2e-5 relative.
      EXPECT_TRUE(rel_near(tsi2.crn(static_cast<int>(i) + 1, 10), want, 2e-5)) << "ring " << i + 1;
      EXPECT_NEAR(rec.value[i], want, 0.00051) << "ring " << i + 1;
      EXPECT_EQ(rec.count[i], ref[i].count);
    }
  }
}

}  // namespace
}  // namespace tobrik

namespace tobrik {
namespace {

// A spline regional curve over fewer than 4 ages is not fitted: the mean
// itself stands in, so every index is 1 and no failure code is kept.
TEST(Rcs, UnfittedSplineCurveIsItsInput) {
  RcsRun r;
  icommands(5, 1) = 15;
  r.add("s1", 1900, {3.0f, 2.5f, 2.0f});
  r.add("s2", 1900, {3.0f, 2.5f, 2.0f});
  r.run();
  ASSERT_FALSE(r.stopped) << r.screen;
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(tsi2.crn(a, 12), 3.5f - 0.5f * static_cast<float>(a));
    EXPECT_EQ(tsi1.x(a, 1), 1.0f);
  }
}

// Show every fit: the curve page, then one page per series until a page's
// "n" ends them.
TEST(Rcs, SeriesPagesUntilN) {
  RcsRun r;
  icommands(4, 3) = 1;
  for (int k = 1; k <= 3; ++k) r.add("p" + std::to_string(k), 1900 + k, line_values(k, 50), k);
  r.run("c\n\n\nc\nn\n");
  ASSERT_FALSE(r.stopped) << r.screen;
  int pages = 0;
  for (const auto& c : r.rec.calls) pages += c.fn == "plinit";
  EXPECT_EQ(pages, 3);
}

}  // namespace
}  // namespace tobrik
