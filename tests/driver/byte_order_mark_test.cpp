// A UTF-8 byte-order mark that an editor wrote at the start of an input file
// changes nothing a run reads: every reader (data files of each kind, the
// data-file list, command files, batch detail files, pith offset files)
// gives the same values, names, notes and outputs as for the file without it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "blocks.h"
#include "detrend/pith.h"
#include "driver/detail.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "series/cru.h"
#include "series/tucson.h"
#include "support/cmdfile_util.h"
#include "support/testutil.h"
#include "support/trread_run.h"

namespace tobrik {
namespace {

using test::ScriptedConsole;
using test::TempDir;
using test::write_file;

const std::string bom = "\xEF\xBB\xBF";

// Everything trread makes of `file` read as data type `kind`: the console,
// the report, the title and every stored series (name, years, values bit
// for bit).
std::string store_reading(const std::string& file, const char* kind) {
  const test::TrreadRun r = test::trread_file(file, kind, 0, "\n");
  std::ostringstream d;
  d << "stopped: " << r.stopped << " " << r.stop.text << "\ntitle: " << r.title << "\nscreen:\n"
    << r.screen << "report:\n";
  for (const auto& l : r.report) d << l << "\n";
  d << "series: " << tsi1.nc << "\n" << std::hexfloat;
  for (int k = 1; k <= tsi1.nc; ++k) {
    d << tsi1.ident(k) << " " << tsi1.itab(k, ify) << " " << tsi1.itab(k, ily) << ":";
    const float* v = tsi1.column(k);
    for (int row = 0; row < maxlen; ++row)
      if (v[row] != missing) d << " " << row << "=" << v[row];
    d << "\n";
  }
  return d.str();
}

// Data files written by the program's own writers from known values.
std::string ring_widths(std::string_view name, int first, int n, float start) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = start + 0.01f * static_cast<float>(i % 37);
  channels().open(logunits.lufile, "w.tmp", OpenStatus::fresh);
  std::string nm(name), title(85, ' ');
  std::array<std::string, 3> hl = {std::string(85, ' '), std::string(85, ' '), std::string(85, ' ')};
  int pos = 0;
  trrw(nm, first, n, v.data(), nullptr, pos, logunits.lufile, 0, "mw", title, "raw", maxlen, hl);
  channels().close(logunits.lufile);
  return test::read_file("w.tmp");
}

std::string indices(const char* mode, std::string_view name, int first, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  std::vector<int> depth(static_cast<std::size_t>(n), 3);
  for (int i = 0; i < n; ++i) v[i] = 0.8f + 0.013f * static_cast<float>(i % 29);
  channels().open(logunits.lufile, "w.tmp", OpenStatus::fresh);
  std::string nm(name), title(85, ' ');
  std::array<std::string, 3> hl = {std::string(85, ' '), std::string(85, ' '), std::string(85, ' ')};
  int pos = 0;
  trrw(nm, first, n, v.data(), depth.data(), pos, logunits.lufile, 0, mode, title, "std", maxlen, hl);
  channels().close(logunits.lufile);
  return test::read_file("w.tmp");
}

std::string compact(std::string_view name, int first, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  std::vector<int> iwork(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = 1.5f - 0.021f * static_cast<float>(i % 23);
  channels().open(logunits.lufile, "w.tmp", OpenStatus::fresh);
  datw(name, v.data(), iwork.data(), n, first, logunits.lufile, "raw", maxlen);
  channels().close(logunits.lufile);
  return test::read_file("w.tmp");
}

std::string self_describing() {
  return "self-describing group" + std::string(58, ' ') + "#\n" + "TREE0001 the name record\n" +
         "n " + fi(5, 8) + "  " + fi(1801, 8) + "  (3f8.3)\n" +
         "   1.234     567   0.5\n    2000     -10\n";
}

const char* const header_lines =
    "SIT    1 Site name\n"
    "SIT    2 Second header line\n"
    "SIT    3 Third header line\n";

// One input file of a reader, the BOM put before it or not.
struct Row {
  const char* what;
  std::string file;                         // the file that gets the mark
  std::function<std::string()> content;     // its content (in the test's directory)
  std::function<std::string()> reading;     // all that the reader makes of it
};

std::string file_reading(const Row& row, bool with_mark) {
  TempDir dir;
  const std::string content = row.content();
  write_file(row.file, with_mark ? bom + content : content);
  return row.reading();
}

TEST(ByteOrderMark, EveryDataFileKindReadsAsWithout) {
  auto data = [](const char* kind) { return [kind] { return store_reading("d.txt", kind); }; };
  const std::vector<Row> rows = {
      {"Tucson ring widths, data first", "d.txt",
       [] { return ring_widths("CAM011", 1530, 47, 1.04f) + ring_widths("CAM021", 1611, 12, 0.5f); },
       data("mr")},
      {"Tucson ring widths, header lines first", "d.txt",
       [] { return header_lines + ring_widths("TREE01A", 1900, 23, 1.2f); }, data("mr")},
      {"Tucson ring widths, a text line first", "d.txt",
       [] { return "a title line\n" + ring_widths("TREE01A", -12, 30, 0.3f); }, data("mr")},
      {"Tucson indices", "d.txt",
       [] { return indices("iw", "CHRON", 1702, 40) + indices("iw", "SECOND", 1800, 5); },
       data("ir")},
      {"UEA CRU", "d.txt", [] { return indices("cr", "CRU001", 1702, 40) + indices("cr", "CRU002", -1003, 9); },
       data("cr")},
      {"compact", "d.txt", [] { return compact("FIRST", -20, 31) + compact("SECOND", 1700, 5); },
       data("cd")},
      {"self-describing", "d.txt", [] { return self_describing() + ring_widths("S01", 1901, 9, 1.0f); },
       data("mr")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string plain = file_reading(row, false);
    EXPECT_EQ(plain.find("***"), std::string::npos) << plain;
    EXPECT_EQ(file_reading(row, true), plain);
  }
}

TEST(ByteOrderMark, PublishedFilesReadAsWithout) {
  const std::vector<std::string> files = {"ca533.rwl", "cana209.rwl", "cana326_error.rwl",
                                          "co021.rwl", "nc004.rwl",   "nm580.rwl",
                                          "viet001.rwl", "wa082.rwl", "wwr.rwl"};
  TOBRIK_NEED_RWL(dir, "ca533.rwl", "cana209.rwl", "cana326_error.rwl", "co021.rwl", "nc004.rwl",
                  "nm580.rwl", "viet001.rwl", "wa082.rwl", "wwr.rwl");
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    const std::string text = test::read_file(dir + "/" + f);
    const Row row{"published", "d.rwl", [&] { return text; }, [] { return store_reading("d.rwl", "mr"); }};
    EXPECT_EQ(file_reading(row, true), file_reading(row, false));
  }
}

// A whole batch run of one data file: its list, command file and batch
// detail file; the mark before one of them. Every file the run leaves
// (outputs, the detail file it writes again) and the screen are those of the
// run without the mark; the marked input itself stays as it was.
void options() {
  icommands(1, 1) = 1;
  icommands(12, 1) = 1;
  icommands(17, 1) = 2;
  icommands(18, 1) = 6;  // the series saved in TAB-separated columns
  commands.mask = "SSSTTCC ";
}

std::string run_reading(const std::string& marked, bool with_mark) {
  TempDir dir;
  std::map<std::string, std::string> inputs;
  inputs["site1.txt"] = header_lines + ring_widths("S1", 1901, 24, 1.0f) +
                        ring_widths("S2", 1903, 30, 2.0f) + ring_widths("S3", 1890, 19, 0.7f);
  test::write_command_file("site1_log.txt", "site1.txt", options);
  inputs["site1_log.txt"] = test::read_file("site1_log.txt");
  inputs["list.txt"] = "site1.txt\n";
  // S2 not used.
  std::string detail;
  for (const auto& l : detail_heading) detail += l + "\n";
  const int ify_of[3] = {1901, 1903, 1890}, n_of[3] = {24, 30, 19};
  for (int k = 0; k < 3; ++k) {
    DetailRecord r = default_record(k + 1);
    r.ident = fixlen("S" + std::to_string(k + 1), 8);
    r.col[ify - 1] = ify_of[k];
    r.col[ily - 1] = ify_of[k] + n_of[k] - 1;
    if (k == 1) r.col[icu - 1] = 0;
    detail += detail_record(k + 1, r) + "\n";
  }
  inputs["site1_detail.txt"] = detail;
  for (const auto& [name, text] : inputs) write_file(name, with_mark && name == marked ? bom + text : text);

  const test::LoopEnd e = test::run_loop_to_end("\nlist.txt\nrun one\ny\n" + std::string(20, '\n'));
  std::ostringstream d;
  d << "stop: " << e.stop.normal << " " << e.stop.text << "\nscreen:\n" << e.screen;
  for (const auto& [name, text] : test::files_here()) {
    const bool untouched = with_mark && name == marked && text == bom + inputs[name];
    d << "--- " << name << "\n" << (untouched ? inputs[name] : text);
  }
  return d.str();
}

TEST(ByteOrderMark, ListCommandAndDetailFilesRunAsWithout) {
  for (const char* marked : {"list.txt", "site1_log.txt", "site1_detail.txt", "site1.txt"}) {
    SCOPED_TRACE(marked);
    const std::string plain = run_reading(marked, false);
    ASSERT_NE(plain.find("stop: 1"), std::string::npos) << plain.substr(0, 2000);
    ASSERT_NE(plain.find("--- site1_out.txt"), std::string::npos);
    // The detail file is read: S2 is not used.
    ASSERT_NE(plain.find("number of series read in:    2"), std::string::npos);
    EXPECT_EQ(run_reading(marked, true), plain);
  }
}

// The pith offset file, read in free form, through a format, and
// reformatted from columns (its former content kept in its "_save" copy).
std::string pith_reading(const std::string& answers) {
  tsi1.clear();
  icommands.clear();
  commands.clear();
  commands.batchmode = "n";
  tsi1.nc = 3;
  for (int k = 1; k <= 3; ++k) {
    tsi1.ident(k) = fixlen("core" + std::to_string(k), 8);
    tsi1.itab(k, ify) = 1900;
    tsi1.itab(k, ily) = 1949;
  }
  std::vector<int> pith(5, -777);
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  std::ostringstream d;
  {
    ScriptedConsole sc(answers);
    try {
      pith_offsets(pith.data(), 3, 2);
    } catch (const ProgramStop& s) {
      d << "stopped: " << s.text << "\n";
    }
    d << sc.screen();
  }
  channels().close_all();
  for (int k = 0; k < 5; ++k) d << " " << pith[static_cast<std::size_t>(k)];
  for (const auto& [name, text] : test::files_here())
    if (name != "p.txt") d << "\n--- " << name << "\n" << text;
  return d.str();
}

TEST(ByteOrderMark, PithOffsetFilesReadAsWithout) {
  const std::vector<Row> rows = {
      {"free form", "p.txt", [] { return std::string("3\n5\n 12\n"); },
       [] { return pith_reading("p.txt\nm\n\n\n\n"); }},
      {"free form, a title first", "p.txt", [] { return std::string("site pith data\n3\n5\n12\n"); },
       [] { return pith_reading("p.txt\nm\n\n\n\n"); }},
      {"format (i5)", "p.txt", [] { return std::string("    3\n    5\n   12\n"); },
       [] { return pith_reading("p.txt\nm\nn\n(i5)\n\n"); }},
      {"reformatted (first cambial age years)", "p.txt", [] { return std::string("1 4\n2 6\n3 13\n"); },
       [] { return pith_reading("p.txt\nm\ny\n2\n2\n2\n\n\n"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string plain = file_reading(row, false);
    EXPECT_NE(plain.find(" 3 5 12 -777"), std::string::npos) << plain;
    EXPECT_EQ(file_reading(row, true), plain);
  }
}

}  // namespace
}  // namespace tobrik
