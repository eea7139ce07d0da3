/// @file live_keys_events_test.cpp A scripted sequence of SDL's own key and
/// pointer events, pushed into its queue and taken through the platform
/// layer into the key state that the match lends its live keys, becomes the
/// step's input messages. Needs a display (Xvfb under the test script);
/// without one these tests fail, they never skip.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "controls/match_input/match_input.h"
#include "support/input_round.h"
#include "support/sdl_event_window.h"

// Mesa, X11 and D-Bus keep allocations until the process ends and unload
// themselves before the leak check, which then can't tell whose they are.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace pvr::controls {
namespace {

using namespace test;
namespace kinds = sim::kinds;

class LiveKeysEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(window_.open(round_.keys)); }
  void TearDown() override { window_.close(); }

  // Each event is taken into the key state as soon as it is pushed.
  void key(SDL_Scancode scancode, SDL_Keycode key_code, bool down) {
    window_.push_key(scancode, key_code, down);
    window_.take_events(round_.keys);
  }
  void mouse_button(Uint8 button, bool down) {
    window_.push_button(button, down);
    window_.take_events(round_.keys);
  }
  void motion(float dx, float dy) {
    window_.push_motion(dx, dy);
    window_.take_events(round_.keys);
  }

  // One step of the engine: the key state lent only while it advances.
  Messages step() {
    live_.set_key_state(&round_.keys);
    static_cast<void>(live_.step_options(round_.state));
    Messages messages = live_.take_messages(round_.state);
    live_.set_key_state(nullptr);
    return messages;
  }

  pvr::test::SdlEventWindow window_;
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
