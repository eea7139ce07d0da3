/// @file announcement.h The two UDP datagrams of local-network game
/// discovery (port 17012): the 8-byte query and the 188-byte announcement.
///
/// Query: u32 LE 8, u16 LE 2001, u16 0.
/// Announcement (every byte not listed is 0):
///   0    4   0
///   4    u16 LE 2000
///   8    30  the game's name, at most 29 bytes, NUL-padded
///   88   30  the host's nick, at most 29 bytes, NUL-padded
///   118  1   1 when the game asks for a password
///   119  1   1 while the game is open for joining
///   120  u16 LE the TCP port of the game's lobby
///   124  16  the application kind's first identifier (not checked)
///   140  16  the application kind's second identifier (checked)
///   156  32  0
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::protocol::lan {

inline constexpr std::size_t kAnnouncementBytes = 188;
inline constexpr std::uint16_t kQueryKind = 2001;
inline constexpr std::uint16_t kAnnouncementKind = 2000;

/// An announcement in memory; texts are the game's 8-bit text as the bytes stand.
struct Game {
  std::string name;
  std::string nick;
  bool password = false;
  bool open = false;
  std::uint16_t port = 0;
  friend bool operator==(const Game&, const Game&) = default;
};

enum class GameError : std::uint8_t {
  too_short = 0,       ///< shorter than 188 bytes
  wrong_kind = 1,      ///< the u16 at 4 is not 2000
  wrong_identifier = 2,  ///< the 16 bytes at 140 are not the expected identifier
  unterminated_text = 3,  ///< the name or the nick field holds no NUL
};

utils::Bytes game_query();
/// 6 to 500 bytes whose u16 at 4 is 2001; nothing else is checked.
bool is_game_query(utils::ByteView datagram);
/// Texts cut to their first 29 bytes, flags as 0 or 1.
utils::Bytes make_lan_announcement(const Game& game);
/// Longer datagrams read as their first 188 bytes.
std::expected<Game, GameError> read_lan_announcement(utils::ByteView datagram);
/// The bytes before the first NUL; none when the field holds no NUL.
std::optional<std::string> read_fixed_name(utils::ByteView field);

}  // namespace pvr::protocol::lan
