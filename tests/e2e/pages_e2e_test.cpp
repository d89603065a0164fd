// The plot pages as a user meets them inside whole runs on published data,
// with every plot switch on. Each scenario (one test per scenario) runs
// in-process through the recording backend, whose calls must carry finite
// numbers that stay inside each panel's window (no spline or missing codes
// drawn as data), and as the built program with scripted answers under a
// time limit, which must write what the run in-process writes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "tlimits.h"
#include "plots/plplib.h"
#include "support/program.h"
#include "support/savedpage.h"
#include "support/testutil.h"
#include "support/wholerun.h"

namespace tobrik {
namespace {

namespace fs = std::filesystem;
using Call = PlotRecorder::Call;

// One whole run: a data file, the menu answers (option number, then its
// questions), and the answers given to the pages before every later
// question is answered with <ret>.
struct Scenario {
  const char* name;
  const char* data;
  const char* menu;
  const char* pages;
  const char* saved;  // a PostScript file the page answers save, or ""
};

std::string script(const Scenario& s) {
  const bool two = std::string(s.data).find(' ') != std::string::npos;
  return std::string("\nlist.txt\nT\nn\n") + (two ? "\n" : "") + s.menu + "\n\n\n" + s.pages + std::string(4000, '\n');
}

// What is wrong with the recorded calls: a number that is not finite, a
// window stretched to a code (the missing code -9.99, the spline codes
// -9998/-9999), or a code drawn inside its window. A code below the window
// is the documented drop to the lower frame of a year without a value.
std::vector<std::string> faults(const PlotRecorder& rec) {
  std::vector<std::string> out;
  double ylo = 0;
  std::string title;
  auto bad = [&](const Call& c, const std::string& what) {
    if (out.size() < 20) out.push_back(c.fn + " [" + title + "] " + what);
  };
  auto is_code = [](double a) {
    return a == double(missing) || a == double(spline_short) || a == double(spline_notpd);
  };
  for (const Call& c : rec.calls) {
    for (double v : c.num)
      if (!std::isfinite(v)) bad(c, "non-finite argument");
    if (c.fn == "pllab" && c.text.size() > 2) title = c.text[2] + "|" + c.text[1];
    if (c.fn == "plwind" || c.fn == "plenv") {
      ylo = std::min(c.num[2], c.num[3]);
      if (std::fabs(c.num[2]) >= 9998.0 || std::fabs(c.num[3]) >= 9998.0) {
        std::ostringstream m;
        m << "window y " << c.num[2] << " .. " << c.num[3];
        bad(c, m.str());
      }
      continue;
    }
    for (const auto* v : {&c.x, &c.y, &c.y2})
      for (double a : *v) {
        if (!std::isfinite(a)) {
          bad(c, "non-finite coordinate");
          break;
        }
        if (v != &c.x && is_code(a) && a >= ylo) {
          std::ostringstream m;
          m << "code " << a << " inside the window";
          bad(c, m.str());
          break;
        }
      }
  }
  return out;
}

struct InProcess {
  std::string screen;
  bool normal = false;
  std::string stop;
  std::vector<std::string> faults;
  int pages = 0;
};

InProcess run_in_process(const Scenario& s) {
  const test::WholeRun w = test::run_whole(script(s));
  InProcess r;
  r.screen = w.screen;
  r.normal = w.normal;
  r.stop = w.stop;
  r.faults = faults(w.rec);
  r.pages = static_cast<int>(w.rec.named("plinit").size());
  return r;
}

// Every plot switch: in-fill (2), transform (3), curve pages (4,3)/(5,3),
// AR outliers (9), pooled AR (10), bootstrap bands (12), running rbar (16),
// summary pages (19 = 3), release pages (20).
#define ALL_SWITCHES "2\n-9\ny\n3\n1\ny\n4\n-6\n\ny\n5\n-4\n30\ny\n9\n2\n\ny\n10\n\ny\n12\n2\ny\ny\n16\n50\n25\ny\n19\n3\n"
const Scenario scenarios[] = {
    {"viet001 rcs truncated", "viet001.rwl", "4\n-2\ny\n7\n2", "0\nc\ny\n3\nc\ny\n12\nc\nn\nc\nn\n", ""},
    {"viet001 rcs truncated 2", "viet001.rwl", "4\n-2\ny\n7\n2", "0\nc\ny\n2\nc\ny\n-6\n\nc\nn\nc\nn\n", ""},

    {"nc004 all switches, save, style, 99, unknown", "nc004.rwl", ALL_SWITCHES "20\n3\ny\n20\n50\n1",
     "s\nnc004_p1.ps\n4\n3\n14\n2100\n0\n99\nzz\n\n", "nc004_p1.ps"},
    {"co021 interactive refits", "co021.rwl", "4\n-6\n\ny\n7\n2",
     "c\ny\n-5\n3\nc\ny\n7\nc\ny\n-12\nc\ny\n3\nc\ny\n-3\n21\nc\ny\n-6\n\nc\ny\n12\nc\ny\n1\nc\nn\ny\nc\nn\nn\n", ""},
    {"co021 interactive second pass", "co021.rwl", "4\n-6\n\ny\n5\n-4\n30\ny\n7\n3",
     "c\ny\n-4\n-50\nc\nn\nn\nc\ny\n8\nc\nn\ny\nn\n", ""},
    {"ca533 common period", "ca533.rwl", "14\n1459\n1960\n19\n2\n9\n2\n\ny\n12\n2\ny\ny\n16\n50\n25\ny",
     "s\nca533_p.ps\nc\nr\n4\n3\nc\nk\nn\ne\n1.5\nn\n", "ca533_p.ps"},
    {"nm580 before 1 CE", "nm580.rwl", ALL_SWITCHES "20\n2\ny\n20\n50",
     "c\n14\n2100\n15\n-1000\n0\nc\n", ""},
    {"viet001 rcs", "viet001.rwl", "2\n-9\ny\n4\n-2\ny\n5\n-6\n\ny\n7\n2\n12\n2\ny\ny\n19\n3\n20\n1\ny", "", ""},
    {"wwr adaptive power", "wwr.rwl", "2\n-9\ny\n3\n4\ny\n9\n3\n1\ny\n10\n3\ny\n11\n-1\n19\n1\n16\n30\n10\ny", "", ""},
    {"cana209 gaps", "cana209.rwl", "2\n-9\ny\n3\n2\ny\n7\n1\n12\n-50\n19\n3\n20\n1\ny", "", ""},
    {"wa082 hypersine", "wa082.rwl", "3\n3\ny\n4\n-5\n5\ny\n12\n1\ny\ny\n19\n3\n20\n2\ny\n10\n100", "", ""},
    {"ca533 short common period, short rbar windows", "ca533.rwl", "14\n1950\n1960\n19\n2\n16\n10\n9\ny", "", ""},
    {"nc004 spectra page saved", "nc004.rwl", "19\n3", "\n\n\n\n\n\n\n\n\n\ns\nr\nc\n", "nc004.rwl_PowerSpectra.ps"},
    {"nm580 then nc004, same commands", "nm580.rwl nc004.rwl", ALL_SWITCHES "20\n3\ny\n20\n50\n1", "", ""},
    // A LOWESS window of 3 leaves every index at 1: constant chronologies,
    // flat spectra.
    {"nc004 constant chronologies", "nc004.rwl", "4\n-4\n3\nn\n19\n2", "", ""},
};

// The scenario's data files (names separated by blanks).
std::vector<std::string> data_names(const Scenario& s) {
  std::istringstream in(s.data);
  std::vector<std::string> v;
  for (std::string one; in >> one;) v.push_back(one);
  return v;
}

// Copies the scenario's data files from `dir` and lists them.
void data_files(const std::string& dir, const Scenario& s) {
  std::string list;
  for (const auto& one : data_names(s)) {
    fs::copy_file(fs::path(dir) / one, one);
    list += one + "\n";
  }
  test::write_file("list.txt", list);
}

// The check itself: a drop below the window passes; a window stretched to
// the code, a spline code and a NaN do not.
TEST(PagesInWholeRuns, TheCheckSeesCodesAndNaN) {
  const std::vector<double> x = {1, 2, 3};
  PlotRecorder ok, stretched, nan;
  ok.wind(0, 4, 0, 2);
  ok.line(x, std::vector<double>{1, double(missing), 1});
  EXPECT_TRUE(faults(ok).empty());
  stretched.wind(0, 4, -10, 2);
  stretched.line(x, std::vector<double>{1, double(missing), 1});
  stretched.wind(0, 4, -9999, 2);
  EXPECT_EQ(faults(stretched).size(), 2u);
  nan.wind(0, 4, 0, std::nan(""));
  nan.line(x, std::vector<double>{1, std::nan(""), 1});
  EXPECT_EQ(faults(nan).size(), 2u);
}

// "nm580 then nc004, same commands" gives "nm580_then_nc004__same_commands".
std::string scenario_name(const ::testing::TestParamInfo<Scenario>& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

// One in-process run of the scenario in the current directory: a normal
// end, pages drawn and every recorded call sound.
InProcess checked_run_in_process(const Scenario& s) {
  const InProcess r = run_in_process(s);
  EXPECT_TRUE(r.normal) << r.stop;
  EXPECT_NE(r.screen.find("THIS IS THE END"), std::string::npos);
  EXPECT_GT(r.pages, 0);
  for (const auto& f : r.faults) ADD_FAILURE() << f;
  return r;
}

// "" when a and b are equal; else the first line where they differ.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
    if (ea && eb) return a == b ? "" : "the last line end";
    if (ea != eb || la != lb) return "line " + std::to_string(n) + ": \"" + la + "\" against \"" + lb + "\"";
  }
}

class PagesInWholeRuns : public ::testing::TestWithParam<Scenario> {};

TEST_P(PagesInWholeRuns, InProcessThroughTheRecorder) {
  TOBRIK_NEED_RWL(dir, data_names(GetParam()));
  test::TempDir d;
  data_files(dir, GetParam());
  checked_run_in_process(GetParam());
}

// The built program on the same answers ends normally within the time limit
// and writes what the run in-process writes: the same console (the stop
// text printed at the end besides), the same files byte for byte, and the
// saved page as a PostScript file. Plain build only: the sanitizers check
// the same scenarios in-process above.
class PagesInWholeRunsPlainOnly : public ::testing::TestWithParam<Scenario> {};

TEST_P(PagesInWholeRunsPlainOnly, TheBuiltProgramWritesWhatTheRunInProcessWrites) {
  const Scenario& s = GetParam();
  TOBRIK_NEED_RWL(dir, data_names(s));
  InProcess in;
  std::map<std::string, std::string> want;
  {
    test::TempDir d;
    data_files(dir, s);
    in = checked_run_in_process(s);
    want = test::files_here();
  }
  test::TempDir d;
  data_files(dir, s);
  const auto r = test::run_program(script(s), 60);
  fs::remove("stdin.txt");
  const std::string tail = r.screen.substr(r.screen.size() > 1500 ? r.screen.size() - 1500 : 0);
  EXPECT_EQ(r.status, 0) << tail;
  const bool blank_stop = in.stop.find_first_not_of(' ') == std::string::npos;
  EXPECT_EQ(first_difference(r.screen, in.screen + (blank_stop ? "" : in.stop + "\n")), "");
  const auto got = test::files_here();
  for (const auto& [name, text] : want) {
    const auto it = got.find(name);
    if (it == got.end()) ADD_FAILURE() << name << " not written";
    else EXPECT_TRUE(it->second == text) << name << " differs";
  }
  for (const auto& [name, text] : got)
    if (!want.count(name) && name != s.saved) ADD_FAILURE() << name << " written only by the built program";
  if (*s.saved) {
    ASSERT_TRUE(got.count(s.saved)) << s.saved << " not saved";
    EXPECT_EQ(test::saved_page_faults(got.at(s.saved)), std::vector<std::string>{}) << s.saved;
  }
  // Each data file has its report and chronologies.
  for (const auto& f : data_names(s))
    for (const char* suffix : {"_out.txt", "_crns.txt"}) {
      const auto it = got.find(f + suffix);
      EXPECT_TRUE(it != got.end() && !it->second.empty()) << f << suffix << " missing or empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PagesInWholeRuns, ::testing::ValuesIn(scenarios), scenario_name);
INSTANTIATE_TEST_SUITE_P(Scenarios, PagesInWholeRunsPlainOnly, ::testing::ValuesIn(scenarios), scenario_name);

}  // namespace
}  // namespace tobrik
