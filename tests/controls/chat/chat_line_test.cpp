/// @file chat_line_test.cpp The chat line's opening, typing, editing, addresses, commands and messages.
#include "controls/chat/chat_line.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

/// Every action on a key of its own: scancode 100 + the action's number.
ActionBindings one_key_each() {
  ActionBindings bindings;
  for (std::size_t a = 0; a < action_count; ++a) {
    // With a key for each action, a press in these tests reaches just the action it names. The
    // default bindings would not do, since they put some keys on several actions.
    bindings.add_binding(static_cast<Action>(a), Binding{{DeviceKind::key, static_cast<std::uint8_t>(100 + a)}});
  }
  return bindings;
}

/// Six pixels a character; shows every character but 0x7F.
struct FakeHost final : ChatHost {
  bool can_show(std::uint8_t character) override { return character != 0x7F; }
  std::int32_t text_width(std::string_view text) override { return static_cast<std::int32_t>(text.size()) * 6; }
  std::int32_t line_width() override { return width; }
  std::u32string clipboard_text() override { return clipboard; }
  // Room for 166 characters at six pixels each. Tests that look at scrolling set a narrower width
  // of their own.
  std::int32_t width = 1000;
  std::u32string clipboard;
};

// A chat message taken apart again by sent(), so that a test can compare whole messages in one
// expectation.
struct Sent {
  std::int32_t sender;
  std::int32_t speaker;
  std::int32_t target;
  std::string text;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// Holds everything a chat step reads or changes, so a test feeds keys, runs frames and then looks
// at the line, the messages and the requests. Nothing empties messages or requests between frames;
// apart from open(), which clears the requests, a test has to clear them itself before counting.
class ChatLineTest : public ::testing::Test {
 protected:
  ChatLineTest() {
    // The order gives the player numbers used throughout: Ann is 0, Bob 1 and Cy 2.
    for (const char* name : {"Ann", "Bob", "Cy"}) line.players[line.player_count++] = {name, true};
    // Bit 0 allows red and bit 2 green. A colour whose bit is clear is refused, as "/blue hi"
    // shows.
    line.colour_mask = 0b000101;  // red and green
  }

  void press(Action a) { keys.feed(record::Key{static_cast<std::uint8_t>(100 + static_cast<int>(a)), true}); }
  void release(Action a) { keys.feed(record::Key{static_cast<std::uint8_t>(100 + static_cast<int>(a)), false}); }
  // The key is let go only after the frame, so it is still down while the chat step looks at it.
  void tap(Action a) {
    press(a);
    frame();
    release(a);
  }
  void type(std::string_view text) {
    // Going through unsigned char keeps a character above 127 from turning negative and becoming a
    // huge code point.
    for (const char ch : text) keys.feed(record::Text{static_cast<unsigned char>(ch)});
  }
  /// One turn: the chat step, then the match forgets the presses released
  /// before it, as it does once a turn's steps have run.
  void frame() {
    chat_step(context, flags, line);
    keys.forget_taps();
  }
  /// Opens the line in offline play.
  void open() {
    // The first offline frame asks for ChatPending. It runs before the open key is tapped, and the
    // requests are cleared at the end, so a test starts with an open line and an empty list.
    frame();
    tap(Action::open_chat);
    // A failed ASSERT in a helper returns from the helper alone, so the calling test would still
    // run on with a closed line.
    ASSERT_TRUE(line.open);
    requests.clear();
  }
  void enter_line(std::string_view text) {
    type(text);
    // Code 13 is Enter. It goes in with the text, so one frame both types the line and acts on it.
    keys.feed(record::Text{13});
    frame();
  }
  std::vector<Sent> sent() const {
    std::vector<Sent> out;
    for (const auto& m : messages) {
      std::string text;
      // The first 12 bytes are the three number words, and the text takes the rest up to byte 295.
      // Byte b lies in word b / 4, low byte first: byte 13 is in word 3, shifted down by 8. The
      // text ends at its first zero byte.
      for (std::size_t b = 12; b < 296; ++b) {
        const auto ch = static_cast<char>(m.words[b / 4] >> (8 * (b % 4)));
        if (ch == '\0') break;
        text.push_back(ch);
      }
      // The cast to a signed number turns 0xFFFFFFFF back into -1, so the expectations can be
      // written with -1 and -2.
      out.push_back({static_cast<std::int32_t>(m.words[0]), static_cast<std::int32_t>(m.words[1]),
                     static_cast<std::int32_t>(m.words[2]), text});
    }
    return out;
  }
  // Leaves out the key sounds and the other requests, for tests that care only about what the
  // player is told.
  std::vector<UiAction> notices() const {
    std::vector<UiAction> out;
    for (const auto& r : requests) {
      if (std::holds_alternative<ui::ChatNotice>(r)) out.push_back(r);
    }
    return out;
  }

