/// @file key_table.h A match's bindings with their live rules: which actions
/// are active now, contexts that shadow the inputs of those below them, and
/// presses that the first asker takes. Main thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "controls/actions.h"
#include "controls/key_state.h"

namespace pvr::controls {

/// An entry of the context list; later entries stand above earlier ones.
struct ContextEntry {
  ActionContext context = ActionContext::global;
  /// 0 lets inputs pass to the contexts below; 3 shadows, for every context
  /// below, each input one of this context's actions is bound to.
  std::uint8_t mode = 0;
  friend bool operator==(const ContextEntry&, const ContextEntry&) = default;
};

inline constexpr std::uint8_t context_passes = 0;
inline constexpr std::uint8_t context_shadows = 3;

/// The ten contexts in ascending order, each letting inputs pass.
std::vector<ContextEntry> default_contexts();

/// Takes the press of an input no action is bound to ask for (the match
/// menu's own keys), as a pressed question takes it: once per press, a
/// press released before the question answering once.
bool take_press(KeyState& keys, InputCode code);

class KeyTable {
 public:
  KeyTable(ActionBindings bindings, std::vector<ContextEntry> contexts)
      : bindings_(std::move(bindings)), contexts_(std::move(contexts)) {}

  /// Whether the action is active for the press tag; a tag other than held
  /// and taken takes the press of the binding that answers. False for an
  /// action number of 117 or above.
  bool is_active(KeyState& keys, Action action, PressTag tag);

  /// Removes every entry of the context, then puts it on top.
  void push_context(ActionContext context, std::uint8_t mode);
  void remove_context(ActionContext context);
  std::span<const ContextEntry> contexts() const { return contexts_; }

  std::span<const Binding> bindings(Action action) const { return bindings_.bindings(action); }

 private:
  bool reachable(ActionContext context, InputCode code) const;
  bool matches(const KeyState& keys, Action action, const Binding& binding) const;

  ActionBindings bindings_;
  std::vector<ContextEntry> contexts_;
  std::bitset<action_count> latched_;
};

}  // namespace pvr::controls
