// Damaged series files fed to the readers in-process: every call either
// reads or reports ("***" on the console, a fatal error stopping through a
// ProgramStop with a blank text after RETURN); nothing crashes and the store
// never holds NaN or infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "series/cru.h"
#include "series/store.h"
#include "series/tucson.h"
#include "support/testutil.h"
#include "robust/mutate.h"

namespace tobrik {
namespace {

using test::Mutator;
using test::ScriptedConsole;
using test::TempDir;

std::vector<float> work_(maxlen);
std::vector<int> mask_(maxlen);

struct Outcome {
  bool stopped = false;
  bool normal = false;
  std::string stop_text;
  std::string screen;
};

// Reads `text` as a data file of type skind through trread and checks the
// invariants; `what` names the mutant in failure messages.
Outcome read_damaged(const std::string& text, const char* skind, const std::string& what) {
  test::write_file("d.dat", text);
  commands.skind = skind;
  commands.batchmode = "n";
  icommands(3, 1) = 0;
  icommands(17, 1) = 2;
  channels().open(logunits.ludata, "d.dat", OpenStatus::old);
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  Outcome o;
  {
    ScriptedConsole sc("\n\n\n\n");
    std::string site(8, ' '), title(85, ' ');
    float maxmean = 0;
    int ngaps = 0;
    try {
      trread(tsi1, work_.data(), mask_.data(), site, maxlen, maxser, title, maxmean, stats, ngaps);
    } catch (const ProgramStop& s) {
      o.stopped = true;
      o.normal = s.normal;
      o.stop_text = s.text;
    }
    o.screen = sc.screen();
  }
  channels().close(logunits.ludata);
  channels().close(logunits.luout);
  if (o.stopped) {
    EXPECT_FALSE(o.normal) << what;
    const bool documented = o.screen.find("***") != std::string::npos ||
                            o.stop_text.find("sbr trrw:  over 25 text lines") != std::string::npos;
    EXPECT_TRUE(documented) << what << "\n" << o.screen;
    return o;
  }
  // Read: every stored value finite, every span consistent.
  EXPECT_GE(tsi1.nc, 1) << what;
  for (int k = 1; k <= tsi1.nc; ++k) {
    const long n = static_cast<long>(tsi1.itab(k, ily)) - tsi1.itab(k, ify) + 1;
    EXPECT_GE(n, 0) << what << " series " << k;
    EXPECT_LE(n, maxlen) << what << " series " << k;
    const float* c = tsi1.column(k);
    for (long i = 0; i < std::min<long>(n, maxlen); ++i)
      if (!std::isfinite(c[i])) {
        ADD_FAILURE() << what << ": series " << k << " value " << i << " is " << c[i];
        break;
      }
  }
  for (int r = 1; r <= 8; ++r)
    for (int j = 1; j <= 7; ++j)
      EXPECT_FALSE(std::isnan(stats(r, j))) << what << " stats " << r << "," << j;
  return o;
}

// `count` mutants of `base`, seeds seed0, seed0 + 1, ...
void mutate_and_read(const std::string& base, const char* skind, std::uint32_t seed0, int count,
                     const std::string& label) {
  for (int i = 0; i < count; ++i) {
    Mutator m(seed0 + static_cast<std::uint32_t>(i));
    auto lines = test::split_lines(base);
    const std::string what = label + " seed " + std::to_string(seed0 + i) + " " + m.damage(lines);
    read_damaged(test::join_lines(lines), skind, what);
    if (::testing::Test::HasFailure()) return;  // one reported mutant is enough
  }
}

// A few series written by the writers themselves, for the index, CRU and
// compact layouts.
std::string written(const char* mode) {
  const int u = logunits.lutmp;
  channels().open(u, "w.dat", OpenStatus::fresh);
  std::array<std::string, 3> hdr;
  std::string title(85, ' ');
  // The CRU header holds years of four columns: its set stays above -1000.
  const int firsts[3] = {1850, std::string(mode) == "cr" ? -905 : -1005, 1003};
  for (int s = 0; s < 3; ++s) {
    std::vector<float> v(37);
    std::vector<int> d(37), iw(37);
    for (int i = 0; i < 37; ++i) {
      v[i] = 0.5f + 0.03f * static_cast<float>((i * 7 + s) % 41);
      d[i] = 1 + i % 5;
    }
    std::string name = "SER" + std::to_string(s) + "ABCD";
    int first = firsts[s], n = 37, pos = 0;
    if (std::string(mode) == "cd")
      datw(name, v.data(), iw.data(), n, first, u, "XYZ", maxlen);
    else
      trrw(name, first, n, v.data(), d.data(), pos, u, 0, mode, title, "XYZ", maxlen, hdr);
  }
  channels().close(u, true);
  return test::read_file("w.dat");
}

// Every published file, damaged 25 ways each; the seeds follow the list.
TEST(Robustness, RealTucsonFilesDamaged) {
  const std::vector<std::string> files = {"ca533.rwl", "cana209.rwl", "cana326_error.rwl",
                                          "co021.rwl", "nc004.rwl",   "nm580.rwl",
                                          "viet001.rwl", "wa082.rwl", "wwr.rwl"};
  TOBRIK_NEED_RWL(dir, files);
  TempDir tmp;
  std::uint32_t seed = 1000;
  for (const auto& f : files) {
    mutate_and_read(test::read_file(dir + "/" + f), "mr", seed, 25, f);
    seed += 100;
  }
}

TEST(Robustness, GeneratedTucsonFilesDamaged) {
  TempDir tmp;
  const std::string gen = std::string(TOBRIK_SOURCE_DIR) + "/scripts/gen-rwl";
  const std::string cmds[] = {
      "python3 " + gen + " g1.rwl --series 12 --span 300 --spread 0.5 --seed 3 --title GEN",
      "python3 " + gen + " g2.rwl --series 6 --span 120 --first -1060 --spread 0.3 --seed 5",
  };
  std::uint32_t seed = 5000;
  for (int i = 0; i < 2; ++i) {
    if (std::system((cmds[i] + " >/dev/null 2>&1").c_str()) != 0)
      TOBRIK_CANNOT_RUN("scripts/gen-rwl did not run (python3 missing?)");
    mutate_and_read(test::read_file("g" + std::to_string(i + 1) + ".rwl"), "mr", seed, 60, "gen" + std::to_string(i + 1));
    seed += 100;
  }
}

TEST(Robustness, IndexCruAndCompactFilesDamaged) {
  TempDir tmp;
  const struct {
    const char* write_mode;
    const char* skind;
  } kinds[] = {{"iw", "ir"}, {"cr", "cr"}, {"cd", "cd"}};
  std::uint32_t seed = 7000;
  for (const auto& k : kinds) {
    const std::string base = written(k.write_mode);
    // The undamaged file reads whole.
    const Outcome o = read_damaged(base, k.skind, std::string(k.skind) + " undamaged");
    EXPECT_FALSE(o.stopped) << k.skind << o.screen;
    EXPECT_EQ(tsi1.nc, 3) << k.skind;
    mutate_and_read(base, k.skind, seed, 80, k.skind);
    seed += 1000;
  }
}

TEST(Robustness, SelfDescribingSeriesDamaged) {
  TempDir tmp;
  // "#" in column 80 opens the group; the count record has the count in
  // columns 3-10, the first year in 13-20 and the format in 23-30.
  std::string base = fixlen("TREE01  self-describing series", 79) + "#\n" + "n " + fi(30, 8) + "  " +
                     fi(1901, 8) + "  (10f8.3)\n";
  for (int r = 0; r < 3; ++r) {
    std::string l;
    for (int i = 0; i < 10; ++i) l += ff(0.5 + 0.1 * ((r * 10 + i) % 7), 8, 3);
    base += l + "\n";
  }
  base += base;  // two series
  // The undamaged file reads both series whole.
  const Outcome o = read_damaged(base, "mr", "datar undamaged");
  ASSERT_FALSE(o.stopped) << o.screen;
  ASSERT_EQ(tsi1.nc, 2);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(tsi1.ident(k), "TREE01  ");
    EXPECT_EQ(tsi1.itab(k, ify), 1901);
    EXPECT_EQ(tsi1.itab(k, ily), 1930);
    EXPECT_NEAR(tsi1.x(30, k), 0.5 + 0.1 * (29 % 7), 1e-6);
  }
  mutate_and_read(base, "mr", 9000, 120, "datar");
}

// Values that no float holds: the readers refuse them instead of storing
// infinity.
TEST(Robustness, CruValueBeyondSinglePrecisionIsAnError) {
  TempDir tmp;
  std::string text = "SITE0119011902\n";
  text += "SITE01 190" + std::string("9990  0") + "9e99  1" + " 100  1" + "\n";
  const Outcome o = read_damaged(text, "cr", "cru 9e99");
  EXPECT_TRUE(o.stopped);
  EXPECT_NE(o.screen.find(" *** error reading tree-ring data in uea cru data format: series SITE01"),
            std::string::npos)
      << o.screen;
}

}  // namespace
}  // namespace tobrik
