// Power spectra: ftfreq against an independent computation in R, the cases
// of short and degenerate series, the spectra file and its name, and sfreq
// with chronologies that were not built.
#include "analysis/blackman_tukey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "include/blocks.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "analysis/fixture.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_reference;
using test::RefTable;

struct Spectrum {
  int ierr = 0;
  float ave = 0;
  std::vector<float> c, f, s;
};

Spectrum spectrum(std::vector<float> x) {
  const int n = static_cast<int>(x.size()), m = n / 3;
  Spectrum r;
  r.c.resize(m + 1);
  r.f.resize(m + 1);
  r.s.resize(m + 1);
  ftfreq(x.data(), n, m, 1.0f, r.ave, r.c.data(), r.f.data(), r.s.data(), r.ierr);
  return r;
}

TEST(Ftfreq, AgreesWithTheIndependentComputation) {
  const RefTable ref = read_reference("blackman_tukey_ref.csv");
  ASSERT_EQ(ref.size(), 5u);
  for (const auto& [name, kinds] : ref) {
    SCOPED_TRACE(name);
    std::vector<float> x(kinds.at("x").begin(), kinds.at("x").end());
    const Spectrum sp = spectrum(x);
    ASSERT_EQ(sp.ierr, 0);
    const auto& f = kinds.at("f");
    const auto& s = kinds.at("S");
    ASSERT_EQ(sp.s.size(), s.size());
    double smax = 0;
    for (double v : s) smax = std::max(smax, std::fabs(v));
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_TRUE(test::rel_near(sp.f[i], f[i], 1e-6)) << i;
      // Autocovariances are single precision: a few 1e-6 of the largest power.
      EXPECT_NEAR(sp.s[i], s[i], 2e-5 * smax) << i;
    }
  }
}

TEST(Ftfreq, ShortAndDegenerateSeries) {
  // n = 9 and n = 10 both give m = 3: four frequencies 0, 1/6, 1/3, 1/2.
  for (int n : {9, 10}) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = 1.0f + 0.1f * static_cast<float>((i * 7) % 5);
    const Spectrum sp = spectrum(x);
    ASSERT_EQ(sp.ierr, 0);
    ASSERT_EQ(sp.f.size(), 4u);
    EXPECT_FLOAT_EQ(sp.f[1], 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(sp.f[3], 0.5f);
  }
  // Too short: the error code and nothing else.
  struct Case {
    int n, m;
  };
  for (const Case c : {Case{8, 2}, Case{3, 3}, Case{10, 10}}) {
    std::vector<float> x(c.n, 1.0f), cc(c.m + 1, -5.0f), f(c.m + 1, -5.0f), s(c.m + 1, -5.0f);
    float ave = -5.0f;
    int ierr = 0;
    ftfreq(x.data(), c.n, c.m, 1.0f, ave, cc.data(), f.data(), s.data(), ierr);
    EXPECT_EQ(ierr, ftfreq_too_short) << c.n << " " << c.m;
    EXPECT_EQ(s[0], -5.0f);
  }
  // A constant series: every autocovariance and power is 0.
  const Spectrum flat = spectrum(std::vector<float>(30, 1.25f));
  for (float v : flat.s) EXPECT_EQ(v, 0.0f);
  // White noise of variance v: the power is near v / pi at every frequency.
  std::mt19937 g(99);
  std::normal_distribution<double> d(0.0, 0.5);
  std::vector<float> noise(3000);
  for (auto& v : noise) v = static_cast<float>(1.0 + d(g));
  const Spectrum white = spectrum(noise);
  double mean_s = 0;
  for (float v : white.s) mean_s += v;
  mean_s /= static_cast<double>(white.s.size());
  EXPECT_NEAR(mean_s, white.c[0] / 3.1415927, 0.02 * white.c[0] / 3.1415927);
}

TEST(Sfreq, FileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"oak.txt", "oak_spectra.txt"},
      {"oak", "oak_spectra.txt"},
      {"co021.rwl", "co021.rwl_spectra.txt"},
      {"my oak.txt   ", "myoak_spectra.txt"},
      {"oak.TXT", "oak.TXT_spectra.txt"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(spectra_file_name(fixlen(in, 60)), out) << in;
}

// Fills crn columns 5..7 over n rows: std from the values, res and tob as
// given or the missing code.
void fill_crn(const std::vector<float>& std_values, bool ar) {
  const int n = static_cast<int>(std_values.size());
  for (int k = 1; k <= n; ++k) {
    tsi2.crn(k, 5) = std_values[k - 1];
    tsi2.crn(k, 6) = ar ? 1.0f + 0.5f * (std_values[k - 1] - 1.0f) : missing;
    tsi2.crn(k, 7) = ar ? std_values[k - 1] : missing;
  }
}

