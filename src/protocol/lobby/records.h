/// @file records.h The two records lobby messages carry whole: the 120-byte
/// player record and the 3,451-byte team record of a team place. The host,
/// the guest and an online round's description all hold them in this one
/// layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "utils/bytes.h"

namespace pvr::protocol::lobby {

inline constexpr std::size_t kLobbyPlayerBytes = 120;
inline constexpr std::size_t kLobbyTeamBytes = 3451;
/// Player records in a game: index 0 is the host, 1 to 12 the guests' players.
inline constexpr std::size_t kLobbyPlayers = 13;
/// Team places in a game.
inline constexpr std::size_t kTeamPlaces = 6;

/// A player record, numbers little-endian:
///   0    name, NUL-ended within 17 bytes (at most 16 characters)
///   17   the player's extension record, NUL-ended within 49 bytes
///   66   remark, NUL-ended within 41 bytes (empty from this program)
///   107  0
///   108  u16 guest slot of the player's connection (0 to 5; 0xFFFF the host)
///   110  u8 number of team places the player holds
///   111  0
///   112  i32 mark, 1 to 50
///   116  u8 present: 1 in use, 0 a free record (all bytes 0)
///   117  u8 back in the lobby after a round
///   118  u8 ready flag
///   119  u8 trailer
struct LobbyPlayer : std::array<std::uint8_t, kLobbyPlayerBytes> {
  static constexpr std::size_t kName = 0;
  static constexpr std::size_t kExtension = 17;
  static constexpr std::size_t kRemark = 66;
  static constexpr std::size_t kSlot = 108;
  static constexpr std::size_t kTeams = 110;
  static constexpr std::size_t kMark = 112;
  static constexpr std::size_t kPresent = 116;
  static constexpr std::size_t kBack = 117;
  static constexpr std::size_t kReady = 118;
  static constexpr std::size_t kTrailer = 119;

  utils::ByteView view() const { return std::as_bytes(std::span(*this)); }
  std::span<std::byte> writable() { return std::as_writable_bytes(std::span(*this)); }

  std::string name() const;
  std::uint16_t slot() const;
  void set_slot(std::uint16_t slot);
  std::int32_t mark() const;
  void set_mark(std::int32_t mark);
  bool present() const { return (*this)[kPresent] != 0; }
  bool back() const { return (*this)[kBack] != 0; }
  bool ready() const { return (*this)[kReady] != 0; }
  /// A free record is valid; a present one when present is 1, back and ready
  /// 0 or 1, the mark 1 to 50, name, extension and remark NUL-ended within
  /// 16, 48 and 40 characters, and from version 121 on the name a lobby name.
  bool is_valid(std::int32_t version) const;
};

/// A team place's record:
///   0    u8 owner: the index of the player who holds the place
///   1    u8 colour, 0 to 5 (places of one colour are allies)
///   2    u8 wins: rounds won in the match so far
///   3    team name (17 bytes)
///   20   sound bank name (65 bytes)
///   85   fanfare name (65 bytes)
///   150  u8 (add_team byte 227); 151 u8 (add_team byte 293)
///   152  u8 worms, 1 to 8; 153 i8 handicap, -1 to 1; 154 u8 0 or 1
///   155  eight worm names of 17 bytes
///   291  u8 the team's number in the owner's team file
///   292  u8 present: 1 for a filled place
///   293  u8 special weapon; 294 u8 (add_team byte 161)
///   295  flag colour table (1,024); 1319 flag picture (340)
///   1659 own grave colour table (1,024); 2683 own grave picture (768)
struct LobbyTeam : std::array<std::uint8_t, kLobbyTeamBytes> {
  static constexpr std::size_t kOwner = 0;
  static constexpr std::size_t kColour = 1;
  static constexpr std::size_t kWins = 2;
  static constexpr std::size_t kName = 3;
  static constexpr std::size_t kSoundBank = 20;
  static constexpr std::size_t kFanfare = 85;
  static constexpr std::size_t kWorms = 152;
  static constexpr std::size_t kHandicap = 153;
  static constexpr std::size_t kByte154 = 154;
  static constexpr std::size_t kWormNames = 155;
  static constexpr std::size_t kTeamNumber = 291;
  static constexpr std::size_t kPresent = 292;

  utils::ByteView view() const { return std::as_bytes(std::span(*this)); }

  std::string name() const;
  std::uint8_t owner() const { return (*this)[kOwner]; }
  std::uint8_t colour() const { return (*this)[kColour]; }
  std::uint8_t wins() const { return (*this)[kWins]; }
  std::uint8_t worms() const { return (*this)[kWorms]; }
  std::int8_t handicap() const { return static_cast<std::int8_t>((*this)[kHandicap]); }
  bool present() const { return (*this)[kPresent] != 0; }
};

static_assert(sizeof(LobbyPlayer) == kLobbyPlayerBytes);
static_assert(sizeof(LobbyTeam) == kLobbyTeamBytes);

}  // namespace pvr::protocol::lobby
