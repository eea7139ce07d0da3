/// @file actions.cpp The action table and the default bindings.
#include "controls/actions.h"

#include <cstdlib>
#include <utility>

#include "controls/binding_text.h"

namespace pvr::controls {
namespace {

// Holds the fixed facts about every action and builds the bindings a player starts with. The rows
// are indexed by an action's number, so looking up a name, context or kind is one array access,
// while find_action searches the same rows by name for the way back. The defaults are kept as
// binding text in a second table, keyed by action, and go through parse_bindings on the first call
// of default_bindings; later calls copy the stored result. The tables are constant, and the stored
// defaults don't change once built.
constexpr std::array<ActionRow, action_count> rows{{
    {0, "next_worm", ActionContext::worm, ActionKind::plain},
    {1, "fire", ActionContext::worm, ActionKind::plain},
    {2, "jump", ActionContext::worm, ActionKind::plain},
    {3, "backflip", ActionContext::worm, ActionKind::plain},
    {4, "walk_left", ActionContext::worm, ActionKind::plain},
    {5, "walk_right", ActionContext::worm, ActionKind::plain},
    {6, "aim_up", ActionContext::worm, ActionKind::plain},
    {7, "aim_down", ActionContext::worm, ActionKind::plain},
    {8, "aim_hold", ActionContext::worm, ActionKind::plain},
    {9, "lock_facing", ActionContext::worm, ActionKind::plain},
    {10, "position_lock", ActionContext::worm, ActionKind::plain},
    {11, "weapon_setting_0", ActionContext::worm, ActionKind::plain},
    {12, "weapon_setting_1", ActionContext::worm, ActionKind::plain},
    {13, "weapon_setting_2", ActionContext::worm, ActionKind::plain},
    {14, "weapon_setting_3", ActionContext::worm, ActionKind::plain},
    {15, "weapon_setting_4", ActionContext::worm, ActionKind::plain},
    {16, "weapon_setting_5", ActionContext::worm, ActionKind::plain},
    {17, "weapon_setting_6", ActionContext::worm, ActionKind::plain},
    {18, "weapon_setting_7", ActionContext::worm, ActionKind::plain},
    {19, "weapon_setting_8", ActionContext::worm, ActionKind::plain},
    {20, "weapon_setting_9", ActionContext::worm, ActionKind::plain},
    {21, "weapon_setting_10", ActionContext::worm, ActionKind::plain},
    {22, "bounce_low", ActionContext::worm, ActionKind::plain},
    {23, "bounce_high", ActionContext::worm, ActionKind::plain},
    {24, "weapon_group_0", ActionContext::worm, ActionKind::plain},
    {25, "weapon_group_1", ActionContext::worm, ActionKind::plain},
    {26, "weapon_group_2", ActionContext::worm, ActionKind::plain},
    {27, "weapon_group_3", ActionContext::worm, ActionKind::plain},
    {28, "weapon_group_4", ActionContext::worm, ActionKind::plain},
    {29, "weapon_group_5", ActionContext::worm, ActionKind::plain},
    {30, "weapon_group_6", ActionContext::worm, ActionKind::plain},
    {31, "weapon_group_7", ActionContext::worm, ActionKind::plain},
    {32, "weapon_group_8", ActionContext::worm, ActionKind::plain},
    {33, "weapon_group_9", ActionContext::worm, ActionKind::plain},
    {34, "weapon_group_10", ActionContext::worm, ActionKind::plain},
    {35, "weapon_group_11", ActionContext::worm, ActionKind::plain},
    {36, "weapon_group_12", ActionContext::worm, ActionKind::plain},
    {37, "direction_left", ActionContext::cursor, ActionKind::plain},
    {38, "direction_right", ActionContext::cursor, ActionKind::plain},
    {39, "shape_previous", ActionContext::cursor, ActionKind::plain},
    {40, "shape_next", ActionContext::cursor, ActionKind::plain},
    {41, "cursor_fast", ActionContext::cursor, ActionKind::plain},
    {42, "centre_camera", ActionContext::camera, ActionKind::plain},
    {43, "camera_lock", ActionContext::camera, ActionKind::latch},
    {44, "toggle_energy_bars", ActionContext::camera, ActionKind::plain},
    {45, "camera_scroll_lock", ActionContext::camera, ActionKind::lock},
    {46, "cycle_background", ActionContext::display, ActionKind::plain},
    {47, "cycle_worm_labels", ActionContext::display, ActionKind::plain},
    {48, "toggle_transparent_labels", ActionContext::display, ActionKind::plain},
    {49, "toggle_precise_clocks", ActionContext::display, ActionKind::plain},
    {50, "instant_replay", ActionContext::replay, ActionKind::plain},
    {51, "skip_replay", ActionContext::replay, ActionKind::plain},
    {52, "speed_modifier", ActionContext::replay, ActionKind::plain},
    {53, "frame_step", ActionContext::replay, ActionKind::plain},
    {54, "mark_frame", ActionContext::replay, ActionKind::plain},
    {55, "replay_speed_0", ActionContext::replay, ActionKind::plain},
    {56, "replay_speed_1", ActionContext::replay, ActionKind::plain},
    {57, "replay_speed_2", ActionContext::replay, ActionKind::plain},
    {58, "replay_speed_3", ActionContext::replay, ActionKind::plain},
    {59, "replay_speed_4", ActionContext::replay, ActionKind::plain},
    {60, "replay_speed_5", ActionContext::replay, ActionKind::plain},
    {61, "replay_speed_6", ActionContext::replay, ActionKind::plain},
    {62, "replay_speed_7", ActionContext::replay, ActionKind::plain},
    {63, "replay_speed_8", ActionContext::replay, ActionKind::plain},
    {64, "replay_speed_9", ActionContext::replay, ActionKind::plain},
    {65, "open_chat", ActionContext::global, ActionKind::plain},
    {66, "text_left", ActionContext::text, ActionKind::plain},
    {67, "text_right", ActionContext::text, ActionKind::plain},
    {68, "text_delete", ActionContext::text, ActionKind::plain},
    {69, "text_backspace", ActionContext::text, ActionKind::plain},
    {70, "text_home", ActionContext::text, ActionKind::plain},
    {71, "text_end", ActionContext::text, ActionKind::plain},
    {72, "text_paste", ActionContext::text, ActionKind::plain},
    {73, "text_word_left", ActionContext::text, ActionKind::plain},
    {74, "text_word_right", ActionContext::text, ActionKind::plain},
    {75, "text_delete_word", ActionContext::text, ActionKind::plain},
    {76, "text_backspace_word", ActionContext::text, ActionKind::plain},
    {77, "chat_history_open", ActionContext::text, ActionKind::plain},
    {78, "chat_history_close", ActionContext::text, ActionKind::plain},
    {79, "chat_more_lines", ActionContext::text, ActionKind::plain},
    {80, "chat_fewer_lines", ActionContext::text, ActionKind::plain},
    {81, "pause_menu", ActionContext::menu, ActionKind::plain},
    {82, "minimize", ActionContext::menu, ActionKind::once},
    {83, "unknown_wa_15", ActionContext::global, ActionKind::plain},
    {84, "unknown_wa_45", ActionContext::global, ActionKind::plain},
    {85, "unknown_wa_46", ActionContext::global, ActionKind::plain},
    {86, "unknown_wa_48", ActionContext::global, ActionKind::plain},
    {87, "unknown_wa_52", ActionContext::global, ActionKind::plain},
    {88, "chat_target_1", ActionContext::global, ActionKind::plain},
    {89, "chat_target_2", ActionContext::global, ActionKind::plain},
    {90, "chat_target_3", ActionContext::global, ActionKind::plain},
    {91, "chat_target_4", ActionContext::global, ActionKind::plain},
    {92, "chat_target_5", ActionContext::global, ActionKind::plain},
    {93, "chat_target_6", ActionContext::global, ActionKind::plain},
    {94, "chat_target_7", ActionContext::global, ActionKind::plain},
    {95, "chat_target_8", ActionContext::global, ActionKind::plain},
    {96, "chat_target_9", ActionContext::global, ActionKind::plain},
    {97, "chat_target_10", ActionContext::global, ActionKind::plain},
    {98, "chat_target_11", ActionContext::global, ActionKind::plain},
    {99, "chat_target_12", ActionContext::global, ActionKind::plain},
    {100, "chat_target_modifier", ActionContext::global, ActionKind::plain},
    {101, "close_chat", ActionContext::global, ActionKind::plain},
    {102, "pointer_primary", ActionContext::pointer, ActionKind::plain},
    {103, "pointer_secondary", ActionContext::pointer, ActionKind::plain},
    {104, "pointer_tertiary", ActionContext::pointer, ActionKind::plain},
    {105, "weapon_setting_next", ActionContext::worm, ActionKind::plain},
    {106, "bounce_toggle", ActionContext::worm, ActionKind::plain},
    {107, "menu_back", ActionContext::menu, ActionKind::plain},
    {108, "panel_left", ActionContext::panel, ActionKind::plain},
    {109, "panel_right", ActionContext::panel, ActionKind::plain},
    {110, "panel_up", ActionContext::panel, ActionKind::plain},
    {111, "panel_down", ActionContext::panel, ActionKind::plain},
    {112, "panel_pick", ActionContext::panel, ActionKind::plain},
    {113, "panel_close", ActionContext::panel, ActionKind::plain},
    {114, "zoom_in", ActionContext::camera, ActionKind::plain},
    {115, "zoom_out", ActionContext::camera, ActionKind::plain},
    {116, "move_view", ActionContext::camera, ActionKind::plain},
}};

// Compares each stored id with its place in the array. Leaving out the row of walk_right, for
// example, would put aim_up with id 6 at position 5, and the result would be false. Only the
// numbers are compared: two names exchanged between rows would still pass, so a name has to be
// checked against its enumerator by hand.
constexpr bool ids_match_positions() {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id != i) return false;
  }
  return true;
}
// Stops the build when a row is missing from the middle, repeated or out of order. row_of relies
// on this, since it takes the row at an action's number without looking at the id stored there.
static_assert(ids_match_positions());

