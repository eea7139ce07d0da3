/// @file version_codes_test.cpp The numbers of the version codes.
#include "assets/schemes/version_codes.h"

#include <gtest/gtest.h>

#include <utility>

namespace pvr::assets {
namespace {

// Codes 2 to 4 give 1 to 3 and 5 to 9 give themselves. Codes 11 to 14 share 5, and 15 to 18 give 6
// to 9. Code 10, between the runs, gives 0.
TEST(VersionCodeNumber, GivesEachCodesNumberAndZeroElsewhere) {
  const std::pair<std::int32_t, std::uint8_t> cases[] = {
      {-1, 0}, {0, 0},  {1, 0},  {2, 1},  {3, 2},  {4, 3},  {5, 5},  {6, 6},  {7, 7},  {8, 8},  {9, 9},
      {10, 0}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 6}, {16, 7}, {17, 8}, {18, 9}, {19, 0}, {22, 0}};
  for (const auto& [code, number] : cases) EXPECT_EQ(version_code_number(code), number) << "code " << code;
}

}  // namespace
}  // namespace pvr::assets
