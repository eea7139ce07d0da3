/// @file hud_drawers_test.cpp The HUD's parts as the scene's frame build
/// draws them: heard board lines, the timer, the panel and their failures.
#include "renderer/match_view/hud/hud_drawers.h"

#include <gtest/gtest.h>

#include "hud_fixture.h"
#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {
namespace {

// Runs the HUD's drawers inside a real scene, with recording stores in place of the text pictures.
// The fixture holds a round of one team with 30 seconds on its timer, along with the stores that
// the drawers are given by pointer. A test hands the drawers to the scene, lets the scene hear
// events or step, builds a frame and reads what the stores were asked for. Failures come back per
// frame part, not as a failed build.
struct HudRound {
  HudRound() {
    request.teams[0].present = true;
    sim::Manager manager;
    manager.current_team = 1;
    manager.turn_time_shown = 30000;
    state.objects.add_root(manager);
    state.teams.team_count = 1;
    state.status.turn_order.panel = {1, {0}, -1, 0, 0, -1, 0, 0, 0};
    state.status.turn_order.alliance_panels[0] = {1, {1}, -1, 0, 0, -1, 0, 0, 0};
    view.hud_width = 640;
    view.previous_hud_view_height = 480;
  }
  sim::setup::MatchRequest request;
  sim::MatchState state;
  ViewInfo view;
  RecordingTimerPictures timer;
  RecordingBoardPictures board;
  RecordingTeamPictures teams{12};
};

/// Words that name the phrase's kind, text and name.
class NamingTexts final : public BoardTexts {
 public:
  // Spelling the fields out lets a test see which words of a heard line reached the phrase. The
  // name is read up to its first null.
  std::string phrase(const Phrase& p) const override {
    return "kind " + std::to_string(p.kind) + " text " + std::to_string(p.text) + " " + std::string(p.name.data());
  }
};

sim::events::BoardLine board_line(std::int32_t font, std::int32_t slot) {
  sim::events::BoardLine line;
  // Word 4 carries the font, word 5 the phrase's kind and word 6 its text, as the expected "kind 2
  // text 1723 Worm" shows.
  line.line.words[4] = static_cast<std::uint32_t>(font);
  line.line.words[5] = 2;
  line.line.words[6] = 1723;
  line.line.set_name({'W', 'o', 'r', 'm'});
  line.slot = slot;
  return line;
}

TEST(HudDrawers, TheSceneDrawsTheTimerTheHeardBoardLineAndThePanel) {
  HudRound round;
  MatchScene scene({.request = &round.request});
  HudDrawers hud(round.request, scene.visibility(), true);
  const NamingTexts texts;
  // The art comes before the line is heard, because the phrase is put into words on hearing and
  // not when the frame is built.
  hud.set_art({&round.timer, &round.board, &round.teams, {}, 12, &texts});
  scene.set_drawers(&hud);
  scene.hear(board_line(23, 2));
  // The text is already in its slot before any frame exists; the frame later only renders it.
  EXPECT_EQ(hud.board_slots()[2].text, "kind 2 text 1723 Worm");
  round.state.status.board = {0, 2, 2, 0, 0x10000, {}};
  DrawList list;
  const FrameParts parts = scene.build_frame(round.state, round.view, list);
  for (std::size_t p = 0; p < kFrameParts; ++p) EXPECT_FALSE(parts.errors[p].has_value()) << p;
  ASSERT_FALSE(round.timer.asked.empty());
  // The manager's 30000 is in milliseconds and shows as whole seconds.
  EXPECT_EQ(round.timer.asked.back().style.text, "30");
  ASSERT_EQ(round.board.asked.size(), 1u);
  EXPECT_EQ(round.board.asked[0].style.text, "kind 2 text 1723 Worm");
  EXPECT_EQ(round.board.asked[0].style.column, 6);
  ASSERT_EQ(round.teams.asked.size(), 1u);
  EXPECT_EQ(hud.teams_panel().entries[0].colour_index, 0);
}

TEST(HudDrawers, ABoardLineOfAnUnknownFontFailsTheNextFramesLine) {
  HudRound round;
  MatchScene scene({.request = &round.request});
  HudDrawers hud(round.request, scene.visibility(), false);
  hud.set_art({&round.timer, &round.board, &round.teams, {}, 12, nullptr});
  scene.set_drawers(&hud);
  // Hearing reports nothing itself. The bad font is kept until a frame is built and can carry the
  // error.
  scene.hear(board_line(40, 1));
  DrawList list;
  FrameParts parts = scene.build_frame(round.state, round.view, list);
  EXPECT_EQ(parts.errors[static_cast<std::size_t>(FramePart::board_line)], 1);
  // The error is handed over once, so a second frame from the same state has none for this part.
  parts = scene.build_frame(round.state, round.view, list);
  EXPECT_FALSE(parts.failed(FramePart::board_line));
}

TEST(HudDrawers, FailuresAreTheirPartsAndMissingStoresDrawNothing) {
  HudRound round;
  // The round has one team, so an entry for team 9 makes the panel fail.
  round.state.status.turn_order.alliance_panels[0].entries[0] = 9;
  // The timer's store refuses picture index 0. Together with the panel's bad entry this shows that
  // one part's failure neither hides another's nor stops the board.
  round.timer.fail_at = 0;
  MatchScene scene({.request = &round.request});
  HudDrawers hud(round.request, scene.visibility(), false);
  hud.set_art({&round.timer, &round.board, &round.teams, {}, 12, nullptr});
  scene.set_drawers(&hud);
  DrawList list;
  const FrameParts parts = scene.build_frame(round.state, round.view, list);
  EXPECT_EQ(parts.errors[static_cast<std::size_t>(FramePart::turn_timer)], 1);
  EXPECT_EQ(parts.errors[static_cast<std::size_t>(FramePart::teams_panel)], 1);
  EXPECT_FALSE(parts.failed(FramePart::board));

  // These drawers were given no art. The state still holds the entry 9, yet no part reports an
  // error, since a part without its store is skipped before it can fail.
  HudDrawers bare(round.request, scene.visibility(), false);
  scene.set_drawers(&bare);
  DrawList empty;
  const FrameParts none = scene.build_frame(round.state, round.view, empty);
  for (std::size_t p = 0; p < kFrameParts; ++p) EXPECT_FALSE(none.errors[p].has_value()) << p;
  EXPECT_TRUE(empty.requests().empty());
}

TEST(HudDrawers, TheDebrisFlagOfTheWeatherLetsTheBoardRenderAgain) {
  HudRound round;
  round.state.status.board = {0, 1, 1, 0, 0, {}};
  MatchScene scene({.request = &round.request});
  for (const bool debris : {false, true}) {
    // New drawers for each flag keep the refresh count of one pass out of the next.
    HudDrawers hud(round.request, scene.visibility(), false);
    hud.set_art({.debris = debris});
    hud.step(round.state, false);
    EXPECT_EQ(hud.board_refresh(), debris ? 1 : 0) << debris;
  }
}

TEST(HudDrawers, StepsFadeTheHudAndTurnsEaseTheBars) {
  HudRound round;
  MatchScene scene({.request = &round.request});
  HudDrawers hud(round.request, scene.visibility(), true);
  scene.set_drawers(&hud);
  scene.hear(sim::events::ShotSteered{});
  scene.update(round.state);
  // The steered shot takes 3276 off the full 0x10000, about a twentieth, in a single step.
  EXPECT_EQ(hud.fades().hud, 0x10000 - 3276);
  scene.update(round.state);
  // The event counts for one step. With nothing new heard, the fade gains 3276 and is exactly full
  // again.
  EXPECT_EQ(hud.fades().hud, 0x10000);
  // The bars ease in the turn update and not in the step update, which is why they need this
  // separate call.
  scene.update_turn(round.state, 4915, true);
  EXPECT_EQ(hud.fades().energy_bars, 3276);
  EXPECT_EQ(hud.fades().energy_bars_on, 0);
}

}  // namespace
}  // namespace pvr::renderer::match_view
