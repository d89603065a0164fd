// The text console: prompts and reports go as lines to standard output,
// answers come as lines from standard input. Tests swap the streams.
//
// Every read flushes the output first. End of input at any read stops the
// program (a "***" message, exit status 1): no loop can spin on it. The one
// exception is the run's closing wait, where it stands for RETURN.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tobrik {

class Console {
 public:
  Console();
  // Use other streams (tests); nullptr restores standard input or output.
  void set_streams(std::istream* in, std::ostream* out);

  void put(std::string_view line);         // the line and a line end
  void put_prompt(std::string_view text);  // no line end: the answer follows on the line
  void blank_line() { put(""); }
  void flush();

  // One answer line without its line end (a trailing CR is dropped too).
  std::string read_line();
  // Waits for RETURN: reads one line and ignores it.
  void wait_return();
  // The last wait of a run: as wait_return, but the end of input counts as
  // RETURN (the line is ended on the screen) instead of stopping the program.
  void wait_last_return();

 private:
  std::istream* in_;
  std::ostream* out_;
};

Console& con();

// What a routine would have shown on the console, in order: lines, prompts
// and waits for RETURN. A routine run on a helper thread records here, and
// the calling thread plays the record back at the point where the routine
// would have run, so that the transcript is the same.
struct ConsoleRecord {
  enum class Kind { line, prompt, wait };
  std::vector<std::pair<Kind, std::string>> events;
  bool empty() const { return events.empty(); }
  // Shows the lines and prompts and waits for RETURN where recorded.
  void play_back() const;
};

// While one lives, the console calls of its thread go into `record` instead
// of the streams. A read other than a wait for RETURN cannot be recorded: it
// throws ConsoleReadRefused.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(ConsoleRecord& record);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

 private:
  ConsoleRecord* kept_;
};

struct ConsoleReadRefused {};

// The prompt text of a question whose "==> " stands at column 45: the text
// (which carries its own leading blank) padded to column 44, then "==> ".
std::string at45(std::string_view text);

// Asks a question with "==> " at column 45 and returns the answer line.
std::string ask45(std::string_view text);

// A y/<n> question: <ret>, n or N is no, y or Y is yes; anything else asks
// again. The question text is shown with "==> " at column 45.
bool ask_yn(std::string_view text);

// The first character of an answer, blank for an empty one.
inline char first_char(std::string_view answer) { return answer.empty() ? ' ' : answer[0]; }

}  // namespace tobrik
