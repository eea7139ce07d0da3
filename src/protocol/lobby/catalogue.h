/// @file catalogue.h Every lobby message this program builds or reads, id by
/// id: a builder that writes it zero-filled at its full size, and a decoder
/// that checks its length, then its numbers, then its texts, and gives the
/// first failure as a MessageError. Also the version block of a join, the
/// team record made from an add_team message, and the interface through
/// which the host and the guest ask their owner for schemes.
///
/// Layouts (offsets in bytes; every message has its u16 id at 0):
///   join_request (124, or 84 old): 2 name(17) 19 game key(40) 60 VersionBlock
///   join_details (110): 2 name(17) 19 extension(49) 68 mark 69 remark(40) 109 trailer
///   password (20): 2 password(18)
///   player_list (1,572): 4 receiver's index, 8 13 player records,
///       1568 player count, 1569 0, 1570 team count
///   team_place (3,460): 4 place, 8 team record
///   scheme (228 to 411): 4 i32 built-in number, 8 changed flag, 9 block bytes
///   player_joined (112): 2 name(17) 19 extension(48) 68 mark 69 slot
///       70 remark(40) 110 trailer
///   ready (12): 4 flag, 8 player index
///   team_removed (22): 4 team name(17)
///   options 17-21, 29 (5+): 4 the new value of one scheme byte
///   steps 22-24, 50 (12): 4 place, 8 i32 step
///   add_team (3,456): 4 owner, 8 team name(17), 25 worm names(136),
///       161, 162 sound bank(65), 227, 228 fanfare(65), 293, 294 team number,
///       296 i32 special weapon, 300 flag colours(1,024), 1324 flag(340),
///       1664 grave colours(1,024), 2688 grave(768)
///   round_start (16, or 12 old): 4 seed, 8 "GSAW", 12 i32 logic version
///   named_map (36): 2 the 34-byte map name field
///   map_data (8 + n): 4 n, 8 the map file
///   map_piece (16 + n): 4 total, 8 offset, 12 n, 16 the piece
///   answer_list (16): 2 the 13 back flags
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "assets/schemes/scheme_file.h"
#include "protocol/lobby/message.h"
#include "protocol/lobby/records.h"

