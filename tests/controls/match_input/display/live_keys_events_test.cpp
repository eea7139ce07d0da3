/// @file live_keys_events_test.cpp A scripted sequence of SDL's own key and
/// pointer events, pushed into its queue and taken through the platform
/// layer into the key state that the match lends its live keys, becomes the
/// step's input messages. Needs a display (Xvfb under the test script);
/// without one these tests fail, they never skip.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "controls/input_events.h"
#include "controls/match_input/match_input.h"
#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/window.h"
#include "support/input_round.h"

// Mesa, X11 and D-Bus keep allocations until the process ends and unload
// themselves before the leak check, which then can't tell whose they are.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace pvr::controls {
namespace {

namespace ev = sdl::events;
using namespace test;
namespace kinds = sim::kinds;

// The key state's door of the application, for the events the match reads.
struct KeyDoor {
  KeyState& keys;
  void operator()(const ev::Key& e) { log_key_event(keys, e); }
  void operator()(const ev::MouseButton& e) { log_button_event(keys, e); }
  void operator()(const ev::MouseMotion& e) { log_pointer_move(keys, e); }
  template <typename Other>
  void operator()(const Other&) {}
};

class LiveKeysEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_.emplace();
    ASSERT_TRUE(video_->started()) << "no display: " << sdl::error_text();
    auto window = sdl::create_window("PELLIVAR", 320, 240, false, false, {});
    ASSERT_TRUE(window.has_value()) << window.error();
    window_.emplace(std::move(*window));
    window_id_ = SDL_GetWindowID(window_->get());
    gamepads_.emplace();
    ASSERT_TRUE(gamepads_->started());
    take_all();
  }
  void TearDown() override {
    gamepads_.reset();
    window_.reset();
    video_.reset();
  }

  void take_all() {
    KeyDoor door{round_.keys};
    while (auto event = sdl::poll_event(*gamepads_)) std::visit(door, *event);
  }
  void push(SDL_Event event) {
    EXPECT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    take_all();
  }
  void key(SDL_Scancode scancode, SDL_Keycode key_code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window_id_;
    event.key.scancode = scancode;
    event.key.key = key_code;
    event.key.down = down;
    push(event);
  }
  void mouse_button(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.windowID = window_id_;
    event.button.button = button;
    event.button.down = down;
    push(event);
  }
  void motion(float dx, float dy) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = window_id_;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    push(event);
  }

  // One step of the engine: the key state lent only while it advances.
  Messages step() {
    live_.set_key_state(&round_.keys);
    static_cast<void>(live_.step_options(round_.state));
    Messages messages = live_.take_messages(round_.state);
    live_.set_key_state(nullptr);
    return messages;
  }

  std::optional<sdl::VideoSubsystem> video_;
  std::optional<sdl::Window> window_;
  std::optional<sdl::Gamepads> gamepads_;
  SDL_WindowID window_id_ = 0;
  InputRound round_;
  LiveKeys live_{default_bindings()};
};

TEST_F(LiveKeysEventsTest, AScriptedTurnOfKeysAndClicksBecomesTheStepsMessages) {
  sim::Team& team = round_.add_team(1, 0);
  team.weapon = 15;
  team.traits[2] = 1;  // aims at a point
  live_.input().observe(sim::events::TurnOfTeam{1});
  live_.input().take_frame(round_.state, round_.keys, {});

  key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  EXPECT_EQ(step(), (Messages{message(kinds::kKeyRight, {1})}));
  key(SDL_SCANCODE_UP, SDLK_UP, true);
  key(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
  EXPECT_EQ(step(), (Messages{message(kinds::kKeyUp, {1}), message(kinds::kKeyRight, {1}),
                              message(kinds::kKeyFire, {1})}));
  // Held on: the fire was taken once and stays latched.
  EXPECT_EQ(step(), (Messages{message(kinds::kKeyUp, {1}), message(kinds::kKeyRight, {1})}));
  key(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
  key(SDL_SCANCODE_UP, SDLK_UP, false);
  key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, false);
  EXPECT_TRUE(step().empty());

  // A click of the bound primary button asks for the weapon's cursor.
  mouse_button(SDL_BUTTON_LEFT, true);
  EXPECT_EQ(step(), (Messages{message(kinds::kSelectWeapon, {1, 1, 15, 1})}));
  mouse_button(SDL_BUTTON_LEFT, false);

  // The cursor shown, the pointer's motion moves it.
  live_.input().observe(sim::events::CursorPlaced{1, 500 * kPx, 300 * kPx, 0});
  live_.input().take_frame(round_.state, round_.keys, {});
  motion(7, -3);
  EXPECT_EQ(step(), (Messages{message(kinds::kPlaceCursor, {1, 507, 297})}));
}

}  // namespace
}  // namespace pvr::controls
