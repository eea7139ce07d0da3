/// @file announcement.cpp Building and reading the discovery datagrams.
#include "protocol/lan/announcement.h"

#include <algorithm>
#include <array>

namespace pvr::protocol::lan {

namespace {

// The offsets count from the start of the datagram and serve both the builder and the reader, so
// moving one here changes both sides of the exchange together.
constexpr std::size_t kNameOffset = 8;
constexpr std::size_t kNickOffset = 88;
constexpr std::size_t kTextField = 30;
// One less than the field, so the zero byte behind the longest text remains its NUL: a
// 40-character name keeps 29 characters in bytes 8 to 36, and byte 37 stays 0.
constexpr std::size_t kTextLimit = 29;
constexpr std::size_t kPasswordOffset = 118;
constexpr std::size_t kOpenOffset = 119;
constexpr std::size_t kPortOffset = 120;
constexpr std::size_t kFirstIdOffset = 124;
constexpr std::size_t kSecondIdOffset = 140;

// Fixed values of the outside game's protocol naming the kind of application.
constexpr std::array<std::uint8_t, 16> kFirstId = {0x21, 0xC2, 0x40, 0x25, 0xA8, 0x6D, 0xD2, 0x11,
                                                   0xBB, 0x5E, 0x00, 0xA0, 0xC9, 0x44, 0x6D, 0x67};
// Differs from kFirstId in its first byte alone; the reader compares incoming datagrams with this
// one.
constexpr std::array<std::uint8_t, 16> kSecondId = {0x22, 0xC2, 0x40, 0x25, 0xA8, 0x6D, 0xD2, 0x11,
                                                    0xBB, 0x5E, 0x00, 0xA0, 0xC9, 0x44, 0x6D, 0x67};

// Writes neither the NUL nor the padding and doesn't check the offset, so the caller must pass a
// zero-filled buffer that reaches past the field.
void put_text(utils::Bytes& out, std::size_t offset, std::string_view text) {
  const auto cut = text.substr(0, kTextLimit);
  std::transform(cut.begin(), cut.end(), out.begin() + static_cast<std::ptrdiff_t>(offset),
                 [](char c) { return static_cast<std::byte>(c); });
}

void put_id(utils::Bytes& out, std::size_t offset, const std::array<std::uint8_t, 16>& id) {
  std::transform(id.begin(), id.end(), out.begin() + static_cast<std::ptrdiff_t>(offset),
                 [](std::uint8_t b) { return std::byte{b}; });
}

}  // namespace

// 4 + 2 + 2 bytes put the kind at offset 4, where is_game_query looks for it.
utils::Bytes game_query() {
  utils::ByteWriter out;
  out.u32(8).u16(kQueryKind).u16(0);
  return out.take();
}

bool is_game_query(utils::ByteView datagram) {
  // The length test has to come first: the u16 occupies bytes 4 and 5, so at least 6 bytes must
  // exist before it is read.
  return datagram.size() >= 6 && datagram.size() <= 500 && utils::get_u16(datagram, 4) == kQueryKind;
}

utils::Bytes make_lan_announcement(const Game& game) {
  utils::Bytes out(kAnnouncementBytes);
  utils::store_u16(out, 4, kAnnouncementKind);
  put_text(out, kNameOffset, game.name);
  put_text(out, kNickOffset, game.nick);
  out[kPasswordOffset] = std::byte{game.password ? std::uint8_t{1} : std::uint8_t{0}};
  out[kOpenOffset] = std::byte{game.open ? std::uint8_t{1} : std::uint8_t{0}};
  utils::store_u16(out, kPortOffset, game.port);
  put_id(out, kFirstIdOffset, kFirstId);
  put_id(out, kSecondIdOffset, kSecondId);
  return out;
}

std::optional<std::string> read_fixed_name(utils::ByteView field) {
  // The search stays inside the field, so a text can't run on into its neighbour. A field that
  // begins with NUL gives an empty string, which is a success and distinct from nullopt.
  const auto end = std::find(field.begin(), field.end(), std::byte{0});
  if (end == field.end()) return std::nullopt;
  return std::string(utils::text_of(field.first(static_cast<std::size_t>(end - field.begin()))));
}

std::expected<Game, GameError> read_lan_announcement(utils::ByteView datagram) {
  // This one check covers each fixed offset read below; the furthest reach is the second
  // identifier, bytes 140 to 155.
  if (datagram.size() < kAnnouncementBytes) return std::unexpected(GameError::too_short);
  if (utils::get_u16(datagram, 4) != kAnnouncementKind) return std::unexpected(GameError::wrong_kind);
  const auto id = datagram.subspan(kSecondIdOffset, kSecondId.size());
  if (!std::equal(id.begin(), id.end(), kSecondId.begin(), [](std::byte a, std::uint8_t b) { return a == std::byte{b}; })) {
    return std::unexpected(GameError::wrong_identifier);
  }
  auto name = read_fixed_name(datagram.subspan(kNameOffset, kTextField));
  auto nick = read_fixed_name(datagram.subspan(kNickOffset, kTextField));
  if (!name || !nick) return std::unexpected(GameError::unterminated_text);
  Game game;
  game.name = std::move(*name);
  game.nick = std::move(*nick);
  game.password = datagram[kPasswordOffset] != std::byte{0};
  // Stricter than the password flag: a byte of 2 reads as password true but open false.
  game.open = datagram[kOpenOffset] == std::byte{1};
  game.port = utils::get_u16(datagram, kPortOffset);
  return game;
}

}  // namespace pvr::protocol::lan
