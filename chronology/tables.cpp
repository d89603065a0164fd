/*
 * Formats a chronology as fixed-width report text: a year table with a character bar graph, then
 * blocks of summary statistics. One BarScale has to serve the headings and all rows of a table,
 * because it fixes both the axis text and the bar positions. The statistics take their arrays from
 * the summary struct but read the series count and segment years from the shared store tsi1. Their
 * blocks reuse cs.work in turn, so its contents last only until the next block that fills it.
 */
#include "chronology/tables.h"

#include <algorithm>
#include <vector>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "series/correlation.h"
#include "series/autocorr.h"
#include "series/moments.h"

namespace tobrik {

namespace {

constexpr int bar_len = 32;
constexpr float gain_print_cap = 9999.0f;  // a larger maximum gain is printed as this

const char* kind_words(char kind) {
  switch (kind) {
    case 'n': return "raw data";
    case 's': return "standard";
    case 'r': return "residual";
    default: return "age-aligned";
  }
}

void line_at(int unit, int col, const std::string& text) {
  std::string l;
  put_at(l, col, text);
  channels().write(unit, l);
}

void empty(int unit) { channels().write(unit, ""); }

// The heading of the statistics table for the mean option and kind.
std::string statistics_heading(int opt, char kind) {
  // The three other kinds have eight-character words and age-aligned has eleven, so kind b gets
  // its own text with shorter dash runs. An option other than 1 or 2 is a negated quantile: -50
  // prints as 50th.
  const std::string w = kind_words(kind);
  if (opt == 1) {
    if (kind == 'b') return "|-------------- gaussian mean age-aligned chronology statistics ---------------|";
    return "|---------------- gaussian mean " + w + " chronology statistics ----------------|";
  }
  if (opt == 2) {
    if (kind == 'b') return "|--------------- robust mean age-aligned chronology statistics ----------------|";
    return "|----------------- robust mean " + w + " chronology statistics -----------------|";
  }
  const std::string q = "|--------------- " + fi(-opt, 3) + "th quantile ";
  if (kind == 'b') return q + "age-aligned chronology statistics --------------|";
  return q + w + " chronology statistics ----------------|";
}

// Headings and row of a five-number summary (median, hinge spread, minimum,
// lower hinge, upper hinge, maximum), d decimals.
void five_numbers(int unit, const char* second_heading, float med, float hs, float mn, float lh, float uh,
                  float mx, const int w[6], int d) {
  line_at(unit, 4, "median      interquartile      minimum       lower       upper       maximum");
  line_at(unit, 4, second_heading);
  channels().write(unit, ff(med, w[0], d) + ff(hs, w[1], d) + ff(mn, w[2], d) + ff(lh, w[3], d) +
                             ff(uh, w[4], d) + ff(mx, w[5], d));
}

// The autocorrelation table (lags 1 to 10) and the autoregressive model
// (order chosen up to 10 by the corrected AIC) of the chronology over the
// years with depth; the model's coefficients end in cs.work.
void autocorrelation_tables(int unit, const ChronologySummary& cs) {
  constexpr int lags = 10;
  constexpr int highest_order = 11;  // handed to the Burg fit: orders up to 10
  float r[lags + 1], pacf[lags + 1], band[lags + 1];
  acf1(cs.crn, cs.depth, cs.n, lags, r, pacf, band);
  empty(unit);
  line_at(unit, 2, std::string("|----------- ") + (cs.kind == 'n' ? "raw data" : kind_words(cs.kind)) +
                       " chronology auto and partial autocorrelations ------------|");
  empty(unit);
  {
    std::string l;
    put_at(l, 2, "lag");
    put_at(l, 16, "t-1    t-2    t-3    t-4    t-5    t-6    t-7    t-8    t-9   t-10");
    channels().write(unit, l);
  }
  const struct { const char* label; const float* v; } rows[] = {{"acf", r}, {"pacf", pacf}, {"95% c.l.", band}};
  for (const auto& row : rows) {
    std::string l;
    put_at(l, 2, row.label);
    std::string values;
    // Element 0 holds lag 1, so the ten values printed are elements 0 to 9.
    for (int k = 0; k < lags; ++k) values += ff(row.v[k], 7, 3);
    put_at(l, 12, values);
    channels().write(unit, l);
  }

  // Static work space keeps two arrays of maxlen floats off the stack; it is shared between calls,
  // so two threads must not run this at once.
  static std::vector<float> wk1(maxlen), wk2(maxlen);
  float wkm[highest_order];
  int ord = 0;
  float pm = 0;
  memcof1(cs.crn, cs.depth, cs.n, highest_order, ord, pm, cs.work, 0, wk1.data(), wk2.data(), wkm);
  // The model heading follows skind when that is n, s or r and falls back to kind otherwise, so it
  // can name another kind than the autocorrelation heading above it.
  const char ar_kind = (cs.skind == 'n' || cs.skind == 's' || cs.skind == 'r') ? cs.skind : cs.kind;
  empty(unit);
  line_at(unit, 2, std::string("|------------------ ") + kind_words(ar_kind) +
                       " chronology autoregressive model ------------------|");
  empty(unit);
  line_at(unit, 2, "ord    rsq    t-1    t-2    t-3    t-4    t-5    t-6    t-7    t-8    t-9   t-10");
  std::string row = fi(ord, 2) + " " + ff(pm, 7, 3);
  // Only the ord coefficients of the chosen order are printed; an order of 0 leaves just the order
  // and the rsq column.
  for (int j = 0; j < ord; ++j) row += ff(cs.work[j], 7, 3);
  line_at(unit, 2, row);
}

}  // namespace

// In each scale s is the axis range divided by 31, which spreads it over positions 2 to 32. With s
// = 3/31 a mean of 1 gives 10.33 + 1.5, position 12 (t1), and a mean of 2 gives position 22 (t2).
BarScale bar_scale(char skind, float maxmean) {
  if (skind == 'n' || skind == 'b') {
    if (maxmean <= 0.2f) return {"std err    eff  iter  0-------0.1-------0.2--->", 0.3f / 31.0f, 12, 22};
    if (maxmean <= 0.5f) return {"std err    eff  iter  0----:---1/2---:----1--->", 1.5f / 31.0f, 12, 22};
    if (maxmean <= 1.0f) return {"std err    eff  iter  0----:----1----:----2--->", 3.0f / 31.0f, 12, 22};
    // The wide scale puts its ticks at 0.5 and 1: 0.5 gives 2.58 + 1.5, position 4, and 1 gives
    // position 7. A maximum above 1 and up to 2 matches no test here and takes the final return.
    if (maxmean > 2.0f) return {"std err    eff  iter  0----1----2----3----4--->", 6.0f / 31.0f, 4, 7};
  }
  return {"std err    eff  iter  0----:----1----:----2--->", 3.0f / 31.0f, 12, 22};
}

std::string bar_line(float mean, int year, char skind, const BarScale& bs) {
  std::string b(bar_len, ' ');
  // Positions are 1-based, as in BarScale; the string index is one less.
  auto put = [&b](int pos, char c) { b[pos - 1] = c; };
  const bool index_kind = skind != 'n' && skind != 'b';
  if (skind != 'n') {
    put(2, ':');
    put(bs.t1, ':');
    put(bs.t2, ':');
  }
  const float v = mean / bs.s + 1.5f;
  // The limits are tested before the conversion to int, so a huge mean cannot overflow it; the
  // negated comparison also sends NaN to position 1.
  const int p = v >= bar_len ? bar_len : (!(v > 1.0f) ? 1 : static_cast<int>(nint(v)));
  // The digit is written after the ticks and replaces one it lands on. abs keeps it a digit for
  // negative years: -17 gives 7.
  put(p, static_cast<char>('0' + std::abs(year % 10)));
  if (index_kind) {
    // Dashes fill the gap between digit and t1, leaving both in place. For 1987 with mean 0.8 and
    // s = 3/31, the 7 stands at position 10, a dash at 11 and the tick at 12.
    for (int q = std::min(p, bs.t1) + 1; q < std::max(p, bs.t1); ++q) put(q, '-');
  } else {
    for (int q = 2; q <= p - 1; ++q) put(q, '-');
    // Restores the zero mark that the dashes have just covered; at p = 2 the digit itself stands
    // there and must stay.
    if (p > 2) put(2, ':');
  }
  return b;
}

void year_table_headings(int unit, int mean_option, char kind, const BarScale& bs) {
  empty(unit);
  const std::string w = kind_words(kind);
  if (mean_option == 1) {
    line_at(unit, 10, "gaussian mean " + w + " chronology");
  } else if (mean_option == 2) {
    line_at(unit, 11, "robust mean " + w + " chronology");
  } else {
    line_at(unit, 11, fi(-mean_option, 3) + "th quantile " + w + " chronology");
  }
  line_at(unit, 57, (kind == 'n' || kind == 'b') ? "    measurement units" : "       indices");
  line_at(unit, 2, std::string(" year   cores   mean   std dev   ") + bs.text);
}

std::string year_table_row(int year, int cores, float mean, float spread, float se, float eff, int iter,
                           char skind, const BarScale& bs) {
  // The fields before the bar take 55 characters, which puts bar position 2 in column 57, under
  // the 0 of the axis text. A changed width here needs the same change in the headings.
  return " " + fi(year, 5) + fi(cores, 7) + ff(mean, 8, 3) + ff(spread, 9, 3) + ff(se, 10, 3) + ff_wide(eff, 8, 3) +
         fi(iter, 5) + "  " + bar_line(mean, year, skind, bs);
}

void chronology_statistics(int unit, const ChronologySummary& cs) {
  const int n = cs.n;
  float ave, adev, sdev, var, skew, curt, sens, ac1;
  moment1(cs.crn, cs.depth, n, ave, adev, sdev, var, skew, curt, sens, ac1);

  empty(unit);
  line_at(unit, 2, statistics_heading(cs.mean_option, cs.kind));
  empty(unit);
  line_at(unit, 3, "first    last    total    mean    stdrd    skew    kurtosis    mean    serial");
  line_at(unit, 4, "year    year    years   index     dev     coeff     coeff     sens     corr");
  // Both forms of the year count fill nine characters, so the columns after it do not move; up to
  // 999 the number just sits one place further left.
  channels().write(unit, fi(cs.first, 7) + fi(cs.last, 8) + (n <= 999 ? fi(n, 8) + " " : fi(n, 9)) +
                             ff(ave, 8, 3) + ff(sdev, 8, 3) + ff(skew, 9, 3) + ff(curt, 11, 3) + ff(sens, 9, 3) +
                             ff(ac1, 9, 3));

  float r = 0, icpt = 0, slope = 0;
  // With a single series the correlation, slope and intercept are printed as 0.
  if (tsi1.nc > 1) pearsn1(cs.crn, cs.spread, cs.depth, n, r, icpt, slope);

  if (cs.mean_option == 1 || cs.mean_option == 2) {
    empty(unit);
    line_at(unit, 3, "mean indices vs their standard deviations       robust mean efficiency results");
    line_at(unit, 2, "     correlation    slope    intercept             # improved    # unimproved");
    channels().write(unit, ff(r, 13, 3) + ff(slope, 13, 3) + ff(icpt, 11, 3) +
                               fi(static_cast<long long>(cs.gain->size()), 23) +
                               fi(static_cast<long long>(cs.loss->size()), 15));
  }

  if (cs.mean_option == 2) {
    // An empty list has no summary: mfs returns the undefined code -99 for
    // all six numbers, which the rows print as they stand.
    float gmed, guh, glh, ghs, gmin, gmax, lmed, luh, llh, lhs, lmin, lmax;
    mfs(cs.gain->data(), static_cast<int>(cs.gain->size()), gmed, guh, glh, ghs, gmin, gmax);
    mfs(cs.loss->data(), static_cast<int>(cs.loss->size()), lmed, luh, llh, lhs, lmin, lmax);
    if (gmax > gain_print_cap) gmax = gain_print_cap;
    static constexpr int widths[6] = {8, 16, 16, 13, 12, 13};
    empty(unit);
    line_at(unit, 2, "|---------------- robust mean efficiency gain and loss results ----------------|");
    empty(unit);
    // mfs returns the upper hinge before the lower and the spread after both, while five_numbers
    // takes spread, minimum, lower, upper. All are floats, so a swapped pair would compile
    // unnoticed.
    five_numbers(unit, " gain           range            gain        hinge       hinge         gain", gmed, ghs,
                 gmin, glh, guh, gmax, widths, 2);
    empty(unit);
    five_numbers(unit, " loss           range            loss        hinge       hinge         loss", lmed, lhs,
                 lmin, llh, luh, lmax, widths, 2);
  }

  if (cs.kind == 'b') return;

  if (cs.skind == 'n' && tsi1.nc > 0) {
    // Both end years count: a series from 1801 to 1950 has length 150. The lengths use the first
    // nc elements of work, which the autoregressive fit may overwrite afterwards.
    for (int j = 1; j <= tsi1.nc; ++j)
      cs.work[j - 1] = static_cast<float>(tsi1.itab(j, ily) - tsi1.itab(j, ify) + 1);
    float med, uh, lh, hs, mn, mx;
    mfs(cs.work, tsi1.nc, med, uh, lh, hs, mn, mx);
    static constexpr int widths[6] = {9, 15, 16, 13, 12, 14};
    empty(unit);
    line_at(unit, 2, "|--------------------- segment length summary statistics ----------------------|");
    empty(unit);
    five_numbers(unit, "length          range           length       hinge       hinge        length", med, hs, mn,
                 lh, uh, mx, widths, 0);
  }

  autocorrelation_tables(unit, cs);
}

}  // namespace tobrik
