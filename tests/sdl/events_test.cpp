/// @file events_test.cpp Event translation, the gamepad slots, event waits,
/// the text input area, code points and cursor kinds.
#include "sdl/events.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/progress_wait.h"
#include "sdl/basics.h"

namespace {

using namespace pvr::sdl;

// Zeroes the whole SDL_Event union before the type is set, so a test fills in just the fields it
// is about; pointers in the rest are null and numbers are 0.
SDL_Event event_of(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

// Kinds are compared as plain numbers, so a change in the numbering that kind_of gives fails here.
// Three different SDL events share kind 9: a display added, a display removed, and the window
// changing its display.
TEST(Translate, WindowAndSimpleKinds) {
  const struct {
    Uint32 type;
    std::uint8_t kind;
  } cases[] = {
      {SDL_EVENT_QUIT, 0},
      {SDL_EVENT_WINDOW_CLOSE_REQUESTED, 1},
      {SDL_EVENT_WINDOW_MAXIMIZED, 3},
      {SDL_EVENT_WINDOW_RESTORED, 4},
      {SDL_EVENT_WINDOW_ENTER_FULLSCREEN, 5},
      {SDL_EVENT_WINDOW_LEAVE_FULLSCREEN, 6},
      {SDL_EVENT_WINDOW_FOCUS_GAINED, 7},
      {SDL_EVENT_WINDOW_FOCUS_LOST, 8},
      {SDL_EVENT_DISPLAY_ADDED, 9},
      {SDL_EVENT_DISPLAY_REMOVED, 9},
      {SDL_EVENT_WINDOW_DISPLAY_CHANGED, 9},
      {SDL_EVENT_WINDOW_MOUSE_LEAVE, 15},
  };
  for (const auto& c : cases) {
    // Density and modifiers are passed in, so the translation needs no window and no keyboard
    // state.
    const auto event = translate_event(event_of(c.type), 1.0f, {});
    ASSERT_TRUE(event.has_value()) << c.type;
    EXPECT_EQ(kind_of(*event), c.kind) << c.type;
  }
  // SDL events the program has no kind for come back empty instead of as some neutral event.
  EXPECT_FALSE(translate_event(event_of(SDL_EVENT_WINDOW_MOVED), 1.0f, {}).has_value());
  EXPECT_FALSE(translate_event(event_of(SDL_EVENT_WINDOW_MOUSE_ENTER), 1.0f, {}).has_value());
  EXPECT_FALSE(translate_event(event_of(SDL_EVENT_JOYSTICK_ADDED), 1.0f, {}).has_value());
}

TEST(Translate, FieldsOfKeysTextResizeAndWheel) {
  // Density 2 must leave 800 by 600 as it is: a resize, unlike a mouse position, is not scaled.
  SDL_Event resized = event_of(SDL_EVENT_WINDOW_RESIZED);
  resized.window.data1 = 800;
  resized.window.data2 = 600;
  const auto size = std::get<events::Resized>(*translate_event(resized, 2.0f, {}));
  EXPECT_EQ(size.width, 800);
  EXPECT_EQ(size.height, 600);

  // A release flagged as a repeat can't come from a real keyboard, but it shows that both flags
  // are passed on unchanged. Setting straight the odd order of presses is left to KeyPresses.
  SDL_Event key = event_of(SDL_EVENT_KEY_UP);
  key.key.scancode = SDL_SCANCODE_A;
  key.key.key = SDLK_A;
  key.key.down = false;
  key.key.repeat = true;
  key.key.mod = SDL_KMOD_RCTRL | SDL_KMOD_CAPS;
  const auto k = std::get<events::Key>(*translate_event(key, 1.0f, {}));
  EXPECT_EQ(k.scancode, static_cast<std::uint32_t>(SDL_SCANCODE_A));
  EXPECT_EQ(k.key, SDLK_A);
  EXPECT_FALSE(k.down);
  EXPECT_TRUE(k.repeat);
  EXPECT_EQ(k.modifiers, (Modifiers{.ctrl = true, .caps_lock = true}));

  SDL_Event text = event_of(SDL_EVENT_TEXT_INPUT);
  // The zeroed event holds a null text pointer here, which must become an empty string; building a
  // std::string from null would be undefined.
  EXPECT_EQ(std::get<events::Text>(*translate_event(text, 1.0f, {})).text, "");
  text.text.text = "h\xC3\xA9";
  EXPECT_EQ(std::get<events::Text>(*translate_event(text, 1.0f, {})).text, "h\xC3\xA9");

  // Wheel amounts are not scaled by the density.
  SDL_Event wheel = event_of(SDL_EVENT_MOUSE_WHEEL);
  wheel.wheel.x = 0.0f;
  wheel.wheel.y = -2.0f;
  // Just the float amounts are set in the event, so the -2 expected in integer_y has to come from
  // wheel.y. A wheel event carries no modifier keys of its own, hence the argument.
  const auto w = std::get<events::MouseWheel>(*translate_event(wheel, 2.0f, Modifiers{.alt = true}));
  EXPECT_EQ(w.y, -2.0f);
  EXPECT_EQ(w.integer_y, -2);
  EXPECT_EQ(w.integer_x, 0);
  EXPECT_TRUE(w.modifiers.alt);
}

TEST(Translate, MousePositionsInPixels) {
  SDL_Event button = event_of(SDL_EVENT_MOUSE_BUTTON_DOWN);
  button.button.button = SDL_BUTTON_LEFT;
  button.button.down = true;
  button.button.x = 100;
  button.button.y = 50;
  // The position is multiplied by the density: 100 * 2 = 200 and 50 * 2 = 100. As with the wheel,
  // Shift comes from the argument.
  const auto b = std::get<events::MouseButton>(*translate_event(button, 2.0f, Modifiers{.shift = true}));
  EXPECT_EQ(b.button, SDL_BUTTON_LEFT);
  EXPECT_TRUE(b.down);
  EXPECT_EQ(b.x, 200.0f);
  EXPECT_EQ(b.y, 100.0f);
  EXPECT_TRUE(b.modifiers.shift);

  SDL_Event motion = event_of(SDL_EVENT_MOUSE_MOTION);
  motion.motion.x = 10;
  motion.motion.y = 20;
  motion.motion.xrel = 3;
  motion.motion.yrel = -4;
  // The position is scaled, 10 * 1.5 = 15 and 20 * 1.5 = 30, but the relative movement is not:
  // xrel stays 3 and yrel stays -4.
  const auto m = std::get<events::MouseMotion>(*translate_event(motion, 1.5f, {}));
  EXPECT_EQ(m.x, 15.0f);
  EXPECT_EQ(m.y, 30.0f);
  EXPECT_EQ(m.xrel, 3.0f);
  EXPECT_EQ(m.yrel, -4.0f);

  // No such window: density 1.
  motion.motion.windowID = 987654;
  // Without a density argument the translation takes it from the window named in the event, so an
  // unknown window id must not fail or give 0.
  EXPECT_EQ(std::get<events::MouseMotion>(*translate_event(motion)).x, 10.0f);
  EXPECT_EQ(mouse_motion(motion.motion).y, 20.0f);
}

TEST(Modifiers, EitherKeyOfAPair) {
  EXPECT_EQ(modifiers_of(0), Modifiers{});
  EXPECT_EQ(modifiers_of(SDL_KMOD_LSHIFT), Modifiers{.shift = true});
  // Right Shift, left Alt and the right GUI key each set the one flag of their pair; which side
  // was held is not kept.
  EXPECT_EQ(modifiers_of(SDL_KMOD_RSHIFT | SDL_KMOD_LALT | SDL_KMOD_RGUI),
            (Modifiers{.shift = true, .alt = true, .gui = true}));
  EXPECT_EQ(modifiers_of(SDL_KMOD_NUM | SDL_KMOD_SCROLL), (Modifiers{.num_lock = true, .scroll_lock = true}));
}

TEST(WakeUp, RegisteredOnceAndTranslated) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
  // Four threads race for the first call. Each writes its own element, so no lock is needed, but
  // the vector must keep its size while the threads hold references into it.
  std::vector<std::uint32_t> seen(4);
  std::vector<std::thread> threads;
  for (auto& value : seen) threads.emplace_back([&value] {
    value = wake_event_type();
    // These threads are not made by SDL, so SDL's thread-local data has to be released by hand
    // before they end.
    SDL_CleanupTLS();
  });
  for (auto& thread : threads) thread.join();
  const std::uint32_t type = wake_event_type();
  // SDL gives 0 when it has no event type left to register, so 0 would not be a usable wake-up
  // type.
  ASSERT_NE(type, 0u);
  for (auto value : seen) EXPECT_EQ(value, type);
  EXPECT_EQ(kind_of(*translate_event(event_of(type), 1.0f, {})), 19);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(TextInput, AreaInWindowUnits) {
  // Values are divided by the density and the fraction is cut: 301 / 2 = 150.5 gives 150, 101 / 2
  // gives 50, 31 / 2 gives 15. The width is 1.
  EXPECT_EQ(text_input_rect(301, 101, 31, 2.0f), (Rect{150, 50, 1, 15}));
  // A density of 0 counts as 1, which avoids a division by zero.
  EXPECT_EQ(text_input_rect(301, 101, 31, 0.0f), (Rect{301, 101, 1, 31}));
  // At density 1 the fraction is still cut, not rounded: 10.9 gives 10.
  EXPECT_EQ(text_input_rect(10.9f, 5.5f, 20, 1.0f), (Rect{10, 5, 1, 20}));
}

TEST(CodePoints, StepsUtf8) {
  // One character each of one, two, three and four bytes.
  EXPECT_EQ(code_points("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
  // The bad byte becomes a single U+FFFD and reading goes on with the next byte. The literal is
  // split because "\xFFb" would be read as one longer hex escape.
  EXPECT_EQ(code_points("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
  // The explicit length of 5 keeps the zero byte inside the string; reading stops there, so "cd"
  // is not seen.
  EXPECT_EQ(code_points(std::string("ab\0cd", 5)), U"ab");
  EXPECT_EQ(code_points(""), U"");
}

// What SDL's X11 keyboard gives for e, Shift, e, Shift typed at once: the
// releases of e and Shift that a press followed are gone, and the presses
// after them come as repeats.
TEST(KeyPresses, ARepeatOfAKeyNotPressedLastIsANewPressAfterItsLostRelease) {
  constexpr std::uint32_t e = 8;
  constexpr std::uint32_t shift = 225;
  const auto key = [](std::uint32_t scancode, bool down, bool repeat) {
    return events::Key{.scancode = scancode, .key = 0, .down = down, .repeat = repeat, .modifiers = {}};
  };
  // Traced: the fourth event repeats e although Shift was pressed last, so it turns into e- e+.
  // The eighth repeats Shift after e and gives shift- shift+, and the ninth repeats e after Shift
  // and gives e- e+. The tenth repeats e again with e pressed last, so it passes as e+r.
  const std::vector<events::Key> given = {key(e, true, false),    key(shift, true, false), key(shift, false, false),
                                          key(e, true, true),     key(e, false, false),    key(shift, true, false),
                                          key(e, true, false),    key(shift, true, true),  key(e, true, true),
                                          key(e, true, true),     key(e, false, false),    key(shift, false, false)};
  KeyPresses presses;
  std::string told;
  for (const auto& event : given) {
    for (const auto& mended : presses.mend(event)) {
      told += fmt::format("{}{}{} ", mended.scancode == e ? "e" : "shift", mended.down ? "+" : "-",
                          mended.repeat ? "r" : "");
    }
  }
  // The last e's repeat follows its own press: it stays a repeat.
  EXPECT_EQ(told,
            "e+ shift+ shift- e- e+ e- shift+ e+ shift- shift+ e- e+ e+r e- shift- ");
  // A lost keyboard forgets the last press: a repeat after it is a new press.
  presses.forget();
  // The two events are the lost release and the new press, as for the mended repeats above.
  EXPECT_EQ(presses.mend(key(e, true, true)).size(), 2u);
}

TEST(Cursors, KindsMapToSystemCursors) {
  const struct {
    int kind;
    SDL_SystemCursor cursor;
  } cases[] = {{0, SDL_SYSTEM_CURSOR_DEFAULT},     {1, SDL_SYSTEM_CURSOR_POINTER},
               {2, SDL_SYSTEM_CURSOR_TEXT},        {3, SDL_SYSTEM_CURSOR_MOVE},
               {4, SDL_SYSTEM_CURSOR_NWSE_RESIZE}, {5, SDL_SYSTEM_CURSOR_CROSSHAIR},
               {6, SDL_SYSTEM_CURSOR_NOT_ALLOWED}, {7, SDL_SYSTEM_CURSOR_WAIT},
               {8, SDL_SYSTEM_CURSOR_DEFAULT},     {9, SDL_SYSTEM_CURSOR_DEFAULT}};
  // Kinds 8 and 9 have no system cursor of their own and fall back to the default arrow.
  for (const auto& c : cases) {
    EXPECT_EQ(system_cursor_of(static_cast<CursorKind>(c.kind)), c.cursor) << c.kind;
  }
}

// Gamepads as SDL virtual joysticks.
class GamepadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    gamepads_.emplace();
    ASSERT_TRUE(gamepads_->started());
  }
  void TearDown() override {
    // The slots go first, while the joysticks and the subsystem they were started on still exist.
    // The virtual joysticks are then detached before the subsystem is given back.
    gamepads_.reset();
    for (SDL_JoystickID id : attached_) SDL_DetachVirtualJoystick(id);
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  }

  SDL_JoystickID attach() {
    SDL_VirtualJoystickDesc desc;
    // Fills in the version of the struct, which SDL checks, and zeroes the rest, so it has to come
    // before the other fields are set.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    // SDL's full counts, 6 axes and 26 buttons, set the ranges the tests probe: axis 5 and button
    // 25 are the last ones that exist.
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "test pad";
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    attached_.push_back(id);
    return id;
  }

  // Hands the event straight to the slots, past SDL's queue, so events that SDL queues itself on
  // an attach don't affect the result.
  std::optional<Event> device(Uint32 type, SDL_JoystickID id) {
    SDL_Event event = event_of(type);
    event.gdevice.which = id;
    return gamepads_->on_event(event);
  }
  std::optional<Event> axis(SDL_JoystickID id, Uint8 which, Sint16 value) {
    SDL_Event event = event_of(SDL_EVENT_GAMEPAD_AXIS_MOTION);
    event.gaxis.which = id;
    event.gaxis.axis = which;
    event.gaxis.value = value;
    return gamepads_->on_event(event);
  }
  std::optional<Event> button(SDL_JoystickID id, Uint8 which, bool down) {
    SDL_Event event = event_of(down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP);
    event.gbutton.which = id;
    event.gbutton.button = which;
    event.gbutton.down = down;
    return gamepads_->on_event(event);
  }
  // Tells "no event" (empty) from a connection's slot. An event of another kind makes std::get
  // throw, which fails the test.
  static std::optional<std::uint8_t> connected_slot(const std::optional<Event>& event) {
    if (!event) return std::nullopt;
    const auto& c = std::get<events::GamepadConnection>(*event);
    EXPECT_TRUE(c.connected);
    return c.slot;
  }

  std::optional<Gamepads> gamepads_;
  std::vector<SDL_JoystickID> attached_;
};

TEST_F(GamepadsTest, EightSlotsThenNoneLeftAndFreedSlotsReusedLowestFirst) {
  pvr::test::LogCapture log;
  std::vector<SDL_JoystickID> ids;
  // One gamepad more than there are slots, so ids[8] is the one turned away until a slot is freed.
  for (int i = 0; i < 9; ++i) ids.push_back(attach());
  for (std::uint8_t i = 0; i < 8; ++i) EXPECT_EQ(connected_slot(device(SDL_EVENT_GAMEPAD_ADDED, ids[i])), i);
  EXPECT_TRUE(log.has("info|gamepad 0 connected: test pad")) << log.text();
  // The same gamepad reported twice keeps its slot and yields nothing.
  EXPECT_FALSE(device(SDL_EVENT_GAMEPAD_ADDED, ids[2]).has_value());

  EXPECT_FALSE(device(SDL_EVENT_GAMEPAD_ADDED, ids[8]).has_value());
  EXPECT_TRUE(log.has(fmt::format("warning|no slot left for the gamepad {}", ids[8]))) << log.text();

  const auto removed5 = device(SDL_EVENT_GAMEPAD_REMOVED, ids[5]);
  ASSERT_TRUE(removed5.has_value());
  EXPECT_EQ(std::get<events::GamepadConnection>(*removed5).slot, 5);
  EXPECT_FALSE(std::get<events::GamepadConnection>(*removed5).connected);
  EXPECT_TRUE(log.has("info|gamepad 5 removed"));
  EXPECT_TRUE(device(SDL_EVENT_GAMEPAD_REMOVED, ids[3]).has_value());
  EXPECT_FALSE(device(SDL_EVENT_GAMEPAD_REMOVED, ids[3]).has_value());  // no longer held

  // Slot 5 was freed before slot 3, yet 3 is given out first. The gamepad that used to hold 3 then
  // gets 5: a slot is not reserved for its former gamepad.
  EXPECT_EQ(connected_slot(device(SDL_EVENT_GAMEPAD_ADDED, ids[8])), 3);
  EXPECT_EQ(connected_slot(device(SDL_EVENT_GAMEPAD_ADDED, ids[3])), 5);
}

TEST_F(GamepadsTest, AxesOnlyWhenChangedButtonsAndAxesInRange) {
  const SDL_JoystickID id = attach();
  ASSERT_EQ(connected_slot(device(SDL_EVENT_GAMEPAD_ADDED, id)), 0);

  EXPECT_FALSE(axis(id, 0, 0).has_value());  // stored values start at 0
  const auto moved = axis(id, 1, 1200);
  ASSERT_TRUE(moved.has_value());
  const auto a = std::get<events::GamepadAxis>(*moved);
  EXPECT_EQ(a.slot, 0);
  EXPECT_EQ(a.axis, 1u);
  EXPECT_EQ(a.value, 1200);
  EXPECT_FALSE(axis(id, 1, 1200).has_value());
  EXPECT_TRUE(axis(id, 1, -5).has_value());
  // Both ends of the range: axis 5 is the last, and axis 6 is dropped although its value is new.
  EXPECT_TRUE(axis(id, 5, 7).has_value());
  EXPECT_FALSE(axis(id, 6, 7).has_value());

  const auto pressed = button(id, 25, true);
  ASSERT_TRUE(pressed.has_value());
  EXPECT_EQ(std::get<events::GamepadButton>(*pressed).button, 25u);
  EXPECT_TRUE(std::get<events::GamepadButton>(*pressed).down);
  // A release with no press before it is still reported; unlike axes, buttons are not compared
  // with a stored state.
  EXPECT_FALSE(std::get<events::GamepadButton>(*button(id, 0, false)).down);
  EXPECT_FALSE(button(id, 26, true).has_value());

  // Events of a gamepad no slot holds yield nothing.
  EXPECT_FALSE(axis(id + 1000, 0, 5).has_value());
  EXPECT_FALSE(button(id + 1000, 0, true).has_value());

  // A reconnected gamepad starts from zeroed axes again.
  ASSERT_TRUE(device(SDL_EVENT_GAMEPAD_REMOVED, id).has_value());
  ASSERT_EQ(connected_slot(device(SDL_EVENT_GAMEPAD_ADDED, id)), 0);
  EXPECT_TRUE(axis(id, 1, 1200).has_value());
}

TEST_F(GamepadsTest, UnopenableGamepadIsWarnedAndDropped) {
  pvr::test::LogCapture log;
  // No joystick has this id, so opening it fails. The log line ends in SDL's own reason, so just
  // the part before it is compared.
  EXPECT_FALSE(device(SDL_EVENT_GAMEPAD_ADDED, 4242).has_value());
  EXPECT_NE(log.text().find("warning|SDL can't open the gamepad 4242: "), std::string::npos) << log.text();
}

TEST_F(GamepadsTest, PollAndWaitTakeEventsFromTheQueue) {
  // The flush drops what is queued but doesn't pump, so the loop below takes out whatever polling
  // still brings in.
  SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  while (poll_event(*gamepads_)) {
  }
  // Nothing waits: a passed deadline returns at once with nothing.
  EXPECT_FALSE(wait_event(*gamepads_, 0).has_value());
  EXPECT_FALSE(poll_event(*gamepads_).has_value());

  // Events that yield nothing are skipped on the way to one that does.
  SDL_Event moved = event_of(SDL_EVENT_WINDOW_MOVED);
  SDL_PushEvent(&moved);
  SDL_Event quit = event_of(SDL_EVENT_QUIT);
  SDL_PushEvent(&quit);
  // The deadline has passed already, yet a waiting event is still delivered: the queue is looked
  // at before the wait gives up.
  const auto got = wait_event(*gamepads_, 0);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(kind_of(*got), 0);

  // Gamepad events in the queue go through the slots.
  const SDL_JoystickID id = attach();
  SDL_Event added = event_of(SDL_EVENT_GAMEPAD_ADDED);
  added.gdevice.which = id;
  SDL_PushEvent(&added);
  std::optional<Event> connection;
  // Attaching can make SDL queue an added event of its own beside the pushed one. Whichever comes
  // first takes the slot, and a second report of the same gamepad yields nothing.
  for (int i = 0; i < 10 && !connection; ++i) connection = poll_event(*gamepads_);
  ASSERT_TRUE(connection.has_value());
  EXPECT_EQ(kind_of(*connection), 16);

  // A wait with a deadline ends when an event comes from another thread.
  std::atomic<bool> pushed = false;
  std::thread pusher([&pushed] {
    // The delay gives the main thread time to be inside its wait before the event comes.
    SDL_Delay(20);
    SDL_Event quit_later = event_of(SDL_EVENT_QUIT);
    SDL_PushEvent(&quit_later);
    // Set after the push, so once it reads true the event has already been handed to SDL.
    pushed = true;
    SDL_CleanupTLS();
  });
  // The deadline is a point on the ticks_ms clock, not a duration, so it is worked out anew
  // whenever the lambda is called.
  const auto waited = pvr::test::wait_for_delivery([&] { return wait_event(*gamepads_, ticks_ms() + 5000); },
                                                   [&] { return pushed.load(); });
  // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
  // still joinable would terminate the program.
  pusher.join();
  ASSERT_TRUE(waited.has_value());
  EXPECT_EQ(kind_of(*waited), 0);
  // SDL returns null for a hint that isn't set, so this checks that polling and waiting leave no
  // setting of this hint behind.
  EXPECT_EQ(SDL_GetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS), nullptr);
}

}  // namespace
