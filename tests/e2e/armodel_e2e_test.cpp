// Whole runs through the AR stages: the pooled model of real data sets, the
// record sets and year-table variants, the outlier files, a batch repeat and
// a constructed AR(1) set; the chronology statistics rows and the chronology
// and standard-error records of a real data set. The figures of the real
// data sets come from tests/ref/real_files_ref.R (tests/ref/real_files_ref.csv).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/fields.h"
#include "support/program.h"
#include "support/refdata.h"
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

const test::RefData& real_ref() {
  static const test::RefData r = test::RefData::of("tests/ref/real_files_ref.csv");
  return r;
}

// The whitespace-separated numbers of a line after its first `skip` words,
// up to the first word that is not a number.
std::vector<double> numbers(const std::string& line, std::size_t skip = 0) {
  std::istringstream s(line);
  std::vector<double> v;
  std::string w;
  for (std::size_t k = 0; s >> w; ++k) {
    if (k < skip) continue;
    char* end = nullptr;
    const double x = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end) break;
    v.push_back(x);
  }
  return v;
}

// The line `offset` lines after the first line that holds `text`; a missing
// line fails the test and reads as an empty line.
std::string line_after(const std::vector<std::string>& lines, const std::string& text, std::size_t offset) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos && i + offset < lines.size()) return lines[i + offset];
  ADD_FAILURE() << "no line \"" << text << "\" (+" << offset << ")";
  return "";
}

// Printed with d decimals: the half unit of the last digit and a margin for
// the single precision of the program's sums.
constexpr double printed(int d) { return 0.5 * (d == 2 ? 0.01 : 0.001) + 2e-5; }

// The pooled AR tables of one report against the documented procedure
// computed in R (pool.<stem>.* of the reference file).
void expect_pooled_model(const std::string& report, const std::string& stem) {
  const auto& ref = real_ref();
  const auto lines = read_lines(report);
  const auto r = numbers(line_after(lines, " pooled autocorrelations:", 3));
  const auto& rr = ref["pool." + stem + ".r"];
  ASSERT_EQ(r.size(), rr.size()) << stem;
  for (std::size_t k = 0; k < r.size(); ++k) EXPECT_NEAR(r[k], rr[k], printed(3)) << stem << " r(" << k + 1 << ")";
  const auto order = numbers(line_after(lines, " selected autoregression order:", 0), 3);
  ASSERT_EQ(order.size(), 1u);
  ASSERT_EQ(order[0], ref["pool." + stem + ".order"].at(0)) << stem;
  const auto phi = numbers(line_after(lines, " autoregression coefficients:", 3));
  const auto& pr = ref["pool." + stem + ".phi"];
  ASSERT_EQ(phi.size(), pr.size()) << stem;
  for (std::size_t k = 0; k < phi.size(); ++k) EXPECT_NEAR(phi[k], pr[k], printed(3)) << stem << " phi " << k + 1;
  const auto rsq = numbers(line_after(lines, " r-squared due to pooled autoregression:", 0), 5);
  const auto vinf = numbers(line_after(lines, " variance inflation from autoregression:", 0), 4);
  ASSERT_EQ(rsq.size(), 1u);
  ASSERT_EQ(vinf.size(), 1u);
  EXPECT_NEAR(rsq[0], 100 * ref["pool." + stem + ".rsq"].at(0), printed(2)) << stem;
  EXPECT_NEAR(vinf[0], 100 * ref["pool." + stem + ".vinf"].at(0), printed(2)) << stem;
}

