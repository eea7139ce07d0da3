/// @file match_request.h The set-up record of one round: everything a round
/// is made from, arranged as the outside game's own set-up (versions, the
/// scheme, 13 players, 6 team slots, what an earlier round carries over, the
/// map). Match setup, a recording's header and an online round each become
/// one; set-up turns it into a SettingsRecord (make_match_request).
///
/// A plain value: copyable and movable, every field with its default.
/// Texts are the outside game's 8-bit text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "assets/schemes/scheme_file.h"
#include "utils/bytes.h"

namespace pvr::sim::setup {

inline constexpr std::size_t kPlayerSlots = 13;
inline constexpr std::size_t kTeamSlots = 6;
inline constexpr std::size_t kNameBytes = 17;
/// One carried-over alliance row: its starting team, 71 little-endian 16-bit
/// weapon stocks and the filled flag.
inline constexpr std::size_t kCarryRowBytes = 144;

/// A team or worm name: 17 raw bytes (below logic version 10, where the name
/// may lack its terminator), or a text of at most 16 bytes.
using RawName = std::array<std::byte, kNameBytes>;
using ShortName = std::variant<RawName, pvr::utils::Bytes>;

/// One entry of a recording's list of times.
struct TimeItem {
  std::uint32_t time = 0;
  /// 0 ends the list; 1 and 2 go on.
  std::uint8_t continuation = 0;
  friend bool operator==(const TimeItem&, const TimeItem&) = default;
};

/// The map as a recording's map block names it.
struct RecordingMap {
  /// 1 or more: the map block is a map file; -1 a seed; -2 a library map;
  /// -3 and -4 a mission's and a training's map; 0 inside a request: the
  /// map block is the map file's bytes.
  std::int32_t kind = 0;
  std::int32_t seed = 0;
  /// Kinds -3 and -4 only.
  std::int32_t number = 0;
  /// Kind -2 only: the library map's name (NULs included as read).
  pvr::utils::Bytes name;
  friend bool operator==(const RecordingMap&, const RecordingMap&) = default;
};

/// One machine taking part.
struct MatchPlayer {
  pvr::utils::Bytes name;
  /// The player's version record (at most 48 bytes from a lobby).
  pvr::utils::Bytes version_text;
  pvr::utils::Bytes third_text;
  std::int16_t number = 0;
  std::uint8_t value = 0;
  std::int32_t game_version = 0;
  /// The player's extra byte, which set-up gives the player's teams when
  /// the request's first set-up option says so.
  std::uint8_t extra = 0;
  bool present = false;
  friend bool operator==(const MatchPlayer&, const MatchPlayer&) = default;
};

/// One of the six team places.
struct TeamSlot {
  /// The team's player number 0 to 12; negative: a computer team (its skill).
  std::int8_t player = 0;
  /// 0 to 5; teams of one colour are allies.
  std::uint8_t colour = 0;
  /// Rounds of the match this team has won.
  std::uint8_t wins = 0;
  ShortName team_name = RawName{};
  std::array<ShortName, 8> worm_names{};
  std::uint8_t speech_flag = 0;
  pvr::utils::Bytes speech_bank;
  std::optional<std::uint8_t> fanfare_flag;
  pvr::utils::Bytes fanfare;
  std::int8_t worms = 0;
  std::int8_t handicap = 0;
  /// Non-zero: the team gets no weapon stock.
  std::uint8_t no_stock = 0;
  std::uint8_t place_id = 0;
  /// The team weapon, 0 to 7.
  std::uint8_t special_weapon = 0;
  /// 0 to 5 a built-in grave, -1 the team's own grave picture.
  std::int8_t grave = 0;
  std::array<std::byte, 1024> flag_palette{};
  /// 20 x 17 palette indices.
  std::array<std::byte, 340> flag_picture{};
  std::array<std::byte, 1024> grave_palette{};
  /// 24 x 32 palette indices.
  std::array<std::byte, 768> grave_picture{};
  bool present = false;
  friend bool operator==(const TeamSlot&, const TeamSlot&) = default;
};

/// What an earlier round of the match hands the next.
struct CarryOver {
  /// 0 for a match's first round; 0xFFFF: draw the turn order and take the
  /// carried stocks; otherwise the rounds counted so far.
  std::uint16_t value = 0;
  /// The alliance that moves first.
  std::uint8_t starting_alliance = 0;
  /// One row per alliance: byte 0 the alliance's first team, bytes 1-142
  /// its 71 weapon stocks (16-bit little-endian), byte 143 the filled flag.
  std::vector<std::array<std::byte, kCarryRowBytes>> rows;
  /// The carried worm-select option, when one is carried.
  std::optional<std::uint8_t> option;
  friend bool operator==(const CarryOver&, const CarryOver&) = default;
};

struct MatchRequest {
  /// The rules version the simulation follows.
  std::int32_t logic_version = 0;
  /// The recording's file version; 0 when not made from a recording.
  std::uint16_t file_version = 0;
  /// The header block's stream version; 0 when not made from a recording.
  std::uint16_t stream_version = 0;
  /// The game version the recording was made with; -1 when its header has
  /// none; 0 for offline and online rounds.
  std::int32_t game_version = -1;
  std::uint8_t class_flag = 0;
  /// 0 to 2.
  std::uint8_t class_level = 0;
  std::uint8_t from_recording = 1;
  /// The header's list of times, its last entry first.
  std::vector<TimeItem> time_list;
  pvr::assets::SchemeBlock scheme{};
  /// The built-in scheme of WA.exe the scheme is; -1 for none.
  std::int8_t builtin_scheme = -1;
  /// That built-in scheme's bytes as WA.exe holds them; empty for none.
  pvr::utils::Bytes builtin_scheme_bytes;
  /// Two bytes that travel with the scheme.
  std::array<std::uint8_t, 2> scheme_extras{};
  /// At most 40 bytes from an online round.
  pvr::utils::Bytes scheme_text;
  /// The player number of this machine.
  std::int8_t local_player = 0;
  std::array<MatchPlayer, kPlayerSlots> players{};
  /// Slot i is team place i.
  std::array<TeamSlot, kTeamSlots> teams{};
  CarryOver carry_over;
  /// The seed that travels with the map; set-up starts its own generator
  /// from it.
  std::uint32_t map_seed = 0;
  RecordingMap map;
  /// Seconds since 1970 that select the rules extension set-up applies; 1
  /// stands for the first entry of the time list, when there is one.
  std::uint64_t rules_time = 1;
  std::uint32_t rules_flag = 0;
  /// The first: the players' extra bytes count; the other two: the match
  /// build's replay and announcement rules.
  std::array<std::uint8_t, 3> setup_options{0, 1, 0};
  friend bool operator==(const MatchRequest&, const MatchRequest&) = default;
};

/// The slot of the round's team t (1 to 6). Set-up makes the round's teams
/// of the present slots in place order, so an empty place (a team taken out
/// in the lobby) takes no team number. Null when fewer slots are present.
inline const TeamSlot* round_team(const MatchRequest& request, std::int32_t t) {
  if (t < 1) return nullptr;
  std::int32_t seen = 0;
  for (const TeamSlot& slot : request.teams) {
    if (slot.present && ++seen == t) return &slot;
  }
  return nullptr;
}

}  // namespace pvr::sim::setup
