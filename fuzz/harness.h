// What every fuzz target shares: a private working directory, the input
// written to a file there, a scripted console, the program's stop caught,
// and the invariant checks that turn a broken promise into a crash libFuzzer
// keeps (the message names the invariant; the input is the reproducer).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik::fuzz {

// The first call moves the process into a fresh temporary directory, left
// behind the files of one input at a time and removed at exit.
inline void enter_workdir() {
  static bool done = false;
  if (done) return;
  done = true;
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tobrik_fuzz_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(dir, ec);
  });
}

inline void write_input(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string as_text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// How a call ended: returned, or stopped with the stop's text; the console.
struct Outcome {
  bool stopped = false;
  bool normal = false;
  std::string stop_text;
  std::string screen;
};

// A replay for coverage (TOBRIK_FUZZ_REPLAY set, fuzz/coverage) reports a
// broken invariant and goes on with the next input.
struct FaultSeen {};
inline bool replay_only() {
  static const bool r = std::getenv("TOBRIK_FUZZ_REPLAY") != nullptr;
  return r;
}

// A broken invariant: the message on standard error, then abort, which
// libFuzzer reports as a crash and saves the input for.
[[noreturn]] inline void fault(const std::string& what, const Outcome* o = nullptr) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n", what.c_str());
  if (o) {
    std::string tail = o->screen.size() > 3000 ? o->screen.substr(o->screen.size() - 3000) : o->screen;
    std::fprintf(stderr, "--- console (end) ---\n%s\n--- stop text: '%s' (%s)\n", tail.c_str(),
                 o->stop_text.c_str(), o->stopped ? (o->normal ? "normal" : "fatal") : "no stop");
  }
  if (replay_only()) throw FaultSeen{};
  std::abort();
}

#define FUZZ_CHECK(cond, what, outcome)                                      \
  do {                                                                       \
    if (!(cond)) ::tobrik::fuzz::fault(std::string(what) + " [" #cond "]", &(outcome)); \
  } while (0)

// Runs f with the scripted answers on standard input; a ProgramStop is
// caught and recorded, any other exception is a fault.
template <class F>
Outcome run(F&& f, const std::string& answers) {
  Outcome o;
  std::istringstream in(answers);
  std::ostringstream out;
  con().set_streams(&in, &out);
  try {
    f();
  } catch (const FaultSeen&) {
    con().set_streams(nullptr, nullptr);
    throw;
  } catch (const ProgramStop& s) {
    o.stopped = true;
    o.normal = s.normal;
    o.stop_text = s.text;
  } catch (const std::exception& e) {
    con().set_streams(nullptr, nullptr);
    o.screen = out.str();
    fault(std::string("exception escaped: ") + e.what(), &o);
  } catch (...) {
    con().set_streams(nullptr, nullptr);
    o.screen = out.str();
    fault("unknown exception escaped", &o);
  }
  con().set_streams(nullptr, nullptr);
  o.screen = out.str();
  return o;
}

// A stop of a reader is fatal and says why: a "***" line on the console or
// in the stop text (`also`, when given, is one more documented stop text).
inline void check_stop(const Outcome& o, std::string_view also = {}) {
  if (!o.stopped) return;
  FUZZ_CHECK(!o.normal, "a reader's stop is fatal", o);
  const bool said = o.screen.find("***") != std::string::npos || o.stop_text.find("***") != std::string::npos ||
                    (!also.empty() && o.stop_text.find(also) != std::string::npos);
  FUZZ_CHECK(said, "a stop carries its *** message", o);
}

inline bool finite(float v) { return std::isfinite(v); }

// Invariants named in TOBRIK_FUZZ_SKIP (comma-separated keys) are not
// checked: for a campaign that goes on looking while a fault it found is
// being mended. Runs under CI set nothing.
inline bool skipped(std::string_view key) {
  static const std::string list = [] {
    const char* v = std::getenv("TOBRIK_FUZZ_SKIP");
    return "," + std::string(v ? v : "") + ",";
  }();
  return list.find("," + std::string(key) + ",") != std::string::npos;
}

// Each target defines one_input; libFuzzer calls it through here.
int one_input(const std::uint8_t* data, std::size_t size);

}  // namespace tobrik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    return tobrik::fuzz::one_input(data, size);
  } catch (const tobrik::fuzz::FaultSeen&) {
    tobrik::channels().close_all();
    return 0;
  }
}
