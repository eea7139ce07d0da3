/// @file events.cpp SDL's events as the program's, the gamepad slots, text
/// input, the clipboard, UTF-8 decoding and system cursors.
#include "sdl/events.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sdl/basics.h"

namespace pvr::sdl {

namespace {

// Turns SDL's success flag into an expected. The error text is fetched straight after the failed
// call, before another SDL call can replace it.
std::expected<void, std::string> check(bool ok) {
  if (!ok) return std::unexpected(error_text());
  return {};
}

// A window that is already gone, or a density SDL can't tell (it gives 0), counts as 1, so mouse
// positions stay as they came and aren't multiplied to zero.
float density_of_window(SDL_WindowID id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return 1.0f;
  const float density = SDL_GetWindowPixelDensity(window);
  return density > 0.0f ? density : 1.0f;
}

// The wheel is left out because its amounts aren't scaled by density; translate_event adds it
// separately where modifiers are needed.
bool is_mouse_position_event(Uint32 type) {
  return type == SDL_EVENT_MOUSE_BUTTON_DOWN || type == SDL_EVENT_MOUSE_BUTTON_UP || type == SDL_EVENT_MOUSE_MOTION;
}

bool is_gamepad_event(Uint32 type) {
  return type == SDL_EVENT_GAMEPAD_ADDED || type == SDL_EVENT_GAMEPAD_REMOVED ||
         type == SDL_EVENT_GAMEPAD_AXIS_MOTION || type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
         type == SDL_EVENT_GAMEPAD_BUTTON_UP;
}

// Whole wheel notches. SDL from 3.2.12 on counts them itself; before that
// the fractional amounts are added up here the same way, keeping the part
// that doesn't make a whole notch yet. Main thread only.
std::pair<std::int32_t, std::int32_t> wheel_notches(const SDL_MouseWheelEvent& wheel) {
#if SDL_VERSION_ATLEAST(3, 2, 12)
  return {wheel.integer_x, wheel.integer_y};
#else
  static float rest_x = 0.0f;
  static float rest_y = 0.0f;
  const auto take = [](float& rest, float amount) {
    rest += amount;
    // Truncation is towards zero, so both directions act alike: amounts of 0.4, 0.4 and 0.4 give
    // 0, 0 and 1 notch with about 0.2 kept, and -1.5 gives -1 with -0.5 kept.
    const float whole = std::trunc(rest);
    rest -= whole;
    return static_cast<std::int32_t>(whole);
  };
  const std::int32_t x = take(rest_x, wheel.x);
  const std::int32_t y = take(rest_y, wheel.y);
  return {x, y};
#endif
}

// Gamepad events have to be picked out first: translate_event knows nothing of slots and would
// return none for them.
std::optional<Event> map_event(Gamepads& gamepads, const SDL_Event& event) {
  if (is_gamepad_event(event.type)) return gamepads.on_event(event);
  return translate_event(event);
}

}  // namespace

// SDL's masks for shift, ctrl, alt and gui join the left and right bits, hence the test against 0
// and not against the whole mask: right shift alone is 2, and 2 & 3 is 2, so shift is true.
Modifiers modifiers_of(std::uint16_t m) {
  return Modifiers{
      .shift = (m & SDL_KMOD_SHIFT) != 0,
      .ctrl = (m & SDL_KMOD_CTRL) != 0,
      .alt = (m & SDL_KMOD_ALT) != 0,
      .gui = (m & SDL_KMOD_GUI) != 0,
      .caps_lock = (m & SDL_KMOD_CAPS) != 0,
      .num_lock = (m & SDL_KMOD_NUM) != 0,
      .scroll_lock = (m & SDL_KMOD_SCROLL) != 0,
  };
}

// When registration fails the 0 is kept for good, so whoever uses the type must test for 0 first.
std::uint32_t wake_event_type() {
  // A function-local static is initialised once, also when two threads ask
  // at the same time.
  static const std::uint32_t type = SDL_RegisterEvents(1);
  return type;
}

std::optional<Event> translate_event(const SDL_Event& event) {
  float density = 1.0f;
  Modifiers modifiers;
  if (is_mouse_position_event(event.type)) {
    // Motion and button events are different members of the event union, so the type decides which
    // one's window id may be read.
    density = density_of_window(event.type == SDL_EVENT_MOUSE_MOTION ? event.motion.windowID : event.button.windowID);
  }
  if (is_mouse_position_event(event.type) || event.type == SDL_EVENT_MOUSE_WHEEL) {
    // SDL's mouse events carry no modifier word as key events do, so the keyboard's state at the
    // time of translation is used.
    modifiers = modifiers_of(SDL_GetModState());
  }
  return translate_event(event, density, modifiers);
}

std::optional<Event> translate_event(const SDL_Event& event, float density, Modifiers mouse_modifiers) {
  using namespace events;
  switch (event.type) {
    case SDL_EVENT_QUIT: return Quit{};
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED: return CloseRequested{};
    case SDL_EVENT_WINDOW_RESIZED: return Resized{event.window.data1, event.window.data2};
    case SDL_EVENT_WINDOW_MAXIMIZED: return Maximised{};
    case SDL_EVENT_WINDOW_RESTORED: return Restored{};
    case SDL_EVENT_WINDOW_ENTER_FULLSCREEN: return EnteredFullscreen{};
    case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN: return LeftFullscreen{};
    case SDL_EVENT_WINDOW_FOCUS_GAINED: return FocusGained{};
    case SDL_EVENT_WINDOW_FOCUS_LOST: return FocusLost{};
    // Three SDL events become one without any detail: which screen changed, and how, isn't passed
    // on.
    case SDL_EVENT_DISPLAY_ADDED:
    case SDL_EVENT_DISPLAY_REMOVED:
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED: return ScreensChanged{};
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      // The modifiers come from the key event itself; mouse_modifiers plays no part here.
      return Key{static_cast<std::uint32_t>(event.key.scancode), event.key.key, event.key.down, event.key.repeat,
                 modifiers_of(event.key.mod)};
    // Building a std::string from a null pointer is undefined, so a missing text becomes an empty
    // one.
    case SDL_EVENT_TEXT_INPUT: return Text{event.text.text != nullptr ? event.text.text : ""};
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      return MouseButton{event.button.button, event.button.down, event.button.x * density, event.button.y * density,
                         mouse_modifiers};
    case SDL_EVENT_MOUSE_MOTION:
      // With density 2 a position of (100, 50) becomes (200, 100), while a relative motion of (3,
      // 1) stays (3, 1). mouse_motion fills the same fields, so the two must change together.
      return MouseMotion{event.motion.x * density, event.motion.y * density, event.motion.xrel, event.motion.yrel,
                         mouse_modifiers};
    case SDL_EVENT_MOUSE_WHEEL: {
      // Call this once for each wheel event: before SDL 3.2.12 it adds to the kept remainders, so
      // translating an event twice would count its movement twice.
      const auto [whole_x, whole_y] = wheel_notches(event.wheel);
      return MouseWheel{event.wheel.x, event.wheel.y, whole_x, whole_y, mouse_modifiers};
    }
    case SDL_EVENT_WINDOW_MOUSE_LEAVE: return MouseLeft{};
    default: break;
  }
  // The wake type is known at run time, so it can't be a case label. The test for 0 keeps an
  // unregistered type from matching an event.
  const std::uint32_t wake = wake_event_type();
  if (wake != 0 && event.type == wake) return WakeUp{};
  return std::nullopt;
}

events::MouseMotion mouse_motion(const SDL_MouseMotionEvent& motion) {
  const float density = density_of_window(motion.windowID);
  return events::MouseMotion{motion.x * density, motion.y * density, motion.xrel, motion.yrel,
                             modifiers_of(SDL_GetModState())};
}

// The slots live on the heap, so a move hands over one pointer and the slots themselves stay where
// they are. started_ remembers whether there is a subsystem start to be paired with a quit.
Gamepads::Gamepads() : slots_(std::make_unique<std::array<Slot, kSlots>>()) {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMEPAD);
  if (!started_) spdlog::warn("no gamepads: {}", error_text());
}

