/// @file message_test.cpp Message shapes, text fields byte for byte, and
/// the player-name rule.
#include "protocol/lobby/message.h"

#include <gtest/gtest.h>

#include <string>

namespace pvr::protocol::lobby {
namespace {

using utils::Bytes;
using utils::make_bytes;

// The bytes carry no terminator, so a test that needs a NUL appends it itself and one that needs a
// field without an end leaves it out.
Bytes text(std::string_view s) {
  const auto view = utils::bytes_of(s);
  return {view.begin(), view.end()};
}

TEST(LobbyMessage, BuildsTheCommonShapes) {
  // An id takes two bytes, low byte first, so one byte alone gives nothing, and 0x2A, 0x01 reads
  // as 0x012A with the third byte ignored.
  EXPECT_EQ(read_message_id(make_bytes({26})), std::nullopt);
  EXPECT_EQ(read_message_id(make_bytes({26, 0})), 26);
  EXPECT_EQ(read_message_id(make_bytes({0x2A, 0x01, 9})), 0x012A);
  EXPECT_EQ(make_bare_message(39), make_bytes({39, 0}));
  // The size counts the id too: 6 means two id bytes and four zeros. Numbers in the shapes below
  // start at byte 4, so two zero bytes follow the id.
  EXPECT_EQ(make_sized_message(13, 6), make_bytes({13, 0, 0, 0, 0, 0}));
  EXPECT_EQ(make_number_message(41, 0), make_bytes({41, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(make_number_message(41, 0x01020304), make_bytes({41, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(make_step(22, 3, -1), make_bytes({22, 0, 0, 0, 3, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(LobbyMessage, WritesTextsCutToTheirLimit) {
  struct Case {
    std::string name;
    TextField field;
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a long player name", kPlayerNameField, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
      {"a password", kPasswordField, "12345678901234567890", "1234567890123456"},
      {"a remark", kRemarkField, std::string(50, 'r'), std::string(39, 'r')},
      {"a text with a NUL", kPlayerNameField, std::string("ab\0cd", 5), "ab"},
      {"a short name", kPlayerNameField, "Bob", "Bob"},
  };
  for (const auto& c : cases) {
    // The field sits between two bytes that must stay as they are.
    Message message = make_sized_message(5, 4 + c.field.width + 1);
    message.back() = std::byte{0xEE};
    write_text(message, 4, c.text, c.field);
    // The expected field is zero-filled to its whole width, so what follows the written text must
    // be zero up to the field's end.
    Bytes field(c.field.width);
    std::copy(c.written.begin(), c.written.end(), reinterpret_cast<char*>(field.data()));
    EXPECT_EQ(Bytes(message.begin() + 4, message.end() - 1), field) << c.name;
    EXPECT_EQ(message.back(), std::byte{0xEE}) << c.name;
    EXPECT_EQ(read_text(message, 4, c.field), c.written) << c.name;
  }
  // Six bytes leave two from offset 4, so the text is cut to "lo" and has no NUL at all.
  Message tight = make_sized_message(5, 6);
  write_text(tight, 4, "long text", kPlayerNameField);
  EXPECT_EQ(tight, make_bytes({5, 0, 0, 0, 'l', 'o'})) << "nothing past the message's end";
}

TEST(LobbyMessage, ReadsTextsWithinTheirWindow) {
  Bytes sixteen = text("ABCDEFGHIJKLMNOP");
  sixteen.push_back(std::byte{0});
  EXPECT_EQ(read_text(sixteen, 0, kPlayerNameField), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(read_text(text("ABCDEFGHIJKLMNOPQ"), 0, kPlayerNameField), std::nullopt);
  // A remark whose NUL is the byte after its 40-byte field reads whole.
  Bytes remark = text(std::string(40, 'x'));
  remark.push_back(std::byte{0});
  EXPECT_EQ(read_text(remark, 0, kRemarkField), std::string(40, 'x'));
  // The same 41 bytes hold no NUL within the game key's window, so the result depends on the field
  // and not just on the bytes.
  EXPECT_EQ(read_text(remark, 0, kGameKeyField), std::nullopt);
  // The window stops where the message does.
  EXPECT_EQ(text_in_field(text("abc"), 1, 16), std::nullopt);
  EXPECT_EQ(text_in_field(make_bytes({'a', 'b', 0}), 1, 16), "b");
  EXPECT_EQ(text_in_field(make_bytes({'a'}), 5, 16), std::nullopt);
  // A limit of 2 looks at three bytes, the two characters and the place of their NUL. Here the
  // third byte is 'c', so nothing is read, while below it is the NUL and "ab" comes back.
  EXPECT_EQ(text_in_field(make_bytes({'a', 'b', 'c', 0}), 0, 2), std::nullopt);
  EXPECT_EQ(text_in_field(make_bytes({'a', 'b', 0}), 0, 2), "ab");
}

TEST(LobbyMessage, ReadsRecordTextsToTheRecordsEnd) {
  Bytes record(120);
  const std::string name = "Player One";
  std::copy(name.begin(), name.end(), reinterpret_cast<char*>(record.data()) + 3);
  EXPECT_EQ(text_at(record, 3), name);
  Bytes full(10, std::byte{'z'});
  // With no NUL before the record's end, or an offset past it, the result is an empty text, so a
  // caller can't tell these from a text that is empty.
  EXPECT_EQ(text_at(full, 3), "");
  EXPECT_EQ(text_at(full, 40), "");
}

TEST(LobbyMessage, MapNameFields) {
  Bytes tech = text("Tech");
  // The field has 34 bytes: up to 32 characters, a zero at index 32 and the flag at index 33.
  tech.resize(33);
  tech.push_back(std::byte{1});
  EXPECT_EQ(name_field("Tech", true), tech);
  const Bytes long_field = name_field(std::string(40, 'm'), false);
  ASSERT_EQ(long_field.size(), 34u);
  EXPECT_EQ(long_field[31], std::byte{'m'});
  EXPECT_EQ(long_field[32], std::byte{0});
  EXPECT_EQ(long_field[33], std::byte{0});
  EXPECT_EQ(name_text(text(std::string(32, 'n'))), std::string(32, 'n'));
  // Reading needs no NUL: it stops after 32 characters, so the last two bytes never get into the
  // name.
  EXPECT_EQ(name_text(text(std::string(34, 'n'))), std::string(32, 'n'));
  EXPECT_EQ(name_text(make_bytes({'a', 'b', 0, 'c'})), "ab");
}

TEST(LobbyMessage, PlayerNameRule) {
  // Bytes above 0x7F are neither all good nor all bad: 0xBF, 0xC0, 0xE9 and 0xFF pass, while 0x95,
  // 0xA0, 0xA4, 0xB5 and 0xBE in the list below are refused.
  for (std::string good : {"Bob", "worm42", "[Clan]Name", "\xC0\xE9\xFF", "a\xBF"}) {
    EXPECT_TRUE(is_lobby_name(good)) << good;
  }
  for (std::string bad : {"", "two words", "a:b", "tab\there", "a\x7F", "a\x95", "a\xA0", "a\xA4", "a\xB5", "a\xBE"}) {
    EXPECT_FALSE(is_lobby_name(bad)) << bad;
  }
}

TEST(LobbyMessage, TakesNumbersAtACursor) {
  const Bytes bytes = make_bytes({1, 0, 0, 0, 2, 0, 0, 0, 3});
  std::size_t cursor = 0;
  EXPECT_EQ(take_u32(bytes, cursor), 1u);
  EXPECT_EQ(take_u32(bytes, cursor), 2u);
  EXPECT_EQ(cursor, 8u);
  // One byte is left where four are needed, so the result is 0 and the cursor stays at 8. Only the
  // unmoved cursor tells this from a stored 0.
  EXPECT_EQ(take_u32(bytes, cursor), 0u);
  EXPECT_EQ(cursor, 8u);
}

}  // namespace
}  // namespace pvr::protocol::lobby
