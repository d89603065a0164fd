// Whole runs through the AR stages: the pooled model of real data sets, the
// record sets and year-table variants, the outlier files, a batch repeat and
// a constructed AR(1) set.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/fields.h"
#include "support/program.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_file;
using test::read_lines;
using test::run_program;
using test::write_file;

// A command file with the run's default answers; `edits` replace the value
// part (columns 1-19) of option lines (line N+1 holds option N).
std::string command_file(const std::string& data, const std::vector<std::pair<int, std::string>>& edits) {
  std::vector<std::string> l = {
      "data file #  1  --  " + data,
      "1                  !tucson ring-width format                         ",
      "-9           0     !missing values estimated (no plots)              ",
      "0            0     !no data transformation (no plots)                ",
      "0      0     0     !1st-no detrending performed                      ",
      "0      0     0     !2nd-no detrending performed                      ",
      "1                  !non-robust detrending methods used               ",
      "0                  !no interactive detrending                        ",
      "1                  !tree-ring indices or ratios (rt/gt)              ",
      "1      0     0     !non-robust autoregressive modeling               ",
      "0            0     !minimum aic pooled ar model order fit (no plots) ",
      "0                  !pooled ar order fit to all series                ",
      "2   0   0    0     !robust (biweight) mean chronology                ",
      "0                  !no variance stabilization performed              ",
      "0     0            !no common period analysis performed              ",
      "SSSTTCC            !site-tree-core separation mask                   ",
      "50    25     0     !running rbar window/overlap (no plots)           ",
      "2                  !summary & series statistics printed              ",
      "0                  !no individual core series saved                  ",
      "0                  !no spaghetti and mean chronology plots           ",
      "0            0     !no stand dynamics analyses done                  ",
      "0                  !running mean window width                        ",
      "0                  !percent growth change threshold                  ",
      "0                  !standard error limit threshold                   ",
  };
  for (const auto& [opt, v] : edits) l[opt] = (v + std::string(19, ' ')).substr(0, 19) + l[opt].substr(19);
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

// A batch run of the listed data files with their command files.
test::ProgramResult batch_run(const std::vector<std::string>& files) {
  std::string list;
  for (const auto& f : files) list += f + "\n";
  write_file("list.txt", list);
  return run_program("\nlist.txt\nT\ny\n\n");
}

void copy_rwl(const std::string& dir, const std::string& name) {
  std::filesystem::copy_file(dir + "/" + name, name, std::filesystem::copy_options::overwrite_existing);
}

// No NaN and no infinity in any file of the directory (as numbers: the
// report has words such as "information").
void expect_no_nan() {
  const std::regex bad(R"((^|[\s+-])(nan|inf)(\b|$))", std::regex::icase);
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string s = read_file(e.path().filename().string());
    EXPECT_FALSE(std::regex_search(s, bad)) << e.path();
  }
}

int count_tag(const std::vector<std::string>& lines, const std::string& tag) {
  int n = 0;
  for (const auto& l : lines) n += l.size() >= 3 && l.substr(l.size() - 3) == tag;
  return n;
}

