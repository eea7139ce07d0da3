/// @file body_tag.h The 16-bit tag that heads every object body, and the
/// tag classes the simulation looks objects up by.
#pragma once

#include <cstdint>

namespace pvr::sim {

struct Message;
class ObjectRef;

/// Byte 0 the slot, byte 1 the class.
struct BodyTag {
  std::uint8_t slot = 0;
  std::uint8_t class_id = 0;
  friend bool operator==(const BodyTag&, const BodyTag&) = default;
};
static_assert(sizeof(BodyTag) == 2);

/// Tag classes the simulation looks objects up by.
inline constexpr std::uint8_t kClassWorm = 2;
inline constexpr std::uint8_t kClassLandscape = 1;
inline constexpr std::uint8_t kClassManager = 20;
inline constexpr std::uint8_t kClassTeam = 21;
/// The listener under which fires burn.
inline constexpr std::uint8_t kClassFireListener = 23;
/// The listener under which weapons and deliveries make their objects.
inline constexpr std::uint8_t kClassObjectListener = 25;
/// The listener of the clouds.
inline constexpr std::uint8_t kClassDecorListener = 27;

}  // namespace pvr::sim
