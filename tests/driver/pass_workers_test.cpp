// Whole in-process runs with the series of each detrending pass fitted on
// one thread and on several: every output file and the console transcript
// must be the same byte for byte, for every curve family, two passes,
// generated sets with short series (fits that talk) and real ITRDB files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/detrend.h"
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
using test::TempDir;
using test::write_file;

struct Setting {
  int o4, p4, o5, p5, o17, o18, o19;
};

std::string name_of(const Setting& s) {
  return "o4=" + std::to_string(s.o4) + "," + std::to_string(s.p4) + " o5=" + std::to_string(s.o5) + "," +
         std::to_string(s.p5) + " o17=" + std::to_string(s.o17) + " o18=" + std::to_string(s.o18) +
         " o19=" + std::to_string(s.o19);
}

// What a run leaves: every file of its directory, the console and the
// plot calls (numbers in hexadecimal, exact).
struct RunResult {
  std::map<std::string, std::string> files;
  std::string screen;
  std::string stop_text;
  std::string plots;
  std::size_t plot_calls = 0;
};

std::string exact(double v) {
  char b[40];
  std::snprintf(b, sizeof b, " %a", v);
  return b;
}

std::string plot_text(const PlotRecorder& rec) {
  std::string t;
  for (const auto& c : rec.calls) {
    t += c.fn;
    for (double v : c.num) t += exact(v);
    for (const auto& x : c.text) t += " '" + x + "'";
    for (const auto* a : {&c.x, &c.y, &c.y2}) {
      t += " |";
      for (double v : *a) t += exact(v);
    }
    t += "\n";
  }
  return t;
}

// Runs the listed data files (already in the current directory) with the
// setting in their command files, the pass fits on `workers` threads.
RunResult run_in(const std::string& dir, const std::vector<std::string>& data, const Setting& s, int workers) {
  const auto home = std::filesystem::current_path();
  std::filesystem::create_directory(dir);
  std::filesystem::current_path(dir);
  std::string list;
  for (const auto& f : data) {
    std::filesystem::copy_file(home / f, f, std::filesystem::copy_options::overwrite_existing);
    list += f + "\n";
    test::write_command_file(f + "_log.txt", f, [&] {
      icommands(1, 1) = 1;
      icommands(2, 1) = -9;
      icommands(4, 1) = s.o4;
      icommands(4, 2) = s.p4;
      icommands(5, 1) = s.o5;
      icommands(5, 2) = s.p5;
      icommands(6, 1) = 1;
      icommands(8, 1) = 1;
      icommands(9, 1) = 1;
      icommands(12, 1) = 2;
      icommands(16, 1) = 50;
      icommands(16, 2) = 25;
      icommands(17, 1) = s.o17;
      icommands(18, 1) = s.o18;
      icommands(19, 1) = s.o19;
      commands.mask = "SSSTTCC ";
    });
  }
  write_file("list.txt", list);
  RunResult r;
  set_pass_workers(workers);
  {
    PlotRecorder rec;
    set_plot_backend(&rec);
    set_screen_device("null", false);
    test::ScriptedConsole sc("\nlist.txt\nrun\ny\n" + std::string(60, '\n'));
    runstate = RunState{};
    commands.clear();
    try {
      begin_run();
      startup_questions();
      data_file_loop();
    } catch (const ProgramStop& stop) {
      r.stop_text = stop.text + (stop.normal ? " (normal)" : " (fatal)");
    }
    channels().close_all();
    set_plot_backend(nullptr);
    r.screen = sc.screen();
    r.plots = plot_text(rec);
    r.plot_calls = rec.calls.size();
  }
  set_pass_workers(0);
  r.files = test::files_here();
  std::filesystem::current_path(home);
  return r;
}

void expect_same_runs(const std::vector<std::string>& data, const Setting& s) {
  static int count = 0;
  const std::string tag = std::to_string(++count);
  const RunResult one = run_in("one" + tag, data, s, 1);
  const RunResult many = run_in("many" + tag, data, s, 8);
  EXPECT_EQ(one.stop_text, many.stop_text) << name_of(s);
  EXPECT_TRUE(one.screen == many.screen) << name_of(s) << ": console transcripts differ";
  EXPECT_TRUE(one.plots == many.plots) << name_of(s) << ": plot calls differ";
  if (s.o19 != 0) {
    EXPECT_GT(one.plot_calls, 0u) << name_of(s) << ": the plot comparison saw no call";
  }
  ASSERT_EQ(one.files.size(), many.files.size()) << name_of(s);
  for (const auto& [name, text] : one.files) {
    const auto it = many.files.find(name);
    ASSERT_NE(it, many.files.end()) << name_of(s) << ": " << name << " missing";
    EXPECT_TRUE(it->second == text) << name_of(s) << ": " << name << " differs";
  }
  // The runs got as far as the detrending stage.
  EXPECT_NE(one.screen.find("detrending of individual tree-ring series"), std::string::npos) << name_of(s);
}