TEST(ArRun, PooledModelsOfTwoRealDataSets) {
  TOBRIK_NEED_RWL(dir);
  test::TempDir d;
  copy_rwl(dir, "nc004.rwl");
  copy_rwl(dir, "ca533.rwl");
  write_file("nc004.rwl_log.txt", command_file("nc004.rwl", {}));
  write_file("ca533.rwl_log.txt", command_file("ca533.rwl", {}));
  const auto r = batch_run({"nc004.rwl", "ca533.rwl"});
  ASSERT_EQ(r.status, 0) << r.screen;

  const std::string nc = read_file("nc004.rwl_out.txt");
  EXPECT_NE(nc.find("\n         0.650  0.542  0.434"), std::string::npos);
  EXPECT_NE(nc.find("\n selected autoregression order:   2\n"), std::string::npos);
  EXPECT_NE(nc.find("\n  0.516   0.207\n"), std::string::npos);
  EXPECT_NE(nc.find("\n r-squared due to pooled autoregression:   44.75 pct\n"), std::string::npos);
  EXPECT_NE(nc.find("\n variance inflation from autoregression:  180.98 pct\n"), std::string::npos);
  const std::string ca = read_file("ca533.rwl_out.txt");
  EXPECT_NE(ca.find("\n selected autoregression order:   5\n"), std::string::npos);
  EXPECT_NE(ca.find("\n  0.487   "), std::string::npos);
  EXPECT_NE(ca.find("\n r-squared due to pooled autoregression:   39.40 pct\n"), std::string::npos);
  EXPECT_NE(r.screen.find(" r-squared due to pooled autoregression:   39.40 pct"), std::string::npos);

  // Every record set of the four chronologies over every year, with the std depth.
  const auto crns = read_lines("ca533.rwl_crns.txt");
  const int sets = count_tag(crns, "raw");
  EXPECT_GT(sets, 0);
  for (const char* tag : {"std", "res", "tob"}) EXPECT_EQ(count_tag(crns, tag), sets) << tag;
  const auto errs = read_lines("ca533.rwl_errs.txt");
  EXPECT_EQ(count_tag(errs, "err"), 4 * sets);
  const auto tabs = read_lines("ca533.rwl_tabs.txt");
  EXPECT_EQ(tabs[0], "year\tnum\tseg\tage\traw\tstd\tres\ttob");
  for (std::size_t k = 1; k < tabs.size(); ++k) EXPECT_EQ(tabs[k].find("-9.990"), std::string::npos) << k;
  // Both data files in the collections of the residual and tob chronologies.
  for (const char* f : {"crns_res.txt", "crns_tob.txt", "crns_res_err.txt", "crns_tob_err.txt"}) {
    const std::string s = read_file(f);
    EXPECT_NE(s.find("nc004."), std::string::npos) << f;
    EXPECT_NE(s.find("ca533."), std::string::npos) << f;
  }
  expect_no_nan();
}

