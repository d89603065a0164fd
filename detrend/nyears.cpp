#include "detrend/nyears.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/channels.h"
#include "platform/fields.h"

namespace tobrik {

namespace {

constexpr int line_len = 54;    // chart positions 1..54
constexpr int left_last = 33;   // positions 1..33: measurements and curve
constexpr int right_first = 34; // positions 34..54: indices
constexpr float left_share = 0.03125f;  // one 32nd of the left range per position
constexpr float right_steps = 20.0f;    // the right range in 20 steps

// The chart position int(v) when it lies on the line, else 0 (not drawn).
// Positions beyond the int range (a far-off 1.0 mark) are simply off the line.
int position(float v) {
  if (!(v >= 1.0f) || v >= line_len + 1.0f) return 0;
  return static_cast<int>(v);
}

}  // namespace

void pltdec1(const float* msmt, const float* curve, const float* index, int n, int first, int N, int unit,
             int mode, int kind) {
  (void)mode;
  (void)kind;
  auto& ch = channels();
  ch.write(unit, "");
  {
    std::string l;
    put_at(l, 10, "***" + fi(N, 3) + "-year means of measurements, curve fit (x), and indices ***");
    ch.write(unit, l);
  }
  ch.write(unit, "");
  {
    std::string l;
    put_at(l, 9, "msmt curve");
    put_at(l, 55, "index");
    ch.write(unit, l);
    std::string m = "  year means means";
    put_at(m, 55, "means");
    ch.write(unit, m);
  }
  ch.write(unit, "");
  if (N < 1 || n < 1) return;

  // Number of blocks and the first label year (integer division truncates).
  const int s = (first / N) * N;
  int blocks = (n + first - s) / N;
  if ((n + first - s) % N == 0) --blocks;
  if ((first + n - 1) % 10 == 0) --blocks;

  // Block means; a block that would end after position n ends the list.
  std::vector<float> bm, bc, bi;
  for (int k = 1; k <= blocks; ++k) {
    const int from = (k - 1) * N + 1;
    const int to = k * N;
    if (to > n) break;
    float sm = 0, sc = 0, si = 0;
    for (int j = from; j <= to; ++j) {
      sm += msmt[j - 1];
      sc += curve[j - 1];
      si += index[j - 1];
    }
    bm.push_back(sm / static_cast<float>(N));
    bc.push_back(sc / static_cast<float>(N));
    bi.push_back(si / static_cast<float>(N));
  }
  if (bm.empty()) return;

  float max1 = -999999.0f, min1 = 999999.0f, max2 = -999999.0f, min2 = 999999.0f;
  for (std::size_t b = 0; b < bm.size(); ++b) {
    max1 = std::max({max1, bm[b], bc[b]});
    min1 = std::min({min1, bm[b], bc[b]});
    max2 = std::max(max2, bi[b]);
    min2 = std::min(min2, bi[b]);
  }
  const float d1 = (max1 - min1) * left_share;
  const float d2 = (max2 - min2) / right_steps;
  // A chart without range puts its marks at its first position.
  auto left_pos = [&](float v) { return d1 > 0 ? position((v - min1) / d1 + 1.5f) : 1; };
  auto right_pos = [&](float v) { return d2 > 0 ? position((v - min2) / d2 + 34.5f) : right_first; };
  const int one_pos = d2 > 0 ? position((1.0f - min2) / d2 + 34.5f) : (min2 == 1.0f ? right_first : 0);

  for (std::size_t b = 0; b < bm.size(); ++b) {
    const int label = s + static_cast<int>(b) * N;
    std::string line(line_len, ' ');
    if (one_pos >= 1) line[one_pos - 1] = '|';
    int tens = (label / 10) % 10;
    if (tens < 0) tens = -tens;
    const char mark = static_cast<char>('0' + tens);
    const int ip = right_pos(bi[b]);
    if (ip >= 1) line[ip - 1] = mark;
    const int mp = left_pos(bm[b]);
    if (mp >= 1) line[mp - 1] = mark;
    const int cp = left_pos(bc[b]);
    if (cp != mp && cp >= 1) line[cp - 1] = 'x';

    std::string row = " " + fi(label, 5) + ff(bm[b], 6, 2) + ff(bc[b], 6, 2);
    put_at(row, 21, line.substr(0, left_last));
    put_at(row, 54, ff(bi[b], 6, 2));
    put_at(row, 62, line.substr(right_first - 1));
    ch.write(unit, row);
  }
}

}  // namespace tobrik
