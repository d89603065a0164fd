// One read of a data file in the current directory by trread, as a run of
// the program reads it: the console, the report and how it ended.
#pragma once

#include <string>
#include <vector>

#include "blocks.h"
#include "platform/channels.h"
#include "platform/stop.h"
#include "series/store.h"
#include "support/testutil.h"

namespace tobrik::test {

struct TrreadRun {
  bool stopped = false;
  ProgramStop stop{};  // the stop, where the read stopped the program
  std::string screen;
  std::string title;
  std::vector<std::string> report;
  float maxmean = 0;
  int ngaps = 0;
};

// Reads `file` as data type `kind` (option 3 at `option3`, print level
// `print`: 2 prints the statistics table; a batch run where `batch`); the
// console answers `answers`.
inline TrreadRun trread_file(const std::string& file, const char* kind, int option3 = 0,
                             const std::string& answers = "", int print = 2, bool batch = false) {
  static std::vector<float> work(maxlen);
  static std::vector<int> mask(maxlen);
  commands.skind = kind;
  commands.batchmode = batch ? "y" : "n";
  icommands(3, 1) = option3;
  icommands(17, 1) = print;
  EXPECT_TRUE(channels().open(logunits.ludata, file, OpenStatus::old)) << file;
  EXPECT_TRUE(channels().open(logunits.luout, "out.txt", OpenStatus::fresh));
  TrreadRun r;
  ScriptedConsole sc(answers);
  std::string site(8, ' ');
  r.title.assign(85, ' ');
  try {
    trread(tsi1, work.data(), mask.data(), site, maxlen, maxser, r.title, r.maxmean, stats, r.ngaps);
  } catch (const ProgramStop& s) {
    r.stopped = true;
    r.stop = s;
  }
  r.screen = sc.screen();
  channels().close(logunits.ludata);
  channels().close(logunits.luout);
  r.report = read_lines("out.txt");
  return r;
}

}  // namespace tobrik::test
