/// @file version_codes.h The number a version code of the outside game's
/// rules stands for.
#pragma once

#include <cstdint>

namespace pvr::assets {

/// 2 gives 1, 3 gives 2, 4 gives 3, 5 and 11 to 14 give 5, 6 and 15 give 6,
/// 7 and 16 give 7, 8 and 17 give 8, 9 and 18 give 9; any other code 0.
std::uint8_t version_code_number(std::int32_t code);

}  // namespace pvr::assets
