/// @file platform_input_test.cpp SDL's own events, pushed into its queue and
/// taken through the platform layer, reach the key state and become the
/// interface's input events. Needs a display (Xvfb under the test script);
/// without one these tests fail, they never skip.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "controls/input_events.h"
#include "controls/key_state.h"
#include "controls/pad_navigator.h"
#include "controls/ui_input.h"
#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/window.h"

// Mesa, X11 and D-Bus keep allocations until the process ends and unload
// themselves before the leak check, which then can't tell whose they are.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace pvr::controls {
namespace {

namespace ev = sdl::events;

// The application's two doors for one event: the interface's input events,
// then the key state.
struct Doors {
  // References to the fixture's objects: a new Doors is built for each drain of the queue, yet
  // what it feeds stays for the next one.
  KeyState& keys;
  PadNavigator& pads;

  // The key state is fed before the interface inputs are made. The second call is passed just the
  // event, so the state fed a line earlier is no argument of its answer.
  std::vector<UiInput> operator()(const ev::Key& e) {
    log_key_event(keys, e);
    return ui_inputs_of_key(e);
  }
  std::vector<UiInput> operator()(const ev::Text& e) {
    log_text_event(keys, e);
    return ui_inputs_of_text(e);
  }
  std::vector<UiInput> operator()(const ev::MouseButton& e) {
    log_button_event(keys, e);
    return ui_inputs_of_button(e);
  }
  std::vector<UiInput> operator()(const ev::MouseMotion& e) {
    log_pointer_move(keys, e);
    return ui_inputs_of_motion(e);
  }
  std::vector<UiInput> operator()(const ev::MouseWheel& e) {
    log_wheel_event(keys, e);
    return ui_inputs_of_wheel(e);
  }
  std::vector<UiInput> operator()(const ev::MouseLeft& e) {
    log_pointer_left(keys, e);
    return ui_inputs_of_pointer_left(e);
  }
  // For gamepads the interface's answer comes from the navigator, an object that lives as long as
  // the fixture, and not from a free function. Both doors get the same event, so a removed pad is
  // let go of in both.
  std::vector<UiInput> operator()(const ev::GamepadConnection& e) {
    feed_pad_presence(keys, e);
    return pads.on_pad_presence(e);
  }
  std::vector<UiInput> operator()(const ev::GamepadButton& e) {
    log_pad_button_event(keys, e);
    return pads.on_pad_button(e);
  }
  std::vector<UiInput> operator()(const ev::GamepadAxis& e) {
    log_pad_axis_event(keys, e);
    return pads.on_pad_axis(e);
  }
  // Takes the event types without an overload of their own. std::visit needs a call for every
  // alternative of the variant, and an exact non-template overload wins over this one, so a type
  // lands here only if none of the above fits. It feeds nothing and gives no inputs.
  template <typename Other>
  std::vector<UiInput> operator()(const Other&) {
    return {};
  }
};

// Sets up real video, a window and the gamepads for each test, then offers helpers that build one
// SDL event, push it and return the interface inputs that came out. The key state and the
// navigator are kept between pushes within a test, so later checks build on earlier events.
class PlatformInputTest : public ::testing::Test {
 protected:
  // A failed assertion here leaves SetUp at once. GoogleTest then skips the test body but still
  // calls TearDown, which has to cope with optionals that were not filled yet.
  void SetUp() override {
    video_.emplace();
    ASSERT_TRUE(video_->started()) << "no display: " << sdl::error_text();
    auto window = sdl::create_window("PELLIVAR", 320, 240, false, false, {});
    ASSERT_TRUE(window.has_value()) << window.error();
    window_.emplace(std::move(*window));
    window_id_ = SDL_GetWindowID(window_->get());
    // Pixels for each unit of window coordinates. Events carry window coordinates while the
    // interface gets pixels, so the tests multiply their expected positions by this.
    density_ = SDL_GetWindowPixelDensity(window_->get());
    // The window of a virtual display need not have the keyboard focus, and
    // SDL drops gamepad input of windows in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    gamepads_.emplace();
    ASSERT_TRUE(gamepads_->started());
    // Each push returns whatever the queue holds, so events left over from here would turn up
    // among the first inputs a test compares.
    take_all();  // the window's own events
  }
  // Undoes SetUp in reverse, with the window gone before the video subsystem it was made under.
  // Resetting an empty optional does nothing, so this also works after SetUp ended early.
  void TearDown() override {
    gamepads_.reset();
    // Hints belong to the whole process, so this one would otherwise stay set for the tests that
    // run afterwards.
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    window_.reset();
    video_.reset();
  }

