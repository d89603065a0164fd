// The report tables of a chronology build: the year table (print level 3 and
// above) and the statistics written after the year loop.
#pragma once

#include <string>
#include <vector>

namespace tobrik {

// The bar graph of the year table: heading text, value per bar character s
// and the two tick positions, fixed per build from the kind letter in
// `skind` and the largest raw series mean.
struct BarScale {
  const char* text;
  float s;
  int t1, t2;
};
BarScale bar_scale(char skind, float maxmean);

// The 32-character bar line of one year: the last digit of the year at
// position nint(mean/s + 1.5) (limited to 1..32), dashes towards 1.0 for
// index chronologies or from 0 for raw and age-aligned ones, and the ":"
// ticks.
std::string bar_line(float mean, int year, char skind, const BarScale& bs);

// The three heading lines of the year table (after an empty line) on unit.
void year_table_headings(int unit, int mean_option, char kind, const BarScale& bs);

// One row of the year table.
std::string year_table_row(int year, int cores, float mean, float spread, float se, float eff, int iter,
                           char skind, const BarScale& bs);

// Everything the statistics tables need of a finished build. Arrays hold the
// n years of the span (element 0 is the first year).
struct ChronologySummary {
  const float* crn;
  const float* spread;
  const int* depth;
  int n;
  int first, last;
  char kind;   // n raw, s standard, r residual, b age-aligned
  char skind;  // first character of commands.skind
  int mean_option;
  std::vector<float>* gain;  // year efficiencies above 1 (sorted by the summary)
  std::vector<float>* loss;  // the others
  float* work;               // at least n values (the AR coefficients end here)
};

// The statistics, mean-versus-spread and efficiency, gain and loss,
// segment-length, autocorrelation and autoregressive-model tables on unit,
// in that order; for kind b only up to the gain and loss table.
void chronology_statistics(int unit, const ChronologySummary& cs);

}  // namespace tobrik
