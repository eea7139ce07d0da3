/// @file pad_hints.h Whether the pages show gamepad hints in place of key
/// hints: the global class "pad", and which input events turn it on or off.
/// Main thread only.
#pragma once

#include <optional>
#include <string_view>

#include "controls/ui_input.h"
#include "rmlui/ui.h"
#include "sdl/events.h"

namespace pvr::app {

/// The global class every page reads to show gamepad hints.
inline constexpr std::string_view kPadClass = "pad";

/// Whether an input event means the player uses the gamepad: true for a
/// gamepad key; false for a key, a pointer button or a wheel; none (no
/// change) for typed text, pointer motion and the pointer leaving.
std::optional<bool> event_uses_pad(const controls::UiInput& event);
/// True when a gamepad was connected; none when one was removed.
std::optional<bool> pad_event_uses_pad(const sdl::events::GamepadConnection& event);
/// Sets the class "pad" on every open page (and those opened later) when
/// on, removes it when off.
void show_pad_hints(rmlui::UI& ui, bool on);

}  // namespace pvr::app
