/*
 * Pages through a text file on an open channel, opens a file under a typed name, and shapes
 * headings, base names, site names and list ends as plain strings. The pager expects its unit to
 * be open already, since its first act is to rewind it. Each turn of its outer loop is one pass
 * over the file, and each turn of the file-name loop is one question; a typed answer ends either.
 * The string functions touch no channel.
 */
#include "series/filehelp.h"

#include <algorithm>
#include <array>

#include "include/tlimits.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr int snoop_width = 80;
constexpr int snoop_page = 5;

// The five leading blanks match the blank, three-column count and blank put before each line, so
// the marks stand over the text: column 10 shows 1 and column 80 shows 8.
std::string ruler() {
  std::string r = "     ";
  for (int c = 1; c <= snoop_width; ++c)
    r += (c % 10 == 0) ? static_cast<char>('0' + c / 10) : '.';
  return r;
}

void end_line(int count) {
  con().blank_line();
  con().put(" end-of-snoop: " + fi(count, 5) + " lines read");
}

}  // namespace

void snoop(int unit) {
  auto& ch = channels();
  ch.rewind(unit);
  con().blank_line();
  con().put(" snooping in the data file (first 80 characters/line):");
  con().put(ruler());
  for (;;) {
    int count = 0;
    char last = ' ';
    bool tab_seen = false;
    std::array<std::string, snoop_page> recent;  // the last five lines, by count % 5
    auto shown = [&](std::string line) {
      if (tab_seen)
        for (char& c : line)
          if (c == '\t') c = ' ';
      return line;
    };
    for (;;) {
      auto rec = ch.read(unit);
      if (!rec) break;
      std::string line = fixlen(*rec, snoop_width);
      ++count;
      if (line.find('\t') != std::string::npos) tab_seen = true;
      recent[static_cast<std::size_t>(count % snoop_page)] = line;
      // After e the lines are still read but not shown, because count and recent must reach the
      // end of the file for the closing page.
      if (last == 'e' || last == 'E') continue;
      con().put(" " + fi(count, 3) + " " + shown(line));
      if (count % snoop_page == 0) {
        con().blank_line();
        con().put_prompt(" more <ret>, read to end <e>, return to main program <m> ");
        const char a = first_char(con().read_line());
        last = a;
        if (a == 'm' || a == 'M') {
          ch.rewind(unit);
          end_line(count);
          return;
        }
        if (a != 'e' && a != 'E') con().put(ruler());
      }
    }
    if ((last == 'e' || last == 'E') && count >= snoop_page) {
      con().blank_line();
      con().put(" last 5 lines in file (first 80 characters):");
      con().put(ruler());
      for (int k = count - snoop_page + 1; k <= count; ++k)
        con().put(" " + fi(k, 3) + " " + shown(recent[static_cast<std::size_t>(k % snoop_page)]));
    }
    ch.rewind(unit);
    end_line(count);
    con().blank_line();
    con().put_prompt(" more <ret> or return to main program <m> ");
    const char a = first_char(con().read_line());
    if (a == 'm' || a == 'M') return;
  }
}

// The caller must size name beforehand: blank keeps that length, and the answer is cut or padded
// to it. The file is opened under the trimmed form, while name gets the padded one.
void openit(std::string& name, char status, int unit) {
  blank(name);
  OpenStatus st;
  switch (status) {
    case 'o': case 'O': st = OpenStatus::old; break;
    case 'n': case 'N': st = OpenStatus::fresh; break;
    case 'u': case 'U': st = OpenStatus::asis; break;
    case 's': case 'S': st = OpenStatus::fresh; break;
    default:
      con().blank_line();
      con().put(" *** incorrect file type ***");
      con().blank_line();
      con().wait_return();
      stop(" ");
  }
  // The letter s opens with the same status as n, but only n refuses the name of an existing file.
  const bool is_new = status == 'n' || status == 'N';
  for (;;) {
    const std::string answer = ask45(" file name (/ to exit)");
    if (first_char(answer) == '/') stop(" ");
    std::string typed = fixlen(answer, name.size());
    const std::string fn = trimmed(typed);
    // a new file must not exist yet
    const bool ok = !fn.empty() && !(is_new && file_exists(fn)) && channels().open(unit, fn, st);
    if (ok) {
      name = typed;
      return;
    }
    con().blank_line();
    con().put(" *** file cannot be opened. try again or bailout ***");
  }
}

void header(std::string& text) {
  static constexpr const char* heads[] = {"year",  "ncores", "mean",  "stdev",  "sterr",
                                          "eff  ", "iter",   "stable", "25pct", "median",
                                          "75pct", "tobrk1", "tobrk2"};
  std::string h;
  for (const char* s : heads) {
    if (!h.empty()) h += '\t';
    h += s;
  }
  blank(text);
  // Equal lengths are taken out and put in, so text keeps its size and a short one gets a cut
  // heading.
  text.replace(0, std::min(h.size(), text.size()), h.substr(0, text.size()));
}

std::string base_name(std::string_view fname) {
  std::string b = trimmed(fname);
  // The size test keeps the start position from wrapping below zero; "a.txt" gives "a", while
  // "a.TXT" stays whole.
  if (b.size() >= 4 && b.compare(b.size() - 4, 4, ".txt") == 0) b.resize(b.size() - 4);
  return b;
}

std::string site_name(std::string_view name) {
  constexpr std::size_t site_chars = 6;
  const std::size_t slash = name.rfind('/');
  // "data/abcdefgh.txt" gives "abcdef"; a name ending in a slash gives an empty string.
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return std::string(name.substr(0, site_chars));
}

bool ends_list(std::string_view line, int names_before) {
  constexpr std::size_t blank_columns = 5;
  if (names_before >= maxnames) return true;
  // An empty line ends the list too, as does a name that begins in column 6.
  const std::string_view head = line.substr(0, std::min(line.size(), blank_columns));
  return head.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace tobrik
