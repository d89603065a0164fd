// Whole runs with the nonlinear growth curves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

// A batch run of nc004 with Hugershoff curves (option 4 = 7) and every other
// option at its start value. One search of the simplex ended at series
// 110162 on a curve that goes negative (-0.058 in 1742), which ended the
// run; the least-squares curve of that series stays above 0.67.
TEST(CurveRun, HugershoffBatchOfNc004EndsNormally) {
  TOBRIK_NEED_RWL(rwl);
  test::TempDir d;
  std::filesystem::copy_file(rwl + "/nc004.rwl", "nc004.rwl");
  test::write_file("list.txt", "nc004.rwl\n");
  const char* const options[] = {"1",       "-9 0", "0 0", "7 0 0",   "0 0 0",    "1", "0", "1",
                                 "1 0 0",   "0 0",  "0",   "2 0 0 0", "0",        "0 0", "SSSTTCC",
                                 "50 25 0", "2",    "0",   "0",       "0 0",      "0", "0", "0"};
  std::string log = "data file #  1  --  nc004.rwl\n";
  for (const char* o : options) log += (o + std::string(19, ' ')).substr(0, 19) + "!x\n";
  test::write_file("nc004.rwl_log.txt", log);
  const test::ProgramResult r = test::run_program("\nlist.txt\nT\ny\n" + std::string(40, '\n'));
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("growth curve goes negative!"), std::string::npos) << r.screen;
  const std::string out = test::read_file("nc004.rwl_out.txt");
  EXPECT_NE(out.find("   110162        7  "), std::string::npos);
}

}  // namespace
}  // namespace tobrik
