/*
 * Sends lines and prompts to one stream and takes answers from another, unless the calling thread
 * has a capture in force. A thread-local pointer decides this: while it is set, the two put calls
 * and the two waits append events to that record, and play_back later turns the events into the
 * same calls on the shared console. During a capture flush does nothing and read_line throws, so
 * ask45 and ask_yn cannot run to an answer there.
 */
#include "platform/console.h"

#include <iostream>

#include "platform/stop.h"

namespace tobrik {

namespace {
// The record of the current thread's console calls, if any.
thread_local ConsoleRecord* recording = nullptr;
}  // namespace

// The record in force before is kept and put back by the destructor, so captures may nest, but
// must end in reverse order on the thread that made them.
ConsoleCapture::ConsoleCapture(ConsoleRecord& record) : kept_(recording) { recording = &record; }
ConsoleCapture::~ConsoleCapture() { recording = kept_; }

void ConsoleRecord::play_back() const {
  for (const auto& [kind, text] : events) {
    switch (kind) {
      case Kind::line: con().put(text); break;
      case Kind::prompt: con().put_prompt(text); break;
      case Kind::wait: con().wait_return(); break;
    }
  }
}

Console::Console() : in_(&std::cin), out_(&std::cout) {}

void Console::set_streams(std::istream* in, std::ostream* out) {
  in_ = in ? in : &std::cin;
  out_ = out ? out : &std::cout;
}

void Console::put(std::string_view line) {
  if (recording) {
    recording->events.emplace_back(ConsoleRecord::Kind::line, std::string(line));
    return;
  }
  out_->write(line.data(), static_cast<std::streamsize>(line.size()));
  out_->put('\n');
}

void Console::put_prompt(std::string_view text) {
  if (recording) {
    recording->events.emplace_back(ConsoleRecord::Kind::prompt, std::string(text));
    return;
  }
  out_->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Console::flush() {
  if (recording) return;
  out_->flush();
}

void Console::wait_return() {
  if (recording) {
    recording->events.emplace_back(ConsoleRecord::Kind::wait, std::string());
    return;
  }
  (void)read_line();
}

void Console::wait_last_return() {
  if (recording) {
    recording->events.emplace_back(ConsoleRecord::Kind::wait, std::string());
    return;
  }
  flush();
  std::string line;
  if (!std::getline(*in_, line)) put("");
}

std::string Console::read_line() {
  if (recording) throw ConsoleReadRefused{};
  flush();
  std::string line;
  if (!std::getline(*in_, line)) {
    put("");
    stop(" *** end of input: no answer could be read. the program stops.");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

Console& con() {
  static Console console;
  return console;
}

std::string at45(std::string_view text) {
  std::string s(text);
  // A longer text is not cut: 50 characters put the arrow at column 51.
  if (s.size() < 44) s.resize(44, ' ');
  return s + "==> ";
}

std::string ask45(std::string_view text) {
  con().put_prompt(at45(text));
  return con().read_line();
}

bool ask_yn(std::string_view text) {
  for (;;) {
    const char c = first_char(ask45(text));
    if (c == ' ') return false;
    if (c == 'n' || c == 'N') return false;
    if (c == 'y' || c == 'Y') return true;
  }
}

}  // namespace tobrik