  // Every event in the queue through the platform layer into both doors.
  std::vector<UiInput> take_all() {
    std::vector<UiInput> inputs;
    Doors doors{keys_, pads_};
    // Polls until nothing is left. One event can give several inputs or none, so they are appended
    // in order to one flat list.
    while (auto event = sdl::poll_event(*gamepads_)) {
      for (auto& input : std::visit(doors, *event)) inputs.push_back(std::move(input));
    }
    return inputs;
  }

  // SDL copies the event into its queue, so the parameter may go out of scope, but memory the
  // event points to is not part of that copy. A refused push is reported without ending the test.
  std::vector<UiInput> push(SDL_Event event) {
    EXPECT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    return take_all();
  }

  // The modifiers come from the caller, not from a real keyboard. A lock missing from mod reads as
  // switched off: a press with Num Lock followed by a release without it turns num_on off again.
  std::vector<UiInput> key(SDL_Scancode scancode, SDL_Keycode key_code, bool down, SDL_Keymod mod = SDL_KMOD_NONE) {
    // Zeroing the whole union leaves repeat false, so a down event made here is a fresh press and
    // no auto-repeat.
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window_id_;
    event.key.scancode = scancode;
    event.key.key = key_code;
    event.key.mod = mod;
    event.key.down = down;
    return push(event);
  }

  // Takes SDL's button number and a position in window coordinates, not pixels.
  std::vector<UiInput> mouse_button(Uint8 button, bool down, float x, float y) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.windowID = window_id_;
    event.button.button = button;
    event.button.down = down;
    event.button.x = x;
    event.button.y = y;
    return push(event);
  }

  // Optionals, so that SetUp decides when each one starts and can check it before the next one
  // depends on it.
  std::optional<sdl::VideoSubsystem> video_;
  std::optional<sdl::Window> window_;
  std::optional<sdl::Gamepads> gamepads_;
  SDL_WindowID window_id_ = 0;
  float density_ = 1;
  KeyState keys_;
  PadNavigator pads_;
};

TEST_F(PlatformInputTest, KeysAndTextReachTheKeyStateAndTheInterface) {
  EXPECT_EQ(key(SDL_SCANCODE_SPACE, SDLK_SPACE, true, SDL_KMOD_NUM),
            (std::vector<UiInput>{ui_input::Key{UiKey::space, true, false, false, false, false}}));
  EXPECT_TRUE(keys_.slots[SDL_SCANCODE_SPACE].held);
  EXPECT_TRUE(keys_.num_on);  // noticed with the key event

  // With Num Lock on the keypad types digits: no interface key, a held key.
  EXPECT_TRUE(key(SDL_SCANCODE_KP_8, SDLK_KP_8, true, SDL_KMOD_NUM).empty());
  EXPECT_TRUE(keys_.slots[SDL_SCANCODE_KP_8].held);
  // Released without Num Lock, the same key is an arrow again. The interface sees an "up" release
  // for a press it was not told of, and the key state lets go of the key whichever meaning it had.
  EXPECT_EQ(key(SDL_SCANCODE_KP_8, SDLK_KP_8, false, SDL_KMOD_NONE),
            (std::vector<UiInput>{ui_input::Key{UiKey::up, false, false, false, false, false}}));
  EXPECT_FALSE(keys_.num_on);
  EXPECT_FALSE(keys_.slots[SDL_SCANCODE_KP_8].held);

  const auto ctrl_v = key(SDL_SCANCODE_V, SDLK_V, true, SDL_KMOD_LCTRL);
  EXPECT_EQ(ctrl_v, (std::vector<UiInput>{ui_input::Key{UiKey::v, true, false, false, true, false}}));
  key(SDL_SCANCODE_V, SDLK_V, false, SDL_KMOD_NONE);

  key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  // Static storage, because the event carries only the pointer and the bytes must still be there
  // when it is polled. The two bytes are the UTF-8 form of U+00E9, which is 233.
  static const char text[] = "\xC3\xA9";
  SDL_Event typed{};
  typed.type = SDL_EVENT_TEXT_INPUT;
  typed.text.windowID = window_id_;
  typed.text.text = text;
  EXPECT_EQ(push(typed), (std::vector<UiInput>{ui_input::Text{text}}));
  // Return put its carriage return in the queue with the key event, without any text event, so 13
  // comes out before the typed character.
  EXPECT_EQ(keys_.take_typed(), 13u);
  EXPECT_EQ(keys_.take_typed(), 233u);
  EXPECT_FALSE(keys_.take_typed().has_value());
}

