// A regional curve pass over series put straight into the store, in a fresh
// directory with the report, the listings and the regional collection files
// open, pages drawn to the recorder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/rcs.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "series/tucson.h"
#include "support/testutil.h"

namespace tobrik::test {

struct RcsRun {
  TempDir dir;
  PlotRecorder rec;
  std::vector<float> curve = std::vector<float>(maxlen), err = std::vector<float>(maxlen),
                     lo = std::vector<float>(maxlen), hi = std::vector<float>(maxlen);
  std::vector<int> depth = std::vector<int>(maxlen), pith = std::vector<int>(maxser);
  std::string title = std::string(85, ' ');
  std::string screen;
  bool stopped = false;
  std::string stop_text;
  bool file_only = false;  // the stop ends the data file only
  int pages = 1;           // the caller's page switch of the band page

  struct Series {
    std::string id;
    int first;
    std::vector<float> v;
    int yfp;
  };
  std::vector<Series> series;

  // Batch mode, biweight mean, line curve, print level 2, Tucson listings.
  RcsRun() {
    tsi1.clear();
    icommands.clear();
    commands.clear();
    icommands(4, 1) = -2;
    icommands(5, 1) = 4;
    icommands(6, 1) = 1;
    icommands(8, 1) = 1;
    icommands(12, 1) = 2;
    icommands(12, 4) = 50;
    icommands(17, 1) = 2;
    commands.batchmode = "y";
    commands.outfmt = "iw";
    commands.fname = fixlen("abc.txt", 60);
    const LogUnits& u = logunits;
    channels().open(u.luout, "abc_out.txt", OpenStatus::fresh);
    channels().open(u.lutabs, "abc_tabs.txt", OpenStatus::fresh);
    channels().open(u.lucrns, "abc_crns.txt", OpenStatus::fresh);
    channels().open(u.luerrs, "abc_errs.txt", OpenStatus::fresh);
    const char* coll[] = {"crns_raw.txt", "crns_std.txt", "crns_res.txt", "crns_tob.txt", "crns_rcs.txt"};
    const char* errs[] = {"crns_raw_err.txt", "crns_std_err.txt", "crns_res_err.txt", "crns_tob_err.txt",
                          "crns_rcs_err.txt"};
    for (int i = 0; i < 5; ++i) {
      channels().open(u.lucrn[i], coll[i], OpenStatus::fresh);
      channels().open(u.lucrnerr[i], errs[i], OpenStatus::fresh);
    }
    set_plot_backend(&rec);
    set_screen_device("null", false);
  }
  ~RcsRun() {
    set_plot_backend(nullptr);
    tsi1.clear();
    icommands.clear();
    commands.clear();
  }

  void add(const std::string& id, int first, std::vector<float> v, int yfp_ = 0) {
    series.push_back({id, first, std::move(v), yfp_});
  }

  // Puts the series on their calendar rows.
  void store() {
    const int nc = static_cast<int>(series.size());
    int a = series[0].first, b = a;
    for (const auto& s : series) {
      a = std::min(a, s.first);
      b = std::max(b, s.first + static_cast<int>(s.v.size()) - 1);
    }
    tsi1.nc = nc;
    for (int k = 1; k <= nc; ++k) {
      const auto& s = series[k - 1];
      for (std::size_t i = 0; i < s.v.size(); ++i) tsi1.x(s.first - a + 1 + static_cast<int>(i), k) = s.v[i];
      tsi1.ident(k) = fixlen(s.id, 8);
      tsi1.itab(k, ify) = s.first;
      tsi1.itab(k, ily) = s.first + static_cast<int>(s.v.size()) - 1;
      tsi1.itab(k, yfp) = s.yfp;
      tsi1.itab(k, ics) = 1;
    }
    tsi1.itab(nc + 1, ify) = a;
    tsi1.itab(nc + 1, ily) = b;
  }

  // Runs the pass with scripted answers; the screen is kept, a stop noted.
  void run(const std::string& answers = "") {
    if (tsi1.nc == 0) store();
    ScriptedConsole sc(answers);
    try {
      rcs(curve.data(), depth.data(), 5.0f, pith.data(), title, err.data(), lo.data(), hi.data(), pages);
    } catch (const ProgramStop& s) {
      stopped = true;
      stop_text = s.text;
      file_only = s.file_only;
    }
    screen = sc.screen();
    channels().close_all();
  }

  bool on_screen(const std::string& line) const { return screen.find(line) != std::string::npos; }
};

// One record set of an "iw" listing: values by year from the lines with `tag`.
struct RecordSet {
  std::vector<int> year, count;
  std::vector<double> value;
};

inline RecordSet index_records(const std::string& file, const std::string& tag) {
  RecordSet r;
  for (const auto& l : read_lines(file)) {
    if (l.size() < 85 || l.substr(82, 3) != tag) continue;
    const int year = std::atoi(l.substr(6, 4).c_str());
    const int start = decade_position(year);
    for (int p = start; p <= 10; ++p) {
      const std::string pair = l.substr(10 + (p - 1) * 7, 7);
      const int v = std::atoi(pair.substr(0, 4).c_str());
      if (v == 9990) continue;
      r.year.push_back(year - start + p);
      r.value.push_back(v / 1000.0);
      r.count.push_back(std::atoi(pair.substr(4, 3).c_str()));
    }
  }
  return r;
}

// Comma-separated series file (save format 7): year, then one value a series.
inline std::vector<std::vector<double>> comma_rows(const std::string& file) {
  std::vector<std::vector<double>> rows;
  const auto lines = read_lines(file);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<double> row;
    std::size_t b = 0;
    for (;;) {
      const std::size_t e = lines[i].find(',', b);
      row.push_back(std::atof(lines[i].substr(b, e - b).c_str()));
      if (e == std::string::npos) break;
      b = e + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tobrik::test
