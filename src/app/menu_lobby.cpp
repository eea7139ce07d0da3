/// @file menu_lobby.cpp The password countdown's seconds and the focus that
/// follows the player's own team place.
#include "app/menu_lobby.h"

#include <algorithm>

namespace pvr::app {

std::optional<std::int64_t> password_seconds(const PasswordState& state) {
  if (!state.asked || !state.ms_left) return std::nullopt;
  // Rounded up without overflow: a time left near 2^64 stays positive.
  const std::uint64_t ms = *state.ms_left;
  return static_cast<std::int64_t>(ms / 1000 + (ms % 1000 != 0 ? 1 : 0));
}

std::optional<std::string> own_place_focus(std::string_view focused, const std::vector<LobbyTeamRow>& before,
                                           const std::vector<LobbyTeamRow>& after, std::string_view own_team) {
  // The place that adds a team follows the teams placed, in the last place
  // once they fill the six.
  const auto add_place = [](const std::vector<LobbyTeamRow>& rows) {
    return team_row_id(std::min<std::uint64_t>(rows.size(), kTeamPlaces - 1));
  };
  const auto place_of = [&](auto matches) -> std::optional<std::string> {
    const auto found = std::ranges::find_if(after, matches);
    if (found == after.end()) return std::nullopt;
    return team_row_id(static_cast<std::uint64_t>(found - after.begin()));
  };
  std::optional<std::string> to;
  if (focused == add_place(before)) {
    if (!own_team.empty()) to = place_of([&](const LobbyTeamRow& row) { return row.team_name == own_team; });
    if (!to) to = add_place(after);
  } else {
    for (std::size_t i = 0; i < before.size() && !to; ++i) {
      if (focused != team_row_id(i)) continue;
      const std::uint64_t number = before[i].team_number;
      to = place_of([&](const LobbyTeamRow& row) { return row.team_number == number; });
      if (!to) to = add_place(after);
    }
  }
  if (!to || *to == focused) return std::nullopt;
  return to;
}

}  // namespace pvr::app