Gamepads::~Gamepads() { close_all(); }

Gamepads& Gamepads::operator=(Gamepads&& other) noexcept {
  // Without this test a self-assignment would close the gamepads and free the slots it is about to
  // keep.
  if (this != &other) {
    close_all();
    slots_ = std::move(other.slots_);
    // The source is left not started, so its destructor doesn't quit the subsystem that this
    // object now answers for.
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

// Gamepads are closed before the subsystem that serves them quits. A second call, or one on a
// moved-from object, finds null slots and started_ false and does nothing.
void Gamepads::close_all() {
  if (slots_) {
    for (Slot& slot : *slots_) {
      if (slot.gamepad != nullptr) SDL_CloseGamepad(slot.gamepad);
      slot = Slot{};
    }
    slots_.reset();
  }
  if (std::exchange(started_, false)) SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

Gamepads::Slot* Gamepads::slot_of(std::uint32_t id) {
  for (Slot& slot : *slots_) {
    // Free slots have id 0, so without the first test a lookup of id 0 would return a free slot as
    // if it were a gamepad's.
    if (slot.id != 0 && slot.id == id) return &slot;
  }
  return nullptr;
}

std::optional<Event> Gamepads::on_event(const SDL_Event& event) {
  // A moved-from object has no slots, and slot_of dereferences them without a check of its own.
  if (!started_ || !slots_) return std::nullopt;
  const auto slot_number = [this](const Slot* slot) { return static_cast<std::uint8_t>(slot - slots_->data()); };
  switch (event.type) {
    case SDL_EVENT_GAMEPAD_ADDED: {
      const SDL_JoystickID id = event.gdevice.which;
      // A gamepad that already has a slot keeps it; opening it again would take a second slot for
      // the same device.
      if (slot_of(id) != nullptr) return std::nullopt;
      // The lowest free slot is taken: with 0 and 2 in use, the next gamepad becomes number 1.
      const auto free = std::find_if(slots_->begin(), slots_->end(), [](const Slot& s) { return s.id == 0; });
      if (free == slots_->end()) {
        spdlog::warn("no slot left for the gamepad {}", id);
        return std::nullopt;
      }
      // The slot is written after the gamepad has opened, so a failure leaves it free for the next
      // one.
      SDL_Gamepad* gamepad = SDL_OpenGamepad(id);
      if (gamepad == nullptr) {
        spdlog::warn("SDL can't open the gamepad {}: {}", id, error_text());
        return std::nullopt;
      }
      const char* name = SDL_GetGamepadName(gamepad);
      spdlog::info("gamepad {} connected: {}", slot_number(&*free), name != nullptr ? name : "no name");
      if (free->gamepad != nullptr) SDL_CloseGamepad(free->gamepad);
      free->id = id;
      free->gamepad = gamepad;
      // The last gamepad's values must not linger: had it left an axis at 12000, a first report of
      // 12000 from the new one would be dropped as unchanged.
      free->axes.fill(0);
      return events::GamepadConnection{slot_number(&*free), true};
    }
    case SDL_EVENT_GAMEPAD_REMOVED: {
      Slot* slot = slot_of(event.gdevice.which);
      // A gamepad that got no slot when it was added, say the ninth, also leaves without an event.
      if (slot == nullptr) return std::nullopt;
      const std::uint8_t number = slot_number(slot);
      spdlog::info("gamepad {} removed", number);
      SDL_Gamepad* gamepad = std::exchange(slot->gamepad, nullptr);
      slot->id = 0;
      if (gamepad != nullptr) SDL_CloseGamepad(gamepad);
      return events::GamepadConnection{number, false};
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
      Slot* slot = slot_of(event.gaxis.which);
      // The bound is tested before the axis is used as an index; axis 6 would lie past the end of
      // the six stored values.
      if (slot == nullptr || event.gaxis.axis >= kAxes) return std::nullopt;
      std::int16_t& stored = slot->axes[event.gaxis.axis];
      if (stored == event.gaxis.value) return std::nullopt;
      stored = event.gaxis.value;
      return events::GamepadAxis{slot_number(slot), event.gaxis.axis, event.gaxis.value};
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: {
      Slot* slot = slot_of(event.gbutton.which);
      // Button states aren't stored, so each press or release of a known gamepad is passed on,
      // unless its number is 26 or more.
      if (slot == nullptr || event.gbutton.button >= kButtons) return std::nullopt;
      return events::GamepadButton{slot_number(slot), event.gbutton.button, event.gbutton.down};
    }
    default: return std::nullopt;
  }
}

std::vector<events::Key> KeyPresses::mend(const events::Key& key) {
  if (!key.down) return {key};
  // Say key 4 goes down, then key 5, then 4 comes marked as a repeat: last_down_ is 5, so 4 is
  // given as a release and a press. After forget() last_down_ is empty and differs from every
  // scancode, so a repeat that comes first is split too.
  const bool lost_release = key.repeat && last_down_ != key.scancode;
  // Set after the comparison, which needs the previous key. Releases return earlier and leave it
  // as it is.
  last_down_ = key.scancode;
  if (!lost_release) return {key};
  events::Key release = key;
  release.down = false;
  release.repeat = false;
  events::Key press = key;
  press.repeat = false;
  return {release, press};
}

std::optional<Event> poll_event(Gamepads& gamepads) {
  SDL_Event event;
  // Events that map to nothing are skipped here, so none means the queue is empty and not that an
  // unused event came.
  while (SDL_PollEvent(&event)) {
    if (auto mapped = map_event(gamepads, event)) return mapped;
  }
  return std::nullopt;
}

std::optional<Event> wait_event(Gamepads& gamepads, std::optional<std::uint64_t> deadline_ms) {
  // With joysticks updated automatically SDL's wait wakes every few
  // milliseconds to update them; without, it sleeps until an event comes.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  std::optional<Event> result;
  for (;;) {
    SDL_Event event;
    bool got = false;
    if (deadline_ms) {
      const std::uint64_t now = ticks_ms();
      if (now < *deadline_ms) {
        // The subtraction can't wrap, since now is below the deadline. The cap keeps the cast in
        // range: 3000000000 ms would turn negative as a Sint32, and SDL takes -1 as a wait without
        // limit.
        const std::uint64_t left = std::min<std::uint64_t>(*deadline_ms - now, std::numeric_limits<std::int32_t>::max());
        got = SDL_WaitEventTimeout(&event, static_cast<Sint32>(left));
      } else {
        // Once the deadline has passed, events already queued are still taken, without waiting; a
        // deadline of 0 thus acts as a poll.
        got = SDL_PollEvent(&event);
      }
    } else {
      got = SDL_WaitEvent(&event);
    }
    if (!got) break;
    result = map_event(gamepads, event);
    // After an unused event the loop works out the time left anew, so such events don't lengthen
    // the wait. Leave the loop by break, not return, or the hint below stays changed.
    if (result) break;
  }
  SDL_ResetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS);
  return result;
}

Rect text_input_rect(float caret_x, float caret_y, float line_height, float density) {
  // A caret at (301, 120) with line height 40 and density 2 gives {150, 60, 1, 20}: 150.5 is cut
  // to 150.
  const float d = density > 0.0f ? density : 1.0f;
  return Rect{static_cast<std::int32_t>(caret_x / d), static_cast<std::int32_t>(caret_y / d), 1,
              static_cast<std::int32_t>(line_height / d)};
}

std::expected<void, std::string> set_text_input_area(SDL_Window* window, float caret_x, float caret_y,
                                                     float line_height) {
  const Rect area = text_input_rect(caret_x, caret_y, line_height, SDL_GetWindowPixelDensity(window));
  const SDL_Rect rect{area.x, area.y, area.w, area.h};
  // The last argument is the caret's offset from the rectangle's left edge; it is 0 because the
  // rectangle starts at the caret.
  return check(SDL_SetTextInputArea(window, &rect, 0));
}
std::expected<void, std::string> set_text_input_area(const Window& window, float caret_x, float caret_y,
                                                     float line_height) {
  return set_text_input_area(window.get(), caret_x, caret_y, line_height);
}

std::expected<void, std::string> start_text_input(SDL_Window* window) { return check(SDL_StartTextInput(window)); }
std::expected<void, std::string> start_text_input(const Window& window) { return start_text_input(window.get()); }
std::expected<void, std::string> stop_text_input(SDL_Window* window) { return check(SDL_StopTextInput(window)); }
std::expected<void, std::string> stop_text_input(const Window& window) { return stop_text_input(window.get()); }
bool text_input_active(SDL_Window* window) { return SDL_TextInputActive(window); }
bool text_input_active(const Window& window) { return text_input_active(window.get()); }

std::string clipboard_text() {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return {};
  std::string result = text;
  // SDL hands over a copy of the text that the caller must release with SDL_free, so it is copied
  // into the string first.
  SDL_free(text);
  return result;
}

std::expected<void, std::string> set_clipboard_text(const std::string& text) {
  // SDL reads the text up to its first NUL, so anything after an embedded one isn't copied.
  return check(SDL_SetClipboardText(text.c_str()));
}

std::u32string code_points(const std::string& text) {
  std::u32string out;
  const char* cursor = text.data();
  std::size_t left = text.size();
  for (;;) {
    // Each step moves the cursor on and lowers the bytes left: "aé" has 3 bytes, the first step
    // leaves 2, the second 0, and the third returns 0 and ends the loop.
    const Uint32 code = SDL_StepUTF8(&cursor, &left);
    if (code == 0) break;
    out.push_back(static_cast<char32_t>(code));
  }
  return out;
}

// Returns a plain int so that the header needn't include SDL; create_system_cursor casts it back.
// The standard kind has no case of its own and takes the default.
int system_cursor_of(CursorKind kind) {
  switch (kind) {
    case CursorKind::pointer: return SDL_SYSTEM_CURSOR_POINTER;
    case CursorKind::text: return SDL_SYSTEM_CURSOR_TEXT;
    case CursorKind::move: return SDL_SYSTEM_CURSOR_MOVE;
    case CursorKind::resize: return SDL_SYSTEM_CURSOR_NWSE_RESIZE;
    case CursorKind::cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorKind::unavailable: return SDL_SYSTEM_CURSOR_NOT_ALLOWED;
    case CursorKind::wait: return SDL_SYSTEM_CURSOR_WAIT;
    default: return SDL_SYSTEM_CURSOR_DEFAULT;
  }
}

Cursor::~Cursor() {
  if (cursor_ != nullptr) SDL_DestroyCursor(cursor_);
}

Cursor& Cursor::operator=(Cursor&& other) noexcept {
  // Without this test a self-assignment would destroy the cursor and then keep the dangling
  // pointer.
  if (this != &other) {
    if (cursor_ != nullptr) SDL_DestroyCursor(cursor_);
    cursor_ = std::exchange(other.cursor_, nullptr);
  }
  return *this;
}

std::expected<Cursor, std::string> create_system_cursor(CursorKind kind) {
  SDL_Cursor* cursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(system_cursor_of(kind)));
  // A Cursor is made from a non-null pointer here, so a failure reaches the caller as SDL's text
  // and not as an empty owner.
  if (cursor == nullptr) return std::unexpected(error_text());
  return Cursor(cursor);
}

std::expected<void, std::string> set_cursor(const Cursor& cursor) { return check(SDL_SetCursor(cursor.get())); }

}  // namespace pvr::sdl
