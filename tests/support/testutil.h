// Helpers shared by the tests: relative comparison, scripted console
// sessions, temporary working directories and the shared real data.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik::test {

// |a - b| <= tol * max(|a|, |b|), or both tiny; NaN and infinity never pass
// unless equal.
inline ::testing::AssertionResult rel_near(double a, double b, double tol) {
  if (std::isnan(a) || std::isnan(b)) return ::testing::AssertionFailure() << "NaN: " << a << " vs " << b;
  if (a == b) return ::testing::AssertionSuccess();
  if (std::isinf(a) || std::isinf(b)) return ::testing::AssertionFailure() << a << " vs " << b;
  const double scale = std::max(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) <= tol * scale || std::fabs(a - b) <= tol * 1e-30) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (relative " << std::fabs(a - b) / scale
                                       << ", tolerance " << tol << ")";
}

// A console session with scripted answers; the screen is captured.
class ScriptedConsole {
 public:
  explicit ScriptedConsole(const std::string& answers) : in_(answers) {
    con().set_streams(&in_, &out_);
  }
  ~ScriptedConsole() { con().set_streams(nullptr, nullptr); }
  std::string screen() const { return out_.str(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream s(out_.str());
    std::string l;
    while (std::getline(s, l)) v.push_back(l);
    return v;
  }

 private:
  std::istringstream in_;
  std::ostringstream out_;
};

// Runs the test body in a fresh temporary directory, restored afterwards.
class TempDir {
 public:
  TempDir() {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("tobrik_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~TempDir() {
    channels().close_all();
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path old_, dir_;
};

inline void write_file(const std::string& name, const std::string& content) {
  std::ofstream out(name, std::ios::binary);
  out << content;
}

// The folder of the shared real tree-ring files, whether it is there or not.
inline std::filesystem::path rwl_folder() {
  return std::filesystem::weakly_canonical(std::filesystem::path(TOBRIK_SOURCE_DIR) / ".." / "shared" / "data" /
                                           "rwl");
}

// The shared real tree-ring files, or "" when the folder is absent.
inline std::string rwl_dir() {
  const std::filesystem::path p = rwl_folder();
  return std::filesystem::exists(p) ? p.string() : std::string();
}

// A reader below that cannot open a file of the shared real folder fails
// the test naming it. A test names every shared file it reads
// (TOBRIK_NEED_RWL), so that it skips when one is absent; this is the
// message for one that did not, in place of what empty contents lead to.
// Other files may be absent on purpose: their reader gives "" or no lines.
inline void absent_if_shared(const std::string& name) {
  std::error_code ec;
  const auto folder = std::filesystem::weakly_canonical(std::filesystem::path(name).parent_path(), ec);
  if (!ec && !folder.empty() && folder == rwl_folder())
    ADD_FAILURE() << name << " cannot be opened: a test names the shared files it reads in TOBRIK_NEED_RWL";
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    absent_if_shared(name);
    return "";
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> read_lines(const std::string& name) {
  std::vector<std::string> v;
  std::ifstream in(name, std::ios::binary);
  if (!in) absent_if_shared(name);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// Every file of the current directory by name, with its contents.
inline std::map<std::string, std::string> files_here() {
  std::map<std::string, std::string> m;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.is_regular_file()) m[e.path().filename().string()] = read_file(e.path().filename().string());
  return m;
}

// Whether the suite runs under CI (the environment variable CI set and not
// "false" or "0"; .ci/run sets it).
inline bool under_ci() {
  const char* v = std::getenv("CI");
  return v != nullptr && *v != '\0' && std::string(v) != "false" && std::string(v) != "0";
}

// A test that cannot run here for the reason given (a program or the shared
// folder missing): skipped with the reason, and failed with it under CI,
// where scripts/install-deps installs every program the suite runs and the
// shared folder is present. Only in a test body (it returns from it).
#define TOBRIK_CANNOT_RUN(reason)                                        \
  do {                                                                   \
    if (::tobrik::test::under_ci()) GTEST_FAIL() << (reason) << " under CI"; \
    GTEST_SKIP() << (reason) << ": test skipped";                        \
  } while (0)

// What is absent of the shared real files: the folder `dir` ("" when
// absent) or one of the named files in it; "" when everything is there.
inline std::string rwl_absent(const std::string& dir, const std::vector<std::string>& files) {
  if (dir.empty()) return "../shared/data/rwl/ is absent";
  for (const auto& f : files)
    if (!std::filesystem::is_regular_file(std::filesystem::path(dir) / f)) return dir + "/" + f + " is absent";
  return "";
}

// A test on the shared real files, in the folder named by `dirvar`, and on
// the files named after it, every file the test reads, by a name or a list
// of names (TOBRIK_NEED_RWL(dir, "nc004.rwl", "ca533.rwl"),
// TOBRIK_NEED_RWL(dir, names)): without the folder or one of the files the
// test cannot run (TOBRIK_CANNOT_RUN) and says which is absent, so no test
// reads past a file that is not there.
#define TOBRIK_NEED_RWL(dirvar, ...)                                                       \
  const std::string dirvar = ::tobrik::test::rwl_dir();                                    \
  if (const std::string absent_ = ::tobrik::test::rwl_absent(dirvar, {__VA_ARGS__});        \
      !absent_.empty())                                                                     \
  TOBRIK_CANNOT_RUN(absent_)

// The stop text of a statement that must stop the program.
#define EXPECT_STOPS(stmt, normal_expected)                                 \
  do {                                                                      \
    bool stopped_ = false;                                                  \
    try {                                                                   \
      stmt;                                                                 \
    } catch (const ::tobrik::ProgramStop& s_) {                             \
      stopped_ = true;                                                      \
      EXPECT_EQ(s_.normal, normal_expected) << s_.text;                     \
    }                                                                       \
    EXPECT_TRUE(stopped_) << "no stop";                                     \
  } while (0)

}  // namespace tobrik::test
