/// @file object_body.h The bodies of the 18 object kinds and the variant
/// that holds one of them in every node of the object tree.
///
/// Every body begins with its 16-bit tag {slot, class}. The state image
/// copies body bytes by offset, so every kind's layout is fixed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "sim/core/bodies/arrow.h"
#include "sim/core/bodies/crate.h"
#include "sim/core/bodies/decor.h"
#include "sim/core/bodies/dragon_ball.h"
#include "sim/core/bodies/fire.h"
#include "sim/core/bodies/gas_cloud.h"
#include "sim/core/bodies/gravestone.h"
#include "sim/core/bodies/landscape.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/bodies/mine.h"
#include "sim/core/bodies/oil_drum.h"
#include "sim/core/bodies/projectile.h"
#include "sim/core/bodies/strike.h"
#include "sim/core/bodies/strike_worm.h"
#include "sim/core/bodies/team.h"
#include "sim/core/bodies/timed_charge.h"
#include "sim/core/bodies/worm.h"
#include "sim/core/body_tag.h"
#include "sim/core/entity.h"

namespace pvr::sim {

struct Message;
class ObjectRef;
class MatchState;

/// The alternative's index in ObjectBody.
enum class ObjectKind : std::uint8_t {
  Manager = 0,
  Listener = 1,
  Team = 2,
  Worm = 3,
  Landscape = 4,
  Decor = 5,
  Gravestone = 6,
  Projectile = 7,
  Crate = 8,
  Mine = 9,
  OilDrum = 10,
  Fire = 11,
  Arrow = 12,
  GasCloud = 13,
  Strike = 14,
  DragonBall = 15,
  TimedCharge = 16,
  StrikeWorm = 17,
};

/// Passes a message to its children when the type is above 97 or the
/// type's byte of the pass mask is set. The 100 bytes after the tag (the
/// mask and two bytes that stay 0) are hashed.
struct Listener {
  static constexpr std::size_t kMaskSize = 98;
  BodyTag tag;
  std::array<std::uint8_t, kMaskSize> passes{};
  std::array<std::uint8_t, 2> spare{};
  static void receive(Listener& body, const Message& message, ObjectRef self);
  friend bool operator==(const Listener&, const Listener&) = default;
};
static_assert(std::is_standard_layout_v<Listener>);
static_assert(sizeof(Listener) == 102);
static_assert(offsetof(Listener, passes) == 2);

using ObjectBody = std::variant<Manager, Listener, Team, Worm, Landscape, Decor, Gravestone, Projectile, Crate,
                                Mine, OilDrum, Fire, Arrow, GasCloud, Strike, DragonBall, TimedCharge, StrikeWorm>;
static_assert(std::variant_size_v<ObjectBody> == 18);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ObjectKind::StrikeWorm), ObjectBody>,
                             StrikeWorm>);

inline ObjectKind kind_of(const ObjectBody& body) {
  return static_cast<ObjectKind>(body.index());
}

/// The Entity inside a body, or null for kinds without one.
inline Entity* entity_in(ObjectBody& body) {
  return std::visit(
      [](auto& b) -> Entity* {
        if constexpr (requires { b.entity; }) {
          return &b.entity;
        } else {
          return nullptr;
        }
      },
      body);
}
inline const Entity* entity_in(const ObjectBody& body) {
  return entity_in(const_cast<ObjectBody&>(body));
}

/// The tag at the head of any body.
inline BodyTag tag_of(const ObjectBody& body) {
  return std::visit([](const auto& b) { return b.tag; }, body);
}

}  // namespace pvr::sim
