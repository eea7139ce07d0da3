/// @file menu_lobby.cpp The password countdown's seconds.
#include "app/menu_lobby.h"

namespace pvr::app {

std::optional<std::int64_t> password_seconds(const PasswordState& state) {
  if (!state.asked || !state.ms_left) return std::nullopt;
  // Rounded up without overflow: a time left near 2^64 stays positive.
  const std::uint64_t ms = *state.ms_left;
  return static_cast<std::int64_t>(ms / 1000 + (ms % 1000 != 0 ? 1 : 0));
}

}  // namespace pvr::app
