// The end of a run: every file closed, the collection files kept or deleted,
// the data files left unfinished and those never started listed, the closing
// line, a wait for RETURN and the stop.
#pragma once

namespace tobrik {

struct RunState;

// The collection files stay when more than one data file was taken up, or
// when they hold a finished data file's records and another data file of
// the run did not finish.
bool keep_collection_files(const RunState& rs);

// Closes the files of the run, keeping or deleting the collection files.
void close_run_files(bool keep_collections);

// The whole end of the run; never returns. Exit status 1 when a data file
// taken up was not processed to its end.
[[noreturn]] void end_run();

}  // namespace tobrik
