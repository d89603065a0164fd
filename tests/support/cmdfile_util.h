// Command files written by tests: the option table that `set` makes from a
// cleared one, in the layout the command file reader takes (header line,
// then option lines 2 to 24 by the command file writer); and whole runs of
// the data-file loop from them.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "blocks.h"
#include "dialogue/cmdfile.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "support/testutil.h"

namespace tobrik::test {

inline void write_command_file(const std::string& name, const std::string& data_file,
                               const std::function<void()>& set) {
  const OptionTable kept = icommands;
  const std::string kept_mask = commands.mask;
  icommands.clear();
  commands.mask = std::string(8, ' ');
  set();
  const int u = logunits.lulog;
  channels().open(u, name, OpenStatus::fresh);
  channels().write(u, fixlen("data file #  1  --  " + data_file, 80));
  wlf(icommands, commands.mask, u);
  channels().close(u, true);
  icommands = kept;
  commands.mask = kept_mask;
}

// One run in-process from the start-up questions through the data-file loop
// with the scripted answers; a normal end is expected. Returns the screen.
// One whole run of the data-file loop from scripted answers: the screen and
// the stop that ended it.
struct LoopEnd {
  std::string screen;
  ProgramStop stop{"", true};
};

inline LoopEnd run_loop_to_end(const std::string& answers) {
  ScriptedConsole sc(answers);
  runstate = RunState{};
  commands.clear();
  LoopEnd e;
  try {
    begin_run();
    startup_questions();
    data_file_loop();
  } catch (const ProgramStop& s) {
    e.stop = s;
  }
  channels().close_all();
  e.screen = sc.screen();
  return e;
}

// A run that must end normally; its screen.
inline std::string run_data_files(const std::string& answers) {
  const LoopEnd e = run_loop_to_end(answers);
  EXPECT_TRUE(e.stop.normal) << e.stop.text;
  return e.screen;
}

}  // namespace tobrik::test
