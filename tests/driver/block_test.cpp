// The stage analysis block: when its steps run, the running-rbar files and
// the tables the run driver keeps across the stages of one data file.
#include "driver/block.h"

#include <gtest/gtest.h>

#include "analysis/fixture.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::load_store;
using test::noise;

struct BlockOut {
  std::vector<std::string> report, console;
};

// Runs the block of a stage on the store with the data file's base name.
BlockOut run_block(Stage s, const std::string& base = "site.rwl") {
  test::ScriptedConsole sc("");
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  filestate.base = base;
  filestate.nyears = tsi1.itab(tsi1.nc + 1, ily) - tsi1.itab(tsi1.nc + 1, ify) + 1;
  stage_block(s);
  channels().close(logunits.luout);
  return {test::read_lines("out.txt"), sc.lines()};
}

// Sets the running-rbar window (overlap w/2) in the options and their copies.
void window(int w) {
  filestate.opt = OptionCopies{};
  filestate.opt.o16_1 = icommands(16, 1) = w;
  filestate.opt.o16_2 = icommands(16, 2) = w / 2;
}

// A new data file: what the run driver resets at its start.
void new_data_file() {
  filestate.rbarall = -99.9f;
  stage_tables.reset();
}

void load_years(int nseries, int nyears) {
  std::vector<test::SeriesDef> defs;
  for (int k = 0; k < nseries; ++k) defs.push_back({"T" + std::to_string(k), 1801, noise(10 + k, nyears, 1)});
  load_store(defs);
}

TEST(StageBlock, WhenTheRunningRbarRuns) {
  struct Case {
    int nseries, nyears, w;
    bool rbar, runr, short_note;
  };
  const Case cases[] = {
      {1, 200, 50, false, false, false},   // one series: nothing at all
      {3, 120, 50, true, true, false},     // 120 > 2 x 50
      {3, 100, 50, true, false, true},     // 100 <= 2 x 50: the two lines
      {3, 200, 0, true, false, false},     // window 0: no running rbar, no note
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nseries) + " series, " + std::to_string(c.nyears) + " years, w " +
                 std::to_string(c.w));
    test::TempDir dir;
    new_data_file();
    load_years(c.nseries, c.nyears);
    window(c.w);
    const BlockOut out = run_block(Stage::raw);
    const bool has_rbar = !out.report.empty() && out.report[1].find("all possible series rbar") != std::string::npos;
    EXPECT_EQ(has_rbar, c.rbar);
    EXPECT_EQ(file_exists("site.rwl_raw_rbar.txt"), c.runr);
    EXPECT_EQ(stage_tables.table(Stage::raw).nwin > 0, c.runr);
    if (c.short_note) {
      const std::vector<std::string> tail(out.report.end() - 3, out.report.end());
      EXPECT_EQ(tail, (std::vector<std::string>{
                          "", "              no running rbar segments calculated: total chronology",
                          "               length less then 2x the running window width:   50"}));
      const std::vector<std::string> ctail(out.console.end() - 3, out.console.end());
      EXPECT_EQ(ctail, (std::vector<std::string>{
                           "", " no running rbar segments calculated: total chronology",
                           "  length less then 2x the running window width:   50"}));
    } else {
      for (const auto& l : out.report) EXPECT_EQ(l.find("no running rbar"), std::string::npos);
    }
    if (c.nseries == 1) {
      EXPECT_TRUE(out.report.empty());
      EXPECT_TRUE(out.console.empty());
      EXPECT_EQ(filestate.rbarall, -99.9f);
    }
  }
}

TEST(StageBlock, EveryStageWritesItsOwnFileAndTable) {
  test::TempDir dir;
  new_data_file();
  load_years(4, 160);
  const char* suffixes[] = {"_raw_rbar.txt", "_trn_rbar.txt", "_ind_rbar.txt", "_res_rbar.txt"};
  const char* texts[] = {" calculate raw data chronology running rbar", " calculate transformed data running rbar",
                         " calculate standard chronology running rbar", " calculate residual chronology running rbar"};
  for (int s = 0; s < 4; ++s) {
    // Shorten the window stage by stage: each table keeps its own count.
    window(50 - 10 * s);
    const BlockOut out = run_block(static_cast<Stage>(s), "f");
    EXPECT_NE(std::find(out.console.begin(), out.console.end(), texts[s]), out.console.end()) << texts[s];
    const auto lines = test::read_lines(std::string("f") + suffixes[s]);
    ASSERT_FALSE(lines.empty()) << suffixes[s];
    EXPECT_EQ(lines[0], "year\tcorrs\trbar\tsdev\tserr\teps \tcores");
    EXPECT_EQ(static_cast<int>(lines.size()) - 1, stage_tables.table(static_cast<Stage>(s)).nwin);
  }
  EXPECT_LT(stage_tables.table(Stage::raw).nwin, stage_tables.table(Stage::residual).nwin);
}