TEST(ArRun, OutlierColumnsAndFiles) {
  TOBRIK_NEED_RWL(dir);
  struct Case {
    std::vector<std::pair<int, std::string>> edits;
    const char* heads;
    bool corrected, endo;
  } cases[] = {
      {{{9, "2      2     0"}}, "arnabs\tarpabs\tarnpct\tarppct", false, false},
      {{{9, "3      2     0"}, {18, "2"}}, "arnabs\tarpabs\tarnpct\tarppct", true, false},
      {{{9, "1      0     0"}, {20, "1            0"}, {18, "2"}}, "ednabs\tedpabs\tednpct\tedppct", false, true},
  };
  for (const auto& c : cases) {
    test::TempDir d;
    copy_rwl(dir, "ca533.rwl");
    write_file("ca533.rwl_log.txt", command_file("ca533.rwl", c.edits));
    const auto r = batch_run({"ca533.rwl"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const auto tabs = read_lines("ca533.rwl_tabs.txt");
    EXPECT_EQ(tabs[0], std::string("year\tnum\tseg\tage\traw\tstd\tres\ttob\t") + c.heads);
    EXPECT_EQ(std::filesystem::exists("ca533.rwl_no_outliers.txt"), c.corrected);
    EXPECT_EQ(std::filesystem::exists("ca533.rwl_endo_outs.txt"), c.endo);
    // Some year has outliers; every fraction lies within -1..1.
    bool any = false;
    for (std::size_t k = 1; k < tabs.size(); ++k) {
      std::istringstream s(tabs[k]);
      std::vector<double> f;
      std::string field;
      while (std::getline(s, field, '\t')) f.push_back(std::stod(field));
      ASSERT_EQ(f.size(), 12u);
      any = any || f[8] != 0 || f[9] != 0;
      EXPECT_LE(std::fabs(f[10]), 1.0);
      EXPECT_LE(std::fabs(f[11]), 1.0);
      if (f[1] > 0) { EXPECT_NEAR(f[10], f[8] / f[1], 0.0011) << k; }
    }
    EXPECT_TRUE(any);
    expect_no_nan();
  }
}

TEST(ArRun, BatchRepeatIsIdentical) {
  TOBRIK_NEED_RWL(dir);
  test::TempDir d;
  copy_rwl(dir, "nc004.rwl");
  write_file("nc004.rwl_log.txt", command_file("nc004.rwl", {{11, "-1"}, {9, "2      3     0"}}));
  ASSERT_EQ(batch_run({"nc004.rwl"}).status, 0);
  const std::string out1 = read_file("nc004.rwl_out.txt"), tabs1 = read_file("nc004.rwl_tabs.txt"),
                    crns1 = read_file("nc004.rwl_crns.txt");
  const auto detail = read_file("nc004.rwl_detail.txt");
  ASSERT_FALSE(detail.empty());
  ASSERT_EQ(batch_run({"nc004.rwl"}).status, 0);  // now reads the detail file's ips
  EXPECT_EQ(read_file("nc004.rwl_tabs.txt"), tabs1);
  EXPECT_EQ(read_file("nc004.rwl_crns.txt"), crns1);
  const std::string out2 = read_file("nc004.rwl_out.txt");
  const auto from = [](const std::string& s) { return s.substr(s.find("pooled autoregression analysis")); };
  EXPECT_EQ(from(out2), from(out1));
}

TEST(ArRun, ConstructedAr1SetGivesTheDocumentedFitAndTobIsResReReddened) {
  test::TempDir d;
  // 12 identical series (in thousandths) of a fixed AR(1) record: the pooled
  // sums are 144 times those of the one series, so the pooled model is the
  // series' own Yule-Walker fit (R: ar.yw(x, order.max = 1, aic = FALSE)
  // gives the value in the first line, see tests/e2e/ar1_ref.R).
  std::ifstream ref(std::string(TOBRIK_SOURCE_DIR) + "/tests/e2e/ar1_ref.txt");
  std::vector<int> v;
  double phi_r = 0;
  ref >> phi_r;
  for (int x; ref >> x;) v.push_back(x);
  ASSERT_EQ(v.size(), 200u);
  std::string rwl;
  for (int s = 1; s <= 12; ++s) {
    const std::string id = "AR" + std::string(s < 10 ? "0" : "") + std::to_string(s) + "    ";
    for (int y = 1800; y < 2000; y += 10) {
      std::string l = id + std::to_string(y);
      for (int k = 0; k < 10; ++k) l += fi(v[y - 1800 + k], 6);
      if (y == 1990) l += "-9999";
      rwl += l + "\n";
    }
  }
  write_file("ar1.rwl", rwl);
  write_file("ar1.rwl_log.txt", command_file("ar1.rwl", {{10, "1            0"}}));
  const auto r = batch_run({"ar1.rwl"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string out = read_file("ar1.rwl_out.txt");
  const auto at = out.find(" autoregression coefficients:");
  ASSERT_NE(at, std::string::npos);
  const double phi = std::stod(out.substr(out.find('\n', out.find("t=-10", at)) + 1, 7));
  EXPECT_NEAR(phi, phi_r, 0.0011);
  // tob(t) - m = res(t) - m + phi (tob(t-1) - m), m the res mean, to the
  // 3 decimals of the year table.
  const auto tabs = read_lines("ar1.rwl_tabs.txt");
  std::vector<double> res, tob;
  for (std::size_t k = 1; k < tabs.size(); ++k) {
    std::istringstream s(tabs[k]);
    std::vector<double> f;
    std::string field;
    while (std::getline(s, field, '\t')) f.push_back(std::stod(field));
    res.push_back(f[6]);
    tob.push_back(f[7]);
  }
  double m = 0;
  for (double x : res) m += x;
  m /= static_cast<double>(res.size());
  for (std::size_t t = 1; t < res.size(); ++t)
    EXPECT_NEAR(tob[t] - m, res[t] - m + phi * (tob[t - 1] - m), 0.003) << t;
  expect_no_nan();
}

}  // namespace
}  // namespace tobrik
