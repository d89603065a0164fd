// The files of a run: those it reads (the data-file list, the data files,
// their command and detail files, a pith offset file) and those it writes
// (every output of every data file of the list, the collection files). A
// file the user names for a saved page must not be one of them. The run
// driver says which they are; what a run learns on its way (a pith offset
// file named at its question) is added when it is named.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tobrik {

// The names of the run's files, formed when asked (the list may be long);
// nullptr: none. Also forgets the files added.
void set_run_files(std::function<std::vector<std::string>()> names);
// One more file of the run.
void add_run_file(const std::string& name);

// True when `name` is a file of the run, under that name or another path to
// the same file ("./site.rwl", a link).
bool is_run_file(const std::string& name);

// Whether two names are the same file: the same file on disk when both
// exist, else the same path once made absolute and normal.
bool same_file(const std::string& a, const std::string& b);

}  // namespace tobrik
