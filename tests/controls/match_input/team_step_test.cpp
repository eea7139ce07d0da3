/// @file team_step_test.cpp The team step on hand-built states and key
/// states: the messages of held keys compared word for word, the target
/// cursor, placements and the notices.
#include "controls/match_input/team_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "support/input_round.h"
#include "controls/match_input/match_input.h"
#include "sim/setup/weapon_table.h"

namespace pvr::controls {
namespace {

using namespace test;
namespace kinds = sim::kinds;

// Positions in a team's traits, where the tests write 1. Assigning a weapon id to the team does
// not fill these in, so a test that needs the step to work with a cursor sets the matching entry
// by hand.
constexpr std::size_t kAimsAtPoint = 2;
constexpr std::size_t kUsesCursor = 6;

/// A chat line whose away command is on.
class AwayChat final : public ChatInput {
 public:
  bool is_open() const override { return false; }
  void open_keys(InputContext&, const FrameFlags&) override {}
  // Raises the away flag on each key step it is given, so no line has to be typed. The chat
  // reports itself closed throughout, which keeps an open chat line out of the picture.
  void key_step(InputContext& context, const FrameFlags&, ViewInput&, ViewMarks&) override { context.away = true; }
  void set_up(const ChatSetUp&) override {}
  void refit(ChatHost*) override {}
};

/// The viewer's team 1 in turn, its cursor shown at the seed (500, 300).
void show_cursor(InputRound& round) {
  // The placement event goes in after the turn and a first frame, and update_input follows it, so
  // a test finds the cursor in place before its own step. Positions are fixed point with 16
  // fraction bits: 500 * kPx shifted right by 16 is pixel 500.
  round.begin_turn(1);
  round.input.take_frame(round.state, round.keys, {});
  round.input.observe(sim::events::CursorPlaced{1, 500 * kPx, 300 * kPx, 0});
  round.input.update_input(round.state, round.keys);
}

// Keeps the order of the messages, so a test can look at one kind while the step is free to send
// others beside it.
Messages of_kind(const Messages& messages, std::int32_t kind) {
  Messages kept;
  std::ranges::copy_if(messages, std::back_inserter(kept), [kind](const sim::InputMessage& m) { return m.kind == kind; });
  return kept;
}

TEST(TeamStepRoles, InStateOneTwentyJumpFiresAndFireJumps) {
  InputRound round;
  // State 120 swaps the two roles: return fires here and space sends the action message, whereas
  // in state 101 the tests below fire with space.
  round.add_team(1, 0, 120).weapon = 15;
  round.begin_turn(1);
  round.press(key::return_key);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kKeyFire, {1})}));
  EXPECT_TRUE(round.input.team_keys(1).fire_latched);
  // The latch remembers the action bound to the key, not the role it played. Return is bound to
  // jump, so it is the jump action whose release must end this fire.
  EXPECT_EQ(round.input.team_keys(1).latched_action, Action::jump);
  round.release(key::return_key);
  round.press(key::space);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kKeyAction, {1})}));
  EXPECT_FALSE(round.input.team_keys(1).fire_latched);  // released, no 39 outside state 104
}

TEST(TeamStepRoles, ALatchedFireIsReleasedWithThirtyNineOnlyInStateOneOFourWhileBusy) {
  struct Case {
    std::int32_t next_state;
    bool busy;
    bool keep_key;
    Messages expected;
  };
  // Each row starts from a fire latched in state 101, then changes the worm's state, its busy flag
  // and perhaps the key before a second step. Only a release in state 104 with a busy worm sends a
  // message.
  const std::vector<Case> cases{
      {120, false, true, {}},  // the role changed: released at once, silently
      {104, true, false, {message(kinds::kKeyFireRelease, {1})}},
      {104, false, false, {}},
      {104, true, true, {}},  // still held: still latched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next_state * 10 + c.busy);
    InputRound round;
    round.add_team(1, 0, 101).weapon = 15;
    round.begin_turn(1);
    round.press(key::space);
    ASSERT_EQ(round.step(), (Messages{message(kinds::kKeyFire, {1})}));
    round.set_worm_state(1, c.next_state);
    // State and busy flag are changed only after the first step, because the fire has to be
    // latched under the old state for the second step to have something to let go.
    round.state.team(1).worms[0].busy() = c.busy ? 1 : 0;
    if (!c.keep_key) round.release(key::space);
    EXPECT_EQ(round.step(), c.expected);
    // The latch survives in the last row alone. In the first row the key is still down too, but
    // space no longer has the fire role in state 120, so holding it does not keep the latch.
    EXPECT_EQ(round.input.team_keys(1).fire_latched, c.keep_key && c.next_state == 104);
  }
}

