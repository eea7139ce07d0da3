/// @file events.h The program's input events from SDL's, the eight gamepad
/// slots, text input, the clipboard, UTF-8 decoding and system cursors.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sdl/window.h"

union SDL_Event;
struct SDL_MouseMotionEvent;
struct SDL_Gamepad;
struct SDL_Cursor;

namespace pvr::sdl {

/// Modifier keys held: either key of a pair counts.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool gui = false;
  bool caps_lock = false;
  bool num_lock = false;
  bool scroll_lock = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};
/// The modifiers of an SDL modifier word.
Modifiers modifiers_of(std::uint16_t sdl_mod);

namespace events {
struct Quit {};
struct CloseRequested {};
/// In window units, as SDL gives them.
struct Resized {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
struct Maximised {};
struct Restored {};
struct EnteredFullscreen {};
struct LeftFullscreen {};
struct FocusGained {};
struct FocusLost {};
struct ScreensChanged {};
struct Key {
  std::uint32_t scancode = 0;
  std::uint32_t key = 0;
  bool down = false;
  bool repeat = false;
  Modifiers modifiers;
};
struct Text {
  std::string text;
};
/// Positions in pixels.
struct MouseButton {
  std::uint8_t button = 0;
  bool down = false;
  float x = 0;
  float y = 0;
  Modifiers modifiers;
};
/// Position in pixels; the relative motion as SDL gives it.
struct MouseMotion {
  float x = 0;
  float y = 0;
  float xrel = 0;
  float yrel = 0;
  Modifiers modifiers;
};
/// SDL's wheel amounts and whole notches.
struct MouseWheel {
  float x = 0;
  float y = 0;
  std::int32_t integer_x = 0;
  std::int32_t integer_y = 0;
  Modifiers modifiers;
};
struct MouseLeft {};
struct GamepadConnection {
  std::uint8_t slot = 0;
  bool connected = false;
};
struct GamepadButton {
  std::uint8_t slot = 0;
  std::uint32_t button = 0;  ///< 0..25
  bool down = false;
};
struct GamepadAxis {
  std::uint8_t slot = 0;
  std::uint32_t axis = 0;  ///< 0..5
  std::int16_t value = 0;
};
struct WakeUp {};
}  // namespace events

/// The program's input event; its kind is the index of the alternative.
using Event = std::variant<events::Quit, events::CloseRequested, events::Resized, events::Maximised,
                           events::Restored, events::EnteredFullscreen, events::LeftFullscreen,
                           events::FocusGained, events::FocusLost, events::ScreensChanged, events::Key,
                           events::Text, events::MouseButton, events::MouseMotion, events::MouseWheel,
                           events::MouseLeft, events::GamepadConnection, events::GamepadButton,
                           events::GamepadAxis, events::WakeUp>;

inline std::uint8_t kind_of(const Event& event) { return static_cast<std::uint8_t>(event.index()); }

/// The event type the folder dialog pushes to end a wait, registered once
/// for the process on first use (thread-safe); 0 when SDL has none left.
std::uint32_t wake_event_type();

/// SDL's event as the program's; none for the events the program doesn't
/// use and for gamepad events (those go to Gamepads::on_event). Mouse
/// positions are multiplied by the event window's pixel density.
std::optional<Event> translate_event(const SDL_Event& event);
/// As translate_event with the window's pixel density and the modifiers of
/// mouse events given.
std::optional<Event> translate_event(const SDL_Event& event, float density, Modifiers mouse_modifiers);
/// The fields of a motion event, in pixels of its window.
events::MouseMotion mouse_motion(const SDL_MouseMotionEvent& motion);

/// The gamepads in eight slots (0..7), reported by slot; an axis only when
/// its value changed. Main thread only.
class Gamepads {
 public:
  static constexpr std::size_t kSlots = 8;
  static constexpr std::size_t kAxes = 6;
  static constexpr std::uint32_t kButtons = 26;

