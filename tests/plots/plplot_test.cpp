// Pages drawn by the real library: the PostScript device into a temporary
// directory, and the null device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>
#include <thread>

#include "include/blocks.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "plots/crnplt1.h"
#include "plots/crnplt3.h"
#include "plots/plplib.h"
#include "support/savedpage.h"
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
  EXPECT_EQ(test::saved_page_faults(ps), std::vector<std::string>{});
  EXPECT_NE(ps.find("siteA.txt raw chronology"), std::string::npos);
  EXPECT_NE(ps.find("(samples \\(z2\\)) show"), std::string::npos);  // PostScript escapes parentheses
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "chron.ps");  // no file left beside it
}

// Turning a page upright: the bounding box turns (a point (x, y) of the
// portrait letter sheet, 612 points wide, stands at (y, 612 - x)), the
// library's page transformation moves from ahead of the pages into every
// page after the turn, and the rest stays byte for byte; once only, and
// only a page of the library's making.
TEST(RealLibrary, TurningUprightLeavesThePageWhole) {
  test::TempDir dir;
  const std::string header = "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 40 21 592 718\n%%Title: x\n%%EndComments\n";
  const std::string page = "/PSSave save def\n@SetPlot\n\n%%Page: 1 1\nbop\n0 0 M 10 10 D S\neop\n%%Page: 2 2\nbop\neop\n"
                           "%%Trailer\n%%Pages: 2\n@end\n%%EOF\n";
  test::write_file("a.ps", header + page);
  EXPECT_TRUE(turn_upright("a.ps"));
  const std::string turned = test::read_file("a.ps");
  EXPECT_TRUE(turn_upright("a.ps"));
  EXPECT_EQ(test::read_file("a.ps"), turned);
  const std::string turn = "@Upright { 0 612 translate -90 rotate } if @SetPlot\n";
  const std::string turned_header = "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 21 20 718 572\n%%Title: x\n%%EndComments\n";
  const std::string turned_page = "/PSSave save def\n\n%%Page: 1 1\nbop\n" + turn + "0 0 M 10 10 D S\neop\n%%Page: 2 2\nbop\n" +
                                  turn + "eop\n%%Trailer\n%%Pages: 2\n@end\n%%EOF\n";
  ASSERT_EQ(turned.rfind(turned_header, 0), 0u) << turned;
  ASSERT_GE(turned.size(), turned_header.size() + turned_page.size());
  EXPECT_EQ(turned.substr(turned.size() - turned_page.size()), turned_page) << turned;
  const std::string prolog = turned.substr(turned_header.size(), turned.size() - turned_header.size() - turned_page.size());
  EXPECT_NE(prolog.find("/@Upright true def"), std::string::npos) << prolog;
  EXPECT_NE(prolog.find("setpagedevice"), std::string::npos) << prolog;
  EXPECT_EQ(test::saved_page_faults(turned), std::vector<std::string>{});

  // Not pages of the library's making: left as they are.
  const std::vector<std::pair<const char*, std::string>> others = {
      {"text.ps", "not a page\n%%EndComments\n"},
      {"nobox.ps", "%!PS-Adobe-2.0\n%%Title: x\n%%EndComments\n" + page},
      {"atend.ps", "%!PS-Adobe-2.0\n%%BoundingBox: (atend)\n%%EndComments\n" + page},
      {"turned.ps", "%!PS-Adobe-2.0\n%%BoundingBox: 40 21 592 718\n%%Orientation: Landscape\n%%EndComments\n" + page},
      {"noset.ps", header + "%%Page: 1 1\nbop\neop\n%%EOF\n"},
      {"nobop.ps", header + "@SetPlot\n%%Page: 1 1\n0 0 M\neop\n%%EOF\n"},
  };
  for (const auto& [name, text] : others) {
    test::write_file(name, text);
    EXPECT_FALSE(turn_upright(name)) << name;
    EXPECT_EQ(test::read_file(name), text) << name;
  }
  EXPECT_FALSE(turn_upright("missing.ps"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
            1 + static_cast<long>(others.size()));  // no file left beside them
}

// A saved page as ghostscript renders it, plainly and cropped to its
// bounding box: a landscape image with a frame round the page and a box
// filled in the page's upper left; most of the ink stands in the image's
// upper left quarter (a page on its side or upside down puts it elsewhere).
// Needs ghostscript (scripts/install-deps).
TEST(RealLibrary, SavedPageRendersUprightInGhostscript) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0)
    TOBRIK_CANNOT_RUN("ghostscript is not installed (scripts/install-deps installs it)");
  test::TempDir dir;
  set_screen_device("null", false);
  ASSERT_TRUE(plot_pass("psc", "box.ps", [] {
    PlotBackend& p = plib();
    p.scol0(0, 255, 255, 255);
    p.scol0(15, 0, 0, 0);
    p.init();
    p.adv(0);
    p.col0(15);
    p.vpor(0.02, 0.98, 0.02, 0.98);
    p.wind(0, 1, 0, 1);
    p.line(std::vector<double>{0, 1, 1, 0, 0}, std::vector<double>{0, 0, 1, 1, 0});
    p.vpor(0.05, 0.35, 0.6, 0.95);
    p.wind(0, 1, 0, 1);
    p.fill(std::vector<double>{0, 1, 1, 0}, std::vector<double>{0, 0, 1, 1});
    p.end();
  }));
  for (const char* crop : {"", "-dEPSCrop"}) {
    SCOPED_TRACE(crop);
    const std::string cmd = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pgmraw -r20 ") + crop +
                            " -sOutputFile=box.pgm box.ps >gs.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << test::read_file("gs.txt");
    // The grey image: "P5", comment lines, "width height", "255", then a
    // byte a pixel, row by row from the top.
    const std::string pgm = test::read_file("box.pgm");
    std::istringstream head(pgm);
    std::string line;
    int w = 0, h = 0, max = 0;
    ASSERT_TRUE(std::getline(head, line) && line == "P5") << pgm.substr(0, 20);
    while (std::getline(head, line) && line.rfind('#', 0) == 0) {
    }
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &w, &h), 2) << line;
    ASSERT_TRUE(std::getline(head, line) && std::sscanf(line.c_str(), "%d", &max) == 1 && max == 255) << line;
    const std::size_t at = static_cast<std::size_t>(head.tellg());
    ASSERT_EQ(pgm.size(), at + static_cast<std::size_t>(w) * h);
    EXPECT_GT(w, h);
    int ink[2][2] = {{0, 0}, {0, 0}};  // [lower half][right half]
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (static_cast<unsigned char>(pgm[at + static_cast<std::size_t>(y) * w + x]) < 128) ++ink[2 * y >= h][2 * x >= w];
    EXPECT_GT(ink[0][0], 2 * std::max({ink[0][1], ink[1][0], ink[1][1]}))
        << ink[0][0] << ' ' << ink[0][1] << ' ' << ink[1][0] << ' ' << ink[1][1];
  }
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

// The display goes away while a page is in its window (its X server ends
// once the window exists): the console says that the display was lost,
// once, in place of the X library's own line on standard error, and the run
// goes on with the null device. Needs Xvfb and xdotool (scripts/install-deps).
TEST(RealLibrary, DisplayLostWhileAPageIsUp) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    TOBRIK_CANNOT_RUN("Xvfb or xdotool is not installed (scripts/install-deps installs them)");
  test::VirtualX x;
  if (x.display().empty()) TOBRIK_CANNOT_RUN("no X server could be started");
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
  // The server may end while the window is still being made, before the
  // run has heard that it is open: the loss is named all the same.
  const std::string lost =
      "\n *** plotting library error: the display was lost; no pages on the screen from here on\n"
      "\n note: no display is available";
  const std::size_t at = screen.find(lost);
  ASSERT_NE(at, std::string::npos) << screen;
  const std::string window = "\n the page is in the plot window: press <Enter> there for the plot options menu\n";
  if (screen.find(window) != std::string::npos) {
    EXPECT_EQ(screen.find(window) + window.size(), at) << screen;
  }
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
