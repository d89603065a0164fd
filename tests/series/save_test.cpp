// Saving the series of a stage in the seven formats.
#include <gtest/gtest.h>

#include <vector>

#include "blocks.h"
#include "platform/fields.h"
#include "series/save.h"
#include "series/text.h"
#include "series/store.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;
using test::TempDir;

std::vector<float> work_(maxlen);
std::vector<int> iwork_(maxlen), sel_(maxser);

struct Series {
  std::string ident;
  int first;
  std::vector<float> v;
  int save = 1;
};

// Puts the series into the store in calendar rows (as after alignment).
void fill_store(const std::vector<Series>& ss) {
  tsi1.clear();
  int lo = 99999, hi = -99999;
  for (const auto& s : ss) {
    lo = std::min(lo, s.first);
    hi = std::max(hi, s.first + static_cast<int>(s.v.size()) - 1);
  }
  tsi1.nc = static_cast<int>(ss.size());
  for (int k = 1; k <= tsi1.nc; ++k) {
    const Series& s = ss[k - 1];
    tsi1.ident(k) = fixlen(s.ident, 8);
    tsi1.itab(k, ify) = s.first;
    tsi1.itab(k, ily) = s.first + static_cast<int>(s.v.size()) - 1;
    tsi1.itab(k, ics) = s.save;
    for (std::size_t i = 0; i < s.v.size(); ++i) tsi1.x(s.first - lo + 1 + static_cast<int>(i), k) = s.v[i];
  }
  tsi1.itab(tsi1.nc + 1, ify) = lo;
  tsi1.itab(tsi1.nc + 1, ily) = hi;
}

std::vector<std::string> save(int format, const char* tag = "raw") {
  icommands(18, 1) = format;
  EXPECT_TRUE(channels().open(logunits.lufile, "s.txt", OpenStatus::fresh));
  sis(tsi1.xs, work_.data(), tsi1.nc, tsi1.itabs, tsi1.idents.data(), iwork_.data(), sel_.data(),
      std::string(85, ' '), maxlen, maxser, tag);
  channels().close(logunits.lufile);
  return test::read_lines("s.txt");
}

TEST(SaveColumns, SpanHeadingAndMissingValues) {
  TempDir dir;
  std::vector<float> a(51), b(71);
  for (int i = 0; i < 51; ++i) a[i] = 0.01f * static_cast<float>(i);
  for (int i = 0; i < 71; ++i) b[i] = 12.34567f;
  a[3] = -9.99f;
  fill_store({{"AB12C", 1900, a}, {"LONGID01", 1920, b}, {"NOTSAVED", 1800, {1.0f}, 0}});
  // The span runs over the saved series only: 1900..1990, 91 records.
  const auto l5 = save(5);
  ASSERT_EQ(l5.size(), 92u);
  EXPECT_EQ(l5[0], "  year AB12C    LONGID01");
  EXPECT_EQ(l5[1], "  1900   0.0000    .    ");  // 1900: a has 0; b has no value yet
  EXPECT_EQ(l5[4], "  1903    .        .    ");
  EXPECT_EQ(l5[21], "  1920   0.2000  12.3457");
  EXPECT_EQ(l5[91], "  1990    .      12.3457");
  for (const auto& l : l5) EXPECT_EQ(l.size(), 24u);  // 6 + 9k characters

  const auto l6 = save(6);
  EXPECT_EQ(l6[0], " year\tAB12C   \tLONGID01");
  EXPECT_EQ(l6[4], "  1903\t -9.9900\t -9.9900");
  const auto l7 = save(7);
  EXPECT_EQ(l7[0], " year,AB12C   ,LONGID01");
  EXPECT_EQ(l7[91], "  1990, -9.9900, 12.3457");
  for (const auto& l : l7) EXPECT_EQ(l.size(), l == l7[0] ? 23u : 24u);
}

