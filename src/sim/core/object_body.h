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

#include "sim/core/bodies/decor.h"
#include "sim/core/bodies/gravestone.h"
#include "sim/core/bodies/landscape.h"
#include "sim/core/bodies/mine.h"
#include "sim/core/bodies/oil_drum.h"
#include "sim/core/bodies/projectile.h"
#include "sim/core/bodies/team.h"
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

/// The root of the tree: the round's turns, clocks and round-wide effects.
/// Bytes 0 to 411 are laid out as the state image copies them (bytes 4 to
/// 99 the frame block, 100 to 411 the turn block); the rules that fill each
/// field come with the Manager's turn flow. Times are milliseconds unless a
/// field says otherwise; 16.16 marks fixed-point values.
struct Manager {
  BodyTag tag{0, kClassManager};
  std::array<std::uint8_t, 2> tag_padding{};
  std::int32_t in_frame = 0;
  std::int32_t round_over_told = 0;
  std::int32_t water_from = 0;      ///< 16.16
  std::int32_t water_to = 0;        ///< 16.16
  std::int32_t water_progress = 0;  ///< 16.16, -1 when idle
  std::int32_t water_seconds = 0;
  std::int32_t flash_level = 0;
  std::int32_t flash_target = 0;
  std::int32_t flash_progress = 0;  ///< 16.16, -1 when idle
  std::int32_t flash_seconds = 0;
  std::int32_t quake_level = 0;
  std::int32_t quake_target = 0;
  std::int32_t quake_progress = 0;  ///< 16.16, -1 when idle
  std::int32_t quake_seconds = 0;
  std::int32_t strip_level = 0;  ///< 16.16
  std::int32_t strip_target = 0;
  std::int32_t strip_hold = 0;  ///< frames
  std::int32_t team_total = 0;
  std::int32_t rain_team = 0;
  std::int32_t rain_shots = 0;
  std::int32_t rain_delay = 0;
  std::int32_t rain_interval = 0;
  std::int32_t rain_weapon = 0;
  /// The long-hold word of the board line now shown.
  std::int32_t board_long_hold = 0;
  std::int32_t crates_dropped = 0;
  std::int32_t super_crates_dropped = 0;
  std::int32_t round_tag = 0;
  std::int32_t cursor_teams = 0;
  std::int32_t alliance_cursor = 0;
  std::array<std::int32_t, 6> team_cursors{};
  std::int32_t placing = 0;
  std::array<std::int32_t, 8> saved_cursors{};
  /// The team of the turn in progress; 0 between turns.
  std::int32_t current_team = 0;
  std::int32_t current_worm = 0;
  std::int32_t shown_team = 0;
  std::int32_t shown_worm = 0;
  std::int32_t turn_team = 0;
  std::int32_t round_start_due = 0;
  std::int32_t round_end_told = 0;
  std::int32_t survivor_cursor = 0;
  std::int32_t turn_ended = 0;
  std::int32_t end_posted = 0;
  std::int32_t sudden_death_turns = 0;
  std::int32_t sudden_death_started = 0;
  std::int32_t water_rise_due = 0;
  std::int32_t rise_told_due = 0;
  std::int32_t paused = 0;
  std::int32_t turn_weapon_fired = 0;
  std::int32_t countdown_started = 0;
  std::int32_t retreat_over = 0;
  std::int32_t retreating = 0;
  std::int32_t retreat_left = 0;
  std::int32_t retreat_time = 0;
  std::int32_t countdown_second = 0;
  std::int32_t round_time_left = 0;
  std::int32_t turn_time_shown = 0;
  std::int32_t turn_time_left = 0;
  std::int32_t meter_level = 0;  ///< 16.16
  std::int32_t meter_target = 0;
  std::int32_t timer_phase = 0;  ///< 16.16 turns
  std::int32_t drop_due = 0;
  std::int32_t drop_made = 0;
  std::int32_t turn_kills = 0;
  std::int32_t turn_damage = 0;
  std::int32_t turn_weapon_used = 0;
  std::array<std::int32_t, 4> big_hit_teams{};
  std::int32_t revenge_team = 0;
  std::int32_t ally_hit_team = 0;
  std::int32_t self_hit_team = 0;
  std::int32_t drowned_seen = 0;
  std::int32_t turn_speech_done = 0;
  std::int32_t max_hit = 0;  ///< compared unsigned
  std::int32_t max_hit_team = 0;
  std::int32_t shower_delay = 0;
  std::int32_t shower_crates = 0;
  std::int32_t time_extensions = 0;
  std::int32_t shower_started = 0;
  std::int32_t place_x = 0;  ///< 16.16
  std::int32_t place_y = 0;  ///< 16.16
  std::int32_t settle_mark = 0;
  std::int32_t turn_count = 0;
  std::int32_t scheme_events_done = 0;
  std::int32_t scheme_setups_done = 0;
  std::int32_t spare_word = 0;
  std::int32_t setup_check_due = 0;
  std::int32_t team_score_shown = 0;
  std::int32_t team_score = 0;
  // Past the imaged bytes: the announce that the engine's pending inputs
  // turn into input 23 once both are set.
  std::int32_t announce_request = 0;
  std::int32_t announce_flag = 0;

