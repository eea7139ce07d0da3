/// @file make_match_request.h From a round's set-up record (MatchRequest) to
/// the simulation's SettingsRecord: the record checked against the outside
/// game's tables, players and teams copied, the scheme applied, the turn
/// order drawn or taken, the alliances' weapon stocks filled and the round's
/// seed drawn. Pure computation on its argument; a failure keeps nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>

#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"

namespace pvr::sim::setup {

inline constexpr SetupFailure kPastTables{8, "a team's alliance, player or worms past WA.exe's tables"};
inline constexpr SetupFailure kEndlessVersionRecord{8, "a version record WA.exe walks forever"};
inline constexpr SetupFailure kNoAllianceToDraw{9, "the alliance draw with no alliance"};

/// The whole request, or the first failure.
std::expected<SettingsRecord, SetupFailure> make_match_request(const MatchRequest& record);

// The steps, in the order make_match_request runs them.

/// Starts from an empty request: the map part, the session part, the logic
/// version, option position 604, the scheme and the set-up generator.
void copy_description(const MatchRequest& record, SettingsRecord& request);
/// The checks against the outside game's tables, then players and teams
/// (with health by handicap and alliances renumbered by first appearance).
std::expected<void, SetupFailure> check_description(const MatchRequest& record, SettingsRecord& request);
/// The first alliance and each alliance's first team, drawn, carried over or
/// both as the carry-over's value says; also the carried stocks.
void take_turn_order(const MatchRequest& record, SettingsRecord& request);
/// One draw over the alliances, then one over each alliance's teams (an
/// alliance without teams takes none). Draws nothing without an alliance,
/// which make_match_request refuses before.
void draw_turn_order(SettingsRecord& request);
/// The alliance rows' delays and ammo counts, the team weapons, and the
/// count of rounds.
void stock_alliances(const MatchRequest& record, SettingsRecord& request);
/// The round's seed: the set-up generator's state, which then steps.
void draw_seed(SettingsRecord& request);

// The set-up generator.

/// One step of the set-up generator.
std::uint32_t setup_random_step(std::uint32_t state);
/// A draw of n values (n > 0): the state before the step, modulo n; the
/// state steps once.
std::uint32_t setup_draw(std::uint32_t& state, std::uint32_t n);

// Players' version records.

inline constexpr std::uint32_t kPlainVersionMagic = 0x4096F86B;
inline constexpr std::uint32_t kItemVersionMagic = 0x697EE15E;
inline constexpr std::int32_t kNoProposedLogic = std::numeric_limits<std::int32_t>::min();

/// The XOR masks the outside game's version record applies to the values of
/// its tag 4 and tag 5 items. Its format is not given here: 0 stands in for
/// each until the real ones are supplied. Set-up only tests the unmasked
/// tag-5 value for 0.
struct VersionItemMasks {
  std::uint32_t tag4 = 0;
  /// A tag-5 value of 4 bytes.
  std::uint32_t tag5_short = 0;
  /// A tag-5 value of 8 bytes: its low and its high word.
  std::uint32_t tag5_low = 0;
  std::uint32_t tag5_high = 0;
};
inline constexpr VersionItemMasks kVersionItemMasks{};

/// What a version record says; the defaults where it says nothing.
struct PlayerVersion {
  std::int32_t game_version = -1;
  std::int32_t proposed_logic = kNoProposedLogic;
  /// 0 to 8; -1 when absent.
  std::int32_t language = -1;
  std::uint16_t tag1 = 0;
  /// Unmasked.
  std::uint32_t tag4 = 0;
  /// Unmasked.
  std::uint64_t tag5 = 0;
  /// The record starts with items of tags 3 and 4 (4 bytes each).
  bool plain_record = false;
  friend bool operator==(const PlayerVersion&, const PlayerVersion&) = default;
};

/// Reads a player's 49-byte version record, in its plain or its item form.
/// A record whose walk over its item lengths meets a zero length, counts
/// more items than its text has bytes, or would step out of its 64-byte
/// buffer fails with kEndlessVersionRecord; a walk that ends elsewhere than
/// at the text's end reads with the defaults.
std::expected<PlayerVersion, SetupFailure> parse_version_record(std::span<const std::uint8_t, 49> record);
/// Applies the item at `position` of the buffer; items of other tags or
/// lengths, and items not wholly inside the buffer, are skipped.
void read_version_item(std::span<const std::uint8_t> buffer, std::size_t position, PlayerVersion& version);

// Tables.

/// The team weapons by team-weapon number 0 to 7.
struct TeamWeapon {
  /// Below logic version -2.
  std::int16_t old_amount;
  /// From logic version -2 on.
  std::int16_t amount;
  std::uint8_t weapon;
};
std::span<const TeamWeapon, 8> team_weapon_table();

/// How a weapon's scheme bytes are found and used: its scheme weapon number
/// s (standard weapons at scheme bytes 36 + 4s, super weapons at 216 + 4s)
/// and its type: 0 an ordinary scheme weapon, 1 weapon 25, 2 always
/// unlimited, 3 the utilities 62-65, 4 weapon 69, 5 weapon 67, 6 weapon 66,
/// 7 weapons 68 and 70, 8 the super weapons.
struct WeaponKind {
  std::uint8_t scheme_weapon;
  std::uint8_t type;
};
std::span<const WeaponKind, kWeaponCount> weapon_kinds();

/// The built-in scheme's own bytes from their sixth on, so that byte n lines
/// up with scheme byte n; none unless the record names a built-in scheme
/// that has them (1, 2, 3, 6, 8, 9, 13 to 17) and carries more than 5.
std::optional<std::span<const std::byte>> builtin_bytes_at_hand(const MatchRequest& record);

/// The first present slot of the record whose name equals the given one.
std::optional<std::size_t> find_slot_by_name(const MatchRequest& record, std::span<const std::byte> name);

}  // namespace pvr::sim::setup
