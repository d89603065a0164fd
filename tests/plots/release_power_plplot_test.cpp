// The release page and the spectra page drawn by the real library into
// PostScript files of a temporary directory.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "analysis/release.h"
#include "include/blocks.h"
#include "plots/plplib.h"
#include "plots/plt6.h"
#include "support/savedpage.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

TEST(RealLibrary, SavedReleasePageListsItsRelease) {
  test::TempDir dir;
  set_screen_device("null", false);
  // 1801-2000: 1.00 mm to 1860, 2.00 to 1920, 2.20 to 1960, 1.10 after.
  std::vector<float> x(maxlen), m(maxlen), se(maxlen), g(maxlen);
  for (int y = 1801; y <= 2000; ++y) x[y - 1801] = y <= 1860 ? 1.00f : y <= 1920 ? 2.00f : y <= 1960 ? 2.20f : 1.10f;
  icommands(20, 1) = 2;
  int iyr = 1801, n = 200, iplot = 1;
  test::ScriptedConsole sc("s\nrelease.ps\nc\n");
  nowacki(x.data(), "STEP1   ", iyr, n, 10, 25, 0, 'N', m.data(), se.data(), g.data(), iplot);
  const std::string ps = test::read_file("release.ps");
  EXPECT_EQ(test::saved_page_faults(ps), std::vector<std::string>{});
  EXPECT_NE(ps.find("Release dates: 1860"), std::string::npos);
  EXPECT_NE(ps.find("STEP1 running mean growth series"), std::string::npos);
}

TEST(RealLibrary, SpectraPageSavesBothFiles) {
  test::TempDir dir;
  set_screen_device("null", false);
  constexpr int nf = 6;
  std::vector<float> tab(nf * 4);
  for (int j = 0; j < nf; ++j) {
    tab[j] = 0.1f * static_cast<float>(j);
    tab[nf + j] = 1.0f / static_cast<float>(j + 1);
    tab[2 * nf + j] = missing;
    tab[3 * nf + j] = missing;
  }
  for (int logf : {1, 0}) {
    test::ScriptedConsole sc("r\ns\nc\n");
    plt6(nf, 4, nf, tab.data(), logf, "STD", "RES", "TOB", "s_PowerSpectra.ps", "s_PowerSpectra.txt");
    const std::string ps = test::read_file("s_PowerSpectra.ps");
    EXPECT_EQ(test::saved_page_faults(ps), std::vector<std::string>{}) << logf;
    EXPECT_NE(ps.find("Spectral Power of Chronologies"), std::string::npos) << logf;
    EXPECT_EQ(test::read_lines("s_PowerSpectra.txt").size(), 2u + nf) << logf;
  }
}

}  // namespace
}  // namespace tobrik
