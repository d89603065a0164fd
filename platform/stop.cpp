/*
 * The stop functions throw a ProgramStop that differs only in its flags, and finish turns a caught
 * one into closed channels, a flushed message and an exit status.
 */
#include "platform/stop.h"

#include "platform/channels.h"
#include "platform/console.h"

namespace tobrik {

void stop(std::string_view text) { throw ProgramStop{std::string(text), false}; }

void stop_normal(std::string_view text) { throw ProgramStop{std::string(text), true}; }

void stop_data_file(std::string_view text) { throw ProgramStop{std::string(text), false, true}; }

int finish(const ProgramStop& s) {
  channels().close_all();
  // A blank stop text prints nothing.
  if (s.text.find_first_not_of(' ') != std::string::npos) con().put(s.text);
  con().flush();
  return s.normal ? 0 : 1;
}

}  // namespace tobrik
