// Whole runs with the nonlinear growth curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/refdata.h"
#include "support/testutil.h"
#include "support/tucsonfile.h"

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
// run; the least-squares curve of that series stays above 0.67. The run
// must end normally with that series' curve in the report: the curve its
// coefficients give stays above 0.67 over the series' 242 rings and fits
// them within 1 % of the least-squares optimum found independently
// (tests/ref/curve_optima.csv); and the standard chronology must span the
// data set's years.
TEST(CurveRun, HugershoffBatchOfNc004EndsNormally) {
  TOBRIK_NEED_RWL(rwl, "nc004.rwl");
  test::TempDir d;
  std::filesystem::copy_file(rwl + "/nc004.rwl", "nc004.rwl");
  test::write_file("list.txt", "nc004.rwl\n");
  test::write_file("nc004.rwl_log.txt", batch_log("nc004.rwl", "7 0 0"));
  const test::ProgramResult r = test::run_program("\nlist.txt\nT\ny\n" + std::string(40, '\n'));
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("growth curve goes negative!"), std::string::npos) << r.screen;

  // The report's coefficient row "    15   110162        7   a   b   c   d   p":
  // f(t) = a (t+p)^b exp(-c (t+p)) + d at the rings t = 1, 2, ...
  std::istringstream row;
  for (const auto& l : test::read_lines("nc004.rwl_out.txt"))
    if (l.find("   110162        7  ") != std::string::npos) row.str(l);
  int number = 0, option = 0;
  std::string id;
  double a = 0, b = 0, c = 0, k = 0, p = 0;
  ASSERT_TRUE(row >> number >> id >> option >> a >> b >> c >> k >> p) << "no curve row of 110162";
  const auto all = test::read_tucson("nc004.rwl");
  const auto it = std::find_if(all.begin(), all.end(), [](const auto& s) { return s.name == "110162  "; });
  ASSERT_NE(it, all.end());
  const auto optima = test::RefData::of("tests/ref/curve_optima.csv");
  const auto& ref = optima["nc004_15_7"];  // 110162, the 15th series: n, sum y, sse, ...
  ASSERT_EQ(it->v.size(), 242u);
  ASSERT_EQ(static_cast<double>(it->v.size()), ref.at(0));
  double lowest = 1e30, sse = 0;
  for (std::size_t i = 0; i < it->v.size(); ++i) {
    const double t = static_cast<double>(i + 1) + p;
    const double f = a * std::pow(t, b) * std::exp(-c * t) + k;
    lowest = std::min(lowest, f);
    sse += (it->v[i] - f) * (it->v[i] - f);
  }
  EXPECT_GT(lowest, 0.67);
  EXPECT_LE(sse, ref.at(2) * 1.01);

  // The standard chronology's records run from 1641 to 1983: the first
  // starts in 1641, the last holds 1980 to 1983 (then the 9990 fill).
  std::vector<std::string> std_records;
  for (const auto& l : test::read_lines("nc004.rwl_crns.txt"))
    if (l.size() >= 85 && l.substr(82, 3) == "std") std_records.push_back(l);
  ASSERT_FALSE(std_records.empty());
  EXPECT_EQ(std_records.front().substr(6, 4), "1641");
  EXPECT_EQ(std_records.back().substr(6, 4), "1980");
  EXPECT_NE(std_records.back().substr(10 + 3 * 7, 4), "9990");
  EXPECT_EQ(std_records.back().substr(10 + 4 * 7, 4), "9990");
}

// Series TUB04A of nm580 (its 64th) alone, with general exponentials
// (option 4 = 8): the least-squares curve itself goes below zero at the
// series' first year (R, tests/ref/curve_optima.R), so the run shows the
// negative curve and, kept in batch mode, it ends the data file.
TEST(CurveRun, NegativeLeastSquaresCurveEndsTheDataFile) {
  TOBRIK_NEED_RWL(rwl, "nm580.rwl");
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
