// Pages on a screen as a user meets them, on the demo data: "n" in a page's
// menu holds for the later pages of the data file; a display that cannot be
// opened never ends the run; and on a real (virtual) X server the pages
// open in their window, say how to go on, and give way to the menu when a
// key is pressed in the window.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/program.h"
#include "support/savedpage.h"
#include "support/testutil.h"
#include "support/wholerun.h"
#include "support/xserver.h"

namespace tobrik {
namespace {

namespace fs = std::filesystem;

// The demo data set as the data file of the run.
void demo_data() {
  fs::copy_file(fs::path(TOBRIK_SOURCE_DIR) / "examples" / "demo.rwl", "demo.rwl");
  test::write_file("list.txt", "demo.rwl\n");
}

// Interactive start-up, then the menu answers, the run, and the answers of
// the pages; every later question takes <ret>.
std::string script(const std::string& menu, const std::string& pages) {
  return "\nlist.txt\nT\nn\n" + menu + "\n\n\n" + pages + std::string(2000, '\n');
}

// Option 12: the biweight mean with bootstrap limits and their band pages.
const std::string bands = "12\n2\ny\ny";

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

int band_pages(const PlotRecorder& rec) {
  int n = 0;
  for (const auto* c : rec.named("pllab"))
    if (c->text[2].find("ring width bootstrap") != std::string::npos) ++n;
  return n;
}

// "n" in a band page's menu holds for the later band pages of the data file,
// the regional curve's band among them (option 4 = -2, no pith offset file),
// which stands between the raw band and the std band and takes the same
// switch; the band files are written all the same. Answers: the raw band's
// menu, the spline question asked after it, then with the regional curve
// the offset file (0 = none) and the rcs band's menu when it is drawn.
TEST(NoMorePlots, HoldsForTheLaterBandPages) {
  const std::string rcs = "4\n-2\nn\n";
  struct Case {
    std::string menu;  // before the bands: "" or the regional curve
    const char* pages;
    int drawn;  // band pages drawn: raw, (rcs,) std, res, tob
  };
  for (const Case& c : {Case{"", "c\n", 4}, Case{"", "n\n", 1}, Case{rcs, "c\n\n0\nc\n", 5},
                        Case{rcs, "n\n\n0\n", 1}, Case{rcs, "c\n\n0\nn\n", 2}}) {
    SCOPED_TRACE(c.menu + c.pages);
    test::TempDir d;
    demo_data();
    const test::WholeRun r = test::run_whole(script(c.menu + bands, c.pages));
    ASSERT_TRUE(r.normal) << r.stop;
    EXPECT_EQ(band_pages(r.rec), c.drawn);
    EXPECT_EQ(count(r.screen, " change the spline? y/<n>"), 1);
    EXPECT_EQ(count(r.screen, " file name (/ to exit, 0 = none)"), c.menu.empty() ? 0 : 1);
    for (const char* kind : {"raw", "std", "res", "tob"})
      EXPECT_TRUE(fs::exists(std::string("demo.rwl_") + kind + "_95%cl.txt")) << kind;
    EXPECT_EQ(fs::exists("demo.rwl_rcs_95%cl.txt"), !c.menu.empty());
  }
}

// The run's own outputs, whole: the chronology listing and the year table.
void expect_outputs(const std::string& screen) {
  EXPECT_NE(screen.find("THIS IS THE END"), std::string::npos);
  for (const char* f : {"demo.rwl_crns.txt", "demo.rwl_tabs.txt", "demo.rwl_std_95%cl.txt"})
    EXPECT_GT(fs::exists(f) ? fs::file_size(f) : 0u, 1000u) << f;
}

// DISPLAY names a display that does not answer (a stale ssh -X session):
// one "***" line, the stand-in note, and a whole run with every file.
TEST(ScreenPlainOnly, DeadDisplayNeverEndsTheRun) {
  test::TempDir d;
  demo_data();
  const test::DisplayFor display(":65123");  // no server listens there
  const auto r = test::run_program(script(bands + "\n19\n3", ""), 120);
  EXPECT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  EXPECT_EQ(count(r.screen, " *** plotting library error: "), 1);
  EXPECT_NE(r.screen.find(" *** plotting library error: Can't open display; no pages on the screen from here on\n"
                          "\n note: no display is available"),
            std::string::npos);
  EXPECT_EQ(r.screen.find("plot window"), std::string::npos);
  expect_outputs(r.screen);
}

// Presses <Enter> in every plot window, a few times a second, until stopped.
class KeyPresser {
 public:
  explicit KeyPresser(const std::string& display)
      : thread_([this, display] {
          const std::string cmd =
              "DISPLAY=" + display + " xdotool search --name PLplot key --window %@ Return >/dev/null 2>&1";
          while (!stop_) {
            (void)std::system(cmd.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
        }) {}
  ~KeyPresser() {
    stop_ = true;
    thread_.join();
  }
 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Several pages on a real X server (Xvfb): each opens in its window with
// one console line on how to go on, waits there for <Enter>, then the menu
// follows; a saved page lands on disk as a whole page turned upright; the run ends normally
// with its files. Needs Xvfb and xdotool (scripts/install-deps).
TEST(ScreenPlainOnly, PagesOnARealXServer) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    TOBRIK_CANNOT_RUN("Xvfb or xdotool is not installed (scripts/install-deps installs them)");
  const test::VirtualX x;
  if (x.display().empty()) TOBRIK_CANNOT_RUN("no X server could be started");
  test::TempDir d;
  demo_data();
  const test::DisplayFor display(x.display());
  test::ProgramResult r;
  {
    const KeyPresser keys(x.display());
    r = test::run_program(script(bands + "\n19\n3", "s\nraw_band.ps\nc\n"), 180);
  }
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  EXPECT_EQ(r.screen.find(" *** plotting library error"), std::string::npos);
  EXPECT_EQ(r.screen.find("note: no display"), std::string::npos);
  const std::string window = "\n the page is in the plot window: press <Enter> there for the plot options menu\n";
  const int windows = count(r.screen, window);
  EXPECT_GE(windows, 5);  // four bands and the summary pages
  // Every menu but the one after the save follows a window line of its own.
  const std::string prompt = "enter option number > ";
  int menus = 0, after_window = 0;
  for (std::size_t from = 0, at; (at = r.screen.find(prompt, from)) != std::string::npos; from = at + 1) {
    ++menus;
    const std::size_t w = r.screen.find(window, from);
    if (w != std::string::npos && w < at) ++after_window;
  }
  EXPECT_EQ(menus, windows + 1);
  EXPECT_EQ(after_window, windows);
  ASSERT_TRUE(fs::exists("raw_band.ps"));
  EXPECT_EQ(test::saved_page_faults(test::read_file("raw_band.ps")), std::vector<std::string>{});
  expect_outputs(r.screen);
}

}  // namespace
}  // namespace tobrik
