// Pages drawn by the real library: the PostScript device into a temporary
// directory, and the null device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "include/blocks.h"
#include "plots/crnplt1.h"
#include "plots/crnplt3.h"
#include "plots/plplib.h"
#include "support/testutil.h"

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
