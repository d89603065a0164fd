// Tests that run only in the plain build.
//
// A test whose suite name ends in "PlainOnly" (TEST(PassWorkersPlainOnly,
// ...), or a parameterized suite of that name) is left out of a sanitizer
// build: the test main of such a build adds it to the negative part of the
// test filter, so the program neither runs nor lists it and CTest of
// build-san never registers it. For tests the sanitizers add nothing to:
// equality of results on one thread and on several (the sanitizers do not
// see races) and runs of the built program (a separate process).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tobrik::test {

#if defined(TOBRIK_SANITIZED) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif
#else
inline constexpr bool sanitized_build = false;
#endif

inline constexpr const char* plain_only_pattern = "*PlainOnly.*";

// The filter with the plain-only tests taken out ("*" when empty).
inline std::string without_plain_only(std::string filter) {
  if (filter.empty()) filter = "*";
  filter += filter.find('-') == std::string::npos ? "-" : ":";
  return filter + plain_only_pattern;
}

// Called by the test main after InitGoogleTest.
inline void exclude_plain_only_when_sanitized() {
  if (!sanitized_build) return;
  GTEST_FLAG_SET(filter, without_plain_only(GTEST_FLAG_GET(filter)));
}

}  // namespace tobrik::test