// Pairs an action with unparsed text, which lets the whole table be a compile-time constant; the
// parsed lists are made at run time by make_defaults.
struct DefaultList {
  // Names its action outright, so unlike the rows above, these entries needn't follow the
  // numbering: direction_left (37) stands right after walk_left (4), next to the other action with
  // the same keys.
  Action action;
  // Commas separate the alternatives and plus signs join a key to its conditions. One key may
  // serve several actions, as Left does for walk_left, direction_left and shape_previous, and
  // nothing here looks for such overlaps. The four plain Delete shortcuts are told apart by their
  // conditions alone: together they name each pairing of Shift or NoShift with Alt or NoAlt once,
  // so changing one of them can make it collide with another.
  std::string_view text;
};

using enum Action;

// Each action's default list in binding text, in list order: the keyboard
// bindings first, then the gamepad and mouse ones. Actions not listed are
// unbound.
constexpr DefaultList default_lists[] = {
    {next_worm, "Tab, Gamepad.LeftShoulder"},
    {fire, "Space, Gamepad.South"},
    {jump, "Return, KpEnter, Gamepad.East"},
    {backflip, "Backspace, Gamepad.West"},
    {walk_left, "Left, Gamepad.DpadLeft, Gamepad.LeftX-"},
    {direction_left, "Left, Gamepad.DpadLeft, Gamepad.LeftX-"},
    {shape_previous, "Left, Gamepad.DpadLeft, Gamepad.LeftX-"},
    {walk_right, "Right, Gamepad.DpadRight, Gamepad.LeftX+"},
    {direction_right, "Right, Gamepad.DpadRight, Gamepad.LeftX+"},
    {shape_next, "Right, Gamepad.DpadRight, Gamepad.LeftX+"},
    {aim_up, "Up, Gamepad.LeftY-"},
    {aim_down, "Down, Gamepad.LeftY+"},
    {aim_hold, "Up, Down, Gamepad.LeftY-, Gamepad.LeftY+"},
    {lock_facing, "LeftShift, RightShift, Gamepad.LeftStick"},
    {position_lock, "T"},
    {unknown_wa_48, "T"},
    {weapon_setting_0, "Digit0"},
    {weapon_setting_1, "Digit1"},
    {weapon_setting_2, "Digit2"},
    {weapon_setting_3, "Digit3"},
    {weapon_setting_4, "Digit4"},
    {weapon_setting_5, "Digit5"},
    {weapon_setting_6, "Digit6"},
    {weapon_setting_7, "Digit7"},
    {weapon_setting_8, "Digit8"},
    {weapon_setting_9, "Digit9"},
    {weapon_setting_10, "Digit0"},
    {replay_speed_0, "Digit0"},
    {replay_speed_1, "Digit1"},
    {replay_speed_2, "Digit2"},
    {replay_speed_3, "Digit3"},
    {replay_speed_4, "Digit4"},
    {replay_speed_5, "Digit5"},
    {replay_speed_6, "Digit6"},
    {replay_speed_7, "Digit7"},
    {replay_speed_8, "Digit8"},
    {replay_speed_9, "Digit9"},
    {bounce_low, "Minus, KpMinus"},
    {bounce_high, "KpPlus, Equals"},
    {weapon_group_0, "Grave"},
    {weapon_group_1, "F1"},
    {weapon_group_2, "F2"},
    {weapon_group_3, "F3"},
    {weapon_group_4, "F4"},
    {weapon_group_5, "F5"},
    {weapon_group_6, "F6"},
    {weapon_group_7, "F7"},
    {weapon_group_8, "F8"},
    {weapon_group_9, "F9"},
    {weapon_group_10, "F10"},
    {weapon_group_11, "F11"},
    {weapon_group_12, "F12"},
    {chat_target_1, "F1"},
    {chat_target_2, "F2"},
    {chat_target_3, "F3"},
    {chat_target_4, "F4"},
    {chat_target_5, "F5"},
    {chat_target_6, "F6"},
    {chat_target_7, "F7"},
    {chat_target_8, "F8"},
    {chat_target_9, "F9"},
    {chat_target_10, "F10"},
    {chat_target_11, "F11"},
    {chat_target_12, "F12"},
    {cursor_fast, "LeftShift, RightShift"},
    {speed_modifier, "LeftShift, RightShift"},
    {centre_camera, "Home, Gamepad.RightStick"},
    {camera_lock, "Home"},
    {text_home, "Home"},
    {toggle_energy_bars, "Shift+NoAlt+Delete"},
    {camera_scroll_lock, "ScrollLock"},
    {cycle_background, "Insert"},
    {cycle_worm_labels, "NoShift+NoAlt+Delete"},
    {toggle_transparent_labels, "NoShift+Alt+Delete"},
    {toggle_precise_clocks, "Shift+Alt+Delete"},
    {instant_replay, "R, Gamepad.Back"},
    {skip_replay, "Space, Gamepad.South"},
    {frame_step, "S"},
    {mark_frame, "M"},
    {open_chat, "PageDown"},
    {close_chat, "PageUp"},
    {text_left, "NoCtrl+Left"},
    {text_right, "NoCtrl+Right"},
    {text_delete, "NoCtrl+Delete"},
    {text_backspace, "NoCtrl+Backspace"},
    {text_end, "End"},
    {text_paste, "Shift+NoCtrl+NoAlt+Insert, NoShift+Ctrl+NoAlt+V"},
    {text_word_left, "Ctrl+Left"},
    {text_word_right, "Ctrl+Right"},
    {text_delete_word, "Ctrl+Delete"},
    {text_backspace_word, "Ctrl+Backspace"},
    {chat_history_open, "Ctrl+PageDown"},
    {chat_history_close, "Ctrl+PageUp"},
    {chat_more_lines, "Ctrl+Down"},
    {chat_fewer_lines, "Ctrl+Up"},
    {pause_menu, "Escape, Gamepad.Start"},
    {minimize, "Shift+Escape"},
    {unknown_wa_15, "Space"},
    {unknown_wa_45, "LeftAlt, RightAlt"},
    {unknown_wa_46, "LeftAlt, RightAlt"},
    {unknown_wa_52, "LeftAlt, RightAlt"},
    {chat_target_modifier, "LeftCtrl, RightCtrl"},
    {pointer_primary, "Mouse.Left, Gamepad.RightShoulder"},
    {pointer_secondary, "Mouse.Right, Gamepad.North"},
    {pointer_tertiary, "Mouse.Middle"},
    {weapon_setting_next, "Gamepad.DpadUp"},
    {bounce_toggle, "Gamepad.DpadDown"},
    {menu_back, "Gamepad.East"},
    {panel_left, "Gamepad.DpadLeft, Gamepad.LeftX-"},
    {panel_right, "Gamepad.DpadRight, Gamepad.LeftX+"},
    {panel_up, "Gamepad.DpadUp, Gamepad.LeftY-"},
    {panel_down, "Gamepad.DpadDown, Gamepad.LeftY+"},
    {panel_pick, "Gamepad.South"},
    {panel_close, "Gamepad.East"},
    {zoom_in, "Gamepad.RightTrigger+"},
    {zoom_out, "Gamepad.LeftTrigger+"},
    {move_view, "Gamepad.RightX+"},
};

