// The common-period analysis on real files against the R reference values
// (tests/analysis/reference/comper_ref.R: cor, eigen, prcomp, varimax,
// solve), and its guards.
#include "analysis/comper.h"
#include "analysis/grouping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "analysis/fixture.h"
#include "series/text.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

const std::string ref_dir = std::string(TOBRIK_SOURCE_DIR) + "/tests/analysis/reference/";

// A CSV of the reference folder: the header dropped, fields unquoted.
std::vector<std::vector<std::string>> csv(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& line : test::read_lines(ref_dir + name)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, ',')) {
      if (x.size() >= 2 && x.front() == '"') x = x.substr(1, x.size() - 2);
      f.push_back(x);
    }
    rows.push_back(f);
  }
  rows.erase(rows.begin());
  return rows;
}

std::map<std::string, double> scalars(const std::string& stem) {
  std::map<std::string, double> m;
  for (const auto& r : csv("comper_" + stem + ".csv")) m[r[0]] = std::stod(r[1]);
  return m;
}

// The numbers of a line after its first `skip` blank-separated words.
std::vector<double> numbers(const std::string& line, int skip) {
  std::istringstream s(line);
  std::string w;
  std::vector<double> v;
  for (int k = 0; s >> w; ++k)
    if (k >= skip) v.push_back(std::stod(w));
  return v;
}

// The first line holding `text`; a missing line fails the test and reads
// as a line of zeros.
std::string find_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return l;
  ADD_FAILURE() << "no line with \"" << text << "\"";
  return " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
}

struct CpRun {
  std::vector<std::string> report, console;
  ComperOut out;
};

// Reads a real file, numbers its trees with the default mask, leaves out the
// series that miss the period (as the run driver does) and runs comper.
CpRun run_file(const std::string& dir, const std::string& file, int p1, int p2, const std::string& answers = "",
             int pcmode = 0) {
  EXPECT_TRUE(test::read_tucson(dir + "/" + file));
  icommands(14, 1) = p1;
  icommands(14, 2) = p2;
  icommands(17, 1) = 2;
  icommands(19, 1) = pcmode;
  commands.fname = fixlen(file, 60);
  stc(tsi1, default_mask);
  for (int j = 1; j <= tsi1.nc; ++j)
    if (tsi1.itab(j, ify) > p1 || tsi1.itab(j, ily) < p2) tsi1.itab(j, cpa) = 0;
  CpRun r;
  test::ScriptedConsole sc(answers);
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  r.out = comper(tsi1, stats, 1, logunits.luout);
  channels().close(logunits.luout);
  r.report = test::read_lines("out.txt");
  r.console = sc.lines();
  return r;
}

// Columns of a whitespace table file after `head` lines, from column `skip`.
std::vector<std::vector<double>> table(const std::string& name, int head, int skip) {
  std::vector<std::vector<double>> t;
  const auto lines = test::read_lines(name);
  for (std::size_t i = static_cast<std::size_t>(head); i < lines.size(); ++i) t.push_back(numbers(lines[i], skip));
  return t;
}

// Compares columns of a file table with reference columns (reference
// column c + 1 holds component c), up to the sign of each column, which
// both sides fix by the same rule.
void expect_columns(const std::vector<std::vector<double>>& got, const std::vector<std::vector<std::string>>& ref,
                    int ncol, double tol, const char* what) {
  ASSERT_EQ(got.size(), ref.size()) << what;
  for (std::size_t i = 0; i < ref.size(); ++i)
    for (int c = 0; c < ncol; ++c)
      EXPECT_NEAR(got[i][c], std::stod(ref[i][c + 1]), tol) << what << " row " << i << " column " << c;
}

struct RealCase {
  const char* file;
  const char* stem;
  int p1, p2;
  const char* left_out;  // a series that starts one year after p1
};

class ComperReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(ComperReal, MatchesTheReferenceAnalysis) {
  TOBRIK_NEED_RWL(dir);
  const RealCase& c = GetParam();
  test::TempDir tmp;
  const CpRun r = run_file(dir, c.file, c.p1, c.p2);
  const auto ref = scalars(c.stem);
  const int n = static_cast<int>(ref.at("n"));
  ASSERT_EQ(r.out.n, n);
  for (const auto& id : r.out.usedid) EXPECT_NE(trimmed(id), c.left_out);

