// The transformation and detrending stages in whole passes of the data-file
// loop: the pass word, the index and curve files, the first-differences
// span, identical chronologies with and without the curve saves and page,
// and the transformation of a real ITRDB file.
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <sstream>

#include "blocks.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "series/text.h"
#include "support/cmdfile_util.h"
#include "support/refdata.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_file;
using test::read_lines;
using test::TempDir;
using test::write_file;

// Three series of 1901-2000 (the first two) and 1931-2000 in Tucson lines,
// values in 0.01 mm with a falling trend and a wobble.
std::string synthetic_rwl() {
  std::string s;
  const int firsts[3] = {1901, 1901, 1931};
  for (int k = 0; k < 3; ++k) {
    const std::string id = "T" + std::to_string(k + 1) + "      ";
    std::string line;
    for (int y = firsts[k]; y <= 2000; ++y) {
      if (line.empty() || y % 10 == 0) {
        if (!line.empty()) s += line + "\n";
        line = id.substr(0, 8) + fi(y, 4);
      }
      const int t = y - firsts[k];
      const int v = 300 - t + static_cast<int>(40 * std::sin(0.37 * t + k)) + ((t * 17 + k * 5) % 23);
      line += fi(v, 6);
    }
    s += line + fi(999, 6) + "\n";
  }
  return s;
}

std::string last_screen;

// One run of the data file `data` with the options in its command file;
// pages on the recording backend. With `interactive` the data-file loop
// runs as in an interactive run (transformation types from option 3).
void run_list(const std::string& data, const std::function<void()>& options, bool interactive = false) {
  test::write_command_file(data + "_log.txt", data, [&] {
    icommands(1, 1) = 1;
    icommands(6, 1) = 1;
    icommands(8, 1) = 1;
    icommands(9, 1) = 1;  // the year table's plain variant
    icommands(12, 1) = 1;
    icommands(17, 1) = 2;
    commands.mask = "SSSTTCC ";
    options();
  });
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc("\nlist.txt\nrun\ny\n" + std::string(20, '\n'));
  runstate = RunState{};
  commands.clear();
  try {
    begin_run();
    startup_questions();
    if (interactive) commands.batchmode = "n";
    data_file_loop();
  } catch (const ProgramStop& s) {
    EXPECT_TRUE(s.normal) << s.text;
  }
  channels().close_all();
  set_plot_backend(nullptr);
  last_screen = sc.screen();
}

struct Outputs {
  std::string crns, errs, tabs;
};

TEST(DetrendingStage, CurveSavesAndPageLeaveEveryNumberAlone) {
  TempDir d;
  write_file("syn.rwl", synthetic_rwl());
  write_file("list.txt", "syn.rwl\n");
  // The base name keeps ".rwl": outputs are syn.rwl_*.
  std::vector<Outputs> runs;
  for (int saves : {0, 1, 5})
    for (int plots : {0, 1}) {
      run_list("syn.rwl", [&] {
        icommands(4, 1) = 4;
        icommands(5, 1) = -30;
        icommands(18, 1) = saves;
        icommands(19, 1) = plots;
      });
      runs.push_back({read_file("syn.rwl_crns.txt"), read_file("syn.rwl_errs.txt"), read_file("syn.rwl_tabs.txt")});
      EXPECT_EQ(icommands.ipass, 3);
      EXPECT_EQ(std::filesystem::exists("syn.rwl_crv2.txt"), saves > 0);
      if (saves > 0) {
        EXPECT_TRUE(std::filesystem::exists("syn.rwl_ind1.txt"));
        EXPECT_TRUE(std::filesystem::exists("syn.rwl_ind2.txt"));
      }
      for (const char* f : {"syn.rwl_ind1.txt", "syn.rwl_ind2.txt", "syn.rwl_crv1.txt", "syn.rwl_crv2.txt"})
        std::filesystem::remove(f);
    }
  ASSERT_FALSE(runs[0].crns.empty());
  ASSERT_FALSE(runs[0].tabs.empty());
  EXPECT_NE(runs[0].crns.find("std"), std::string::npos);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].crns, runs[0].crns) << i;
    EXPECT_EQ(runs[i].errs, runs[0].errs) << i;
    EXPECT_EQ(runs[i].tabs, runs[0].tabs) << i;
  }
}

