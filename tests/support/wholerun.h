// A whole run in-process: the start-up questions and the data-file loop with
// scripted answers, every page drawn through the recording backend on the
// null stand-in screen. The screen, how the run stopped and every plotting
// call come back.
#pragma once

#include <string>

#include "blocks.h"
#include "plots/plplib.h"
#include "support/cmdfile_util.h"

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
  icommands.clear();
  LoopEnd e = run_loop_to_end(answers);
  r.screen = std::move(e.screen);
  r.normal = e.stop.normal;
  r.stop = e.stop.text;
  set_plot_backend(nullptr);
  return r;
}

}  // namespace tobrik::test
