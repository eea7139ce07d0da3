/// @file sdl_event_window.h A display test's small window: SDL's own key,
/// button and motion events pushed into its queue and taken through the
/// platform layer into a key state, as the application takes them.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "controls/input_events.h"
#include "controls/key_state.h"
#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/window.h"

namespace pvr::test {

/// The key state's door of the application, for the events a match reads.
struct MatchEventDoor {
  controls::KeyState& keys;
  void operator()(const sdl::events::Key& e) { controls::log_key_event(keys, e); }
  void operator()(const sdl::events::MouseButton& e) { controls::log_button_event(keys, e); }
  void operator()(const sdl::events::MouseMotion& e) { controls::log_pointer_move(keys, e); }
  template <typename Other>
  void operator()(const Other&) {}
};

class SdlEventWindow {
 public:
  /// Starts the video and the gamepads and opens the window; fails the
  /// test (call it under ASSERT_NO_FATAL_FAILURE) without a display.
  void open(controls::KeyState& keys) {
    video_.emplace();
    ASSERT_TRUE(video_->started()) << "no display: " << sdl::error_text();
    auto window = sdl::create_window("PELLIVAR", 320, 240, false, false, {});
    ASSERT_TRUE(window.has_value()) << window.error();
    window_.emplace(std::move(*window));
    window_id_ = SDL_GetWindowID(window_->get());
    gamepads_.emplace();
    ASSERT_TRUE(gamepads_->started());
    take_events(keys);
  }
  void close() {
    gamepads_.reset();
    window_.reset();
    video_.reset();
  }

  /// Every queued event into the key state.
  void take_events(controls::KeyState& keys) {
    MatchEventDoor door{keys};
    while (auto event = sdl::poll_event(*gamepads_)) std::visit(door, *event);
  }
  void push_key(SDL_Scancode scancode, SDL_Keycode key_code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window_id_;
    event.key.scancode = scancode;
    event.key.key = key_code;
    event.key.down = down;
    push(event);
  }
  void push_button(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.windowID = window_id_;
    event.button.button = button;
    event.button.down = down;
    push(event);
  }
  void push_motion(float dx, float dy) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = window_id_;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    push(event);
  }

 private:
  static void push(SDL_Event& event) { EXPECT_TRUE(SDL_PushEvent(&event)) << SDL_GetError(); }

  std::optional<sdl::VideoSubsystem> video_;
  std::optional<sdl::Window> window_;
  std::optional<sdl::Gamepads> gamepads_;
  SDL_WindowID window_id_ = 0;
};

}  // namespace pvr::test
