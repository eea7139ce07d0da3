/// @file actions.h The 117 player actions, input codes, bindings and the
/// per-action binding lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pvr::controls {

/// What kind of device an input code names.
enum class DeviceKind : std::uint8_t {
  key = 0,             ///< index: the scancode (USB HID keyboard usage), 0..255
  mouse_button = 1,    ///< index: 0 left, 1 right, 2 middle, 3 back, 4 forward
  gamepad_button = 2,  ///< index: 0..14 in the platform's gamepad button order
  axis_negative = 3,   ///< index: 0..5 (left x, left y, right x, right y, left trigger, right trigger)
  axis_positive = 4,   ///< index: as for axis_negative
};

/// One input: a device kind and an index. As one little-endian 16-bit number
/// the kind is the low byte and the index the high byte (key 0x2B is 0x2B00).
struct InputCode {
  DeviceKind kind = DeviceKind::key;
  std::uint8_t index = 0;

  constexpr std::uint16_t number() const {
    return static_cast<std::uint16_t>(static_cast<unsigned>(kind) | (unsigned{index} << 8));
  }
  static constexpr InputCode from_number(std::uint16_t number) {
    return {static_cast<DeviceKind>(number & 0xFF), static_cast<std::uint8_t>(number >> 8)};
  }
  friend constexpr bool operator==(InputCode, InputCode) = default;
};

/// A condition on Shift, Ctrl or Alt (either key of the pair).
enum class ModifierState : std::uint8_t { either = 0, up = 1, down = 2 };

/// One binding of an action: an input with conditions on the modifiers.
/// Two bindings are equal when all five bytes are.
struct Binding {
  InputCode code;
  ModifierState shift = ModifierState::either;
  ModifierState ctrl = ModifierState::either;
  ModifierState alt = ModifierState::either;
  friend constexpr bool operator==(const Binding&, const Binding&) = default;
};

/// Which group of the key table an action belongs to; the key table orders
/// contexts so that one can shadow another's inputs.
enum class ActionContext : std::uint8_t {
  global = 0, worm = 1, cursor = 2, panel = 3, camera = 4,
  display = 5, replay = 6, text = 7, menu = 8, pointer = 9,
};

/// How the key table tests an action.
enum class ActionKind : std::uint8_t {
  plain = 0,  ///< active while a matching binding is held
  latch = 1,  ///< like plain, and Ctrl with it keeps it on
  once = 2,   ///< fires once and uses up its inputs
  lock = 3,   ///< follows the on/off state of a lock key
};

/// The player actions by number; the names are the settings file's keys.
enum class Action : std::uint8_t {
  next_worm = 0,
  fire = 1,
  jump = 2,
  backflip = 3,
  walk_left = 4,
  walk_right = 5,
  aim_up = 6,
  aim_down = 7,
  aim_hold = 8,
  lock_facing = 9,
  position_lock = 10,
  weapon_setting_0 = 11,
  weapon_setting_1 = 12,
  weapon_setting_2 = 13,
  weapon_setting_3 = 14,
  weapon_setting_4 = 15,
  weapon_setting_5 = 16,
  weapon_setting_6 = 17,
  weapon_setting_7 = 18,
  weapon_setting_8 = 19,
  weapon_setting_9 = 20,
  weapon_setting_10 = 21,
  bounce_low = 22,
  bounce_high = 23,
  weapon_group_0 = 24,
  weapon_group_1 = 25,
  weapon_group_2 = 26,
  weapon_group_3 = 27,
  weapon_group_4 = 28,
  weapon_group_5 = 29,
  weapon_group_6 = 30,
  weapon_group_7 = 31,
  weapon_group_8 = 32,
  weapon_group_9 = 33,
  weapon_group_10 = 34,
  weapon_group_11 = 35,
  weapon_group_12 = 36,
  direction_left = 37,
  direction_right = 38,
  shape_previous = 39,
  shape_next = 40,
  cursor_fast = 41,
  centre_camera = 42,
  camera_lock = 43,
  toggle_energy_bars = 44,
  camera_scroll_lock = 45,
  cycle_background = 46,
  cycle_worm_labels = 47,
  toggle_transparent_labels = 48,
  toggle_precise_clocks = 49,
  instant_replay = 50,
  skip_replay = 51,
  speed_modifier = 52,
  frame_step = 53,
  mark_frame = 54,
  replay_speed_0 = 55,
  replay_speed_1 = 56,
  replay_speed_2 = 57,
  replay_speed_3 = 58,
  replay_speed_4 = 59,
  replay_speed_5 = 60,
  replay_speed_6 = 61,
  replay_speed_7 = 62,
  replay_speed_8 = 63,
  replay_speed_9 = 64,
  open_chat = 65,
  text_left = 66,
  text_right = 67,
  text_delete = 68,
  text_backspace = 69,
  text_home = 70,
  text_end = 71,
  text_paste = 72,
  text_word_left = 73,
  text_word_right = 74,
  text_delete_word = 75,
  text_backspace_word = 76,
  chat_history_open = 77,
  chat_history_close = 78,
  chat_more_lines = 79,
  chat_fewer_lines = 80,
  pause_menu = 81,
  minimize = 82,
  unknown_wa_15 = 83,
  unknown_wa_45 = 84,
  unknown_wa_46 = 85,
  unknown_wa_48 = 86,
  unknown_wa_52 = 87,
  chat_target_1 = 88,
  chat_target_2 = 89,
  chat_target_3 = 90,
  chat_target_4 = 91,
  chat_target_5 = 92,
  chat_target_6 = 93,
  chat_target_7 = 94,
  chat_target_8 = 95,
  chat_target_9 = 96,
  chat_target_10 = 97,
  chat_target_11 = 98,
  chat_target_12 = 99,
  chat_target_modifier = 100,
  close_chat = 101,
  pointer_primary = 102,
  pointer_secondary = 103,
  pointer_tertiary = 104,
  weapon_setting_next = 105,
  bounce_toggle = 106,
  menu_back = 107,
  panel_left = 108,
  panel_right = 109,
  panel_up = 110,
  panel_down = 111,
  panel_pick = 112,
  panel_close = 113,
  zoom_in = 114,
  zoom_out = 115,
  move_view = 116,
};

inline constexpr std::size_t action_count = 117;

/// One row of the action table; the id equals the row's position.
struct ActionRow {
  std::uint64_t id;
  std::string_view name;
  ActionContext context;
  ActionKind kind;
};

/// The whole action table, in action order.
std::span<const ActionRow, action_count> action_table();

std::string_view action_name(Action action);
ActionContext action_context(Action action);
ActionKind action_kind(Action action);
/// The action whose name equals the text exactly (letter case counts).
std::optional<Action> find_action(std::string_view name);

/// One binding list per action, in action order.
class ActionBindings {
 public:
  std::span<const Binding> bindings(Action action) const { return lists_[index(action)]; }
  /// Replaces the action's whole list.
  void set_bindings(Action action, std::vector<Binding> list) { lists_[index(action)] = std::move(list); }
  /// Appends one binding; duplicates are not checked.
  void add_binding(Action action, Binding binding) { lists_[index(action)].push_back(binding); }

  friend bool operator==(const ActionBindings&, const ActionBindings&) = default;

 private:
  static std::size_t index(Action action) { return static_cast<std::size_t>(action); }
  std::array<std::vector<Binding>, action_count> lists_;
};

/// The default keyboard, mouse and gamepad bindings of every action.
ActionBindings default_bindings();

}  // namespace pvr::controls
