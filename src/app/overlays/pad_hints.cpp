/// @file pad_hints.cpp The gamepad hints' class and the events that move it.
#include "app/overlays/pad_hints.h"

#include <type_traits>

namespace pvr::app {

// Sorts input events into gamepad use, keyboard or mouse use, and no sign either way, and switches
// the global class the pages read. Nothing here remembers the current hints: none as an answer
// leaves them as they are, and the caller passes a definite answer on to show_pad_hints.
std::optional<bool> event_uses_pad(const controls::UiInput& event) {
  return std::visit(
      [](const auto& input) -> std::optional<bool> {
        using Input = std::decay_t<decltype(input)>;
        namespace in = controls::ui_input;
        if constexpr (std::is_same_v<Input, in::Pad>) {
          return true;
        } else if constexpr (std::is_same_v<Input, in::Key> || std::is_same_v<Input, in::PointerButton> ||
                             std::is_same_v<Input, in::Wheel>) {
          return false;
        } else {
          // Names the remaining alternatives one by one, so a type added to the variant stops the
          // build here until its effect on the hints is decided.
          static_assert(std::is_same_v<Input, in::Text> || std::is_same_v<Input, in::PointerMove> ||
                        std::is_same_v<Input, in::PointerLeft>);
          return std::nullopt;
        }
      },
      event);
}

std::optional<bool> pad_event_uses_pad(const sdl::events::GamepadConnection& event) {
  if (event.connected) return true;
  return std::nullopt;
}

void show_pad_hints(rmlui::UI& ui, bool on) { ui.set_class(kPadClass, on); }

}  // namespace pvr::app
