/// @file key_capture_test.cpp Re-binding a control on the Controls section
/// with real SDL key, mouse and virtual gamepad events: Escape gives up,
/// chords and lone modifiers bind, a left click ends the capture, and a
/// stick pushed to bind doesn't move the focus while it stays pushed; and a
/// key re-bound there walks the worm in the next match on the stand-in
/// folder, where the old key no longer does.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/running/app_fixture.h"
#include "controls/binding_text.h"
#include "sim/core/message_kinds.h"
#include "standin/standin_folder.h"

namespace pvr::app {
namespace {

using controls::Action;
using controls::bindings_text;

class KeyCaptureAppTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copy_settings_pages(base);
    app = make(start());
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
    running().route_page_action("tab:settings");
    running().route_page_action("section:controls");
    turn();
    ASSERT_EQ(std::get<MenuScreen>(running().screen()).page(), MenuPage::settings_controls);
    running().take_settings_changed();
  }
  void TearDown() override {
    if (joystick != 0) SDL_DetachVirtualJoystick(joystick);
    app.reset();
  }
  RunningApp& running() { return running_of(app); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
  }
  void ask(const std::string& cell) {
    running().route_page_action(cell);
    ASSERT_TRUE(running().key_capture().active) << cell;
  }
  void key(SDL_Scancode scancode, bool down) { push_key(window_id, scancode, down); }
  void click(Uint8 button) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    event.button.windowID = window_id;
    event.button.button = button;
    event.button.down = true;
    event.button.x = 5;
    event.button.y = 5;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  }
  SDL_Joystick* attach_pad() {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "capture pad";
    joystick = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(joystick, 0u) << SDL_GetError();
    turn();
    return SDL_GetJoystickFromID(joystick);
  }
  std::string bound(Action action) { return bindings_text(running().settings().bindings.bindings(action)); }

  std::optional<App> app;
  SDL_WindowID window_id = 0;
  SDL_JoystickID joystick = 0;
};

TEST_F(KeyCaptureAppTest, EscapeGivesUpWithoutLeavingTheSection) {
  ask("settings:controls:0:keys");
  key(SDL_SCANCODE_ESCAPE, true);
  key(SDL_SCANCODE_ESCAPE, false);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_EQ(std::get<MenuScreen>(running().screen()).page(), MenuPage::settings_controls);
  EXPECT_EQ(running().settings().bindings, controls::default_bindings());
  EXPECT_FALSE(running().take_settings_changed());
}

// F given to Jump while it is Fire's: the section says Fire lost it, and
// the swap gives Fire Jump's old keys, both; the section's own button
// shows, and once it goes with the swap the focus is on Fire's keys.
TEST_F(KeyCaptureAppTest, AKeyTakenFromAnotherRowIsToldAndSwapped) {
  const auto text = [&](const char* name) {
    const auto* value = running().ui().model_value("settings", name);
    return value != nullptr ? std::get<std::string>(*value) : std::string("(none)");
  };
  const auto press = [&](SDL_Scancode scancode) {
    key(scancode, true);
    key(scancode, false);
    turn();
  };
  ask("settings:controls:6:keys");  // Fire
  press(SDL_SCANCODE_F);
  EXPECT_EQ(text("taken_note"), "");
  ask("settings:controls:4:keys");  // Jump
  press(SDL_SCANCODE_F);
  EXPECT_EQ(bound(Action::fire), "Gamepad.South");
  EXPECT_EQ(text("taken_note"), "F was Fire's: Fire has no key now.");
  EXPECT_EQ(text("swap_offer"), "GIVE FIRE ENTER / KEYPAD ENTER");
  EXPECT_TRUE(running().ui().element_box("menu", "controls-swap").has_value());
  ASSERT_TRUE(running().ui().focus("menu", "controls-swap"));
  running().route_page_action("settings:controls:swap");
  EXPECT_EQ(bound(Action::fire), "Return, KpEnter, Gamepad.South");
  EXPECT_EQ(running().ui().focused_id("menu"), "control-6-keys");
  EXPECT_EQ(bound(Action::jump), "F, Gamepad.East");
  EXPECT_EQ(text("taken_note"), "");
  EXPECT_TRUE(running().take_settings_changed());
}

