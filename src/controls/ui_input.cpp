/// @file ui_input.cpp Platform events as the interface's input events.
#include "controls/ui_input.h"

#include "controls/input_events.h"

namespace pvr::controls {
namespace {

// The platform's key codes: a key that types a character has that
// character's code, every other key its scancode with bit 30 set.
constexpr std::uint32_t key_of_scancode(std::uint32_t scancode) { return scancode | (1u << 30); }

constexpr std::uint32_t key_return = '\r';
constexpr std::uint32_t key_escape = 0x1B;
constexpr std::uint32_t key_backspace = '\b';
constexpr std::uint32_t key_tab = '\t';
constexpr std::uint32_t key_space = ' ';
// Delete has a character code of its own, so it is not built from a scancode as the arrows are.
constexpr std::uint32_t key_delete = 0x7F;

// One key code and the interface key it gives. Several rows may give the same interface key.
struct KeyRow {
  std::uint32_t key;
  UiKey ui_key;
};

// These count whatever Num Lock says. Enter has two rows, the character code and scancode 88,
// which becomes 0x40000058. Letters are listed in lower case only, so a lookup must fold the code
// with lower_letter first.
constexpr KeyRow plain_keys[] = {
    {key_of_scancode(82), UiKey::up},        {key_of_scancode(81), UiKey::down},
    {key_of_scancode(80), UiKey::left},      {key_of_scancode(79), UiKey::right},
    {key_of_scancode(74), UiKey::home},      {key_of_scancode(77), UiKey::end},
    {key_of_scancode(75), UiKey::page_up},   {key_of_scancode(78), UiKey::page_down},
    {key_return, UiKey::enter},              {key_of_scancode(88), UiKey::enter},
    {key_tab, UiKey::tab},                   {key_space, UiKey::space},
    {key_backspace, UiKey::backspace},       {key_delete, UiKey::delete_key},
    {key_escape, UiKey::escape},             {'a', UiKey::a},
    {'c', UiKey::c},                         {'v', UiKey::v},
    {'x', UiKey::x},                         {'q', UiKey::q},
    {'e', UiKey::e},                         {key_of_scancode(62), UiKey::f5},
    {key_of_scancode(63), UiKey::f6},        {key_of_scancode(64), UiKey::f7},
};

// The keypad's navigation keys, which count while Num Lock is off.
constexpr KeyRow keypad_keys[] = {
    {key_of_scancode(96), UiKey::up},        {key_of_scancode(90), UiKey::down},
    {key_of_scancode(92), UiKey::left},      {key_of_scancode(94), UiKey::right},
    {key_of_scancode(95), UiKey::home},      {key_of_scancode(89), UiKey::end},
    {key_of_scancode(97), UiKey::page_up},   {key_of_scancode(91), UiKey::page_down},
    {key_of_scancode(99), UiKey::delete_key},
};

// The array's length is deduced from the argument, so rows can be added to a table without a count
// to update. The first matching row wins.
template <std::size_t N>
std::optional<UiKey> find_key(const KeyRow (&rows)[N], std::uint32_t key) {
  for (const KeyRow& row : rows) {
    if (row.key == key) return row.ui_key;
  }
  return std::nullopt;
}

// Letters come as the lower-case letter, or the capital one where the
// platform's key codes follow Shift or Caps Lock.
std::uint32_t lower_letter(std::uint32_t key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

}  // namespace

// The plain table is asked first and the keypad table only when it has no match. A capital 'Q'
// (81) is folded to 'q' (113) and found. The keypad lookup takes the code unfolded, as that table
// has no letters.
std::optional<UiKey> ui_key_of(const sdl::events::Key& event) {
  if (auto key = find_key(plain_keys, lower_letter(event.key))) return key;
  if (!event.modifiers.num_lock) return find_key(keypad_keys, event.key);
  return std::nullopt;
}

// Releases and repeats pass through as well, told apart by the down and repeat fields, so a
// receiver that wants presses only must test them.
std::vector<UiInput> ui_inputs_of_key(const sdl::events::Key& event) {
  const auto key = ui_key_of(event);
  if (!key) return {};
  const sdl::Modifiers& m = event.modifiers;
  return {ui_input::Key{*key, event.down, event.repeat, m.shift, m.ctrl, m.alt}};
}

// A button that mouse_button_index does not map gives an empty list, not an event with a default
// button, which would read as the left one.
std::vector<UiInput> ui_inputs_of_button(const sdl::events::MouseButton& event) {
  const auto button = mouse_button_index(event.button);
  if (!button) return {};
  const sdl::Modifiers& m = event.modifiers;
  return {ui_input::PointerButton{*button, event.down, event.x, event.y, m.shift, m.ctrl, m.alt}};
}

// Gives one event for each motion event; nothing is merged or dropped here.
std::vector<UiInput> ui_inputs_of_motion(const sdl::events::MouseMotion& event) {
  const sdl::Modifiers& m = event.modifiers;
  return {ui_input::PointerMove{event.x, event.y, m.shift, m.ctrl, m.alt}};
}

// The amounts are neither scaled nor rounded, so fractions of a step reach the receiver.
std::vector<UiInput> ui_inputs_of_wheel(const sdl::events::MouseWheel& event) {
  const sdl::Modifiers& m = event.modifiers;
  return {ui_input::Wheel{event.x, event.y, m.shift, m.ctrl, m.alt}};
}

std::vector<UiInput> ui_inputs_of_text(const sdl::events::Text& event) { return {ui_input::Text{event.text}}; }

// The event's content is not used: the departure alone is the message, returned as a list of one
// like the other conversions.
std::vector<UiInput> ui_inputs_of_pointer_left(const sdl::events::MouseLeft& /*event*/) {
  return {ui_input::PointerLeft{}};
}

}  // namespace pvr::controls
