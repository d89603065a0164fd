/*
 * Takes one data file through its analysis, from reading to the summary plots, in the order set by
 * run_stages. The store of series is reworked in place: measurements give way to transformed
 * values, indices, residuals and at last outlier marks, so a stage works on what the ones before
 * it left. Each chronology has its own crn column, while the yr arrays hold depth, errors and
 * limits of the latest build and tsmean the mean line for pages and bands. These shared arrays
 * must be used before the next build overwrites them. Options decide which stages act; a stage
 * switched off returns early.
 */
#include "driver/stages.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "blocks.h"
#include "chronology/arfilter.h"
#include "chronology/bootstrap.h"
#include "chronology/armod.h"
#include "chronology/pool.h"
#include "chronology/robsum.h"
#include "chronology/symmetry.h"
#include "detrend/detrend.h"
#include "detrend/rcs.h"
#include "detrend/trnfrm.h"
#include "dialogue/intfields.h"
#include "driver/block.h"
#include "driver/setup.h"
#include "driver/state.h"
#include "driver/yeartable.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/crnplt1.h"
#include "plots/crnplt3.h"
#include "series/autocorr.h"
#include "series/correlation.h"
#include "series/filehelp.h"
#include "series/fillin.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/spline.h"
#include "series/store.h"
#include "series/text.h"
#include "series/tucson.h"