TEST_F(KeyCaptureAppTest, CtrlHeldThenABindsTheChordAndIsSavedAtOnce) {
  LogCapture log;
  ask("settings:controls:43:keys");  // Close the chat line
  key(SDL_SCANCODE_LCTRL, true);
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_A, false);
  key(SDL_SCANCODE_LCTRL, false);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_EQ(bound(Action::close_chat), "NoShift+Ctrl+NoAlt+A") << log.text();
  EXPECT_TRUE(log.has("info|controls changed"));
  EXPECT_TRUE(running().take_settings_changed());
  // No modifier stays marked held for the next capture.
  ask("settings:controls:25:keys");
  EXPECT_FALSE(running().key_capture().ctrl_held);
}

TEST_F(KeyCaptureAppTest, CtrlAloneBindsOnItsReleaseOrAtOnceWhereModifiersDontCount) {
  ask("settings:controls:25:keys");  // Detail level
  key(SDL_SCANCODE_LCTRL, true);
  turn();
  EXPECT_TRUE(running().key_capture().active);
  key(SDL_SCANCODE_LCTRL, false);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_EQ(bound(Action::cycle_background), "LeftCtrl");

  ask("settings:controls:6:keys");  // Fire
  key(SDL_SCANCODE_RCTRL, true);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_TRUE(bound(Action::fire).starts_with("RightCtrl")) << bound(Action::fire);
  key(SDL_SCANCODE_RCTRL, false);
  turn();
}

TEST_F(KeyCaptureAppTest, ALeftClickEndsTheCaptureExceptOnPickAndAimAt) {
  ask("settings:controls:0:keys");
  click(SDL_BUTTON_LEFT);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_EQ(running().settings().bindings, controls::default_bindings());
  ask("settings:controls:9:keys");  // Pick and aim at
  click(SDL_BUTTON_RIGHT);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_EQ(bound(Action::pointer_primary), "Mouse.Right, Gamepad.RightShoulder");
  EXPECT_EQ(bound(Action::pointer_secondary), "Gamepad.North");
}

TEST_F(KeyCaptureAppTest, AStickPushedToBindDoesntMoveTheFocusWhileItStaysPushed) {
  SDL_Joystick* pad = attach_pad();
  ASSERT_NE(pad, nullptr);
  ask("settings:controls:18:pad");  // Move the view
  const std::string focused = std::get<MenuScreen>(running().screen()).focused_id(running().ui());
  ASSERT_TRUE(SDL_SetJoystickVirtualAxis(pad, SDL_GAMEPAD_AXIS_LEFTY, 32000));
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_EQ(bound(Action::move_view), "Gamepad.LeftX+");
  // Still pushed: swallowed, however long.
  for (int i = 0; i < 5; ++i) {
    now_ms += 500;
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(pad, SDL_GAMEPAD_AXIS_LEFTY, static_cast<Sint16>(31000 - i)));
    turn();
  }
  EXPECT_EQ(std::get<MenuScreen>(running().screen()).focused_id(running().ui()), focused);
  // Back inside, the stick moves the focus again.
  ASSERT_TRUE(SDL_SetJoystickVirtualAxis(pad, SDL_GAMEPAD_AXIS_LEFTY, 0));
  turn();
  EXPECT_FALSE(running().key_capture().held);
}

TEST_F(KeyCaptureAppTest, AGamepadButtonBindsTheGamepadColumn) {
  SDL_Joystick* pad = attach_pad();
  ASSERT_NE(pad, nullptr);
  ask("settings:controls:7:pad");  // Next worm
  ASSERT_TRUE(SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_WEST, true));
  turn();
  ASSERT_TRUE(SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_WEST, false));
  turn();
  EXPECT_FALSE(running().key_capture().active);
  EXPECT_TRUE(bound(Action::next_worm).ends_with("Gamepad.West")) << bound(Action::next_worm);
  // The gamepad unplugged during a capture leaves it waiting.
  ask("settings:controls:18:pad");
  SDL_DetachVirtualJoystick(joystick);
  joystick = 0;
  turn();
  EXPECT_TRUE(running().key_capture().active);
  key(SDL_SCANCODE_ESCAPE, true);
  turn();
  EXPECT_FALSE(running().key_capture().active);
}