TEST(Sfreq, BothTablesWithArOffAndTooShort) {
  const RefTable ref = read_reference("blackman_tukey_ref.csv");
  // The constructed step series (200 years, m = 66): every power positive.
  const auto& sx = ref.at("step").at("x");
  const auto& ws = ref.at("step").at("S");
  std::vector<float> step(sx.begin(), sx.end());
  const auto& wx = ref.at("wavy").at("x");
  std::vector<float> wavy(wx.begin(), wx.end());
  test::TempDir dir;
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);

  // AR off: res and tob hold the missing code in the file and in the saved
  // table, and are not drawn; the std spectrum is the reference.
  fill_crn(step, false);
  {
    test::ScriptedConsole sc("s\nc\n");
    sfreq(maxlen, tsi2.column(1), 200, 3, 5, 2, fixlen("oak.txt", 60), logunits.lufile);
  }
  const auto lines = test::read_lines("oak_spectra.txt");
  ASSERT_EQ(lines.size(), 68u);  // heading and m + 1 = 67 lines
  EXPECT_EQ(lines[0], " FREQUENCY   POWER_STD_CRN   POWER_RES_CRN   POWER_TOB_CRN");
  // Fields of 9, 14, 16 and 16 columns; values within the last decimal.
  for (int i = 0; i <= 66; ++i) {
    const std::string& l = lines[i + 1];
    ASSERT_EQ(l.size(), 55u) << i;
    EXPECT_EQ(l.substr(0, 9), ff(i / 132.0, 9, 5)) << i;
    EXPECT_NEAR(std::stod(l.substr(9, 14)), ws[i], 1.1e-5) << i;
    EXPECT_EQ(l.substr(23), ff(-9.99, 16, 5) + ff(-9.99, 16, 5)) << i;
  }
  const auto table = test::read_lines("oak_PowerSpectra.txt");
  ASSERT_EQ(table.size(), 69u);
  EXPECT_EQ(table[0], " Power Spectra Estimates for STD RES and TOB Chronologies");
  EXPECT_EQ(table[1], "Freq\tSTD\tRES\tTOB");
  // Log powers (every std value is positive) in at least 8 columns with 6
  // decimals: -0.5 and below take 9, never asterisks.
  bool wide = false;
  for (int i = 0; i <= 66; ++i) {
    std::vector<std::string> f;
    std::stringstream st(table[i + 2]);
    for (std::string x; std::getline(st, x, '\t');) f.push_back(x);
    ASSERT_EQ(f.size(), 4u) << i;
    EXPECT_EQ(f[0], ff(i / 132.0, 8, 6));
    EXPECT_GE(f[1].size(), 8u);
    EXPECT_EQ(f[1].find('*'), std::string::npos);
    EXPECT_EQ(f[1].substr(f[1].find('.') + 1).size(), 6u);
    EXPECT_NEAR(std::stod(f[1]), std::log10(ws[i]), 2e-6 + 1e-5 * std::fabs(std::log10(ws[i])));
    wide |= f[1].size() > 8;
    EXPECT_EQ(f[2], "-9.990000");
    EXPECT_EQ(f[3], "-9.990000");
  }
  EXPECT_TRUE(wide);
  // One curve drawn (the std), log axes, no NaN anywhere.
  int lines_drawn = 0;
  for (const auto& c : rec.calls) {
    if (c.fn == "plline") ++lines_drawn;
    for (double v : c.y) EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(lines_drawn, 2);  // the screen pass and the saved pass
  ASSERT_FALSE(rec.named("plenv").empty());
  EXPECT_EQ(rec.named("plenv")[0]->num[5], 20);

  // All three built, a power below 0 (wavy): linear axes, three curves.
  rec.calls.clear();
  fill_crn(wavy, true);
  {
    test::ScriptedConsole sc("x\n");
    sfreq(maxlen, tsi2.column(1), 40, 3, 5, 3, fixlen("oak", 60), logunits.lufile);
  }
  ASSERT_EQ(rec.named("plenv").size(), 1u);
  EXPECT_EQ(rec.named("plenv")[0]->num[5], 0);
  EXPECT_EQ(rec.named("pllab")[0]->text[1], "Power");
  EXPECT_EQ(rec.named("plline").size(), 3u);
  EXPECT_EQ(test::read_lines("oak_spectra.txt").size(), 15u);

  // Fewer than 9 years: a console line, the heading alone, no page.
  rec.calls.clear();
  fill_crn(std::vector<float>(wavy.begin(), wavy.begin() + 8), true);
  test::ScriptedConsole sc("");
  sfreq(maxlen, tsi2.column(1), 8, 3, 5, 3, fixlen("oak", 60), logunits.lufile);
  EXPECT_EQ(sc.lines(), (std::vector<std::string>{"", " *** no power spectra: chronologies shorter than 9 years ***"}));
  EXPECT_EQ(test::read_lines("oak_spectra.txt"),
            (std::vector<std::string>{" FREQUENCY   POWER_STD_CRN   POWER_RES_CRN   POWER_TOB_CRN"}));
  EXPECT_TRUE(rec.calls.empty());
  set_plot_backend(nullptr);
}

}  // namespace
}  // namespace tobrik

namespace tobrik {
namespace {

TEST(SfreqRealData, Co021SpectraFile) {
  TOBRIK_NEED_RWL(dir, "co021.rwl");
  test::TempDir tmp;
  ASSERT_TRUE(test::read_tucson(dir + "/co021.rwl"));
  const int n = tsi1.itab(tsi1.nc + 1, ily) - tsi1.itab(tsi1.nc + 1, ify) + 1;
  ASSERT_EQ(n, 788);
  // The plain mean of the series present stands for the std chronology.
  for (int r = 1; r <= n; ++r) {
    double s = 0;
    int c = 0;
    for (int j = 1; j <= tsi1.nc; ++j)
      if (tsi1.x(r, j) != missing) {
        s += tsi1.x(r, j);
        ++c;
      }
    tsi2.crn(r, 5) = c ? static_cast<float>(s / c) : 1.0f;
    tsi2.crn(r, 6) = tsi2.crn(r, 7) = missing;
  }
  sfreq(maxlen, tsi2.column(1), n, 3, 5, 0, fixlen("co021.rwl", 60), logunits.lufile);
  const auto lines = test::read_lines("co021.rwl_spectra.txt");
  ASSERT_EQ(lines.size(), 264u);  // heading and 263 frequencies
  for (int i = 0; i <= 262; ++i) EXPECT_EQ(lines[i + 1].substr(0, 9), ff(i / 524.0, 9, 5)) << i;
  for (const auto& l : lines) EXPECT_EQ(l.find_first_of("*n"), std::string::npos) << l;
}

}  // namespace
}  // namespace tobrik
