/// @file page_keys_test.cpp The key events the pages get: the keys held as a
/// match's screen was left, their repeats and their releases.
#include "app/page_keys/page_keys.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pvr::app {
namespace {

using sdl::events::Key;

constexpr std::uint32_t kSpace = 44;
constexpr std::uint32_t kReturn = 40;

Key key(std::uint32_t scancode, bool down, bool repeat = false) {
  return Key{.scancode = scancode, .key = 0, .down = down, .repeat = repeat, .modifiers = {}};
}

/// What reaches the pages of the events, each as the key's name with + for
/// a press, - for a release and r for a repeat.
std::string pages_get(PageKeys& keys, std::initializer_list<Key> events) {
  std::string got;
  for (const Key& event : events) {
    for (const Key& mended : keys.mend(event)) {
      if (keys.kept(mended)) continue;
      const char* name = mended.scancode == kSpace ? "space" : "return";
      got += fmt::format("{}{}{} ", name, mended.down ? "+" : "-", mended.repeat ? "r" : "");
    }
  }
  return got;
}

// Space held as the round ends (the shot that ended it): neither its
// repeats nor its release reach the page that follows; its next press does.
TEST(PageKeys, AKeyHeldAsTheMatchIsLeftIsKeptUntilItsRelease) {
  PageKeys keys;
  EXPECT_EQ(pages_get(keys, {key(kSpace, true)}), "space+ ");
  std::array<bool, 256> held{};
  held[kSpace] = true;
  keys.keep_held(held);
  EXPECT_EQ(pages_get(keys, {key(kSpace, true, true), key(kSpace, true, true), key(kSpace, false)}), "");
  EXPECT_EQ(pages_get(keys, {key(kSpace, true), key(kSpace, true, true), key(kSpace, false)}),
            "space+ space+r space- ");

  // A later leave that holds nothing keeps what is kept; a key pressed
  // after the screen was left reaches the page all along.
  keys.keep_held(held);
  const std::array<bool, 256> nothing{};
  keys.keep_held(nothing);
  EXPECT_EQ(pages_get(keys, {key(kReturn, true), key(kReturn, false), key(kSpace, false), key(kSpace, true)}),
            "return+ return- space+ ");
}

// Scancodes past the kept ones are never kept, and neither list is read
// past its end.
TEST(PageKeys, ScancodesPastTheTableAreNeverKept) {
  PageKeys keys;
  const std::array<bool, 1> short_list{true};
  keys.keep_held(short_list);
  EXPECT_TRUE(keys.kept(key(0, false)));
  EXPECT_FALSE(keys.kept(key(1, false)));
  std::array<bool, 600> held{};
  held.fill(true);
  keys.keep_held(held);
  EXPECT_TRUE(keys.kept(key(PageKeys::kScancodes - 1, true)));
  EXPECT_FALSE(keys.kept(key(PageKeys::kScancodes, true)));
  EXPECT_FALSE(keys.kept(key(0xFFFFFFFFu, false)));
}

}  // namespace
}  // namespace pvr::app
