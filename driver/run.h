// The run driver: takes a run from its first question to its closing line.
#pragma once

namespace tobrik {

// Runs the program. It never returns: every end is a stop (ProgramStop).
[[noreturn]] void run();

}  // namespace tobrik
