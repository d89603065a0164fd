// The confidence bands of the chronology stages on small constructed Tucson
// files, through whole passes of the data-file loop: years without limits
// take no part in the limit splines, and a limit of 0 is a limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks.h"
#include "platform/fields.h"
#include "support/cmdfile_util.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_lines;
using test::TempDir;
using test::write_file;

// One Tucson series in 0.01 mm from `first`, ended by 999.
std::string tucson(const std::string& id, int first, const std::vector<int>& v) {
  std::string s, line;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const int y = first + static_cast<int>(i);
    if (i == 0 || y % 10 == 0) {
      if (!line.empty()) s += line + "\n";
      line = fixlen(id, 8) + fi(y, 4);
    }
    line += fi(v[i], 6);
  }
  return s + line + fi(999, 6) + "\n";
}

// A batch pass over base.txt with limits on and no detrending; the band
// files are read back by the caller.
void run_band(const std::string& base, int mean) {
  const std::string data = base + ".txt";
  write_file("list.txt", data + "\n");
  test::write_command_file(base + "_log.txt", data, [&] {
    icommands(1, 1) = 1;  // Tucson ring widths
    icommands(12, 1) = mean;
    icommands(12, 3) = 1;  // bootstrap limits
    icommands(12, 4) = 20;
    icommands(17, 1) = 1;
    commands.mask = "SSSTTCC ";
  });
  test::run_data_files("\nlist.txt\nband\ny\n\n");
}

struct BandLine {
  int year, depth;
  std::string chron, lo, hi, spl, slo, shi;  // the 8-column fields
};

std::vector<BandLine> band_lines(const std::string& name) {
  std::vector<BandLine> out;
  const auto lines = read_lines(name);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    EXPECT_EQ(l.size(), 60u) << l;
    if (l.size() != 60) continue;
    out.push_back({std::stoi(l.substr(0, 6)), std::stoi(l.substr(6, 6)), l.substr(12, 8), l.substr(20, 8),
                   l.substr(28, 8), l.substr(36, 8), l.substr(44, 8), l.substr(52, 8)});
  }
  return out;
}

// Three series over 1901-1930 and three over 1961-1990 whose arithmetic
// mean is 2.00 mm in every year (1.00 + e, 2.00 - e, 3.00); nothing in
// 1931-1960. With 3 series a year the limits are the mean, 2.00, in every
// year with series: bridged over the 30 empty years they are one constant
// run, whose spline is that constant; so is the chronology's, bridged over
// the years without series. Before the mend the 0 of the empty years
// entered the limit splines and pulled them down to about 1 at the edges of
// the gap, and the chronology's neutral value there (0 raw, 1 std) pulled
// its spline below the limits' splines.
TEST(Band, YearsWithoutSeriesTakeNoPartInTheSplines) {
  TempDir d;
  std::string data;
  for (int first : {1901, 1961}) {
    std::vector<int> a(30), b(30), c(30, 300);
    for (int t = 0; t < 30; ++t) {
      a[t] = 100 + (t * 7) % 5;
      b[t] = 200 - (t * 7) % 5;
    }
    const std::string tag = first == 1901 ? "A" : "B";
    data += tucson(tag + "1", first, a) + tucson(tag + "2", first, b) + tucson(tag + "3", first, c);
  }
  write_file("gap.txt", data);
  run_band("gap", 1);
  for (const char* file : {"gap_raw_95%cl.txt", "gap_std_95%cl.txt"}) {
    SCOPED_TRACE(file);
    const auto band = band_lines(file);
    ASSERT_EQ(band.size(), 90u);
    for (const auto& b : band) {
      SCOPED_TRACE(b.year);
      EXPECT_EQ(b.spl, "   2.000");
      if (b.depth > 0) {
        EXPECT_EQ(b.lo, "   2.000");
        EXPECT_EQ(b.hi, "   2.000");
        EXPECT_EQ(b.slo, "   2.000");
        EXPECT_EQ(b.shi, "   2.000");
      } else {
        // No limits: the chronology and its spline in all three pairs.
        EXPECT_EQ(b.lo, b.chron);
        EXPECT_EQ(b.hi, b.chron);
        EXPECT_EQ(b.slo, b.spl);
        EXPECT_EQ(b.shi, b.spl);
      }
    }
  }
}

// Seven series; in 1901 four of them hold 0.00 mm and three 1.00 mm. The
// median chronology is 0 there, with the bootstrap limits 0 and 1 (the
// derivation is at Robsum.MarksTheYearsWithLimitsEvenWhenALimitIsZero): a
// lower limit of 0 that is a real limit. Before the mend the year counted
// as one without limits (0.000 0.000 0.000) and stood outside the band.
TEST(Band, ALowerLimitOfZeroIsALimit) {
  TempDir d;
  std::string data;
  for (int j = 0; j < 7; ++j) {
    std::vector<int> v(20);
    v[0] = j < 4 ? 0 : 100;
    for (int t = 1; t < 20; ++t) v[t] = 80 + 10 * j + (t * (j + 3)) % 17;
    data += tucson("Z" + std::to_string(j + 1), 1901, v);
  }
  write_file("zero.txt", data);
  run_band("zero", -50);
  const auto band = band_lines("zero_raw_95%cl.txt");
  ASSERT_EQ(band.size(), 20u);
  EXPECT_EQ(band[0].year, 1901);
  EXPECT_EQ(band[0].depth, 7);
  EXPECT_EQ(band[0].chron + band[0].lo + band[0].hi, "   0.000   0.000   1.000");
  // Inside the band the limit splines are fitted, not copied from the
  // chronology's spline.
  EXPECT_NE(band[0].slo + band[0].shi, band[0].spl + band[0].spl);
}

}  // namespace
}  // namespace tobrik
