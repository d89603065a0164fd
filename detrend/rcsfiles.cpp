/*
 * Turns the results of the regional curve pass into output: the saved store, the band of the mean,
 * the record sets, the fit heading and the plot pages. rcs_save and rcs_band share the unit
 * lufile, so one must close it before the other starts; when the file cannot be created they
 * report it and return, and the caller is not told. Work arrays are static and maxlen long, so L
 * and n must not exceed maxlen and calls must not overlap.
 */
#include "detrend/rcsfiles.h"

#include <algorithm>
#include <span>
#include <vector>

#include "blocks.h"
#include "chronology/bootstrap.h"
#include "detrend/detrend.h"
#include "detrend/indices.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/crnplt1.h"
#include "series/filehelp.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/text.h"
#include "series/tucson.h"

namespace tobrik {

namespace {

constexpr int band_min_depth = 5;  // rows with more series than this get splined limits
constexpr int band_page = 9;
constexpr int series_page = 1;

// Blanks columns 83-85 of a header line (kept so in hdrline).
void blank_tag(std::string& h) {
  // The fixed length comes first because replace throws when its offset, 82, lies beyond the end
  // of a short line.
  h = fixlen(h, 85);
  h.replace(82, 3, "   ");
}

// Creates a file fresh on lufile; a "***" line when it cannot be created.
bool open_fresh(const std::string& name) {
  if (channels().open(logunits.lufile, name, OpenStatus::fresh)) return true;
  con().blank_line();
  con().put(" *** rcs file cannot be created: " + name);
  return false;
}

struct SaveScratch {
  std::vector<float> work = std::vector<float>(maxlen);
  std::vector<int> iwork = std::vector<int>(maxlen), sel = std::vector<int>(maxser);
};

SaveScratch& save_scratch() {
  // Built at the first save and reused by later ones; sis gets these buffers as plain pointers, so
  // their sizes must agree with the maxlen and maxser passed to it.
  static SaveScratch s;
  return s;
}

}  // namespace

std::string rcs_raw_name(const std::string& fname) { return base_name(fname) + "_rcs_raw.txt"; }

std::string rcs_band_name(const std::string& fname) { return trimmed(fname) + "_rcs_95%cl.txt"; }

std::string rcs_ind1_name(const std::string& fname) { return trimmed(fname) + "_rcs_ind1.txt"; }

void rcs_save(const std::string& name, const char* tag, const std::string& title) {
  const int lufile = logunits.lufile;
  if (!open_fresh(name)) return;
  if (icommands(18, 1) < 4)
    for (auto& h : commands.hdrline) {
      // Works on the stored line itself, so the blanked columns remain for later writers of
      // hdrline.
      blank_tag(h);
      channels().write(lufile, h);
    }
  SaveScratch& s = save_scratch();
  sis(tsi1.xs, s.work.data(), tsi1.nc, tsi1.itabs, tsi1.idents.data(), s.iwork.data(), s.sel.data(), title,
      maxlen, maxser, tag);
  channels().close(lufile, true);
}

std::string rcs_band_heading(int stiffness) {
  std::string h = "  year    nc     std    2.5%   97.5%     spl    2.5%   97.5%";
  // Offsets 36-40 are the five blanks before "spl", so the number stands against the label (50
  // gives "50spl") and the later headings keep their columns.
  h.replace(36, 5, fi(stiffness, 5));
  return h;
}

void rcs_band(const float* mean, float* lo, float* hi, const char* limited, const int* depth, int L,
              const float* coef, int code, int& pages) {
  static std::vector<float> s1(maxlen), s2(maxlen), s3(maxlen);
  // Real limits: a bootstrap interval of more than 5 series. With 5 or fewer
  // the limits are the mean itself, and a row without limits has none.
  static std::vector<char> real(maxlen), has_series(maxlen);
  for (int r = 0; r < L; ++r) {
    // Both conditions are needed: a row with limits but 5 series fails, one with 6 passes. The
    // flag selects the rows for the limits' spline and, further down, the rows to be overwritten.
    real[r] = limited[r] && depth[r] > band_min_depth ? 1 : 0;
    has_series[r] = depth[r] > 0 ? 1 : 0;
  }
  const int stiff = icommands(12, 4);
  std::fill(s2.begin(), s2.begin() + L, 0.0f);
  std::fill(s3.begin(), s3.begin() + L, 0.0f);
  // The mean's spline over the age rows with series (rows without series
  // bridged), as the limits' spline over the rows with real limits.
  std::copy(mean, mean + L, s1.begin());
  spline_bridged(L, mean, has_series.data(), stiff, s1.data());
  spline_limits(L, lo, hi, real.data(), stiff, s2.data(), s3.data());
  // Must follow spline_limits, which needs the bootstrap limits as they came in. The caller's lo
  // and hi are changed here: a row of 3 series ends with a band of zero width on the mean, and its
  // two limit splines fall on the mean's spline.
  for (int r = 0; r < L; ++r)
    if (!real[r]) {
      lo[r] = hi[r] = mean[r];
      s2[r] = s3[r] = s1[r];
    }
  if (icommands(12, 2) > 0 && pages > 0) {
    const auto n = static_cast<std::size_t>(L);
    int method = code;
    crnplt1({mean, n}, {lo, n}, {hi, n}, {s1.data(), n}, {s2.data(), n}, {s3.data(), n}, {depth, n}, L, 1, 2,
            commands.fname, " rcs ring width bootstrap", " splined rcs bootstrap", "years", "ring widths (z)",
            "years", "ring widths (y)", band_page, first_char(commands.pltchr), pages, maxlen, {coef, 7}, method);
  }
  const int lufile = logunits.lufile;
  // A failure here loses the file and nothing else: the page has been drawn and lo and hi are
  // already adjusted.
  if (!open_fresh(rcs_band_name(commands.fname))) return;
  channels().write(lufile, rcs_band_heading(stiff));
  // Row r is age r + 1. The widths, two of 6 and six of 8, add up to the 60 characters of the
  // heading and must change together with it.
  for (int r = 0; r < L; ++r)
    channels().write(lufile, fi(r + 1, 6) + fi(depth[r], 6) + ff(mean[r], 8, 3) + ff(lo[r], 8, 3) +
                                 ff(hi[r], 8, 3) + ff(s1[r], 8, 3) + ff(s2[r], 8, 3) + ff(s3[r], 8, 3));
  channels().close(lufile, true);
}

void rcs_title(std::string& title) {
  // Sets the length that the comparison and the replacement below rely on.
  title = fixlen(title, 85);
  if (title.compare(0, 6, "      ") == 0)
    title = fixlen(trimmed(commands.fname) + " -- no data title line provided --", 85);
  // The label is exactly 27 characters, so the title stays 85 long; title text in characters 54-80
  // is lost, and 81-85 are kept.
  title.replace(53, 27, " age-aligned rcs chronology");
}

void rcs_records(const float* mean, const float* err, int* depth, int L) {
  const LogUnits& u = logunits;
  const int crn_rcs = u.lucrn[4], err_rcs = u.lucrnerr[4];
  // Headers go to all four units before any record is written, so that they stand ahead of both
  // record sets.
  if (commands.outfmt != "cr")
    for (auto& h : commands.hdrline) {
      blank_tag(h);
      for (int unit : {u.lucrns, u.luerrs, crn_rcs, err_rcs}) channels().write(unit, h);
    }
  std::string site = fixlen(site_name(trimmed(commands.fname)), 8);
  static std::vector<float> vals(maxlen);
  std::string scratch(85, ' ');
  // trrw works on a copy of the values and on a name, start, count and position made anew for each
  // call, so nothing it does to them reaches mean, err or the next record set. Ages take the place
  // of years, starting at 1.
  auto put = [&](const float* v, const char* tag, int unit) {
    std::copy(v, v + L, vals.begin());
    std::string name = site;
    int first = 1, n = L, pos = 0;
    trrw(name, first, n, vals.data(), depth, pos, unit, 0, commands.outfmt, scratch, tag, maxlen,
         commands.hdrline);
  };
  put(mean, "rcs", u.lucrns);
  put(mean, "rcs", crn_rcs);
  put(err, "err", u.luerrs);
  put(err, "err", err_rcs);
}

void rcs_fit_heading(int o6) {
  auto put = [](const std::string& l) { channels().write(logunits.luout, l); };
  report_curve_options(o6, true);
  put("");
  put(" series   ident     option       a           b           c           d         p");
}

void rcs_series_page(const std::string& ident, const float* index, const float* curve, int n, int first,
                     int mode, float mean, float sd, const int* depth, int& show, const float* coef, int code) {
  static std::vector<float> w1(maxlen), w2(maxlen), w3(maxlen, 0.0f), w4(maxlen, 0.0f);
  for (int i = 0; i < n; ++i) {
    // Undoes the indexing to get the series back: with a curve value of 0.5, a ratio index of 1.2
    // gives 0.6, and a difference index of 0.1 also gives 0.6. The mode must be the one the
    // indices were made with.
    w1[i] = mode == index_differences ? index[i] + curve[i] : index[i] * curve[i];
    w2[i] = 1.0f;
  }
  // Differences need a second step, which brings the rebuilt values to the mean and sd given by
  // the caller. In ratio mode those two arguments are not used.
  if (mode == index_differences) {
    float r[8];
    moment(w1.data(), n, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    rescale(w1.data(), n, r[0], r[2], mean, sd);
  }
  // The first value -999 stands for an absent sixth curve, which is why its span holds one element
  // and not n.
  w4[0] = -999.0f;
  std::string name = fixlen(ident, 8);
  stringclean(name, 8);
  const auto sz = static_cast<std::size_t>(n);
  int method = code;
  crnplt1({w1.data(), sz}, {curve, sz}, {w3.data(), sz}, {index, sz}, {w2.data(), sz}, {w4.data(), 1},
          {depth, sz}, n, first, 1, name, "    ", "    ", "years", "measurements (y)", "years", "rcs indices (z)",
          series_page, first_char(commands.pltchr), show, maxlen, {coef, 7}, method);
}

}  // namespace tobrik
