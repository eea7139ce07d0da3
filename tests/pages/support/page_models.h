/// @file page_models.h Stand-ins for the data models the application adds
/// at start-up, one table of every model the page documents read, each with
/// the fields the page models name and fixed values (a match with teams, a
/// list of replays), and the in-memory pictures the program registers. The
/// pages' lint, pictures and benchmark load the documents with them; a model
/// moves to the application's own add function once that exists.
#pragma once

#include <string>
#include <vector>

#include <optional>

#include "app/menu_places/menu_place.h"
#include "rmlui/models.h"
#include "rmlui/ui.h"

namespace pvr::test {

struct StandInModel {
  std::string name;
  rmlui::ModelContents contents;
};

/// Every model, in the order the application adds them.
const std::vector<StandInModel>& stand_in_models();

/// Adds every stand-in model; the first failure's text, else empty.
std::string add_stand_in_models(rmlui::UI& ui);

/// The stand-in models as full as a player's can be: 6 teams in the match,
/// 60 saved maps, 300 recordings, 100 chat lines of 500 characters, 20
/// games in 256 rooms, with the longest texts peers may send.
const std::vector<StandInModel>& crowded_models();
/// Sets every field of the crowded models on the models already added; the
/// first failure's text, else empty.
std::string show_crowded_models(rmlui::UI& ui);

/// The title line's model "sections" as the page shows it: the five
/// settings sections, Match setup's windows, the scheme pages' groups, or
/// no rows.
rmlui::ModelContents sections_for(std::optional<app::MenuPage> page);

/// The global classes the application sets for these models on the page:
/// "staged" on the game page (a stage is shown), "replays-listed",
/// "lobby-players".
std::vector<std::string> classes_for(std::optional<app::MenuPage> page);

/// Registers the pictures the program makes for the pages ("match-map",
/// "replay-map", "team-weapon", "team-grave" and the 58 weapon icons), drawn
/// as simple fixed shapes; the first failure's text, else empty.
std::string add_stand_in_pictures(rmlui::UI& ui);

}  // namespace pvr::test