// The curve families of one pass, and two passes. Every setting has a pass
// whose fits are made ahead on several threads (lines and means are not,
// so no setting has them in both passes).
const std::vector<Setting> settings = {
    {1, 0, 0, 0, 4, 1, 0},     {3, 0, 0, 0, 2, 1, 0},     {7, 0, 0, 0, 4, 1, 0},
    {8, 0, 0, 0, 4, 1, 0},     {-3, 31, 0, 0, 4, 1, 0},   {-3, -10, 0, 0, 2, 0, 0},   {-4, -20, 0, 0, 4, 1, 0},
    {-4, 50, 0, 0, 2, 0, 0},   {-5, 5, 0, 0, 4, 1, 0},    {-6, 20, 0, 0, 4, 1, 3},    {30, 0, 0, 0, 4, 1, 0},
    {-50, 0, 0, 0, 4, 1, 0},   {7, 0, -4, -20, 4, 1, 0},  {-6, 20, 30, 0, 2, 1, 1},   {3, 0, -50, 0, 4, 1, 0},
    {8, 0, -5, 3, 2, 1, 0},    {1, 0, -3, 21, 4, 5, 0},
};

bool generate(const std::string& out, const std::string& args) {
  const std::string cmd =
      "python3 " + std::string(TOBRIK_SOURCE_DIR) + "/scripts/gen-rwl " + out + " " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// One test per setting, so that the settings run in parallel. Plain build
// only: the sanitizers cannot see a race, and the same passes run under
// them in the other driver tests.
class PassWorkersPlainOnly : public ::testing::TestWithParam<Setting> {};

// "o4_m3_31_o5_0_0_o17_4_o18_1_o19_0" for {-3, 31, 0, 0, 4, 1, 0}.
std::string param_name(const ::testing::TestParamInfo<Setting>& info) {
  const Setting& s = info.param;
  auto v = [](int x) { return x < 0 ? "m" + std::to_string(-x) : std::to_string(x); };
  return "o4_" + v(s.o4) + "_" + v(s.p4) + "_o5_" + v(s.o5) + "_" + v(s.p5) + "_o17_" + v(s.o17) + "_o18_" +
         v(s.o18) + "_o19_" + v(s.o19);
}

TEST_P(PassWorkersPlainOnly, GeneratedSetsSameOnOneThreadAndOnMany) {
  TempDir d;
  // Sixty long series of varied spans, and forty short ones (some under the
  // twenty values of the exponential curve, whose fit then talks).
  if (!generate("gen1.rwl", "--series 60 --span 600 --spread 0.8 --seed 7") ||
      !generate("gen2.rwl", "--series 40 --span 60 --spread 0.9 --seed 11"))
    TOBRIK_CANNOT_RUN("scripts/gen-rwl did not run (python3 missing?)");
  expect_same_runs({"gen1.rwl", "gen2.rwl"}, GetParam());
}

TEST_P(PassWorkersPlainOnly, RealDataSameOnOneThreadAndOnMany) {
  const std::vector<std::string> data = {"nc004.rwl", "ca533.rwl", "co021.rwl", "nm580.rwl", "wa082.rwl"};
  TOBRIK_NEED_RWL(dir, data);
  TempDir d;
  for (const auto& f : data) std::filesystem::copy_file(dir + "/" + f, f);
  const Setting& s = GetParam();
  expect_same_runs(data, s);
  // A negative curve kept ends its file and the run goes on: each file
  // alone as well.
  if (s.o4 == 7 || s.o4 == 8)
    for (const auto& f : data) expect_same_runs({f}, s);
}

INSTANTIATE_TEST_SUITE_P(Settings, PassWorkersPlainOnly, ::testing::ValuesIn(settings), param_name);

}  // namespace
}  // namespace tobrik