TEST(TeamStepWeapons, AGroupKeyCyclesTheGroupsWeaponsInIdOrder) {
  struct Case {
    std::int32_t current;
    std::int32_t chosen;
  };
  // With 3, 7 and 12 in stock, 3 leads to 7, 7 to 12, and 12 wraps to 3. Weapon 5 is outside the
  // group, so the cycle starts at its first weapon, 3, and not at the next higher id, 7.
  for (const Case c : {Case{12, 3}, Case{5, 3}, Case{3, 7}, Case{7, 12}}) {
    InputRound round;
    round.add_team(1, 0).weapon = c.current;
    for (const std::size_t w : {3u, 7u, 12u}) {
      round.state.weapons[w].words[sim::setup::weapon_word::panel_row] = 1;
      round.state.teams.stocks[0].ammo[w] = 2;
    }
    // Its id lies between 7 and 12, so the row going from 7 to 12 shows that a weapon without
    // ammunition is passed over.
    round.state.weapons[9].words[sim::setup::weapon_word::panel_row] = 1;  // in the group, no ammunition
    round.begin_turn(1);
    round.press(key::f1);
    EXPECT_EQ(round.step(), (Messages{message(kinds::kSelectWeapon, {1, 1, c.chosen, 1})})) << c.current;
  }
}

// A key pressed and released between two steps (a quick tap inside one
// frame) acts as a press held into the step does.
TEST(TeamStepWeapons, AWeaponKeyAndFireTappedBeforeTheStepStillAct) {
  InputRound round;
  sim::Team& team = round.add_team(1, 0, 101);
  team.weapon = 12;
  for (const std::size_t w : {3u, 7u, 12u}) {
    round.state.weapons[w].words[sim::setup::weapon_word::panel_row] = 1;
    round.state.teams.stocks[0].ammo[w] = 2;
  }
  round.begin_turn(1);
  // Both edges arrive before the step, so the key is already up when the step runs. Only the
  // remembered tap can make it count.
  round.press(key::f1);
  round.release(key::f1);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kSelectWeapon, {1, 1, 3, 1})}));
  // Taps stay until they are forgotten, so this stands in for the end of a frame. Left in place,
  // the f1 tap would still be there for the next step, which is to give the fire message alone.
  round.keys.forget_taps();
  team.weapon = 15;
  round.press(key::space);
  round.release(key::space);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kKeyFire, {1})}));
  round.keys.forget_taps();
  // With the tap forgotten and no key down, the fire is not repeated. Its latch ends without a
  // message too, since the worm is in state 101 and not 104.
  EXPECT_EQ(round.step(), (Messages{}));
}

TEST(TeamStepWeapons, TheNextSettingKeyCyclesTheFuseWithinTheSettingsRange) {
  struct Case {
    bool wide;
    std::int8_t level;
    std::uint32_t fuse;
    std::int32_t next;
  };
  // The narrow range runs from 0 to 4, so 2 gives 3 and 4 gives 0. The wide one reaches 8 and then
  // wraps to 0, except at level 27, where -1 comes after 8. A stored 255, the byte form of -1,
  // goes on to 0 at levels 26 and 27 alike.
  const std::vector<Case> cases{{false, 0, 2, 3}, {false, 0, 4, 0}, {true, 0, 8, 0},
                                {true, 27, 255, 0}, {true, 27, 8, -1}, {true, 26, 255, 0}};
  for (const Case& c : cases) {
    InputRound round;
    round.state.settings.set_byte(88, c.wide ? 1 : 0);
    round.state.settings.set_byte(37, static_cast<std::uint8_t>(c.level));
    sim::Team& team = round.add_team(1, 0);
    team.weapon = 15;
    team.traits[0] = 1;
    round.worm_body(1).fuse_setting = c.fuse;
    round.begin_turn(1);
    round.keys.feed(record::PadButton{0, 11, true});  // Gamepad.DpadUp
    EXPECT_EQ(round.step(), (Messages{message(kinds::kWeaponKey47, {1, 1, c.next})})) << c.fuse;
  }
}

