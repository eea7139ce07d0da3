/// @file match_setup_actions_test.cpp Match setup's actions on the menu over
/// the real pages: team rows opened, stepped and removed with the focus
/// each asks for, the scheme's options stepped, and between rounds the
/// refused actions, the windows, the start and the way out by Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/match_setup/match_page.h"
#include "app/match_setup/saved_page.h"
#include "app/running/app_fixture.h"

namespace pvr::app {
namespace {

using pvr::sound::UiSound;

class MatchSetupActionsTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    use_real_pages();
    app = make(start());
    ASSERT_TRUE(app);
  }
  void TearDown() override { app.reset(); }
  rmlui::UI& ui() { return running_of(app).ui(); }

  std::optional<App> app;
};

assets::WgtTeam team_named(const std::string& name) {
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  std::copy(name.begin(), name.end(), team.name.begin());
  return team;
}

// A menu on Match setup whose roster holds the first `places` of five
// saved teams, added through Add a team.
MenuScreen match_setup_with(rmlui::UI& ui, const fs::path& base, std::size_t places) {
  auto made = MenuScreen::create(ui, base);
  EXPECT_TRUE(made) << made.error();
  MenuScreen menu = std::move(*made);
  SavedTeams saved;
  for (int i = 0; i < 5; ++i) saved.teams.push_back(team_named("Team " + std::to_string(i)));
  reset_order(saved.order, saved.teams.size());
  menu.take_saved_teams(saved, ui);
  menu.run_action("game:play", ui);
  for (std::size_t i = 0; i < places; ++i) {
    EXPECT_EQ(menu.run_action("match:add-team", ui), MenuCommand::list_saved_teams);
    menu.run_action("saved:" + std::to_string(i), ui);
    EXPECT_EQ(menu.focused_id(ui), "team-" + std::to_string(i));
  }
  EXPECT_EQ(menu.page(), MenuPage::match_setup);
  return menu;
}

TEST_F(MatchSetupActionsTest, TeamRowsOpenStepAndGoWithTheirFocus) {
  MenuScreen menu = match_setup_with(ui(), base.path(), 5);
  ASSERT_EQ(menu.match_setup().roster.places().size(), 5u);
  menu.take_sounds();
  LogCapture log;
  // Out of range, malformed and over-long rows do nothing.
  for (const char* nothing : {"team:5:open", "team::open", "team:x:open", "team:18446744073709551616:open"}) {
    menu.run_action(nothing, ui());
    EXPECT_FALSE(menu.match_setup().team_window.open) << nothing;
  }
  menu.run_action("team:03:open", ui());
  EXPECT_EQ(menu.match_setup().team_window, (TeamWindow{3, true}));
  EXPECT_EQ(menu.focused_id(ui()), "team-colour");
  menu.run_action("team:03:open", ui());
  EXPECT_FALSE(menu.match_setup().team_window.open);
  // Steps act only while the window is open.
  menu.run_action("team:colour:up", ui());
  EXPECT_EQ(menu.match_setup().roster.places()[3].colour, 3);
  menu.run_action("team:4:open", ui());
  menu.run_action("team:colour:down", ui());
  menu.run_action("team:worms:up", ui());
  menu.run_action("team:handicap:down", ui());
  const MatchPlace& stepped = menu.match_setup().roster.places()[4];
  EXPECT_EQ(stepped.colour, 3);
  EXPECT_EQ(stepped.worms, 4);
  EXPECT_EQ(stepped.handicap, -1);
  // Removing place 4 of 5 focuses the row that is now last.
  menu.run_action("team:remove", ui());
  EXPECT_EQ(menu.match_setup().roster.places().size(), 4u);
  EXPECT_FALSE(menu.match_setup().team_window.open);
  EXPECT_EQ(menu.focused_id(ui()), "team-3");
  // Removing a middle row focuses the row that took its place.
  menu.run_action("team:1:open", ui());
  menu.run_action("team:remove", ui());
  EXPECT_EQ(menu.focused_id(ui()), "team-1");
  EXPECT_EQ(menu.match_setup().roster.places()[1].id, 2);
  for (int left = 3; left > 0; --left) {
    menu.run_action("team:0:open", ui());
    menu.run_action("team:remove", ui());
  }
  EXPECT_TRUE(menu.match_setup().roster.places().empty());
  EXPECT_EQ(menu.focused_id(ui()), "add-team");
  EXPECT_TRUE(menu.take_sounds().empty());
  // Every asked focus took: the open row shows beside its window.
  EXPECT_EQ(log.text().find("warning"), std::string::npos) << log.text();
}

TEST_F(MatchSetupActionsTest, SchemeOptionsStepAndTheStartIsACommand) {
  MenuScreen menu = match_setup_with(ui(), base.path(), 1);
  const std::uint8_t before = menu.schemes().scheme.option_byte(assets::LobbyOption::wins);
  EXPECT_EQ(menu.run_action("scheme:wins:up", ui()), MenuCommand::none);
  EXPECT_NE(menu.schemes().scheme.option_byte(assets::LobbyOption::wins), before);
  EXPECT_TRUE(menu.schemes().scheme.changed());
  const assets::SchemeInUse stepped = menu.schemes().scheme;
  for (const char* nothing : {"scheme:wins:sideways", "scheme:wins", "scheme:size:up"}) {
    menu.run_action(nothing, ui());
    EXPECT_EQ(menu.schemes().scheme.block(), stepped.block()) << nothing;
  }
  EXPECT_EQ(menu.run_action("match:start", ui()), MenuCommand::start_match);
  EXPECT_EQ(menu.run_action("match:window:map", ui()), MenuCommand::none);
  EXPECT_EQ(menu.focused_id(ui()), "new-map");
  menu.run_action("match:window:teams", ui());
  EXPECT_EQ(menu.focused_id(ui()), "team-0");
}

