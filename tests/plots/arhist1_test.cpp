// The pooled autoregression page on the recording backend.
#include <gtest/gtest.h>

#include <cmath>

#include "plots/arhist1.h"
#include "plots/plplib.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

std::vector<PlotRecorder::Call> draw(const float* table, int nobs, const std::string& answers, std::string* screen) {
  PlotRecorder rec;
  set_plot_backend(&rec);
  set_screen_device("null", false);
  {
    test::ScriptedConsole sc(answers);
    arhist1(table, 11, 2, std::string("nc004.rwl") + std::string(51, ' '), nobs, 2);
    if (screen) *screen = sc.screen();
  }
  set_plot_backend(nullptr);
  return rec.calls;
}

TEST(Arhist1, BarsBandsAndTitles) {
  // Order 2: autocorrelations 0.5^k, the model 1, 0.4, 0.2, 0 ...
  float table[44] = {};
  for (int r = 0; r < 11; ++r) {
    table[r] = std::pow(0.5f, static_cast<float>(r));
    table[11 + r] = r == 0 ? 1.0f : (r == 1 ? 0.5f : 0.0f);
    table[33 + r] = r == 0 ? 1.0f : 0.1f;
  }
  table[22] = 1.0f;
  table[23] = 0.4f;
  table[24] = 0.2f;
  std::string screen;
  const auto calls = draw(table, 100, "c\n", &screen);
  std::vector<std::vector<std::string>> labs;
  std::vector<PlotRecorder::Call> fills, lines;
  for (const auto& c : calls) {
    if (c.fn == "pllab") labs.push_back(c.text);
    if (c.fn == "plfill") fills.push_back(c);
    if (c.fn == "plline") lines.push_back(c);
  }
  ASSERT_EQ(labs.size(), 5u);
  EXPECT_EQ(labs[0][2], "nc004.rwl Pooled Autoregression");
  EXPECT_EQ(labs[1][2], "autocorrelations");
  EXPECT_EQ(labs[2][2], " partial autocorrelations");
  EXPECT_EQ(labs[3][0], "lags");
  EXPECT_EQ(labs[4][2], "impulse response function");
  ASSERT_EQ(fills.size(), 44u);
  // Panel 3: lag 0 from 0 to 0.4 at height 1; lag 2 from 1.65 to 2.4 at 0.2; lag 3 flat.
  EXPECT_EQ(fills[22].x, (std::vector<double>{0, 0, 0.4f, 0.4f}));
  EXPECT_EQ(fills[22].y, (std::vector<double>{0, 1, 1, 0}));
  EXPECT_NEAR(fills[24].x[0], 1.65, 1e-6);
  EXPECT_NEAR(fills[24].x[2], 2.4, 1e-6);
  EXPECT_NEAR(fills[24].y[1], 0.2, 1e-6);
  EXPECT_EQ(fills[25].y[1], 0.0);
  // Bands at N = 100: panel 2 constant 0.2; panel 1 from 0.2, widening with
  // every nonzero autocorrelation: lag 2 2 sqrt(1 + 2 * 0.25)/10.
  std::vector<PlotRecorder::Call> bands;
  for (const auto& l : lines)
    if (l.x.size() == 10) bands.push_back(l);
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_NEAR(bands[0].y[0], 0.2, 1e-6);
  EXPECT_NEAR(bands[0].y[1], 2 * std::sqrt(1.5) / 10, 1e-6);
  EXPECT_NEAR(bands[1].y[1], -2 * std::sqrt(1.5) / 10, 1e-6);
  for (double v : bands[2].y) EXPECT_NEAR(v, 0.2, 1e-6);
  for (double v : bands[3].y) EXPECT_NEAR(v, -0.2, 1e-6);
  EXPECT_NE(screen.find("               |             [s]ave   <[c]ontinue>             |"), std::string::npos);
}

TEST(Arhist1, MenuAnswers) {
  float table[44] = {};
  std::string screen;
  // An unknown answer names what was typed; a style option shows the box
  // again without a redraw; "n" returns.
  const auto calls = draw(table, 50, "zz\n0\nn\n", &screen);
  EXPECT_NE(screen.find("\n             Unknown option zz re-enter a valid choise\n"), std::string::npos);
  int inits = 0;
  for (const auto& c : calls) inits += c.fn == "plinit";
  EXPECT_EQ(inits, 2);  // the first pass and the replot
}

}  // namespace
}  // namespace tobrik
