#include "platform/runfiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tobrik {

namespace {

namespace fs = std::filesystem;

struct RunFiles {
  std::function<std::vector<std::string>()> names;
  std::vector<std::string> added;
};

RunFiles& run_files() {
  static RunFiles r;
  return r;
}

// The file on disk a name leads to (links followed); false when none.
bool identity(const std::string& name, dev_t& dev, ino_t& ino) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

std::string_view last_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

fs::path normal_path(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(name), ec);
  if (ec) p = fs::absolute(fs::path(name), ec).lexically_normal();
  return p;
}

}  // namespace

void set_run_files(std::function<std::vector<std::string>()> names) {
  run_files().names = std::move(names);
  run_files().added.clear();
}

void add_run_file(const std::string& name) {
  if (!name.empty()) run_files().added.push_back(name);
}

bool same_file(const std::string& a, const std::string& b) {
  dev_t da = 0, db = 0;
  ino_t ia = 0, ib = 0;
  const bool ea = identity(a, da, ia), eb = identity(b, db, ib);
  if (ea || eb) return ea && eb && da == db && ia == ib;
  return normal_path(a) == normal_path(b);
}

bool is_run_file(const std::string& name) {
  if (name.empty()) return false;
  RunFiles& r = run_files();
  std::vector<std::string> names = r.names ? r.names() : std::vector<std::string>{};
  names.insert(names.end(), r.added.begin(), r.added.end());
  dev_t dev = 0;
  ino_t ino = 0;
  if (identity(name, dev, ino)) {
    // An existing file: any existing name of the run that leads to it. The
    // folders of the names are read once each, so that only names that
    // exist are looked up (a list of 5000 data files has some 350000 names).
    std::unordered_map<std::string, std::unordered_set<std::string>> folders;
    for (const auto& n : names) {
      const std::string_view last = last_part(n);
      const std::string folder = n.substr(0, n.size() - last.size());
      auto it = folders.find(folder);
      if (it == folders.end()) {
        std::unordered_set<std::string> entries;
        std::error_code ec;
        for (fs::directory_iterator e(folder.empty() ? "." : folder, ec), end; !ec && e != end; e.increment(ec))
          entries.insert(e->path().filename().string());
        it = folders.emplace(folder, std::move(entries)).first;
      }
      if (!it->second.count(std::string(last))) continue;
      dev_t d = 0;
      ino_t i = 0;
      if (identity(n, d, i) && d == dev && i == ino) return true;
    }
    return false;
  }
  // A file not there yet can only be a name of the run that ends alike.
  const std::string_view last = last_part(name);
  for (const auto& n : names)
    if (last_part(n) == last && same_file(name, n)) return true;
  return false;
}

}  // namespace tobrik