// Each pass by first differences moves the data set one year later; the
// detail file still states the years of the data file.
TEST(DetrendingStage, PassWordAndFirstDifferencesSpan) {
  TempDir d;
  write_file("syn.rwl", synthetic_rwl());
  write_file("list.txt", "syn.rwl\n");
  const struct {
    int o4, o5, ipass, first_year;
  } cases[] = {{0, 0, 0, 1901},  {6, 0, 2, 1901},  {6, 20, 3, 1901},
               {-1, 0, 2, 1902}, {6, -1, 3, 1902}, {-1, -1, 3, 1903}};
  for (const auto& c : cases) {
    std::filesystem::remove("syn.rwl_detail.txt");
    run_list("syn.rwl", [&] {
      icommands(4, 1) = c.o4;
      icommands(5, 1) = c.o5;
    });
    const auto detail = read_lines("syn.rwl_detail.txt");
    ASSERT_EQ(detail.size(), 11u) << c.o4 << " " << c.o5;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(detail[8 + k].substr(14, 6), fi(k < 2 ? 1901 : 1931, 6)) << c.o4 << " " << c.o5 << " " << k;
    EXPECT_EQ(icommands.ipass, c.ipass) << c.o4 << " " << c.o5;
    const auto tabs = read_lines("syn.rwl_tabs.txt");
    ASSERT_GE(tabs.size(), 2u) << last_screen;
    EXPECT_EQ(tabs[1].substr(0, 7), " " + fi(c.first_year, 6)) << c.o4 << " " << c.o5;
    EXPECT_EQ(tabs.size(), static_cast<std::size_t>(2001 - c.first_year + 1));
    const std::string out = read_file("syn.rwl_out.txt");
    EXPECT_EQ(out.find("detrended data curve fits and statistics") != std::string::npos, c.o4 != 0);
    EXPECT_EQ(out.find("results of second detrending") != std::string::npos, c.o5 != 0);
  }
}

TEST(TransformationStage, RealFileWithPowersAndSavedSeries) {
  TOBRIK_NEED_RWL(dir, "nc004.rwl");
  const std::string src = dir + "/nc004.rwl";
  TempDir d;
  std::filesystem::copy_file(src, "nc004.rwl");
  write_file("list.txt", "nc004.rwl\n");
  // Types from option 3, stored into itn, as in an interactive run.
  run_list(
      "nc004.rwl",
      [] {
        icommands(3, 1) = 4;
        icommands(4, 1) = 4;
        icommands(18, 1) = 1;
      },
      true);
  const std::string out = read_file("nc004.rwl_out.txt");
  EXPECT_NE(out.find(" |==================== transformed data statistical analyses ===================|"),
            std::string::npos);
  // Every series' power against the spread-versus-level slope computed in R
  // (tests/ref/real_files_ref.R): 110011 has 0.334, three series get 0 (the
  // logarithm).
  const auto ref = test::RefData::of("tests/ref/real_files_ref.csv");
  int rows = 0, zeros = 0;
  const auto lines = read_lines("nc004.rwl_out.txt");
  auto from = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("statistics of transformed") != l.npos; });
  auto to = std::find_if(from, lines.end(),
                         [](const std::string& l) { return l.find("summary of transformed") != l.npos; });
  ASSERT_NE(to, lines.end());
  for (const auto& l : std::vector<std::string>(from, to)) {
    // a series row: its number in columns 2-6
    if (l.size() != 81) continue;
    const std::string num = l.substr(1, 5);
    if (num.back() == ' ' || num.find_first_not_of(" 0123456789") != std::string::npos) continue;
    const std::string key = "power.nc004." + trimmed(l.substr(8, 8));
    ASSERT_TRUE(ref.has(key)) << l;
    const double want = ref[key].at(0);
    EXPECT_NEAR(std::stod(l.substr(74)), want, 0.0005 + 2e-5) << l;  // 3 decimals
    ++rows;
    zeros += want == 0;
  }
  EXPECT_EQ(rows, tsi1.nc);
  EXPECT_EQ(zeros, 3);
  const auto trn = read_lines("nc004.rwl_trn.txt");
  ASSERT_GT(trn.size(), 3u);
  EXPECT_EQ(trn[3].substr(74, 3), "trn");
  const auto crv = read_lines("nc004.rwl_crv1.txt");
  ASSERT_GT(crv.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(crv[i].substr(79, 6), " crv1 ");
  EXPECT_TRUE(std::filesystem::exists("nc004.rwl_ind1.txt"));
  EXPECT_EQ(read_file("nc004.rwl_out.txt").find("nan"), std::string::npos);
}

