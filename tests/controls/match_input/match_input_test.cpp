/// @file match_input_test.cpp The match input on hand-built states: the
/// cursor's seed, the claims a turn takes, presses kept or used up, the step
/// options, the notices reaching the log and the live keys' source.
#include "controls/match_input/match_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/input_round.h"
#include "controls/match_input/team_step.h"
#include "support/log_capture.h"

namespace pvr::controls {
namespace {

using namespace test;
namespace kinds = sim::kinds;

/// A panel that records what the match input asks of it.
class RecordingPanel final : public PanelInput {
 public:
  // The log is held by reference because the match input owns the panel through a unique_ptr. The
  // test reads the calls from its own vector, which must outlive the input.
  explicit RecordingPanel(std::vector<std::string>& calls) : calls_(calls) {}
  // Only the viewer and the caption are written down, so the entry "reset 0 14" means viewer 0 and
  // caption height 14. The two flags between them go unchecked.
  void reset(const sim::MatchState&, std::int32_t viewer, bool, std::int32_t caption) override {
    calls_.push_back("reset " + std::to_string(viewer) + " " + std::to_string(caption));
  }
  void frame(const sim::MatchState&, std::int32_t, bool, std::int32_t) override { calls_.push_back("frame"); }
  bool is_open() const override { return false; }
  std::int32_t team() const override { return team_; }
  // Stores the team without a log entry, while show_team stores it and logs it. A "show 1" entry
  // therefore proves that show_team itself was called.
  void set_team(std::int32_t team) override { team_ = team; }
  bool team_may_pick(const sim::MatchState&) const override { return false; }
  void show_team(const sim::MatchState&, std::int32_t team) override {
    team_ = team;
    calls_.push_back("show " + std::to_string(team));
  }
  void select_row(std::int32_t row) override { calls_.push_back("row " + std::to_string(row)); }
  void mark() override { calls_.push_back("mark"); }
  void close(ClaimList&) override {}
  void set_motion(std::int32_t, std::int32_t) override {}
  void allow_pick(InputContext&, const sim::Team&) override {}
  void team_panel(InputContext&, const sim::Team&, TeamKeys&) override {}
  void manager_panel(InputContext&, std::int32_t) override {}

 private:
  std::vector<std::string>& calls_;
  std::int32_t team_ = 0;
};

/// View keys whose replay keys ask for an instant replay with a press.
class ReplayKeys final : public ViewInput {
 public:
  explicit ReplayKeys(bool& seen) : seen_(seen) {}
  void frame(InputContext&, const FrameFlags&, ViewMarks&) override {}
  void camera_keys(InputContext&, const FrameFlags&, std::int32_t, ViewMarks&) override {}
  // Asks with the pressed tag, which takes the press, so the answer is true only if nothing took
  // that press earlier. Each call overwrites seen_, so the flag tells of the latest frame only.
  void replay_and_display_keys(InputContext& context, const FrameFlags&, ViewMarks&) override {
    seen_ = context.active(Action::instant_replay, PressTag::pressed);
  }

 private:
  bool& seen_;
};

/// A panel open or closed as the test says.
class SwitchedPanel final : public PanelInput {
 public:
  // Holds the test's own bool by reference, so the test can open or close the panel between
  // updates after the input has taken ownership of it.
  explicit SwitchedPanel(bool& open) : open_(open) {}
  void reset(const sim::MatchState&, std::int32_t, bool, std::int32_t) override {}
  void frame(const sim::MatchState&, std::int32_t, bool, std::int32_t) override {}
  bool is_open() const override { return open_; }
  std::int32_t team() const override { return 0; }
  void set_team(std::int32_t) override {}
  bool team_may_pick(const sim::MatchState&) const override { return false; }
  void show_team(const sim::MatchState&, std::int32_t) override {}
  void select_row(std::int32_t) override {}
  void mark() override {}
  void close(ClaimList&) override {}
  void set_motion(std::int32_t, std::int32_t) override {}
  void allow_pick(InputContext&, const sim::Team&) override {}
  void team_panel(InputContext&, const sim::Team&, TeamKeys&) override {}
  void manager_panel(InputContext&, std::int32_t) override {}

