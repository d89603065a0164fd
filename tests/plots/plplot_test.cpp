// Pages drawn by the real library: the PostScript device into a temporary
// directory, and the null device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "include/blocks.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "plots/crnplt1.h"
#include "plots/crnplt3.h"
#include "plots/plplib.h"
#include "support/testutil.h"
#include "support/xserver.h"

namespace tobrik {
namespace {

void chronology_page(const std::string& answers, std::string* screen = nullptr) {
  const int n = 120;
  std::vector<float> raw(n), smooth(n, 1.0f);
  std::vector<int> depth(n, 12);
  for (int i = 0; i < n; ++i) raw[i] = 1.0f + 0.3f * static_cast<float>((i * 7) % 11) / 11.0f;
  std::vector<float> coef(7, 0.0f);
  int iplot = 2, method = 0;
  test::ScriptedConsole sc(answers);
  crnplt1(raw, smooth, {}, raw, smooth, {}, depth, n, 1871, 1, "siteA.txt", " raw chronology",
          " std chronology", "years", "indices (y)", "years", "indices (z)", 3, ' ', iplot, 5000,
          coef, method);
  if (screen) *screen = sc.screen();
}

TEST(RealLibrary, SavedPageIsPostScriptWithItsTitle) {
  test::TempDir dir;
  set_screen_device("null", false);
  chronology_page("s\nchron.ps\nc\n");
  ASSERT_TRUE(std::filesystem::exists("chron.ps"));
  const std::string ps = test::read_file("chron.ps");
  EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
  EXPECT_NE(ps.find("siteA.txt raw chronology"), std::string::npos);
  EXPECT_NE(ps.find("(samples \\(z2\\)) show"), std::string::npos);  // PostScript escapes parentheses
  // The page is drawn turned onto a portrait sheet (a bounding box taller
  // than wide); the orientation comment among the header comments tells
  // viewers to turn it upright.
  const std::size_t header_end = ps.find("%%EndComments");
  ASSERT_NE(header_end, std::string::npos);
  const std::size_t orient = ps.find("\n%%Orientation: Landscape\n");
  EXPECT_LT(orient, header_end);
  int llx = 0, lly = 0, urx = 0, ury = 0;
  ASSERT_EQ(std::sscanf(ps.c_str() + ps.find("%%BoundingBox:"), "%%%%BoundingBox: %d %d %d %d", &llx, &lly, &urx, &ury), 4);
  EXPECT_GT(ury - lly, urx - llx);
  EXPECT_EQ(ps.find("%%Orientation:", orient + 2), std::string::npos);  // once
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "chron.ps");  // no file left beside it
}

// Marking a saved page: once, only a PostScript page, the rest byte for
// byte as it was.
TEST(RealLibrary, LandscapeMarkLeavesThePageWhole) {
  test::TempDir dir;
  const std::string body = "%%Page: 1 1\nbop\n0 0 M 10 10 D S\n%%EOF\n";
  test::write_file("a.ps", "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 40 21 592 718\n%%Title: x\n%%EndComments\n" + body);
  EXPECT_TRUE(mark_landscape("a.ps"));
  EXPECT_TRUE(mark_landscape("a.ps"));
  EXPECT_EQ(test::read_file("a.ps"), "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 40 21 592 718\n%%Orientation: Landscape\n"
                                     "%%Title: x\n%%EndComments\n" + body);
  test::write_file("b.txt", "not a page\n%%EndComments\n");
  EXPECT_FALSE(mark_landscape("b.txt"));
  EXPECT_EQ(test::read_file("b.txt"), "not a page\n%%EndComments\n");
  EXPECT_FALSE(mark_landscape("missing.ps"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// A display that cannot be opened: the library gives up inside the drawing
// process, and this process carries on with one "***" line and the null
// device.
TEST(RealLibrary, DeadDisplayDoesNotEndTheRun) {
  test::TempDir dir;
  std::string screen, again;
  {
    const test::DisplayFor display(":65123");  // no server listens there
    set_screen_device("xwin", false);
    chronology_page("c\n", &screen);
    chronology_page("c\n", &again);
  }
  EXPECT_NE(screen.find("\n *** plotting library error: Can't open display; no pages on the screen from here on\n"
                        "\n note: no display is available"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("plot window"), std::string::npos);  // no window, so no word of one
  EXPECT_EQ(again.find(" *** "), std::string::npos);
  EXPECT_EQ(screen_device(), "null");
  set_screen_device("null", false);
}

// The display goes away while a page is in its window (its X server ends):
// the console says that the display was lost, once, in place of the X
// library's own line on standard error, and the run goes on with the null
// device. Needs Xvfb and xdotool (scripts/install-deps).
TEST(RealLibrary, DisplayLostWhileAPageIsUp) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0) {
    if (test::under_ci()) GTEST_FAIL() << "Xvfb or xdotool is not installed under CI";
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs them)";
  }
  test::VirtualX x;
  if (x.display().empty()) {
    if (test::under_ci()) GTEST_FAIL() << "no X server could be started under CI";
    GTEST_SKIP() << "no X server could be started";
  }
  test::TempDir dir;
  std::string screen, again;
  {
    const test::DisplayFor display(x.display());
    set_screen_device("xwin", false);
    // The server ends once the page's window is there.
    std::thread end_server([&x] {
      (void)std::system(("DISPLAY=" + x.display() +
                         " timeout 60 xdotool search --sync --name PLplot >/dev/null 2>&1").c_str());
      x.stop();
    });
    // What the drawing process writes on standard error goes to a file.
    std::fflush(stderr);
    const int kept = ::dup(2);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::close(err);
    chronology_page("c\n", &screen);
    ::dup2(kept, 2);
    ::close(kept);
    end_server.join();
    chronology_page("c\n", &again);
  }
  EXPECT_NE(screen.find("\n the page is in the plot window: press <Enter> there for the plot options menu\n"
                        "\n *** plotting library error: the display was lost; no pages on the screen from here on\n"
                        "\n note: no display is available"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find(" *** "), screen.rfind(" *** "));  // once
  EXPECT_EQ(test::read_file("stderr.txt"), "");
  EXPECT_EQ(again.find(" *** "), std::string::npos);
  EXPECT_EQ(screen_device(), "null");
  set_screen_device("null", false);
}

// A library that ends the drawing process through exit() (as the X
// library does when its display goes away) runs the process's exit
// handlers there; a record the run had written but not yet flushed must
// still reach its file once.
TEST(RealLibrary, DrawingProcessEndedByExitWritesNoRecordTwice) {
  test::TempDir dir;
  constexpr int unit = 77;
  ASSERT_TRUE(channels().open(unit, "report.txt", OpenStatus::fresh));
  channels().write(unit, "a record of the run");
  set_screen_device("null", false);
  con().set_streams(nullptr, &std::cerr);
  plot_pass("psc", "page.ps", [] { std::exit(0); });
  con().set_streams(nullptr, nullptr);
  channels().close(unit, true);
  EXPECT_EQ(test::read_file("report.txt"), "a record of the run\n");
}

TEST(RealLibrary, NullDevicePagesComplete) {
  test::TempDir dir;
  set_screen_device("null", false);
  std::string screen;
  chronology_page("0\n99\nc\n", &screen);
  EXPECT_NE(screen.find("enter option number > "), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RealLibrary, AllSeriesPageOfAFullStoreInReasonableTime) {
  test::TempDir dir;
  set_screen_device("null", false);
  tsi1.clear();
  commands.clear();
  tsi1.nc = maxser;
  for (int i = 1; i <= maxser; ++i) {
    tsi1.itab(i, ify) = 1;
    tsi1.itab(i, ily) = maxlen;
    float* col = tsi1.column(i);
    for (int r = 0; r < maxlen; ++r) col[r] = 1.0f + 0.001f * static_cast<float>((r * 13 + i) % 500);
  }
  tsi1.itab(maxser + 1, ify) = 1;
  tsi1.itab(maxser + 1, ily) = maxlen;
  tsi1.tsmean[0] = missing;
  const auto t0 = std::chrono::steady_clock::now();
  {
    test::ScriptedConsole sc("c\n");
    crnplt3("tree ring measurements", "years", "measurements (y)", 1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(seconds, 30.0);  // generous: sanitizer builds are slow
  tsi1.clear();
}

// A library error ends the run in the orderly way: channels closed and a
// "***" line on the console, exit status 1.
TEST(RealLibraryDeathTest, LibraryErrorBecomesOrderlyStop) {
  test::TempDir dir;
  EXPECT_EXIT(
      {
        std::freopen("/dev/null", "r", stdin);  // the library's own prompt gets no answer
        con().set_streams(nullptr, &std::cerr);
        plib().sdev("psc");
        plib().sfnam("nodir/page.ps");
        plib().init();
      },
      ::testing::ExitedWithCode(1), "\\*\\*\\* plotting library error");
}

}  // namespace
}  // namespace tobrik
