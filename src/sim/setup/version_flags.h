/// @file version_flags.h The yes/no rules and small values a round takes
/// from its logic version and its players' game versions, so that a round of
/// players with mixed versions behaves as the outside game does for that mix.
///
/// Most rules are a vote among the players whose game version is below a
/// limit: the host decides when it counts, else the majority of the counting
/// players; this machine's own player decides for itself when it counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/core/match_state.h"
#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"

namespace pvr::sim::setup {

/// Option positions the version rules read or write.
inline constexpr std::size_t kBorderOption = 467;
inline constexpr std::size_t kMatchWinsOption = 471;
inline constexpr std::size_t kObjectCollisionOption = 491;
inline constexpr std::size_t kNuclearTestOption = 604;
inline constexpr std::int32_t kNuclearTestWeapon = 55;

/// The three flags of version_flags, in their order.
struct VersionFlags {
  bool first = false;
  /// Read by the game layer's art loading.
  bool second = false;
  /// Stored as the state's weapon59_super.
  bool third = false;
  friend bool operator==(const VersionFlags&, const VersionFlags&) = default;
};

/// What the game layer hands the map loader with the map.
struct MapLoadValues {
  std::optional<std::uint32_t> value_cap;
  std::uint16_t count_limit = 32;
  std::uint8_t from_72 = 0;
  friend bool operator==(const MapLoadValues&, const MapLoadValues&) = default;
};

struct NuclearTestRule {
  bool blocked = false;
  bool applies = false;
  friend bool operator==(const NuclearTestRule&, const NuclearTestRule&) = default;
};

VersionFlags version_flags(const SettingsBlock& block);
/// `record` is the set-up record the request was made from.
MapLoadValues map_load_values(const MatchRequest& record, const SettingsRecord& request);
/// Sets the border option from the level's border flag, then
/// apply_version_fixes.
void fix_versions(std::int32_t border_flag, SettingsRecord& request);
/// The Nuclear Test delay and the request's version_47, one_round_match and
/// rules_301.
void apply_version_fixes(SettingsRecord& request);
NuclearTestRule nuclear_test_rule(const SettingsRecord& request);

/// Fills the state's version flags (the session values after local_player,
/// but weapon59_super) and the land's object_collision_level and camera_byte.
void derive_version_flags(const SettingsBlock& block, MatchState& state);

/// The state's language and plain_texts, in this order.
struct LanguageChoice {
  std::uint8_t language = 7;
  std::uint8_t plain_texts = 0;
  friend bool operator==(const LanguageChoice&, const LanguageChoice&) = default;
};
LanguageChoice derive_language(const SettingsBlock& block);
std::uint8_t object_collision_level_of(const SettingsBlock& block);
/// The players' vote among those below game version 560 on being of 314 or
/// later; the host decides when it counts.
bool vote_below_560(const SettingsBlock& block);
std::array<std::uint8_t, kPlayerCount> mark_old_player(const SettingsBlock& block);
/// The class 0 to 8 of a game version for the round's result layout.
std::uint8_t layout_class(std::int32_t version);
std::uint8_t result_layout_of(const SettingsBlock& block);

}  // namespace pvr::sim::setup