namespace tobrik {

namespace {

constexpr int min_band_stiffness = 5;  // years: the smallest band spline cutoff

void report(const std::string& line) { channels().write(logunits.luout, line); }

void heading(const std::string& line) {
  report("");
  report(" " + line);
}

// Only the first six characters decide: an empty line counts as blank, and so does one whose text
// starts further right.
bool blank6(const std::string& s) { return fixlen(s, 6) == "      "; }

// Replaces the first six characters of the site field and leaves the rest of it alone.
void set_site() { filestate.site.replace(0, 6, fixlen(site_name(filestate.base), 6)); }

// Blanks the chronology label of the title ahead of an index file.
void blank_title_label() {
  // The title is padded first, since a replace at position 72 would throw on a shorter string. The
  // 13 blanks cover both label forms that set_label writes.
  filestate.title = fixlen(filestate.title, 85);
  filestate.title.replace(72, 13, std::string(13, ' '));
}

// Writes the series of the store to the named file with the tag, led by the
// saved header lines in the Tucson and CRU save formats.
void save_series_as(const std::string& name, const char* tag) {
  // A file that cannot be created costs only this output; the stage goes on.
  if (!channels().open(logunits.lufile, name, OpenStatus::fresh)) {
    con().blank_line();
    con().put(" *** series file cannot be created: " + name);
    return;
  }
  if (filestate.opt.o18_1 <= 3) {
    for (auto& h : filestate.savedhdr) {
      h = fixlen(h, 85);
      h.replace(82, 3, "   ");
      channels().write(logunits.lufile, h);
    }
  }
  static int iwork[maxlen];
  static int sel[maxser];
  sis(tsi1.xs, yr.w1, tsi1.nc, tsi1.itabs, tsi1.idents.data(), iwork, sel, filestate.title, maxlen, maxser, tag);
  channels().close(logunits.lufile, true);
}

// The same to base name + suffix.
void save_series(const char* suffix, const char* tag) { save_series_as(output_name(filestate.base, suffix), tag); }

// One mean chronology of the store into crn column `col`. The limits and
// their marks are cleared first, so a year without limits never shows
// another build's.
void build_chronology(int col, char kind) {
  for (int k = 0; k < maxlen; ++k) {
    yr.lo[k] = yr.hi[k] = 0.0f;
    yr.limited[k] = 0;
  }
  // Every build passes the same columns 2 and 3; only `col` differs: 4 for raw, 5 for standard and
  // 6 for residual. Depth, errors and limits land in the yr arrays and belong to this build until
  // the next one.
  robsum(yr.depth, tsi2.column(2), tsi2.column(3), tsi2.column(col), yr.w1, yr.w2, yr.w3, yr.w4, yr.w5,
         filestate.maxmean, filestate.rbarall, kind, yr.err, yr.lo, yr.hi, yr.limited);
}

// The chronology label in the title: 8 characters in columns 78-85, or the
// 13-character stabilized form in columns 73-85.
void set_label(const char* plain, const char* stab) {
  // The raw chronology passes no stabilized form and so gets the plain label whatever option 13
  // says. The labels must be exactly 8 and 13 characters long, or the title would no longer have
  // 85.
  filestate.title = fixlen(filestate.title, 85);
  if (filestate.opt.o13_1 != 0 && stab) filestate.title.replace(72, 13, stab);
  else filestate.title.replace(77, 8, plain);
}

// One chronology record set of n years from `first` on a channel; the
// writer takes its arguments by reference, so it gets copies.
void write_chronology(const std::string& site, int first, int n, const float* values, const int* depth, int unit,
                      const std::string& mode, const std::string& tag) {
  std::string name = site;
  int f = first, count = n, pos = 0;
  // A span of zero or fewer years gives empty copies instead of a negative size.
  std::vector<float> v(values, values + std::max(n, 0));
  std::vector<int> d(depth, depth + std::max(n, 0));
  std::string title(85, ' ');
  trrw(name, f, count, v.data(), d.data(), pos, unit, 0, mode, title, tag, maxlen, commands.hdrline);
}

// Header lines and records of one chronology kind (collection index i).
void write_records(int i, const float* chron, const char* tag) {
  // Values go to the listing and to collection channel i, errors to the matching pair of error
  // channels, and header lines to all four. The index is 0 for raw, 1 for standard, 2 for residual
  // and 3 for the last chronology. The errors are read from yr.err, so the call must come before
  // another build.
  const int units[4] = {logunits.lucrns, logunits.luerrs, logunits.lucrn[i], logunits.lucrnerr[i]};
  if (commands.outfmt != "cr") {
    for (auto& h : commands.hdrline) {
      h = fixlen(h, 85);
      h.replace(82, 3, "   ");
      for (int u : units) channels().write(u, h);
    }
  }
  auto rec = [&](const float* v, int unit, const char* t) {
    write_chronology(filestate.site, filestate.iyr1, filestate.nyears, v, yr.depth, unit, commands.outfmt, t);
  };
  rec(chron, logunits.lucrns, tag);
  rec(chron, logunits.lucrn[i], tag);
  rec(yr.err, logunits.luerrs, "err");
  rec(yr.err, logunits.lucrnerr[i], "err");
}

// The mean line is not an argument: it is drawn from tsmean, which the stage has to fill first.
void all_series_page(const char* title, const char* ylabel, int apkind) {
  const int v = filestate.opt.o19_1;
  if (v == 1 || v == 3) crnplt3(title, "years", ylabel, apkind);
}

void chronology_heading(const char* piece1) {
  report("");
  report(std::string(" ") + piece1 + "chronology statistics ======================|");
}

}  // namespace

// A per-year page of n years through the plotting layer; a null array is an
// empty one. The curve parameters and method code are not used by these pages.
void year_page(const float* a1, const float* a2, const float* a3, const float* a4, const float* a5, const float* a6,
               const int* a7, int n, int first, int psub, const std::string& name, const std::string& title1,
               const std::string& title2, const std::string& xlabel, const std::string& ylabel,
               const std::string& lxlabel, const std::string& zlabel, int pkind, int& plot_switch) {
  static float coef[7] = {};
  static int method = 0;
  const auto len = static_cast<std::size_t>(std::max(n, 0));
  // A null pointer gives an empty span; any other array must hold at least n values.
  auto f = [len](const float* a) { return std::span<const float>(a, a ? len : 0); };
  const char pltchr = commands.pltchr.empty() ? ' ' : commands.pltchr[0];
  crnplt1(f(a1), f(a2), f(a3), f(a4), f(a5), f(a6), std::span<const int>(a7, a7 ? len : 0), n, first, psub, name,
          title1, title2, xlabel, ylabel, lxlabel, zlabel, pkind, pltchr, plot_switch, maxlen,
          std::span<const float>(coef, 7), method);
}

// ------------------------------------------------------------------ reading

void align_series(int iyr1) {
  // Moves each series from the top of its column to its calendar rows. With iyr1 1900, a series of
  // 1903 to 1905 has offset 3 and length 3, so rows 1 to 3 move to rows 4 to 6. The copy runs from
  // the last value back, because the old and new rows may overlap. Call it once per reading: a
  // second call would shift the series again.
  for (int j = 1; j <= tsi1.nc; ++j) {
    const int offset = tsi1.itab(j, ify) - iyr1;
    const int length = tsi1.itab(j, ily) - tsi1.itab(j, ify) + 1;
    if (offset <= 0) continue;
    float* col = tsi1.column(j);
    // The reader keeps every series within the data set's span.
    if (length >= 1 && length + offset <= maxlen)
      for (int i = length; i >= 1; --i) col[i + offset - 1] = col[i - 1];
    // The rows ahead of the first year still hold old values of the moved series; the marker
    // replaces them.
    for (int i = 1; i <= offset && i <= maxlen; ++i) col[i - 1] = missing;
  }
}

void fill_title_and_headers(std::string& title, bool title_with_tail) {
  // The title is settled before the header lines, because a missing first line is built from it.
  title = fixlen(title, 85);
  if (blank6(title)) {
    title = title_with_tail ? fixlen(filestate.base + " -- no data title -- ", 85) : fixlen(filestate.base, 85);
  }
  auto& h = commands.hdrline;
  for (auto& l : h) l = fixlen(l, 85);
  if (blank6(h[0])) {
    h[0].replace(0, 80, title.substr(0, 80));
    h[0].replace(58, 22, "1st itrdb line missing");
  }
  if (blank6(h[1])) {
    h[1].replace(0, 58, h[0].substr(0, 58));
    h[1].replace(58, 22, "2nd itrdb line missing");
  }
  if (blank6(h[2])) {
    h[2].replace(0, 58, h[0].substr(0, 58));
    h[2].replace(58, 22, "3rd itrdb line missing");
  }
}

void stage_read_and_align() {
  heading("|======================== raw data statistical analyses =======================|");
  trread(tsi1, yr.w1, yr.depth, filestate.site, maxlen, maxser, filestate.title, filestate.maxmean, stats,
         filestate.ngaps);
  const int nc = tsi1.nc;
  // The row after the last series holds the span of the whole data set. Both end years count: 1900
  // to 1999 makes 100 years.
  filestate.iyr1 = tsi1.itab(nc + 1, ify);
  filestate.iyr2 = tsi1.itab(nc + 1, ily);
  filestate.nyears = filestate.iyr2 - filestate.iyr1 + 1;
  if (filestate.nyears >= 1)
    for (int k = 1; k <= std::min(filestate.nyears, maxlen); ++k)
      for (int c = 1; c <= 12; ++c) tsi2.crn(k, c) = missing;
  align_series(filestate.iyr1);
  set_site();
  fill_title_and_headers(filestate.title, true);
  // Saved once the gaps in the header are filled; each chronology stage starts again from this
  // copy, as writing the records alters the lines.
  filestate.savedhdr = commands.hdrline;

  OptionCopies& o = filestate.opt;
  // Written before the gaps are filled, so `_raw.txt` shows the series with their gaps and
  // `_gap.txt` the infilled ones.
  if (o.o18_1 > 0) save_series("_raw.txt", "raw");
  if (filestate.ngaps > 0) {
    const int kept = o.o18_1;
    // Infilled series are saved even when option 18 is 0, so format 1 is lent for the time of the
    // save. The copy and icommands change together, and both get the old value back below.
    if (kept == 0) o.o18_1 = icommands(18, 1) = 1;
    con().blank_line();
    con().put(" fill in missing data gaps now and save infilled data");
    static int mask[maxlen];
    static float y[maxlen], ys[maxlen], w[maxlen];
    fillin(mask, y, ys, w);
    set_site();
    save_series("_gap.txt", "gap");
    o.o18_1 = icommands(18, 1) = kept;
  }
}

// ------------------------------------------------------------------ band

std::string band_heading(const char* word, int stiffness) {
  // The word must have three letters to stay above its column. The cutoff takes the five places
  // ahead of `spl`: 20 gives `   20spl`.
  std::string h = "  year    nc     raw    2.5%   97.5%     spl    2.5%   97.5%";
  h.replace(17, 3, word);
  h.replace(36, 5, fi(stiffness, 5));
  return h;
}

// Finds the run from the first to the last year with limits. If only rows 3 to 8 of 10 have
// limits, lead is 2 and length 6; years without limits inside that run still count. With no limits
// at all, lead is n and length 0, and the caller then draws no page.
BandYears band_years() {
  const int n = filestate.nyears;
  BandYears y;
  while (y.lead < n && !yr.limited[y.lead]) ++y.lead;
  int trail = 0;
  while (trail < n - y.lead && !yr.limited[n - 1 - trail]) ++trail;
  y.length = n - y.lead - trail;
  return y;
}

// Splines the chronology and its limits, draws the page, and starts over with a new cutoff for as
// long as the user asks for one; the file is written after the last round. The limits and their
// marks must still be those of the chronology passed in, and crn column 1 must hold the depths.
void confidence_band(const BandSpec& b, float* chron) {
  const int n = filestate.nyears;
  const BandYears years = band_years();
  const int lead = years.lead;
  const int length = years.length;
  const int first = filestate.iyr1 + lead;

  OptionCopies& o = filestate.opt;
  static char has_series[maxlen];
  for (int k = 0; k < n; ++k) has_series[k] = yr.depth[k] > 0 ? 1 : 0;
  for (;;) {
    for (int k = 0; k < maxlen; ++k) yr.w2[k] = yr.w3[k] = 0.0f;
    // The chronology's spline runs over the years with series and the limit
    // splines over the years with limits; the years between are bridged, so
    // the chronology's neutral value of a year without series (0 or 1) and
    // the 0 of a year without limits pull no spline, and the splined limits
    // bracket the chronology's spline wherever there are series. Years
    // outside the run of years with series carry the chronology itself.
    std::copy(chron, chron + n, yr.w1);
    spline_bridged(n, chron, has_series, icommands(12, 4), yr.w1);
    spline_limits(n, yr.lo, yr.hi, yr.limited, icommands(12, 4), yr.w2, yr.w3);
    // A year without limits gets a band of no width, so neither page nor file shows the cleared 0
    // there. Changing lo and hi does no harm to a further round, because spline_limits is told by
    // yr.limited which years count.
    for (int k = 0; k < n; ++k) {
      if (yr.limited[k]) continue;
      yr.w2[k] = yr.w3[k] = yr.w1[k];
      yr.lo[k] = yr.hi[k] = chron[k];
    }
    bool drawn = false;
    // The arrays all start `lead` rows in, in step with `first`: a lead of 2 from 1900 starts the
    // page at 1902. The pages switch is passed by reference, so a change made at this page holds
    // for the later ones.
    if (o.o12_2 > 0 && length > 0 && o.pages > 0) {
      year_page(chron + lead, yr.lo + lead, yr.hi + lead, yr.w1 + lead, yr.w2 + lead, yr.w3 + lead, yr.depth + lead,
                length, first, b.psub, commands.fname, b.title1, b.title2, "years", b.ylabel, "years", b.zlabel, 9,
                o.pages);
      drawn = true;
    }
    // Without a page there is nothing to judge the spline by, so no question is put.
    if (!drawn || !b.ask_spline) break;
    bool change = false;
    for (;;) {
      con().blank_line();
      // A blank answer means no; any other letter than y or n brings the question again.
      const char c = first_char(ask45(" change the spline? y/<n>"));
      if (c == ' ' || c == 'n' || c == 'N') break;
      if (c == 'y' || c == 'Y') {
        change = true;
        break;
      }
    }
    if (!change) break;
    for (;;) {
      int v = 0;
      if (!read_answer_int(ask45(" enter the new spline smoothing in years"), v)) continue;
      if (v < min_band_stiffness) {
        con().blank_line();
        con().put(" --> spline cutoff must be .ge. 5 years");
        con().blank_line();
        continue;
      }
      // The splines read icommands, so the new cutoff must go there as well as into the copy. It
      // also becomes the cutoff of the later bands of this data file.
      icommands(12, 4) = o.o12_4 = v;
      break;
    }
  }

  const std::string name = output_name(filestate.base, b.suffix);
  // The chronology is still reported and written when its band file cannot be created.
  if (!channels().open(logunits.lufile, name, OpenStatus::fresh)) {
    con().blank_line();
    con().put(" *** band file cannot be created: " + name);
    return;
  }
  channels().write(logunits.lufile, band_heading(b.word, icommands(12, 4)));
  // The file lists all n years, including those at either end that the page leaves out.
  for (int k = 0; k < n; ++k) {
    std::string l = fi(filestate.iyr1 + k, 6) + fi(static_cast<long long>(tsi2.crn(k + 1, 1)), 6);
    for (float v : {chron[k], yr.lo[k], yr.hi[k], yr.w1[k], yr.w2[k], yr.w3[k]}) l += ff(v, 8, 3);
    channels().write(logunits.lufile, l);
  }
  channels().close(logunits.lufile, true);
}

// ------------------------------------------------------------------ chronologies

void stage_raw_chronology() {
  // Averages the store before detrending. With option 3 on, stage_transformation has already run,
  // so column 4 then holds the mean of transformed values and the records carry the tag `trn`.
  OptionCopies& o = filestate.opt;
  if (o.o12_1 == 0) return;
  commands.skind = "n ";
  commands.hdrline = filestate.savedhdr;
  chronology_heading("|======================== raw data ");
  build_chronology(4, 'n');
  // The depths go to column 1 for the band file and later stages; tsmean takes the means, which
  // the band and the page below use.
  for (int k = 1; k <= filestate.nyears; ++k) {
    tsi2.crn(k, 1) = static_cast<float>(yr.depth[k - 1]);
    tsi1.tsmean[k - 1] = tsi2.crn(k, 4);
  }
  if (o.o12_3 == 1)
    confidence_band({"raw", "_raw_95%cl.txt", " raw ring width bootstrap", " splined raw bootstrap",
                     "measurements (y)", "measurements (z)", 1, true},
                    tsi1.tsmean);
  all_series_page(icommands(3, 1) != 0 ? "transformed measurements with mean" : "tree ring measurements with mean",
                  "measurements (y)", icommands(3, 1) != 0 ? 2 : 1);
  set_site();
  fill_title_and_headers(filestate.title, false);
  set_label(" raw crn", nullptr);
  write_records(0, tsi2.column(4), icommands(3, 1) > 0 ? "trn" : "raw");
}

namespace {

// The statistics row of a transformed chronology; `wide_from` is the number
// of years from which the total takes 9 columns.
std::string stats_row(const float r[8], int wide_from) {
  // The total fills nine places either way, so the columns after it stay put: with wide_from 1000,
  // 950 years print as eight places and a blank, 1200 years as nine places. The average deviation
  // r[1] and the variance r[3] are not shown.
  const FileState& f = filestate;
  std::string l = fi(f.iyr1, 7) + fi(f.iyr2, 8);
  l += f.nyears < wide_from ? fi(f.nyears, 8) + " " : fi(f.nyears, 9);
  l += ff(r[0], 8, 3) + ff(r[2], 8, 3) + ff(r[4], 9, 3) + ff(r[5], 11, 3) + ff(r[6], 9, 3) + ff(r[7], 9, 3);
  return l;
}

// The eight masked moments of crn column `col` over the current years.
void chronology_moments(int col, float r[8]) {
  // The depths serve as the mask, which keeps years without series out of the moments.
  moment1(tsi2.column(col), yr.depth, filestate.nyears, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
}

// The skewness-reducing transform of crn column `col` and its statistics
// table.
void transform_with_table(int col, int wide_from) {
  // Symmetry works in place and uses yr.w1 to yr.w4 as scratch. The moments are taken after it, so
  // the table describes the transformed column.
  const int n = filestate.nyears;
  symmetry(tsi2.column(col), yr.w1, yr.w2, yr.w3, yr.w4, n, yr.depth);
  float r[8] = {};
  chronology_moments(col, r);
  report("");
  report(" |-------------------- final adjusted chronology statistics --------------------|");
  report("");
  report("  first    last    total    mean    stdrd    skew    kurtosis    mean    serial");
  report("   year    year    years   index     dev     coeff     coeff     sens     corr");
  report(stats_row(r, wide_from));
}

}  // namespace

// Averages the indices into column 5. Years without series are set to 1.0, the neutral value of an
// index.
void stage_std_chronology() {
  OptionCopies& o = filestate.opt;
  if (o.o12_1 == 0) return;
  commands.skind = "s ";
  commands.hdrline = filestate.savedhdr;
  chronology_heading("|======================== standard ");
  build_chronology(5, 's');
  const int n = filestate.nyears;
  for (int k = 1; k <= n; ++k) {
    tsi2.crn(k, 1) = static_cast<float>(yr.depth[k - 1]);
    if (yr.depth[k - 1] == 0) tsi2.crn(k, 5) = 1.0f;
    tsi1.tsmean[k - 1] = tsi2.crn(k, 5);
  }
  // tsmean was filled before this transform, so the band and the page below show the chronology as
  // built, as do its limits, while the records take the transformed column 5.
  if (o.o3_1 == 4) transform_with_table(5, 1000);
  if (o.o12_3 == 1)
    confidence_band({"std", "_std_95%cl.txt", " std ring width bootstrap", " splined std bootstrap", "indices (y)",
                     "indices (z)", 2, false},
                    tsi1.tsmean);
  all_series_page("tree ring indices with mean", "indices (y)", 3);
  set_label(" std crn", " stab std crn");
  write_records(1, tsi2.column(5), "std");
}

// ------------------------------------------------------------------ ar stages

ArStageState arstate;

namespace {

constexpr int ar_lags = 10;       // lags listed in the autocorrelation tables
constexpr float endo_limit = 3.5f;  // scale units beyond which a year is an endogenous outlier

// The work array of the chronology AR filters (order 10 on maxlen years).
float arw[arwork];

// The chronology part of the AR work needs both pooling and a mean chronology;
// stage_pooled_ar_residual itself asks only for option 9.
bool ar_stages_run() { return filestate.opt.o9_1 > 0 && filestate.opt.o12_1 != 0; }

// Number of years of the current chronology with series.
int years_with_series() {
  int c = 0;
  for (int k = 0; k < filestate.nyears; ++k) c += yr.depth[k] > 0 ? 1 : 0;
  return c;
}

// A chronology AR fit of crn column col over the years with series, mmax and
// ifix as memcof1 takes them; the fit asks for no more than N - 3 orders.
void chronology_fit(int col, int mmax, int ifix) {
  static float wk1[maxlen], wk2[maxlen], wkm[16];
  // With 9 years and mmax 11 the fit asks for 6 orders; the floor of 1 keeps the request from
  // reaching zero or below. The coefficients are cleared so that none of an earlier, longer fit
  // remain.
  mmax = std::max(1, std::min(mmax, years_with_series() - 3));
  for (float& v : arstate.cof) v = 0.0f;
  memcof1(tsi2.column(col), yr.depth, filestate.nyears, mmax, arstate.ord, arstate.pm, arstate.cof, ifix, wk1, wk2,
          wkm);
}

// The arrays have one place more than the ten lags printed, as acf1 also gives an eleventh.
void acf_tables(int col, const char* head, const char* lags) {
  float r[ar_lags + 1], pacf[ar_lags + 1], band[ar_lags + 1];
  acf1(tsi2.column(col), yr.depth, filestate.nyears, ar_lags, r, pacf, band);
  report("");
  report(std::string(" ") + head);
  report("");
  report(std::string(" lag           ") + lags);
  for (auto [label, v] : {std::pair<const char*, const float*>{"acf", r}, {"pacf", pacf}, {"95% c.l.", band}}) {
    std::string l = fixlen(std::string(" ") + label, 11);
    for (int k = 0; k < ar_lags; ++k) l += ff(v[k], 7, 3);
    report(l);
  }
}

// Prints what the latest chronology_fit left in arstate, so it has to follow the fit it describes.
void ar_table(const char* head) {
  report("");
  report(std::string(" ") + head);
  report("");
  report(" ord    rsq    t-1    t-2    t-3    t-4    t-5    t-6    t-7    t-8    t-9   t-10");
  std::string l = " " + fi(arstate.ord, 2) + " " + ff(arstate.pm, 7, 3);
  for (int j = 0; j < arstate.ord; ++j) l += ff(arstate.cof[j], 7, 3);
  report(l);
}

// Years without series at 1.0 in crn column col; tsmean takes the column.
void depth0_to_one(int col) {
  for (int k = 1; k <= filestate.nyears; ++k) {
    if (yr.depth[k - 1] == 0) tsi2.crn(k, col) = 1.0f;
    tsi1.tsmean[k - 1] = tsi2.crn(k, col);
  }
}

// data_file_outputs builds the same name from the full file name; a change here needs the same
// change there.
void save_endogenous_series() {
  blank_title_label();
  save_series_as(trimmed(commands.fname) + endo_suffix, "out");
}

}  // namespace

// The pooled order and coefficients are kept for the later stages, which put the same model back
// into a chronology or an outlier series, and vinf for the limits of the last chronology. After
// armod the store holds residuals, which `_res.txt` saves.
void stage_pooled_ar_residual() {
  OptionCopies& o = filestate.opt;
  if (o.o9_1 <= 0) return;
  heading("|======================= pooled autoregression analysis =======================|");
  commands.poolprt = "n";
  static int iuse[maxser];
  for (int i = 0; i < tsi1.nc; ++i) iuse[i] = 1;
  pool(tsi1, tsi1.nc, filestate.nyears, pooled.ippool, pooled.phipool.data(), arstate.rsq, iuse, arstate.vinf);
  heading("|================== individual series autoregression analyses =================|");
  armod(arstate.arcoef, pooled.ippool);
  if (o.o18_1 > 0) {
    blank_title_label();
    save_series("_res.txt", "res");
  }
  stage_block(Stage::residual);
}

void stage_residual_chronology() {
  OptionCopies& o = filestate.opt;
  if (!ar_stages_run()) return;
  commands.skind = "r ";
  commands.hdrline = filestate.savedhdr;
  chronology_heading("|======================== residual ");
  build_chronology(6, 'r');
  depth0_to_one(6);
  if (o.o3_1 == 4) transform_with_table(6, 2000);
  if (o.o12_3 == 1)
    confidence_band({"res", "_res_95%cl.txt", " res ring width bootstrap", " splined res bootstrap", "indices (y)",
                     "indices (z)", 3, false},
                    tsi1.tsmean);
  // Tests the mean of the residuals for persistence that is still left. If the fit finds an order
  // above 0, that model is taken out of column 6 in place and tsmean follows; at order 0 the
  // column stays as built and neither page nor tables are made.
  chronology_fit(6, pooled.ippool + 1, 1);
  if (arstate.ord > 0) {
    albino1(tsi2.column(6), yr.depth, arw, filestate.nyears, arstate.ord, arstate.cof, arwork);
    depth0_to_one(6);
    all_series_page("tree ring residuals with mean", "indices (y)", 4);
    acf_tables(6, "|---------- rewhitened chronology auto and partial autocorrelations -----------|",
               "t-1    t-2    t-3    t-4    t-5    t-6    t-7    t-8    t-9   t-10");
    // Fitted once more, so that the table shows what remains after the filter and not the model
    // just removed.
    chronology_fit(6, pooled.ippool + 1, 1);
    ar_table("|----------------- rewhitened chronology autoregressive model -----------------|");
  }
  set_label(" res crn", " stab res crn");
  write_records(2, tsi2.column(6), "res");
}

// Marks years in which a series departs strongly from the mean residual chronology, then counts
// the marks by year. The store is overwritten: ordinary years become 1.0 and only outliers keep
// their departure. The next stage works from the crn columns, so it does not need the residuals
// lost here.
void stage_endogenous_step() {
  OptionCopies& o = filestate.opt;
  if (!ar_stages_run() || o.o20_1 <= 0) return;
  static float e[maxlen], d[maxlen], out[maxlen], w[maxlen];
  static float neg[maxlen], pos[maxlen], fneg[maxlen], fpos[maxlen];
  // A copy, so a change made at one series' page holds for the series after it but leaves the
  // option for the summary page below.
  int plot_switch = o.o20_5;
  const int nc = tsi1.nc;
  const int iyr1 = filestate.iyr1;
  const int nyears = filestate.nyears;
  arstate.endo_flat = 0;
  for (int i = 1; i <= nc; ++i) {
    // The row of the series' first year: 1903 in a data set from 1900 gives k1 4. Series and mean
    // line are both entered at that row and so stay in step.
    const int k1 = tsi1.itab(i, ify) - iyr1 + 1;
    const int n = tsi1.itab(i, ily) - tsi1.itab(i, ify) + 1;
    if (n < 1) continue;
    float* x = tsi1.column(i) + (k1 - 1);
    const float* m = tsi1.tsmean + (k1 - 1);
    // The departure is centred on 1: a residual of 1.40 against a mean of 1.10 gives 1.30. The
    // residual itself is kept in e for the page.
    for (int t = 0; t < n; ++t) {
      e[t] = x[t];
      d[t] = x[t] = 1.0f + x[t] - m[t];
      out[t] = 1.0f;
    }
    float loc = 0.0f, scale = 0.0f;
    {
      static float work[maxlen], wts[maxlen];
      float se = 0, eff = 0;
      int passes = 0;
      biwgt(d, work, 7.5f, n, loc, scale, se, eff, passes, wts);
    }
    // A scale of 0 (the quantile means; most departures equal) marks nothing.
    const bool flat = !(scale > 0.0f);
    if (flat) ++arstate.endo_flat;
    for (int t = 0; t < n; ++t) {
      // With location 1.0 and scale 0.1, a departure of 1.30 lies 3 units out and becomes 1.0,
      // while 1.40 lies 4 units out and stays. The test on flat comes first and so prevents a
      // division by zero.
      if (flat || std::fabs((x[t] - loc) / scale) <= endo_limit) x[t] = out[t] = 1.0f;
      else out[t] = x[t];
    }
    if (plot_switch > 0) {
      static float rw[arwork];
      // Runs the marked years through the pooled model to show how each outlier would echo in
      // later years.
      commie2(out, rw, n, pooled.phipool.data(), pooled.ippool, arwork);
      for (int t = 0; t < n; ++t) w[t] = rw[t];
      year_page(e, m, d, out, w, d, yr.depth + (k1 - 1), n, tsi1.itab(i, ify), 2, tsi1.ident(i),
                " residuals with mean", " endogenous outliers (>3.5 sd) with impulse response", "years",
                "measurements (y)", "years", "indices (z)", 8, plot_switch);
    }
  }
  if (arstate.endo_flat > 0)
    report(" *** endogenous disturbances: " + std::to_string(arstate.endo_flat) +
           " series without scale; no outliers marked in them");
  // Low outliers are counted downwards, so the page shows them below zero. Three of them in a year
  // of depth 12 give -3 and a fraction of -0.25; a year of depth 0 gets fraction 0.
  for (int k = 0; k < nyears; ++k) neg[k] = pos[k] = 0.0f;
  for (int j = 1; j <= nc; ++j) {
    const float* x = tsi1.column(j);
    for (int k = 0; k < nyears; ++k) {
      if (x[k] > 1.0f) pos[k] += 1.0f;
      else if (x[k] < 1.0f && x[k] != missing) neg[k] -= 1.0f;
    }
  }
  // Otherwise columns 13 to 16 keep the zeros that setup_data_file gave them.
  const bool store = o.o9_1 < 2 && o.o20_1 == 1;
  for (int k = 1; k <= nyears; ++k) {
    const float depth = tsi2.crn(k, 1);
    fneg[k - 1] = depth > 0.0f ? neg[k - 1] / depth : 0.0f;
    fpos[k - 1] = depth > 0.0f ? pos[k - 1] / depth : 0.0f;
    if (store) {
      tsi2.crn(k, 13) = neg[k - 1];
      tsi2.crn(k, 14) = pos[k - 1];
      tsi2.crn(k, 15) = fneg[k - 1];
      tsi2.crn(k, 16) = fpos[k - 1];
    }
  }
  if (o.o20_5 > 0 && o.pages > 0) {
    // Overwrites the first year of the mean line; depth0_to_one(7) fills tsmean afresh in the next
    // stage.
    tsi1.tsmean[0] = missing;
    year_page(neg, pos, w, fneg, fpos, w, yr.depth, nyears, iyr1, 2, commands.fname,
              " number of endogenous outliers (>3.5 sd)", " fraction of endogenous outliers (>3.5 sd)", "years",
              "number (y)", "years", "fraction (z)", 7, o.pages);
  }
  if (o.o18_1 > 0) save_endogenous_series();
}

// Builds no mean of its own: it copies the residual chronology and puts the pooled model back into
// it. It therefore needs column 6, yr.err and the limits as the residual stage left them.
void stage_tob_chronology() {
  OptionCopies& o = filestate.opt;
  if (!ar_stages_run()) return;
  const int n = filestate.nyears;
  for (int k = 1; k <= n; ++k) tsi2.crn(k, 7) = tsi2.crn(k, 6);
  report("");
  report(" |========================= tobrik chronology statistics =======================|");
  commie1(tsi2.column(7), yr.depth, arw, n, pooled.phipool.data(), pooled.ippool, arwork);
  depth0_to_one(7);
  if (o.o3_1 == 4) symmetry(tsi2.column(7), yr.w1, yr.w2, yr.w3, yr.w4, n, yr.depth);
  const float V = arstate.vinf;
  if (o.o12_3 == 1) {
    // Limits are widened by the factor F: a V of 1.25 gives 1.5, and a V of 1 or less gives 1,
    // which keeps the widths.
    const float F = 1.0f + std::sqrt(std::max(V - 1.0f, 0.0f));
    for (int k = 0; k < n; ++k) {
      if (!yr.limited[k]) continue;
      // The distance of each limit from the residual chronology is scaled and laid off from the
      // new mean. With F 1.5, column 6 at 1.0, limits 0.9 and 1.2 and a mean of 1.1, the new
      // limits are 0.95 and 1.4.
      const float c6 = tsi2.crn(k + 1, 6);
      yr.lo[k] = tsi1.tsmean[k] - F * (c6 - yr.lo[k]);
      yr.hi[k] = tsi1.tsmean[k] + F * (yr.hi[k] - c6);
    }
    confidence_band({"tob", "_tob_95%cl.txt", " tob ring width bootstrap", " splined tob bootstrap", "indices (y)",
                     "indices (z)", 4, false},
                    tsi1.tsmean);
  }
  float r[8] = {};
  chronology_moments(7, r);
  report("");
  report(o.o12_1 == 1 ? " |---------------- gaussian mean tobrik chronology statistics ------------------|"
                      : " |----------------- robust mean tobrik chronology statistics -------------------|");
  report("");
  report("");
  report("  first    last    total    mean    stdrd    skew    kurtosis    mean    serial");
  report("   year    year    years   index     dev     coeff     coeff     sens     corr");
  report(stats_row(r, 0));
  acf_tables(7, "|------------ tobrik chronology auto and partial autocorrelations -------------|",
             "t-1    t-2    t-3    t-4    t-5    t-6    t-7    t-8    t-9   t-10");
  // Replaces the residual fit in arstate with one of this chronology.
  chronology_fit(7, 11, 0);
  ar_table("|------------------- tobrik chronology autoregressive model -------------------|");
  set_label(" tob crn", " stab tob crn");
  // The floor of 1 keeps a V of zero or below out of the root and the division, and keeps the
  // division from raising an error.
  const float root = std::sqrt(std::max(V, 1.0f));
  for (int k = 1; k <= n; ++k) {
    yr.depth[k - 1] = static_cast<int>(tsi2.crn(k, 1));
    yr.err[k - 1] = yr.err[k - 1] / root;
  }
  write_records(3, tsi2.column(7), "tob");
}

// ------------------------------------------------------------------ call points

void stage_raw_analysis_block() { stage_block(Stage::raw); }
// Runs ahead of the raw chronology, which then averages the transformed values.
void stage_transformation() {
  const OptionCopies& o = filestate.opt;
  if (o.o3_1 <= 0) return;
  heading("|==================== transformed data statistical analyses ===================|");
  trnfrm(tsi1, stats, tsi2);
  if (o.o18_1 > 0) save_series("_trn.txt", "trn");
  stage_block(Stage::transformed);
}

namespace {

// The first-differences pass moved every series one year later: the data
// set follows, and so does the raw chronology's row.
void first_differences_shift() {
  // A data set of 1900 to 1999 becomes 1901 to 1999 with 99 years, and its last year stays. Column
  // 4 moves up one row so that row 1 is 1901 again; going upwards, each row is read before it is
  // overwritten.
  FileState& f = filestate;
  f.first_diff_passes += 1;
  f.iyr1 += 1;
  f.nyears -= 1;
  tsi1.itab(tsi1.nc + 1, ify) = f.iyr1;
  if (f.nyears >= 1)
    for (int k = 1; k <= f.nyears; ++k) tsi2.crn(k, 4) = tsi2.crn(k + 1, 4);
}

}  // namespace

// Option 4 picks the way: 0 leaves the store alone, -2 fits one regional curve, and other values
// run one or two passes of curve fits.
void stage_detrending() {
  icommands.ipass = 0;
  const OptionCopies& o = filestate.opt;
  if (o.o4_1 == 0) return;
  heading("|================== detrended data curve fits and statistics ==================|");
  if (o.o4_1 == -2) {
    commands.hdrline = filestate.savedhdr;
    static float curve[maxlen];
    rcs(curve, yr.depth, filestate.maxmean, filestate.pith.data(), filestate.title, yr.err, yr.lo, yr.hi,
        filestate.opt.pages);
    // The regional curve run used yr.depth as its own array, so the sample depths are taken back
    // from column 1.
    for (int k = 1; k <= filestate.nyears; ++k) yr.depth[k - 1] = static_cast<int>(tsi2.crn(k, 1));
    if (o.o18_1 > 0) {
      blank_title_label();
      save_series("_rcs_ind2.txt", "ind");
    }
  } else {
    static float curve[maxlen], copy[maxlen], smooth[maxlen], work[maxlen], first_fit[maxlen], coef[7];
    // detrend is not told the pass; it works by icommands.ipass, which must be set before the
    // call.
    icommands.ipass = 1;
    for (;;) {
      const bool first = icommands.ipass == 1;
      heading(first ? "|------------------------ results of first detrending -------------------------|"
                    : "|------------------------ results of second detrending ------------------------|");
      const int method = first ? o.o4_1 : o.o5_1;
      commands.hdrline = filestate.savedhdr;
      detrend(curve, copy, smooth, work, first_fit, coef, nullptr, stats);
      // Checked in each pass, so two passes of first differences move the first year on by two.
      if (method == -1) first_differences_shift();
      stage_allplot(Stage::detrended);
      if (o.o18_1 > 0) {
        blank_title_label();
        save_series(first ? "_ind1.txt" : "_ind2.txt", "ind");
      }
      icommands.ipass += 1;
      // A second pass runs only when option 5 names a method. The counter ends at 2 after one pass
      // and at 3 after two.
      if (!(icommands.ipass == 2 && o.o5_1 != 0)) break;
    }
  }
  stage_analysis(Stage::detrended);
}

// The order carries the data. The raw chronology must be built before detrending replaces the
// measurements, the pooled model must exist before the residual fit takes its order from it, and
// the outlier step must wait until the residuals have been averaged, because it overwrites them.
void run_stages() {
  stage_read_and_align();
  stage_release_detection();
  stage_raw_analysis_block();
  stage_transformation();
  stage_raw_chronology();
  stage_detrending();
  stage_std_chronology();
  stage_pooled_ar_residual();
  stage_residual_chronology();
  stage_endogenous_step();
  stage_tob_chronology();
  close_report_and_year_table();
  stage_summary_plots_spectra();
}

}  // namespace tobrik
