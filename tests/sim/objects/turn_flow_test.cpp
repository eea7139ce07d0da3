/// @file turn_flow_test.cpp Input-free rounds of the set-up fixture played
/// from turn to turn, and the standings and end-of-round rules on crafted
/// states: time outs, the countdown, the pause, sudden death, the swaps and
/// drops of the standings, the kill lines and the end rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "sim/core/bodies/manager.h"
#include "sim/core/observer_log.h"
#include "sim/core/standings.h"
#include "sim/objects/turn_rules.h"
#include "support/timed_round.h"

namespace pvr::sim {
namespace {

using pvr::test::manager_of;
using pvr::test::step_quietly;
using pvr::test::TimedRoundSpec;
using test::ObserverLog;

bool noted(const MatchState& state, std::string_view text) {
  return std::find(state.fidelity_notes.begin(), state.fidelity_notes.end(), text) != state.fidelity_notes.end();
}

/// Steps until the test holds; the frames stepped, or -1 past the limit.
template <typename F>
int step_until(MatchState& state, F&& test, int limit = 20000, MatchObserver* observer = nullptr) {
  for (int n = 1; n <= limit; ++n) {
    step_quietly(state, observer);
    if (test()) return n;
  }
  return -1;
}

TEST(TurnFlow, ATurnTimesOutAfterItsTimeWithTheCountdownAsEvents) {
  TimedRoundSpec spec;
  spec.turn_seconds = 30;
  spec.round_seconds = 600;
  MatchState state = pvr::test::timed_round(spec);
  Manager& m = manager_of(state);
  ASSERT_GT(step_until(state, [&] { return m.current_team != 0; }), 0);
  EXPECT_EQ(m.turn_time_left, 30000);
  // Each frame's speech and countdown ticks, by the frame of the turn.
  struct Sounds : MatchObserver {
    void on_message(ObjectId, const Message&) override {}
    void on_command(const InputMessage&) override {}
    void on_event(const Event& e) override {
      if (const auto* s = std::get_if<events::SoundPlay>(&e)) {
        if (s->sound == SoundRef::speech(1, 22)) speech.push_back(frame);
        if (s->sound == SoundRef::effect(93)) ticks.push_back(frame);
      }
      if (std::holds_alternative<events::TurnEnded>(e) && ended == 0) ended = frame;
    }
    int frame = 0;
    int ended = 0;
    std::vector<int> speech;
    std::vector<int> ticks;
  } sounds;
  const std::int32_t team = m.current_team;
  for (sounds.frame = 1; sounds.frame <= 1600 && sounds.ended == 0; ++sounds.frame) step_quietly(state, &sounds);
  EXPECT_EQ(team, 1);
  EXPECT_EQ(sounds.ended, 1500);
  // The speech at the first frame below 5,000 ms (4,980 left), a tick at
  // each new whole second after it (3,980 ms left is second 4) and the
  // time-out's own tick.
  EXPECT_EQ(sounds.speech, std::vector<int>{1251});
  EXPECT_EQ(sounds.ticks, (std::vector<int>{1301, 1351, 1401, 1451, 1500}));
  EXPECT_EQ(m.current_team, 0);
}

TEST(TurnFlow, APausedManagerHoldsEveryClock) {
  MatchState state = pvr::test::timed_round({});
  Manager& m = manager_of(state);
  ASSERT_GT(step_until(state, [&] { return m.current_team != 0; }), 0);
  const std::vector<InputMessage> pause{InputMessage{kinds::kPauseClocks, 0, {}, 0}};
  step_frame(state, pause, StepOptions{}, nullptr, &object_rules());
  const Manager held = m;
  const std::int32_t play = state.frame_block.play_clock;
  for (int n = 0; n < 500; ++n) step_quietly(state);
  EXPECT_EQ(m.turn_time_left, held.turn_time_left);
  EXPECT_EQ(m.round_time_left, held.round_time_left);
  EXPECT_EQ(state.frame_block.play_clock, play);
  EXPECT_EQ(m.current_team, held.current_team);
  const std::vector<InputMessage> resume{InputMessage{kinds::kResumeClocks, 0, {}, 0}};
  step_frame(state, resume, StepOptions{}, nullptr, &object_rules());
  step_quietly(state);
  EXPECT_LT(m.turn_time_left, held.turn_time_left);
}

// A round begins as if a turn had just ended, so the first pass between
// turns, before the first turn starts, is the first turn end.
TEST(TurnFlow, NoRoundTimeStartsSuddenDeathAtTheFirstTurnEnd) {
  TimedRoundSpec spec;
  spec.round_seconds = 0;
  spec.end_at_round_time = false;
  MatchState state = pvr::test::timed_round(spec);
  Manager& m = manager_of(state);
  EXPECT_EQ(m.sudden_death_turns, 1);
  ObserverLog log;
  ASSERT_GT(step_until(state, [&] { return m.current_team != 0; }, 20000, &log), 0);
  ASSERT_EQ(log.events_of<events::SuddenDeathShown>().size(), 1u);
  const auto at = [&](std::string_view text) {
    return std::find(log.order.begin(), log.order.end(), text) - log.order.begin();
  };
  EXPECT_LT(at("event 18"), at("event 5"));  // sudden death, then the first turn of a team
  EXPECT_EQ(m.sudden_death_started, 1);
  EXPECT_EQ(state.status.sudden_death_begun, 1);
  EXPECT_EQ(log.events_of<events::SuddenDeathSound>().front().value, 13);
}

TEST(TurnFlow, TheRoundTimeRunningOutDrawsTheTurnsBeforeSuddenDeath) {
  TimedRoundSpec spec;
  spec.teams = {1, 1, 1, 1};
  spec.alliances = 4;
  spec.round_seconds = 2;
  spec.end_at_round_time = false;
  MatchState state = pvr::test::timed_round(spec);
  Manager& m = manager_of(state);
  ASSERT_GT(step_until(state, [&] { return m.round_time_left == 0 && m.current_team != 0; }), 0);
  EXPECT_GE(m.sudden_death_turns, 1);
  EXPECT_LE(m.sudden_death_turns, 4);
}

TEST(TurnFlow, RoundsPlayToTheirEndByTimeOuts) {
  for (const bool computer : {false, true}) {
    TimedRoundSpec spec;
    spec.teams = {1, 1, 1};
    spec.alliances = 3;
    MatchState state = pvr::test::timed_round(spec);
    if (computer) state.settings.set_byte(100 + 16, 0xFF);  // team 2 without a session player
    if (computer) std::get<Team>(state.objects.at(state.objects.find_by_tag(2, kClassTeam)).body).player = -1;
    Manager& m = manager_of(state);
    const int frames = step_until(state, [&] { return m.round_end_told != 0; });
    ASSERT_GT(frames, 0) << computer;
    EXPECT_TRUE(Manager::match_over(m, state));
    EXPECT_EQ(state.outcome, 0);
    EXPECT_GE(m.turn_count, 4);
    EXPECT_EQ(noted(state, "a computer team's turn"), computer);
  }
}

/// Two teams of one alliance, or of two, with the standings reset.
MatchState standings_state(bool one_alliance) {
  MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_byte(90, 2);
  state.settings.set_byte(100, 0);  // both teams with session player 0
  state.settings.set_byte(116, 0);
  state.settings.set_byte(100 + 3, 0);
  state.settings.set_byte(116 + 3, one_alliance ? 0 : 1);
  for (std::int32_t t = 1; t <= 2; ++t) {
    state.team(t).worm_count = 1;
    state.worm(t, 1).health() = 100;
  }
  state.frame_block.max_team_health = 200;
  reset_standings(state);
  return state;
}

TEST(Standings, ASwapTakesSeventeenFramesAndEqualsNeverSwap) {
  MatchState state = standings_state(true);
  EXPECT_FALSE(standings_out_of_order(state));
  EXPECT_FALSE(start_standings_swap(state));
  state.worm(2, 1).health() = 150;
  ASSERT_TRUE(standings_out_of_order(state));
  ASSERT_TRUE(start_standings_swap(state));
  const Panel& panel = state.status.turn_order.alliance_panels[0];
  int frames = 0;
  while (panel.swap >= 0 && frames < 100) {
    animate_standings(state);
    ++frames;
  }
  EXPECT_EQ(frames, 17);
  EXPECT_EQ(panel.entries[0], 2);
  EXPECT_EQ(panel.entries[1], 1);
  EXPECT_FALSE(standings_out_of_order(state));
}

TEST(Standings, ASkipBounceDropRisesAndFallsInThirtyOneFramesWithoutABounce) {
  MatchState state = standings_state(false);
  state.worm(2, 1).health() = 0;
  ASSERT_TRUE(standing_must_drop(state));
  ASSERT_TRUE(start_standing_drop(state));
  const Panel& group = state.status.turn_order.alliance_panels[1];
  EXPECT_EQ(state.status.queued_team_reaction, 2);
  int frames = 0;
  int rising = 0;
  std::int32_t volume = 0;
  while (group.drop != 0 && frames < 200) {
    volume |= animate_standings(state);
    ++frames;
    if (group.drop == 1) rising = frames;
  }
  // The 16th frame passes 0xFFFF and begins the fall, which touches the
  // floor 16 steps later.
  EXPECT_EQ(rising, 15);
  EXPECT_EQ(frames, 31);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(group.count, 0);
  // The alliance without teams then leaves the root.
  EXPECT_TRUE(standing_must_drop(state));
  EXPECT_TRUE(start_standing_drop(state));
  EXPECT_EQ(state.status.turn_order.panel.drop, 1);
}

TEST(Standings, BarsMoveAFrameStepAtATimeAndHoldTheTimers) {
  MatchState state = standings_state(false);
  state.worm(1, 1).health() = 50;
  update_team_bar(state, 1);
  EXPECT_EQ(bar_target(state, 1), (50 << 16) / 200);
  EXPECT_EQ(bar_shown(state, 1), 0x10000 - 655);
  EXPECT_EQ(state.frame_block.lose_control_twin, 12);
  state.frame_block.max_team_health = 0;
  state.settings.set_i32(0, 53);
  update_team_bar(state, 1);
  EXPECT_TRUE(noted(state, kNoHealthStandingsNote));
}

TEST(Reactions, KillLinesUseTheirTextsAndCounts) {
  for (const auto& [kills, text] : std::vector<std::pair<std::int32_t, std::uint32_t>>{{1, 1700}, {2, 1701}, {14, 1713}, {20, 1713}}) {
    MatchState state = pvr::test::timed_round({});
    ObserverLog log;
    std::vector<std::uint32_t> line;
    log.hook = [&](ObjectId, const Message& message) {
      if (message.type == kinds::kBoardLine) line.assign(message.payload.begin(), message.payload.begin() + 19);
    };
    StepContext context{state, &log, &object_rules()};
    Manager& m = manager_of(state);
    m.shown_team = 1;
    m.shown_worm = 1;
    state.worm(1, 1).words[turn_rules::kTurnKills] = kills;
    ASSERT_TRUE(Manager::announce_kills(m, ObjectRef{context, state.objects.root_id()}));
    ASSERT_EQ(line.size(), 19u);
    EXPECT_EQ(line[6], text) << kills;
    EXPECT_EQ(line[8], static_cast<std::uint32_t>(kills));
    EXPECT_EQ(line[4], 17u);  // colour 17 + the team's slot alliance
    EXPECT_EQ(state.worm(1, 1).words[turn_rules::kTurnKills], 0);
    EXPECT_FALSE(Manager::announce_kills(m, ObjectRef{context, state.objects.root_id()}));
  }
}

TEST(Reactions, TheEndRulesDecideTheRound) {
  struct Case {
    std::int32_t rule;
    std::uint8_t alliance_count;
    std::int32_t living_alliances;  ///< of the two teams' alliances 0 and 1
    bool computer_second;
    bool over;
  };
  const std::vector<Case> cases{
      {1, 2, 2, false, false}, {1, 2, 1, false, true},  {1, 1, 1, false, false}, {1, 1, 0, false, true},
      {2, 2, 2, false, true},  {2, 2, 2, true, false},  {2, 2, 1, true, true},   {3, 2, 2, false, false},
      {3, 2, 1, true, false},  {0, 2, 2, false, true},  {7, 2, 2, false, true},
  };
  for (const Case& c : cases) {
    MatchState state = standings_state(false);
    state.settings.set_i32(220, c.rule);
    state.settings.set_byte(91, c.alliance_count);
    if (c.computer_second) state.settings.set_byte(116, 0xFF);
    if (c.living_alliances < 2) state.worm(2, 1).health() = 0;
    if (c.living_alliances < 1) state.worm(1, 1).health() = 0;
    Manager m;
    m.round_time_left = 1000;
    EXPECT_EQ(Manager::match_over(m, state), c.over)
        << "rule " << c.rule << " alliances " << c.living_alliances << " computer " << c.computer_second;
  }
  MatchState state = standings_state(false);
  state.settings.set_i32(220, 1);
  Manager m;
  EXPECT_FALSE(Manager::match_over(m, state) && m.round_time_left != 0);
  state.settings.set_byte(7, 1);  // the round ends at its time, between turns
  EXPECT_TRUE(Manager::match_over(m, state));
  m.current_team = 1;
  EXPECT_FALSE(Manager::match_over(m, state));
  state.outcome = 4;
  EXPECT_TRUE(Manager::match_over(m, state));
}

TEST(TurnFlowNotes, CraftedStatesGiveEachNoteOnce) {
  TimedRoundSpec spec;
  spec.end_at_round_time = false;
  MatchState state = pvr::test::timed_round(spec);
  ObserverLog log;
  StepContext context{state, &log, &object_rules()};
  const ObjectRef root{context, state.objects.root_id()};
  Manager& m = manager_of(state);
  const auto in_turn = [&] {
    m.current_team = 1;
    m.current_worm = 1;
    m.turn_time_left = 10000;
  };
  // Sudden death drawn over no teams, and the scheme's setup queue.
  state.settings.set_byte(90, 0);
  state.settings.set_u16(346, 1);
  in_turn();
  m.round_time_left = 20;
  Manager::step_turn(m, root);
  EXPECT_TRUE(noted(state, "a division WA.exe faults on (sudden death without teams)"));
  EXPECT_TRUE(noted(state, "the scheme's setup queue"));
  state.settings.set_byte(90, 2);
  // A team reaction past the roster.
  state.status.queued_team_reaction = 7;
  Manager::step_standings(m, root);
  EXPECT_TRUE(noted(state, kQueuedReactionNote));
  state.status.queued_team_reaction = 0;
  // A retreat that ends without the team's object.
  in_turn();
  state.objects.at(state.objects.find_by_tag(1, kClassTeam)).dead = 1;
  m.retreat_over = 1;
  EXPECT_FALSE(Manager::step_retreat(m, root));
  EXPECT_TRUE(noted(state, "a retreat's end without the team's object"));
  // A roster worm count past the eight worms with worm selection on.
  state.settings.set_byte(210, 1);
  state.settings.set_i32(100 + 4, 9);
  Manager::start_turn(m, root, 1);
  EXPECT_TRUE(noted(state, "a roster worm count past the eight worms"));
  // The event queue between turns, noted once however often it is passed.
  state.settings.set_u16(344, 1);
  m.turn_ended = 1;
  m.current_team = 0;
  Manager::between_turns(m, root);
  EXPECT_TRUE(noted(state, "the scheme's event queue"));
  const std::size_t notes = state.fidelity_notes.size();
  m.turn_ended = 1;
  m.current_team = 0;
  Manager::between_turns(m, root);
  EXPECT_EQ(state.fidelity_notes.size(), notes);
}

}  // namespace
}  // namespace pvr::sim
