/*
 * Checks the variance stabilization of a chronology, first by calling stabbm, stabit1 and stabit
 * directly and then through a full robsum build. The inputs are synthetic chronologies whose
 * swings are wider in the first quarter. Results are compared with the input by mean and standard
 * deviation over the years with a positive mask or depth, which stabilization has to preserve. The
 * builder test runs the same series without and with the option, so differences in values, limits
 * and report come from that option.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chronology/stabilize.h"
#include "robsum_fixture.h"
#include "series/moments.h"

namespace tobrik {
namespace {

using test::Build;
using test::rel_near;

// Counts just the entries with a positive mask, so a depth array serves as a mask too. The divisor
// is c - 1, so at least two entries must count; with one the spread would be 0/0.
void mean_sd(const float* x, const int* mask, int n, float& m, float& s) {
  double sum = 0, ss = 0;
  int c = 0;
  for (int i = 0; i < n; ++i)
    if (mask[i] > 0) {
      sum += x[i];
      ++c;
    }
  m = static_cast<float>(sum / c);
  for (int i = 0; i < n; ++i)
    if (mask[i] > 0) ss += (x[i] - m) * (x[i] - m);
  s = static_cast<float>(std::sqrt(ss / (c - 1)));
}

// The sine has amplitude 0.3 * 1.8 = 0.54 in the first quarter and 0.3 afterwards, which gives
// stabilization an uneven variance to level. The lowest possible value is 1 - 0.54 - 0.05 = 0.41,
// so the series stays positive.
std::vector<float> chronology(int n) {
  std::vector<float> c(n);
  for (int i = 0; i < n; ++i)
    c[i] = 1.0f + 0.3f * std::sin(0.37f * i) * (1.0f + 0.8f * static_cast<float>(i < n / 4)) + 0.05f * std::cos(2.1f * i);
  return c;
}

// rbar = 0: neff is the depth; a year without depth keeps its value and
// gets neff 0; the stabilized years keep the mean and standard deviation.
TEST(Stabbm, RbarZeroWeightsByDepthAndKeepsMeanAndSpread) {
  const int n = 60;
  auto x = chronology(n);
  std::vector<int> depth(n);
  // Depths cycle through 1 to 9, hence neff 1 at index 0 and 9 at index 8. Index 10 is then
  // emptied.
  for (int i = 0; i < n; ++i) depth[i] = 1 + i % 9;
  depth[10] = 0;
  std::vector<float> out(n, -5.0f), neff(n);
  // A reference period of 0, 0 is replaced by the full span, and the call writes the years used
  // back into r1 and r2.
  int r1 = 0, r2 = 0;
  stabbm(x.data(), depth.data(), 1801, 1860, n, r1, r2, 0.0f, out.data(), neff.data());
  EXPECT_EQ(r1, 1801);
  EXPECT_EQ(r2, 1860);
  EXPECT_EQ(out[10], -5.0f);
  EXPECT_EQ(neff[10], 0.0f);
  EXPECT_EQ(neff[0], 1.0f);
  EXPECT_EQ(neff[8], 9.0f);
  float mx, sx, mo, so;
  mean_sd(x.data(), depth.data(), n, mx, sx);
  mean_sd(out.data(), depth.data(), n, mo, so);
  EXPECT_TRUE(rel_near(mo, mx, 1e-5));
  EXPECT_TRUE(rel_near(so, sx, 1e-5));
  // rbar 0.4, depth 6: neff = 6 / (5 * 0.4 + 1) = 2.
  std::vector<int> six(n, 6);
  // r1 and r2 still hold 1801 and 1860 from the first call, so this one names its reference period
  // explicitly.
  stabbm(x.data(), six.data(), 1801, 1860, n, r1, r2, 0.4f, out.data(), neff.data());
  EXPECT_FLOAT_EQ(neff[3], 2.0f);
}

TEST(Stabbm, EmptyReferencePeriodStops) {
  test::ScriptedConsole sc("\n");
  std::vector<float> x(5, 1.0f), out(5), neff(5);
  std::vector<int> d(5, 2);
  // The end lies one year before the start: 1899 - 1900 + 1 = 0 years.
  int r1 = 1900, r2 = 1899;
  EXPECT_STOPS(stabbm(x.data(), d.data(), 1900, 1904, 5, r1, r2, 0.2f, out.data(), neff.data()), false);
  EXPECT_NE(sc.screen().find(" *** reference period length .le. 0 in sbr stabbm ***"), std::string::npos);
}

// The spline method keeps the mean and standard deviation; with fewer than
// 4 years the spline is not fitted and the chronology stays as it was.
TEST(Stabit1, KeepsMeanAndSpreadAndLeavesAnUnfittedChronologyAlone) {
  const int n = 120;
  auto x = chronology(n);
  // stabit1 overwrites x with the absolute deviations from the mean, so the comparisons below need
  // this copy.
  const auto in = x;
  std::vector<int> mask(n, 1);
  mask[5] = 0;
  std::vector<float> spl(n), out(n, -3.0f);
  // A negative stiffness is a percentage of the series length; the call replaces it with the
  // resulting number of years.
  int stiff = -20;
  ASSERT_TRUE(stabit1(x.data(), spl.data(), out.data(), mask.data(), n, stiff));
  EXPECT_EQ(stiff, 24);  // 20 percent of 120
  EXPECT_EQ(out[5], -3.0f);
  float mi, si, mo, so;
  mean_sd(in.data(), mask.data(), n, mi, si);
  mean_sd(out.data(), mask.data(), n, mo, so);
  EXPECT_TRUE(rel_near(mo, mi, 1e-5));
  EXPECT_TRUE(rel_near(so, si, 1e-4));
  EXPECT_NEAR(x[0], std::fabs(in[0] - mi), 1e-6);

  // out3 starts at 0, so finding the input in it shows that the unfitted path copies the
  // chronology to the output.
  std::vector<float> s3 = {1.2f, 0.8f, 1.1f}, spl3(3), out3(3);
  std::vector<int> m3(3, 1);
  int st = 50;
  EXPECT_FALSE(stabit1(s3.data(), spl3.data(), out3.data(), m3.data(), 3, st));
  EXPECT_EQ(out3, (std::vector<float>{1.2f, 0.8f, 1.1f}));
  for (float v : spl3) EXPECT_TRUE(std::isfinite(v));
}

// Constant chronology: no deviations to smooth (0/0); every value stays the mean.
TEST(Stabit, ConstantSeriesStaysFinite) {
  std::vector<float> x(40, 1.0f), spl(40), out(40);
  std::vector<int> d(40, 5);
  int st = 50;
  stabit(x.data(), spl.data(), out.data(), d.data(), 40, st);
  for (float v : out) EXPECT_EQ(v, 1.0f);
}

// Inside the builder: the raw chronology is never stabilized; the others
// keep their mean and spread; -20 on 300 years uses 60 years.
TEST(Stabilization, InTheBuilder) {
  // The raw kind has the option switched on as well, so its unchanged result comes from the kind
  // and not from a missing option.
  struct Case { char kind; int option; bool changed; } cases[] = {{'n', 1, false}, {'s', 1, true},
                                                                  {'s', -20, true}, {'r', 2, true}};
  for (auto c : cases) {
    std::vector<std::vector<float>> s(4, std::vector<float>(300));
    for (int j = 0; j < 4; ++j) {
      auto ch = chronology(300);
      // Each series is the same curve shifted by 7 years and scaled up by a further 0.1, so the
      // values within a year differ. The gaps set below give depth 1 for the first 40 years, then
      // 2, 3, and 4 from index 120 on.
      for (int t = 0; t < 300; ++t) s[j][t] = ch[(t + 7 * j) % 300] * (1.0f + 0.1f * j);
      if (j > 0)
        for (int t = 0; t < 40 * j; ++t) s[j][t] = missing;  // depth grows with time
    }
    // Copied out because the unstabilized build ends with its block; its destructor clears the
    // shared stores before the second build fills them.
    std::vector<float> crn0, lo0;
    {
      Build plain(1, true, c.kind);
      plain.store(s, 1701);
      plain.run(c.kind);
      crn0 = plain.crn;
      lo0 = plain.lo;
    }
    Build b(1, true, c.kind);
    // Set after the constructor, which clears the options; the 4 below replaces the 3 it stored.
    icommands(13, 1) = c.option;
    icommands(17, 1) = 4;
    b.store(s, 1701);
    b.run(c.kind);
    float m0, s0, m1, s1;
    // Both spreads use the depths of the second build, which fit the first too because the stored
    // series are the same.
    mean_sd(crn0.data(), b.depth.data(), 300, m0, s0);
    mean_sd(b.crn.data(), b.depth.data(), 300, m1, s1);
    EXPECT_TRUE(rel_near(m1, m0, 1e-4)) << c.option;
    EXPECT_TRUE(rel_near(s1, s0, 1e-3)) << c.option;
    bool differs = false;
    for (int i = 0; i < 300; ++i) {
      differs |= b.crn[i] != crn0[i];
      // The limits follow the stabilized chronology.
      EXPECT_NEAR(b.lo[i] - b.crn[i], lo0[i] - crn0[i], 1e-5);
    }
    EXPECT_EQ(differs, c.changed) << c.kind << c.option;
    const auto lines = b.report();
    bool used60 = false, message = false;
    for (const auto& l : lines) {
      // 20 percent of 300 years is 60, so this exact line is expected for the -20 case alone.
      used60 |= l == std::string(24, ' ') + "spline curve fit used:    60  years";
      message |= l.find("stabiliz") != std::string::npos;
    }
    EXPECT_EQ(used60, c.option == -20);
    EXPECT_EQ(message, c.changed);
  }
}

}  // namespace
}  // namespace tobrik
