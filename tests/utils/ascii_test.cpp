/// @file ascii_test.cpp Comparing the outside game's names with 'A'-'Z'
/// folded.
#include "utils/ascii.h"

#include <gtest/gtest.h>

namespace pvr::utils {
namespace {

TEST(AsciiCase, ComparesFoldedBytes) {
  EXPECT_TRUE(equals_ignoring_ascii_case("WAgame", "wagame"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC4", "\xE4"));
  EXPECT_TRUE(less_ignoring_ascii_case("alpha", "Beta"));
  EXPECT_TRUE(less_ignoring_ascii_case("ab", "ABC"));
  EXPECT_FALSE(less_ignoring_ascii_case("ABC", "ab"));
}

}  // namespace
}  // namespace pvr::utils
