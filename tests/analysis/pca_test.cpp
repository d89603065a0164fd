// Principal components and the varimax section on small generated sets:
// documented cases, file layouts, the cutoff menu as a transcript with the
// pages recorded, and the failure paths.
#include "analysis/pca.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "analysis/fixture.h"
#include "include/blocks.h"
#include "platform/channels.h"
#include "plots/plplib.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

// The arguments of one pca call on m series of n years: standardized
// columns (divisor n - 1) and their correlation matrix.
struct PcaInput {
  int m, n;
  std::vector<float> x, r, b, w, cc, d, e;
  std::vector<std::string> ids;
  PcaInput(int m_, int n_, unsigned seed, double common = 1.0) : m(m_), n(n_) {
    std::mt19937 g(seed);
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<double> sig(n), sig2(n);
    for (int t = 0; t < n; ++t) {
      sig[t] = z(g);
      sig2[t] = z(g);
    }
    x.assign(static_cast<std::size_t>(n) * m, 0.0f);
    for (int i = 0; i < m; ++i) {
      std::vector<double> v(n);
      double mean = 0, ss = 0;
      for (int t = 0; t < n; ++t) {
        v[t] = z(g) + common * (i % 2 ? sig[t] : sig2[t]);
        mean += v[t] / n;
      }
      for (int t = 0; t < n; ++t) ss += (v[t] - mean) * (v[t] - mean);
      const double sd = std::sqrt(ss / (n - 1));
      for (int t = 0; t < n; ++t) x[t + static_cast<std::size_t>(i) * n] = static_cast<float>((v[t] - mean) / sd);
      ids.push_back("S" + std::to_string(i + 1));
    }
    r.assign(static_cast<std::size_t>(m) * m, 0.0f);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        double s = 0;
        for (int t = 0; t < n; ++t) s += double(x[t + std::size_t(i) * n]) * x[t + std::size_t(j) * n];
        r[i + static_cast<std::size_t>(j) * m] = static_cast<float>(s / (n - 1));
      }
    b = w = cc = r;
    d.assign(m, 0.0f);
    e.assign(m, 0.0f);
  }
  PcaStatus run(const std::string& fname, int& pcmode, const PcaLimits& lim = {}) {
    return pca(x.data(), b.data(), w.data(), cc.data(), d.data(), e.data(), fname, ids, m, {1801, 1800 + n},
               r.data(), pcmode, 1, m, n, m, logunits.luout, 0, lim);
  }
};

struct PcaRun {
  PcaStatus status;
  int pcmode;
  std::vector<std::string> report, console;
};

PcaRun run_pca(PcaInput& in, const std::string& fname = "site.rwl", int pcmode = 0, const std::string& answers = "",
               const PcaLimits& lim = {}, PlotRecorder* rec = nullptr) {
  PcaRun out;
  if (rec) {
    set_plot_backend(rec);
    set_screen_device("null", false);
  }
  {
    test::ScriptedConsole sc(answers);
    channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
    out.pcmode = pcmode;
    out.status = in.run(fname, out.pcmode, lim);
    channels().close(logunits.luout);
    out.console = sc.lines();
  }
  if (rec) set_plot_backend(nullptr);
  out.report = test::read_lines("out.txt");
  return out;
}

using test::numbers;

