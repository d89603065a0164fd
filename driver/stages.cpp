#include "driver/stages.h"

#include <cmath>

#include "blocks.h"
#include "dialogue/intfields.h"
#include "driver/block.h"
#include "driver/services.h"
#include "driver/setup.h"
#include "driver/state.h"
#include "driver/yeartable.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int min_band_stiffness = 5;  // years: the smallest band spline cutoff

void report(const std::string& line) { channels().write(logunits.luout, line); }

void heading(const std::string& line) {
  report("");
  report(" " + line);
}

bool blank6(const std::string& s) { return fixlen(s, 6) == "      "; }

void set_site() { filestate.site.replace(0, 6, fixlen(filestate.base, 6)); }

[[noreturn]] void not_connected(const char* what) {
  stop(std::string(" *** ") + what + " is not part of this build");
}

// Writes the series of the store to base name + suffix with the tag, led by
// the saved header lines in the Tucson and CRU save formats.
void save_series(const char* suffix, const char* tag) {
  if (!services().sis) not_connected("the series saver");
  const std::string name = output_name(filestate.base, suffix);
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
  services().sis(filestate.title, tag);
  channels().close(logunits.lufile, true);
}

// A spline of n values into ys; a spline that could not be fitted is
// replaced by its input, so no code reaches a file, page or division.
void spline_or_input(int n, const float* y, float* ys, int period) {
  if (n < 1) return;
  float p = 0;
  if (!services().spline) not_connected("the smoothing spline");
  services().spline(n, y, ys, p, period);
  if (spline_failed(ys[0]))
    for (int i = 0; i < n; ++i) ys[i] = y[i];
}

// One mean chronology of the store into crn column `col`. The limits are
// cleared first, so a year without limits never shows another build's.
void build_chronology(int col, char kind) {
  if (!services().robsum) not_connected("the chronology builder");
  for (int k = 0; k < maxlen; ++k) yr.lo[k] = yr.hi[k] = 0.0f;
  services().robsum(yr.depth, tsi2.column(2), tsi2.column(3), tsi2.column(col), yr.w1, yr.w2, yr.w3, yr.w4,
                    yr.w5, filestate.maxmean, filestate.rbarall, kind, yr.err, yr.lo, yr.hi);
}

// The chronology label in the title: 8 characters in columns 78-85, or the
// 13-character stabilized form in columns 73-85.
void set_label(const char* plain, const char* stab) {
  filestate.title = fixlen(filestate.title, 85);
  if (filestate.opt.o13_1 != 0 && stab) filestate.title.replace(72, 13, stab);
  else filestate.title.replace(77, 8, plain);
}

// Header lines and records of one chronology kind (collection index i).
void write_records(int i, const float* chron, const char* tag) {
  const int units[4] = {logunits.lucrns, logunits.luerrs, logunits.lucrn[i], logunits.lucrnerr[i]};
  if (commands.outfmt != "cr") {
    for (auto& h : commands.hdrline) {
      h = fixlen(h, 85);
      h.replace(82, 3, "   ");
      for (int u : units) channels().write(u, h);
    }
  }
  if (!services().trrw_write) not_connected("the chronology record writer");
  auto rec = [&](const float* v, int unit, const char* t) {
    services().trrw_write(filestate.site, filestate.iyr1, filestate.nyears, v, yr.depth, unit, commands.outfmt,
                          t);
  };
  rec(chron, logunits.lucrns, tag);
  rec(chron, logunits.lucrn[i], tag);
  rec(yr.err, logunits.luerrs, "err");
  rec(yr.err, logunits.lucrnerr[i], "err");
}

void all_series_page(const char* title, const char* ylabel, int apkind) {
  const int v = filestate.opt.o19_1;
  if ((v == 1 || v == 3) && services().crnplt3) services().crnplt3(title, "years", ylabel, apkind);
}

void chronology_heading(const char* piece1) {
  report("");
  report(std::string(" ") + piece1 + "chronology statistics ======================|");
}

}  // namespace

// ------------------------------------------------------------------ reading

void align_series(int iyr1) {
  for (int j = 1; j <= tsi1.nc; ++j) {
    const int offset = tsi1.itab(j, ify) - iyr1;
    const int length = tsi1.itab(j, ily) - tsi1.itab(j, ify) + 1;
    if (offset <= 0) continue;
    float* col = tsi1.column(j);
    // The reader keeps every series within the data set's span.
    if (length >= 1 && length + offset <= maxlen)
      for (int i = length; i >= 1; --i) col[i + offset - 1] = col[i - 1];
    for (int i = 1; i <= offset && i <= maxlen; ++i) col[i - 1] = missing;
  }
}

void fill_title_and_headers(std::string& title, bool title_with_tail) {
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
  if (!services().trread) not_connected("the series reader");
  services().trread(filestate.site, filestate.title, filestate.maxmean, filestate.ngaps);
  const int nc = tsi1.nc;
  filestate.iyr1 = tsi1.itab(nc + 1, ify);
  filestate.iyr2 = tsi1.itab(nc + 1, ily);
  filestate.nyears = filestate.iyr2 - filestate.iyr1 + 1;
  if (filestate.nyears >= 1)
    for (int k = 1; k <= std::min(filestate.nyears, maxlen); ++k)
      for (int c = 1; c <= 12; ++c) tsi2.crn(k, c) = missing;
  align_series(filestate.iyr1);
  set_site();
  fill_title_and_headers(filestate.title, true);
  filestate.savedhdr = commands.hdrline;

  OptionCopies& o = filestate.opt;
  if (o.o18_1 > 0) save_series("_raw.txt", "raw");
  if (filestate.ngaps > 0) {
    const int kept = o.o18_1;
    if (kept == 0) o.o18_1 = icommands(18, 1) = 1;
    con().blank_line();
    con().put(" fill in missing data gaps now and save infilled data");
    if (!services().fillin) not_connected("gap infilling");
    services().fillin();
    set_site();
    save_series("_gap.txt", "gap");
    o.o18_1 = icommands(18, 1) = kept;
  }
}

