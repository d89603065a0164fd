#include "dialogue/menu.h"

#include "blocks.h"
#include "dialogue/intfields.h"
#include "dialogue/labels.h"
#include "dialogue/options.h"
#include "dialogue/query.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/stop.h"

namespace tobrik {

namespace {

constexpr const char* title_1 = "|************** tobrik run time menu and ";
constexpr const char* title_2 = "current options settings **************|";
constexpr const char* column_heads = "opt          plt";  // "opt" in 29-31, "plt" in 42-44
constexpr const char* prompt = " enter the option to change (<ret> = go)";
constexpr const char* sub_titles[3] = {"running mean window", "percent growth change",
                                       "std error threshold"};
constexpr int label_col = 47;
constexpr int pooled_label_width = 39;  // the [10] line shows only this much of its label

// A value of the menu line: cell (n,k) right-justified in columns c1..c2.
struct Value {
  int n, k, c1, c2;
};
// The values of menu lines 1..23 (line 15 shows the mask instead).
const std::vector<Value> line_values[23] = {
    {{1, 1, 26, 30}},
    {{2, 1, 26, 30}, {2, 2, 31, 43}},
    {{3, 1, 26, 30}, {3, 2, 31, 43}},
    {{4, 1, 26, 30}, {4, 2, 31, 37}, {4, 3, 38, 43}},
    {{5, 1, 26, 30}, {5, 2, 31, 37}, {5, 3, 38, 43}},
    {{6, 1, 26, 30}},
    {{7, 1, 26, 30}},
    {{8, 1, 26, 30}},
    {{9, 1, 26, 30}, {9, 2, 31, 37}, {9, 3, 38, 43}},
    {{10, 1, 26, 30}, {10, 2, 31, 43}},
    {{11, 1, 26, 30}},
    {{12, 1, 27, 30}, {12, 3, 31, 34}, {12, 4, 35, 39}, {12, 2, 40, 43}},
    {{13, 1, 26, 30}},
    {{14, 1, 30, 34}, {14, 2, 35, 39}},
    {},
    {{16, 1, 30, 34}, {16, 2, 35, 39}, {16, 3, 40, 43}},
    {{17, 1, 26, 30}},
    {{18, 1, 26, 30}},
    {{19, 1, 26, 30}},
    {{20, 1, 28, 30}, {20, 5, 31, 43}},
    {{20, 2, 28, 30}},
    {{20, 3, 28, 30}},
    {{20, 4, 28, 30}},
};
constexpr int mask_col = 33;

std::string menu_line(int line) {
  std::string s;
  if (line <= 20) {
    // " [1] title" from column 2 for one-digit numbers, "[10] title" for two
    s = line < 10 ? "  [" : " [";
    s += std::to_string(line) + "] " + option_title(line);
  } else {
    s = std::string(6, ' ') + sub_titles[line - 21];
  }
  // Each value right-justified in its columns; the blanks in front of it are
  // not written, so a title that reaches into a field stays whole.
  for (const Value& v : line_values[line - 1]) {
    const std::string f = fi(icommands(v.n, v.k), v.c2 - v.c1 + 1);
    const std::size_t lead = f.find_first_not_of(' ');
    put_at(s, v.c1 + static_cast<int>(lead), f.substr(lead));
  }
  if (line == 15) put_at(s, mask_col, fixlen(commands.mask, 8));
  std::string label = option_label(line, icommands);
  if (line == 10) label.resize(pooled_label_width);
  put_at(s, label_col, label);
  return rtrim(s);
}

void show_prompt() {
  con().blank_line();
  con().put_prompt(at45(prompt));
}

}  // namespace

std::vector<std::string> menu_lines() {
  std::vector<std::string> v = {"", std::string(" ") + title_1 + title_2, "",
                                std::string(28, ' ') + column_heads};
  for (int line = 1; line <= n_label_lines; ++line) v.push_back(menu_line(line));
  return v;
}

void menu() {
  set_menu_defaults();
  for (;;) {
    for (const std::string& l : menu_lines()) con().put(l);
    show_prompt();
    for (;;) {
      std::string answer = fixlen(con().read_line(), 8);
      const char c = answer[0];
      if (c == ' ') return;
      if (c == '/') stop_normal("");
      int n = 0;
      if (!read_answer_int(answer, n) || n < 0) {
        show_prompt();
        continue;
      }
      if (n == 0) return;
      query(n);  // numbers above 20 ask the data-type question and keep nothing
      break;
    }
  }
}

std::vector<std::string> menu_fixed_texts() {
  std::vector<std::string> v = {title_1, title_2, column_heads, prompt};
  for (const char* s : sub_titles) v.emplace_back(s);
  for (int n = 1; n <= 20; ++n) {
    const std::string t = option_specs[static_cast<std::size_t>(n - 1)].title;
    v.push_back((n < 10 ? " [" : "[") + std::to_string(n) + "] " + t);
  }
  v.emplace_back(" [5] rcs detrending");
  return v;
}

}  // namespace tobrik
