/// @file settings.cpp The settings record's names and reset.
#include "startup/settings/settings.h"

#include <array>

namespace pvr::startup {
namespace {

// Gives the settings' enums their names and factors, and holds the field-keeping reset and the cut
// of the player name. Enum values index the tables directly, so entries must stay in the order of
// the enum's numbers.
constexpr std::array<std::string_view, 2> backend_names{"sdl", "cpu"};
constexpr std::array<std::string_view, 6> ui_scale_names{"automatic", "1x", "1.5x", "2x", "2.5x", "3x"};
// The 0.0 only fills automatic's slot; ui_scale_factor gives none for index 0.
constexpr std::array<double, 6> ui_scale_factors{0.0, 1.0, 1.5, 2.0, 2.5, 3.0};

}  // namespace

std::string_view backend_name(Backend backend) {
  const auto index = static_cast<std::size_t>(backend);
  // A value outside the enum gets the first name instead of reading past the table.
  return index < backend_names.size() ? backend_names[index] : backend_names[0];
}

std::string_view ui_scale_name(UiScale scale) {
  const auto index = static_cast<std::size_t>(scale);
  return index < ui_scale_names.size() ? ui_scale_names[index] : ui_scale_names[0];
}

std::optional<double> ui_scale_factor(UiScale scale) {
  const auto index = static_cast<std::size_t>(scale);
  if (index == 0 || index >= ui_scale_factors.size()) return std::nullopt;
  return ui_scale_factors[index];
}

Settings Settings::reset() const {
  // A new field goes back to its default on reset unless it is copied here too.
  Settings fresh;
  fresh.width = width;
  fresh.height = height;
  fresh.maximized = maximized;
  fresh.screen = screen;
  fresh.game_folder = game_folder;
  fresh.player_name = player_name;
  fresh.wormnat2 = wormnat2;
  return fresh;
}

std::string cut_player_name(std::string_view name) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Every byte that isn't a continuation byte (10xxxxxx) begins a code point.
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++points > max_player_name) {
      return std::string(name.substr(0, i));
    }
  }
  return std::string(name);
}

}  // namespace pvr::startup
