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
inline std::string run_data_files(const std::string& answers) {
  ScriptedConsole sc(answers);
  runstate = RunState{};
  commands.clear();
  try {
    begin_run();
    startup_questions();
    data_file_loop();
  } catch (const ProgramStop& s) {
    EXPECT_TRUE(s.normal) << s.text;
  }
  channels().close_all();
  return sc.screen();
}

}  // namespace tobrik::test