  // Report: final table and signal statistics (printed with 3 decimals).
  const double print_tol = 0.0005 + 1e-5;
  const auto all = numbers(find_line(r.report, "all series rbar:"), 3);
  EXPECT_EQ(all[0], ref.at("pairs"));
  EXPECT_NEAR(all[1], ref.at("rtot"), print_tol);
  EXPECT_NEAR(all[2], ref.at("sdtot"), print_tol);
  const auto wt = numbers(find_line(r.report, "within-trees rbar:"), 2);
  EXPECT_EQ(wt[0], ref.at("nwt"));
  EXPECT_NEAR(wt[1], ref.at("rwt"), print_tol);
  const auto bt = numbers(find_line(r.report, "between-trees rbar:"), 2);
  EXPECT_EQ(bt[0], ref.at("nbt"));
  EXPECT_NEAR(bt[1], ref.at("rbt"), print_tol);
  EXPECT_NEAR(numbers(find_line(r.report, "ceff:"), 6)[0], ref.at("ceff"), print_tol);
  EXPECT_NEAR(numbers(find_line(r.report, "reff:"), 5)[0], ref.at("reff"), print_tol);
  EXPECT_NEAR(numbers(find_line(r.report, "snr:"), 4)[0], ref.at("snr"), 0.002);
  EXPECT_NEAR(numbers(find_line(r.report, " eps:"), 5)[0], ref.at("eps"), print_tol);
  EXPECT_NEAR(r.out.eps, ref.at("eps"), 1e-5);  // single precision of rtot, about 1e-6
  const auto brk = find_line(r.report, "broken stick order selected");
  EXPECT_EQ(numbers(brk, 12).at(0), ref.at("nbs"));

  // Loadings file: the eigenvalues (3 decimals), summing to n, and the
  // first three eigenvectors.
  const std::string base = std::string(c.file);
  const auto loads = test::read_lines(base + "_pcloads_raw.txt");
  const auto ev = numbers(loads[0], 1);
  const auto evref = csv(std::string("comper_") + c.stem + "_ev.csv");
  ASSERT_EQ(ev.size(), evref.size());
  double sum = 0;
  for (std::size_t j = 0; j < ev.size(); ++j) {
    EXPECT_NEAR(ev[j], std::stod(evref[j][0]), print_tol) << "eigenvalue " << j + 1;
    EXPECT_NEAR(numbers(loads[4], 2)[j], std::stod(evref[j][2]), print_tol) << "broken stick " << j + 1;
    sum += ev[j];
  }
  EXPECT_NEAR(sum, n, 0.0005 * n);
  expect_columns(table(base + "_pcloads_raw.txt", 6, 1), csv(std::string("comper_") + c.stem + "_load.csv"), 3,
                 0.001, "eigenvector");
  // Scores file: every year, the first three component scores.
  const auto scores = table(base + "_pcscores_raw.txt", 1, 1);
  EXPECT_EQ(static_cast<int>(scores.size()), c.p2 - c.p1 + 1);
  expect_columns(scores, csv(std::string("comper_") + c.stem + "_score.csv"), 3, 0.003, "score");
  // Varimax factors (R stops at a looser criterion: about 1e-3) and the
  // least-squares factor scores.
  const int nbs = static_cast<int>(ref.at("nbs"));
  expect_columns(table(base + "_vfloads_raw.txt", 3, 1), csv(std::string("comper_") + c.stem + "_vload.csv"), nbs,
                 0.002, "varimax loading");
  expect_columns(table(base + "_vfscores_raw.txt", 1, 1), csv(std::string("comper_") + c.stem + "_vscore.csv"),
                 nbs, 0.005, "factor score");
}

INSTANTIATE_TEST_SUITE_P(Files, ComperReal,
                         ::testing::Values(RealCase{"ca533.rwl", "ca533", 1459, 1960, "CAM091"},
                                           RealCase{"nc004.rwl", "nc004", 1780, 1983, "110351"}));

}  // namespace
}  // namespace tobrik