TEST(TeamStepCursor, ShapesCycleBetweenOneAndEighteenWithoutTheWormsPlacementCounters) {
  // The state keeps no placement counters, so shape 0 is never offered.
  struct Case {
    std::int32_t shape;
    std::vector<std::uint8_t> keys;
    Messages expected;
  };
  // When both keys are down, left is worked out first and right starts from its result: 5 goes to
  // 4 and back to 5, and 1 wraps to 18 and back to 1. Taking both from the original shape would
  // give 4 and 6 in the first of these.
  const std::vector<Case> cases{
      {1, {key::left}, {message(kinds::kChooseTargetImage, {1, 18})}},
      {18, {key::right}, {message(kinds::kChooseTargetImage, {1, 1})}},
      {5, {key::left, key::right},
       {message(kinds::kChooseTargetImage, {1, 4}), message(kinds::kChooseTargetImage, {1, 5})}},
      {1, {key::left, key::right},
       {message(kinds::kChooseTargetImage, {1, 18}), message(kinds::kChooseTargetImage, {1, 1})}},
  };
  for (const Case& c : cases) {
    InputRound round;
    sim::Team& team = round.add_team(1, 0);
    team.weapon = 34;
    team.target_image = c.shape;
    show_cursor(round);
    for (const std::uint8_t k : c.keys) round.press(k);
    EXPECT_EQ(round.step(), c.expected) << c.shape;
  }
}

TEST(TeamStepCursor, TheTertiaryButtonAndTheFastModifierEachQuadrupleTheMotion) {
  InputRound round;
  sim::Team& team = round.add_team(1, 0);
  team.weapon = 15;
  team.traits[kAimsAtPoint] = 1;
  show_cursor(round);
  // The two factors multiply to 16, so a motion of (1, -2) becomes (16, -32) and the cursor goes
  // from (500, 300) to (516, 268).
  round.move(1, -2);
  round.click(2, true);
  round.press(key::left_shift);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kPlaceCursor, {1, 516, 268})}));
  // The point last sent is kept in fixed point, while the message carries whole pixels. The next
  // step compares against it and stays silent.
  EXPECT_EQ(round.input.cursor().sent, (CursorPoint{516 * kPx, 268 * kPx}));
  // Unmoved and already sent: nothing.
  EXPECT_TRUE(round.step().empty());
}

TEST(TeamStepCursor, TheCursorsLimitsFollowTheLogicVersion) {
  struct Case {
    std::int32_t logic;
    bool bounded;
    std::int32_t dx;
    std::int32_t dy;
    CursorPoint expected;
  };
  // Logic 31 moves the left, right and bottom limits outward. Its right limit includes the
  // fraction 0x3FFFF, just under four pixels, so the message says 1003 and not 1000. Without the
  // border the top limit drops from 0 to -256.
  const std::vector<Case> cases{
      {30, true, 5000, 5000, {992 * kPx, 476 * kPx}},
      {31, true, 5000, 5000, {1000 * kPx + 0x3FFFF, 498 * kPx}},
      {30, true, -5000, -5000, {0, 0}},
      {31, true, -5000, -5000, {-4 * kPx, 0}},
      {31, false, -5000, -5000, {-4 * kPx, -256 * kPx}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logic);
    InputRound round;
    round.set_logic(c.logic);
    round.state.land.border = c.bounded ? 1 : 0;
    sim::Team& team = round.add_team(1, 0);
    team.weapon = 15;
    team.traits[kAimsAtPoint] = 1;
    show_cursor(round);
    // A motion of 5000 from (500, 300) overshoots each limit in the table, so the resulting cursor
    // is the limit itself.
    round.move(c.dx, c.dy);
    const Messages step = round.step();
    EXPECT_EQ(round.input.cursor().cursor, c.expected);
    // The shift rounds down, for negative positions as well, so -4 * kPx is sent as -4.
    EXPECT_EQ(step, (Messages{message(kinds::kPlaceCursor, {1, c.expected.x >> 16, c.expected.y >> 16})}));
  }
}