  KeyState keys;
  KeyTable table{one_key_each(), default_contexts()};
  ClaimList pointer_claims;
  ClaimList worm_claims;
  FakeHost host;
  bool away = false;
  bool weapon_chosen = false;
  std::vector<sim::InputMessage> messages;
  std::vector<UiAction> requests;
  // Must stay below the members it is built from, since members are set up in the order of their
  // declaration. The chat code changes away, weapon_chosen, messages and requests through it, and
  // the tests read the results from the fixture. The 1 is the local player, Bob, who appears as
  // the sender in the messages.
  ChatContext context{keys, table, pointer_claims, worm_claims, &host, 1, away, weapon_chosen, messages, requests};
  // Online is left unset, so the tests run as offline play unless they replace the flags.
  ChatFrameFlags flags{.recording = true, .logic_version = 60, .players = 3};
  ChatLine line;
};

TEST_F(ChatLineTest, OfflineTheLineOpensOnItsKeyDroppingWhatWasTypedBefore) {
  type("ab");
  frame();
  EXPECT_FALSE(line.open);
  EXPECT_FALSE(line.pending_open);
  EXPECT_EQ(requests, (std::vector<UiAction>{ui::ChatPending{}}));
  frame();  // one typed code point a frame is dropped while closed
  // Two letters were typed and two frames have run, one letter dropped in each, so none is left to
  // take.
  EXPECT_FALSE(keys.take_typed().has_value());
  type("cd");
  requests.clear();
  tap(Action::open_chat);
  ASSERT_TRUE(line.open);
  EXPECT_EQ(requests, (std::vector<UiAction>{ui::ChatOpened{}}));
  EXPECT_FALSE(keys.take_typed().has_value());  // opening drops every one left
  // Rank 0 is the front of the claim list: the open line holds both the worm and the pointer. A
  // claim of -1 means that it holds none.
  EXPECT_EQ(worm_claims.rank(line.worm_claim), 0);
  EXPECT_EQ(pointer_claims.rank(line.pointer_claim), 0);
}

TEST_F(ChatLineTest, OnlineTheLineOpensAtTheFirstFrameIdleUntilItsKeyWakesIt) {
  // Replaces the whole set, so the recording flag from the fixture goes back to its default as
  // well.
  flags = {.online = true, .logic_version = 60, .players = 3};
  frame();
  EXPECT_TRUE(line.open);
  EXPECT_TRUE(line.idle);
  // The round's first keys still reach the worm.
  EXPECT_EQ(line.worm_claim, -1);
  EXPECT_EQ(line.pointer_claim, -1);
  EXPECT_EQ(requests, (std::vector<UiAction>{ui::ChatOpened{}}));
  // A space pressed to fire types nothing into it, and the target and
  // editing keys (F12 is a target's and a weapon's) are left to the worm.
  type(" a");
  press(Action::chat_target_1);
  press(Action::text_left);
  // The step is called directly and not through frame(), which would forget the taps before the
  // checks below can look at the keys.
  chat_keys(context, flags, line);
  EXPECT_EQ(line.text, "");
  EXPECT_FALSE(keys.take_typed().has_value());
  // Asking the table again after the chat step shows that the idle line did not take these presses
  // from whoever reads the keys next.
  EXPECT_TRUE(table.is_active(keys, Action::chat_target_1, PressTag::repeating));
  EXPECT_TRUE(table.is_active(keys, Action::text_left, PressTag::repeating));
  release(Action::chat_target_1);
  release(Action::text_left);
  keys.forget_taps();
  // Its open key wakes it: it holds the worm and types.
  press(Action::open_chat);
  chat_keys(context, flags, line);
  release(Action::open_chat);
  keys.forget_taps();
  EXPECT_FALSE(line.idle);
  EXPECT_EQ(worm_claims.rank(line.worm_claim), 0);
  type("hi");
  chat_keys(context, flags, line);
  EXPECT_EQ(line.text, "hi");
  // With text on it the arrows edit; the close key gives the worm back.
  tap(Action::walk_left);
  EXPECT_TRUE(line.open);
  press(Action::close_chat);
  chat_keys(context, flags, line);
  release(Action::close_chat);
  EXPECT_FALSE(line.open);
  EXPECT_EQ(worm_claims.size(), 0u);
}

TEST_F(ChatLineTest, OfflineAnInstantReplayBeepsInsteadOfOpening) {
  // Gets the first frame's ChatPending out of the way, so that only the beep is left to compare.
  frame();
  flags.replay_running = true;
  requests.clear();
  tap(Action::open_chat);
  EXPECT_FALSE(line.open);
  EXPECT_EQ(requests, (std::vector<UiAction>{ui::WarningBeep{}}));
}

TEST_F(ChatLineTest, EnterSendsTheLineAsAByteExactChatMessage) {
  open();
  enter_line("hi all");
  ASSERT_EQ(messages.size(), 1u);
  const auto& m = messages[0];
  EXPECT_EQ(m.kind, 15);
  // The length counts bytes: 74 words of four bytes each.
  EXPECT_EQ(m.length, 296);
  ASSERT_EQ(m.words.size(), 74u);
  EXPECT_EQ(m.words[0], 1u);
  EXPECT_EQ(m.words[1], 1u);
  // This is -1, the target of a line sent without an address.
  EXPECT_EQ(m.words[2], 0xFFFFFFFFu);
  EXPECT_EQ(m.words[3], 0x61206968u);  // "hi a"
  EXPECT_EQ(m.words[4], 0x00006C6Cu);  // "ll"
  // The rest of the message has to be zero, not left-over data, because the whole 296 bytes are
  // compared as sent.
  for (std::size_t w = 5; w < 74; ++w) EXPECT_EQ(m.words[w], 0u) << w;
  EXPECT_EQ(line.text, "");
  EXPECT_TRUE(line.open);
}

TEST_F(ChatLineTest, AChatMessageCarriesAtMost283CharactersAndAlwaysEndsInZero) {
  send_chat(context, -1, kChatEmote, std::string(300, 'x'));
  ASSERT_EQ(sent().size(), 1u);
  // Of the 296 bytes, 12 go to the number words, which leaves 284: 283 characters and the closing
  // zero. The speaker is -1 here although the sender is still 1.
  EXPECT_EQ(sent()[0], (Sent{1, -1, -2, std::string(283, 'x')}));
  // The top byte of the last word is byte 295, the end of the text.
  EXPECT_EQ(messages[0].words[73] >> 24, 0u);
}

TEST_F(ChatLineTest, EnterOnAnEmptyLineOrALoneSlashKeepsTheLine) {
  open();
  // Enter with nothing typed neither sends a message nor closes the line.
  keys.feed(record::Text{13});
  frame();
  EXPECT_TRUE(line.open);
  EXPECT_TRUE(messages.empty());
  enter_line("/");
  EXPECT_EQ(line.text, "/");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(notices().empty());
}

TEST_F(ChatLineTest, TypingStopsAt280CharactersAndDropsWhatTheFontLacks) {
  open();
  type(std::string(200, 'a'));  // the typed ring holds 255 at most
  // Empties the typed ring before the second batch. All 279 letters at once would not fit into it.
  frame();
  type(std::string(79, 'a'));
  keys.feed(record::Text{0x1F600});  // beyond the game's characters: 127, which the font lacks
  type("bc");
  frame();
  // The emoji takes up no room, so "b" becomes character 280 and "c" finds the line full.
  EXPECT_EQ(line.text, std::string(279, 'a') + "b");
  EXPECT_EQ(line.cursor, 280u);
  // The flag tells an erasing key's sound from the others; for typing it is false.
  EXPECT_EQ(requests.back(), UiAction(ui::KeySound{false}));
}

TEST_F(ChatLineTest, APasteStopsAtItsFirstLineBreak) {
  open();
  type("<>");
  frame();
  // Puts the cursor between the two brackets, so the paste has to insert and not append. Its seven
  // characters move the cursor from 1 to 8.
  tap(Action::text_left);
  host.clipboard = U"one two\r\nthree";
  tap(Action::text_paste);
  EXPECT_EQ(line.text, "<one two>");
  EXPECT_EQ(line.cursor, 8u);
  host.clipboard = U"\nx";
  requests.clear();
  tap(Action::text_paste);
  EXPECT_TRUE(requests.empty());  // nothing inserted: no change, no click
}

TEST_F(ChatLineTest, WithoutAHostNothingIsTypedOrPasted) {
  context.host = nullptr;
  // The line still opens without a host. Only typing and pasting need one, to ask what the font
  // can show and what the clipboard holds.
  open();
  host.clipboard = U"x";
  type("abc");
  frame();
  tap(Action::text_paste);
  EXPECT_EQ(line.text, "");
}

TEST_F(ChatLineTest, EditingKeys) {
  struct Case {
    Action key;
    std::string text;
    std::uint64_t cursor;
    std::string after;
    std::uint64_t cursor_after;
    bool erase;
  };
  // A word move to the right lands on the start of the next word, or at the end of the text: 0
  // goes to 3, and 6 to 8. Erasing a word also takes one blank, on the side it erases towards.
  // Backspace from 5 in "ab cd ef" removes " cd" and leaves the cursor at 2, while delete from 3
  // removes "cd " and leaves it at 3. From the middle of a word, only the part on that side goes.
  const std::vector<Case> cases = {
      {Action::text_left, "abc", 0, "abc", 0, false},
      {Action::text_left, "abc", 2, "abc", 1, false},
      {Action::text_right, "abc", 3, "abc", 3, false},
      {Action::text_right, "abc", 1, "abc", 2, false},
      {Action::text_backspace, "abc", 0, "abc", 0, true},
      {Action::text_backspace, "abc", 2, "ac", 1, true},
      {Action::text_delete, "abc", 3, "abc", 3, true},
      {Action::text_delete, "abc", 1, "ac", 1, true},
      {Action::text_home, "abc", 2, "abc", 0, false},
      {Action::text_end, "abc", 1, "abc", 3, false},
      {Action::text_word_left, "ab cd ef", 7, "ab cd ef", 6, false},
      {Action::text_word_left, "ab cd ef", 6, "ab cd ef", 3, false},
      {Action::text_word_right, "ab cd ef", 0, "ab cd ef", 3, false},
      {Action::text_word_right, "ab cd ef", 6, "ab cd ef", 8, false},
      {Action::text_backspace_word, "ab cd ef", 5, "ab ef", 2, true},
      {Action::text_backspace_word, "abcd", 4, "", 0, true},
      {Action::text_delete_word, "ab cd ef", 3, "ab ef", 3, true},
      {Action::text_delete_word, "ab cd", 4, "ab c", 4, true},
  };
  open();
  for (const auto& c : cases) {
    set_text(line, c.text);
    line.cursor = c.cursor;
    requests.clear();
    tap(c.key);
    EXPECT_EQ(line.text, c.after) << action_name(c.key) << " " << c.text << " " << c.cursor;
    EXPECT_EQ(line.cursor, c.cursor_after) << action_name(c.key) << " " << c.text << " " << c.cursor;
    // A key that moves nothing still clicks.
    EXPECT_EQ(requests, (std::vector<UiAction>{ui::KeySound{c.erase}}))
        << action_name(c.key);
  }
}

TEST_F(ChatLineTest, TheShownPartFollowsTheCursor) {
  host.width = 32;  // room for five characters: 30 <= 32 - 2
  open();
  type("abcdefgh");
  frame();
  // The cursor stands at 8 and five characters fit, so the shown part starts at 8 - 5 = 3.
  EXPECT_EQ(line.first_shown, 3u);
  tap(Action::text_home);
  EXPECT_EQ(line.first_shown, 0u);
  tap(Action::text_end);
  EXPECT_EQ(line.first_shown, 3u);
  // Five steps take the cursor from 8 to 3, which is still the first character shown. The sixth,
  // below, is the one that has to pull the view along to 2.
  for (int i = 0; i < 5; ++i) tap(Action::text_left);
  tap(Action::text_left);
  EXPECT_EQ(line.cursor, 2u);
  EXPECT_EQ(line.first_shown, 2u);
}

TEST_F(ChatLineTest, ATargetKeyTogglesItsAddressAndReplacesAnother) {
  // A target below kChatFirstColour is a player's number; from there on it is a colour.
  line.targets[0] = 2;                      // Cy
  line.targets[1] = kChatFirstColour + 2;   // green
  line.targets[2] = 5;                      // no such player
  open();
  type("hello");
  frame();
  tap(Action::chat_target_1);
  EXPECT_EQ(line.text, "/msg Cy hello");
  // The cursor stays at the same place in the message: it was at 5, and "/msg Cy " puts eight
  // characters in front.
  EXPECT_EQ(line.cursor, 13u);
  tap(Action::text_home);
  tap(Action::chat_target_2);
  EXPECT_EQ(line.text, "/green hello");
  EXPECT_EQ(line.cursor, 7u);  // inside the old prefix: the start of the rest
  tap(Action::chat_target_1);
  EXPECT_EQ(line.text, "/msg Cy hello");
  tap(Action::chat_target_1);
  EXPECT_EQ(line.text, "hello");
  EXPECT_EQ(line.cursor, 0u);
  requests.clear();
  tap(Action::chat_target_3);
  EXPECT_EQ(line.text, "hello");
  // A key for a player who isn't there does nothing, not even a click.
  EXPECT_TRUE(requests.empty());
  // One past the last colour, and below it -1, which stands for no target: both have to leave the
  // text alone.
  address(line, kChatFirstColour + kChatColours, &host);  // no such target
  address(line, -1, &host);
  EXPECT_EQ(line.text, "hello");
  // With the modifier the key shows or hides the player instead.
  press(Action::chat_target_modifier);
  tap(Action::chat_target_1);
  EXPECT_FALSE(line.shown[2]);
  EXPECT_EQ(line.text, "hello");
}

// Commands are run here without typing them, so each case checks the result, the messages and the
// requests together. The result says whether the command was handled, and a false one is what
// keeps the text on the line.
TEST_F(ChatLineTest, Commands) {
  struct Case {
    std::string line;
    bool handled;
    std::vector<Sent> sent;
    std::vector<UiAction> requests;
  };
  using N = ChatNoticeCode;
  const auto notice = [](N n, std::string text = {}) -> UiAction {
    return ui::ChatNotice{static_cast<std::uint8_t>(n), std::move(text)};
  };
  // Command words and colours are matched without regard to case, and extra blanks are skipped,
  // but a player's name has to match exactly: "bob" does not find Bob. Green is sent as target 18,
  // the first colour's number plus 2. "/h2so4" counts as handled although it sends nothing and
  // asks for nothing.
  const std::vector<Case> cases = {
      {"/msg Bob  hi there", true, {{1, 1, 1, "hi there"}}, {}},
      {"/W Cy hi", true, {{1, 1, 2, "hi"}}, {}},
      {"/msg", false, {}, {notice(N::no_name)}},
      {"/msg Dan hi", false, {}, {notice(N::no_such_player, "Dan")}},
      {"/msg Bob", false, {}, {notice(N::no_text)}},
      {"/MSG bob hi", false, {}, {notice(N::no_such_player, "bob")}},
      {"/  Green  team", true, {{1, 1, 18, "team"}}, {}},
      {"/red", false, {}, {notice(N::no_text)}},
      {"/blue hi", false, {}, {notice(N::colour_not_allowed)}},
      {"/me waves", true, {{1, 1, -2, "waves"}}, {}},
      {"/me", false, {}, {notice(N::no_text)}},
      {"/anon boo", true, {{1, -1, -1, "boo"}}, {}},
      {"/anon", false, {}, {notice(N::no_text)}},
      {"/time", true, {}, {notice(N::time)}},
      {"/SnapMap", true, {}, {ui::MapCommand{}}},
      {"/h2so4", true, {}, {}},
      {"/boing", true, {}, {notice(N::switch_state, "ON")}},
      {"/dance", false, {}, {notice(N::unknown_command)}},
      {"/", false, {}, {}},
  };
  for (const auto& c : cases) {
    messages.clear();
    requests.clear();
    EXPECT_EQ(run_chat_command(context, line, c.line), c.handled) << c.line;
    EXPECT_EQ(sent(), c.sent) << c.line;
    EXPECT_EQ(requests, c.requests) << c.line;
  }
  requests.clear();
  // The case list above has already switched this on, and the line remembers it, so a second call
  // switches it off.
  EXPECT_TRUE(run_chat_command(context, line, "/boing"));
  EXPECT_EQ(requests, (std::vector<UiAction>{notice(N::switch_state, "OFF")}));
}

TEST_F(ChatLineTest, AFailingCommandKeepsTheLineForCorrection) {
  open();
  enter_line("/msg Dan hi");
  EXPECT_EQ(line.text, "/msg Dan hi");
  // The refused text is still there, and without this the next command would be typed behind it.
  set_text(line, "");
  enter_line("/msg Bob");
  EXPECT_EQ(line.text, "/msg Bob");
  EXPECT_TRUE(messages.empty());
}

TEST_F(ChatLineTest, TheCrateFinderCommandTellsEveryPlayer) {
  EXPECT_TRUE(run_chat_command(context, line, "/arrows"));
  EXPECT_TRUE(line.arrows);
  EXPECT_TRUE(run_chat_command(context, line, "/Arrows"));
  EXPECT_FALSE(line.arrows);
  const auto s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].target, kChatEmote);
  // Only the start and the end are compared, so what stands between the brackets is free to
  // change.
  EXPECT_TRUE(s[0].text.starts_with("has turned on the crate finder feature of wkRubberWorm (")) << s[0].text;
  EXPECT_TRUE(s[0].text.ends_with(").")) << s[0].text;
  EXPECT_EQ(s[1], (Sent{1, 1, -2, "has turned off the crate finder."}));
}