// Builds the complete set from an empty ActionBindings, one set_bindings call per table entry.
// Each action has a single entry holding all its alternatives, so a further default key belongs in
// that entry's text and not in a second entry for the same action.
ActionBindings make_defaults() {
  ActionBindings defaults;
  for (const auto& [action, text] : default_lists) {
    // Turns one entry's text into a list of bindings; jump, for example, has three alternatives in
    // its text: Return, KpEnter and Gamepad.East. The result is tested before use because a
    // misspelt key name is found only here, at run time, and not by the compiler.
    auto list = parse_bindings(text);
    // The texts above are fixed; one that doesn't read is a fault of this file.
    if (!list) std::abort();
    // The list isn't used again in this round, so it is handed over by move.
    defaults.set_bindings(action, std::move(*list));
  }
  return defaults;
}

// Takes the action's number as the array position, with no range check, so the value must be one
// of the real actions, below action_count. A number read from elsewhere and cast to Action has to
// be checked before it gets here. The static_assert ties ids to positions but not to the
// enumerators, so renumbering Action means reordering the rows in the same way.
const ActionRow& row_of(Action action) { return rows[static_cast<std::size_t>(action)]; }

}  // namespace

// Gives a view of the constant rows, not a copy. It stays valid for the whole run of the program,
// and the position of a row in it equals the row's id, so callers may index it by an action's
// number.
std::span<const ActionRow, action_count> action_table() { return rows; }

