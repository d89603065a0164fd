// A whole run in-process: the start-up questions and the data-file loop with
// scripted answers, every page drawn through the recording backend on the
// null stand-in screen. The screen, how the run stopped and every plotting
// call come back.
#pragma once

#include <string>

#include "blocks.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/stop.h"
#include "plots/plplib.h"
#include "support/testutil.h"

namespace tobrik::test {

struct WholeRun {
  std::string screen;
  bool normal = false;  // ended by a normal stop
  std::string stop;     // the stop text
  PlotRecorder rec;
};

inline WholeRun run_whole(const std::string& answers) {
  WholeRun r;
  set_plot_backend(&r.rec);
  set_screen_device("null", true);
  {
    ScriptedConsole sc(answers);
    runstate = RunState{};
    commands.clear();
    icommands.clear();
    try {
      begin_run();
      startup_questions();
      data_file_loop();
    } catch (const ProgramStop& st) {
      r.normal = st.normal;
      r.stop = st.text;
    }
    channels().close_all();
    r.screen = sc.screen();
  }
  set_plot_backend(nullptr);
  return r;
}

}  // namespace tobrik::test
