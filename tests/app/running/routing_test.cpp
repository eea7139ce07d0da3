/// @file routing_test.cpp Real SDL events pushed into SDL's queue and taken
/// through the platform layer by the running application: keys at a page's
/// text field, the gamepad's hints, a taken stick reaching the key state
/// centred, the held pad direction's repeat, and a flood of pointer moves.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/running/app_fixture.h"

namespace pvr::app {
namespace {

using pvr::test::LogCapture;
namespace ev = pvr::sdl::events;

class RoutingTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    app = make(start());
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
    turn();
  }
  void TearDown() override {
    if (joystick != 0) SDL_DetachVirtualJoystick(joystick);
    app.reset();
  }

  RunningApp& running() { return running_of(app); }
  /// One turn's events and update at the test's clock.
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
  }
  void push_key(SDL_Scancode scancode, SDL_Keycode key, bool down, SDL_Keymod mod = SDL_KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window_id;
    event.key.scancode = scancode;
    event.key.key = key;
    event.key.down = down;
    event.key.mod = mod;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  }
  void push_button(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.windowID = window_id;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.down = down;
    event.button.x = 1200;
    event.button.y = 700;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  }
  bool push_motion(float x, float y) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = window_id;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = 1;
    return SDL_PushEvent(&event);
  }
  bool hints_shown() { return running().ui().element_box("menu", "pad-hint").has_value(); }
  SDL_Joystick* attach_pad() {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "test pad";
    joystick = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(joystick, 0u) << SDL_GetError();
    // The application's gamepads open it when they take its arrival.
    turn();
    return SDL_GetJoystickFromID(joystick);
  }

  std::optional<App> app;
  SDL_WindowID window_id = 0;
  SDL_JoystickID joystick = 0;
};

TEST_F(RoutingTest, AKeyAtATextFieldNeverReachesTheKeyStateButItsReleaseDoesWithoutItsName) {
  ASSERT_TRUE(running().ui().focus("menu", "field"));
  LogCapture log;
  // A key the page doesn't use at all (F1), and a letter it types.
  for (const auto& [scancode, key] : {std::pair{SDL_SCANCODE_F1, SDLK_F1}, std::pair{SDL_SCANCODE_B, SDLK_B}}) {
    push_key(scancode, key, true, SDL_KMOD_LCTRL);
    turn();
    EXPECT_FALSE(running().app_input().raw_down[scancode]) << scancode;
    EXPECT_FALSE(running().app_input().last_modifiers.ctrl) << "the press reached the key state";
    push_key(scancode, key, false, SDL_KMOD_LSHIFT);
    turn();
    EXPECT_TRUE(running().app_input().last_modifiers.shift) << "the release didn't reach the key state";
    EXPECT_TRUE(running().app_input().text_field_focused);
  }
  EXPECT_EQ(log.text().find("|key "), std::string::npos) << log.text();

  // Off the field the release is logged by its name.
  ASSERT_TRUE(running().ui().focus("menu", "first"));
  push_key(SDL_SCANCODE_B, SDLK_B, false);
  turn();
  EXPECT_FALSE(running().app_input().text_field_focused);
  EXPECT_NE(log.text().find("debug|key "), std::string::npos) << log.text();
}

TEST_F(RoutingTest, TheGamepadsHintsFollowTheLastDeviceUsed) {
  EXPECT_FALSE(hints_shown());
  SDL_Joystick* pad = attach_pad();
  ASSERT_NE(pad, nullptr);
  // A gamepad connected shows them.
  EXPECT_TRUE(running().pad_hints());
  EXPECT_TRUE(hints_shown());
  // A key press removes them; a gamepad button sets them again.
  push_key(SDL_SCANCODE_END, SDLK_END, true);
  push_key(SDL_SCANCODE_END, SDLK_END, false);
  turn();
  EXPECT_FALSE(hints_shown());
  const auto press = [&](SDL_GamepadButton button, bool down) {
    SDL_SetJoystickVirtualButton(pad, button, down);
    SDL_UpdateJoysticks();
    turn();
  };
  press(SDL_GAMEPAD_BUTTON_WEST, true);
  press(SDL_GAMEPAD_BUTTON_WEST, false);
  EXPECT_TRUE(hints_shown());
  // A mouse move and typed text tell nothing; a click removes them.
  ASSERT_TRUE(push_motion(600, 300));
  turn();
  running().handle_window_event(ev::Text{"x"});
  running().ui().update();
  EXPECT_TRUE(hints_shown());
  push_button(true);
  push_button(false);
  turn();
  EXPECT_FALSE(hints_shown());
}

TEST_F(RoutingTest, AStickMotionAPageTookReachesTheKeyStateCentred) {
  SDL_Joystick* pad = attach_pad();
  ASSERT_NE(pad, nullptr);
  turn();
  const std::string before = running().ui().focused_id("menu");
  SDL_SetJoystickVirtualAxis(pad, SDL_GAMEPAD_AXIS_LEFTY, 32767);
  SDL_UpdateJoysticks();
  turn();
  EXPECT_NE(running().ui().focused_id("menu"), before) << "the page didn't take the stick";
  EXPECT_EQ(running().ui().focused_id("menu"), "second");
  EXPECT_EQ(running().app_input().axes[0][SDL_GAMEPAD_AXIS_LEFTY], 0);
}

TEST_F(RoutingTest, AHeldPadDirectionRepeatsAfter400MsThenEvery100Ms) {
  SDL_Joystick* pad = attach_pad();
  ASSERT_NE(pad, nullptr);
  turn();
  ASSERT_EQ(running().ui().focused_id("menu"), "first");
  LogCapture log;
  SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
  SDL_UpdateJoysticks();
  turn();
  EXPECT_EQ(running().ui().focused_id("menu"), "second") << log.text();
  const std::vector<std::pair<std::uint64_t, const char*>> steps = {
      {399, "second"}, {400, "third"}, {450, "third"}, {499, "third"}, {500, "fourth"}};
  const std::uint64_t held_at = now_ms;
  for (const auto& [after, focused] : steps) {
    now_ms = held_at + after;
    turn();
    EXPECT_EQ(running().ui().focused_id("menu"), focused) << after;
  }
  SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN, false);
  SDL_UpdateJoysticks();
  turn();
  now_ms += 1000;
  turn();
  EXPECT_EQ(running().ui().focused_id("menu"), "fourth");
}

TEST_F(RoutingTest, AFloodOfPointerMovesIsAllTakenInOneTurn) {
  // SDL's queue holds fewer than 100,000 events: as many as it takes.
  int queued = 0;
  for (int i = 0; i < 100'000 && push_motion(static_cast<float>(i % 1280), static_cast<float>(i % 720)); ++i) {
    ++queued;
  }
  EXPECT_GT(queued, 1000);
  turn();
  EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_MOUSE_MOTION));
  // A wake-up without an answer does nothing.
  running().handle_window_event(ev::WakeUp{});
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace pvr::app
