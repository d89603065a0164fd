// The top of every pass of the data-file loop: the next name of the list,
// the base name and output names, the report's opening lines, the year
// table and listings, the data file and its command file, the per-series
// defaults, the codes and the working copies of the options.
#pragma once

#include <string>
#include <vector>

#include "series/filehelp.h"

namespace tobrik {

// The suffixes that the passes of a data file append to its base name.
extern const std::vector<const char*> output_suffixes;
// The suffix of the endogenous-outlier file, which follows the full name.
inline constexpr const char* endo_suffix = "_endo_outs.txt";

// An output name: the base name and the suffix in full, never cut.
std::string output_name(const std::string& base, const char* suffix);

// Every file the passes of a data file may write, whatever the options: the
// base name with each of output_suffixes, and the files named by their own
// stages (the endogenous outliers, the regional curve's band and first
// indices, the spectra file and saved spectra page, the components).
std::vector<std::string> data_file_outputs(const std::string& fname);

// The files of the run (see platform/runfiles.h): the collection files, the
// list, and for each name of the list the data file, its command file and
// data_file_outputs.
std::vector<std::string> run_file_names();

// A file name shown in a 60-character field: blank padded, never cut.
std::string name60(const std::string& name);

// The first output name of the data file that would equal the data file,
// the data-file list, or a data file or command file of the list's names;
// empty when none.
std::string clashing_output(const std::string& fname, const std::string& listname,
                            const std::vector<std::string>& listed);

// What the top of a pass decided: go on with the data file, skip it, end
// the run at the end of the list (`ends_list`), or end the run at a data
// file that failed before its stages.
enum class SetupResult { go, skip, end_of_list, failed };

// Runs the top of one pass (up to and including the option table).
SetupResult setup_data_file();

// The names that the list still holds after the one in hand, as the loop
// would take them up (to the end of the list, `ends_list`), trimmed; reads
// the list channel on to there.
std::vector<std::string> names_left_in_list();

}  // namespace tobrik
