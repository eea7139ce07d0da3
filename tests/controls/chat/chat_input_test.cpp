/// @file chat_input_test.cpp The chat line run by the match input's frames.
#include "controls/chat/chat_input.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "controls/match_input/match_input.h"
#include "sim/core/match_state.h"

namespace pvr::controls {
namespace {

struct EveryGlyph final : ChatHost {
  bool can_show(std::uint8_t) override { return true; }
  // With 8 pixels a character and a line of 42, five characters take 40 and fit, while six would
  // take 48.
  std::int32_t text_width(std::string_view text) override { return static_cast<std::int32_t>(text.size()) * 8; }
  std::int32_t line_width() override { return 42; }
  std::u32string clipboard_text() override { return {}; }
};

TEST(ChatLineInput, SetUpFillsTheLineAndARefitKeepsTheCursorInView) {
  ChatLineInput chat;
  ChatSetUp set_up;
  set_up.targets.fill(-1);
  set_up.targets[0] = 17;
  set_up.min_lines = 3;
  set_up.open_lines = 10;
  set_up.history_lines = 7;
  set_up.history_open = true;
  set_up.colour_mask = 6;
  set_up.players = {"Ann", "Bob"};
  chat.set_up(set_up);
  // This refers to the line inside chat, so the edits made later through chat.line() show up in it
  // too.
  const ChatLine& line = chat.line();
  EXPECT_EQ(line.targets[0], 17);
  EXPECT_EQ(line.min_lines, 3);
  EXPECT_EQ(line.open_lines, 10);
  EXPECT_EQ(line.history_lines, 7);
  EXPECT_TRUE(line.history_open);
  EXPECT_EQ(line.colour_mask, 6u);
  EXPECT_EQ(line.player_count, 2u);
  EXPECT_EQ(line.players[1].name, "Bob");
  EXPECT_TRUE(line.players[1].in_use);
  EXPECT_FALSE(line.players[2].in_use);

  // 8 pixels a character and 40 to show them in: the last five stay in view.
  EveryGlyph host;
  set_text(chat.line(), "abcdefgh");
  chat.line().cursor = 8;
  chat.refit(&host);
  EXPECT_EQ(line.first_shown, 3u);
}

TEST(ChatLineInput, AnOnlineMatchOpensTheLineAndSendsWhatIsTyped) {
  auto owned = std::make_unique<ChatLineInput>();
  // The reference is taken before the pointer is moved away. Moving a unique_ptr leaves the object
  // where it is, so chat stays usable for as long as input keeps it.
  ChatLineInput& chat = *owned;
  InputPieces pieces;
  pieces.chat = std::move(owned);
  MatchInput input(KeyTable{default_bindings(), default_contexts()}, std::move(pieces));
  EveryGlyph host;
  chat.set_host(&host);
  sim::MatchState state;
  KeyState keys;
  FrameFlags flags;
  flags.online = true;
  input.take_frame(state, keys, flags);
  EXPECT_TRUE(chat.is_open());
  const auto actions = input.take_ui_actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ui::ChatOpened>(actions[0]));

  // It opened by itself: what is typed waits for its open key (PageDown),
  // and the player isn't typing meanwhile, so the match isn't held.
  keys.feed(record::Text{' '});
  input.take_frame(state, keys, flags);
  EXPECT_EQ(chat.line().text, "");
  EXPECT_FALSE(input.typing());
  keys.feed(record::Key{78, true});
  input.take_frame(state, keys, flags);
  // The release comes after the frame that saw the press, and forgetting the taps then keeps this
  // press out of the next frame. The line stays awake without the key being held.
  keys.feed(record::Key{78, false});
  EXPECT_TRUE(input.typing());
  keys.forget_taps();
  for (const char ch : std::string("gg")) keys.feed(record::Text{static_cast<unsigned char>(ch)});
  // Code 13 is Enter. It is fed along with the two letters, so a single frame has to type them and
  // then send the line.
  keys.feed(record::Text{13});
  input.take_frame(state, keys, flags);
  const auto messages = input.take_frame_messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, sim::kinds::kChat);
  // The text starts at the fourth word, low byte first: 'g' is 0x67, so "gg" fills the two low
  // bytes and the zeros above end it.
  EXPECT_EQ(messages[0].words[3], 0x6767u);
  EXPECT_EQ(chat.line().text, "");
}

}  // namespace
}  // namespace pvr::controls
