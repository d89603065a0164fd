// The end of a run: every file closed, the collection files kept or deleted,
// the closing line, a wait for RETURN and the stop.
#pragma once

namespace tobrik {

// Closes the files of the run and decides the fate of the collection files
// (kept when more than one data file was taken up).
void close_run_files(int nfiles);

// The whole end of the run; never returns.
[[noreturn]] void end_run();

}  // namespace tobrik
