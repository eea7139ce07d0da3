/// @file turn_rules.h What the Manager's and the teams' rule files share:
/// messages built in the zeroed 258-word buffer, the posting operations of
/// the turn flow, the team record words the turn rules name, and what the
/// turn rules read of a weapon's traits.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"

namespace pvr::sim::turn_rules {

inline constexpr std::int32_t kOne = 0x10000;
inline constexpr std::int32_t kSides = 6;
inline constexpr std::int32_t kPlacing = 100;
inline constexpr std::int32_t kDead = 135;

inline std::int32_t logic(const MatchState& state) { return state.settings.logic_version(); }

/// The team record words the turn rules name: the score that round results
/// report, the team's utility bits (bit 0 Low Gravity, 1 Fast Walk, 2 Laser
/// Sight, 3 Invisibility, 4 Damage x2), and the team region's round kills
/// and round damage.
inline std::int32_t& score(TeamRecord& team) { return team.reported; }
inline std::int32_t& utility_bits(TeamRecord& team) { return team.cleared_a; }
inline std::int32_t& round_kills(MatchState& state) { return state.teams.header[0]; }
inline std::int32_t& round_damage(MatchState& state) { return state.teams.header[1]; }

// Worm record words of the statistics.
inline constexpr std::size_t kMostKills = 4;
inline constexpr std::size_t kMostDamage = 5;
inline constexpr std::size_t kHomeRuns = 12;
inline constexpr std::size_t kAttackTurns = 19;
inline constexpr std::size_t kMisses = 20;
inline constexpr std::size_t kEnemyKills = 24;
inline constexpr std::size_t kEnemyDamage = 25;
inline constexpr std::size_t kAllyKills = 26;
inline constexpr std::size_t kAllyDamage = 27;
inline constexpr std::size_t kDamageTaken = 28;
inline constexpr std::size_t kTurnKills = 29;
inline constexpr std::size_t kRememberedWeapon = 35;
inline constexpr std::size_t kLastAttackerTeam = 36;
inline constexpr std::size_t kLastAttackerWorm = 37;
inline constexpr std::size_t kFrozen = 38;

/// Word n of a payload; missing words read 0.
inline std::int32_t word(const Message& message, std::size_t n) {
  return n < message.payload.size() ? static_cast<std::int32_t>(message.payload[n]) : 0;
}

/// How a message carries its words: the zeroed 258-word buffer with the
/// leading words, the same with the buffer as the reply, or no payload.
enum class Payload : std::uint8_t { Words, WordsAndReply, None };

/// A message from the ref's object to the target.
void send(ObjectRef self, ObjectId target, std::uint32_t type, std::initializer_list<std::uint32_t> words,
          std::int32_t length, Payload payload = Payload::Words, std::int32_t spare = 0);
/// send to the root.
void send_to_root(ObjectRef self, std::uint32_t type, std::initializer_list<std::uint32_t> words,
                  std::int32_t length, Payload payload = Payload::Words);
/// send to the last live object of the tag; false when there is none.
bool send_to_tag(ObjectRef self, std::uint8_t slot, std::uint8_t class_id, std::uint32_t type,
                 std::initializer_list<std::uint32_t> words, std::int32_t length, Payload payload = Payload::Words);
/// send to each child of the ref's object in order.
void send_to_children(ObjectRef self, std::uint32_t type, std::initializer_list<std::uint32_t> words,
                      std::int32_t length);
/// The message with another type, delivered to each child.
void broadcast_as(ObjectRef self, const Message& message, std::uint32_t type);

/// The live Worm object of (team, worm), 0 when there is none.
ObjectId worm_object(const MatchState& state, std::int32_t team, std::int32_t worm);
/// The live Team object of a team, 0 when there is none.
ObjectId team_object(const MatchState& state, std::int32_t team);
/// The Entity of a live worm object, or null.
const Entity* worm_entity(const MatchState& state, std::int32_t team, std::int32_t worm);

// The posting operations of the turn flow.
/// Event 24, then message 20 (zeroed words, the length) to the tag's object;
/// false when there is none.
bool post_message_20(ObjectRef self, std::uint8_t slot, std::uint8_t class_id, std::int32_t length);
/// Event 17, then message 59 {value} to each child, the value in the spare
/// word and the buffer as the reply.
void post_message_59(ObjectRef self, std::int32_t value, std::int32_t length);
/// Event 16, then message 89 {a, b} to the tag's object, a in the spare word
/// and the buffer as the reply; false when there is none.
bool post_message_89(ObjectRef self, std::uint8_t slot, std::uint8_t class_id, std::int32_t a, std::int32_t b,
                     std::int32_t length);
/// The ready countdown's tick for second s; nothing while this machine
/// takes part.
void play_ready_tick(ObjectRef self, std::int32_t s);

/// What the aiming rules know of a weapon: its eight trait words and the
/// three flags the teams read.
struct TraitsSeen {
  std::array<std::int32_t, 8> words{};
  bool aims_at_point = false;
  bool aims_with_direction = false;
  bool uses_cursor = false;
};
/// The weapon traits of an entry (0 to 70) as the aiming rules give them;
/// a weapon outside the table has none.
TraitsSeen weapon_traits(const MatchState& state, std::int32_t weapon);

/// The Manager's periodic drop (the object rules' hook of the frame step).
void periodic_crate_drop(Manager& body, ObjectRef self);
/// The Manager's weapon rain: at most one shot of the rain's weapon a
/// frame, from a random point above the land toward its centre (the object
/// rules' hook of the round-wide step).
void weapon_rain(Manager& body, ObjectRef self);

}  // namespace pvr::sim::turn_rules
