/// @file bench_match_setup.cpp Match setup's refresh after a team step (the
/// team fields built and set, the page updated and drawn headless) and Add
/// a team's rows for a file of 32 teams, each side by side with the toolkit
/// binding the same fields, built beforehand, directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/match_setup/match_page.h"
#include "app/match_setup/saved_page.h"
#include "pages/support/page_kit.h"
#include "ratio.h"

namespace {

using namespace pvr;

// Makes a team with distinct names for the fields to show. The name is cut at 16 bytes, and a
// shorter one leaves the rest of its field as clear_wgt_team set it. The worms become "Worm 1" to
// "Worm 8", copied without a length check, so a longer pattern must still fit a worm's name.
assets::WgtTeam team_named(const std::string& name) {
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), team.name.begin());
  for (std::size_t w = 0; w < 8; ++w) {
    const std::string worm = fmt::format("Worm {}", w + 1);
    std::copy(worm.begin(), worm.end(), team.worm_names[w].begin());
  }
  team.statistics[assets::kWon].first = 7;
  team.statistics[assets::kKills].first = 21;
  return team;
}

// Writes every field one by one, whether or not its value changed, with no building of fields in
// between. That makes it the baseline for the page's own refresh.
void set_directly(rmlui::UI& ui, std::string_view model, const rmlui::ModelContents& fields) {
  for (const auto& [name, value] : fields) benchmark::DoNotOptimize(ui.set_model_value(model, name, value));
}

void BM_MatchTeamStepVsDirectBinding(benchmark::State& state) {
  test::PageKit kit;
  // The documents are looked up by the page's enum value, so their order must follow MenuPage.
  const auto document = test::page_documents()[static_cast<std::size_t>(app::MenuPage::match_setup)];
  if (!kit.error().empty() || !kit.load(document)) {
    state.SkipWithError("the interface doesn't start");
    return;
  }
  app::MatchRoster roster;
  for (std::uint8_t i = 0; i < 6; ++i) roster.add(team_named(fmt::format("Team {}", i)), i);
  const app::TeamWindow open{2, true};
  bool down = false;
  // Flipping down after each step turns the next one the other way, so the roster keeps changing
  // and no refresh repeats the one before.
  const auto ours = [&] {
    roster.step_colour(2, down);
    down = !down;
    app::show_match_teams(kit.ui(), roster, open, std::nullopt);
    kit.headless().frame();
  };
  // The same two states of the fields, made beforehand.
  app::MatchRoster other = roster;
  // The copy was taken before ours first ran, so this is the same step that its first call makes.
  other.step_colour(2, false);
  app::TeamWindow window = open;
  // Built once, outside the compared work, so the direct side pays only for setting the fields and
  // drawing.
  const std::array<rmlui::ModelContents, 2> states = {app::match_team_fields(roster, window, std::nullopt),
                                                      app::match_team_fields(other, window, std::nullopt)};
  std::size_t turn = 0;
  const auto direct = [&] {
    set_directly(kit.ui(), app::kMatchSetupModel, states[turn++ % 2]);
    kit.headless().frame();
  };
  bench::Ratio ratio;
  for (auto _ : state) ratio = bench::interleaved_ratio(ours, direct, 21, 20);
  bench::report(state, "vs_direct", ratio);
}
// One iteration holds the whole comparison, so the time printed covers both sides together; the
// result to read is vs_direct.
BENCHMARK(BM_MatchTeamStepVsDirectBinding)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AddTeamRowsOf32VsDirectBinding(benchmark::State& state) {
  test::PageKit kit;
  const auto document = test::page_documents()[static_cast<std::size_t>(app::MenuPage::add_team)];
  if (!kit.error().empty() || !kit.load(document)) {
    state.SkipWithError("the interface doesn't start");
    return;
  }
  std::vector<assets::WgtTeam> teams;
  for (int i = 0; i < 32; ++i) teams.push_back(team_named(fmt::format("Team {}", i)));
  std::vector<std::uint8_t> order;
  app::reset_order(order, teams.size());
  // The roster changes between showings, so every showing changes rows.
  std::array<app::MatchRoster, 2> rosters;
  // The two rosters differ only in this: the first stays empty and the second holds team 0.
  rosters[1].add(teams[0], 0);
  std::size_t turn = 0;
  const auto ours = [&] {
    app::show_add_team_rows(kit.ui(), teams, rosters[turn++ % 2], "", true, order);
    kit.headless().frame();
  };
  const std::array<rmlui::ModelContents, 2> states = {app::saved_fields(teams, rosters[0], "", true, order),
                                                      app::saved_fields(teams, rosters[1], "", true, order)};
  // Each side counts its own turns, so both alternate 0, 1, 0, 1 however their calls are
  // interleaved.
  std::size_t direct_turn = 0;
  const auto direct = [&] {
    set_directly(kit.ui(), app::kSavedModel, states[direct_turn++ % 2]);
    kit.headless().frame();
  };
  bench::Ratio ratio;
  for (auto _ : state) ratio = bench::interleaved_ratio(ours, direct, 21, 20);
  bench::report(state, "vs_direct", ratio);
}
BENCHMARK(BM_AddTeamRowsOf32VsDirectBinding)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
