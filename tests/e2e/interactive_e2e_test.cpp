// Whole runs of the built program on published data: an interactive run with
// every default answer over a list of two data files, then a batch run from
// the command and detail files it wrote, which must repeat it exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_program;
using test::write_file;

const char* const collection[] = {"crns_raw.txt", "crns_std.txt", "crns_res.txt", "crns_tob.txt",
                                  "crns_rcs.txt", "crns_raw_err.txt", "crns_std_err.txt",
                                  "crns_res_err.txt", "crns_tob_err.txt", "crns_rcs_err.txt"};

// <ret> at the first question, the list file, a title, interactive mode and
// then <ret> for every further question (same commands, the menu, continue).
std::string interactive_answers() { return "\nfiles.txt\na test run\n" + std::string(20, '\n'); }
std::string batch_answers() { return "\nfiles.txt\na test run\ny\n" + std::string(10, '\n'); }

// No "nan" or "inf" standing as a number anywhere in a file.
void no_nan_in(const std::string& name) {
  static const std::regex bad(R"((^|[^A-Za-z])(nan|inf)([^A-Za-z]|$))", std::regex::icase);
  const std::string s = read_file(name);
  std::smatch m;
  EXPECT_FALSE(std::regex_search(s, m, bad)) << name << ": " << m.str();
}

TEST(WholeRun, InteractiveDefaultsOverTwoFilesThenAnIdenticalBatchRepeat) {
  TOBRIK_NEED_RWL(dir, "co021.rwl", "nc004.rwl");
  test::TempDir d;
  const std::vector<std::string> files = {"co021.rwl", "nc004.rwl"};
  std::string list;
  for (const auto& f : files) {
    fs::copy_file(fs::path(dir) / f, f);
    list += f + "\n";
  }
  write_file("files.txt", list);

  const auto first = run_program(interactive_answers());
  ASSERT_EQ(first.status, 0) << first.screen.substr(first.screen.size() > 2000 ? first.screen.size() - 2000 : 0);
  const char* const outputs[] = {"_out.txt", "_crns.txt", "_errs.txt", "_tabs.txt", "_log.txt", "_detail.txt"};
  std::vector<std::string> kept;
  for (const auto& f : files) {
    for (const char* suffix : outputs) {
      EXPECT_TRUE(fs::exists(f + suffix)) << f + suffix;
      no_nan_in(f + suffix);
    }
    for (const char* suffix : {"_crns.txt", "_errs.txt", "_tabs.txt"}) kept.push_back(read_file(f + suffix));
    // Every chronology kind of a default run reaches the listing.
    const std::string crns = read_file(f + "_crns.txt");
    for (const char* tag : {"raw", "std", "res"}) EXPECT_NE(crns.find(tag), std::string::npos) << f << " " << tag;
  }
  for (const char* c : collection) EXPECT_TRUE(fs::exists(c)) << c << " kept with two data files";
  EXPECT_NE(read_file("crns_std.txt").find("co021"), std::string::npos);
  EXPECT_NE(read_file("crns_std.txt").find("nc004"), std::string::npos);

  const auto second = run_program(batch_answers());
  ASSERT_EQ(second.status, 0);
  std::size_t i = 0;
  for (const auto& f : files)
    for (const char* suffix : {"_crns.txt", "_errs.txt", "_tabs.txt"})
      EXPECT_EQ(read_file(f + suffix), kept[i++]) << f + suffix << " differs in the batch repeat";
}

TEST(WholeRun, OneDataFileDeletesTheCollectionFiles) {
  TOBRIK_NEED_RWL(dir, "wa082.rwl");
  test::TempDir d;
  fs::copy_file(fs::path(dir) / "wa082.rwl", "wa082.rwl");
  write_file("files.txt", "wa082.rwl\n");
  const auto r = run_program(interactive_answers());
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists("wa082.rwl_crns.txt"));
  for (const char* c : collection) EXPECT_FALSE(fs::exists(c)) << c;
  // The header lines of the data file head its chronology records' file.
  no_nan_in("wa082.rwl_out.txt");
  no_nan_in("wa082.rwl_tabs.txt");
}

}  // namespace
}  // namespace tobrik
