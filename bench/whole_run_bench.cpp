// A timed whole run of the data-file loop on 1500 generated series of 5000
// years in Tucson lines: two detrending passes (options 4 and -30), saves
// on (format 1), transformation by option 3 = 4, from a command file written
// here; the data-file loop runs as in an interactive run.
#include <benchmark/benchmark.h>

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

void write_rwl(const std::string& name) {
  std::ofstream f(name);
  for (int i = 1; i <= maxser; ++i) {
    std::string id = "b" + std::to_string(i);
    id.resize(8, ' ');
    unsigned s = 777u + static_cast<unsigned>(i);
    std::string line;
    for (int y = 1000; y < 1000 + maxlen - 1; ++y) {  // 4999 years: the end marker closes the last line
      if (line.empty() || y % 10 == 0) {
        if (!line.empty()) f << line << '\n';
        line = id + fi(y, 4);
      }
      s = s * 1103515245u + 12345u;
      line += fi(150 + static_cast<int>((s >> 8) % 200) - (y - 1000) / 50, 6);
    }
    f << line << fi(999, 6) << '\n';
  }
}

// The command file of the run.
void write_commands(const std::string& name, const std::string& data) {
  test::write_command_file(name, data, [] {
    icommands(1, 1) = 1;
    icommands(3, 1) = 4;
    icommands(4, 1) = 4;
    icommands(5, 1) = -30;
    icommands(6, 1) = 1;
    icommands(8, 1) = 1;
    icommands(9, 1) = 1;
    icommands(12, 1) = 1;
    icommands(17, 1) = 2;
    icommands(18, 1) = 1;
    commands.mask = "SSSTTCC ";
  });
}

void BM_whole_run(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "tobrik_whole_run";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  write_rwl("big.rwl");
  write_commands("big.rwl_log.txt", "big.rwl");
  std::ofstream("list.txt") << "big.rwl\n";
  for (auto _ : state) {
    std::istringstream in("\nlist.txt\nrun\ny\n" + std::string(20, '\n'));
    std::ostringstream out;
    con().set_streams(&in, &out);
    runstate = RunState{};
    commands.clear();
    try {
      begin_run();
      startup_questions();
      commands.batchmode = "n";  // the data-file loop as in an interactive run
      data_file_loop();
    } catch (const ProgramStop& s) {
      if (!s.normal) state.SkipWithError(s.text.c_str());
    }
    const std::string screen = out.str();
    state.counters["screen_kb"] = static_cast<double>(screen.size()) / 1024.0;
    std::ofstream("../tobrik_whole_run_screen.txt") << screen;
    channels().close_all();
    con().set_streams(nullptr, nullptr);
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_whole_run)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tobrik
