/// @file settings_record.h The simulation's own complete description of a
/// round, made from its MatchRequest: the 56,320-byte settings block that
/// the built match copies, laid out byte for byte as the outside game's, and
/// a tail that only set-up and the counting of a round read. The option
/// area inside the block is addressed by byte position, as every rule that
/// reads the scheme or the options names it.
///
/// A plain value; an empty record (`clear_request`) is all zeros. Numbers
/// are little-endian.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "assets/schemes/scheme_file.h"
#include "sim/core/match_state.h"

namespace pvr::sim::setup {

static_assert(std::endian::native == std::endian::little, "the settings block is viewed as little-endian bytes");

inline constexpr std::size_t kSettingsBlockSize = 56320;
inline constexpr std::size_t kOptionAreaSize = 612;
/// The weapon settings area: option positions 20 to 427.
inline constexpr std::size_t kWeaponAreaAt = 20;
inline constexpr std::size_t kWeaponAreaSize = 408;
inline constexpr std::size_t kAllianceRows = 6;

/// A set-up refusal: its kind (3 a logic version too old, 4 logic version
/// -2, 8 a value past one of the outside game's tables or a case it faults
/// on, 9 a draw it would divide by zero in) and a fixed English text.
struct SetupFailure {
  std::uint8_t kind = 0;
  std::string_view text;
  friend bool operator==(const SetupFailure&, const SetupFailure&) = default;
};

struct PlayerRecord {
  /// NUL-padded; at most 16 characters.
  std::array<std::uint8_t, 17> name{};
  /// The first 48 bytes of the player's version record, NUL-padded.
  std::array<std::uint8_t, 49> version_record{};
  std::uint16_t spare = 0;
  /// The logic version the player's version record proposes.
  std::int32_t proposed_logic = 0;
  /// -1 when the version record gives none.
  std::int32_t game_version = 0;
  /// 0 to 8; -1 when the version record gives none.
  std::int32_t language = 0;
  friend bool operator==(const PlayerRecord&, const PlayerRecord&) = default;
};
static_assert(sizeof(PlayerRecord) == 80);

struct WormEntry {
  std::uint16_t health = 0;
  std::uint8_t spare = 0;
  std::array<std::uint8_t, 17> name{};
  std::uint32_t word = 0;
  std::uint16_t half = 0;
  /// Scheme byte 6.
  std::uint8_t worm_flag = 0;
  std::uint8_t byte = 0;
  /// The poison the worm starts with.
  std::uint16_t poison = 0;
  /// The worm starts at place_x, place_y instead of a drawn place.
  std::uint8_t fixed_place = 0;
  std::uint8_t spare_b = 0;
  std::int32_t place_x = 0;  ///< whole pixels
  std::int32_t place_y = 0;  ///< whole pixels
  friend bool operator==(const WormEntry&, const WormEntry&) = default;
};
static_assert(sizeof(WormEntry) == 40);

struct RequestTeam {
  /// The player record index of the team's player; negative: none.
  std::int8_t player = 0;
  /// The alliance number the slot gave, 0 to 5.
  std::uint8_t slot_alliance = 0;
  /// Non-zero: the team gets no weapon stock.
  std::uint8_t slot_flag = 0;
  /// The alliance renumbered by first appearance.
  std::int8_t alliance = 0;
  std::uint8_t spare = 0;
  /// Rounds of the match the team has won.
  std::uint8_t wins = 0;
  std::array<std::uint8_t, 17> name{};
  std::uint8_t spare_b = 0;
  std::int32_t slot_value_plus_one = 0;
  /// Three bytes per colour, from the slot's grave palette.
  std::array<std::uint8_t, 768> colours_a{};
  /// The slot's grave picture.
  std::array<std::uint8_t, 768> art_b{};
  /// Three bytes per colour, from the slot's flag palette.
  std::array<std::uint8_t, 768> colours_b{};
  /// The slot's flag picture.
  std::array<std::uint8_t, 340> art_a{};
  std::int32_t player_extra = 0;
  std::array<WormEntry, 8> worms{};
  std::uint8_t worm_count = 0;
  std::array<std::uint8_t, 3> spare_c{};
  friend bool operator==(const RequestTeam&, const RequestTeam&) = default;
};
static_assert(sizeof(RequestTeam) == 3000);
static_assert(offsetof(RequestTeam, worms) == 2676);

struct AllianceRow {
  /// Among the alliance's teams in team order, the one that moves first.
  std::uint8_t first_team = 0;
  std::uint8_t spare = 0;
  /// By weapon id: -1 unlimited; -2 where a built-in scheme's own byte is 10.
  std::array<std::int16_t, kWeaponCount> ammo_counts{};
  /// By weapon id: turns before the weapon may be used.
  std::array<std::int16_t, kWeaponCount> delays{};
  friend bool operator==(const AllianceRow&, const AllianceRow&) = default;
};
static_assert(sizeof(AllianceRow) == 286);

/// The options, byte p at position p; position 0 is the logic version.
struct OptionArea {
  std::array<std::uint8_t, kOptionAreaSize> bytes{};

  std::uint8_t u8(std::size_t p) const { return bytes.at(p); }
  std::int8_t i8(std::size_t p) const { return static_cast<std::int8_t>(bytes.at(p)); }
  std::uint16_t u16(std::size_t p) const;
  std::int32_t i32(std::size_t p) const;
  void set_u8(std::size_t p, std::uint8_t v) { bytes.at(p) = v; }
  void set_u16(std::size_t p, std::uint16_t v);
  void set_i32(std::size_t p, std::int32_t v);
  /// The low `width` bytes (1, 2 or 4) of v from position p on.
  void set_low(std::size_t p, std::size_t width, std::int32_t v);

