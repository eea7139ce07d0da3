/// @file input_context.cpp The pointer buttons, the notices, the rules read
/// from the state, the panel context rule and the chat line's set-up.
#include "controls/match_input/input_context.h"

#include <algorithm>
#include <utility>

namespace pvr::controls {

// The visitor receives each alternative by const reference, so the type is decayed before its
// static kind is read; every alternative of UiAction therefore has to declare one.
std::uint8_t ui_kind(const UiAction& action) {
  return std::visit([](const auto& alternative) { return std::decay_t<decltype(alternative)>::kind; }, action);
}

bool on_top(const ClaimList& list, std::int32_t claim) { return claim != -1 && list.rank(claim) == 0; }

// The position i ties three things together: the mouse button index, the action in the array and
// bit i of the masks that held returns. Bindings that repeat an input already listed are dropped.
void PointerButtons::build(const KeyTable& keys, bool bound_only) {
  static constexpr std::array<Action, 3> actions{Action::pointer_primary, Action::pointer_secondary,
                                                  Action::pointer_tertiary};
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    std::vector<InputCode>& list = lists_[i];
    list.clear();
    if (!bound_only) list.push_back({DeviceKind::mouse_button, static_cast<std::uint8_t>(i)});
    for (const Binding& binding : keys.bindings(actions[i])) {
      if (std::ranges::find(list, binding.code) == list.end()) list.push_back(binding.code);
    }
  }
}

// Works on raw slots and ignores press tags, so a button still counts here after an action has
// taken its press through the key table.
std::uint32_t PointerButtons::held(const KeyState& keys) const {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    for (const InputCode code : lists_[i]) {
      const std::size_t slot = raw_slot(code);
      // A click released before this frame counts as held in it.
      if (slot != no_slot && (keys.raw_down[slot] || keys.raw_tapped[slot])) {
        bits |= 1u << i;
        break;
      }
    }
  }
  return bits;
}

// A button is reported only while its armed_ bit is set. After consume with mask 1 while primary
// is held, bit 0 is clear and reads leave primary out; the first read that finds it up sets the
// bit again, and the next press counts.
PointerButtons::Reading PointerButtons::read(const KeyState& keys) {
  const std::uint32_t now = held(keys);
  const Reading reading{keys.motion.dx, keys.motion.dy, now & armed_ & 7u};
  armed_ |= ~now;
  return reading;
}

// Masking with held leaves buttons that are up armed, so their next press is not lost.
void PointerButtons::consume(const KeyState& keys, std::uint32_t mask) { armed_ &= ~(mask & held(keys)); }

// Only the view is stored, so the text must outlive the list; string literals do.
void NoticeList::add(std::string_view text) {
  current_.push_back(text);
  if (std::ranges::find(fresh_, text) == fresh_.end() && std::ranges::find(taken_, text) == taken_.end()) {
    fresh_.push_back(text);
  }
}

std::vector<std::string_view> NoticeList::take_fresh() {
  // Recorded as taken before the list is emptied, so add does not queue the same text again.
  taken_.insert(taken_.end(), fresh_.begin(), fresh_.end());
  return std::exchange(fresh_, {});
}

InputRules input_rules(const sim::MatchState& state, const InputSwitches& switches) {
  const sim::MatchSettings& settings = state.settings;
  return {
      .logic = settings.logic_version(),
      .viewer = settings.own_player(),
      .all_rows = switches.all_rows,
      .keys_on = switches.keys_on,
      .held_keys_rule = switches.held_keys_rule,
      .jump_after_place_rule = settings.rope_refire() != 0,
      .aim_lock_rule = switches.aim_lock_rule,
      .wide_settings = settings.long_fuses() != 0,
      .settings_level = settings.game_level(),
      .worm_select_on = state.frame_block.worm_select != 0,
      .delay_rule = state.teams.delay_gate != 0,
      .jump_out_rule = switches.jump_out_rule,
      .replay_running = state.status.sync_replaying != 0,
      .bounded = state.land.border != 0,
      .left_bound = state.land.left_limit,
      .right_bound = state.land.right_limit,
      .water_level = state.frame_block.water_level,
  };
}

// Safe to repeat each frame: push_context drops the old entry first, so the list does not grow
// while the panel stays open.
void apply_panel_context(KeyTable& table, bool exclusive, bool panel_open) {
  if (!exclusive) return;
  if (panel_open) {
    table.push_context(ActionContext::panel, context_shadows);
  } else {
    table.remove_context(ActionContext::panel);
  }
}

std::array<std::int32_t, 24> chat_target_table(const ChatDescription& description) {
  std::array<std::int32_t, 24> table{};
  table.fill(-1);
  if (description.by_player) {
    std::size_t i = 0;
    for (std::size_t j = 0; j < description.players.size(); ++j) {
      if (static_cast<std::int32_t>(j) == description.own_player) continue;
      // The running index stays inside the table: a list past 24 players
      // names no more targets.
      if (i >= table.size()) break;
      // The reverse entry, from player to target position. With four players and own player 1,
      // entries 0 to 2 become 0, 2, 3 and entries 12, 14, 15 become 0, 1, 2, while 13 stays -1.
      if (12 + j < table.size()) table[12 + j] = static_cast<std::int32_t>(i);
      table[i] = static_cast<std::int32_t>(j);
      ++i;
    }
  }
  // Runs last, so explicit targets overwrite whatever the player pass left from entry 8 on.
  for (std::size_t k = 0; k < description.targets.size() && 8 + k < table.size(); ++k) {
    table[8 + k] = description.targets[k];
  }
  return table;
}

ChatSetUp chat_set_up(const ChatSettings& settings, const ChatDescription& description, std::int32_t screen_height) {
  const std::array<std::int32_t, 24> table = chat_target_table(description);
  ChatSetUp set_up;
  std::copy_n(table.begin(), set_up.targets.size(), set_up.targets.begin());
  std::int32_t listed = 0;
  for (std::size_t k = 8; k < table.size() && table[k] >= 0; ++k) ++listed;
  // Three players and two explicit targets without by_player give 3 + 2 - 1 = 4; the floor of 1
  // covers an empty description.
  const std::int32_t m = std::max(static_cast<std::int32_t>(description.players.size()) + listed - 1, 1);
  set_up.min_lines = m;
  // clamp(v, m, 32), kept defined should m pass 32.
  const auto lines = [m](std::int32_t v) { return std::min(std::max(v, m), 32); };
  set_up.open_lines = settings.open_lines == 0 ? (screen_height < 600 ? 7 : 10) : lines(settings.open_lines);
  set_up.history_lines = settings.history_lines == -1 ? 7 : lines(settings.history_lines);
  // The open line is never shorter than the history: 7 open lines with 20 of history become 20.
  set_up.open_lines = std::max(set_up.open_lines, set_up.history_lines);
  set_up.history_open = settings.history_open != 0;
  set_up.colour_mask = description.colour_mask;
  const std::size_t count = std::min<std::size_t>(description.players.size(), 13);
  // Each name is copied into an owned string, so the result does not depend on the description's
  // views.
  for (std::size_t j = 0; j < count; ++j) set_up.players.emplace_back(description.players[j]);
  return set_up;
}

}  // namespace pvr::controls