TEST(SaveColumns, WideValuesAndEmptySelection) {
  TempDir dir;
  fill_store({{"W", 2000, {1234.5f, -12.34567f, 0.00015f, -0.00004f}}});
  const auto l = save(7);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[1], "  2000,********");     // 1234.5000 needs 9 characters
  EXPECT_EQ(l[2], "  2001,-12.3457");
  // 0.00015f x 10^4 = 1.50000007... (exact binary value, Python decimal).
  EXPECT_EQ(l[3], "  2002,  0.0002");
  EXPECT_EQ(l[4], "  2003,  0.0000");     // a negative that rounds to 0 has no sign
  fill_store({{"W", 2000, {1.0f}, 0}});
  EXPECT_TRUE(save(6).empty());
}

// The column writer formats its fields on a fast path; the general F field
// writer of the fields module is the slow, obvious version.
TEST(SaveColumns, FieldsEqualTheGeneralFWriter) {
  TempDir dir;
  std::vector<float> v;
  unsigned s = 12345;
  for (int i = 0; i < 4000; ++i) {
    s = s * 1103515245u + 12345u;
    const float mag = static_cast<float>((s >> 8) % 2000000) / 997.0f;
    v.push_back(((s >> 3) & 1) ? -mag / static_cast<float>(1 + i % 400) : mag);
  }
  for (float h : {0.00005f, 0.00015f, -0.00025f, 999.99995f, -99.99995f, 0.0f, -0.0f}) v.push_back(h);
  fill_store({{"F", 1, v}});
  const auto l = save(7);
  ASSERT_EQ(l.size(), v.size() + 1);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(l[i + 1].substr(7), ff(v[i], 8, 4)) << v[i];
}

TEST(SaveColumns, ThousandSeriesFitMoreAreRefused) {
  TempDir dir;
  std::vector<Series> ss(1001, Series{"S", 1900, {1.0f, 2.0f}, 0});
  for (int i = 0; i < 10; ++i) ss[i].save = 1;
  fill_store(ss);
  {
    ScriptedConsole sc("");
    EXPECT_TRUE(save(6).empty());
    EXPECT_EQ(sc.screen(), "\n *** too many series to store in column mode ***\n");
  }
  ss.pop_back();
  for (auto& s : ss) s.save = 1;
  fill_store(ss);
  const auto l = save(6);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].size(), 9006u);
  EXPECT_EQ(l[2].substr(l[2].size() - 9), "\t  2.0000");
}

TEST(SaveTucson, FormatsOneToFourRecords) {
  TempDir dir;
  fill_store({{"RES01", 1905, {1.2f, -0.3f, missing, 0.75f}}, {"SKIP", 1900, {1.0f}, 0}});
  // Format 1: the values as stored, -9.99 as -9990.
  EXPECT_EQ(save(1), (std::vector<std::string>{
                         "RES01   1905  1200  -300 -9990   750 -9999"}));
  // Format 2: negative and missing values as 0, depth 1, a filler line after.
  const std::string fill = "9990  0";
  std::string l2 = "RES01 1905";
  for (int p = 1; p <= 5; ++p) l2 += fill;
  l2 += "1200  1   0  1   0  1 750  1" + fill + "  res";
  EXPECT_EQ(save(2, "res"), (std::vector<std::string>{l2}));
  // Format 3: the CRU header record before the same lines.
  EXPECT_EQ(save(3, "res"), (std::vector<std::string>{"RES01 19051908", l2}));
  // Format 4: compact, the values as stored (B = 99.9, k = 4, z = 2).
  std::string h = fi(4, 8) + "=n" + fi(1905, 8) + "=i RES01";
  h.resize(68, ' ');
  EXPECT_EQ(save(4), (std::vector<std::string>{h + " -2(20f4.0)~ raw", " 120 -30-999  75"}));
}

