// Command files written by tests: the option table that `set` makes from a
// cleared one, in the layout the command file reader takes (header line,
// then option lines 2 to 24 by the command file writer).
#pragma once

#include <functional>
#include <string>

#include "blocks.h"
#include "dialogue/cmdfile.h"
#include "platform/channels.h"
#include "platform/fields.h"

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

}  // namespace tobrik::test
