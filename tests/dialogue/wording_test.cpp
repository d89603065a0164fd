// The fixed texts of the dialogue and of the refit dialogues are checked
// against the wording of the design documents when they are present beside
// the project (../shared): every fixed text must stand there in double
// quotes, typos included, and every "- Line N ..." label list must give the
// labels that gmh returns. Texts marked as our own wording are not checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <set>

#include "../support/testutil.h"
#include "detrend/refit.h"
#include "dialogue/cmdfile.h"
#include "dialogue/help.h"
#include "dialogue/labels.h"
#include "dialogue/menu.h"
#include "dialogue/query.h"

namespace tobrik {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> design_documents() {
  std::vector<std::string> v;
  const fs::path root = fs::path(TOBRIK_SOURCE_DIR) / ".." / "shared";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return v;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".md") v.push_back(test::read_file(it->path()));
  return v;
}

// Whether the documents include the design documents, which quote the
// question every run opens with (../shared may hold other documents).
bool have_design(const std::vector<std::string>& docs) {
  for (const auto& d : docs)
    if (d.find("\"<ret> to run, / to exit, h for more info: \"") != std::string::npos) return true;
  return false;
}

#define NEED_DOCUMENTS(docs)                                  \
  const auto docs = design_documents();                       \
  if (!have_design(docs)) TOBRIK_CANNOT_RUN("the design documents are not in ../shared")

// Every text between a pair of double quotes on one line.
std::set<std::string> quoted(const std::vector<std::string>& docs) {
  std::set<std::string> q;
  for (const auto& d : docs) {
    std::istringstream in(d);
    std::string line;
    while (std::getline(in, line)) {
      std::size_t p = 0;
      for (;;) {
        const std::size_t a = line.find('"', p);
        if (a == std::string::npos) break;
        const std::size_t b = line.find('"', a + 1);
        if (b == std::string::npos) break;
        q.insert(line.substr(a + 1, b - a - 1));
        p = b + 1;
      }
    }
  }
  return q;
}

TEST(Wording, FixedTextsStandInTheDocuments) {
  NEED_DOCUMENTS(docs);
  const auto q = quoted(docs);
  std::vector<std::string> ours;
  for (int i = 0; i < n_label_rules; ++i) ours.emplace_back(label_rules[i].text);
  for (auto* f : {&help_fixed_texts, &query_fixed_texts, &menu_fixed_texts, &cmdfile_fixed_texts, &refit_fixed_texts})
    for (const auto& s : (*f)()) ours.push_back(s);
  EXPECT_GT(ours.size(), 300u);
  for (const auto& s : ours) EXPECT_TRUE(q.count(s)) << '"' << s << "\" is not in the documents";
}

// A signed integer at text[i], its end in j.
bool integer_at(const std::string& text, std::size_t i, int& v, std::size_t& j) {
  j = i;
  if (j < text.size() && text[j] == '-') ++j;
  const std::size_t digits = j;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  if (j == digits || j - digits > 6) return false;
  v = std::stoi(text.substr(i, j - i));
  return true;
}

// The label lists read "- Line N (...): key "text"; key "text"; ..." (or
// "- Lines N and M"); keys without a number ("every value above 9") are
// not taken.
TEST(Wording, LabelListsMatchGmh) {
  NEED_DOCUMENTS(docs);
  int checked = 0;
  for (const auto& d : docs) {
    std::istringstream in(d);
    std::string line;
    while (std::getline(in, line)) {
      std::size_t p = 0;
      if (line.rfind("- Lines ", 0) == 0) p = 8;
      else if (line.rfind("- Line ", 0) == 0) p = 7;
      else continue;
      std::vector<int> codes;
      int code = 0;
      std::size_t e = 0;
      if (!integer_at(line, p, code, e)) continue;
      codes.push_back(code);
      if (line.compare(e, 5, " and ") == 0 && integer_at(line, e + 5, code, e)) codes.push_back(code);
      for (std::size_t i = e; i + 2 < line.size(); ++i) {
        if (!(line[i - 1] == ' ' && (line[i - 2] == ':' || line[i - 2] == ';'))) continue;
        int key = 0;
        std::size_t j = 0;
        if (!integer_at(line, i, key, j) || line.compare(j, 2, " \"") != 0) continue;
        const std::size_t close = line.find('"', j + 2);
        if (close == std::string::npos) continue;
        std::string want = line.substr(j + 2, close - j - 2).substr(0, 50);
        want.resize(50, ' ');
        for (int c : codes) {
          std::string got(50, ' ');
          gmh(c, key, got);
          EXPECT_EQ(got, want) << "line " << c << " key " << key;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 80);
}

}  // namespace
}  // namespace tobrik