  std::int32_t logic_version() const { return i32(0); }
  void set_logic_version(std::int32_t v) { set_i32(0, v); }
  /// The rules-extension build the players run (position 569).
  std::int8_t extension_build() const { return i8(569); }
  void set_extension_build(std::uint8_t v) { set_u8(569, v); }
  /// The 408-byte weapon settings area (positions 20 to 427).
  std::span<const std::uint8_t, kWeaponAreaSize> weapon_area() const {
    return std::span<const std::uint8_t, kWeaponAreaSize>(bytes.data() + kWeaponAreaAt, kWeaponAreaSize);
  }
  friend bool operator==(const OptionArea&, const OptionArea&) = default;
};
static_assert(sizeof(OptionArea) == kOptionAreaSize);

/// The settings block, byte for byte.
struct SettingsBlock {
  std::uint8_t player_count = 0;
  std::array<std::uint8_t, 3> spare_a{};
  std::array<PlayerRecord, 13> players{};
  /// For player record j, the index of the set-up record's entry it came from.
  std::array<std::int32_t, 13> player_slot{};
  /// The first player's version record is the plain form and no later one
  /// starts with items of tags 3 and 4.
  std::uint8_t host_plain = 0;
  std::uint8_t version_47 = 0;
  std::uint8_t one_round_match = 0;
  std::uint8_t rules_301 = 0;
  std::uint8_t team_count = 0;
  std::array<std::uint8_t, 3> spare_b{};
  std::array<RequestTeam, 6> teams{};
  /// For team t, the index of the slot it came from.
  std::array<std::int32_t, 6> team_slot{};
  /// Read by the settings summary; 0 from make_match_request.
  std::uint16_t scheme_event_count = 0;
  std::uint16_t scheme_setup_count = 0;
  std::array<std::uint8_t, 34304> empty_area{};
  std::uint8_t alliance_count = 0;
  std::uint8_t spare_c = 0;
  std::array<AllianceRow, kAllianceRows> alliance_rows{};
  /// The alliance that moves first.
  std::uint8_t first_alliance = 0;
  std::uint8_t spare_d = 0;
  /// The round's random seed.
  std::uint32_t seed = 0;
  OptionArea options;
  /// Positions 612 and 613: the player record index of this machine's
  /// player, or -1; 0 when there are no players.
  std::array<std::int8_t, 2> local_record{};
  std::array<std::uint8_t, 2> spare_e{};
  // The map part, laid out as a recording's map block.
  /// > 0 a map file, -1 a seed, -2 a library map, -3 and -4 a mission's and
  /// a training's map.
  std::int32_t map_kind = 0;
  /// The seed or the kind's number.
  std::uint32_t map_value = 0;
  /// A library map's name, or for kinds -3 and -4 the map number's bytes.
  std::array<std::uint8_t, 32> map_bytes{};
  // The session part.
  /// This machine has a player in the round.
  std::uint8_t takes_part = 0;
  std::uint8_t spare_f = 0;
  /// The session flag and its copy.
  std::array<std::uint8_t, 2> session_flag{};
  std::uint8_t session_byte = 0;
  std::array<std::uint8_t, 3> spare_g{};
  std::uint32_t stream_version_a = 0;
  std::uint32_t stream_version_b = 0;
  /// This machine's game version as the set-up record gives it.
  std::int32_t own_game_version = 0;
  std::array<std::uint8_t, 484> spare_h{};
  friend bool operator==(const SettingsBlock&, const SettingsBlock&) = default;
};
static_assert(sizeof(SettingsBlock) == kSettingsBlockSize);
static_assert(std::has_unique_object_representations_v<SettingsBlock>, "no padding inside the block");
static_assert(offsetof(SettingsBlock, teams) == 1104);
static_assert(offsetof(SettingsBlock, alliance_rows) == 53438);
/// The tenth row the block has room for ends 22 bytes before its end.
static_assert(offsetof(SettingsBlock, alliance_rows) + 10 * sizeof(AllianceRow) == kSettingsBlockSize - 22);
static_assert(offsetof(SettingsBlock, options) == 55160);

/// The settings block and the tail.
struct SettingsRecord {
  SettingsBlock block;
  // The tail.
  /// The round's scheme as set-up changed it.
  pvr::assets::SchemeBlock scheme{};
  /// The map's cavern byte: 248 for a random map, 1 or 0 for a library
  /// map, as match loading sets it.
  std::uint8_t cavern = 0;
  std::uint8_t spare = 0;
  /// The set-up generator's state.
  std::uint32_t setup_random = 0;
  /// 0 for a match's first round; incremented once by stock_alliances.
  std::uint32_t rounds_counted = 0;
  /// Per alliance, the ammo it carries into this round.
  std::array<std::array<std::int16_t, kWeaponCount>, kAllianceRows> carried_ammo{};
  friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};
static_assert(std::has_unique_object_representations_v<SettingsRecord>);

/// The empty record: all zeros.
inline SettingsRecord clear_request() { return SettingsRecord{}; }

/// The record's settings block as bytes.
inline std::span<const std::byte, kSettingsBlockSize> settings_block_bytes(const SettingsRecord& record) {
  return std::span<const std::byte, kSettingsBlockSize>(reinterpret_cast<const std::byte*>(&record.block),
                                                        kSettingsBlockSize);
}

}  // namespace pvr::sim::setup