// Option 11 = -1 (each series' AR order by minimum AIC) in a batch run
// without a detail file runs what an interactive run with the same options
// runs, and the detail file records -1 for every series.
TEST(ArOrders, BatchRunWithoutDetailFileTakesOption11) {
  TOBRIK_NEED_RWL(dir, "nc004.rwl");
  const std::string src = dir + "/nc004.rwl";
  TempDir d;
  std::filesystem::copy_file(src, "nc004.rwl");
  write_file("list.txt", "nc004.rwl\n");
  std::string tabs[2];
  for (bool interactive : {false, true}) {
    std::filesystem::remove("nc004.rwl_detail.txt");
    run_list(
        "nc004.rwl",
        [] {
          icommands(4, 1) = 4;
          icommands(9, 1) = 1;
          icommands(11, 1) = -1;
        },
        interactive);
    tabs[interactive] = read_file("nc004.rwl_tabs.txt");
    const auto detail = read_lines("nc004.rwl_detail.txt");
    ASSERT_GT(detail.size(), 8u);
    for (std::size_t k = 8; k < detail.size(); ++k) EXPECT_EQ(detail[k].substr(44, 6), "    -1") << detail[k];
  }
  ASSERT_FALSE(tabs[0].empty());
  EXPECT_EQ(tabs[0], tabs[1]);
}

// The spread-versus-level tests (corr1, corr2, power) of one series' row in
// the transformed-series table of the report.
std::vector<std::string> spread_tests(const std::string& report, const std::string& ident) {
  const auto lines = read_lines(report);
  auto from = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("statistics of transformed") != l.npos; });
  for (auto it = from; it != lines.end(); ++it) {
    if (it->find("summary of transformed") != it->npos) break;
    if (it->size() > 16 && it->substr(8, 8) == fixlen(ident, 8)) {
      std::istringstream in(*it);
      std::vector<std::string> f;
      for (std::string w; in >> w;) f.push_back(w);
      return {f.end() - 3, f.end()};
    }
  }
  return {};
}

// CAM011 of ca533 has zero rings, which the logarithm (option 3 = 1) makes
// missing, so the data set is infilled. CAM041 has none: its measured values
// must reach the transformation untouched, and its spread-versus-level tests
// are those of CAM041 read alone.
TEST(TransformationStage, InfillingLeavesTheMeasuredSeriesAlone) {
  TOBRIK_NEED_RWL(dir, "ca533.rwl");
  const std::string src = dir + "/ca533.rwl";
  TempDir d;
  std::string two, one;
  for (const auto& l : read_lines(src)) {
    if (l.rfind("CAM011", 0) == 0 || l.rfind("CAM041", 0) == 0) two += l + "\n";
    if (l.rfind("CAM041", 0) == 0) one += l + "\n";
  }
  write_file("two.rwl", two);
  write_file("one.rwl", one);
  const std::vector<std::string> alone = {"0.181", "-0.257", "0.561"};
  for (const std::string f : {"two.rwl", "one.rwl"}) {
    write_file("list.txt", f + "\n");
    run_list(f, [] { icommands(3, 1) = 1; });
    EXPECT_EQ(last_screen.find("fill in missing data gaps now") != std::string::npos, f == "two.rwl");
    EXPECT_EQ(spread_tests(f + "_out.txt", "CAM041"), alone) << f;
  }
}

}  // namespace
}  // namespace tobrik
