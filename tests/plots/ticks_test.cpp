/*
 * Checks the axis arithmetic with tables of worked cases. The first tests call scale, which turns
 * a data range and a number of intervals into rounded limits and a step, or reports an error. The
 * others call ticit, which picks tick spacings and subdivisions for three axes, adjusts limits in
 * place, and for wide ranges gives the same results as scale.
 */
#include <gtest/gtest.h>

#include "plots/ticks.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::rel_near;

// Single-precision arithmetic on values of a few thousand: a few 1e-6.
constexpr double tol = 5e-6;

TEST(Scale, DocumentedExamples) {
  // In each row the limits lie nine steps apart, one fewer than the ten intervals asked for: 1200
  // to 4800 is nine times 400, and -720 to 0 is nine times 80.
  struct Case { float vmin, vmax, smin, sstep, smax; } cases[] = {
      {0, 3000, 0, 400, 3600},
      {1650, 4700, 1200, 400, 4800},
      {0, 650, 0, 80, 720},
      {-700, -100, -720, 80, 0},
      {5, 5, 0, 0.6f, 5.4f},  // equal ends: the range starts at zero
      {1000, 3001, 1000, 250, 3250},
  };
  for (const auto& c : cases) {
    float smin = -1, sstep = -1, smax = -1;
    int serr = -1;
    scale(c.vmin, c.vmax, 10, smin, sstep, smax, serr);
    SCOPED_TRACE(testing::Message() << c.vmin << ".." << c.vmax);
    EXPECT_EQ(serr, 0);
    EXPECT_TRUE(rel_near(smin, c.smin, tol));
    EXPECT_TRUE(rel_near(sstep, c.sstep, tol));
    EXPECT_TRUE(rel_near(smax, c.smax, tol));
  }
}

TEST(Scale, RefusesReversedRangeOrTooFewIntervalsWithoutWriting) {
  // The first tuple has its ends reversed, the second asks for a single interval. The outputs
  // start at 7, so any write before the refusal would show.
  for (auto [lo, hi, nint] : {std::tuple{5.0f, 1.0f, 10}, std::tuple{0.0f, 10.0f, 1}}) {
    float smin = 7, sstep = 7, smax = 7;
    int serr = 0;
    scale(lo, hi, nint, smin, sstep, smax, serr);
    EXPECT_EQ(serr, 1);
    EXPECT_EQ(smin, 7);
    EXPECT_EQ(sstep, 7);
    EXPECT_EQ(smax, 7);
  }
}

TEST(Scale, InfiniteRangeEndsWithoutScale) {
  // Guard: normalising an infinite interval would never end.
  float smin = 7, sstep = 7, smax = 7;
  int serr = 0;
  scale(0.0f, std::numeric_limits<float>::infinity(), 10, smin, sstep, smax, serr);
  EXPECT_EQ(serr, 1);
}

// Holds ticit's arguments, which it changes in place. Values are filled in by position, with the
// three spacings before the three subdivision counts, whereas ticit takes the counts first.
struct Ticks {
  float xmin, xmax, ymin, ymax, zmin, zmax, xtick, ytick, ztick;
  int nxsub, nysub, nzsub;
};

Ticks run_ticit(float xmin, float xmax, float ymin, float ymax) {
  Ticks t{xmin, xmax, ymin, ymax, 0, 1, 0, 0, 0, 0, 0, 0};
  ticit(t.xmin, t.xmax, t.ymin, t.ymax, t.zmin, t.zmax, t.nxsub, t.nysub, t.nzsub, t.xtick,
        t.ytick, t.ztick);
  return t;
}