TEST(ArRun, PooledModelsOfTwoRealDataSets) {
  TOBRIK_NEED_RWL(dir, "nc004.rwl", "ca533.rwl");
  test::TempDir d;
  copy_rwl(dir, "nc004.rwl");
  copy_rwl(dir, "ca533.rwl");
  write_file("nc004.rwl_log.txt", command_file("nc004.rwl", {}));
  write_file("ca533.rwl_log.txt", command_file("ca533.rwl", {}));
  const auto r = batch_run({"nc004.rwl", "ca533.rwl"});
  ASSERT_EQ(r.status, 0) << r.screen;

  // Neither file has a gap, and without detrending the model is fitted to
  // the measurements themselves.
  expect_pooled_model("nc004.rwl_out.txt", "nc004");
  expect_pooled_model("ca533.rwl_out.txt", "ca533");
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

// The index records of one tag in a chronology or error listing, as sets
// (a set starts where the years start again): per year the value and its
// count, fillers left out.
struct RecordSet {
  std::vector<int> years, counts;
  std::vector<double> values;
};
std::vector<RecordSet> record_sets(const std::string& file, const std::string& tag) {
  std::vector<RecordSet> sets;
  int last = 0;
  for (const auto& l : read_lines(file)) {
    if (l.size() != 85 || l.substr(82) != tag) continue;
    const int year = std::stoi(l.substr(6, 4));
    if (sets.empty() || year <= last) sets.emplace_back();
    last = year;
    const int decade = year - ((year % 10) + 10) % 10;
    for (int i = 0; i < 10; ++i) {
      const int v = std::stoi(l.substr(10 + 7 * static_cast<std::size_t>(i), 4));
      if (v >= 9990) continue;
      sets.back().years.push_back(decade + i);
      sets.back().values.push_back(v / 1000.0);
      sets.back().counts.push_back(std::stoi(l.substr(14 + 7 * static_cast<std::size_t>(i), 3)));
    }
  }
  return sets;
}

// nc004 with the arithmetic mean and detrending by each series' mean: the
// raw and std chronologies, their statistics rows and their standard errors
// against the same chronologies computed in R (crn.nc004.* of the reference
// file).
TEST(ChronologyRun, StatisticsRowsAndRecordsOfARealDataSet) {
  TOBRIK_NEED_RWL(dir, "nc004.rwl");
  test::TempDir d;
  copy_rwl(dir, "nc004.rwl");
  write_file("nc004.rwl_log.txt", command_file("nc004.rwl", {{4, "6      0     0"}, {12, "1   0   0    0"}}));
  const auto r = batch_run({"nc004.rwl"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const auto& ref = real_ref();
  const auto out = read_lines("nc004.rwl_out.txt");
  const auto crns = record_sets("nc004.rwl_crns.txt", "raw");
  const auto stds = record_sets("nc004.rwl_crns.txt", "std");
  const auto errs = record_sets("nc004.rwl_errs.txt", "err");
  ASSERT_EQ(crns.size(), 1u);
  ASSERT_EQ(stds.size(), 1u);
  ASSERT_EQ(errs.size(), 4u);  // raw, std, res, tob
  const struct {
    const char* kind;
    const char* heading;
    const RecordSet& chronology;
    const RecordSet& err;
  } kinds[] = {{"raw", "gaussian mean raw data chronology statistics", crns[0], errs[0]},
               {"std", "gaussian mean standard chronology statistics", stds[0], errs[1]}};
  for (const auto& k : kinds) {
    const std::string key = std::string("crn.nc004.") + k.kind;
    // first year, last year, years, then the six statistics with 3 decimals
    const auto row = numbers(line_after(out, k.heading, 4));
    const auto& want = ref[key + ".row"];
    ASSERT_EQ(row.size(), want.size()) << k.kind;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(row[i], want[i]) << k.kind << " field " << i;
    for (std::size_t i = 3; i < row.size(); ++i) EXPECT_NEAR(row[i], want[i], printed(3)) << k.kind << " field " << i;

    const int first = static_cast<int>(ref[key + ".first"].at(0));
    const auto& depth = ref[key + ".depth"];
    for (const auto* set : {&k.chronology, &k.err}) {
      const auto& values = set == &k.err ? ref[key + ".err"] : ref[key + ".mean"];
      ASSERT_EQ(set->years.size(), values.size()) << k.kind;
      for (std::size_t t = 0; t < values.size(); ++t) {
        EXPECT_EQ(set->years[t], first + static_cast<int>(t)) << k.kind;
        EXPECT_EQ(set->counts[t], depth[t]) << k.kind << " " << set->years[t];
        EXPECT_NEAR(set->values[t], values[t], printed(3)) << k.kind << (set == &k.err ? " err " : " ")
                                                           << set->years[t];
      }
    }
  }
  expect_no_nan();
}

TEST(ArRun, OutlierColumnsAndFiles) {
  TOBRIK_NEED_RWL(dir, "ca533.rwl");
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
  TOBRIK_NEED_RWL(dir, "nc004.rwl");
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