TEST_F(ChatLineTest, IgnoringNeverHidesTheLocalPlayer) {
  // Without names the command covers all 13 entries, including those no player uses, such as 12.
  EXPECT_TRUE(run_chat_command(context, line, "/ignore"));
  EXPECT_EQ(line.shown[0], false);
  EXPECT_EQ(line.shown[1], true);  // the local player
  EXPECT_EQ(line.shown[2], false);
  EXPECT_EQ(line.shown[12], false);
  EXPECT_TRUE(run_chat_command(context, line, "/unignore"));
  EXPECT_EQ(line.shown, (std::array<bool, 13>{true, true, true, true, true, true, true, true, true, true, true, true,
                                               true}));
  // Bob is named outright and still stays shown, because he is the local player; Cy is hidden.
  EXPECT_TRUE(run_chat_command(context, line, "/ex Bob Cy"));
  EXPECT_TRUE(line.shown[1]);
  EXPECT_FALSE(line.shown[2]);
  // A name not among the players stops the list; the earlier names keep their change.
  EXPECT_FALSE(run_chat_command(context, line, "/inc Cy Dan Ann"));
  EXPECT_TRUE(line.shown[2]);
  EXPECT_EQ(notices(), (std::vector<UiAction>{ui::ChatNotice{1, "Dan"}}));
}

