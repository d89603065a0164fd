// Saved pages inside whole runs, drawn by the real library: no output
// replaces an input or another output. A page is never saved over a file
// the run reads or writes (every name the list, its data files and their
// outputs, the command and detail files and the collection files may take,
// under any path); any other existing file is replaced only when the user
// says so, except the page's own file when the same page is saved again;
// and the spectra page of each data file keeps its own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blocks.h"
#include "plots/plplib.h"
#include "support/cmdfile_util.h"
#include "support/savedpage.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

const char* const series_a =
    "S1      1901   100   101   102   103   104   105   106   107   108\n"
    "S1      1910   109   999\n"
    "S2      1903   200   201   202   203   204   205   206\n"
    "S2      1910   207   208   209   999\n"
    "S3      1905   300   301   302   303   304   999\n";
const char* const series_b =
    "T1      1901   150   120   160   110   170   100   180    90   190\n"
    "T1      1910    80   999\n"
    "T2      1902   250   220   260   210   270   200   280   190\n"
    "T2      1910   290   180   300   999\n";

// The two data files of the list: one whose base name drops ".txt", one
// that keeps its whole name.
const char* const data_files[] = {"first.txt", "second.rwl"};
const char* const bases[] = {"first", "second.rwl"};

// Every file a data file's passes may write, as the user reads them in the
// documentation: the base name and a suffix, or the whole name and one.
const char* const base_suffixes[] = {
    "_out.txt",         "_tabs.txt",         "_crns.txt",         "_errs.txt",          "_log.txt",
    "_detail.txt",      "_raw.txt",          "_gap.txt",          "_trn.txt",           "_ind1.txt",
    "_ind2.txt",        "_rcs_ind2.txt",     "_res.txt",          "_raw_rbar.txt",      "_trn_rbar.txt",
    "_ind_rbar.txt",    "_res_rbar.txt",     "_raw_95%cl.txt",    "_std_95%cl.txt",     "_res_95%cl.txt",
    "_tob_95%cl.txt",   "_crv1.txt",         "_crv2.txt",         "_rcs_raw.txt",       "_raw_wgts.txt",
    "_ind_wgts.txt",    "_res_wgts.txt",     "_rcs_wgts.txt",     "_no_outliers.txt",   "_spectra.txt",
    "_PowerSpectra.ps", "_PowerSpectra.txt", "_pcloads_raw.txt",  "_pcscores_raw.txt",  "_vfloads_raw.txt",
    "_vfscores_raw.txt", "_pcloads_trn.txt", "_pcscores_trn.txt", "_vfloads_trn.txt",   "_vfscores_trn.txt",
    "_pcloads_det.txt", "_pcscores_det.txt", "_vfloads_det.txt",  "_vfscores_det.txt",  "_pcloads_res.txt",
    "_pcscores_res.txt", "_vfloads_res.txt", "_vfscores_res.txt"};
const char* const whole_name_suffixes[] = {"_endo_outs.txt", "_rcs_95%cl.txt", "_rcs_ind1.txt"};
const char* const collection_files[] = {"crns_raw.txt",     "crns_std.txt",     "crns_res.txt",     "crns_tob.txt",
                                        "crns_rcs.txt",     "crns_raw_err.txt", "crns_std_err.txt", "crns_res_err.txt",
                                        "crns_tob_err.txt", "crns_rcs_err.txt"};

// The menu's defaults, but option 19 = 2: the summary pages and the
// spectra page of every data file.
std::string command_file(const std::string& data) {
  const char* values[23] = {"1",       "-9 0", "0 0", "-6 20 0", "0 0 0",   "1",       "0", "1",
                            "1 0 0",   "0 0",  "0",   "2 0 0 0", "0",       "0 0",     "SSSTTCC",
                            "50 25 0", "2",    "0",   "2",       "0 0",     "0",       "0", "0"};
  std::string t = "data file #  1  --  " + data + "\n";
  for (const char* v : values) {
    std::string l = v;
    l.resize(19, ' ');
    t += l + "!x\n";
  }
  return t;
}

void prepare() {
  write_file("first.txt", series_a);
  write_file("second.rwl", series_b);
  write_file("list.txt", "first.txt\nsecond.rwl\n");
  for (int i = 0; i < 2; ++i) write_file(std::string(bases[i]) + "_log.txt", command_file(data_files[i]));
}

