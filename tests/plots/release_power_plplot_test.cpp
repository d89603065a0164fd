// The release page and the spectra page drawn by the real library into
// PostScript files of a temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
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

// What reaches standard error while `draw` runs (the null device draws in
// this process).
template <class F>
std::string standard_error_of(F draw) {
  std::fflush(stderr);
  std::FILE* to = std::tmpfile();
  const int kept = dup(2);
  dup2(fileno(to), 2);
  draw();
  std::fflush(stderr);
  dup2(kept, 2);
  close(kept);
  std::string text;
  std::rewind(to);
  for (int c; (c = std::fgetc(to)) != EOF;) text += static_cast<char>(c);
  std::fclose(to);
  return text;
}

// No page hands the library an empty range: a flat spectrum (a constant
// chronology has power 0 at every frequency, drawn on linear axes), and a
// window and a frame of equal limits in any axis, draw without a word from
// the library, on the screen and into a saved page.
TEST(RealLibrary, AnEmptyRangeGetsARangeOfItsOwn) {
  test::TempDir dir;
  set_screen_device("null", false);
  constexpr int nf = 6;
  std::vector<float> tab(nf * 4, 0.0f);
  for (int j = 0; j < nf; ++j) tab[j] = 0.1f * static_cast<float>(j);
  const std::string spectra = standard_error_of([&] {
    test::ScriptedConsole sc("r\ns\nc\n");
    plt6(nf, 4, nf, tab.data(), 0, "STD", "RES", "TOB", "flat.ps", "flat.txt");
  });
  EXPECT_EQ(spectra, "");
  EXPECT_EQ(test::saved_page_faults(test::read_file("flat.ps")), std::vector<std::string>{});
  for (const char* device : {"null", "psc"}) {
    const std::string said = standard_error_of([&] {
      plot_pass(device, std::string(device) == "psc" ? "equal.ps" : "", [] {
        PlotBackend& pl = plib();
        pl.init();
        pl.env(1.0, 1.0, 0.0, 0.0, 0, 0);
        pl.adv(0);
        pl.vpor(0.1, 0.9, 0.1, 0.9);
        pl.wind(1900.0, 1900.0, 1.0e30, 1.0e30);
        pl.axes(1900.0, 1.0e30, "abinst", 0, 0, "abinstv", 0, 0);
        pl.end();
      });
    });
    EXPECT_EQ(said, "") << device;
  }
}

}  // namespace
}  // namespace tobrik