 private:
  bool& open_;
};

// Follows the panel's context through both modes. The last entry of contexts() is the one on top,
// and exclusive mode puts the panel there as shadowing, which hides its inputs from the contexts
// below.
TEST(MatchInputPanel, ExclusiveModePutsThePanelsKeysOnTopWhileOpenAndOffWhileClosed) {
  InputRound round;
  bool open = true;
  MatchInput input(KeyTable{default_bindings(), default_contexts()},
                   {.panel = std::make_unique<SwitchedPanel>(open)});
  const auto top = [&] { return input.key_table().contexts().back(); };
  const auto has_panel = [&] {
    return std::ranges::any_of(input.key_table().contexts(),
                               [](const ContextEntry& e) { return e.context == ActionContext::panel; });
  };
  // With the panel already open, the switch itself puts the shadowing context on top; no
  // update_input is needed in between.
  input.set_panel_exclusive(true);
  EXPECT_EQ(top(), (ContextEntry{ActionContext::panel, context_shadows}));
  open = false;
  // The input can't know that the bool changed until it asks is_open() again, which this update
  // does. The context is then removed altogether, not just set to pass.
  input.update_input(round.state, round.keys);
  EXPECT_FALSE(has_panel());
  // Leaving exclusive mode brings the context back as passing although the panel is still closed
  // at this point. Only in exclusive mode does the context depend on whether the panel is open.
  input.set_panel_exclusive(false);
  EXPECT_EQ(top(), (ContextEntry{ActionContext::panel, context_passes}));
  open = true;
  input.update_input(round.state, round.keys);  // not exclusive: left alone
  EXPECT_EQ(top(), (ContextEntry{ActionContext::panel, context_passes}));
}

// The odd map size shows where the halving happens: 1001 * 65536 / 2 is 32800768, or 500.5 pixels.
// Halving whole pixels first would give 500 * 65536 = 32768000 and lose the half pixel.
TEST(MatchInputSeed, TheFirstFrameSeedsTheCursorAtTheMapsCentreAndResetsThePanelFirst) {
  InputRound round;
  round.state.land.width = 1001;
  round.state.land.height = 601;
  std::vector<std::string> calls;
  MatchInput input(KeyTable{default_bindings(), default_contexts()},
                   {.panel = std::make_unique<RecordingPanel>(calls)});
  // Must come before the first take_frame, since that frame's reset hands the caption height to
  // the panel.
  input.set_caption_height(14);
  round.add_team(1, 0);
  input.observe(sim::events::TurnOfTeam{1});
  input.take_frame(round.state, round.keys, {});
  // (1001 * 65536) / 2 rounded toward zero, and the same for 601.
  EXPECT_EQ(input.cursor().cursor, (CursorPoint{32800768, 19693568}));
  EXPECT_EQ(input.cursor().sent, input.cursor().cursor);
  // Stops the test here if fewer than three calls were recorded, because the next lines index the
  // vector. Their order matters: the reset comes first, so it can't undo the team that the turn's
  // start shows and marks.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "reset 0 14");
  EXPECT_EQ(calls[1], "show 1");
  EXPECT_EQ(calls[2], "mark");
  // Seeded once: a later frame leaves the cursor alone.
  input.observe(sim::events::TeamAim{1, 5 * kPx, 6 * kPx, 0, 0});
  // A second seeding would put the cursor back at the map's centre, (32800768, 19693568), instead
  // of leaving it where the team's aim event moved it.
  input.take_frame(round.state, round.keys, {});
  EXPECT_EQ(input.cursor().cursor, (CursorPoint{5 * kPx, 6 * kPx}));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "reset 0 14"), 1);
}

// observe() only hands the events over; the claims are looked at after update_input has worked
// through them. The viewer's own claim is there throughout, so a list of two means the viewer's
// claim plus that of team 1.
TEST(MatchInputClaims, ATurnOfTheViewersTeamTakesTheClaimsAndItsEndGivesThemBack) {
  InputRound round;
  round.add_team(1, 0);
  round.add_team(2, 1);
  round.input.observe(sim::events::TurnOfTeam{1});
  round.input.observe(sim::events::TurnOfTeam{2});
  round.input.observe(sim::events::TurnOfTeam{9});  // no such team: dropped
  round.input.update_input(round.state, round.keys);
  const ClaimLists& claims = round.input.claims();
  const TeamKeys& mine = round.input.team_keys(1);
  EXPECT_TRUE(on_top(claims.worm_claims, mine.worm_claim));
  EXPECT_TRUE(on_top(claims.cursor_claims, mine.cursor_claim));
  // Rank 0 is the top, so rank 1 puts the viewer's own claim directly beneath the team's. It comes
  // back to the top once the turn ends.
  EXPECT_EQ(claims.worm_claims.rank(round.input.viewer_worm_claim()), 1);
  EXPECT_EQ(round.input.team_keys(2).worm_claim, -1);  // another player's team
  EXPECT_EQ(claims.worm_claims.size(), 2u);

  // A second turn start without an end keeps one claim, not two.
  round.begin_turn(1);
  EXPECT_EQ(claims.worm_claims.size(), 2u);

  round.input.observe(sim::events::TurnEnded{1});
  round.input.update_input(round.state, round.keys);
  EXPECT_EQ(round.input.team_keys(1).worm_claim, -1);
  EXPECT_EQ(round.input.team_keys(1).cursor_claim, -1);
  EXPECT_TRUE(on_top(claims.worm_claims, round.input.viewer_worm_claim()));
}

