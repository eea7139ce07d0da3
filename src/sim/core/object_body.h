/// @file object_body.h The bodies of the 18 object kinds and the variant
/// that holds one of them in every node of the object tree.
///
/// Every body begins with its 16-bit tag {slot, class}. The state image
/// copies body bytes by offset, so a kind's layout is fixed once its rules
/// give its fields; kinds whose fields are not yet laid out hold their tag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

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

/// Tag classes the simulation looks objects up by.
inline constexpr std::uint8_t kClassWorm = 2;
inline constexpr std::uint8_t kClassLandscape = 1;
inline constexpr std::uint8_t kClassManager = 20;
inline constexpr std::uint8_t kClassTeam = 21;

/// The root of the tree: the round's turns, clocks and round-wide effects.
struct Manager {
  BodyTag tag{0, kClassManager};
  static void receive(Manager& body, const Message& message, ObjectRef self);
};

/// Passes a message to its children when the type is above 97 or the
/// type's byte of the pass mask is set.
struct Listener {
  static constexpr std::size_t kMaskSize = 98;
  BodyTag tag;
  std::array<std::uint8_t, kMaskSize> passes{};
  static void receive(Listener& body, const Message& message, ObjectRef self);
};
static_assert(std::is_standard_layout_v<Listener>);
static_assert(sizeof(Listener) == 100);
static_assert(offsetof(Listener, passes) == 2);

#define PVR_SIM_TAG_ONLY_BODY(Name)                                   \
  struct Name {                                                       \
    BodyTag tag;                                                      \
    static void receive(Name& body, const Message& message, ObjectRef self); \
  }

PVR_SIM_TAG_ONLY_BODY(Team);
PVR_SIM_TAG_ONLY_BODY(Worm);
PVR_SIM_TAG_ONLY_BODY(Landscape);
PVR_SIM_TAG_ONLY_BODY(Decor);
PVR_SIM_TAG_ONLY_BODY(Gravestone);
PVR_SIM_TAG_ONLY_BODY(Projectile);
PVR_SIM_TAG_ONLY_BODY(Crate);
PVR_SIM_TAG_ONLY_BODY(Mine);
PVR_SIM_TAG_ONLY_BODY(OilDrum);
PVR_SIM_TAG_ONLY_BODY(Fire);
PVR_SIM_TAG_ONLY_BODY(Arrow);
PVR_SIM_TAG_ONLY_BODY(GasCloud);
PVR_SIM_TAG_ONLY_BODY(Strike);
PVR_SIM_TAG_ONLY_BODY(DragonBall);
PVR_SIM_TAG_ONLY_BODY(TimedCharge);
PVR_SIM_TAG_ONLY_BODY(StrikeWorm);

#undef PVR_SIM_TAG_ONLY_BODY

using ObjectBody = std::variant<Manager, Listener, Team, Worm, Landscape, Decor, Gravestone, Projectile, Crate,
                                Mine, OilDrum, Fire, Arrow, GasCloud, Strike, DragonBall, TimedCharge, StrikeWorm>;
static_assert(std::variant_size_v<ObjectBody> == 18);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ObjectKind::StrikeWorm), ObjectBody>,
                             StrikeWorm>);

inline ObjectKind kind_of(const ObjectBody& body) {
  return static_cast<ObjectKind>(body.index());
}

/// The tag at the head of any body.
inline BodyTag tag_of(const ObjectBody& body) {
  return std::visit([](const auto& b) { return b.tag; }, body);
}

}  // namespace pvr::sim
