/// @file chat_test.cpp Chat messages, typed commands and away commands.
#include "protocol/lobby/chat.h"

#include <gtest/gtest.h>

namespace pvr::protocol::lobby {
namespace {

using utils::Bytes;

// Checks how chat text is packed, split into its parts and made from what a player types.
// chat_bytes() builds the expected message by hand, two zero bytes and then the text, and can
// leave out the final NUL to show how reading treats the last byte. Typed lines take the other
// path: chat_line() turns them into the text to send or into nothing.
Bytes chat_bytes(std::string_view line, bool with_nul = true) {
  Bytes out = {std::byte{0}, std::byte{0}};
  for (char c : line) out.push_back(static_cast<std::byte>(c));
  if (with_nul) out.push_back(std::byte{0});
  return out;
}

TEST(Chat, MakesTheMessageFromTheTextUpToItsNul) {
  EXPECT_EQ(make_chat("GLB:Bob:ALL:hi"), chat_bytes("GLB:Bob:ALL:hi"));
  // The explicit length 5 carries the NUL into the view; a plain literal would already end at
  // "ab".
  EXPECT_EQ(make_chat(std::string_view("ab\0cd", 5)), chat_bytes("ab"));
  EXPECT_EQ(make_chat(""), chat_bytes(""));
}

TEST(Chat, ReadsLinesIntoTheirFourParts) {
  // Only the first three colons separate parts, so the text keeps its own. With fewer than three,
  // the whole line is text and the flag is false.
  EXPECT_EQ(read_chat(chat_bytes("GLB:Bob:ALL:a:b")).value(), (ChatLine{"GLB", "Bob", "ALL", "a:b", true}));
  EXPECT_EQ(read_chat(chat_bytes("PRV:Bob:Al:")).value(), (ChatLine{"PRV", "Bob", "Al", "", true}));
  EXPECT_EQ(read_chat(chat_bytes("hello")).value(), (ChatLine{"", "", "", "hello", false}));
  EXPECT_EQ(read_chat(chat_bytes("a:b")).value(), (ChatLine{"", "", "", "a:b", false}));
  // The last byte is never part of the line, NUL or not.
  EXPECT_EQ(read_chat(chat_bytes("abc", false)).value().text, "ab");
  // Three colons follow the NUL, yet the line isn't split, because it is cut at the NUL first.
  EXPECT_EQ(read_chat(chat_bytes(std::string_view("ab\0:c:d:e", 9))).value(), (ChatLine{"", "", "", "ab", false}));
  EXPECT_EQ(read_chat(chat_bytes("", true)).value().text, "");
  // Two bytes are too short, while a third, even a lone NUL, makes a valid empty line.
  EXPECT_EQ(read_chat(chat_bytes("", false)).error(), MessageError::too_short);
  EXPECT_EQ(read_chat(Bytes{}).error(), MessageError::too_short);
}

TEST(Chat, TurnsTypedLinesIntoLinesToSend) {
  struct Case {
    std::string typed;
    std::optional<std::string> line;
  };
  // nullopt means nothing is sent. Commands ignore case, and just one blank after the command is
  // dropped, so "/me  two blanks" keeps its second.
  const std::vector<Case> cases = {
      {"hello", "GLB:Bob:ALL:hello"},
      {"a: b", "GLB:Bob:ALL:a: b"},
      {"/ME waves", "SYS:Bob:ALL:Bob waves"},
      {"/me  two blanks", "SYS:Bob:ALL:Bob  two blanks"},
      {"/msg Alice hi there", "PRV:Bob:Alice:hi there"},
      {"/MSG Alice hi", "PRV:Bob:Alice:hi"},
      {"/msg ABCDEFGHIJKLMNOPQRST hi", "PRV:Bob:ABCDEFGHIJKLMNOP:hi"},
      {"/msg Alice", std::nullopt},
      {"/msg Alice ", std::nullopt},
      {"/msg", std::nullopt},
      {"/me", std::nullopt},
      {"/me ", std::nullopt},
      {"/quit", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chat_line(c.typed, "Bob"), c.line) << c.typed;
}

TEST(Chat, AwayCommands) {
  // The whole word must match, in any case; further words may follow it, but a leading blank stops
  // it from being a command.
  for (auto typed : {"/AFK", "/away now", "/Away", "/afk"}) EXPECT_TRUE(is_away_command(typed)) << typed;
  for (auto typed : {"afk", "/awayx", "/af k", "", "/", " /afk"}) EXPECT_FALSE(is_away_command(typed)) << typed;
  // The slash is already removed here, and the split is at the first blank only.
  EXPECT_EQ(split_command("msg Alice hi"), (std::pair<std::string_view, std::string_view>{"msg", "Alice hi"}));
  EXPECT_EQ(split_command("word"), (std::pair<std::string_view, std::string_view>{"word", ""}));
}

}  // namespace
}  // namespace pvr::protocol::lobby