TEST(MatchInputClaims, CursorEventsShowTheCursorAndTakeThePointer) {
  InputRound round;
  round.add_team(1, 0);
  round.begin_turn(1);
  round.input.take_frame(round.state, round.keys, {});  // seeds at (500, 300)
  // With its flag the event keeps x and takes the higher of the two points.
  round.input.observe(sim::events::CursorPlaced{1, 10 * kPx, 200 * kPx, 1});
  // The higher point is the one with the smaller y. From (500, 300), the event's y of 200 gives
  // min(300, 200) = 200, and the next event's 400 leaves min(200, 400) = 200. With flag 0 both
  // coordinates are taken as given.
  round.input.update_input(round.state, round.keys);
  EXPECT_EQ(round.input.cursor().cursor, (CursorPoint{500 * kPx, 200 * kPx}));
  round.input.observe(sim::events::CursorPlaced{1, 10 * kPx, 400 * kPx, 1});
  round.input.update_input(round.state, round.keys);
  EXPECT_EQ(round.input.cursor().cursor, (CursorPoint{500 * kPx, 200 * kPx}));
  round.input.observe(sim::events::CursorPlaced{1, 10 * kPx, 400 * kPx, 0});
  round.input.update_input(round.state, round.keys);
  EXPECT_EQ(round.input.cursor().cursor, (CursorPoint{10 * kPx, 400 * kPx}));
  EXPECT_TRUE(round.input.team_keys(1).cursor_shown);
  EXPECT_TRUE(on_top(round.input.claims().pointer_claims, round.input.team_keys(1).pointer_claim));

  round.input.observe(sim::events::TeamTurnState{1});
  // This event hides the cursor and also gives up the pointer claim, whose id goes back to -1.
  // Both are checked because a claim left behind would keep the pointer with a team that shows no
  // cursor.
  round.input.update_input(round.state, round.keys);
  EXPECT_FALSE(round.input.team_keys(1).cursor_shown);
  EXPECT_EQ(round.input.team_keys(1).pointer_claim, -1);
}

// Both passes end with the same claims and the same held key. They differ only in whether another
// claim lay above the team's when the turn began, which is what decides the fate of the press
// already waiting.
TEST(MatchInputClaims, APendingFirePressIsKeptByAClaimOnTopAndUsedUpOtherwise) {
  for (const bool menu_open : {false, true}) {
    SCOPED_TRACE(menu_open ? "menu open" : "claim on top");
    InputRound round;
    round.add_team(1, 0).weapon = 15;
    std::int32_t menu = -1;
    // Priority 6 lies above the team's worm claim, so the team is not on top when its turn starts
    // and the waiting press is used up.
    if (menu_open) menu = round.input.claims().worm_claims.acquire(6);
    round.press(key::space);
    round.begin_turn(1);
    // Released before the step so that the menu can't be what blocks the fire; only the earlier
    // loss of the press can. In the pass without a menu the id is -1, which release leaves alone.
    round.input.claims().worm_claims.release(menu);
    const Messages step = round.step();
    const bool fired = std::ranges::find(step, message(kinds::kKeyFire, {1})) != step.end();
    EXPECT_EQ(fired, !menu_open);
  }
}