bool has_line(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

TEST(Pca, TwoSeries) {
  test::TempDir dir;
  PcaInput in(2, 40, 3);
  const float r = in.r[1];
  run_pca(in);
  const auto loads = test::read_lines("site.rwl_pcloads_raw.txt");
  const auto ev = numbers(loads[0], 1);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_NEAR(ev[0], 1 + std::fabs(r), 0.0005);
  EXPECT_NEAR(ev[1], 1 - std::fabs(r), 0.0005);
  EXPECT_EQ(loads[4], " brokn stck  1.500   0.500");
  EXPECT_EQ(loads[5], " series_id   #  1       2");
  const auto rep = test::read_lines("out.txt");
  EXPECT_TRUE(has_line(rep, " broken stick order selected for eigenvalue + 1se above broken stick value:   1"));
}

TEST(Pca, FilesScoresAndFactors) {
  test::TempDir dir;
  PcaInput in(6, 50, 5, 3.0);
  const PcaRun run = run_pca(in);
  // Scores file: heading, one line per year with the year in 6 columns; the
  // variance of each component's scores is its eigenvalue.
  const auto loads = test::read_lines("site.rwl_pcloads_raw.txt");
  const auto ev = numbers(loads[0], 1);
  const auto sc = test::read_lines("site.rwl_pcscores_raw.txt");
  ASSERT_EQ(sc.size(), 51u);
  EXPECT_EQ(sc[0], "  year  #   1       2       3       4       5       6");
  EXPECT_EQ(sc[1].substr(0, 6), "  1801");
  for (int j = 0; j < 6; ++j) {
    double s = 0, s2 = 0;
    for (int t = 1; t <= 50; ++t) {
      const double v = numbers(sc[t], 1)[j];
      s += v;
      s2 += v * v;
    }
    EXPECT_NEAR((s2 - s * s / 50) / 49, ev[j], 0.002 + 1e-3 * ev[j]) << "component " << j + 1;
  }
  // Two alternating signals: two components kept, two factors.
  EXPECT_TRUE(has_line(run.report, " broken stick order selected for eigenvalue + 1se above broken stick value:   2"));
  const auto vf = test::read_lines("site.rwl_vfloads_raw.txt");
  ASSERT_EQ(vf.size(), 3u + 6u);
  EXPECT_EQ(vf[2], " series_id   #  1       2");
  EXPECT_EQ(vf[3].substr(0, 10), "  S1      ");
  EXPECT_EQ(test::read_lines("site.rwl_vfscores_raw.txt").size(), 51u);
  // The factor-score weights W = B (B'B)^-1: B'W = I.
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 2; ++k) {
      double s = 0;
      for (int i = 0; i < 6; ++i) s += double(in.b[i + j * 6]) * in.w[i + k * 6];
      EXPECT_NEAR(s, j == k ? 1.0 : 0.0, 1e-5);
    }
  // The report's factor rows: ten values a line, the label repeated.
  EXPECT_NE(std::find_if(run.report.begin(), run.report.end(),
                         [](const std::string& l) { return l.rfind(" % variance:", 0) == 0; }),
            run.report.end());
}

TEST(Pca, NoComponentAboveTheBrokenStick) {
  // Independent series: no mark, and still one component kept.
  test::TempDir dir;
  PcaInput in(5, 40, 21, 0.0);
  const PcaRun run = run_pca(in);
  const auto row = std::find_if(run.report.begin(), run.report.end(),
                                [](const std::string& l) { return l.rfind(" brokn stck:", 0) == 0; });
  ASSERT_NE(row, run.report.end());
  EXPECT_EQ(row->find('*'), std::string::npos);
  EXPECT_TRUE(has_line(run.report, " broken stick order selected for eigenvalue + 1se above broken stick value:   1"));
  EXPECT_EQ(test::read_lines("site.rwl_vfloads_raw.txt")[2], " series_id   #  1");
}

TEST(Pca, FewerYearsThanSeries) {
  test::TempDir dir;
  PcaInput in(6, 4, 7);
  run_pca(in);
  const auto loads = test::read_lines("site.rwl_pcloads_raw.txt");
  const auto ev = numbers(loads[0], 1);
  ASSERT_EQ(ev.size(), 4u);  // ncomp = N
  // The first k values rescaled to sum to k^2/m.
  EXPECT_NEAR(ev[0] + ev[1] + ev[2] + ev[3], 16.0 / 6.0, 0.002);
  // The last component has no variance (4 centred years): nothing undefined
  // reaches the files.
  for (const char* f : {"site.rwl_pcloads_raw.txt", "site.rwl_pcscores_raw.txt", "site.rwl_vfloads_raw.txt",
                        "site.rwl_vfscores_raw.txt"}) {
    const std::string s = test::read_file(f);
    EXPECT_EQ(s.find("nan"), std::string::npos) << f;
    EXPECT_EQ(s.find('*'), std::string::npos) << f;
  }
}

TEST(Pca, FileNamesInFull) {
  test::TempDir dir;
  PcaInput in(3, 30, 9);
  const std::string name = "a_data_file_name_well_beyond_forty_characters_long.TXT";
  run_pca(in, name + ".txt");
  EXPECT_TRUE(file_exists(name + "_pcloads_raw.txt"));  // ".TXT" stays, ".txt" goes
  EXPECT_TRUE(file_exists(name + "_pcscores_raw.txt"));
  EXPECT_TRUE(file_exists(name + "_vfloads_raw.txt"));
}

