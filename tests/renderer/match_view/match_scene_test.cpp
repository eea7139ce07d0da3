/// @file match_scene_test.cpp Team visibility, what the scene keeps of
/// events until the next step or frame, and the frame build's parts.
#include "renderer/match_view/match_scene.h"

#include <gtest/gtest.h>

#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {
namespace {

using T = VisibilityInput::Team;

/// This machine is player 0.
void expect_visibility(const char* what, std::vector<T> teams, bool hidden, bool open, std::int32_t logic,
                       const std::array<std::uint8_t, 7>& visible, const std::vector<std::int32_t>& alliances) {
  VisibilityInput input;
  // Team i of the input answers in element i + 1 of the visible array; element 0 stays 0 in all
  // the cases below.
  input.teams = std::move(teams);
  input.hidden_teams = hidden;
  input.open_view = open;
  input.logic_version = logic;
  const TeamVisibility v = make_team_visibility(input);
  EXPECT_EQ(v.visible, visible) << what;
  EXPECT_EQ(v.alliances, alliances) << what;
}

// Each T holds the team's player and then its alliance, and a player of -1 means that nobody plays
// the team. The alliance list is filled only when teams are hidden and the view is not open.
TEST(TeamVisibility, FollowsTheHiddenTeamsRules) {
  expect_visibility("nothing hidden", {T{0, 0}, T{1, 1}, T{-1, 2}}, false, false, 200, {0, 1, 1, 0, 0, 0, 0}, {});
  expect_visibility("open view shows teams without a player", {T{0, 0}, T{-1, 2}}, false, true, 200,
                    {0, 1, 1, 0, 0, 0, 0}, {});
  // Player 0 is in alliance 0, so teams 1 and 3 show, while the two teams of player 1, in
  // alliances 1 and 3, stay hidden.
  expect_visibility("hidden: only this machine's alliances", {T{0, 0}, T{1, 1}, T{2, 0}, T{1, 3}}, true, false, 200,
                    {0, 1, 0, 1, 0, 0, 0}, {16});
  // Player 1's second team shares alliance 0 with this machine. Under the older rule that also
  // brings in the same player's first team, which is in alliance 1.
  expect_visibility("hidden below 131: a player's whole mask counts", {T{0, 0}, T{1, 1}, T{1, 0}}, true, false, 130,
                    {0, 1, 1, 1, 0, 0, 0}, {16});
  expect_visibility("hidden with open view", {T{0, 0}, T{1, 1}}, true, true, 200, {0, 1, 1, 0, 0, 0, 0}, {});
  // Player 0 has teams in alliances 0 and 9, so the teams of both are visible. Alliance 0 has
  // three teams but gives one entry, and alliance 9 gives none.
  expect_visibility("each alliance listed once, never above 7", {T{0, 0}, T{0, 9}, T{3, 9}, T{4, 0}, T{5, 0}}, true,
                    false, 200, {0, 1, 1, 1, 1, 1, 0}, {16});
}

// The Manager at the root matters: for a state without one, the frame build asks its drawers for
// nothing.
sim::MatchState state_with_manager() {
  sim::MatchState state;
  state.objects.add_root(sim::Manager{});
  return state;
}

// Details 2 and 3 are the two sides of the limit; at 2 the event is dropped as it is heard.
TEST(MatchScene, ExplosionsAreKeptForTheWeatherFromDetailThreeOnly) {
  for (const std::int32_t detail : {2, 3}) {
    MatchScene scene({.detail = detail});
    scene.hear(sim::events::ExplosionShown{});
    EXPECT_EQ(scene.explosion_hits(), detail >= 3 ? 1u : 0u);
  }
}

// Both events wait in the scene until update, which lets the later one win. The test feeds the
// same pair in both orders to show that the order of arrival decides, not the kind of event.
TEST(MatchScene, LastCrateSpyEventDecides) {
  sim::setup::MatchRequest request;
  // The request counts teams from 0 and the state counts them from 1, so teams[0] here is team(1)
  // in the state.
  request.teams[0].present = true;
  request.teams[0].player = 0;
  const sim::MatchState state = state_with_manager();  // team 1 lacks the crate-spy bit
  MatchScene scene({.request = &request});
  scene.hear(sim::events::UtilityShown{});
  scene.hear(sim::events::RetreatShown{1});
  scene.update(state);
  EXPECT_FALSE(scene.crate_spy());
  scene.hear(sim::events::RetreatShown{1});
  scene.hear(sim::events::UtilityShown{});
  scene.update(state);
  EXPECT_TRUE(scene.crate_spy());
}

// A retreat event does not end the crate spy by itself. The update looks at the team's utility
// bit, so the same event leaves the crate spy on while the bit is set and turns it off once the
// bit is gone.
TEST(MatchScene, TheCrateSpyStaysForTheTeamThatHoldsIt) {
  sim::setup::MatchRequest request;
  request.teams[0].present = true;
  request.teams[0].player = 0;
  sim::MatchState state = state_with_manager();
  state.team(1).cleared_a = 0x20;  // the utility bit the crate spy sets
  MatchScene scene({.request = &request});
  scene.hear(sim::events::UtilityShown{});
  scene.update(state);
  EXPECT_TRUE(scene.crate_spy());
  scene.hear(sim::events::RetreatShown{1});  // the team's next turn
  scene.update(state);
  EXPECT_TRUE(scene.crate_spy());
  // The bit must be cleared before the next retreat event is handled, since that is when the scene
  // looks at it again.
  state.team(1).cleared_a = 0;
  scene.hear(sim::events::RetreatShown{1});
  scene.update(state);
  EXPECT_FALSE(scene.crate_spy());
}

// Both teams belong to player 0 and so are both visible. That leaves the missing utility as the
// one reason why team 2's strip stays at level 0.
TEST(MatchScene, ATeamsStripShowsWhileItHoldsAUtilityAndIsSeen) {
  sim::setup::MatchRequest request;
  for (std::size_t i = 0; i < 2; ++i) {
    request.teams[i].present = true;
    request.teams[i].player = 0;
  }
  sim::MatchState state = state_with_manager();
  for (const std::int32_t t : {1, 2}) {
    sim::Team team;
    team.team = t;
    state.objects.add_child(state.objects.root_id(), team);
  }
  state.team(1).cleared_a = 0x4;
  MatchScene scene({.request = &request});
  // Levels are fractions of 0x10000. A step of the full 0x10000 brings the strip in completely
  // with one call, so no easing has to be waited for.
  scene.update_turn(state, 0x10000, false);
  EXPECT_EQ(scene.objects().cursors[1].strip_level, 0x10000);
  EXPECT_EQ(scene.objects().cursors[2].strip_level, 0) << "no utility, no strip";
  // The added last argument is how far the weapon panel is shown; with the panel fully in, team
  // 1's strip goes back to 0 although the team still holds its utility.
  scene.update_turn(state, 0x10000, false, 0x10000);
  EXPECT_EQ(scene.objects().cursors[1].strip_level, 0) << "hidden while the weapon panel shows";
}

// Four different events end up in one list of one record type, and each check reads a field that
// the event in that place fills. Order matters because later changes to a team must be applied
// after earlier ones.
TEST(MatchScene, TeamChangesAreKeptInOrderUntilTheStep) {
  MatchScene scene({});
  scene.hear(sim::events::CursorPlaced{2, 10, 20, 1});
  scene.hear(sim::events::TeamTurnState{3});
  scene.hear(sim::events::TeamAim{4, 5, 6, 1, 0});
  scene.hear(sim::events::TeamToggled{5, 0x2000});
  ASSERT_EQ(scene.team_changes().size(), 4u);
  EXPECT_EQ(scene.team_changes()[0].flag, 1);
  EXPECT_EQ(scene.team_changes()[1].kind, 1);
  EXPECT_EQ(scene.team_changes()[2].x, 5);
  EXPECT_EQ(scene.team_changes()[3].value, 0x2000);
  // This state has no team objects at all, yet the update still empties the list, so changes to
  // absent teams do not pile up.
  scene.update(state_with_manager());
  EXPECT_TRUE(scene.team_changes().empty());
}

/// Fails every part it is asked to draw, with the part's number + 100.
class FailingDrawers final : public PartDrawers {
 public:
  std::optional<std::int32_t> draw(FramePart part, const sim::MatchState&, const ViewInfo&, DrawList&) override {
    asked.push_back(part);
    // The code depends on the part, so a result that lands in the wrong slot shows up: slot 0 must
    // hold 100 and slot 14 must hold 114.
    return static_cast<std::int32_t>(part) + 100;
  }
  std::vector<FramePart> asked;
};

// Errors kept between frames are handed out by the next frame build and then forgotten. Even a
// build that draws nothing for lack of a manager reports them, and so uses them up.
TEST(MatchScene, FrameBuildReportsKeptErrorsOnceAndDrawsNothingWithoutAManager) {
  MatchScene scene({});
  FailingDrawers drawers;
  scene.set_drawers(&drawers);
  DrawList list;
  scene.keep_board_line_error(7);
  // The second error before a frame is dropped; the first one, 7, is what the frame reports.
  scene.keep_board_line_error(8);
  const FrameParts empty = scene.build_frame(sim::MatchState{}, {}, list);
  EXPECT_TRUE(drawers.asked.empty());
  EXPECT_EQ(empty.errors[4], 7);
  for (std::size_t i = 0; i < kFrameParts; ++i) EXPECT_EQ(empty.errors[i].has_value(), i == 4);

  scene.keep_weather_error(3);
  const FrameParts parts = scene.build_frame(state_with_manager(), {}, list);
  // Each part asked here fails, yet the board line has no error below, so it is the part left out
  // of the drawers' list.
  EXPECT_EQ(drawers.asked.size(), kFrameParts - 1);
  EXPECT_FALSE(parts.failed(FramePart::board_line));  // reported once, by the frame before
  EXPECT_EQ(parts.errors[5], 3);                      // the weather's error comes first
  EXPECT_EQ(parts.errors[0], 100);
  EXPECT_EQ(parts.errors[14], 114);
}

TEST(MatchScene, FrameBuildPlacesTheWeaponPanelInTheHudView) {
  constexpr std::uint32_t kPanel = 0x80000002;
  // Picks out the requests for the panel's image alone, so other pictures on the HUD cannot
  // disturb the count.
  const auto panel_pictures = [&](const DrawList& list) {
    std::vector<ScreenPictureRequest> found;
    for (const DrawRequest& r : list.requests()) {
      if (const auto* p = std::get_if<ScreenPictureRequest>(&r); p != nullptr && p->image == kPanel) found.push_back(*p);
    }
    return found;
  };
  MatchScene scene({});
  ViewInfo view;
  view.hud_width = 800;
  view.hud_height = 520;
  // This differs from the HUD height of 520 on purpose: the expected y starts from 250, half of
  // 500, and would be 10 pixels off if the current height were used.
  view.previous_hud_view_height = 500;
  DrawList unpainted;
  (void)scene.build_frame(state_with_manager(), view, unpainted);
  EXPECT_TRUE(panel_pictures(unpainted).empty()) << "no picture before the panel is painted";

  // Shown whole, at the bottom right of the HUD view as it was last frame.
  PanelOverlay overlay;
  // 0x10000 is fully slid in, so no part of the slide enters the expected position.
  overlay.slide = 0x10000;
  overlay.width = 177;
  overlay.height = 100;
  overlay.image = kPanel;
  view.panel = overlay;
  DrawList painted;
  (void)scene.build_frame(state_with_manager(), view, painted);
  const auto shown = panel_pictures(painted);
  ASSERT_EQ(shown.size(), 1u);
  // Positions count from the centre of the view. Half the width is 400; less 88 for half the panel
  // and a margin of 12 that gives x 300, and y works out as 177 in the same way.
  EXPECT_EQ(shown[0].x, (400 - 88 - 12) << 16);
  EXPECT_EQ(shown[0].y, (250 - 49 - 24) << 16);
}

// The target flips at 996 pixels, 4 short of the right limit of 1000. The limit itself belongs to
// the lower side: a single 1/65536 of a pixel more gives the other angle.
TEST(MatchScene, TeamActionTurnsTheCursorTowardTheSideOfTheMap) {
  sim::MatchState state = state_with_manager();
  state.land.right_limit = 1000 << 16;
  sim::Team team;
  team.team = 2;
  state.objects.add_child(state.objects.root_id(), team);
  MatchScene scene({});
  scene.team_action(state, 2, (996 << 16) + 1);
  EXPECT_EQ(scene.team_target_angle(2), 0x6800);
  scene.team_action(state, 2, 996 << 16);
  EXPECT_EQ(scene.team_target_angle(2), 0x9FFB);
  // Without a team object the action is ignored and the target angle keeps its starting value of
  // 0.
  scene.team_action(state, 3, 2000 << 16);  // no such team
  EXPECT_EQ(scene.team_target_angle(3), 0);
}

}  // namespace
}  // namespace pvr::renderer::match_view
