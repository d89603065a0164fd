// The fixed texts of the dialogue are checked against the wording of the
// design documents when they are present beside the project (../shared):
// every fixed text must stand there in double quotes, typos included, and
// every "- Line N ..." label list must give the labels that gmh returns.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "../support/testutil.h"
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

#define NEED_DOCUMENTS(docs)                                  \
  const auto docs = design_documents();                       \
  if (docs.empty()) GTEST_SKIP() << "design documents are absent: wording check skipped"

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
  for (auto* f : {&help_fixed_texts, &query_fixed_texts, &menu_fixed_texts, &cmdfile_fixed_texts})
    for (const auto& s : (*f)()) ours.push_back(s);
  EXPECT_GT(ours.size(), 300u);
  for (const auto& s : ours) EXPECT_TRUE(q.count(s)) << '"' << s << "\" is not in the documents";
}

TEST(Wording, LabelListsMatchGmh) {
  NEED_DOCUMENTS(docs);
  const std::regex head(R"re(^- Lines? (\d+)(?: and (\d+))? )re");
  const std::regex pair(R"re((?:^|[:;] )(-?\d+) "([^"]*)")re");
  int checked = 0;
  for (const auto& d : docs) {
    std::istringstream in(d);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch h;
      if (!std::regex_search(line, h, head)) continue;
      std::vector<int> codes = {std::stoi(h[1])};
      if (h[2].matched) codes.push_back(std::stoi(h[2]));
      const std::string body = line.substr(static_cast<std::size_t>(h.length(0)));
      for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it) {
        const int key = std::stoi((*it)[1]);
        std::string want = (*it)[2].str().substr(0, 50);
        want.resize(50, ' ');
        for (int code : codes) {
          std::string got(50, ' ');
          gmh(code, key, got);
          EXPECT_EQ(got, want) << "line " << code << " key " << key;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 80);
}

}  // namespace
}  // namespace tobrik