TEST_F(PlatformInputTest, PointerButtonsMotionWheelAndLeaving) {
  // SDL numbers the right button 3. The interface and the key state both know it as 1.
  EXPECT_EQ(mouse_button(SDL_BUTTON_RIGHT, true, 30, 40),
            (std::vector<UiInput>{ui_input::PointerButton{1, true, 30 * density_, 40 * density_, false, false, false}}));
  EXPECT_TRUE(keys_.raw_down[raw_slot({DeviceKind::mouse_button, 1})]);
  mouse_button(SDL_BUTTON_RIGHT, false, 30, 40);
  EXPECT_FALSE(keys_.raw_down[raw_slot({DeviceKind::mouse_button, 1})]);

  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  motion.motion.windowID = window_id_;
  motion.motion.x = 50;
  motion.motion.y = 60;
  motion.motion.xrel = 2.5f;
  motion.motion.yrel = -1.0f;
  const auto moved = push(motion);
  ASSERT_EQ(moved.size(), 1u);
  const auto& move = std::get<ui_input::PointerMove>(moved[0]);
  EXPECT_EQ(move.x, 50 * density_);
  EXPECT_EQ(move.y, 60 * density_);
  // The 2.5 splits into 2 whole pixels, taken here, and a rest of 0.5 that waits for the next
  // motion. Unlike the position, the relative motion is expected without the density factor.
  EXPECT_EQ(keys_.take_pointer_motion(), (Motion{2, -1}));
  EXPECT_FLOAT_EQ(keys_.motion_rest_x, 0.5f);

  SDL_Event wheel{};
  wheel.type = SDL_EVENT_MOUSE_WHEEL;
  wheel.wheel.windowID = window_id_;
  // Only the fractional field is filled in. The interface gets it as it is, and the key state
  // still has to end up with one whole step.
  wheel.wheel.y = 1.0f;
  const auto turned = push(wheel);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(std::get<ui_input::Wheel>(turned[0]).y, 1.0f);
  EXPECT_EQ(keys_.take_wheel(), (WheelSteps{0, 1}));

  SDL_Event left{};
  left.type = SDL_EVENT_WINDOW_MOUSE_LEAVE;
  left.window.windowID = window_id_;
  EXPECT_EQ(push(left), (std::vector<UiInput>{ui_input::PointerLeft{}}));
}

TEST_F(PlatformInputTest, AVirtualGamepadDrivesBothDoorsUntilItIsRemoved) {
  SDL_VirtualJoystickDesc desc;
  // Clears the description and fills in its version, so it must come before the fields are set.
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = "test pad";
  const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  ASSERT_NE(id, 0u) << SDL_GetError();
  // Attaching gives the interface nothing, but this drain matters for the next call too:
  // SDL_GetJoystickFromID finds only joysticks that are open, and the platform layer opens the pad
  // while polling.
  EXPECT_TRUE(take_all().empty());
  SDL_Joystick* joystick = SDL_GetJoystickFromID(id);
  ASSERT_NE(joystick, nullptr) << "the gamepad was not opened";

  const auto set_button = [&](SDL_GamepadButton button, bool down) {
    // Setting a virtual button or axis only stores the new value. SDL_UpdateJoysticks turns it
    // into events, and without that call the drain would find none.
    SDL_SetJoystickVirtualButton(joystick, button, down);
    SDL_UpdateJoysticks();
    return take_all();
  };
  const auto set_axis = [&](SDL_GamepadAxis axis, Sint16 value) {
    SDL_SetJoystickVirtualAxis(joystick, axis, value);
    SDL_UpdateJoysticks();
    return take_all();
  };
  // The key state uses SDL's own indices for pad inputs: 11 is the D-pad's up button and axis 0 is
  // the left stick's x.
  const InputCode dpad_up{DeviceKind::gamepad_button, 11};
  const InputCode left_x_plus{DeviceKind::axis_positive, 0};

  EXPECT_EQ(set_button(SDL_GAMEPAD_BUTTON_DPAD_UP, true), (std::vector<UiInput>{ui_input::Pad{PadKey::up, true}}));
  EXPECT_TRUE(keys_.slots[shared_slot(dpad_up)].held);
  EXPECT_EQ(set_axis(SDL_GAMEPAD_AXIS_LEFTX, 32767), (std::vector<UiInput>{ui_input::Pad{PadKey::right, true}}));
  EXPECT_TRUE(keys_.slots[shared_slot(left_x_plus)].held);
  EXPECT_EQ(keys_.strongest_axis(0), 32767);

  // Removed while holding both: everything is let go of.
  SDL_DetachVirtualJoystick(id);
  const auto removed = take_all();
  EXPECT_EQ(removed, (std::vector<UiInput>{ui_input::Pad{PadKey::up, false}, ui_input::Pad{PadKey::right, false}}));
  EXPECT_FALSE(keys_.slots[shared_slot(dpad_up)].held);
  EXPECT_FALSE(keys_.slots[shared_slot(left_x_plus)].held);
  // The stored deflection is cleared as well as the held slot. Otherwise a pad that is gone would
  // still count as fully pushed to the right.
  EXPECT_EQ(keys_.strongest_axis(0), 0);
}

}  // namespace
}  // namespace pvr::controls
