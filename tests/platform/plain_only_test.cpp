// The test support that decides what runs where: the filter of a sanitizer
// build's test main (tests/support/plain_only.h) and the CI switch of the
// real-data tests (tests/support/testutil.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/plain_only.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

TEST(PlainOnlyFilter, JoinsTheNegativePartOfAnyFilter) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"", "*-*PlainOnly.*"},
      {"*", "*-*PlainOnly.*"},
      {"Rbar.*:Runr.*", "Rbar.*:Runr.*-*PlainOnly.*"},
      {"-Rbar.*", "-Rbar.*:*PlainOnly.*"},
      {"Rbar.*-Rbar.Slow", "Rbar.*-Rbar.Slow:*PlainOnly.*"},
  };
  for (const auto& c : cases) EXPECT_EQ(test::without_plain_only(c.given), c.expected) << c.given;
}

TEST(PlainOnlyFilter, ThisProgramsFilterFollowsItsBuild) {
  const std::string filter = GTEST_FLAG_GET(filter);
  const std::string negative = std::string(":") + test::plain_only_pattern;
  const bool excludes = filter.ends_with("-" + std::string(test::plain_only_pattern)) || filter.ends_with(negative);
  EXPECT_EQ(excludes, test::sanitized_build) << filter;
}

// Sets CI for the scope, restoring what was there.
class CiVariable {
 public:
  explicit CiVariable(const char* value) {
    if (const char* v = std::getenv("CI")) kept_ = v;
    if (value) ::setenv("CI", value, 1);
    else ::unsetenv("CI");
  }
  ~CiVariable() {
    if (kept_) ::setenv("CI", kept_->c_str(), 1);
    else ::unsetenv("CI");
  }

 private:
  std::optional<std::string> kept_;
};

TEST(UnderCi, SetAndNotFalse) {
  const struct {
    const char* value;
    bool ci;
  } cases[] = {{nullptr, false}, {"", false}, {"false", false}, {"0", false}, {"true", true}, {"1", true}, {"yes", true}};
  for (const auto& c : cases) {
    CiVariable v(c.value);
    EXPECT_EQ(test::under_ci(), c.ci) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace tobrik