TEST(Pca, CutoffMenuTranscript) {
  test::TempDir dir;
  PcaInput in(6, 50, 5, 3.0);
  PlotRecorder rec;
  // Page; x: menu again; r: page and heading again; e abc and e 7 (beyond
  // the 6 components): menu again; e 0: nothing kept.
  const PcaRun run = run_pca(in, "site.rwl", 2, "c\nx\nr\nc\ne\nabc\ne\n7\ne\n0\n", {}, &rec);
  EXPECT_EQ(rec.named("plenv").size(), 2u);
  const auto count = [&](const std::string& l) { return std::count(run.console.begin(), run.console.end(), l); };
  EXPECT_EQ(count(" Calculation of Significant Eigenvectors by two methods for:"), 2);
  EXPECT_EQ(count("  Raw Measurements common period principal components."), 2);
  EXPECT_EQ(count(" *** The Broken-Stick Method is the recommended default ***"), 5);
  EXPECT_EQ(count(" <B>roken-Stick Method - Number of Eigenvalues > B-S     2"), 5);
  EXPECT_TRUE(has_line(run.report, " broken stick order selected for eigenvalue + 1se above broken stick value:   0"));
  EXPECT_EQ(run.report.back(), "               zero eigenvalues selected, no varimax rotation performed");
  EXPECT_FALSE(file_exists("site.rwl_vfloads_raw.txt"));
  EXPECT_FALSE(file_exists("site.rwl_vfscores_raw.txt"));
}

TEST(Pca, PageNoAnswerLowersThePlotMode) {
  test::TempDir dir;
  PcaInput in(6, 50, 5, 3.0);
  PlotRecorder rec;
  // Broken-stick page, k (two components: one page a group), then n on
  // the first loadings page: no later group is drawn.
  const PcaRun run = run_pca(in, "site.rwl", 2, "c\nk\nn\n", {}, &rec);
  EXPECT_EQ(run.pcmode, 0);
  EXPECT_EQ(rec.named("plenv").size(), 1u);
  EXPECT_EQ(rec.named("plend").size(), 2u);  // broken stick and one loadings page
  EXPECT_TRUE(file_exists("site.rwl_vfscores_raw.txt"));
}

TEST(Pca, EigenFailureWritesOneLineAndNoFiles) {
  test::TempDir dir;
  PcaInput in(6, 50, 5);
  const PcaRun run = run_pca(in, "site.rwl", 0, "", PcaLimits{1, 30});
  EXPECT_EQ(run.status, PcaStatus::eigen_failed);
  EXPECT_EQ(in.m, 0);
  EXPECT_EQ(run.console.back(), "0>>sbr htdql: eigenvector computation terminated after 1 iterations");
  EXPECT_EQ(run.report, (std::vector<std::string>{
                            "", "         *** eigen solution failed, no principal components analysis performed ***"}));
  EXPECT_FALSE(file_exists("site.rwl_pcloads_raw.txt"));
}

TEST(Pca, VarimaxNotSettledGoesOn) {
  // Was: the message, a wait and the end of the program.
  test::TempDir dir;
  PcaInput in(6, 50, 5, 3.0);
  const PcaRun run = run_pca(in, "site.rwl", 0, "", PcaLimits{30, 2});
  EXPECT_EQ(run.status, PcaStatus::done);
  EXPECT_EQ(run.report.back(), " >> sbr varimax: error    66");
  EXPECT_EQ(run.console.back(), " >> sbr varimax: error    66");
  EXPECT_TRUE(file_exists("site.rwl_pcscores_raw.txt"));
  EXPECT_FALSE(file_exists("site.rwl_vfloads_raw.txt"));
}

// The 1-based columns where the blank-separated numbers of a line end.
std::vector<std::size_t> number_ends(const std::string& l, std::size_t from = 0) {
  std::vector<std::size_t> ends;
  for (std::size_t i = from; i < l.size(); ++i)
    if (l[i] != ' ' && (i + 1 == l.size() || l[i + 1] == ' ')) ends.push_back(i + 1);
  return ends;
}

