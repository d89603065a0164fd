// The release detection stage (transcripts of its questions) and the summary
// step (which pages come in which order, the spectra and their file), and one
// whole batch run on a constructed series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/fixture.h"
#include "blocks.h"
#include "driver/block.h"
#include "driver/run.h"
#include "driver/stages.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "support/cmdfile_util.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

// 1801-2000: 1.00 mm to 1860, 2.00 to 1920, 2.20 to 1960, 1.10 after.
std::vector<float> step_series() {
  std::vector<float> v;
  for (int y = 1801; y <= 2000; ++y) v.push_back(y <= 1860 ? 1.00f : y <= 1920 ? 2.00f : y <= 1960 ? 2.20f : 1.10f);
  return v;
}

// Release detection options in the table and the working copies.
void release_options(int method, int plot) {
  OptionCopies& o = filestate.opt;
  o = OptionCopies{};
  o.o20_1 = icommands(20, 1) = method;
  o.o20_2 = icommands(20, 2) = 10;
  o.o20_3 = icommands(20, 3) = 25;
  o.o20_4 = icommands(20, 4) = 0;
  o.o20_5 = icommands(20, 5) = plot;
}

struct StageRun {
  PlotRecorder rec;
  std::string screen;
};

StageRun run_release_stage(const std::string& answers) {
  StageRun r;
  filestate.iyr1 = tsi1.itab(tsi1.nc + 1, ify);
  set_plot_backend(&r.rec);
  set_screen_device("null", false);
  test::ScriptedConsole sc(answers);
  stage_release_detection();
  set_plot_backend(nullptr);
  r.screen = sc.screen();
  return r;
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The first year and length of the rescaled series of every page drawn
// (the line with as many points as the series).
std::vector<std::pair<double, std::size_t>> series_lines(const PlotRecorder& rec) {
  std::vector<std::pair<double, std::size_t>> v;
  const auto lines = rec.named("plline");
  for (std::size_t k = 0; k + 3 < lines.size(); ++k)
    if (lines[k]->x.size() > 2 && lines[k + 1]->x.size() > 2 && lines[k + 1]->x.size() > lines[k]->x.size())
      v.push_back({lines[k + 1]->x.front(), lines[k + 1]->x.size()});
  return v;
}

TEST(ReleaseStage, QuestionsRangesAndFreshSeries) {
  test::load_store({{"A1", 1801, step_series()}, {"A2", 1801, step_series()}, {"A3", 1801, step_series()}});
  release_options(2, 1);
  // A1: page, y, window 4 and 51 asked again, 5 taken; percent 201 asked
  // again; standard error 6 asked again, 0 taken; prefilter "x" asked again,
  // y. Page again (prefiltered from the full series), y with 50, prefilter y
  // again: the whole series prefiltered once more, not shortened twice. Then
  // "no". A2: page, "n" in the menu: no more pages or questions.
  const std::string answers =
      "c\ny\n4\n51\n5\n201\n25\n6\n0\nx\ny\n"
      "c\nyes\n50\n200\n5\ny\n"
      "c\nno\n"
      "n\n";
  const StageRun r = run_release_stage(answers);
  const std::string change = at45(" change release detection settings? y/<n>");
  EXPECT_EQ(count(r.screen, change), 3u);
  EXPECT_EQ(count(r.screen, at45(" running mean window width (5-50)")), 4u);
  EXPECT_EQ(count(r.screen, at45(" percent growth change threshold (5-200)")), 3u);
  EXPECT_EQ(count(r.screen, at45(" standard error threshold (0-5)")), 3u);
  EXPECT_EQ(count(r.screen, at45(" prefilter with 3-point binomial? y/<n>")), 3u);
  // Pages: A1 plain, A1 prefiltered twice (each 198 values from 1802), A2.
  const auto texts = r.rec.named("plmtex");
  std::vector<std::string> params;
  for (const auto* c : texts)
    if (c->text[1].rfind("rm:", 0) == 0) params.push_back(c->text[1]);
  EXPECT_EQ(params, (std::vector<std::string>{"rm: 10yr.  pg:  25%  se:  0 se  bf:  N",
                                              "rm:  5yr.  pg:  25%  se:  0 se  bf:  Y",
                                              "rm: 50yr.  pg: 200%  se:  5 se  bf:  Y",
                                              "rm: 10yr.  pg:  25%  se:  0 se  bf:  N"}));
  const auto rescaled = series_lines(r.rec);
  ASSERT_EQ(rescaled.size(), 4u);
  EXPECT_EQ(rescaled[0], (std::pair<double, std::size_t>{1801, 200}));
  EXPECT_EQ(rescaled[1], (std::pair<double, std::size_t>{1802, 198}));
  EXPECT_EQ(rescaled[2], (std::pair<double, std::size_t>{1802, 198}));
  EXPECT_EQ(rescaled[3], (std::pair<double, std::size_t>{1801, 200}));
  // The settings went back to option 20's for A2; A3 had no page.
  EXPECT_TRUE(r.screen.size() > 0 && r.screen.substr(r.screen.size() - 30).find("enter option number > ") !=
                                         std::string::npos);
}

TEST(ReleaseStage, WhenNothingShows) {
  test::load_store({{"A1", 1801, step_series()}, {"S1", 1801, std::vector<float>(15, 1.0f)}});
  struct Case {
    int method, plot;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
    release_options(c.method, c.plot);
    const StageRun r = run_release_stage("");
    EXPECT_TRUE(r.screen.empty()) << c.method << " " << c.plot;
    EXPECT_TRUE(r.rec.calls.empty());
  }
  // A series too short for two windows: the console line, then the question.
  release_options(3, 1);
  test::load_store({{"S1", 1801, std::vector<float>(15, 1.0f)}});
  const StageRun r = run_release_stage("\n");
  EXPECT_EQ(r.screen, " *** S1: 15 years, too short for two running mean windows of 10 ***\n\n" +
                          at45(" change release detection settings? y/<n>"));
  EXPECT_TRUE(r.rec.calls.empty());
}

// ------------------------------------------------------------ summary step

// The pages of the summary step in order: "k/p" for the per-year page of
// kind k and panel set p (known by its first title), "spectra" for the
// spectra page. Every page's menu is left with "c", and with "n" (no more
// plots) on the page named by stop_on; `expected` gives the order of the
// answers.
struct SummaryRun {
  std::vector<std::string> pages;
  std::vector<std::string> titles;  // the running rbar pages' texts with "running rbar,"
  std::string screen;
};

const std::pair<const char*, const char*> page_titles[] = {
    {"raw ring width chronology", "3/1"}, {"residual chronology", "3/2"},  {"mean segment length", "4/1"},
    {"raw running rbar,", "5/3"},         {"transform running rbar,", "5/4"}, {"detrend running rbar,", "5/5"},
    {"residual running rbar,", "5/6"}};

SummaryRun run_summary(const std::string& stop_on, const std::vector<std::string>& expected) {
  SummaryRun r;
  PlotRecorder rec;
  std::string answers;
  for (const auto& p : expected) answers += p == stop_on ? "n\n" : "c\n";
  answers += "c\nc\nc\nc\n";
  set_plot_backend(&rec);
  set_screen_device("null", false);
  {
    test::ScriptedConsole sc(answers);
    try {
      stage_summary_plots_spectra();
    } catch (const ProgramStop& s) {
      ADD_FAILURE() << s.text;
    }
    r.screen = sc.screen();
  }
  set_plot_backend(nullptr);
  // One drawing pass per page, each ended by plend.
  std::vector<std::string> texts;
  bool env = false;
  for (const auto& c : rec.calls) {
    for (const auto& t : c.text) texts.push_back(t);
    if (c.fn == "plenv") env = true;
    if (c.fn != "plend") continue;
    std::string page;
    for (const auto& [title, name] : page_titles)
      for (const auto& t : texts)
        if (page.empty() && t.find(title) != std::string::npos) {
          page = name;
          if (page[0] == '5') r.titles.push_back(t);
        }
    if (page.empty() && env) page = "spectra";
    r.pages.push_back(page.empty() ? "?" : page);
    texts.clear();
    env = false;
  }
  return r;
}

// A data file of nc series and 120 years with every chronology column
// filled, and running-rbar tables of the stages given (rows each).
void summary_file(int nc, std::array<int, 4> rows, bool ar = true) {
  filestate.opt = OptionCopies{};
  filestate.iyr1 = 1881;
  filestate.nyears = 120;
  commands.fname = fixlen("site.txt", 60);
  tsi1.nc = nc;
  for (int k = 1; k <= 120; ++k) {
    for (int c = 1; c <= 7; ++c) tsi2.crn(k, c) = 1.0f + 0.2f * std::sin(0.3f * static_cast<float>(k * c));
    if (!ar) tsi2.crn(k, 6) = tsi2.crn(k, 7) = missing;
  }
  stage_tables.reset();
  for (int s = 0; s < 4; ++s) {
    RrSeg& t = stage_tables.table(static_cast<Stage>(s));
    t.nwin = rows[s];
    for (int r = 1; r <= rows[s]; ++r) {
      t(r, rr_year) = 1905.0f + 25.0f * static_cast<float>(r - 1);
      t(r, rr_rbar) = 0.4f;
      t(r, rr_eps) = 0.8f;
      t(r, rr_serr) = 0.05f;
    }
    if (rows[s] > 0) stage_tables.latest = s;
  }
}

void options(int v, int rr_plot, int ar = 1, int trn = 1) {
  OptionCopies& o = filestate.opt;
  o.o19_1 = v;
  o.o16_1 = 50;
  o.o16_2 = 25;
  o.o16_3 = rr_plot;
  o.o12_1 = 1;
  o.o4_1 = 1;
  o.o9_1 = ar;
  o.o3_1 = trn;
}

TEST(SummaryStep, PageOrderAndSwitches) {
  struct Case {
    const char* what;
    int v, rr_plot, ar, nc;
    const char* stop_on;
    std::vector<std::string> pages;
  };
  const std::vector<std::string> rr = {"5/3", "5/4", "5/5", "5/6"};
  const Case cases[] = {
      {"option 19 = 0, no running rbar plots: nothing", 0, 0, 1, 3, "", {}},
      {"option 19 = 2: every page", 2, 0, 1, 3, "",
       {"3/1", "3/2", "spectra", "4/1", "5/3", "5/4", "5/5", "5/6"}},
      {"n on the raw/std page: the spectra page still", 2, 0, 1, 3, "3/1", {"3/1", "spectra"}},
      {"n on raw/std, running rbar plots on: rbar pages", 2, 1, 1, 3, "3/1",
       {"3/1", "spectra", "5/3", "5/4", "5/5", "5/6"}},
      {"option 19 = 3, n on raw/std: no rbar pages", 3, 1, 1, 3, "3/1", {"3/1", "spectra"}},
      {"option 19 = 0 with running rbar plots: those alone", 0, 1, 1, 3, "", rr},
      {"AR off: no res/tob page, no residual rbar page", 2, 0, 0, 3, "",
       {"3/1", "spectra", "4/1", "5/3", "5/4", "5/5"}},
      {"one series: no seg/age page, no rbar page", 2, 0, 1, 1, "", {"3/1", "3/2", "spectra"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    summary_file(c.nc, {4, 4, 4, 4});
    options(c.v, c.rr_plot, c.ar);
    const SummaryRun r = run_summary(c.stop_on, c.pages);
    EXPECT_EQ(r.pages, c.pages);
    // The spectra file whenever the first detrending and the mean are on.
    EXPECT_TRUE(file_exists("site_spectra.txt"));
    if (c.nc == 1 && c.v >= 2) {
      EXPECT_NE(r.screen.find("\n *** no running rbar plotted ***\n *** only 1 series processed ***\n"),
                std::string::npos);
    }
  }
}

TEST(SummaryStep, RunningRbarTablesOfThisFileOnly) {
  test::TempDir dir;
  // Only the raw and detrended stages computed their running rbar, with
  // their own row counts; the titles carry window and overlap.
  summary_file(3, {5, 0, 3, 0});
  options(0, 1, 1, 1);
  SummaryRun r = run_summary("", {"5/3", "5/5"});
  EXPECT_EQ(r.pages, (std::vector<std::string>{"5/3", "5/5"}));
  ASSERT_EQ(r.titles.size(), 2u);
  EXPECT_NE(r.titles[0].find("raw running rbar,   50  25"), std::string::npos) << r.titles[0];
  EXPECT_NE(r.titles[1].find("detrend running rbar,   50  25"), std::string::npos) << r.titles[1];

  // A second data file without running rbar: no page, the note of one
  // segment, and no segment length page.
  summary_file(3, {0, 0, 0, 0});
  options(2, 1, 0, 0);
  r = run_summary("", {"3/1", "spectra"});
  EXPECT_EQ(r.pages, (std::vector<std::string>{"3/1", "spectra"}));
  EXPECT_NE(r.screen.find("\n *** no running rbar plotted ***\n *** number of segments is 1 ***\n"),
            std::string::npos);
}

// ------------------------------------------------------------ a batch run

// The constructed series as a Tucson ring-width file (0.01 mm).
std::string step_file() {
  std::ostringstream s;
  const auto v = step_series();
  for (int decade = 1800; decade <= 2000; decade += 10) {
    std::string line = fixlen("STEP1", 8) + fi(std::max(decade, 1801), 4);
    for (int y = std::max(decade, 1801); y < decade + 10 && y <= 2000; ++y)
      line += fi(static_cast<long long>(std::lround(v[y - 1801] * 100.0f)), 6);
    if (decade == 2000) line += fi(999, 6);
    s << line << "\n";
  }
  return s.str();
}

TEST(SummaryStep, BatchRunOnTheConstructedSeries) {
  test::TempDir dir;
  test::write_file("step.txt", step_file());
  test::write_file("list.txt", "step.txt\n");
  test::write_command_file("step_log.txt", "step.txt", [] {
    icommands(1, 1) = 1;   // Tucson ring widths
    icommands(4, 1) = 6;   // detrending by the horizontal line through the mean
    icommands(12, 1) = 1;  // arithmetic mean
    icommands(17, 1) = 1;
    icommands(20, 1) = 2;  // Nowacki/Abrams, window 10, 25 %, plots on
    icommands(20, 2) = 10;
    icommands(20, 3) = 25;
    icommands(20, 5) = 1;
    commands.mask = "SSSTTCC ";
  });
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);
  {
    test::ScriptedConsole sc("\nlist.txt\nrun\ny\ns\nrelease.ps\nc\n\n\n");
    runstate = RunState{};
    commands.clear();
    try {
      begin_run();
      startup_questions();
      data_file_loop();
    } catch (const ProgramStop& s) {
      EXPECT_TRUE(s.normal) << s.text;
    }
    channels().close_all();
  }
  set_plot_backend(nullptr);

  // The saved page (the pass after plsfnam) lists 1860.
  bool saved = false, listed = false;
  for (const auto& c : rec.calls) {
    if (c.fn == "plsfnam") saved = c.text[0] == "release.ps";
    if (saved && c.fn == "plmtex" && c.text[1] == "Release dates: 1860") listed = true;
  }
  EXPECT_TRUE(listed);

  // The spectra file against the independent computation of the series'
  // spectrum: the std chronology of the one series is the series over its
  // mean (60 years of 1.00, 60 of 2.00, 40 of 2.20 and 40 of 1.10: 1.56),
  // whose power is the series' over 1.56 squared. res and tob (AR off) hold
  // the missing code.
  auto ref = test::read_reference("blackman_tukey_ref.csv").at("step");
  const double scale = 1.0 / (1.56 * 1.56);
  const auto lines = test::read_lines("step_spectra.txt");
  ASSERT_EQ(lines.size(), 68u);
  for (int i = 0; i <= 66; ++i) {
    EXPECT_NEAR(std::stod(lines[i + 1].substr(0, 9)), ref["f"][i], 6e-6) << i;
    EXPECT_NEAR(std::stod(lines[i + 1].substr(9, 14)), ref["S"][i] * scale, 1.1e-5) << i;  // printed to 5 decimals
    EXPECT_EQ(lines[i + 1].substr(23), ff(-9.99, 16, 5) + ff(-9.99, 16, 5)) << i;
  }
}

}  // namespace
}  // namespace tobrik
