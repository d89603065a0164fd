// The AR stages of the run driver: the tob chronology (limits, errors,
// depth) and the endogenous disturbance step (counts, fractions, scale 0,
// the outlier file).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "blocks.h"
#include "driver/stages.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

void open_outputs() {
  for (int u : {logunits.luout, logunits.lucrns, logunits.luerrs, logunits.lucrn[3], logunits.lucrnerr[3]})
    ASSERT_TRUE(channels().open(u, "unit" + std::to_string(u) + ".txt", OpenStatus::fresh));
}

void base_state(int nyears) {
  icommands.clear();
  commands.clear();
  commands.fname = fixlen("oak.txt", 60);
  commands.outfmt = "iw";
  filestate = FileState{};
  filestate.base = "oak";
  filestate.iyr1 = 1901;
  filestate.nyears = nyears;
  filestate.iyr2 = 1900 + nyears;
  filestate.opt.o9_1 = 1;
  filestate.opt.o12_1 = 2;
}

TEST(TobStage, PooledModelPutBackLimitsWidenedErrorsScaled) {
  test::TempDir d;
  test::ScriptedConsole sc("");
  const int n = 12;
  struct Case {
    int ippool;
    float vinf;
  } cases[] = {{0, 1.0f}, {1, 2.0f}};
  for (const auto& c : cases) {
    base_state(n);
    filestate.opt.o12_3 = 1;
    icommands(12, 4) = 5;
    open_outputs();
    pooled.ippool = c.ippool;
    pooled.phipool = {0.5f};
    arstate.vinf = c.vinf;
    for (int k = 1; k <= n; ++k) {
      tsi2.crn(k, 6) = 1.0f + 0.1f * static_cast<float>((k * 7) % 5) - 0.2f;
      tsi2.crn(k, 1) = 7.9f;
      yr.depth[k - 1] = k == 4 ? 0 : 7;
      yr.err[k - 1] = 0.1f;
      yr.lo[k - 1] = tsi2.crn(k, 6) - 0.1f;
      yr.hi[k - 1] = tsi2.crn(k, 6) + 0.2f;
      yr.limited[k - 1] = 1;  // every year has limits
    }
    stage_tob_chronology();
    channels().close_all();
    const float F = 1.0f + std::sqrt(c.vinf - 1.0f);  // 1 and 2
    const auto band = test::read_lines("oak_tob_95%cl.txt");
    ASSERT_EQ(band.size(), static_cast<std::size_t>(n + 1));
    for (int k = 1; k <= n; ++k) {
      if (c.ippool == 0) { EXPECT_EQ(tsi2.crn(k, 7), k == 4 ? 1.0f : tsi2.crn(k, 6)) << k; }
      EXPECT_EQ(yr.depth[k - 1], 7);  // crn column 1 truncated
      EXPECT_NEAR(yr.err[k - 1], 0.1 / std::sqrt(c.vinf), 1e-7);
      const float tob = tsi2.crn(k, 7);
      EXPECT_EQ(band[k].substr(12, 24), ff(tob, 8, 3) + ff(tob - F * 0.1f, 8, 3) + ff(tob + F * 0.2f, 8, 3)) << k;
    }
    if (c.ippool == 1) {
      // Re-reddened: after the depth-0 year the recursion runs on the tob values.
      float m = 0;
      int cnt = 0;
      for (int k = 1; k <= n; ++k)
        if (k != 4) m += tsi2.crn(k, 6), ++cnt;
      m /= static_cast<float>(cnt);
      EXPECT_NEAR(tsi2.crn(6, 7) - m, tsi2.crn(6, 6) - m + 0.5f * (tsi2.crn(5, 7) - m), 1e-6);
      EXPECT_NEAR(tsi2.crn(5, 7) - m, tsi2.crn(5, 6) - m, 1e-6);  // the year after depth 0 sees the mean
    }
    const auto report = test::read_file("unit11.txt");
    EXPECT_NE(report.find(" |========================= tobrik chronology statistics =======================|"),
              std::string::npos);
    EXPECT_NE(report.find("   1901    1912       12"), std::string::npos);
    EXPECT_EQ(report.find("nan"), std::string::npos);
    const auto crns = test::read_lines("unit13.txt");
    ASSERT_GE(crns.size(), 5u);
    EXPECT_EQ(crns[3].substr(crns[3].size() - 3), "tob");
  }
}

