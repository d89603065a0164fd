// The run driver: takes a run from its first question to its closing line.
#pragma once

namespace tobrik {

// Runs the program. It never returns: every end is a stop (ProgramStop).
[[noreturn]] void run();

// The data-file loop: every name of the list through the stages; ends the
// run after the last one or at a data file or command file that fails (the
// names after it are then listed as not started at the end of the run). A
// data file ended inside its stages (stop_data_file) takes its records out
// of the collection files again, and the loop goes on with the next name.
[[noreturn]] void data_file_loop();

}  // namespace tobrik
