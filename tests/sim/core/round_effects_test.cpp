/// @file round_effects_test.cpp The round-wide effects on a root Manager:
/// the earthquake's and the flash's eased levels, the rising water and the
/// Scales of Justice's shares; and the round's result read from the state.
#include "sim/core/round_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "sim/core/observer_log.h"
#include "sim/core/round_result.h"

namespace pvr::sim {
namespace {

using test::ObserverLog;

/// A root Manager alone, stepped without the object rules.
struct EffectRound {
  EffectRound() {
    state.settings.set_i32(0, 500);
    root = state.objects.add_root(Manager{});
    // A progress of -1 means that an effect is idle, so a test starts just those effects whose
    // progress it sets to 0 or more.
    manager().water_progress = -1;
    manager().flash_progress = -1;
    manager().quake_progress = -1;
  }
  Manager& manager() { return state.objects.manager_at(root); }
  void step() { Manager::step_effects(manager(), ObjectRef(context, root)); }
  bool noted(std::string_view text) const {
    return std::find(state.fidelity_notes.begin(), state.fidelity_notes.end(), text) != state.fidelity_notes.end();
  }
  /// Team t (1 to 6) of an alliance with worms of these healths.
  void add_team(std::int32_t t, std::uint8_t alliance, std::initializer_list<std::int32_t> healths) {
    // Each team has 16 bytes of settings from 100 on, so team 2 starts at 116 and its alliance is
    // byte 119.
    const auto at = 100 + 16 * static_cast<std::size_t>(t - 1);
    state.settings.set_byte(at + 3, alliance);
    // Byte 90 is the team count. It is raised to t but not lowered, so teams may be added in any
    // order.
    state.settings.set_byte(90, static_cast<std::uint8_t>(std::max<std::int32_t>(state.settings.team_count(), t)));
    TeamRecord& team = state.team(t);
    team.worm_count = static_cast<std::int32_t>(healths.size());
    std::int32_t w = 1;
    for (const std::int32_t h : healths) state.worm(t, w++).health() = h;
  }
  std::vector<std::int32_t> healths(std::int32_t t) const {
    std::vector<std::int32_t> found;
    for (std::int32_t w = 1; w <= state.team(t).worm_count; ++w) found.push_back(state.worm(t, w).health());
    return found;
  }