// What is written in a format that is also read comes back as written: the
// same series, years and values, in every save format that has a reader.
// Regressions: CRU output with years at -1000 or earlier (5-column header
// years) stopped the CRU reader or, for -1200..30, read as -120..0; index
// lines of a name whose sixth character is "-" read the "-" as the year's
// sign (1739 came back as -1739).
TEST(SaveTucson, RoundTripsThroughTheReaders) {
  TempDir dir;
  auto ramp = [](int n, float base) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = base + 0.0137f * static_cast<float>(i % 11);
    return v;
  };
  const std::vector<Series> ss = {
      {"ALPHA01", -7, ramp(37, 0.5f)},
      {"BETA", 1995, ramp(12, 1.25f)},
      {"ABC12-1", 1739, ramp(40, 0.8f)},    // index and CRU name "ABC12-"
      {"XYZ99-A", 1743, ramp(5, 0.9f)},     // one index line
      {"ABCDEFG-", 1234, ramp(30, 0.7f)},   // ring-width name with "-" in column 8
      {"OLD", -1200, ramp(1231, 0.6f)},     // CRU header "-1200   30"
      {"DEEP", -2345, ramp(25, 1.1f)},      // layouts B and C
  };
  struct Case {
    int format;
    const char* skind;
    double scale;  // CRU input reads the index lines' thousandths as hundredths
    double tol;    // half the last unit written (thousandths, times the scale; compact
                   // 10^-k with k = 5), plus single-precision rounding of the value
    int name_w;    // name characters the format keeps
  };
  const Case cases[] = {{1, "mr", 1, 0.0005 + 1e-6, 8}, {2, "ir", 1, 0.0005 + 1e-6, 6},
                        {3, "cr", 10, 0.005 + 1e-5, 6}, {4, "cd", 1, 0.000005 + 1e-6, 8}};
  for (const Case& c : cases) [&] {  // an ASSERT ends one case only
    SCOPED_TRACE(c.format);
    fill_store(ss);
    auto lines = save(c.format);
    std::string content;
    for (const auto& l : lines) content += l + "\n";
    test::write_file("back.txt", content);
    commands.skind = c.skind;
    commands.batchmode = "n";
    icommands(3, 1) = 0;
    icommands(17, 1) = 1;
    ASSERT_TRUE(channels().open(logunits.ludata, "back.txt", OpenStatus::old));
    ASSERT_TRUE(channels().open(logunits.luout, "out.txt", OpenStatus::fresh));
    ScriptedConsole sc("");
    std::string site(8, ' '), title(85, ' ');
    float mm;
    int ng;
    trread(tsi1, work_.data(), iwork_.data(), site, maxlen, maxser, title, mm, stats, ng);
    channels().close_all();
    EXPECT_EQ(sc.screen().find("***"), std::string::npos) << sc.screen();
    ASSERT_EQ(tsi1.nc, static_cast<int>(ss.size()));
    EXPECT_EQ(tsi1.itab(tsi1.nc + 1, ify), -2345);
    EXPECT_EQ(tsi1.itab(tsi1.nc + 1, ily), 2006);
    for (int k = 1; k <= tsi1.nc; ++k) {
      const Series& s = ss[static_cast<std::size_t>(k - 1)];
      SCOPED_TRACE(s.ident);
      EXPECT_EQ(tsi1.ident(k), fixlen(s.ident.substr(0, static_cast<std::size_t>(c.name_w)), 8));
      EXPECT_EQ(tsi1.itab(k, ify), s.first);
      if (tsi1.itab(k, ily) != s.first + static_cast<int>(s.v.size()) - 1) {
        ADD_FAILURE() << "last year " << tsi1.itab(k, ily);
        continue;
      }
      for (std::size_t i = 0; i < s.v.size(); ++i)
        EXPECT_NEAR(tsi1.x(static_cast<int>(i) + 1, k), c.scale * s.v[i], c.tol) << i;
    }
  }();
}

}  // namespace
}  // namespace tobrik
