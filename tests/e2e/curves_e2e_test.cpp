// Whole runs with the nonlinear growth curves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program.h"
#include "support/refdata.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

// A batch command file of `data`: option 4 as given, every other option at
// its start value.
std::string batch_log(const std::string& data, const char* option4) {
  const char* const options[] = {"1",       "-9 0", "0 0", option4,   "0 0 0",    "1", "0", "1",
                                 "1 0 0",   "0 0",  "0",   "2 0 0 0", "0",        "0 0", "SSSTTCC",
                                 "50 25 0", "2",    "0",   "0",       "0 0",      "0", "0", "0"};
  std::string log = "data file #  1  --  " + data + "\n";
  for (const char* o : options) log += (o + std::string(19, ' ')).substr(0, 19) + "!x\n";
  return log;
}

// A batch run of nc004 with Hugershoff curves (option 4 = 7) and every other
// option at its start value. One search of the simplex ended at series
// 110162 on a curve that goes negative (-0.058 in 1742), which ended the
// run; the least-squares curve of that series stays above 0.67.
TEST(CurveRun, HugershoffBatchOfNc004EndsNormally) {
  TOBRIK_NEED_RWL(rwl);
  test::TempDir d;
  std::filesystem::copy_file(rwl + "/nc004.rwl", "nc004.rwl");
  test::write_file("list.txt", "nc004.rwl\n");
  test::write_file("nc004.rwl_log.txt", batch_log("nc004.rwl", "7 0 0"));
  const test::ProgramResult r = test::run_program("\nlist.txt\nT\ny\n" + std::string(40, '\n'));
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("growth curve goes negative!"), std::string::npos) << r.screen;
  const std::string out = test::read_file("nc004.rwl_out.txt");
  EXPECT_NE(out.find("   110162        7  "), std::string::npos);
}

// Series TUB04A of nm580 (its 64th) alone, with general exponentials
// (option 4 = 8): the least-squares curve itself goes below zero at the
// series' first year (R, tests/ref/curve_optima.R), so the run shows the
// negative curve and, kept in batch mode, it ends the data file.
TEST(CurveRun, NegativeLeastSquaresCurveEndsTheDataFile) {
  TOBRIK_NEED_RWL(rwl);
  const auto optima = test::RefData::of("tests/ref/curve_optima.csv");
  const auto& r = optima["nm580_64_8"];
  ASSERT_EQ(r.size(), 12u);
  const double a = r[3], b = r[4], c = r[5], pith = r[6], k = r[7];
  EXPECT_LT(a * std::pow(1 + pith, b) * std::exp(c * (1 + pith)) + k, 0.0);
  test::TempDir d;
  std::ifstream in(rwl + "/nm580.rwl");
  std::ofstream one("tub04a.rwl");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("TUB04A ", 0) == 0) one << line << '\n';
  one.close();
  test::write_file("list.txt", "tub04a.rwl\n");
  test::write_file("tub04a.rwl_log.txt", batch_log("tub04a.rwl", "8 0 0"));
  const test::ProgramResult run = test::run_program("\nlist.txt\nT\ny\n" + std::string(40, '\n'));
  EXPECT_EQ(run.status, 1) << run.screen;
  EXPECT_NE(run.screen.find(" *** series: TUB04A    growth curve goes negative! ***"), std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find(" *** data files not processed to their end:\n     tub04a.rwl"), std::string::npos)
      << run.screen;
}

}  // namespace
}  // namespace tobrik
