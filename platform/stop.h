// Program stops. Every end of the program, normal or fatal, is a stop with a
// short text. Library code never calls exit(): `stop` throws ProgramStop,
// which only main() catches (and tests that drive whole runs in-process).
#pragma once

#include <string>
#include <string_view>

namespace tobrik {

struct ProgramStop {
  std::string text;  // the stop text, printed after every channel is closed
  bool normal;       // true for the normal end of a run (exit status 0)
  // true: only the data file in hand ends; the run driver's data-file loop
  // catches it and goes on with the next data file (anywhere else it is a
  // fatal stop).
  bool file_only = false;
};

// Fatal stop (exit status 1).
[[noreturn]] void stop(std::string_view text);
// Normal end of the run (exit status 0).
[[noreturn]] void stop_normal(std::string_view text);
// End of the data file in hand before its last stage.
[[noreturn]] void stop_data_file(std::string_view text);

// What main() does with a stop: close every channel, print the text, and give
// the exit status.
int finish(const ProgramStop& s);

}  // namespace tobrik