/// The whole way of a re-bound control: the Controls section's capture, the
/// save, and the offline match whose input reads the settings' bindings.
class ReboundControlTest : public StandinAppTest {
 protected:
  void SetUp() override {
    StandinAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto made = start();
    made.game_folder = game.path();
    made.settings.modern_loading = false;
    // A small window keeps the drawing of the match's turns short.
    made.settings.width = 640;
    made.settings.height = 480;
    app = make(std::move(made));
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
  }
  void TearDown() override { app.reset(); }
  RunningApp& running() { return running_of(app); }
  /// One turn of main's loop, 20 ms after the last.
  void turn(bool draw = true) {
    now_ms += 20;
    app->handle_events();
    app->update(now_ms);
    if (draw) (void)app->draw();
  }
  /// Turns until the test holds; false when the turns run out first (the
  /// bound only stops a broken program). Only one turn in four draws, as
  /// when the program's frames fall behind: the test waits on the match, and
  /// the software renderer takes most of a turn's time.
  bool turns_until(const std::function<bool()>& done, std::uint64_t most = 20000) {
    for (std::uint64_t i = 0; i < most && !done(); ++i) turn(i % 4 == 3);
    return done();
  }
  const MatchScreen* match() { return std::get_if<MatchScreen>(&running().screen()); }
  std::int32_t current_team() {
    const sim::MatchState& state = match()->match().playing().engine.state();
    return state.objects.manager_at(state.objects.root_id()).current_team;
  }
  std::size_t recorded_lefts() {
    const auto& recorded = match()->match().playing().engine.recorded();
    return static_cast<std::size_t>(std::ranges::count_if(
        recorded, [](const sim::InputMessage& m) { return m.kind == sim::kinds::kKeyLeft; }));
  }

  std::optional<App> app;
  SDL_WindowID window_id = 0;
};

TEST_F(ReboundControlTest, AKeyReboundOnTheControlsSectionWalksTheWormInTheNextMatch) {
  running().route_page_action("tab:settings");
  running().route_page_action("section:controls");
  turn();
  running().take_settings_changed();
  LogCapture log;
  running().route_page_action("settings:controls:0:keys");  // Walk left
  ASSERT_TRUE(running().key_capture().active);
  push_key(window_id, SDL_SCANCODE_Q, true);
  push_key(window_id, SDL_SCANCODE_Q, false);
  turn();
  EXPECT_FALSE(running().key_capture().active);
  const auto& bindings = running().settings().bindings;
  EXPECT_EQ(bindings_text(bindings.bindings(Action::walk_left)), "Q, Gamepad.DpadLeft, Gamepad.LeftX-");
  EXPECT_TRUE(log.has("info|controls changed")) << log.text();
  EXPECT_TRUE(running().take_settings_changed());

  running().route_page_action("tab:game");
  running().route_page_action("game:play");
  for (const char* team : {"saved:0", "saved:1"}) {
    running().route_page_action("match:add-team");
    running().route_page_action(team);
  }
  running().route_page_action("match:start");
  ASSERT_TRUE(turns_until([&] { return match() != nullptr; })) << log.text();
  ASSERT_TRUE(turns_until([&] { return current_team() != 0; })) << "no team's turn began";

  // The old key walks no more.
  push_key(window_id, SDL_SCANCODE_LEFT, true);
  for (int i = 0; i < 15; ++i) turn();
  push_key(window_id, SDL_SCANCODE_LEFT, false);
  turn();
  EXPECT_EQ(recorded_lefts(), 0u);
  // The new one walks left, held for a while.
  push_key(window_id, SDL_SCANCODE_Q, true);
  EXPECT_TRUE(turns_until([&] { return recorded_lefts() >= 10; }, 500)) << recorded_lefts();
  push_key(window_id, SDL_SCANCODE_Q, false);
  turn();
}

}  // namespace
}  // namespace pvr::app
