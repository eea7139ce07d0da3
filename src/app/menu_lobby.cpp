/// @file menu_lobby.cpp The password countdown's seconds, the lobby actions'
/// texts and the lobby model's question and window fields.
#include "app/menu_lobby.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace pvr::app {

namespace {

constexpr std::string_view kAskRemove = "lobby:ask-remove:";

void set_field(rmlui::UI& ui, std::string_view field, rmlui::ModelValue value) {
  if (auto set = ui.set_model_value(kLobbyModel, field, std::move(value)); !set) {
    spdlog::warn("the lobby page can't show {}: {}", field, set.error());
  }
}

}  // namespace

std::optional<std::int64_t> password_seconds(const PasswordState& state) {
  if (!state.asked || !state.ms_left) return std::nullopt;
  // Rounded up without overflow: a time left near 2^64 stays positive.
  const std::uint64_t ms = *state.ms_left;
  return static_cast<std::int64_t>(ms / 1000 + (ms % 1000 != 0 ? 1 : 0));
}

std::optional<std::string> parse_ask_remove(std::string_view action) {
  if (!action.starts_with(kAskRemove)) return std::nullopt;
  return std::string(action.substr(kAskRemove.size()));
}


void set_leave_asked(rmlui::UI& ui, bool asked) { set_field(ui, "leave_asked", asked); }

void show_lobby_map_window(rmlui::UI& ui, bool open) { set_field(ui, "map_window", open); }

void show_lobby_remove_question(rmlui::UI& ui, const std::optional<std::string>& player) {
  set_field(ui, "remove_asked", player.has_value());
  set_field(ui, "remove_title", player ? fmt::format("Remove {} from the game?", *player) : std::string());
}

}  // namespace pvr::app
