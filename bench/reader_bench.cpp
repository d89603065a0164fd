// Reading a data set: `trread` on 1500 series of 5000 years (the limits), in
// the Tucson ring-width and index layouts, from files written by the
// program's own writer into a temporary folder (about 56 MB and 170 MB).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "series/store.h"
#include "series/tucson.h"

namespace {

using namespace tobrik;

// A folder of its own, removed at exit.
struct Folder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("tobrik_reader_bench_" + std::to_string(::getpid()));
  Folder() { std::filesystem::create_directories(dir); }
  ~Folder() {
    channels().close_all();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
Folder& folder() {
  static Folder f;
  return f;
}

// maxser series of maxlen ring-like values from a fixed generator, written
// in mode "mw" or "iw"; returns the file name.
std::string data_file(const char* mode) {
  const std::string name = (folder().dir / (std::string(mode) + ".txt")).string();
  if (std::filesystem::exists(name)) return name;
  constexpr int unit = 14;
  channels().open(unit, name, OpenStatus::fresh);
  std::vector<float> v(maxlen);
  std::array<std::string, 3> hdr = {std::string(85, ' '), std::string(85, ' '), std::string(85, ' ')};
  std::string title(85, ' ');
  unsigned s = 2026u;
  for (int k = 1; k <= maxser; ++k) {
    for (auto& x : v) {
      s = s * 1664525u + 1013904223u;
      x = 0.05f + static_cast<float>((s >> 8) % 3000u) / 1000.0f;
    }
    std::string id = "S" + std::to_string(100000 + k);
    int first = 1, n = maxlen, pos = 0;
    trrw(id, first, n, v.data(), nullptr, pos, unit, 0, mode, title, "raw", maxlen, hdr);
  }
  channels().close(unit);
  return name;
}

void read_set(benchmark::State& state, const char* mode, const char* skind) {
  const std::string file = data_file(mode);
  const std::string report = (folder().dir / "out.txt").string();
  static std::vector<float> work(maxlen);
  static std::vector<int> mask(maxlen);
  commands.skind = skind;
  commands.batchmode = "n";
  icommands(3, 1) = 0;
  icommands(17, 1) = 2;
  std::ostringstream screen;
  std::istringstream none;
  con().set_streams(&none, &screen);
  for (auto _ : state) {
    channels().open(logunits.ludata, file, OpenStatus::old);
    channels().open(logunits.luout, report, OpenStatus::fresh);
    std::string site(8, ' '), title(85, ' ');
    float maxmean = 0;
    int ngaps = 0;
    trread(tsi1, work.data(), mask.data(), site, maxlen, maxser, title, maxmean, stats, ngaps);
    channels().close(logunits.ludata);
    channels().close(logunits.luout);
    benchmark::DoNotOptimize(tsi1.nc);
    screen.str("");
  }
  con().set_streams(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(maxser) * maxlen);
}

void BM_trread_ring_widths(benchmark::State& state) { read_set(state, "mw", "mr"); }
void BM_trread_indices(benchmark::State& state) { read_set(state, "iw", "ir"); }
BENCHMARK(BM_trread_ring_widths)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_trread_indices)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
