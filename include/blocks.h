// The shared blocks of the program: the run options table with the pass word,
// the character settings, the series store, the chronology matrix, the
// per-series statistics, the pooled AR model and the channel numbers.
//
// Every block lives in static storage for the whole process and is allocated
// once (the series matrix alone is 30 MB). Cells are addressed 1-based in the
// documented (row, column) order through small accessors, so that code reads
// like the cell names: icommands(12,1), itab(i,ify), x(row,series), crn(row,col).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tlimits.h"

namespace tobrik {

// ---------------------------------------------------------------- icommands
// 30 rows by 5 columns of 32-bit integers, stored column by column: row N is
// menu option N (1..20 used), column 1 its value, columns 2..5 parameters and
// plot switches. `ipass` follows the table: the current detrending pass
// (0 before/without detrending, 1 first pass, 2 second; 2 or 3 afterwards).
struct OptionTable {
  static constexpr int rows = 30;
  static constexpr int cols = 5;
  std::int32_t cell[rows * cols] = {};
  std::int32_t ipass = 0;

  std::int32_t& operator()(int n, int k) { return cell[(k - 1) * rows + (n - 1)]; }
  std::int32_t operator()(int n, int k) const { return cell[(k - 1) * rows + (n - 1)]; }
  void clear() { *this = OptionTable{}; }
};
extern OptionTable icommands;

// ----------------------------------------------------------------- commands
// Character settings; every field is a blank-padded text of its fixed width.
struct CharSettings {
  std::string samecmd = std::string(1, ' ');
  std::string savmask = std::string(8, ' ');
  std::string mask = std::string(8, ' ');     // site-tree-core mask, option 15
  std::string pltchr = std::string(1, ' ');
  std::string contrun = std::string(1, ' ');
  std::string batchmode = std::string(1, ' ');
  std::string skind = std::string(2, ' ');
  std::string outfmt = std::string(2, ' ');
  std::string poolprt = std::string(1, ' ');
  std::string fname = std::string(60, ' ');
  std::array<std::string, 3> hdrline = {std::string(85, ' '), std::string(85, ' '),
                                        std::string(85, ' ')};
  void clear() { *this = CharSettings{}; }
};
extern CharSettings commands;

constexpr const char* default_mask = "SSSTTCC ";

// --------------------------------------------------------------------- itab
// Columns of the per-series table (the columns of the batch detail file).
enum ItabCol : int {
  ify = 1,  // first year
  ily = 2,  // last year
  yfp = 3,  // years from pith
  itn = 4,  // transformation (above 3: power times 1000)
  idt = 5,  // detrending option
  ips = 6,  // AR order option
  isb = 7,  // variance stabilization option
  icu = 8,  // use flag
  ics = 9,  // save flag
  cpa = 10  // common-period group
};

// --------------------------------------------------------------------- tsi1
// The series store. Column k of x holds series k; after alignment row r is
// the year itab(nc+1, ify) + r - 1. Cells without a value hold `missing`.
struct SeriesStore {
  static constexpr int itab_rows = maxser + 2;
  static constexpr int itab_cols = 10;

  float xs[static_cast<long>(maxser) * maxlen];
  float tsmean[maxlen];
  std::int32_t itabs[itab_cols * itab_rows];
  std::array<std::string, maxser> idents;
  int nc = 0;

  float& x(int row, int series) { return xs[static_cast<long>(series - 1) * maxlen + (row - 1)]; }
  float x(int row, int series) const {
    return xs[static_cast<long>(series - 1) * maxlen + (row - 1)];
  }
  // Pointer to row 1 of a series' column (contiguous in the year direction).
  float* column(int series) { return &xs[static_cast<long>(series - 1) * maxlen]; }
  const float* column(int series) const { return &xs[static_cast<long>(series - 1) * maxlen]; }

  std::int32_t& itab(int i, int col) { return itabs[(col - 1) * itab_rows + (i - 1)]; }
  std::int32_t itab(int i, int col) const { return itabs[(col - 1) * itab_rows + (i - 1)]; }

  std::string& ident(int k) { return idents[k - 1]; }
  const std::string& ident(int k) const { return idents[k - 1]; }

  void clear();  // all of x and tsmean missing, itab 0, identifiers blank, nc 0
};
extern SeriesStore tsi1;

// --------------------------------------------------------------------- tsi2
// The chronology matrix: 16 per-year columns (the columns of the year table).
struct ChronologyMatrix {
  static constexpr int cols = 16;
  float cells[cols * maxlen];
  float& crn(int row, int col) { return cells[(col - 1) * maxlen + (row - 1)]; }
  float crn(int row, int col) const { return cells[(col - 1) * maxlen + (row - 1)]; }
  float* column(int col) { return &cells[(col - 1) * maxlen]; }
};
extern ChronologyMatrix tsi2;

// -------------------------------------------------------------------- stats
// Per-series statistics: 1500 rows by 12 columns; 1..7 count, mean, standard
// deviation, skewness, kurtosis, mean sensitivity, lag-1 autocorrelation.
struct SeriesStats {
  static constexpr int rows = maxser;
  static constexpr int cols = 12;
  float cells[rows * cols] = {};
  float& operator()(int i, int col) { return cells[(col - 1) * rows + (i - 1)]; }
  float operator()(int i, int col) const { return cells[(col - 1) * rows + (i - 1)]; }
};
extern SeriesStats stats;

// The pooled AR model of the current data file.
struct PooledAR {
  int ippool = 0;
  std::array<float, 10> phipool = {};
};
extern PooledAR pooled;

// --------------------------------------------------------------------- rand
// The three seeds of the uniform generator of the bootstrap limits; every
// chronology build sets them to their start values, so its limits do not
// depend on earlier builds.
struct RandSeeds {
  std::int32_t s1 = 12848;
  std::int32_t s2 = 13079;
  std::int32_t s3 = 22085;
  void reset() { *this = RandSeeds{}; }
};
extern RandSeeds rand;

// ----------------------------------------------------------------- logunits
// The channel number of every file role.
struct LogUnits {
  int lulist = 9;    // data-file list
  int ludata = 10;   // data file
  int luout = 11;    // report
  int lutabs = 12;   // year table
  int lucrns = 13;   // chronology listing
  int lufile = 14;   // one file at a time
  int ludet = 15;    // detail file when written; reformatted pith-offset copy
  int lutmp = 16;    // scratch files
  int luerrs = 17;   // standard-error listing
  int lulog = 21;    // command file
  std::array<int, 5> lucrn = {30, 31, 32, 33, 34};     // collection files raw..rcs
  std::array<int, 5> lucrnerr = {35, 36, 37, 38, 39};  // their error twins
};
inline constexpr LogUnits logunits{};

}  // namespace tobrik