  MatchState state;
  ObserverLog log;
  // The context is built from state and the address of log, and members are built in the order
  // they are declared, so both must stand above it.
  StepContext context{state, &log};
  ObjectId root = 0;
};

TEST(RoundEffects, AnEarthquakeRisesToItsPeakAndEasesBackToNothing) {
  EffectRound round;
  round.manager().quake_seconds = 2;
  round.manager().quake_progress = 0;
  std::vector<std::int32_t> targets;
  std::int32_t highest = 0;
  // Two seconds are 100 frames, and progress grows by 65536 / 100 = 655 a frame. Frame 101 works
  // with 65,500, still short of the whole, and only then does the effect go idle.
  for (int frame = 1; frame <= 101; ++frame) {
    round.step();
    targets.push_back(round.manager().quake_target);
    highest = std::max(highest, round.manager().quake_level);
    EXPECT_EQ(round.state.quake_strength, round.manager().quake_level << 3);
  }
  // The target is twice the distance to the nearer end of the progress, plus 13,107: that alone at
  // 0, 2 * 32,750 + 13,107 = 78,607 in the middle, and 2 * 36 + 13,107 = 13,179 on the last frame.
  EXPECT_EQ(targets.front(), 13107);
  EXPECT_EQ(targets[50], 78607);  // p = 32,750
  EXPECT_EQ(*std::max_element(targets.begin(), targets.end()), 78607);
  EXPECT_EQ(targets.back(), 13179);
  EXPECT_EQ(round.manager().quake_progress, -1);
  // The target climbs past 0x10000, but the level is held there.
  EXPECT_EQ(highest, 0x10000);
  EXPECT_EQ(round.state.status.lose_control_timer, 12);
  EXPECT_EQ(round.state.frame_block.lose_control_twin, 12);

  // Idle again: the target is 0 and the level falls by 3,276 a frame to 0.
  std::int32_t level = round.manager().quake_level;
  while (level > 0) {
    round.step();
    EXPECT_EQ(round.manager().quake_target, 0);
    // The last fall is cut short at 0, so the level doesn't turn negative.
    EXPECT_EQ(round.manager().quake_level, std::max(0, level - 3276));
    level = round.manager().quake_level;
  }
  EXPECT_EQ(round.state.quake_strength, 0);
  // Each frame tells both levels, the earthquake's on channels 1 and 2,
  // the idle flash's (0) on channels 3 and 4.
  const auto cues = round.log.events_of<events::CueSound>();
  // Two channels for each of two effects make four cues a frame, so the last four belong to the
  // last frame.
  ASSERT_EQ(cues.size() % 4, 0u);
  ASSERT_FALSE(cues.empty());
  const std::size_t last = cues.size() - 4;
  EXPECT_EQ(cues[last].channel.channel, 1);
  EXPECT_EQ(cues[last + 1].channel.channel, 2);
  EXPECT_EQ(cues[last + 2].channel.channel, 3);
  EXPECT_EQ(cues[last + 3].channel.channel, 4);
}

TEST(RoundEffects, ALevelRisesOnlyByAWholeStepAndFallsPastItsTarget) {
  // A progress of 0x4000 targets 0x8000 + 0x3333 = 45,875; a long flash
  // keeps the target there.
  for (const auto& [start, after] : {std::pair{45875 - 1000, 45875 - 1000}, std::pair{45875 + 1000, 45875 - 2276},
                                     std::pair{45875 - 3276, 45875}, std::pair{0x10000 + 5000, 0x10000}}) {
    EffectRound round;
    round.manager().flash_seconds = 1000;
    round.manager().flash_progress = 0x4000;
    round.manager().flash_level = start;
    round.step();
    EXPECT_EQ(round.manager().flash_target, 45875);
    EXPECT_EQ(round.manager().flash_level, std::clamp(after, 0, 0x10000)) << start;
  }
}

TEST(RoundEffects, EffectsOfNoLengthAreNotedAndLeaveTheirLevels) {
  EffectRound round;
  // The lengths in seconds are left unset here, so each effect would have to divide by zero. It
  // notes that instead and keeps its progress.
  round.manager().quake_progress = 0;
  round.manager().quake_level = 500;
  round.manager().flash_progress = 0;
  round.manager().water_progress = 0;
  round.state.frame_block.water_level = 100;
  round.manager().water_from = 100 << 16;
  round.manager().water_to = 90 << 16;
  round.step();
  // The second step meets the same divisions again, and the note must still appear only once.
  round.step();
  EXPECT_TRUE(round.noted("a division WA.exe faults on (the earthquake's length)"));
  EXPECT_TRUE(round.noted("a division WA.exe faults on (the flash's length)"));
  EXPECT_TRUE(round.noted("a division WA.exe faults on (the water's rise)"));
  EXPECT_EQ(std::count(round.state.fidelity_notes.begin(), round.state.fidelity_notes.end(),
                       "a division WA.exe faults on (the water's rise)"),
            1);
  EXPECT_EQ(round.manager().quake_level, 500);
  EXPECT_EQ(round.manager().quake_progress, 0);
  // The level of 500 isn't passed on to the state either: the effect stops before it writes its
  // strength or sends its cues.
  EXPECT_EQ(round.state.quake_strength, 0);
  EXPECT_TRUE(round.log.events_of<events::CueSound>().empty());
}

TEST(RoundEffects, RisingWaterClearsEachRowItCovers) {
  EffectRound round;
  LandBitmap& land = round.state.land_bitmap;
  land.width = 20;  // two bytes a row, the second half used
  land.height = 120;
  land.row_bytes = 4;
  // Land starts solid in each bit, the padding past pixel 19 included, so a bit cleared by mistake
  // would show.
  land.bits.assign(land.row_bytes * land.height, 0xFF);
  round.state.land.top_limit = static_cast<std::int32_t>(0xF8020000u);
  round.state.frame_block.water_level = 100;
  // Message 89's start: 50 pixels over 1 s.
  round.manager().water_from = 100 << 16;
  round.manager().water_to = 50 << 16;
  // One second is 50 frames, so the line moves about one pixel a frame. Levels count downwards
  // from the top, which is why rising water goes from 100 to 50.
  round.manager().water_seconds = 1;
  round.manager().water_progress = 0;
  std::vector<std::int32_t> lines;
  for (int frame = 1; frame <= 51; ++frame) {
    round.step();
    lines.push_back(round.state.frame_block.water_level);
  }
  EXPECT_EQ(lines[0], 100);
  // Progress is 65536 / 50 = 1,310 on the second frame, so the line is a little above 99 and is
  // cut to 99. On frame 51 it is 65,500, which gives 50 in the same way.
  EXPECT_EQ(lines[1], 99);
  EXPECT_EQ(lines[49], 51);
  EXPECT_EQ(lines[50], 50);
  EXPECT_EQ(round.manager().water_progress, -1);
  EXPECT_EQ(round.state.world_water.water_line, 50);
  EXPECT_EQ(round.state.frame_block.deep_limit, 50 + 160 + 40);
  for (std::uint32_t y = 0; y < land.height; ++y) {
    // Only rows the line passes are cleared. Those from 100 down were under water from the start
    // and keep their bits.
    const bool covered = y >= 50 && y < 100;
    const auto row = land.bits.begin() + static_cast<std::ptrdiff_t>(y * land.row_bytes);
    EXPECT_EQ(row[0], covered ? 0x00 : 0xFF) << y;
    EXPECT_EQ(row[1], covered ? 0x00 : 0xFF) << y;
    // The lowest bit is the leftmost pixel, so pixels 16 to 19 are the low half of the third byte.
    EXPECT_EQ(row[2], covered ? 0xF0 : 0xFF) << y;  // pixels 16 to 19 only
    EXPECT_EQ(row[3], 0xFF) << y;
  }
  // Idle, the water stays.
  round.step();
  EXPECT_EQ(round.state.frame_block.water_level, 50);
}

TEST(RoundEffects, TheWaterKeepsTheDeepLimitWithinSixteenBits) {
  // 160 pixels under a line of 32,600 passes 16 bits once 40 are added.
  for (const auto& [logic, deep] : {std::pair{287, 0x7FD7 + 40}, std::pair{286, 32760 + 40}}) {
    EffectRound round;
    round.state.settings.set_i32(0, logic);
    round.state.frame_block.water_level = 32600;
    // Start and end are equal, so the line stays at 32,600 while the effect runs and sets the
    // limit.
    round.manager().water_from = round.manager().water_to = 32600 << 16;
    round.manager().water_seconds = 1;
    round.manager().water_progress = 0;
    round.step();
    EXPECT_EQ(round.state.frame_block.deep_limit, deep) << logic;
  }
}

TEST(ScalesOfJustice, SharesTheHealthEvenlyOverAlliancesTeamsAndWorms) {
  // Two alliances: 301 gives each 150, the remainder is lost; a worm that
  // rises gets no message.
  EffectRound two;
  two.add_team(1, 0, {100, 51});
  two.add_team(2, 1, {150});
  // Byte 91 is the number of alliances.
  two.state.settings.set_byte(91, 2);
  apply_scales_of_justice(ObjectRef(two.context, two.root));
  EXPECT_EQ(two.healths(1), (std::vector<std::int32_t>{75, 75}));
  EXPECT_EQ(two.healths(2), (std::vector<std::int32_t>{150}));
  // Worm 1 of team 1 goes from 100 to 75 and shows the 25 it lost; worm 2 rises from 51 to 75 and
  // shows nothing.
  EXPECT_EQ(two.log.events_of<events::HealthShown>(), (std::vector<events::HealthShown>{{1, 1, 25, 1}}));
  EXPECT_EQ(two.log.types_to(two.root), (std::vector<std::uint32_t>{kinds::kHealthLost}));
  EXPECT_EQ(two.log.last.spare, 150);

  // One alliance of two living teams shares 301 as 150 and 151, the second
  // team's three living worms as 50, 50 and 51; a dead worm stays dead.
  EffectRound one;
  one.add_team(1, 0, {1});
  one.add_team(2, 0, {100, 0, 100, 100});
  one.state.settings.set_byte(91, 1);
  apply_scales_of_justice(ObjectRef(one.context, one.root));
  EXPECT_EQ(one.healths(1), (std::vector<std::int32_t>{150}));
  // Inside an alliance the remainder goes to the last one served, unlike the split between
  // alliances: 301 is 150 + 151, and 151 is 50 + 50 + 51. The worm at 0 isn't counted in the
  // divisor.
  EXPECT_EQ(one.healths(2), (std::vector<std::int32_t>{50, 0, 50, 51}));
}

TEST(ScalesOfJustice, WhichAlliancesAreVisitedDependsOnTheLogicVersion) {
  // Living teams in alliances 0 and 2: from version 44 the divisor is the
  // two living alliances; versions 44 to 56 visit alliances 0 and 1 only.
  for (const auto& [logic, third] : {std::pair{50, 300}, std::pair{57, 200}, std::pair{43, 133}}) {
    // The total is 400. Version 50 gives alliance 0 its 200 but doesn't reach alliance 2, which
    // keeps 300; version 57 gives both 200; version 43 divides by 3 and gives both 133.
    EffectRound round;
    round.state.settings.set_i32(0, logic);
    round.add_team(1, 0, {100});
    round.add_team(2, 2, {300});
    round.state.settings.set_byte(91, 3);
    apply_scales_of_justice(ObjectRef(round.context, round.root));
    // Below 44 the divisor is the alliance count, 3: each share is 133.
    EXPECT_EQ(round.healths(1), (std::vector<std::int32_t>{logic < 44 ? 133 : 200})) << logic;
    EXPECT_EQ(round.healths(2), (std::vector<std::int32_t>{third})) << logic;
  }
}

TEST(ScalesOfJustice, NoLivingTeamIsNotedAndChangesNothing) {
  EffectRound round;
  // Neither team counts as living: one has no worm above 0, and the other is out although its worm
  // has 40. That leaves no alliance to divide by.
  round.add_team(1, 0, {0, -5});
  round.add_team(2, 1, {40});
  round.state.team(2).out = 1;
  round.state.settings.set_byte(91, 2);
  apply_scales_of_justice(ObjectRef(round.context, round.root));
  EXPECT_TRUE(round.noted("a division WA.exe faults on (the Scales of Justice with no living alliance)"));
  EXPECT_EQ(round.healths(2), (std::vector<std::int32_t>{40}));
  EXPECT_TRUE(round.log.events.empty());
}

TEST(RoundResult, ReportsTheRoundWithItsRowsClamped) {
  MatchState state;
  state.outcome = 5;
  state.frame_block.match_clock = 61000;
  state.frame_block.play_clock = 45000;
  state.short_round_rule = 1;
  state.result_layout = 4;
  state.settings.set_byte(288, 3);
  // The counts are set out of range on purpose: 7 teams are reported as 6, 9 worms as 8, and -1
  // worms as none.
  state.teams.team_count = 7;
  state.teams.records[0].worm_count = 9;
  state.teams.records[0].out = 1;
  state.teams.records[0].reported = 77;
  state.teams.records[1].worm_count = -1;
  WormRecord& worm = state.teams.records[0].worms[0];
  // Each word holds 100 plus its index, so a value in the result tells which word it was copied
  // from.
  for (std::size_t k = 0; k < worm.words.size(); ++k) worm.words[k] = static_cast<std::int32_t>(100 + k);
  state.teams.alliance_count = 2;
  state.teams.stocks[1].ammo[3] = 70000;
  state.teams.stocks[1].ammo[4] = -1;

  const RoundResult result = round_result(state, 2);
  // The state holds 5, but the outcome passed in wins.
  EXPECT_EQ(result.outcome, 2);
  EXPECT_EQ(result.match_clock, 61000);
  EXPECT_EQ(result.play_clock, 45000);
  EXPECT_EQ(result.short_round_rule, 1);
  EXPECT_EQ(result.result_layout, 4);
  EXPECT_EQ(result.player_count, 3);
  ASSERT_EQ(result.teams.size(), 6u);
  ASSERT_EQ(result.teams[0].worms.size(), 8u);
  EXPECT_TRUE(result.teams[1].worms.empty());
  EXPECT_EQ(result.teams[0].out, 1);
  EXPECT_EQ(result.teams[0].after_worms, 77);
  const std::array<std::int32_t, 28> row = result.teams[0].worms[0];
  // Words 21 to 23 come first, then 28, then 24 to 27; words 1 to 20 fill the rest, so the last
  // entry is 120.
  EXPECT_EQ((std::vector<std::int32_t>(row.begin(), row.begin() + 10)),
            (std::vector<std::int32_t>{121, 122, 123, 128, 124, 125, 126, 127, 101, 102}));
  EXPECT_EQ(row[27], 120);
  ASSERT_EQ(result.stocks.size(), 2u);
  // Ammo is cut to 16 signed bits: 70,000 - 65,536 = 4,464, while -1 stays as it is.
  EXPECT_EQ(result.stocks[1][3], 4464);
  EXPECT_EQ(result.stocks[1][4], -1);

  // A negative alliance count gives no stock rows.
  state.teams.alliance_count = -3;
  EXPECT_TRUE(round_result(state, 2).stocks.empty());
}

TEST(RoundResult, OnlyKindThreeTakesTheStatesOwnOutcome) {
  MatchState state;
  EXPECT_EQ(round_result(state, kOutcomeOfState).outcome, 3);
  state.outcome = 5;
  EXPECT_EQ(round_result(state, kOutcomeOfState).outcome, 5);
  // The state still holds 5, so 1 and 4 coming back unchanged shows that it isn't consulted for
  // them.
  EXPECT_EQ(round_result(state, 1).outcome, 1);
  EXPECT_EQ(round_result(state, 4).outcome, 4);
}

}  // namespace
}  // namespace pvr::sim