  static void receive(Manager& body, const Message& message, ObjectRef self);
  /// Messages the first table does not take: board lines, and the rest
  /// passed to the children.
  static void receive_other(Manager& body, const Message& message, ObjectRef self);
  /// The crate drop that falls every 250 frames when the settings ask for it.
  static void periodic_crate_drop(Manager& body, ObjectRef self);

  // The turn order: the alliances take turns in a fixed cycle, and each
  // alliance cycles through the team numbers, skipping those not in it or
  // not able to play. One call moves every cursor it tries.
  /// The next team to play, 0 when none can; the first call after the
  /// worms are placed starts the real order.
  static std::int32_t next_team(Manager& body, MatchState& state);
  /// next_team with the cursors and `placing` restored afterwards.
  static std::int32_t peek_next_team(Manager& body, MatchState& state);
  /// peek_next_team with the state's placing flag restored too.
  static std::int32_t peek_next_team_quietly(Manager& body, MatchState& state);
  /// A worm of teams 1 to min(team_total, 6) has damage not yet shown.
  static bool damage_pending(const Manager& body, const MatchState& state);
  /// A worm of those teams has health 0 and is not yet in state 135.
  static bool deaths_pending(const Manager& body, const MatchState& state);
  friend bool operator==(const Manager&, const Manager&) = default;
};
static_assert(std::is_standard_layout_v<Manager>);
static_assert(offsetof(Manager, in_frame) == 4);
static_assert(offsetof(Manager, board_long_hold) == 96);
static_assert(offsetof(Manager, team_cursors) == 120);
static_assert(offsetof(Manager, saved_cursors) == 148);
static_assert(offsetof(Manager, current_team) == 180);
static_assert(offsetof(Manager, big_hit_teams) == 312);
static_assert(offsetof(Manager, team_score) == 408);
static_assert(offsetof(Manager, announce_request) == 412);

/// Passes a message to its children when the type is above 97 or the
/// type's byte of the pass mask is set.
struct Listener {
  static constexpr std::size_t kMaskSize = 98;
  BodyTag tag;
  std::array<std::uint8_t, kMaskSize> passes{};
  static void receive(Listener& body, const Message& message, ObjectRef self);
  friend bool operator==(const Listener&, const Listener&) = default;
};
static_assert(std::is_standard_layout_v<Listener>);
static_assert(sizeof(Listener) == 100);
static_assert(offsetof(Listener, passes) == 2);

#define PVR_SIM_TAG_ONLY_BODY(Name)                                   \
  struct Name {                                                       \
    BodyTag tag;                                                      \
    static void receive(Name& body, const Message& message, ObjectRef self); \
    friend bool operator==(const Name&, const Name&) = default;       \
  }

// Kinds that move hold their Entity right after the tag; those owned by a
// team keep the team number (its place in the block comes with the kind's
// rules).
#define PVR_SIM_TEAM_ENTITY_BODY(Name)                                \
  struct Name {                                                       \
    BodyTag tag;                                                      \
    Entity entity{};                                                  \
    std::int32_t team = 0;                                            \
    static void receive(Name& body, const Message& message, ObjectRef self); \
    friend bool operator==(const Name&, const Name&) = default;       \
  }

PVR_SIM_TEAM_ENTITY_BODY(Crate);
PVR_SIM_TAG_ONLY_BODY(Fire);
PVR_SIM_TEAM_ENTITY_BODY(Arrow);
PVR_SIM_TAG_ONLY_BODY(GasCloud);
PVR_SIM_TAG_ONLY_BODY(Strike);
PVR_SIM_TAG_ONLY_BODY(DragonBall);
PVR_SIM_TEAM_ENTITY_BODY(TimedCharge);
PVR_SIM_TEAM_ENTITY_BODY(StrikeWorm);

#undef PVR_SIM_TAG_ONLY_BODY
#undef PVR_SIM_TEAM_ENTITY_BODY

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
