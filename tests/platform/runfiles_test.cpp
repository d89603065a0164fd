// The files of a run are known under every path that leads to them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runfiles.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

namespace fs = std::filesystem;

TEST(RunFiles, KnownUnderEveryPathToThem) {
  test::TempDir d;
  fs::create_directories("data");
  fs::create_directories("out");
  test::write_file("data/site.rwl", "x\n");
  test::write_file("other.txt", "y\n");
  fs::create_symlink("data/site.rwl", "alias.rwl");
  // A hard link has no target path to follow, so it can be matched only as the same file on disk.
  fs::create_hard_link("data/site.rwl", "hard.rwl");
  // out/a_out.txt is listed but never created here, so a file of the run must be known before it
  // exists.
  set_run_files([] { return std::vector<std::string>{"data/site.rwl", "out/a_out.txt"}; });
  // Added after the set, since a new set would drop it.
  add_run_file("offsets.txt");
  const struct {
    const char* name;
    bool of_run;
  } cases[] = {
      {"data/site.rwl", true},       {"./data/site.rwl", true},  {"data/../data/site.rwl", true},
      {"alias.rwl", true},           {"hard.rwl", true},         {"out/a_out.txt", true},
      {"out/./a_out.txt", true},     {"offsets.txt", true},      {"site.rwl", false},
      {"other.txt", false},          {"out/b_out.txt", false},   {"", false},
  };
  // The bare name "site.rwl" is no match: the directory counts too.
  for (const auto& c : cases) EXPECT_EQ(is_run_file(c.name), c.of_run) << c.name;
  EXPECT_TRUE(is_run_file(fs::absolute("out/a_out.txt").string()));
  // A new set forgets the files added.
  set_run_files(nullptr);
  EXPECT_FALSE(is_run_file("offsets.txt"));
  // The files listed by the former function are forgotten along with the added one.
  EXPECT_FALSE(is_run_file("data/site.rwl"));
}

}  // namespace
}  // namespace tobrik
