// Pages drawn by the real library: the PostScript device into a temporary
// directory, and the null device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "plots/crnplt1.h"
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

}  // namespace
}  // namespace tobrik
