// Batch runs of the data-file loop with regional curve standardization: the
// pith offsets come from the batch detail file, the rcs record sets stand
// between the raw and the standard ones, and a bad offset leaves no
// regional-curve output.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/rcs_fixture.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "support/cmdfile_util.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_file;
using test::read_lines;
using test::write_file;

// Thirty series on the age curve 5.00 - 0.01 x cambial age (0.01 mm in the
// file), offsets 3 to 40, calendar starts 1700 to 1787.
constexpr int nser = 30;
int offset_of(int k) { return 3 + (k - 1) * 37 / 29; }

std::string constructed_rwl() {
  std::string s;
  for (int k = 1; k <= nser; ++k) {
    const std::string id = fixlen("R" + std::to_string(k), 8);
    const int first = 1700 + 3 * (k - 1), n = 100 + 3 * k;
    std::string line;
    for (int y = first; y < first + n; ++y) {
      if (line.empty() || y % 10 == 0) {
        if (!line.empty()) s += line + "\n";
        line = id + fi(y, 4);
      }
      line += fi(500 - (offset_of(k) + y - first + 1), 6);
    }
    s += line + fi(999, 6) + "\n";
  }
  return s;
}

// One batch run of list.txt (abc.txt) with the options in its command file;
// the stop text when the run stops abnormally.
std::string run_list(const std::function<void()>& options) {
  test::write_command_file("abc_log.txt", "abc.txt", [&] {
    icommands(1, 1) = 1;
    icommands(6, 1) = 1;
    icommands(8, 1) = 1;
    icommands(12, 1) = 2;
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
  std::string failed;
  try {
    begin_run();
    startup_questions();
    data_file_loop();
  } catch (const ProgramStop& s) {
    if (!s.normal) failed = "stopped: " + s.text + "\n" + sc.screen();
  }
  channels().close_all();
  set_plot_backend(nullptr);
  return failed;
}

// The detail file of a first run with the yfp column set to the offsets.
void write_offsets(int bad_series = 0) {
  auto lines = read_lines("abc_detail.txt");
  ASSERT_GE(lines.size(), 8u + nser);
  for (int k = 1; k <= nser; ++k) {
    std::string& l = lines[7 + k];
    l.replace(26, 6, fi(k == bad_series ? -5 : offset_of(k), 6));  // yfp: third column from 15
  }
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  write_file("abc_detail.txt", s);
}

struct RunFiles {
  test::TempDir dir;
  RunFiles() {
    write_file("abc.txt", constructed_rwl());
    write_file("list.txt", "abc.txt\n");
    EXPECT_EQ(run_list([] {}), "");
  }
};

TEST(RcsRun, ConstructedSetInBatch) {
  for (int code : {4, -6}) {
    SCOPED_TRACE(code);
    RunFiles files;
    write_offsets();
    EXPECT_EQ(run_list([code] {
                icommands(4, 1) = -2;
                icommands(5, 1) = code;
                icommands(5, 2) = 10;
                icommands(18, 1) = 7;
              }),
              "");
    for (const char* f : {"abc_rcs_raw.txt", "abc.txt_rcs_ind1.txt", "abc_rcs_ind2.txt"})
      EXPECT_TRUE(std::filesystem::exists(f)) << f;
    for (const auto& row : test::comma_rows("abc_rcs_raw.txt"))
      for (std::size_t k = 1; k < row.size(); ++k)
        if (row[k] > -9) {
          EXPECT_NEAR(row[k], 5.0 - 0.01 * row[0], 5e-5) << "age " << row[0];
        }
    // Record order in the listing: raw, rcs, std.
    const std::string crns = read_file("abc_crns.txt");
    const auto raw_at = crns.find("raw\n"), rcs_at = crns.find("rcs\n"), std_at = crns.find("std\n");
    ASSERT_NE(rcs_at, std::string::npos);
    EXPECT_LT(raw_at, rcs_at);
    EXPECT_LT(rcs_at, std_at);
    // (The collection files of a one-file run are deleted at its end.)
    const auto rcs = test::index_records("abc_crns.txt", "rcs");
    ASSERT_FALSE(rcs.year.empty());
    EXPECT_EQ(rcs.year.front(), 1);
    for (std::size_t i = 0; i < rcs.year.size(); ++i) EXPECT_NEAR(rcs.value[i], 5.0 - 0.01 * (3 + rcs.year[i]), 0.0005);
    std::size_t by_age = 0;  // the rcs error set, numbered from 1 (the others from 1700)
    for (int y : test::index_records("abc_errs.txt", "err").year) by_age += y < 1700;
    EXPECT_EQ(by_age, rcs.year.size());
    // The standard chronology of the indices is 1.000 in every year.
    const auto std_set = test::index_records("abc_crns.txt", "std");
    ASSERT_FALSE(std_set.year.empty());
    EXPECT_EQ(std_set.year.front(), 1700);
    for (double v : std_set.value) EXPECT_EQ(v, 1.0);
    // The detail file carries the offsets and -2 to the next batch run.
    const auto detail = read_lines("abc_detail.txt");
    EXPECT_EQ(detail[8].substr(26, 6), fi(offset_of(1), 6));
    EXPECT_EQ(detail[8].substr(32 + 6, 6), fi(-2, 6));
  }
}

TEST(RcsRun, BadOffsetLeavesNoRegionalCurveOutput) {
  RunFiles files;
  write_offsets(7);
  const std::string failed = run_list([] {
    icommands(4, 1) = -2;
    icommands(5, 1) = 4;
    icommands(18, 1) = 7;
  });
  EXPECT_NE(failed.find(" *** rcs pith offset out of range for series 7 R7: -5"), std::string::npos) << failed;
  EXPECT_FALSE(std::filesystem::exists("abc_rcs_raw.txt"));
  EXPECT_FALSE(std::filesystem::exists("abc.txt_rcs_ind1.txt"));
  EXPECT_EQ(read_file("abc_crns.txt").find("rcs\n"), std::string::npos);
}

}  // namespace
}  // namespace tobrik
