// A timed whole run of the data-file loop with regional curve
// standardization: 1500 generated series whose pith offsets (from the batch
// detail file) spread their cambial ages over 5000 age rows; biweight mean
// with bootstrap limits, age-dependent spline regional curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "blocks.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "support/cmdfile_util.h"

namespace tobrik {
namespace {

// One generated series: its first calendar year, its ring count and its pith offset. Ring i,
// counted from 0, has the cambial age pith + i + 1.
struct Layout {
  int first, n, pith;
};

// Series k: 200 to 999 rings, offsets up to 5000 - n, calendar starts within
// 1000..4999 - n.
Layout layout(int k) {
  // Series 1 gets n = 207, first = 1013 and pith = 37. The remainders keep first + n and pith + n
  // at 4999 or less, so years stay within four digits and ages within the 5000 rows.
  const int n = 200 + (k * 7) % 800;
  return {1000 + (k * 13) % (4000 - n), n, (k * 37) % (5000 - n)};
}

void write_files() {
  std::ofstream f("big.txt");
  std::ofstream d("big_detail.txt");
  for (int i = 0; i < 8; ++i) d << "detail heading\n";
  for (int k = 1; k <= maxser; ++k) {
    const Layout s = layout(k);
    std::string id = "r" + std::to_string(k);
    id.resize(8, ' ');
    unsigned seed = 991u + static_cast<unsigned>(k);
    std::string line;
    for (int i = 0; i < s.n; ++i) {
      const int y = s.first + i;
      // A line starts at the first ring and again at each year divisible by ten, so a series
      // beginning in 1013 has seven values on its first line.
      if (line.empty() || y % 10 == 0) {
        if (!line.empty()) f << line << '\n';
        line = id + fi(y, 4);
      }
      seed = seed * 1103515245u + 12345u;
      const double age = s.pith + i + 1;
      // The curve falls from about 350 towards 50 and is scaled by 0.8 to just under 1.2. Widths
      // therefore stay between 40 and 420 and cannot be mistaken for the end marker 999.
      const double w = (50.0 + 300.0 * std::exp(-age / 400.0)) * (0.8 + 0.4 * ((seed >> 8) % 1000) / 1000.0);
      line += fi(static_cast<long long>(w), 6);
    }
    const int end = s.first + s.n;  // the end marker's year
    // When the marker's year opens a new decade, the line before it is full. Series 1 ends in
    // 1219, so its 999 stands alone on a line for 1220.
    if (end % 10 == 0) {
      f << line << '\n';
      line = id + fi(end, 4);
    }
    f << line << fi(999, 6) << '\n';
    const int cols[10] = {s.first, s.first + s.n - 1, s.pith, 0, -2, 0, 0, 1, 1, k};
    std::string r = fi(k, 4) + "  " + id;
    for (int c : cols) r += fi(c, 6);
    d << r << '\n';
  }
}

// The command file of the run.
void write_commands(const std::string& name, const std::string& data) {
  test::write_command_file(name, data, [] {
    icommands(1, 1) = 1;
    icommands(4, 1) = -2;
    icommands(5, 1) = -6;
    icommands(5, 2) = 10;
    icommands(6, 1) = 1;
    icommands(8, 1) = 1;
    icommands(9, 1) = 1;
    icommands(12, 1) = 2;
    icommands(12, 3) = 1;
    icommands(12, 4) = 50;
    icommands(17, 1) = 2;
    commands.mask = "SSSTTCC ";
  });
}

void BM_rcs_whole_run(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "tobrik_rcs_run";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  write_files();
  write_commands("big_log.txt", "big.txt");
  std::ofstream("list.txt") << "big.txt\n";
  for (auto _ : state) {
    std::istringstream in("\nlist.txt\nrun\ny\n" + std::string(20, '\n'));
    std::ostringstream out;
    con().set_streams(&in, &out);
    // Run state and commands are globals, so both are reset before the program starts.
    runstate = RunState{};
    commands.clear();
    // The program ends by throwing ProgramStop. A normal stop counts as a finished run, any other
    // marks the benchmark as skipped with its text.
    try {
      begin_run();
      startup_questions();
      data_file_loop();
    } catch (const ProgramStop& s) {
      if (!s.normal) state.SkipWithError(s.text.c_str());
    }
    // Written one level above the run folder, so the screen text outlives remove_all.
    std::ofstream("../tobrik_rcs_run_screen.txt") << out.str();
    channels().close_all();
    // The console holds pointers to in and out, which die at the end of this pass.
    con().set_streams(nullptr, nullptr);
  }
  std::filesystem::current_path(old);
  if (!std::getenv("TOBRIK_KEEP")) std::filesystem::remove_all(dir);
}
BENCHMARK(BM_rcs_whole_run)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tobrik
