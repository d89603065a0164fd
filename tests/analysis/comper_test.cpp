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
#include "plots/plplib.h"
#include "platform/fields.h"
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

using test::numbers;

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
  TOBRIK_NEED_RWL(dir, GetParam().file);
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

  // The per-series rows of the period, in store order: number, identifier,
  // P1, P2, Lp, then mean and the moments with 3 decimals.
  const auto rows = csv(std::string("comper_") + c.stem + "_rows.csv");
  std::vector<std::string> got;
  bool in_table = false;
  for (const auto& l : r.report) {
    if (l.find("statistics of the common period") != std::string::npos) in_table = true;
    if (l.find("summary of common period") != std::string::npos) break;
    std::istringstream w(l);
    int num = 0;
    if (in_table && (w >> num)) got.push_back(l);
  }
  ASSERT_EQ(got.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::istringstream w(got[i]);
    int num = 0, p1 = 0, p2 = 0;
    std::string id;
    w >> num >> id >> p1 >> p2;
    EXPECT_EQ(num, static_cast<int>(i) + 1);
    EXPECT_EQ(id, rows[i][0]);
    EXPECT_EQ(p1, c.p1);
    EXPECT_EQ(p2, c.p2);
    const auto v = numbers(got[i], 4);
    ASSERT_EQ(v.size(), 7u) << got[i];
    EXPECT_EQ(v[0], std::stod(rows[i][1])) << got[i];
    for (int j = 1; j < 7; ++j) EXPECT_NEAR(v[j], std::stod(rows[i][j + 1]), print_tol) << got[i] << " field " << j;
  }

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

TEST(ComperCa533, CutoffMenuWithPlots) {
  TOBRIK_NEED_RWL(dir, "ca533.rwl");
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);
  {
    // k keeps the Kaiser-Guttman count, 3; then one page of each group.
    test::TempDir tmp;
    run_file(dir, "ca533.rwl", 1459, 1960, "c\nk\nc\nc\nc\nc\n", 2);
    EXPECT_EQ(test::read_lines("ca533.rwl_vfloads_raw.txt")[2], " series_id   #  1       2       3");
    EXPECT_EQ(rec.named("plend").size(), 5u);
  }
  {
    // e 22 (beyond the 21 components): the menu again; e 0: nothing kept.
    test::TempDir tmp;
    const CpRun r = run_file(dir, "ca533.rwl", 1459, 1960, "c\ne\n22\ne\n0\n", 2);
    EXPECT_EQ(std::count(r.console.begin(), r.console.end(), " [K]aiser-Guttman Rule - Number of Eigenvalues > 1 =     3"), 2);
    EXPECT_TRUE(find_line(r.report, "zero eigenvalues selected").size() > 0);
    EXPECT_FALSE(file_exists("ca533.rwl_vfloads_raw.txt"));
    EXPECT_FALSE(file_exists("ca533.rwl_vfscores_raw.txt"));
  }
  set_plot_backend(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, ComperReal,
                         ::testing::Values(RealCase{"ca533.rwl", "ca533", 1459, 1960, "CAM091"},
                                           RealCase{"nc004.rwl", "nc004", 1780, 1983, "110351"}));

}  // namespace
}  // namespace tobrik