TEST(TeamStepCursor, BetweenStepsTheCursorMovesOnScreenAndTheNextStepSendsIt) {
  InputRound round;
  sim::Team& team = round.add_team(1, 0);
  team.weapon = 15;
  team.traits[kAimsAtPoint] = 1;
  show_cursor(round);
  // What this step sends is not checked; the assertions are about the motion that follows it.
  round.step();
  round.move(3, 4);
  // The frame uses the motion for the screen only: no message, just an interface action with the
  // new horizontal position in fixed point, 503 * kPx.
  round.input.take_frame(round.state, round.keys, {});
  EXPECT_TRUE(round.input.take_frame_messages().empty());
  const std::vector<UiAction> actions = round.input.take_ui_actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (UiAction{ui::TeamAction{1, 503 * kPx}}));
  EXPECT_EQ(ui_kind(actions[0]), 15);
  // No new motion arrives before this step. It sends because the cursor, moved by (3, 4) during
  // the frame, differs from the point sent before.
  EXPECT_EQ(round.step(), (Messages{message(kinds::kPlaceCursor, {1, 503, 304})}));
}

TEST(TeamStepPlacement, AClickProbesThePlacementAndTakesThePlaceFound) {
  struct Case {
    std::int32_t logic;
    bool found;
    Messages expected;
  };
  // The cursor stands at (123.5, 150.25); a place found is its whole pixel.
  const std::int32_t packed = 123 | (150 << 16);
  const std::vector<Case> cases{
      {500, true, {message(kinds::kTakeTarget, {1, 1, packed, 1, 1}), message(kinds::kKeyFire, {1})}},
      {500, false, {message(kinds::kTakeTarget, {1, 1, packed, 1, 1}), message(kinds::kKeyFire, {1})}},
      {1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logic * 10 + c.found);
    InputRound round;
    round.set_logic(c.logic);
    // A limit of 0 leaves the probe without any place to find, which is how the refused rows are
    // made.
    if (!c.found) round.state.frame_block.deep_limit = 0;
    sim::Team& team = round.add_team(1, 0, 100);
    team.weapon = 40;
    team.traits[kUsesCursor] = 1;
    show_cursor(round);
    const CursorPoint at{123 * kPx + 0x8000, 150 * kPx + 0x4000};
    // Overrides the point from show_cursor with one that has fractions in both directions, so that
    // snapping to a whole pixel can be told from leaving the cursor alone.
    round.input.observe(sim::events::CursorPlaced{1, at.x, at.y, 0});
    round.input.update_input(round.state, round.keys);
    round.click(0, true);
    EXPECT_EQ(round.step(), c.expected);
    const std::vector<match_engine::Placement> probes = round.input.take_placements();
    ASSERT_EQ(probes.size(), 1u);
    // The probe is made in all three rows, even where no message follows, and it gets the exact
    // fractional point.
    EXPECT_EQ(probes[0], (match_engine::Placement{round.state.worm_object(1, 1), at.x, at.y}));
    // Only a place found moves the cursor. With logic 500 the messages are the same either way, so
    // this is where the first two rows differ.
    EXPECT_EQ(round.input.cursor().cursor, (c.found ? CursorPoint{123 * kPx, 150 * kPx} : at));
  }
}

TEST(TeamStepWatches, WhileAShotWalksOnlyTheHeldKeysAndFromLogicFourEightySevenTheMarkerAndNextWorm) {
  for (const std::int32_t logic : {486, 487}) {
    InputRound round;
    round.set_logic(logic);
    round.state.frame_block.worm_select = 1;
    sim::Team& team = round.add_team(1, 0);
    team.weapon = 15;
    team.shots_out = 1;
    team.flights = 1;
    round.begin_turn(1);
    // Space is held as well but appears in neither expected list: no fire starts while the shot is
    // out. The steering message comes ahead of the other two.
    for (const std::uint8_t k : {key::t, key::tab, key::left, key::space}) round.press(k);
    Messages expected{message(kinds::kSteerLeft, {1})};
    if (logic >= 487) {
      expected.push_back(message(kinds::kMarkerAsked, {1}));
      expected.push_back(message(kinds::kNextWorm, {1}));
    }
    EXPECT_EQ(round.step(), expected) << logic;
  }
}

TEST(TeamStepWatches, AShotTakingCommandsDetonatesOnTheFireRoleOrWhenAsked) {
  InputRound round;
  sim::Team& team = round.add_team(1, 0);
  team.shots_out = 1;
  team.counter_82 = 1;
  round.begin_turn(1);
  // A shot that takes commands does not go off by itself; it needs a request or the fire key. The
  // filter ignores whatever else the step sends.
  EXPECT_TRUE(of_kind(round.step(), kinds::kDetonate).empty());
  // The request is used up by the next step, so the one after it sends no detonation.
  round.input.observe(sim::events::TeamValue50{1});
  EXPECT_EQ(of_kind(round.step(), kinds::kDetonate), (Messages{message(kinds::kDetonate, {1})}));
  EXPECT_TRUE(of_kind(round.step(), kinds::kDetonate).empty());  // answered once
  round.press(key::space);
  EXPECT_EQ(of_kind(round.step(), kinds::kDetonate), (Messages{message(kinds::kDetonate, {1})}));
}