// The text belongs to the constant table, so the view may be kept for as long as the program runs.
// find_action turns the same text back into the action, which means that renaming a row also
// changes what find_action accepts.
std::string_view action_name(Action action) { return row_of(action).name; }
// Has row_of's precondition: the action must be a real one, since its number is used unchecked as
// an index.
ActionContext action_context(Action action) { return row_of(action).context; }
// All but three rows are plain: camera_lock is a latch, camera_scroll_lock a lock and minimize a
// once. Code that handles only the plain kind would therefore miss just these.
ActionKind action_kind(Action action) { return row_of(action).kind; }

// The inverse of action_name, by a linear search over the rows. The match is exact, including
// case: "fire" gives action 1, while "Fire", " fire" and an empty name give nullopt. An unknown
// name is an ordinary result that the caller has to handle, not an error reported here.
std::optional<Action> find_action(std::string_view name) {
  for (const auto& row : rows) {
    // The cast back relies on each enumerator having the number in its row: "menu_back" is found
    // with id 107 and becomes the action numbered 107. The first match is returned, so if two rows
    // shared a name, the later one could never be found.
    if (row.name == name) return static_cast<Action>(row.id);
  }
  return std::nullopt;
}

// Returns a copy, so a caller can change its own set, for instance by laying a player's choices
// over it, without altering what the next caller receives.
ActionBindings default_bindings() {
  // Built on the first call and then kept, so the texts are parsed once per run. The language
  // makes this initialisation happen once even if several threads arrive together. It also means
  // that an unreadable text aborts the program at the first call of this function, not at
  // start-up, so a test that calls it once covers the whole table.
  static const ActionBindings defaults = make_defaults();
  return defaults;
}

}  // namespace pvr::controls
