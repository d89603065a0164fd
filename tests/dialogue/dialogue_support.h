// Helpers of the dialogue tests: run a dialogue routine on scripted answers
// and keep its screen and how it ended.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../support/testutil.h"
#include "blocks.h"
#include "dialogue/options.h"

namespace tobrik::test {

struct Session {
  std::vector<std::string> lines;
  bool stopped = false;
  bool normal = false;
  std::string stop_text;

  int count(const std::string& text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
  bool shows(const std::string& text) const { return count(text) > 0; }
};

inline Session run_dialogue(const std::function<void()>& f, const std::string& answers) {
  ScriptedConsole sc(answers);
  Session s;
  try {
    f();
  } catch (const ProgramStop& e) {
    s.stopped = true;
    s.normal = e.normal;
    s.stop_text = e.text;
  }
  s.lines = sc.lines();
  return s;
}

// The option tables as a fresh menu leaves them.
inline void fresh_options() {
  icommands.clear();
  commands.clear();
  set_menu_defaults();
}

}  // namespace tobrik::test