// A batch run of the list with the answers given to its pages; every later
// question is answered with <ret>. The real library draws; the screen is
// the null device.
test::LoopEnd batch_run(const std::string& pages) {
  set_plot_backend(nullptr);
  set_screen_device("null", false);
  return test::run_loop_to_end("\nlist.txt\nT\ny\n" + pages + std::string(40, '\n'));
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

bool is_postscript(const std::string& text) { return text.rfind("%!PS", 0) == 0; }

TEST(PageSaves, NoSaveReplacesAFileOfTheRunAndOthersOnlyWhenTheUserSaysSo) {
  test::TempDir d;
  prepare();
  // A first run writes the outputs the options ask for: the files of the run
  // are every file there now and every name the documentation gives.
  ASSERT_TRUE(batch_run("").stop.normal);
  std::set<std::string> refused;
  for (const auto& [name, text] : test::files_here()) refused.insert(name);
  for (int i = 0; i < 2; ++i) {
    refused.insert(data_files[i]);
    for (const char* s : base_suffixes) refused.insert(std::string(bases[i]) + s);
    for (const char* s : whole_name_suffixes) refused.insert(std::string(data_files[i]) + s);
  }
  for (const char* f : collection_files) refused.insert(f);
  refused.insert("list.txt");
  // Other paths to them.
  fs::create_directory("sub");
  refused.insert("./first.txt");
  refused.insert("sub/../second.rwl_out.txt");
  refused.insert(fs::absolute("crns_std.txt").string());

  write_file("other.txt", "not a page\n");
  write_file("page.ps", "an old page\n");
  const auto before = test::files_here();

  // First page: every file of the run is refused with one line and the name
  // asked again; an unrelated file is asked about (n keeps it); page.ps is
  // replaced after y; saving the same page again replaces it without a
  // question. Second page: page.ps (the first page's) is asked about again,
  // n, and page2.ps is new. Third page: continue. Spectra page: saved.
  std::string first_page = "s\n";
  for (const auto& n : refused) first_page += n + "\n";
  first_page += "other.txt\nn\npage.ps\ny\ns\npage.ps\n\n";
  const std::string pages = first_page + "s\npage.ps\nn\npage2.ps\n\n" + "\n" + "s\n\n" + "\n\n\ns\n\n";
  const test::LoopEnd e = batch_run(pages);
  ASSERT_TRUE(e.stop.normal) << e.stop.text;

  for (const auto& n : refused)
    EXPECT_EQ(count(e.screen, " *** " + n + " is read or written by this run: it is not replaced\n"), 1u) << n;
  EXPECT_EQ(count(e.screen, " other.txt already exists\n"), 1u);
  EXPECT_EQ(count(e.screen, " page.ps already exists\n"), 2u);
  EXPECT_EQ(count(e.screen, " page2.ps already exists\n"), 0u);

  const auto after = test::files_here();
  // The inputs are as they were, the unrelated file too.
  for (const char* f : {"list.txt", "first.txt", "second.rwl", "first_log.txt", "second.rwl_log.txt", "other.txt"})
    EXPECT_EQ(after.at(f), before.at(f)) << f;
  // Pages went where the user said, and nowhere else.
  const std::set<std::string> pages_saved = {"page.ps", "page2.ps", "first_PowerSpectra.ps",
                                             "second.rwl_PowerSpectra.ps"};
  for (const auto& p : pages_saved) EXPECT_TRUE(after.count(p)) << p << " not saved";
  for (const auto& [name, text] : after) {
    if (pages_saved.count(name))
      EXPECT_EQ(test::saved_page_faults(text), std::vector<std::string>{}) << name;
    else
      EXPECT_FALSE(is_postscript(text)) << name << " was turned into a page";
  }
}

// A run over two data files saves the spectra page of each: each keeps its
// own page and table, named after its data file, without a question; the
// second does not replace the first.
TEST(PageSaves, EachDataFileKeepsItsOwnSpectraPage) {
  test::TempDir d;
  prepare();
  const test::LoopEnd e = batch_run("\n\n\ns\n\n\n\n\ns\n\n");
  ASSERT_TRUE(e.stop.normal) << e.stop.text;
  EXPECT_EQ(e.screen.find("Enter graphics output file name"), std::string::npos);
  EXPECT_FALSE(fs::exists("PowerSpectra.ps"));
  EXPECT_FALSE(fs::exists("PowerSpectra.txt"));
  for (const char* b : bases) {
    const std::string ps = std::string(b) + "_PowerSpectra.ps", table = std::string(b) + "_PowerSpectra.txt";
    ASSERT_TRUE(fs::exists(ps)) << ps;
    EXPECT_EQ(test::saved_page_faults(read_file(ps)), std::vector<std::string>{}) << ps;
    ASSERT_TRUE(fs::exists(table)) << table;
  }
  // Two chronologies, two spectra: the tables differ.
  const auto t1 = test::read_lines("first_PowerSpectra.txt"), t2 = test::read_lines("second.rwl_PowerSpectra.txt");
  ASSERT_GT(t1.size(), 2u);
  EXPECT_EQ(t1[1], "Freq\tSTD\tRES\tTOB");
  EXPECT_NE(t1, t2);
}

}  // namespace
}  // namespace tobrik