TEST(MatchInputReplayKeys, TheStepOptionsAskCopiesSoThePressStaysForTheFrame) {
  InputRound round;
  bool seen = false;
  MatchInput input(KeyTable{default_bindings(), default_contexts()},
                   {.view = std::make_unique<ReplayKeys>(seen)});
  round.add_team(1, 0);
  round.press(key::r);
  // No team claim: the viewer's own claim is on top and asks the replay.
  sim::StepOptions options = input.step_options(round.state, round.keys);
  // The replay request is asked twice with the same press and must be 1 both times. Had the first
  // call taken the press from the real key state, the second would give 0 and the frame's own
  // question would find nothing.
  EXPECT_EQ(options.replay_request, 1);
  EXPECT_EQ(options.team_replay_request, 0);
  EXPECT_EQ(input.step_options(round.state, round.keys).replay_request, 1);
  input.take_frame(round.state, round.keys, {});
  EXPECT_TRUE(seen);

  // The team's claim on top answers for the team in turn instead.
  round.release(key::r);
  // A fresh press is needed because the frame's pressed question took the last one, and a taken
  // press answers no further pressed question until its key is let go.
  round.press(key::r);
  input.observe(sim::events::TurnOfTeam{1});
  input.update_input(round.state, round.keys);
  options = input.step_options(round.state, round.keys);
  EXPECT_EQ(options.team_replay_request, 1);
  EXPECT_EQ(options.replay_request, 0);

  // While an instant replay runs the viewer's claim asks the skip key.
  round.state.status.sync_replaying = 1;
  // Ending the turn drops the team's claim, so the viewer's is on top again and its keys are the
  // ones asked. The running replay then turns the question from the replay key to the skip key.
  input.observe(sim::events::TurnEnded{1});
  input.update_input(round.state, round.keys);
  round.press(key::space);
  options = input.step_options(round.state, round.keys);
  EXPECT_EQ(options.slowdown_end, 1);
  EXPECT_EQ(options.replay_request, 0);
}

TEST(MatchInputStepOptions, TheCursorIsGivenUnlessAllRowsShowAndTheDefaultsStand) {
  InputRound round;
  // The first frame seeds the cursor, so the options have a position to carry. With all rows
  // showing, x and y go to 0 together with the flag, so no old position stays in them.
  round.input.take_frame(round.state, round.keys, {});
  sim::StepOptions options = round.input.step_options(round.state, round.keys);
  EXPECT_EQ(options.may_end_replay, 1);
  EXPECT_EQ(options.ticks, 1);
  EXPECT_EQ(options.cursor_given, 1);
  EXPECT_EQ(options.cursor_x, 500 * kPx);
  EXPECT_EQ(options.cursor_y, 300 * kPx);
  round.input.set_switches({.all_rows = true});
  options = round.input.step_options(round.state, round.keys);
  EXPECT_EQ(options.cursor_given, 0);
  EXPECT_EQ(options.cursor_x, 0);
  EXPECT_EQ(options.cursor_y, 0);
}

TEST(MatchInputReplayMark, EventThirtyTwoUsesUpThePressItAnswers) {
  // Mark 2 answers the skip key, which is asked while a replay runs.
  for (const std::uint8_t mark : {std::uint8_t{1}, std::uint8_t{2}}) {
    InputRound round;
    round.state.status.sync_replaying = mark == 2 ? 1 : 0;
    round.press(mark == 2 ? key::space : key::r);
    // Each mark sets only one of the two fields, so their sum lets one check serve both passes: 1
    // + 0 for the replay key, 0 + 1 for the skip key. Reading the options here leaves the press in
    // place for the mark to use up.
    EXPECT_EQ(round.input.step_options(round.state, round.keys).replay_request +
                  round.input.step_options(round.state, round.keys).slowdown_end,
              1);
    round.input.observe(sim::events::ReplayMark{mark});
    round.input.update_input(round.state, round.keys);
    const sim::StepOptions options = round.input.step_options(round.state, round.keys);
    // The key is still down, yet neither field is set: the mark took the press itself, so the same
    // press can't ask a second time.
    EXPECT_EQ(options.replay_request + options.slowdown_end, 0) << int{mark};
  }
}

TEST(MatchInputNotices, AStepsNoticeReachesTheLogOnceThoughTheNextUpdateClearsTheList) {
  InputRound round;
  round.add_team(1, 0).shots_out = 1;
  round.begin_turn(1);
  // The worm is gone: the held keys find no body.
  round.state.objects.at(round.state.worm_object(1, 1)).dead = 1;
  // The held-key question for the missing worm leaves one notice in the step's list instead of
  // stopping the step.
  round.step();
  ASSERT_EQ(round.input.notices().size(), 1u);
  round.step();  // its update empties the step's list, the notice waits
  round.input.update_input(round.state, round.keys);
  EXPECT_TRUE(round.input.notices().empty());
  pvr::test::LogCapture log;
  // Writes the notice kept from the earlier steps although the current list is already empty. The
  // step and the second call that follow must add no further line, so the capture ends with
  // exactly one.
  round.input.log_notices();
  round.step();
  round.input.log_notices();
  const std::string line =
      "warning|this machine's keys reached what they don't do yet: a team's held keys without its worm (WA.exe reads "
      "a worm that is not there)";
  EXPECT_EQ(log.lines(), std::vector<std::string>{line});
}

