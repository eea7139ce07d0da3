/// @file fuzz_team_rows.cpp Team files from outside shown on the teams pages
/// and on Match setup: every row with its names, statistics and points, and
/// the roster's rows with standings, whatever the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/match_setup/match_page.h"
#include "app/match_setup/saved_page.h"
#include "assets/teams/team_file.h"
#include "support/fuzz_seeds.h"
#include "support/team_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
  const auto parsed = pvr::assets::parse_team_file(bytes);
  if (!parsed) return 0;
  const auto& teams = parsed->data.teams;
  std::vector<std::uint8_t> order;
  pvr::app::reset_order(order, teams.size());
  pvr::app::MatchRoster roster;
  for (std::size_t i = 0; i < teams.size(); ++i) roster.add(teams[i], pvr::app::order_at(order, i));
  const auto fields = pvr::app::saved_fields(teams, roster, "", true, order);
  const auto& rows = std::get<std::vector<pvr::rmlui::ModelRow>>(fields.at("rows"));
  if (rows.size() > teams.size()) std::abort();
  // A full roster leaves no row an action.
  for (const auto& row : rows) {
    if (roster.full() && !std::get<std::string>(row.at("action")).empty()) std::abort();
  }
  pvr::app::TeamWindow window{0, true};
  pvr::app::RoundSummary standings{1, false, 0, 3, {1, 2, 3}};
  (void)pvr::app::match_team_fields(roster, window, standings);
  (void)pvr::app::match_start_fields(standings, roster);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  using pvr::test::team_record;
  const auto file = pvr::test::team_file(
      {.records = {team_record({.name = "Alpha", .statistics = {1, 2147483647, 3, -4, 5}, .seed = 1}),
                   team_record({.name = "Bravo", .grave = 0x81, .seed = 2})}});
  pvr::test::add_seed(seeds, file);
}