TEST_F(ChatLineTest, AwayHoldsEnterUntilAnEditOrTheOpenKey) {
  open();
  enter_line("/away");
  EXPECT_TRUE(away);
  EXPECT_EQ(line.text, "");
  // The letter ends the away state, but the Enter in the same frame still sends nothing. It takes
  // the Enter of the next frame to send "x".
  enter_line("x");
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(away);  // typing x changed the line
  keys.feed(record::Text{13});
  frame();
  EXPECT_EQ(sent(), (std::vector<Sent>{{1, 1, -1, "x"}}));
  enter_line("/afk");
  EXPECT_TRUE(away);
  // The line is already open, so here the open key does no more than end the away state.
  tap(Action::open_chat);
  EXPECT_FALSE(away);
}

TEST_F(ChatLineTest, ClosingKeys) {
  open();
  type("a");
  frame();
  tap(Action::walk_left);
  EXPECT_TRUE(line.open);  // with text on the line walking doesn't close it
  set_text(line, "");
  requests.clear();
  tap(Action::walk_left);
  EXPECT_FALSE(line.open);
  EXPECT_EQ(line.worm_claim, -1);
  EXPECT_EQ(line.pointer_claim, -1);
  // The claims have to leave the list as well. One left behind would keep the worm held by a
  // closed line.
  EXPECT_EQ(worm_claims.size(), 0u);
  EXPECT_EQ(requests, (std::vector<UiAction>{ui::ChatClosed{}}));
  tap(Action::open_chat);
  type("abc");
  frame();
  // Unlike walking, choosing a weapon closes the line even with text on it. The line also resets
  // the flag, so one choice can't close it again after it is reopened.
  weapon_chosen = true;
  frame();
  EXPECT_FALSE(line.open);
  EXPECT_FALSE(weapon_chosen);
}