TEST(Ticit, XSpacingBySpan) {
  // Rows sit on both sides of each change of spacing: a span of 50 gives 10 and 51 gives 20, 200
  // gives 20 and 201 gives 50. Up to a span of 2000 the limits stay as given; at 2001 the maximum
  // moves to 3250.
  struct Case { float xmin, xmax, xtick; int nxsub; float new_min, new_max; } cases[] = {
      {1900, 1950, 10, 10, 1900, 1950},
      {1900, 1900, 10, 10, 1900, 1900},  // zero span
      {1900, 1951, 20, 5, 1900, 1951},
      {1800, 2000, 20, 10, 1800, 2000},
      {1800, 2001, 50, 5, 1800, 2001},
      {1000, 2000, 100, 10, 1000, 2000},
      {0, 2000, 250, 5, 0, 2000},
      {1000, 3001, 250, 5, 1000, 3250},  // wide: from scale
  };
  for (const auto& c : cases) {
    const Ticks t = run_ticit(c.xmin, c.xmax, 0, 1);
    SCOPED_TRACE(testing::Message() << c.xmin << ".." << c.xmax);
    EXPECT_TRUE(rel_near(t.xtick, c.xtick, tol));
    EXPECT_EQ(t.nxsub, c.nxsub);
    EXPECT_TRUE(rel_near(t.xmin, c.new_min, tol));
    EXPECT_TRUE(rel_near(t.xmax, c.new_max, tol));
  }
}

TEST(Ticit, YTopRoundedAndSpacingBySpan) {
  // The top goes to the next half or whole unit, the unit growing with the span: 3.2 gives 3.5,
  // 3.7 gives 4, 23 gives 25 and 270 gives 300. A top on a whole unit still moves up by half (20
  // to 25), while one on a half stays (3.5). The bottom changes only if scale is used, and not in
  // these rows.
  struct Case { float ymin, ymax, top, ytick; int nysub; float bottom; } cases[] = {
      {0, 3.0f, 3.5f, 1.0f, 4, 0},
      {0, 3.2f, 3.5f, 1.0f, 4, 0},
      {0, 3.5f, 3.5f, 1.0f, 4, 0},
      {0, 3.7f, 4.0f, 1.0f, 4, 0},
      {0, 1.7f, 2.0f, 0.5f, 4, 0},
      {0, 23, 25, 5, 5, 0},
      {0, 20, 25, 5, 5, 0},
      {0, 27, 30, 5, 5, 0},
      {0, 8, 8.5f, 2, 4, 0},
      {0, 96, 100, 10, 2, 0},
      {0, 230, 250, 100, 5, 0},
      {0, 270, 300, 100, 5, 0},
      {0, 430, 450, 100, 5, 0},
      {0, 620, 720, 80, 5, 0},     // rounded to 650, then scale
      {-3, -2.3f, -1.5f, 0.5f, 4, -3},  // negative remainder
  };
  for (const auto& c : cases) {
    const Ticks t = run_ticit(1900, 1950, c.ymin, c.ymax);
    SCOPED_TRACE(testing::Message() << c.ymin << ".." << c.ymax);
    EXPECT_TRUE(rel_near(t.ymax, c.top, tol));
    EXPECT_TRUE(rel_near(t.ymin, c.bottom, tol));
    EXPECT_EQ(t.ytick, c.ytick);
    EXPECT_EQ(t.nysub, c.nysub);
  }
}

TEST(Ticit, ZAxisTreatedLikeY) {
  // Built by hand because run_ticit fixes z at 0 to 1. The z range repeats the y row for 96, and y
  // from 0 to 1 in the same call still gets its own top of 1.5.
  Ticks t{1900, 1950, 0, 1, 0, 96, 0, 0, 0, 0, 0, 0};
  ticit(t.xmin, t.xmax, t.ymin, t.ymax, t.zmin, t.zmax, t.nxsub, t.nysub, t.nzsub, t.xtick,
        t.ytick, t.ztick);
  EXPECT_TRUE(rel_near(t.zmax, 100, tol));
  EXPECT_EQ(t.ztick, 10);
  EXPECT_EQ(t.nzsub, 2);
  EXPECT_TRUE(rel_near(t.ymax, 1.5, tol));
}

}  // namespace
}  // namespace tobrik
