/// @file recording_header.h The header block of a `.WAgame` recording: the
/// versions, the scheme, players, team slots and what an earlier round of the
/// match carried over, read field by field as the file version says.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "sim/setup/match_request.h"
#include "utils/bytes.h"

namespace pvr::protocol::wagame {

/// The outside game's constants of the header that no file here gives. Each
/// lives here once; their values stand in until the real ones are supplied.
/// The stored game version is XORed with this mask.
inline constexpr std::uint32_t kGameVersionMask = 0x00000000u;
/// The stored (masked) game version of the outside game's version 3.8.1.
inline constexpr std::uint32_t kMaskedGameVersion381 = 0x00000000u;
/// The fixed value of the header's two u32 after the set-up part, as the
/// program writes them: the masked game version, then the second value.
inline constexpr std::array<std::uint32_t, 2> kFixedGameVersionPair = {kMaskedGameVersion381, 0x00000000u};

/// Reader codes; header_error_code gives the reported number.
enum class HeaderError : std::uint8_t {
  cut_short = 0,
  leading_not_zero = 1,
  bad_class = 2,
  bad_stream_version = 3,
  bad_continuation = 4,
  bad_logic_version = 5,
  bad_header_kind = 6,
  bad_scheme_magic = 7,
  bad_scheme_version = 8,
  bad_scheme_size = 9,
  scheme_size_missing = 10,
  scheme_too_small = 11,
  scheme_too_large = 12,
  bad_extended_options = 13,
  text_too_long = 14,
  too_few_players = 15,
  player_zero_absent = 16,
  bad_local_player = 17,
  bad_team_owner = 18,
  bad_team_colour = 19,
  bad_team_worms = 20,
  no_team = 21,
  bad_starting_alliance = 22,
  bad_starting_team = 23,
  bad_last_flag = 24,
  too_many_texts = 25,
  bad_item_field = 26,
  list_too_long = 27,
  bad_file_version = 28,
  file_version_one = 29,
};

/// The header's time entries and short names are the set-up record's.
using pvr::sim::setup::TimeItem;

/// The fields read_header_prefix gives.
struct HeaderPrefix {
  std::uint8_t class_flag = 0;
  std::uint8_t class_level = 0;
  std::uint16_t stream_version = 0;
  std::vector<TimeItem> times;
  std::int32_t logic_version = 0;
  std::uint8_t header_kind = 0;
  /// Bytes the prefix took.
  std::uint64_t prefix_length = 0;
};

/// A short name: 17 raw bytes up to logic version 9, else a counted text of
/// at most 16 bytes.
using pvr::sim::setup::RawName;
using pvr::sim::setup::ShortName;

struct PlayerEntry {
  std::uint8_t code = 0;
  pvr::utils::Bytes name;
  pvr::utils::Bytes second_text;
  pvr::utils::Bytes third_text;
  std::int16_t value = 0;
  std::uint8_t byte_a = 0;
  std::uint32_t game_version = 0;
  std::uint8_t byte_b = 0;
};

struct CarryOverRow {
  std::uint8_t starting_team = 0;
  std::optional<std::uint8_t> stock_flag;
  /// The alliance's 71 weapon stocks.
  std::optional<std::array<std::byte, 142>> stocks;
};

struct CarryOverRounds {
  std::uint8_t starting_alliance = 0;
  /// One per alliance.
  std::vector<CarryOverRow> rows;
  std::optional<std::uint8_t> last_flag;
};

struct HeaderCarryOver {
  std::uint16_t value = 0;
  /// Present when value is not 0.
  std::optional<CarryOverRounds> rounds;
};

/// Set-up of header kind 1.
struct HeaderSetup {
  std::optional<std::uint8_t> builtin_scheme;
  std::uint8_t scheme_version = 0;
  /// The option bytes as stored (after the magic and version).
  pvr::utils::Bytes scheme_options;
  std::uint32_t map_seed = 0;
  std::array<std::uint8_t, 2> scheme_bytes{};
  pvr::utils::Bytes scheme_text;
  std::optional<std::uint8_t> local_player;
  std::array<std::optional<PlayerEntry>, 13> players;
  HeaderCarryOver carry_over;
};

/// A tagged value of the alternative set-up: its type byte and the bytes of
/// the payload that type chooses (for type 7, the bytes after the length).
struct TaggedValue {
  std::uint8_t type = 0;
  pvr::utils::Bytes payload;
};

struct AltItem {
  std::int16_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;  ///< at most 70
  std::int16_t d = 0;
  std::uint8_t e = 0;
  std::int16_t f = 0;
  std::uint8_t g = 0;
  std::optional<std::array<std::uint32_t, 2>> extra;
};

struct AltGroup {
  std::uint8_t value = 0;
  std::array<AltItem, 8> items{};
};

struct AltRow {
  std::uint8_t value = 0;
  std::array<std::byte, 142> first{};
  std::array<std::byte, 142> second{};
};

struct AltEntry {
  std::uint32_t key = 0;
  TaggedValue value;
};

/// Set-up of header kinds 2 and 3: a byte before the team slots, the rest
/// after them.
struct HeaderAltSetup {
  std::optional<std::uint8_t> lead;
  std::uint32_t value = 0;
  std::vector<pvr::utils::Bytes> texts;
  std::array<AltGroup, 6> groups{};
  std::uint8_t after_groups = 0;
  std::vector<AltRow> rows;
  std::vector<AltEntry> entries;
  std::vector<TaggedValue> values;
  std::uint8_t fixed_a = 0;
  std::uint16_t fixed_b = 0;
  std::uint8_t fixed_c = 0;
  std::uint16_t fixed_d = 0;
  std::uint16_t fixed_e = 0;
  std::array<std::byte, 408> run_a{};
  std::array<std::byte, 11> run_b{};
  std::optional<std::uint8_t> version_byte;
  std::array<std::byte, 41> run_c{};
};

struct GameVersionPair {
  /// The game version as stored, masked with kGameVersionMask.
  std::uint32_t masked_game_version = 0;
  std::uint32_t second_value = 0;
  friend bool operator==(const GameVersionPair&, const GameVersionPair&) = default;
};

struct TeamSlot {
  std::uint8_t code = 0;
  /// 0 to 12 a human team; negative a computer team (its skill).
  std::int8_t owner = 0;
  /// 0 to 5; teams of one colour are allies.
  std::uint8_t colour = 0;
  std::uint8_t byte_a = 0;
  ShortName team_name;
  std::array<ShortName, 8> worm_names;
  std::uint8_t speech_flag = 0;
  pvr::utils::Bytes speech_bank;
  std::optional<std::uint8_t> fanfare_flag;
  pvr::utils::Bytes fanfare;
  std::int8_t worms = 0;
  std::uint8_t handicap = 0;
  std::uint8_t byte_b = 0;
  std::uint8_t place_id = 0;
  std::uint8_t special_weapon = 0;
  std::uint8_t grave = 0;
  std::array<std::byte, 1024> flag_palette{};
  std::array<std::byte, 340> flag_picture{};
  std::array<std::byte, 1024> grave_palette{};
  std::array<std::byte, 768> grave_picture{};
};

/// The decoded header block: its prefix fields, then the rest.
struct RecordingHeader : HeaderPrefix {
  std::uint16_t file_version = 0;
  std::variant<HeaderSetup, HeaderAltSetup> setup;
  std::optional<GameVersionPair> game_version_pair;
  /// Slot i is team place i; empty when its code byte is 0.
  std::array<std::optional<TeamSlot>, 6> teams;
  pvr::utils::Bytes trailing;

  /// The recording class 0 to 3 (what version 18 to 20 stores).
  std::uint8_t recording_class() const { return class_flag == 0 ? 0 : static_cast<std::uint8_t>(class_level + 1); }
};

/// Reads a whole header block with its container's file version.
std::expected<RecordingHeader, HeaderError> read_recording_header(pvr::utils::ByteView block,
                                                                  std::uint16_t file_version);
/// Reads only the prefix (versions, class, times, logic version, kind).
std::expected<HeaderPrefix, HeaderError> read_header_prefix(pvr::utils::ByteView block, std::uint16_t file_version);

/// The number a code is reported under ("WA's error {}").
int header_error_code(HeaderError error);

/// The game version with its mask removed; -1 when the header has none.
std::int64_t unmasked_game_version(const std::optional<GameVersionPair>& pair);

/// True when the heard play adds the frame messages itself.
bool frames_implied(const RecordingHeader& header, std::uint16_t file_version);
/// True for logic version 32 or less, which the program doesn't play.
bool logic_too_old(std::int32_t logic_version);

}  // namespace pvr::protocol::wagame