TEST(StageBlock, NoWindowLeavesTheHeadingOnly) {
  // Two series that overlap only 30 years: no window of 50 is covered.
  test::TempDir dir;
  new_data_file();
  load_store({{"A", 1801, noise(1, 100)}, {"B", 1871, noise(2, 100)}});
  window(50);
  run_block(Stage::raw);
  EXPECT_EQ(test::read_lines("site.rwl_raw_rbar.txt"),
            (std::vector<std::string>{"year\tcorrs\trbar\tsdev\tserr\teps \tcores"}));
}

TEST(StageBlock, TwoDataFilesNeverShareTables) {
  test::TempDir dir;
  new_data_file();
  load_years(3, 200);
  window(50);
  run_block(Stage::raw);
  ASSERT_GT(stage_tables.table(Stage::raw).nwin, 0);
  ASSERT_GT(filestate.rbarall, -1.0f);
  // The next data file: one series, so neither rbar nor running rbar runs.
  new_data_file();
  load_years(1, 200);
  window(50);
  run_block(Stage::raw);
  EXPECT_EQ(stage_tables.table(Stage::raw).nwin, 0);
  EXPECT_EQ(filestate.rbarall, -99.9f);
}

TEST(StageBlock, MillionCorrelationsAreWrittenInFull) {
  // 1500 series over 120 years: every window has 1,124,250 pairs, wider than
  // the 7-column field of the tab-separated file.
  test::TempDir dir;
  new_data_file();
  load_years(1500, 120);
  window(50);
  const BlockOut out = run_block(Stage::raw);
  const auto lines = test::read_lines("site.rwl_raw_rbar.txt");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 17), "  1826.\t1124250.\t");
  // The rbar row of more than 1000 pairs in the 8 and 8.3 layout.
  EXPECT_EQ(out.report[5].substr(0, 8), " 1124250");
}

TEST(StageBlockRealData, Co021RawStage) {
  TOBRIK_NEED_RWL(rwl, "co021.rwl");
  test::TempDir dir;
  new_data_file();
  ASSERT_TRUE(test::read_tucson(rwl + "/co021.rwl"));
  window(50);
  run_block(Stage::raw, "co021.rwl");
  EXPECT_NEAR(filestate.rbarall, 0.6066, 5e-5);
  const auto lines = test::read_lines("co021.rwl_raw_rbar.txt");
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[1], "  1230.\t     3.\t  0.6911\t  0.1383\t  0.0799\t  0.9138\t   4.74");
  EXPECT_EQ(stage_tables.table(Stage::raw).nwin, 29);
}

}  // namespace
}  // namespace tobrik

namespace tobrik {
namespace {

TEST(StageBlock, CommonPeriodStep) {
  test::TempDir dir;
  new_data_file();
  // Trees ABC01 (two cores) and ABC02; ABC01B misses the period's end.
  test::load_store({{"ABC01A", 1900, test::noise(1, 91, 1)},
                    {"ABC01B", 1901, test::noise(2, 50, 1)},
                    {"ABC02A", 1900, test::noise(3, 91, 1)},
                    {"ABC02B", 1900, test::noise(4, 91, 1)}});
  window(0);
  commands.savmask = "SSSTTCC ";
  commands.fname = fixlen("site.rwl", 60);
  commands.mask = "SSSSSSSS";  // the block restores the saved mask
  icommands(17, 1) = 1;
  icommands(19, 1) = 0;
  filestate.opt.o14_1 = icommands(14, 1) = 1920;
  filestate.opt.o14_2 = icommands(14, 2) = 0;  // only the first year: no analysis
  BlockOut out = run_block(Stage::raw);
  EXPECT_EQ(std::count(out.report.begin(), out.report.end(),
                       " |======================= raw data common period analyses ======================|"),
            0);
  filestate.opt.o14_2 = icommands(14, 2) = 1960;
  out = run_block(Stage::raw);
  EXPECT_EQ(std::count(out.report.begin(), out.report.end(),
                       " |======================= raw data common period analyses ======================|"),
            1);
  EXPECT_EQ(commands.mask, "SSSTTCC ");
  std::vector<int> groups;
  for (int k = 1; k <= 4; ++k) groups.push_back(tsi1.itab(k, cpa));
  EXPECT_EQ(groups, (std::vector<int>{1, 0, 2, 2}));
  EXPECT_TRUE(file_exists("site.rwl_pcloads_raw.txt"));
  // The residual stage keeps the groups it finds.
  tsi1.itab(3, cpa) = 0;
  out = run_block(Stage::residual);
  EXPECT_EQ(tsi1.itab(3, cpa), 0);
  EXPECT_EQ(tsi1.itab(2, cpa), 0);
  EXPECT_TRUE(file_exists("site.rwl_pcloads_res.txt"));
  EXPECT_NE(std::find(out.report.begin(), out.report.end(),
                      " |=================== prewhitened data common period analyses ==================|"),
            out.report.end());
}

}  // namespace
}  // namespace tobrik
