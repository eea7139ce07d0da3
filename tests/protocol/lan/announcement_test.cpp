/// @file announcement_test.cpp The discovery query and the announcement's
/// layout, its checks and its flags.
#include "protocol/lan/announcement.h"

#include <gtest/gtest.h>

namespace pvr::protocol::lan {
namespace {

using utils::Bytes;
using utils::make_bytes;

// Pins the bytes of the discovery query and of the 188-byte announcement, and the order in which a
// bad announcement is refused. The game below is the shared sample: one test compares its built
// datagram with one assembled by hand, and another alters copies of that datagram to show which
// offsets the reader heeds. A 16-bit kind at byte 4, low byte first, tells the two messages apart:
// 2001 for the query, 2000 for the announcement.
const Game kGame{"Friday fight", "Host", true, true, 17011};

TEST(LanQuery, LayoutAndRecognition) {
  EXPECT_EQ(game_query(), make_bytes({8, 0, 0, 0, 0xD1, 0x07, 0, 0}));
  EXPECT_TRUE(is_game_query(game_query()));
  // Six bytes are the shortest query, since the kind at byte 4 ends there. The leading 8 of a
  // built query is zero here, so it isn't required.
  Bytes six = make_bytes({0, 0, 0, 0, 0xD1, 0x07});
  EXPECT_TRUE(is_game_query(six));
  // The upper limit is inclusive: 500 bytes pass, and the one pushed below makes 501.
  Bytes long_query(500);
  utils::store_u16(long_query, 4, 2001);
  EXPECT_TRUE(is_game_query(long_query));
  long_query.push_back(std::byte{0});
  EXPECT_FALSE(is_game_query(long_query));
  EXPECT_FALSE(is_game_query(make_bytes({0, 0, 0, 0, 0xD1})));
  EXPECT_FALSE(is_game_query(make_bytes({8, 0, 0, 0})));
  // 0xD0, 0x07 is 2000, the announcement's kind, so an announcement isn't taken for a query.
  EXPECT_FALSE(is_game_query(make_bytes({8, 0, 0, 0, 0xD0, 0x07, 0, 0})));
}

TEST(LanAnnouncement, WritesEveryFieldAtItsOffset) {
  const Bytes bytes = make_lan_announcement(kGame);
  ASSERT_EQ(bytes.size(), 188u);
  // Starts zeroed, so the comparison also demands zeros in every gap between the fields.
  Bytes expected(188);
  utils::store_u16(expected, 4, 2000);
  for (std::size_t i = 0; i < kGame.name.size(); ++i) expected[8 + i] = static_cast<std::byte>(kGame.name[i]);
  for (std::size_t i = 0; i < kGame.nick.size(); ++i) expected[88 + i] = static_cast<std::byte>(kGame.nick[i]);
  expected[118] = std::byte{1};
  expected[119] = std::byte{1};
  utils::store_u16(expected, 120, 17011);
  // Two 16-byte identifiers that differ only in their first byte; the second lands at 124 + 16 =
  // 140.
  const Bytes ids = make_bytes({0x21, 0xC2, 0x40, 0x25, 0xA8, 0x6D, 0xD2, 0x11, 0xBB, 0x5E, 0x00, 0xA0, 0xC9, 0x44, 0x6D, 0x67,
                                0x22, 0xC2, 0x40, 0x25, 0xA8, 0x6D, 0xD2, 0x11, 0xBB, 0x5E, 0x00, 0xA0, 0xC9, 0x44, 0x6D, 0x67});
  std::copy(ids.begin(), ids.end(), expected.begin() + 124);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(read_lan_announcement(bytes), kGame);
}

TEST(LanAnnouncement, CutsTextsTo29Bytes) {
  // The nick is just one byte over the limit. The name's last kept byte is 8 + 28 = 36, which
  // leaves 37 for the NUL.
  const Game game{std::string(40, 'n'), std::string(30, 'k'), false, false, 1};
  const Bytes bytes = make_lan_announcement(game);
  EXPECT_EQ(bytes[36], std::byte{'n'});
  EXPECT_EQ(bytes[37], std::byte{0});
  const auto read = read_lan_announcement(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->name, std::string(29, 'n'));
  EXPECT_EQ(read->nick, std::string(29, 'k'));
  EXPECT_FALSE(read->password);
  EXPECT_FALSE(read->open);
}

TEST(LanAnnouncement, ReadsFlagsAndChecksInOrder) {
  const Bytes good = make_lan_announcement(kGame);
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = std::byte{value};
    return b;
  };
  // The flags follow different rules: a 2 doesn't count as open, but it does count as a password.
  EXPECT_FALSE(read_lan_announcement(changed(119, 2))->open);
  EXPECT_TRUE(read_lan_announcement(changed(118, 2))->password);
  EXPECT_EQ(read_lan_announcement(changed(124, 0x99)), kGame) << "the first identifier isn't checked";
  // These offsets lie beside the fields or in the first identifier, so a change there must not
  // alter the game read.
  for (std::size_t unread : {0u, 3u, 6u, 7u, 38u, 87u, 122u, 139u, 156u, 187u}) {
    EXPECT_EQ(read_lan_announcement(changed(unread, 0x77)), kGame) << unread;
  }
  Bytes longer = good;
  longer.resize(200, std::byte{0x55});
  EXPECT_EQ(read_lan_announcement(longer), kGame);

  Bytes no_nul_name = good;
  // Fills all 30 bytes of the field, 8 to 37, including the one that holds the NUL.
  std::fill(no_nul_name.begin() + 8, no_nul_name.begin() + 38, std::byte{'x'});
  Bytes no_nul_nick = good;
  std::fill(no_nul_nick.begin() + 88, no_nul_nick.begin() + 118, std::byte{'x'});
  struct Case {
    std::string name;
    Bytes datagram;
    GameError error;
  };
  // Each datagram also breaks every later check, so the order shows.
  Bytes short_one(good.begin(), good.end() - 1);
  // Turns the kind from 2000 into 2001; byte 141 then spoils the second identifier as well, so the
  // kind must be judged first.
  Bytes wrong_kind = changed(4, 0xD1);
  wrong_kind[141] = std::byte{0};
  Bytes wrong_id = changed(140, 0x23);
  std::fill(wrong_id.begin() + 8, wrong_id.begin() + 38, std::byte{'x'});
  const std::vector<Case> cases = {
      {"187 bytes", short_one, GameError::too_short},
      {"kind 2001", wrong_kind, GameError::wrong_kind},
      {"another second identifier", wrong_id, GameError::wrong_identifier},
      {"a name without NUL", no_nul_name, GameError::unterminated_text},
      {"a nick without NUL", no_nul_nick, GameError::unterminated_text},
  };
  for (const auto& c : cases) EXPECT_EQ(read_lan_announcement(c.datagram).error(), c.error) << c.name;
  // Reading stops at the first NUL and ignores what follows; without a NUL there is no name at
  // all.
  EXPECT_EQ(read_fixed_name(make_bytes({'a', 'b', 0, 'c'})), "ab");
  EXPECT_EQ(read_fixed_name(make_bytes({'a', 'b'})), std::nullopt);
}

}  // namespace
}  // namespace pvr::protocol::lan
