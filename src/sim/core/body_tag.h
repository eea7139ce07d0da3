/// @file body_tag.h The 16-bit tag at the head of every body and the tag
/// classes the simulation looks objects up by.
#pragma once

#include <cstdint>

namespace pvr::sim {

/// Byte 0 the slot, byte 1 the class.
struct BodyTag {
  std::uint8_t slot = 0;
  std::uint8_t class_id = 0;
  friend bool operator==(const BodyTag&, const BodyTag&) = default;
};
static_assert(sizeof(BodyTag) == 2);

inline constexpr std::uint8_t kClassWorm = 2;

}  // namespace pvr::sim