// ------------------------------------------------------------------ band

std::string band_heading(const char* word, int stiffness) {
  std::string h = "  year    nc     raw    2.5%   97.5%     spl    2.5%   97.5%";
  h.replace(17, 3, word);
  h.replace(36, 5, fi(stiffness, 5));
  return h;
}

void confidence_band(const BandSpec& b, float* chron) {
  const int n = filestate.nyears;
  int lead = 0;
  while (lead < n && yr.lo[lead] == 0.0f) ++lead;
  int trail = 0;
  while (trail < n - lead && yr.lo[n - 1 - trail] == 0.0f) ++trail;
  const int length = n - lead - trail;
  const int first = filestate.iyr1 + lead;
  std::vector<char> nolimit(static_cast<std::size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) nolimit[k] = (k < lead || k >= lead + length || yr.lo[k] == 0.0f);

  OptionCopies& o = filestate.opt;
  for (;;) {
    for (int k = 0; k < maxlen; ++k) yr.w2[k] = yr.w3[k] = 0.0f;
    spline_or_input(n, chron, yr.w1, icommands(12, 4));
    // A band of no years draws nothing and fits no limit spline.
    if (length > 0) {
      spline_or_input(length, yr.lo + lead, yr.w2 + lead, icommands(12, 4));
      spline_or_input(length, yr.hi + lead, yr.w3 + lead, icommands(12, 4));
    }
    for (int k = 0; k < n; ++k) {
      if (!nolimit[k]) continue;
      yr.w2[k] = yr.w3[k] = yr.w1[k];
      yr.lo[k] = yr.hi[k] = chron[k];
    }
    bool drawn = false;
    if (o.o12_2 > 0 && length > 0 && services().crnplt1) {
      services().crnplt1(chron + lead, yr.lo + lead, yr.hi + lead, yr.w1 + lead, yr.w2 + lead, yr.w3 + lead,
                         yr.depth + lead, length, first, b.psub, commands.fname, b.title1, b.title2, "years",
                         b.ylabel, "years", b.zlabel, 9, o.plot19);
      drawn = true;
    }
    if (!drawn || !b.ask_spline) break;
    bool change = false;
    for (;;) {
      con().blank_line();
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
      icommands(12, 4) = o.o12_4 = v;
      break;
    }
  }

  const std::string name = output_name(filestate.base, b.suffix);
  if (!channels().open(logunits.lufile, name, OpenStatus::fresh)) {
    con().blank_line();
    con().put(" *** band file cannot be created: " + name);
    return;
  }
  channels().write(logunits.lufile, band_heading(b.word, icommands(12, 4)));
  for (int k = 0; k < n; ++k) {
    std::string l = fi(filestate.iyr1 + k, 6) + fi(static_cast<long long>(tsi2.crn(k + 1, 1)), 6);
    for (float v : {chron[k], yr.lo[k], yr.hi[k], yr.w1[k], yr.w2[k], yr.w3[k]}) l += ff(v, 8, 3);
    channels().write(logunits.lufile, l);
  }
  channels().close(logunits.lufile, true);
}

// ------------------------------------------------------------------ chronologies

void stage_raw_chronology() {
  OptionCopies& o = filestate.opt;
  if (o.o12_1 == 0) return;
  commands.skind = "n ";
  commands.hdrline = filestate.savedhdr;
  chronology_heading("|======================== raw data ");
  build_chronology(4, 'n');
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
  const FileState& f = filestate;
  std::string l = fi(f.iyr1, 7) + fi(f.iyr2, 8);
  l += f.nyears < wide_from ? fi(f.nyears, 8) + " " : fi(f.nyears, 9);
  l += ff(r[0], 8, 3) + ff(r[2], 8, 3) + ff(r[4], 9, 3) + ff(r[5], 11, 3) + ff(r[6], 9, 3) + ff(r[7], 9, 3);
  return l;
}

}  // namespace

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
  if (o.o3_1 == 4 && services().symmetry && services().moment1) {
    services().symmetry(tsi2.column(5), yr.w1, yr.w2, yr.w3, yr.w4, n, yr.depth);
    float r[8] = {};
    services().moment1(tsi2.column(5), yr.depth, n, r);
    report("");
    report(" |-------------------- final adjusted chronology statistics --------------------|");
    report("");
    report("  first    last    total    mean    stdrd    skew    kurtosis    mean    serial");
    report("   year    year    years   index     dev     coeff     coeff     sens     corr");
    report(stats_row(r, 1000));
  }
  if (o.o12_3 == 1)
    confidence_band({"std", "_std_95%cl.txt", " std ring width bootstrap", " splined std bootstrap", "indices (y)",
                     "indices (z)", 2, false},
                    tsi1.tsmean);
  all_series_page("tree ring indices with mean", "indices (y)", 3);
  set_label(" std crn", " stab std crn");
  write_records(1, tsi2.column(5), "std");
}

// ------------------------------------------------------------------ call points

void stage_release_detection() {}
void stage_raw_analysis_block() { stage_block(Stage::raw); }
void stage_transformation() {}
void stage_detrending() {}
void stage_pooled_ar_residual() {}
void stage_residual_chronology() {}
void stage_endogenous_step() {}
void stage_tob_chronology() {}
void stage_summary_plots_spectra() {}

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
