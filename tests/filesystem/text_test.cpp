/*
 * Checks conversion between the game's Windows-1252 bytes and UTF-8. Reading always yields text,
 * with U+FFFD for what has no printable character; writing refuses the whole text if one character
 * doesn't fit.
 */
#include "filesystem/text.h"

#include <gtest/gtest.h>

namespace pvr::filesystem {
namespace {

using pvr::utils::make_bytes;

TEST(GameText, ReadsWindows1252UpToTheFirstZero) {
  // 41 and 80 become "A" and the euro sign; the zero ends the text, so 42 is dropped.
  EXPECT_EQ(utf8_from_game_text(make_bytes({0x41, 0x80, 0x00, 0x42})), "A\u20AC");
  EXPECT_EQ(utf8_from_game_text(make_bytes({0x81, 0x09, 0x7F})), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(utf8_from_game_text(make_bytes({0xC6, 0xFF})), "\u00C6\u00FF");
  EXPECT_EQ(utf8_from_game_text({}), "");
}

TEST(GameText, WritesWhatTheGameCanHold) {
  EXPECT_EQ(game_text_from_utf8("\u00C6sir"), make_bytes({0xC6, 0x73, 0x69, 0x72}));
  EXPECT_EQ(game_text_from_utf8("\u2026"), make_bytes({0x85}));
  EXPECT_EQ(game_text_from_utf8(""), pvr::utils::Bytes{});
}

TEST(GameText, RefusesWhatTheGameCannotHold) {
  // U+FFFD is refused, so text damaged in reading can't be written back. U+0080 is a control
  // character, not the euro sign that byte 80 stands for.
  const char* refused[] = {
      "a\uFFFD", "a\tb", "\u0080", "\u0100", "\U0001F600",
      "\xC1\x81",   // overlong 'A'
      "\xE2\x82",   // cut inside a three-byte sequence
      "\x80",       // a continuation byte as lead
      "\xC3\x28",   // a bad continuation byte
  };
  for (const char* text : refused) EXPECT_EQ(game_text_from_utf8(text), std::nullopt) << text;
}

TEST(GameText, EveryDefinedByteSurvivesTheRoundTrip) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // Skips the delete character and the five bytes Windows-1252 leaves undefined.
    if (byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) continue;
    const auto bytes = make_bytes({static_cast<std::uint8_t>(byte)});
    EXPECT_EQ(game_text_from_utf8(utf8_from_game_text(bytes)), bytes) << byte;
  }
}

TEST(Paths, MalformedUtf8BecomesReplacementCharacters) {
  // The literal is split because "b" would otherwise be read as another hex digit.
  EXPECT_EQ(utf8_of_path(path_from_utf8("a\xFF" "b")), "a\uFFFD" "b");
  EXPECT_EQ(utf8_of_path(std::filesystem::path("dir/\xC3\xA9")), "dir/\u00E9");
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_TRUE(is_valid_utf8("\U0001F600"));
}

}  // namespace
}  // namespace pvr::filesystem