TEST(TeamStepAim, TheAimLockHoldsTheWalkForOneStepAfterAnAimInStateOneOTwo) {
  InputRound round;
  round.input.set_switches({.aim_lock_rule = 1});
  round.add_team(1, 0, 102);
  round.begin_turn(1);
  round.press(key::up);
  round.press(key::left);
  // The lock is already down to 1 when this step ends, which lets the next one walk.
  EXPECT_TRUE(round.step().empty());  // 0 -> 2: no aim, no walk
  EXPECT_EQ(round.input.team_keys(1).aim_lock, 1);
  // Up is still held, yet only the walk comes out: aiming stays blocked while a single walk key is
  // down.
  EXPECT_EQ(round.step(), (Messages{message(kinds::kKeyLeft, {1})}));
  round.release(key::up);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kKeyLeft, {1})}));
  EXPECT_EQ(round.input.team_keys(1).aim_lock, 0);
  round.press(key::right);  // both walk keys: the lock is off, aiming is free
  round.press(key::up);
  EXPECT_EQ(round.step(), (Messages{message(kinds::kKeyUp, {1}), message(kinds::kKeyLeft, {1}),
                                    message(kinds::kKeyRight, {1})}));
}

TEST(TeamStepNotices, EachNoticeComesOutForItsCause) {
  struct Case {
    std::string_view text;
    std::function<void(InputRound&)> set_up;
  };
  // Marks the object dead but leaves the team's turn running, so the step meets a turn whose worm
  // is gone.
  const auto kill_worm = [](InputRound& r) { r.state.objects.at(r.state.worm_object(1, 1)).dead = 1; };
  const std::vector<Case> cases{
      {notice::kHeldKeysWithoutWorm,
       [&](InputRound& r) {
         r.team_body(1).shots_out = 1;
         kill_worm(r);
       }},
      {notice::kAwayWormPlaced,
       [](InputRound& r) {
         r.set_worm_state(1, 100);
         r.state.teams.stocks[0].ammo[57] = 1;
       }},
      {notice::kCursorWithoutWorm,
       [&](InputRound& r) {
         r.team_body(1).weapon = 15;
         // The cursor is shown while the worm still lives; killing it afterwards leaves a cursor
         // that belongs to no worm.
         show_cursor(r);
         kill_worm(r);
       }},
      {notice::kGirderBeforeMinusOne,
       [](InputRound& r) {
         r.set_logic(-2);
         r.team_body(1).weapon = 34;
         show_cursor(r);
         r.click(0, true);
       }},
      {notice::kPlacementRefused,
       [](InputRound& r) {
         // The same conditions as the refused row of the placement test: an old logic version and
         // a probe that finds nothing.
         r.set_logic(1);
         r.state.frame_block.deep_limit = 0;
         r.team_body(1).weapon = 40;
         show_cursor(r);
         r.click(0, true);
       }},
      {notice::kGirderWithoutImage,
       [](InputRound& r) {
         r.team_body(1).weapon = 36;
         show_cursor(r);
         r.move(1, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InputRound round;
    round.add_team(1, 0);
    round.begin_turn(1);
    // The set-up runs after the turn has begun, so it can change the state the step will see
    // without starting the turn again.
    c.set_up(round);
    // The away command is the chat line's: a chat that sets it.
    MatchInput away_input(KeyTable{default_bindings(), default_contexts()}, {.chat = std::make_unique<AwayChat>()});
    MatchInput& used = c.text == notice::kAwayWormPlaced ? away_input : round.input;
    if (&used == &away_input) {
      // This second input never saw begin_turn, which informed round.input only. It must hear of
      // the turn and take a frame before its step.
      away_input.observe(sim::events::TurnOfTeam{1});
      away_input.take_frame(round.state, round.keys, {});
    }
    used.step_input(round.state, round.keys);
    const std::span<const std::string_view> notices = used.notices();
    EXPECT_EQ(std::ranges::count(notices, c.text), 1);
    // Together with the count this demands exactly one notice, so a cause that also set off
    // another would fail.
    EXPECT_EQ(notices.size(), 1u);
  }
}

}  // namespace
}  // namespace pvr::controls