  /// Starts SDL's gamepad subsystem; when that fails, logs "no gamepads: {}"
  /// and yields no events.
  Gamepads();
  ~Gamepads();
  Gamepads(Gamepads&& other) noexcept
      : slots_(std::move(other.slots_)), started_(std::exchange(other.started_, false)) {}
  Gamepads& operator=(Gamepads&& other) noexcept;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  bool started() const { return started_; }
  /// A gamepad event (added, removed, axis, button down or up) as kind 16,
  /// 17 or 18; none when it tells nothing new.
  std::optional<Event> on_event(const SDL_Event& event);

 private:
  struct Slot {
    std::uint32_t id = 0;  ///< SDL instance id; 0: free
    SDL_Gamepad* gamepad = nullptr;
    std::array<std::int16_t, kAxes> axes{};
  };
  void close_all();
  Slot* slot_of(std::uint32_t id);

  std::unique_ptr<std::array<Slot, kSlots>> slots_;
  bool started_ = false;
};

/// Mends the key events of keys pressed quickly one after another. SDL's
/// X11 keyboard takes a release followed at once by a press for a held key's
/// repeat, and drops the release: the keys' later presses then come marked
/// as repeats and the releases between them are lost. Only the key pressed
/// last repeats, so a repeat of any other key is a new press; its lost
/// release is given back before it.
class KeyPresses {
 public:
  /// The events the key event stands for, in order: the event itself, or
  /// the key's release and then its press (not a repeat).
  std::vector<events::Key> mend(const events::Key& key);
  /// Forgets the last press: the window lost the keyboard.
  void forget() { last_down_.reset(); }

 private:
  std::optional<std::uint32_t> last_down_;  ///< the scancode pressed last
};

/// The next event without waiting; none when the queue is empty.
std::optional<Event> poll_event(Gamepads& gamepads);
/// The next event, waiting until the deadline (milliseconds of ticks_ms)
/// or without limit; none when the deadline passed without one.
std::optional<Event> wait_event(Gamepads& gamepads, std::optional<std::uint64_t> deadline_ms);

/// The rectangle SDL gets for the text input area, in window units:
/// {caret x / d, caret y / d, 1, line height / d}, truncated, where d is the
/// pixel density (1 when not above 0).
Rect text_input_rect(float caret_x, float caret_y, float line_height, float density);
std::expected<void, std::string> set_text_input_area(const Window& window, float caret_x, float caret_y,
                                                     float line_height);
std::expected<void, std::string> start_text_input(const Window& window);
std::expected<void, std::string> stop_text_input(const Window& window);
bool text_input_active(const Window& window);
/// The same for a window the caller doesn't own (a claimed GPU window's).
std::expected<void, std::string> set_text_input_area(SDL_Window* window, float caret_x, float caret_y,
                                                     float line_height);
std::expected<void, std::string> start_text_input(SDL_Window* window);
std::expected<void, std::string> stop_text_input(SDL_Window* window);
bool text_input_active(SDL_Window* window);

/// The clipboard's text; empty when there is none.
std::string clipboard_text();
std::expected<void, std::string> set_clipboard_text(const std::string& text);

/// The code points of a UTF-8 text up to its end or a NUL; ill-formed
/// sequences give U+FFFD.
std::u32string code_points(const std::string& text);

/// The system cursors the program shows.
enum class CursorKind : std::uint8_t {
  standard = 0,
  pointer = 1,
  text = 2,
  move = 3,
  resize = 4,
  cross = 5,
  unavailable = 6,
  wait = 7,
};
/// The SDL_SystemCursor value of a kind; values above 7 give the default.
int system_cursor_of(CursorKind kind);

/// Sole owner of an SDL cursor.
class Cursor {
 public:
  explicit Cursor(SDL_Cursor* cursor) : cursor_(cursor) {}
  ~Cursor();
  Cursor(Cursor&& other) noexcept : cursor_(std::exchange(other.cursor_, nullptr)) {}
  Cursor& operator=(Cursor&& other) noexcept;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  SDL_Cursor* get() const { return cursor_; }

 private:
  SDL_Cursor* cursor_ = nullptr;
};

std::expected<Cursor, std::string> create_system_cursor(CursorKind kind);
/// Shows a cursor that the caller keeps alive.
std::expected<void, std::string> set_cursor(const Cursor& cursor);

}  // namespace pvr::sdl
