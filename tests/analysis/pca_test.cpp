// Principal components and the varimax section on small generated sets:
// documented cases, file layouts, the cutoff menu as a transcript with the
// pages recorded, and the failure paths.
#include "analysis/pca.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tobrik
