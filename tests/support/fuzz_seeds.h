/// @file fuzz_seeds.h Hands a fixture's bytes to a fuzz target's seed list.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/bytes.h"

namespace pvr::test {

inline void add_seed(std::vector<std::vector<std::uint8_t>>& seeds, pvr::utils::ByteView bytes) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  seeds.emplace_back(begin, begin + bytes.size());
}

}  // namespace pvr::test