// 1100 series over 1100 years with every correlation 0.95: the eigenvalues
// are 1 + 1099 x 0.95 = 1045.05 and 0.05 (1099 times). The first eigenvalue
// needs more than its 6 report columns and its 7 file columns, and the
// 1100 component numbers of the file heading run past 1000: every number is
// shown in full, the columns of each table stay one above the other, and the
// heading breaks after 1000 numbers where the rows break (was: asterisks,
// "***" for the numbers from 1000 and a one-line heading).
TEST(Pca, WideEigenvaluesAndOverAThousandComponents) {
  test::TempDir dir;
  const int m = 1100, n = 1100;
  const double rho = 0.95;
  std::vector<float> x(static_cast<std::size_t>(n) * m, 0.0f), r(static_cast<std::size_t>(m) * m, float(rho));
  for (int i = 0; i < m; ++i) r[i + static_cast<std::size_t>(i) * m] = 1.0f;
  std::vector<float> b(r.size()), w(r.size()), cc(r.size()), d(m), e(m);
  std::vector<std::string> ids;
  for (int i = 0; i < m; ++i) ids.push_back("S" + std::to_string(i + 1));
  int mm = m, pcmode = 0;
  {
    test::ScriptedConsole sc("");
    channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
    pca(x.data(), b.data(), w.data(), cc.data(), d.data(), e.data(), "big.rwl", ids, mm, {1001, 1000 + n},
        r.data(), pcmode, 1, m, n, m, logunits.luout, 0, {});
    channels().close(logunits.luout);
  }
  const double d1 = 1.0 + (m - 1) * rho;

  // Report: the eigenvalue in full, its column as wide in the rows below.
  const auto rep = test::read_lines("out.txt");
  std::size_t at = 0;
  while (at < rep.size() && rep[at].rfind(" eigenvalue:", 0) != 0) ++at;
  ASSERT_LT(at + 4, rep.size());
  EXPECT_NEAR(numbers(rep[at], 1).at(0), d1, 0.05);
  // The small eigenvalues of a single-precision solution of order 1100
  // carry errors of a few 1e-5 of the largest.
  EXPECT_NEAR(numbers(rep[at], 1).at(1), 1.0 - rho, 0.03);
  const auto ev_ends = number_ends(rep[at], 12);
  ASSERT_EQ(ev_ends.size(), 10u);
  for (std::size_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(rep[at + k]);
    std::string l = rep[at + k];
    if (k == 4) std::replace(l.begin(), l.end(), '*', ' ');  // the broken-stick marks follow their numbers
    EXPECT_EQ(l.find('*'), std::string::npos);
    EXPECT_EQ(number_ends(l, 12), ev_ends);
  }

  // Loadings file: five summary rows and every series row on two lines
  // (1000 values, then 100), the heading on two lines as well.
  const auto f = test::read_lines("big.rwl_pcloads_raw.txt");
  ASSERT_EQ(f.size(), static_cast<std::size_t>(2 * 5 + 2 + 2 * m));
  EXPECT_NEAR(numbers(f[0], 1).at(0), d1, 0.05);
  EXPECT_EQ(numbers(f[0], 1).size(), 1000u);
  EXPECT_EQ(numbers(f[1], 0).size(), 100u);
  EXPECT_EQ(numbers(f[10], 2), [] {
    std::vector<double> v;
    for (int j = 1; j <= 1000; ++j) v.push_back(j);
    return v;
  }());
  EXPECT_EQ(numbers(f[11], 0).front(), 1001);
  EXPECT_EQ(numbers(f[11], 0).back(), 1100);
  for (const auto& l : f) ASSERT_EQ(l.find('*'), std::string::npos) << l.substr(0, 60);
  // Each heading number ends one column before its values; the summary and
  // series rows end their values in the same columns.
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    std::vector<std::size_t> head = number_ends(f[10 + line], line == 0 ? 14 : 0);
    for (auto& c : head) ++c;
    for (std::size_t row : {std::size_t(0), std::size_t(8), std::size_t(12), f.size() - 2}) {
      const std::size_t i = row + static_cast<std::size_t>(line);
      EXPECT_EQ(number_ends(f[i], line == 0 ? 11 : 0), head) << f[i].substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace tobrik