// The menu made after a round opens Match setup with its teams window lit
// and its title line in the teams form, before any page event follows the
// start button's focus.
TEST_F(MatchSetupActionsTest, AfterARoundMatchSetupOpensOnItsTeamsWindow) {
  MenuStart start;
  start.match_setup = true;
  start.summary = RoundSummary{1, false, 0, 3, {1, 0}};
  auto made = MenuScreen::create(ui(), base.path(), std::move(start));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->focused_id(ui()), "start-match");
  for (const auto& [name, value] : match_title_fields(MatchSetupWindow::teams)) {
    const auto* shown = ui().model_value(kMatchSectionsModel, name);
    ASSERT_NE(shown, nullptr) << name;
    EXPECT_EQ(*shown, value) << name;
  }
}

TEST_F(MatchSetupActionsTest, BetweenRoundsTheSetupIsLockedAndEscapeLeadsOut) {
  MenuScreen menu = match_setup_with(ui(), base.path(), 2);
  menu.set_match_in_progress(RoundSummary{1, false, 0, 3, {1, 0}}, ui());
  ui().focus("menu", "start-match");
  menu.take_sounds();
  const MatchSetupState before = menu.match_setup();
  const assets::SchemeInUse before_scheme = menu.schemes().scheme;
  for (const char* locked : {"scheme:wins:up", "scheme:pick:up", "team:0:open", "team:remove", "scheme:save-as",
                             "map:new", "match:add-team", "match:rules", "match:weapons", "match:map-editor",
                             "match:map-library", "tab:replays"}) {
    EXPECT_EQ(menu.run_action(locked, ui()), MenuCommand::none) << locked;
    EXPECT_EQ(menu.take_sounds(), std::vector<UiSound>{UiSound::refused}) << locked;
    EXPECT_EQ(menu.page(), MenuPage::match_setup) << locked;
  }
  EXPECT_EQ(menu.schemes().scheme.block(), before_scheme.block());
  EXPECT_EQ(menu.match_setup().roster, before.roster);
  // The map window shows without taking the focus.
  menu.run_action("match:window:map", ui());
  EXPECT_EQ(menu.focused_id(ui()), "start-match");
  EXPECT_EQ(menu.run_action("match:start", ui()), MenuCommand::start_match);
  // The first Escape goes to "end-match" with the soft click, the second ends
  // the match.
  menu.key_action({0, MenuActionKind::back}, ui());
  EXPECT_EQ(menu.focused_id(ui()), "end-match");
  EXPECT_EQ(menu.take_sounds(), std::vector<UiSound>{UiSound::soft_click});
  menu.key_action({0, MenuActionKind::back}, ui());
  EXPECT_FALSE(menu.match_setup().standings.has_value());
  EXPECT_EQ(menu.page(), MenuPage::match_setup);
  EXPECT_EQ(menu.focused_id(ui()), "start-match");
  EXPECT_EQ(menu.take_sounds(), std::vector<UiSound>{UiSound::click});

  // Once the match is over its start is refused until "match:end".
  menu.set_match_in_progress(RoundSummary{3, true, 1, 2, {0, 2}}, ui());
  EXPECT_EQ(menu.run_action("match:start", ui()), MenuCommand::none);
  EXPECT_EQ(menu.take_sounds(), std::vector<UiSound>{UiSound::refused});
  menu.run_action("match:end", ui());
  EXPECT_FALSE(menu.match_setup().standings.has_value());
  EXPECT_EQ(menu.focused_id(ui()), "start-match");
  menu.run_action("team:0:open", ui());
  EXPECT_TRUE(menu.match_setup().team_window.open);
}

TEST_F(MatchSetupActionsTest, TheTeamsGoWithTheFolderOrAFileReadAgain) {
  MenuScreen menu = match_setup_with(ui(), base.path(), 2);
  menu.set_match_in_progress(RoundSummary{1, false, 0, 3, {1, 0}}, ui());
  menu.clear_teams(ui());
  EXPECT_TRUE(menu.match_setup().roster.places().empty());
  EXPECT_TRUE(menu.match_setup().saved.teams.empty());
  EXPECT_TRUE(menu.match_setup().standings.has_value());
  menu.forget_teams();
  EXPECT_FALSE(menu.match_setup().standings.has_value());
  // A saved team past the list adds nothing.
  EXPECT_EQ(menu.run_action("match:add-team", ui()), MenuCommand::list_saved_teams);
  menu.run_action("saved:0", ui());
  EXPECT_EQ(menu.page(), MenuPage::add_team);
  EXPECT_TRUE(menu.match_setup().roster.places().empty());
}

TEST_F(MatchSetupActionsTest, AddATeamFocusesNewTeamWhenEveryTeamIsPlaced) {
  MenuScreen menu = match_setup_with(ui(), base.path(), 5);
  EXPECT_EQ(menu.run_action("match:add-team", ui()), MenuCommand::list_saved_teams);
  menu.focus_saved_teams(ui());
  EXPECT_EQ(menu.focused_id(ui()), "new-team");
  // A team file that can't be edited makes no new team: the first team is lit.
  SavedTeams locked = menu.match_setup().saved;
  locked.can_edit = false;
  menu.take_saved_teams(locked, ui());
  menu.focus_saved_teams(ui());
  EXPECT_EQ(menu.focused_id(ui()), "saved-0");
}

}  // namespace
}  // namespace pvr::app