namespace tobrik {
namespace {

// Generated series: n of `years` years from 1801 (noise with a common
// part), two cores a tree.
void load_generated(int n, int years) {
  std::vector<test::SeriesDef> defs;
  for (int k = 0; k < n; ++k) {
    const int tree = k / 2 + 1;
    defs.push_back({"GEN" + std::string(tree < 10 ? "0" : "") + std::to_string(tree) + (k % 2 ? "B" : "A"), 1801,
                    test::noise(30 + k, years, 1.0)});
  }
  test::load_store(defs);
  stc(tsi1, default_mask);
}

std::vector<std::string> run_generated(int p1, int p2, ComperOut* res = nullptr, const PcaLimits& lim = {},
                                       int print = 1) {
  icommands(14, 1) = p1;
  icommands(14, 2) = p2;
  icommands(17, 1) = print;
  icommands(19, 1) = 0;
  commands.fname = fixlen("gen.rwl", 60);
  test::ScriptedConsole sc("");
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  ComperOut r = comper(tsi1, stats, 3, logunits.luout, 0, lim);
  channels().close(logunits.luout);
  if (res) *res = r;
  return test::read_lines("out.txt");
}

bool has_text(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> v;
  for (const auto& l : lines)
    if (l.rfind(head, 0) == 0) v.push_back(l);
  return v;
}

TEST(Comper, SssBlocksAndPrintLevel) {
  test::TempDir dir;
  load_generated(13, 60);
  ComperOut r;
  const auto rep = run_generated(1801, 1860, &r);
  ASSERT_EQ(r.n, 13);
  EXPECT_FALSE(has_text(rep, "statistics of the common period"));  // print level 1
  EXPECT_TRUE(has_text(rep, "summary of common period"));
  // Blocks of twelve and one; sss(N) = 1 and the eps of n = N is eps.
  const auto sss = starting(rep, "  sss:"), eps = starting(rep, "  eps:");
  ASSERT_EQ(sss.size(), 2u);
  ASSERT_EQ(eps.size(), 2u);
  EXPECT_EQ(sss[0].size(), 8u + 12u * 6u);
  EXPECT_EQ(sss[1], "  sss:   1.000");
  EXPECT_EQ(eps[1], "  eps:  " + ff(r.eps, 6, 3));
  EXPECT_TRUE(file_exists("gen.rwl_pcloads_det.txt"));
}

TEST(Comper, TooFewSeriesOrYears) {
  struct Case {
    const char* name;
    int nseries, p1, p2;
    const char* line;
  };
  const Case cases[] = {
      {"one series", 1, 1801, 1850, "         *** number of series < 2, no common period analysis performed ***"},
      // Was: the analysis ran on a reversed or too short period.
      {"two-year period", 4, 1801, 1802,
       "         *** common period shorter than 3 years, no common period analysis performed ***"},
      {"reversed period", 4, 1850, 1801,
       "         *** common period shorter than 3 years, no common period analysis performed ***"},
      {"no series covers it", 4, 1790, 1850, "                 *** no series found in common analysis period ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    load_generated(c.nseries, 60);
    const auto rep = run_generated(c.p1, c.p2);
    EXPECT_EQ(rep, (std::vector<std::string>{"", c.line}));
  }
  // One series covering the period.
  test::TempDir dir;
  load_generated(3, 60);
  tsi1.itab(2, ify) = tsi1.itab(3, ify) = 1802;
  const auto rep = run_generated(1801, 1850);
  EXPECT_EQ(rep.back(), "              *** only one series found in common analysis period ***");
}

TEST(Comper, ConstantSeriesTakesNoPart) {
  // Was: a zero standard deviation in the standardization and correlations.
  test::TempDir dir;
  load_generated(5, 60);
  for (int t = 1; t <= 60; ++t) tsi1.x(t, 3) = 0.75f;
  ComperOut r;
  const auto rep = run_generated(1801, 1860, &r);
  EXPECT_EQ(r.n, 4);
  EXPECT_TRUE(has_text(rep, "         *** series GEN02A is constant over the common period and takes no part ***"));
  EXPECT_EQ(tsi1.itab(3, cpa), 0);
  EXPECT_EQ(numbers(find_line(rep, "all series rbar:"), 3).at(0), 6);
  for (const auto& l : rep) EXPECT_EQ(l.find("nan"), std::string::npos) << l;
}

TEST(Comper, IdenticalSeriesPrintTheUndefinedCode) {
  // rtot = 1: snr divides by 0; all but one eigenvalue are 0.
  test::TempDir dir;
  load_generated(4, 60);
  for (int k = 2; k <= 4; ++k)
    for (int t = 1; t <= 60; ++t) tsi1.x(t, k) = tsi1.x(t, 1);
  const auto rep = run_generated(1801, 1860);
  EXPECT_EQ(find_line(rep, "snr:"), "                       signal-to-noise ratio  -   snr:  -99.000");
  for (const char* f : {"gen.rwl_pcloads_det.txt", "gen.rwl_pcscores_det.txt", "out.txt"}) {
    const std::string s = test::read_file(f);
    EXPECT_EQ(s.find("nan"), std::string::npos) << f;
    EXPECT_EQ(s.find("inf"), std::string::npos) << f;
  }
}

// Two series of one shape and two of its mirror image: the six
// correlations are 1, -1, -1, -1, -1, 1, rtot = -1/3 = -1/(N - 1). Then
// sss(k) = k(1 + 3 rtot) / (4 (1 + (k - 1) rtot)) is 0 for k = 1..3 and 0/0
// for k = 4, and eps = rtot / ((1 - rtot)/4 + rtot) divides by 0: the
// undefined code, in tables widened to hold it (was: asterisks).
TEST(Comper, SssAndEpsWithoutSignalPrintTheUndefinedCode) {
  test::TempDir dir;
  load_generated(4, 54);
  for (int t = 1; t <= 54; ++t) {
    tsi1.x(t, 2) = tsi1.x(t, 1);
    tsi1.x(t, 3) = tsi1.x(t, 4) = 2.0f - tsi1.x(t, 1);
  }
  ComperOut r;
  const auto rep = run_generated(1801, 1854, &r);
  ASSERT_EQ(r.n, 4);
  EXPECT_NEAR(r.rtot, -1.0 / 3.0, 1e-6);
  EXPECT_EQ(r.eps, comper_undef);
  const std::vector<float> want = {0.0f, 0.0f, 0.0f, comper_undef};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.sss[k], want[k], 1e-6) << k;
  EXPECT_EQ(find_line(rep, "eps:  -"), "                 expressed population signal  -   eps:  -99.000");
  const auto sss = starting(rep, "  sss:"), eps = starting(rep, "  eps:");
  ASSERT_EQ(sss.size(), 1u);
  ASSERT_EQ(eps.size(), 1u);
  EXPECT_EQ(sss[0], "  sss:     0.000   0.000   0.000 -99.000");
  EXPECT_EQ(eps[0], "  eps:   -99.000 -99.000 -99.000 -99.000");
  std::size_t at = 0;
  for (std::size_t i = 0; i < rep.size(); ++i)
    if (rep[i] == sss[0]) at = i;
  ASSERT_GT(at, 0u);
  EXPECT_EQ(rep[at - 1], "              1       2       3       4");
}

TEST(Comper, EigenFailureKeepsItsOwnCount) {
  // Was: pca set the count to 0 and eps, sss and the eps row divided by it.
  test::TempDir dir;
  load_generated(6, 60);
  ComperOut r;
  const auto rep = run_generated(1801, 1860, &r, PcaLimits{1, 30});
  EXPECT_EQ(r.n, 6);
  EXPECT_TRUE(has_text(rep, "*** eigen solution failed"));
  EXPECT_FALSE(file_exists("gen.rwl_pcloads_det.txt"));
  const double rtot = numbers(find_line(rep, "all series rbar:"), 3).at(1);
  EXPECT_NEAR(r.eps, rtot / ((1 - rtot) / 6 + rtot), 0.002);
  EXPECT_EQ(starting(rep, "  sss:").at(0).size(), 8u + 6u * 6u);
}

}  // namespace
}  // namespace tobrik
