/*
 * Runs the linked tests in the C locale, without plain-only ones when sanitized.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "support/plain_only.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  // Must follow InitGoogleTest, so a --gtest_filter argument is extended, not lost.
  tobrik::test::exclude_plain_only_when_sanitized();
  return RUN_ALL_TESTS();
}