TEST_F(ChatLineTest, LineCountsStopAt32AndAtTheLeast) {
  line.open_lines = 30;
  line.history_lines = 5;
  line.min_lines = 4;
  open();
  for (int i = 0; i < 4; ++i) tap(Action::chat_more_lines);
  // Two of the four taps go from 30 to 32 and the others change nothing.
  EXPECT_EQ(line.open_lines, 32);
  // From 32 down to the least of 4 takes 28 taps, so the last 12 have to be without effect.
  for (int i = 0; i < 40; ++i) tap(Action::chat_fewer_lines);
  EXPECT_EQ(line.open_lines, 4);
  EXPECT_EQ(line.history_lines, 4);
  // Closed, only the history keys' lines move, and only while the history is open.
  set_text(line, "");
  tap(Action::close_chat);
  tap(Action::chat_more_lines);
  EXPECT_EQ(line.history_lines, 4);
  tap(Action::chat_history_open);
  EXPECT_TRUE(line.history_open);
  // Both counts move together, from 4 to 7, although the line itself is closed.
  for (int i = 0; i < 3; ++i) tap(Action::chat_more_lines);
  EXPECT_EQ(line.history_lines, 7);
  EXPECT_EQ(line.open_lines, 7);
  requests.clear();
  tap(Action::chat_history_close);
  EXPECT_FALSE(line.history_open);
  EXPECT_EQ(requests, (std::vector<UiAction>{ui::HistoryClosed{}}));
}

TEST_F(ChatLineTest, WhileClosedTheViewAndReplayKeysRun) {
  struct Keys final : ClosedLineKeys {
    void replay_and_display_keys() override { ++runs; }
    int runs = 0;
  } closed;
  context.closed_keys = &closed;
  frame();
  frame();
  // Each frame with the line closed runs them once.
  EXPECT_EQ(closed.runs, 2);
  open();
  frame();
  // The helper's first frame still has the line closed and adds the third run. The frame that
  // opens it and the one after add none.
  EXPECT_EQ(closed.runs, 3);  // the opening frame and the open ones run none
}

}  // namespace
}  // namespace pvr::controls
