/// @file key_table.cpp Asking whether an action is active, and the context
/// list.
#include "controls/key_table.h"

#include <algorithm>

namespace pvr::controls {
namespace {

constexpr InputCode left_ctrl{DeviceKind::key, 224};
constexpr InputCode left_shift{DeviceKind::key, 225};
constexpr InputCode left_alt{DeviceKind::key, 226};

bool held(const KeyState& keys, InputCode code) { return keys.slots[shared_slot(code)].held; }

bool condition_holds(ModifierState condition, bool down) {
  switch (condition) {
    case ModifierState::up: return !down;
    case ModifierState::down: return down;
    default: return true;
  }
}

// Takes the press of the code's shared slot for the tag. Tags belong to
// slots: every binding on the slot sees the press taken.
bool take(KeyState& keys, InputCode code, PressTag tag) {
  const std::size_t slot_index = shared_slot(code);
  if (slot_index == no_slot) return false;
  KeyState::Slot& slot = keys.slots[slot_index];
  if (tag == PressTag::taken) return slot.tag != 0;
  if (slot.tag != 0) return false;
  if (slot.held) {
    slot.tag = static_cast<std::uint8_t>(tag);
    return true;
  }
  // A press already released answers the first question that takes presses.
  if (tag == PressTag::held || !keys.tapped[slot_index]) return false;
  keys.tapped[slot_index] = false;
  return true;
}

// The input is forgotten until its next down event; for a key, so is every
// key that shares its slot (using up left Shift forgets right Shift too).
void use_up(KeyState& keys, InputCode code) {
  const std::size_t slot_index = shared_slot(code);
  if (slot_index == no_slot) return;
  keys.slots[slot_index] = {};
  keys.tapped[slot_index] = false;
  if (code.kind != DeviceKind::key) return;
  for (std::size_t s = 0; s < keys.scancodes.size(); ++s) {
    if (shared_slot({DeviceKind::key, static_cast<std::uint8_t>(s)}) == slot_index) keys.scancodes[s] = false;
  }
}

}  // namespace

bool take_press(KeyState& keys, InputCode code) { return take(keys, code, PressTag::pressed); }

std::vector<ContextEntry> default_contexts() {
  std::vector<ContextEntry> contexts;
  for (std::uint8_t c = 0; c <= static_cast<std::uint8_t>(ActionContext::pointer); ++c) {
    contexts.push_back({static_cast<ActionContext>(c), context_passes});
  }
  return contexts;
}

void KeyTable::push_context(ActionContext context, std::uint8_t mode) {
  remove_context(context);
  contexts_.push_back({context, mode});
}

void KeyTable::remove_context(ActionContext context) {
  std::erase_if(contexts_, [context](const ContextEntry& entry) { return entry.context == context; });
}

bool KeyTable::reachable(ActionContext context, InputCode code) const {
  // The context's top entry, and every entry above it.
  const auto own = std::find_if(contexts_.rbegin(), contexts_.rend(),
                                [context](const ContextEntry& entry) { return entry.context == context; });
  if (own == contexts_.rend()) return false;
  const std::size_t slot = shared_slot(code);
  for (auto above = contexts_.rbegin(); above != own; ++above) {
    if (above->mode != context_shadows) continue;
    for (const ActionRow& row : action_table()) {
      if (row.context != above->context) continue;
      for (const Binding& binding : bindings_.bindings(static_cast<Action>(row.id))) {
        if (shared_slot(binding.code) == slot) return false;
      }
    }
  }
  return true;
}

bool KeyTable::matches(const KeyState& keys, Action action, const Binding& binding) const {
  return reachable(action_context(action), binding.code) && condition_holds(binding.shift, held(keys, left_shift)) &&
         condition_holds(binding.ctrl, held(keys, left_ctrl)) && condition_holds(binding.alt, held(keys, left_alt));
}

bool KeyTable::is_active(KeyState& keys, Action action, PressTag tag) {
  const auto number = static_cast<std::size_t>(action);
  if (number >= action_count) return false;
  const std::span<const Binding> list = bindings_.bindings(action);
  const auto first_answers = [&] {
    return !list.empty() && matches(keys, action, list[0]) && take(keys, list[0].code, tag);
  };
  switch (action_kind(action)) {
    case ActionKind::plain:
      return std::ranges::any_of(
          list, [&](const Binding& binding) { return matches(keys, action, binding) && take(keys, binding.code, tag); });
    case ActionKind::latch:
      if (!first_answers()) return latched_[number];
      // Ctrl with the input keeps the action on after its release.
      if (held(keys, left_ctrl)) {
        // A press already released has no slot left to keep.
        KeyState::Slot& slot = keys.slots[shared_slot(list[0].code)];
        if (slot.held) slot.tag = static_cast<std::uint8_t>(PressTag::pressed);
        latched_[number] = true;
      } else {
        latched_[number] = false;
      }
      return true;
    case ActionKind::once:
      if (!first_answers()) return false;
      use_up(keys, list[0].code);
      if (list[0].shift == ModifierState::down) use_up(keys, left_shift);
      if (list[0].ctrl == ModifierState::down) use_up(keys, left_ctrl);
      if (list[0].alt == ModifierState::down) use_up(keys, left_alt);
      return true;
    case ActionKind::lock:
      if (list.empty() || list[0].code.kind != DeviceKind::key) return false;
      return reachable(action_context(action), list[0].code) && keys.lock_on(list[0].code.index);
  }
  return false;
}

}  // namespace pvr::controls