// Without a lent key state the calls give no messages and default options, but they must not lose
// the turn event either. Once the state is lent, the same turn and the same press produce the fire
// message.
TEST(LiveKeys, StepsWithTheLentKeyStateOnlyAndBindsThePointerButtons) {
  InputRound round;
  round.add_team(1, 0).weapon = 15;
  LiveKeys live(default_bindings());
  live.input().observe(sim::events::TurnOfTeam{1});
  round.press(key::space);
  EXPECT_TRUE(live.take_messages(round.state).empty());
  EXPECT_EQ(live.step_options(round.state), sim::StepOptions{});
  live.set_key_state(&round.keys);
  EXPECT_EQ(live.take_messages(round.state), (Messages{message(kinds::kKeyFire, {1})}));
  EXPECT_TRUE(live.input().panel_exclusive());
  // Bound pointer only: the lists hold the bindings, not the bare buttons.
  const auto primary = live.input().pointer_buttons().codes(0);
  // Checked with ASSERT because the next two lines index the list. The primary button has two
  // codes, a mouse button and a gamepad button, and their order is part of what is tested.
  ASSERT_EQ(primary.size(), 2u);
  EXPECT_EQ(primary[0], (InputCode{DeviceKind::mouse_button, 0}));
  EXPECT_EQ(primary[1], (InputCode{DeviceKind::gamepad_button, 10}));
  EXPECT_EQ(live.input().pointer_buttons().codes(2).size(), 1u);
}

// The press and the turn are those that make a fire message for the live keys, but frames marked
// as replaying produce none. The cursor still follows the team's aim event, so events are applied
// even though keys send nothing.
TEST(MatchInputRecording, AnInputThatOnlyTakesFramesMakesNoMessagesAndFollowsTheEvents) {
  InputRound round;
  round.add_team(1, 0).weapon = 15;
  round.press(key::space);
  round.input.observe(sim::events::TurnOfTeam{1});
  round.input.take_frame(round.state, round.keys, {.replaying = true});
  round.input.observe(sim::events::TeamAim{1, 7 * kPx, 8 * kPx, 0, 0});
  round.input.take_frame(round.state, round.keys, {.replaying = true});
  EXPECT_TRUE(round.input.take_frame_messages().empty());
  EXPECT_EQ(round.input.cursor().cursor, (CursorPoint{7 * kPx, 8 * kPx}));
}

// Entries from 0 list the other players, skipping the own player 1: entry 0 is player 0 and entry
// 1 is player 2. Entries from 12 go the other way, from player to place: 0, -1 for the own player,
// then 1. The extra targets 16 and 17 sit at 8 and 9.
TEST(ChatSetUp, TargetsByPlayerAndLineCounts) {
  const std::vector<std::string_view> names{"Ann", "Bob", "Cid"};
  const std::vector<std::int32_t> targets{16, 17};
  const ChatDescription description{.players = names, .own_player = 1, .by_player = true, .targets = targets};
  const std::array<std::int32_t, 24> table = chat_target_table(description);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[12], 0);
  EXPECT_EQ(table[13], -1);
  EXPECT_EQ(table[14], 1);
  EXPECT_EQ(table[8], 16);
  EXPECT_EQ(table[9], 17);
  const ChatSetUp small = chat_set_up({}, description, 480);
  EXPECT_EQ(small.min_lines, 4);  // 3 players + 2 targets - 1
  EXPECT_EQ(small.open_lines, 7);
  EXPECT_EQ(small.history_lines, 7);
  EXPECT_EQ(small.players.size(), 3u);
  // Both wishes are out of range: 40 open lines are cut to 32, and 2 history lines are raised to
  // 4, the minimum that the same players and targets gave above.
  const ChatSetUp tall = chat_set_up({.open_lines = 40, .history_lines = 2}, description, 768);
  EXPECT_EQ(tall.open_lines, 32);
  EXPECT_EQ(tall.history_lines, 4);
  // Past 24 players the table stays within its entries.
  const std::vector<std::string_view> crowd(30, "x");
  // With 30 names and no own player to skip, there are more players than the 24 entries. Index 23
  // is the last valid one and holds player 23; the remaining six names must not be written.
  EXPECT_EQ(chat_target_table({.players = crowd, .own_player = -1, .by_player = true})[23], 23);
}

}  // namespace
}  // namespace pvr::controls
