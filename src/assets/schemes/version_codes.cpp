/// @file version_codes.cpp The numbers of the version codes.
#include "assets/schemes/version_codes.h"

#include <array>

namespace pvr::assets {

namespace {

/// By code 0 to 18.
constexpr std::array<std::uint8_t, 19> kNumbers{0, 0, 1, 2, 3, 5, 6, 7, 8, 9, 0, 5, 5, 5, 5, 6, 7, 8, 9};

}  // namespace

std::uint8_t version_code_number(std::int32_t code) {
  if (code < 0 || code >= static_cast<std::int32_t>(kNumbers.size())) return 0;
  return kNumbers[static_cast<std::size_t>(code)];
}

}  // namespace pvr::assets