namespace pvr::protocol::lobby {

/// The numbers a joining guest sends after its name and key: its version
/// three times (16,000,000, 16,000,000 and 17,000,000 added), then thirteen
/// filler values.
using VersionBlock = std::array<std::uint32_t, 16>;
/// The version this program names in its own version block.
inline constexpr std::int32_t kOwnVersion = 500;
/// The bytes "GSAW" of a round_start, read as a u32.
inline constexpr std::uint32_t kRoundStartTag = 0x57415347;

inline constexpr std::size_t kJoinRequestBytes = 124;
inline constexpr std::size_t kOldJoinRequestBytes = 84;
inline constexpr std::size_t kJoinDetailsBytes = 110;
inline constexpr std::size_t kPasswordBytes = 20;
inline constexpr std::size_t kPlayerListBytes = 1572;
inline constexpr std::size_t kTeamPlaceBytes = 3460;
inline constexpr std::size_t kFullSchemeBytes = 411;
inline constexpr std::size_t kSchemeMinimumBytes = 228;
inline constexpr std::size_t kPlayerJoinedBytes = 112;
inline constexpr std::size_t kAddTeamBytes = 3456;
inline constexpr std::size_t kTeamBlockBytes = 3856;
inline constexpr std::size_t kGameKeyBytes = 40;
/// The longest piece of a map file this program sends in one message.
inline constexpr std::size_t kMapPieceBytes = 5120;

/// The owner's schemes, as the lobby's host and guest need them.
class SchemeSource {
 public:
  virtual ~SchemeSource() = default;
  /// The built-in scheme of that number, when the game folder has it.
  virtual std::optional<assets::SchemeBlock> builtin(std::int32_t number) const = 0;
  /// The extended options to use when a scheme carries none.
  virtual std::array<std::uint8_t, assets::kExtendedSize> default_extended() const = 0;
  /// Whether a received scheme block reads as playable.
  virtual bool check(const assets::SchemeBlock& block) const = 0;
};

// Builders.

/// The version block of this program's version with filler drawn from the seed.
VersionBlock make_version_block(std::uint32_t seed);
Message make_join_request(std::string_view name, std::string_view game_key, const VersionBlock& block);
/// The extension record is copied up to its NUL, at most 48 bytes.
Message make_join_details(std::string_view name, utils::ByteView extension, std::uint8_t mark, std::string_view remark,
                          std::uint8_t trailer);
Message make_password(std::string_view password);
Message make_details_asked(std::int32_t version);
Message make_player_list(std::uint32_t receiver, const std::array<LobbyPlayer, kLobbyPlayers>& players,
                         std::uint8_t player_count, std::uint8_t team_count);
Message make_team_place(std::uint32_t place, const LobbyTeam& team);
/// The 411-byte whole form; the host cuts or zero-fills it to its length.
Message make_scheme(std::int32_t number, bool changed, const assets::SchemeBlock& block);
Message make_player_joined(std::string_view name, utils::ByteView extension, std::uint8_t mark, std::uint8_t slot,
                           std::string_view remark, std::uint8_t trailer);
Message make_ready(std::uint32_t ready, std::uint32_t player);
Message make_team_removed(std::string_view team_name);
Message make_player_left(std::uint32_t player);
/// From a team of the team file (its 3,856-byte block; a shorter block gives
/// zeros for what it lacks).
Message make_add_team(std::uint32_t owner, std::uint8_t team_number, utils::ByteView team_block);
Message make_round_start(std::uint32_t seed, bool with_version, std::int32_t version);
Message make_builtin_scheme(std::uint32_t number);
/// From a 34-byte map name field (name_field).
Message make_named_map(utils::ByteView name_field);
Message make_map_data(utils::ByteView map);
Message make_map_piece(std::uint32_t total, std::uint32_t offset, utils::ByteView piece);
Message make_answer_list(const std::array<std::uint8_t, kLobbyPlayers>& back);

// Decoded records.

struct JoinRequest {
  std::optional<std::string> name;
  /// The game key's 40 bytes as they are.
  std::array<std::byte, kGameKeyBytes> key{};
  /// The version block's first three numbers; none in the old form.
  std::optional<std::array<std::uint32_t, 3>> version;
};

struct JoinDetails {
  std::optional<std::string> name;
  /// The extension record's first 48 bytes and a NUL.
  std::array<std::byte, 49> extension{};
  std::uint8_t mark = 0;
  std::optional<std::string> remark;
  std::uint8_t trailer = 0;
};

struct PlayerList {
  std::uint32_t receiver = 0;
  std::array<LobbyPlayer, kLobbyPlayers> players{};
  std::uint8_t player_count = 0;
  std::uint8_t byte_1569 = 0;
  std::uint8_t team_count = 0;
};

struct TeamPlace {
  std::uint32_t place = 0;
  LobbyTeam team{};
};

struct SchemeMessage {
  std::int32_t number = -1;
  std::uint8_t changed = 0;
  /// Every byte from 9 to the message's end.
  utils::Bytes bytes;
  std::size_t length = 0;
};

struct PlayerJoined {
  std::string name;
  std::array<std::byte, 48> extension{};
  std::uint8_t mark = 0;
  std::uint8_t slot = 0;
  std::string remark;
  std::uint8_t trailer = 0;
};

struct Ready {
  std::uint32_t ready = 0;
  std::uint32_t player = 0;
};

struct Step {
  std::uint32_t place = 0;
  std::int32_t step = 0;
};

struct AddTeam {
  std::uint32_t owner = 0;
  std::string name;
  /// The message's first 3,456 bytes: all a relay or a team record reads.
  utils::Bytes message;
};

struct RoundStart {
  std::uint32_t seed = 0;
  std::optional<std::int32_t> version;
};

struct NamedMap {
  std::array<std::byte, kNameFieldBytes> field{};
  std::string name;
};

struct MapPiece {
  std::uint32_t total = 0;
  std::uint32_t offset = 0;
  utils::Bytes bytes;
};

/// A map piece whose bytes are viewed in the message (no copy).
struct MapPieceView {
  std::uint32_t total = 0;
  std::uint32_t offset = 0;
  utils::ByteView bytes;
};

template <typename T>
using Decoded = std::expected<T, MessageError>;

// Decoders (the order of their checks: length, numbers, texts).

/// None below 8 bytes; else the version at 4, which must be 59 or more.
Decoded<std::optional<std::int32_t>> read_details_asked(utils::ByteView message);
Decoded<JoinRequest> read_join_request(utils::ByteView message);
Decoded<JoinDetails> read_join_details(utils::ByteView message);
Decoded<std::optional<std::string>> read_password(utils::ByteView message);
/// Every record is checked with the host's version.
Decoded<PlayerList> read_player_list(utils::ByteView message, std::int32_t host_version);
Decoded<TeamPlace> read_team_place(utils::ByteView message);
Decoded<SchemeMessage> read_scheme(utils::ByteView message);
Decoded<PlayerJoined> read_player_joined(utils::ByteView message);
Decoded<Ready> read_ready(utils::ByteView message);
Decoded<std::string> read_team_removed(utils::ByteView message);
Decoded<std::uint8_t> read_option(utils::ByteView message);
/// The scheme byte an option message sets; none for another id.
std::optional<std::size_t> option_byte_of(std::uint16_t id);
Decoded<Step> read_step(utils::ByteView message);
Decoded<std::uint32_t> read_player_left(utils::ByteView message);
Decoded<AddTeam> read_add_team(utils::ByteView message);
/// The old 12-byte form reads only while the host's version is below 2.
Decoded<RoundStart> read_round_start(utils::ByteView message, std::int32_t host_version);
Decoded<std::uint32_t> read_builtin_scheme(utils::ByteView message);
Decoded<NamedMap> read_named_map(utils::ByteView message);
Decoded<utils::Bytes> read_map_data(utils::ByteView message);
Decoded<MapPiece> read_map_piece(utils::ByteView message);
/// The same checks; the piece's bytes stay in the message.
Decoded<MapPieceView> view_map_piece(utils::ByteView message);
Decoded<std::array<std::uint8_t, kLobbyPlayers>> read_answer_list(utils::ByteView message);
Decoded<std::uint32_t> read_player_index(utils::ByteView message);

// Helpers.

/// Byte by byte, the text's missing bytes taken as 0, up to the first pair of
/// equal NULs or 40 bytes; true when no pair differs.
bool same_game_key(std::span<const std::byte, kGameKeyBytes> key, std::string_view text);
/// The team record of a place from an add_team message (at least 3,456
/// bytes), with the colour and worm count the receiver gives it.
LobbyTeam lobby_team_from_add_team(utils::ByteView add_team, std::uint8_t colour, std::uint8_t worms);
/// A team block's name: the text from block byte 1, at most 16 characters.
std::string team_block_name(utils::ByteView team_block);
/// The step rules of a place's copy: the colour wraps within 0 to 5, the
/// handicap within -1 to 1.
std::uint8_t stepped_colour(std::uint8_t colour, std::int32_t step);
std::int8_t stepped_handicap(std::int8_t handicap, std::int32_t step);
/// The colour a new team of `owner` takes: the colour of the owner's first
/// placed team, else the lowest colour no placed team has, else 0.
std::uint8_t colour_for_owner(const std::array<LobbyTeam, kTeamPlaces>& places, std::uint8_t owner);

}  // namespace pvr::protocol::lobby
