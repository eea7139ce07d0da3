/// @file team_fixtures.h Team records for the Match setup and teams pages'
/// tests: a named human or computer team with its statistics.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/teams/team_file.h"
#include "rmlui/models.h"

namespace pvr::test {

/// A cleared team record with the name (cut at 17 bytes); a computer team
/// has level 1.
inline assets::WgtTeam named_team(std::string_view name, bool computer = false) {
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  std::copy_n(name.begin(), std::min(name.size(), team.name.size()), team.name.begin());
  team.computer_level = computer ? 1 : 0;
  return team;
}

/// The text, flag or rows of a field of a model's fields or of a row.
inline std::string text_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::string>(fields.find(name)->second);
}
inline bool flag_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<bool>(fields.find(name)->second);
}
inline const std::vector<rmlui::ModelRow>& rows_of(const rmlui::ModelContents& fields, std::string_view name) {
  return std::get<std::vector<rmlui::ModelRow>>(fields.find(name)->second);
}
inline std::string text_of(const rmlui::ModelRow& row, std::string_view name) {
  return std::get<std::string>(row.find(name)->second);
}

}  // namespace pvr::test