// 10 series over 30 years; residuals around 1 with a residual chronology of
// 1.0; in year 5 two series fall far below and one rises far above.
void endo_store() {
  tsi1.clear();
  tsi1.nc = 10;
  for (int i = 1; i <= 10; ++i) {
    tsi1.itab(i, ify) = 1901;
    tsi1.itab(i, ily) = 1930;
    tsi1.ident(i) = fixlen("T" + std::to_string(i), 8);
    for (int t = 1; t <= 30; ++t) tsi1.x(t, i) = 1.0f + 0.005f * static_cast<float>((t * (i + 2)) % 13) - 0.03f;
  }
  tsi1.itab(11, ify) = 1901;
  tsi1.itab(11, ily) = 1930;
  tsi1.x(5, 1) = 0.2f;
  tsi1.x(5, 2) = 0.1f;
  tsi1.x(5, 3) = 2.5f;
  for (int k = 0; k < 30; ++k) {
    tsi1.tsmean[k] = 1.0f;
    tsi2.crn(k + 1, 1) = 10.0f;
    yr.depth[k] = 10;
  }
  tsi2.crn(30, 1) = 0.0f;  // a year without series in the count column
}

TEST(EndogenousStep, CountsFractionsAndTheirGates) {
  test::TempDir d;
  test::ScriptedConsole sc("");
  struct Case {
    int o9, o20, o12;
    bool stored;
    int flat;
  } cases[] = {
      {1, 1, 2, true, 0},     // plain AR, endogenous choice: the columns take the counts
      {2, 1, 2, false, 0},    // robust AR keeps the AR-outlier counts
      {1, 2, 2, false, 0},    // release detection: computed, not stored
      {1, 1, -50, true, 10},  // quantile mean: no scale, nothing marked
  };
  for (const auto& c : cases) {
    base_state(30);
    open_outputs();
    filestate.opt.o9_1 = c.o9;
    filestate.opt.o20_1 = c.o20;
    filestate.opt.o12_1 = icommands(12, 1) = c.o12;
    endo_store();
    for (int k = 1; k <= 30; ++k)
      for (int col = 13; col <= 16; ++col) tsi2.crn(k, col) = 7.0f;
    stage_endogenous_step();
    channels().close_all();
    EXPECT_EQ(arstate.endo_flat, c.flat);
    if (!c.stored) {
      EXPECT_EQ(tsi2.crn(5, 13), 7.0f);
      continue;
    }
    if (c.flat) {
      EXPECT_EQ(tsi2.crn(5, 13), 0.0f);
      EXPECT_NE(test::read_file("unit11.txt").find(" *** endogenous disturbances: 10 series without scale"),
                std::string::npos);
      continue;
    }
    EXPECT_EQ(tsi2.crn(5, 13), -2.0f);
    EXPECT_EQ(tsi2.crn(5, 14), 1.0f);
    EXPECT_FLOAT_EQ(tsi2.crn(5, 15), -0.2f);
    EXPECT_FLOAT_EQ(tsi2.crn(5, 16), 0.1f);
    EXPECT_EQ(tsi2.crn(6, 13), 0.0f);
    EXPECT_EQ(tsi2.crn(30, 15), 0.0f);  // no series counted in the year: 0, not 0/0
    // The store: 1.0 in ordinary years, the departure in outlier years.
    EXPECT_EQ(tsi1.x(6, 1), 1.0f);
    EXPECT_FLOAT_EQ(tsi1.x(5, 3), 2.5f);
  }
}

// The outlier-count page takes the data file's page switch: after "n" on an
// earlier page (a band) it stays undrawn, and its own "n" lowers the switch
// for the later ones (the tob band). The per-series pages keep their own.
TEST(EndogenousStep, CountPageHonoursNoMorePlots) {
  test::TempDir d;
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);
  const auto count_pages = [&] {
    int n = 0;
    for (const auto* c : rec.named("pllab")) n += c->text[2].find("number of endogenous outliers") != std::string::npos;
    return n;
  };
  for (int before : {1, 0}) {
    SCOPED_TRACE(before);
    rec.calls.clear();
    base_state(30);
    open_outputs();
    endo_store();
    filestate.opt.o20_1 = 1;
    filestate.opt.o20_5 = 1;
    filestate.opt.pages = before;
    {
      test::ScriptedConsole sc("n\nn\n");  // the first series page, then the count page
      stage_endogenous_step();
    }
    channels().close_all();
    EXPECT_EQ(count_pages(), before);
    EXPECT_EQ(filestate.opt.pages, 0);
    EXPECT_EQ(rec.named("plinit").size(), 1u + before);  // one series page: its "n" ends them
  }
  set_plot_backend(nullptr);
}

TEST(EndogenousStep, OutlierSeriesFileFollowsTheFullName) {
  test::TempDir d;
  test::ScriptedConsole sc("");
  base_state(30);
  open_outputs();
  filestate.opt.o20_1 = 1;
  filestate.opt.o18_1 = 2;
  icommands(18, 1) = 2;
  icommands(12, 1) = 2;
  endo_store();
  for (int i = 1; i <= 10; ++i) tsi1.itab(i, ics) = 1;
  stage_endogenous_step();
  channels().close_all();
  EXPECT_TRUE(std::filesystem::exists("oak.txt_endo_outs.txt"));
  const auto lines = test::read_lines("oak.txt_endo_outs.txt");
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[3].substr(0, 2), "T1");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 3), "out");
}

}  // namespace
}  // namespace tobrik
