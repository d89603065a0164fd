/*
 * Prepares the next data file of the list for its stages and tells the loop whether to go on, skip
 * the name or end the run. Control passes from the list line to the clash check, the new report
 * and listings, the data file and its command file, and last to the defaults and option copies.
 * That order matters: the clash check must come before anything is created, and the codes and
 * option copies are taken from what the command file set. The clash check and the list of run
 * files share one set of output names, so both depend on that set being complete.
 */
#include "driver/setup.h"

#include "analysis/blackman_tukey.h"
#include "analysis/pca.h"
#include "blocks.h"
#include "detrend/rcsfiles.h"
#include "dialogue/cmdfile.h"
#include "driver/block.h"
#include "driver/detail.h"
#include "driver/opttable.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "series/store.h"
#include "series/text.h"

namespace tobrik {

// A pass that writes a new file needs its suffix here, or the clash check and run_file_names will
// not know of it. The command file's `_log.txt` stays out because it is an input.
const std::vector<const char*> output_suffixes = {
    "_out.txt",       "_tabs.txt",      "_crns.txt",      "_errs.txt",      "_detail.txt",
    "_raw.txt",       "_gap.txt",       "_trn.txt",       "_ind1.txt",      "_ind2.txt",
    "_rcs_ind2.txt",  "_res.txt",       "_raw_rbar.txt",  "_trn_rbar.txt",  "_ind_rbar.txt",
    "_res_rbar.txt",  "_raw_95%cl.txt", "_std_95%cl.txt", "_res_95%cl.txt", "_tob_95%cl.txt",
    "_crv1.txt",      "_crv2.txt",      "_rcs_raw.txt",   "_raw_wgts.txt",  "_ind_wgts.txt",
    "_res_wgts.txt",  "_rcs_wgts.txt",  "_no_outliers.txt"};

std::string output_name(const std::string& base, const char* suffix) { return base + suffix; }

// Most names hang on the base name, but the outlier file hangs on the full one: `site.rwl` gives
// `site.rwl_endo_outs.txt`.
std::vector<std::string> data_file_outputs(const std::string& fname) {
  const std::string base = base_name(fname);
  std::vector<std::string> outs;
  for (const char* s : output_suffixes) outs.push_back(output_name(base, s));
  outs.push_back(trimmed(fname) + endo_suffix);
  outs.push_back(rcs_band_name(fname));
  outs.push_back(rcs_ind1_name(fname));
  outs.push_back(spectra_file_name(fname));
  outs.push_back(spectra_page_name(fname));
  outs.push_back(spectra_table_name(fname));
  for (int cpkind = 1; cpkind <= 4; ++cpkind)
    for (const char* kind : pca_file_kinds) outs.push_back(pca_file_name(base, kind, cpkind));
  return outs;
}

// Only shorter names go through fixlen, so a name of 75 characters comes out with all 75.
std::string name60(const std::string& name) { return name.size() < 60 ? fixlen(name, 60) : name; }

// The inputs cover every listed name, not just the one in hand, because an output of this data
// file could destroy an input whose turn comes later. With base name `a` and a list that also
// holds `a_raw.txt`, the raw series file would equal that data file, and `a_raw.txt` is returned.
std::string clashing_output(const std::string& fname, const std::string& listname,
                            const std::vector<std::string>& listed) {
  std::vector<std::string> inputs = {trimmed(fname), trimmed(listname)};
  for (const auto& n : listed) {
    inputs.push_back(trimmed(n));
    inputs.push_back(logname(n));
  }
  for (const auto& o : data_file_outputs(fname))
    for (const auto& in : inputs)
      if (!in.empty() && o == in) return o;
  return {};
}

namespace {

// The names of the list file, read on their own (the list channel keeps its
// position).
std::vector<std::string> listed_names() {
  // The number of names taken so far stands in for the position that the loop passes to ends_list.
  std::vector<std::string> names, lines;
  read_records(trimmed(runstate.listname), lines);
  for (const auto& line : lines) {
    const std::string n = fixlen(line, list_name_width);
    if (ends_list(n, static_cast<int>(names.size()))) break;
    names.push_back(n);
  }
  return names;
}

void report(const std::string& line) { channels().write(logunits.luout, line); }

std::string col2_35(const char* text, const std::string& name) {
  std::string l;
  put_at(l, 2, text);
  put_at(l, 35, name);
  return l;
}

// The message goes to the console because the report itself may be the file that could not be
// created.
bool create(int unit, const std::string& name) {
  if (channels().open(unit, name, OpenStatus::fresh)) return true;
  con().blank_line();
  con().put(" *** output file cannot be created: " + name);
  return false;
}

// Without a detail record a series takes its transformation and AR order
// from options 3 and 11, as the option table states.
void per_series_defaults() {
  // Covers all maxser rows, since the data file has not been read yet and its number of series is
  // unknown.
  for (int k = 1; k <= maxser; ++k) {
    const DetailRecord r = default_record(k);
    for (int c = 1; c <= 10; ++c) tsi1.itab(k, c) = r.col[c - 1];
    filestate.pith[k - 1] = 0;
    tsi1.ident(k) = std::string(8, ' ');
  }
}

// A value outside 1 to 4 leaves both codes as they were. The format code matters later:
// write_records puts header lines ahead of the records unless it is "cr".
void set_codes() {
  switch (icommands(1, 1)) {
    case 1: commands.skind = "mr"; commands.outfmt = "iw"; break;
    case 2: commands.skind = "cr"; commands.outfmt = "cr"; break;
    case 3: commands.skind = "ir"; commands.outfmt = "iw"; break;
    case 4: commands.skind = "cd"; commands.outfmt = "iw"; break;
    default: break;
  }
}

}  // namespace

// Counts in a copy, so runstate.position stays where the loop left it although the channel moves
// on.
std::vector<std::string> names_left_in_list() {
  std::vector<std::string> names;
  int before = runstate.position;
  while (auto line = channels().read(logunits.lulist)) {
    const std::string n = fixlen(*line, list_name_width);
    if (ends_list(n, before++)) break;
    names.push_back(trimmed(n));
  }
  return names;
}

// Without a list name only the collection files are returned. A name listed twice adds its files
// twice.
std::vector<std::string> run_file_names() {
  std::vector<std::string> names(collection_names.begin(), collection_names.end());
  const std::string list = trimmed(runstate.listname);
  if (list.empty()) return names;
  names.push_back(list);
  for (const auto& n : listed_names()) {
    names.push_back(trimmed(n));
    names.push_back(logname(n));
    for (auto& o : data_file_outputs(n)) names.push_back(std::move(o));
  }
  return names;
}

SetupResult setup_data_file() {
  blank(commands.fname);
  auto line = channels().read(logunits.lulist);
  if (!line) return SetupResult::end_of_list;
  commands.fname = fixlen(*line, list_name_width);
  // The position moves on with every line tested, so a name that is skipped below still counts.
  if (ends_list(commands.fname, runstate.position++)) return SetupResult::end_of_list;
  const std::string fname = trimmed(commands.fname);
  filestate = FileState{};
  filestate.base = base_name(commands.fname);
  // The reference stays good for the rest of the function because filestate was reset before it
  // was taken.
  const std::string& base = filestate.base;

  // An output must never overwrite an input of the run.
  const std::string clash = clashing_output(commands.fname, runstate.listname, listed_names());
  // Nothing has been created for this name yet, so skipping it leaves no files behind.
  if (!clash.empty()) {
    con().blank_line();
    con().put(" *** output file name equals an input file: " + clash);
    con().put(" *** data file skipped:  " + commands.fname);
    return SetupResult::skip;
  }

  // The report comes first, as every later report line is written to its channel.
  if (!create(logunits.luout, output_name(base, "_out.txt"))) return SetupResult::failed;
  report("");
  for (const auto& l : program_box()) report(std::string(24, ' ') + l);
  report("");
  report(" |" + std::string(78, '=') + "|");
  report("");
  report(" overall run title: " + runstate.runtitle);
  report("");
  report(col2_35("file names file processed: ", runstate.listname));

  if (!create(logunits.lutabs, output_name(base, "_tabs.txt")) ||
      !create(logunits.lucrns, output_name(base, "_crns.txt")) ||
      !create(logunits.luerrs, output_name(base, "_errs.txt")))
    return SetupResult::failed;

  // A missing data file ends the run, unlike a name clash, which only skips the name.
  if (!channels().open(logunits.ludata, fname, OpenStatus::old)) {
    con().blank_line();
    con().put(" data file not found:  " + commands.fname);
    con().blank_line();
    con().put(" check file names in:  " + runstate.listname);
    return SetupResult::failed;
  }
  report(col2_35("data file processed: ", commands.fname));

  const std::string logname = output_name(base, "_log.txt");
  if (!channels().open(logunits.lulog, logname, OpenStatus::old)) {
    con().blank_line();
    con().put(" *** log file not found:  " + name60(logname));
    con().put(" *** re-run program in interactive mode");
    con().put(" *** to create the proper log file.");
    channels().close(logunits.luout, false);
    channels().close(logunits.lutabs, false);
    channels().close(logunits.lucrns, false);
    channels().close(logunits.luerrs, false);
    return SetupResult::failed;
  }
  report(col2_35("log file processed: ", name60(logname)));
  report("");

  int ierr = 0;
  // nfiles is still the count before this data file; it goes up only after the command file has
  // been accepted.
  batch(ierr, runstate.nfiles, commands.fname);
  if (ierr > 0) return SetupResult::failed;

  commands.savmask = commands.mask;
  ++runstate.nfiles;
  per_series_defaults();
  // Nothing of the previous data file may show in this one's year table.
  for (int k = 1; k <= maxlen; ++k)
    for (int c = 13; c <= 16; ++c) tsi2.crn(k, c) = 0.0f;
  filestate.rbarall = -99.9f;
  stage_tables.reset();
  read_positions.npos = 0;

  // Detail records are read after the defaults are set, so that they can replace them series by
  // series.
  if (commands.batchmode == "y" || commands.batchmode == "Y")
    read_detail(output_name(base, "_detail.txt"), filestate.detail_read);
  set_codes();
  take_option_copies(filestate.opt);
  write_option_table(filestate.opt);
  return SetupResult::go;
}

}  // namespace tobrik
