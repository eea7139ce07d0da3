/*
 * Checks how Manager::next_team picks the next team to play, how the peeks put its cursors back,
 * which worms count as hurt, dying or placing, and how the wind is drawn. The tests start from a
 * Roster, whose settings bytes, team records and manager cursors must agree, and then change the
 * few words under test. next_team moves the cursors as it goes, so the result of a call depends on
 * the calls before it. The wind tests go through draw, which runs draw_wind under an observer log,
 * and compare the result and the generator's word with values worked out by hand or by lcg.
 */
#include "sim/core/turn_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/core/match_state.h"
#include "sim/core/message_kinds.h"
#include "sim/core/observer_log.h"

namespace pvr::sim {
namespace {

// One step of the match's random generator, modulo 2^32 through unsigned overflow, so the tests
// can follow main_random on their own.
std::uint32_t lcg(std::uint32_t s) {
  return s * MatchState::kRandomMultiplier + MatchState::kRandomIncrement;
}

/// A round of teams by alliance (team t + 1 in alliances[t]), each with
/// two living worms, and the root manager.
struct Roster {
  explicit Roster(std::vector<std::uint8_t> alliances, std::int32_t logic = 500) {
    state.settings.set_i32(0, logic);
    const auto teams = static_cast<std::int32_t>(alliances.size());
    state.settings.set_byte(90, static_cast<std::uint8_t>(teams));
    std::uint8_t most = 0;
    for (std::int32_t t = 1; t <= teams; ++t) {
      const std::uint8_t a = alliances[static_cast<std::size_t>(t - 1)];
      // Ends as the highest alliance number plus one, not the number of different alliances: {0,
      // 1, 0} gives 2.
      most = std::max<std::uint8_t>(most, a + 1);
      // Each team has a 16-byte slot from byte 100 on; byte 3 of the slot is its alliance, and
      // byte 2 is the slot flag that the tests below set.
      state.settings.set_byte(100 + 16 * static_cast<std::size_t>(t - 1) + 3, a);
      TeamRecord& team = state.team(t);
      team.alliance = a;
      team.worm_count = 2;
      for (std::int32_t w = 1; w <= 2; ++w) {
        state.worm(t, w).health() = 50;
        state.worm(t, w).state() = 101;
      }
    }
    state.settings.set_byte(91, most);
    state.teams.team_count = teams;
    root = state.objects.add_root(Manager{});
    manager().cursor_teams = teams;
    manager().team_total = teams;
    // Cursors hold team numbers, which start at 1, so every alliance begins its search at team 1.
    manager().team_cursors.fill(1);
  }
  Manager& manager() { return state.objects.manager_at(root); }
  // Plays n turns in a row; the cursors keep their new places, so a second call would go on from
  // there.
  std::vector<std::int32_t> turns(int n) {
    std::vector<std::int32_t> order;
    for (int k = 0; k < n; ++k) order.push_back(Manager::next_team(manager(), state));
    return order;
  }
  MatchState state;
  ObjectId root = 0;
};

// Alliance 0 has teams 1 and 3, alliance 1 just team 2. Turns alternate between the alliances, so
// team 2 plays every second turn while 1 and 3 share the others.
TEST(TurnOrder, AlliancesTakeTurnsAndEachCyclesItsTeams) {
  Roster round({0, 1, 0});
  EXPECT_EQ(round.turns(7), (std::vector<std::int32_t>{1, 2, 3, 2, 1, 2, 3}));
}

TEST(TurnOrder, SkipsTeamsThatCannotPlayButMovesTheCursor) {
  Roster round({0, 1, 0});
  round.state.worm(1, 1).health() = 0;
  round.state.worm(1, 2).health() = 0;
  round.state.team(3).out = 1;
  // Alliance 0 has nobody: the call tries it and goes on to alliance 1.
  EXPECT_EQ(Manager::next_team(round.manager(), round.state), 2);
  // Each failed try moves the cursor on by one; with three teams, six tries are two full circles.
  EXPECT_EQ(round.manager().team_cursors[0], 1) << "six tries, back to 1";
  // A team of the slot flag takes no turn; one with no worms neither.
  Roster flagged({0, 0});
  flagged.state.settings.set_byte(100 + 2, 1);
  flagged.state.team(2).worm_count = 0;
  EXPECT_EQ(Manager::next_team(flagged.manager(), flagged.state), 0);
}

// State 100 marks a worm still to be placed. Team 2 has one, so alliance 0 is passed over although
// team 1 has living worms.
TEST(TurnOrder, WhilePlacingOnlyTeamsWithAWormToPlacePlay) {
  Roster round({0, 1});
  round.manager().placing = 1;
  round.state.teams.delay_gate = 1;
  round.state.worm(2, 1).state() = 100;
  round.state.settings.set_byte(100 + 16 + 2, 1);  // the slot flag counts only after placing
  EXPECT_EQ(Manager::next_team(round.manager(), round.state), 2);
  EXPECT_EQ(round.manager().placing, 1);
  // Once nobody places, the real order starts from the settings' cursors.
  round.state.worm(2, 1).state() = 101;
  round.state.settings.set_byte(100 + 16 + 2, 0);
  // Byte 92 is the alliance that starts the real order; 1 makes team 2 first, where 0 would give
  // team 1.
  round.state.settings.set_byte(92, 1);
  EXPECT_EQ(Manager::next_team(round.manager(), round.state), 2);
  EXPECT_EQ(round.manager().placing, 0);
  EXPECT_EQ(round.state.teams.delay_gate, 0);
}

TEST(TurnOrder, TheRealOrderStartsAtEachAlliancesFirstTeam) {
  // Alliance 0 holds teams 1, 3 and 4; its starting team index is 2 (the
  // third of them, team 4). Below logic 22 the index is taken as a team
  // number less one.
  for (const std::int32_t logic : {22, 21}) {
    Roster round({0, 1, 0, 0}, logic);
    round.manager().placing = 1;
    // The starting team indexes lie from byte 93 on, one byte per alliance.
    round.state.settings.set_byte(93, 2);
    round.state.settings.set_byte(94, 9);
    Manager::next_team(round.manager(), round.state);
    const Manager& m = round.manager();
    // The starting team plays in this same call and the cursor moves past it: team 4 wraps to 1,
    // while below logic 22 index 2 means team 3 and leaves 4.
    EXPECT_EQ(m.team_cursors[0], logic >= 22 ? 4 % 4 + 1 : 3 % 4 + 1) << logic;
    // Alliance 1 has no tenth team: the team count plus one (its cursor
    // is not tried in this call).
    EXPECT_EQ(m.team_cursors[1], logic >= 22 ? 5 : 10) << logic;
  }
}

TEST(TurnOrder, CorruptCursorsAndAnEmptyOrderAreNoted) {
  Roster round({0, 1});
  // Out of range for two alliances: the call gives no team and leaves a note instead of indexing
  // with it.
  round.manager().alliance_cursor = 6;
  EXPECT_EQ(Manager::next_team(round.manager(), round.state), 0);
  EXPECT_EQ(round.state.fidelity_notes, (std::vector<std::string_view>{kAllianceCursorNote}));

  Roster cursor({0});
  cursor.manager().team_cursors[0] = 9;
  // Cursor 9 is noted and moves to 9 % 1 + 1 = 1: team 1 on the next try.
  EXPECT_EQ(Manager::next_team(cursor.manager(), cursor.state), 1);
  EXPECT_EQ(cursor.state.fidelity_notes, (std::vector<std::string_view>{kTeamCursorNote}));

  Roster empty({0});
  empty.manager().cursor_teams = 0;
  EXPECT_EQ(Manager::next_team(empty.manager(), empty.state), 0);
  EXPECT_EQ(empty.state.fidelity_notes, (std::vector<std::string_view>{kNoAlliancesNote}));
}

// No worm is in state 100, so a peek with placing set goes through the change to the real order.
// Cursors and placing are put back afterwards, but the plain peek leaves delay_gate cleared; the
// quiet one restores that too.
TEST(TurnOrder, PeeksRestoreTheCursors) {
  Roster round({0, 1, 0});
  round.manager().placing = 1;
  round.state.teams.delay_gate = 1;
  const Manager before = round.manager();
  EXPECT_EQ(Manager::peek_next_team(round.manager(), round.state), 1);
  EXPECT_EQ(round.manager().alliance_cursor, before.alliance_cursor);
  EXPECT_EQ(round.manager().team_cursors, before.team_cursors);
  EXPECT_EQ(round.manager().placing, 1);
  EXPECT_EQ(round.state.teams.delay_gate, 0) << "the placing flag's change stays";
  round.state.teams.delay_gate = 1;
  EXPECT_EQ(Manager::peek_next_team_quietly(round.manager(), round.state), 1);
  EXPECT_EQ(round.state.teams.delay_gate, 1);
}

TEST(RoundTests, PendingDamageDeathsAndPlacing) {
  Roster round({0, 1});
  const Manager& m = round.manager();
  EXPECT_FALSE(Manager::damage_pending(m, round.state));
  EXPECT_FALSE(Manager::deaths_pending(m, round.state));
  EXPECT_FALSE(round.state.placing_worms());
  // Worms past a team's count don't count.
  round.state.worm(2, 3).words[21] = 5;
  round.state.worm(2, 3).state() = 100;
  EXPECT_FALSE(Manager::damage_pending(m, round.state));
  EXPECT_FALSE(Manager::deaths_pending(m, round.state)) << "health 0 but beyond the count";
  EXPECT_FALSE(round.state.placing_worms());
  round.state.worm(2, 2).words[21] = 5;
  EXPECT_TRUE(Manager::damage_pending(m, round.state));
  round.state.worm(1, 2).health() = 0;
  EXPECT_TRUE(Manager::deaths_pending(m, round.state));
  // A worm at health 0 is a pending death in state 101 but no longer in state 135.
  round.state.worm(1, 2).state() = 135;
  EXPECT_FALSE(Manager::deaths_pending(m, round.state));
  round.state.worm(1, 1).state() = 100;
  EXPECT_TRUE(round.state.placing_worms());
  // A team that is out doesn't hold up placing, even with a worm in state 100.
  round.state.team(1).out = 1;
  EXPECT_FALSE(round.state.placing_worms());

  // Team 1 is still out here, which doesn't change the answer: of these states just 127 and 132
  // count as not in use.
  for (const std::int32_t s : {127, 128, 129, 130, 131, 132, 133, 137}) {
    round.state.worm(1, 1).state() = s;
    EXPECT_EQ(round.state.worm_in_use_state(1, 1), s != 127 && s != 132) << s;
  }
}

/// The wind of one draw_wind call and what it told.
struct WindCall {
  std::int32_t wind = 0;
  std::uint32_t main_random = 0;
  std::vector<events::WindChanged> told;
  std::vector<std::uint32_t> sent;
  std::uint32_t sent_word = 0;
};

WindCall draw(Roster& round, std::int32_t x) {
  test::ObserverLog log;
  StepContext context(round.state, &log);
  ObjectRef(context, round.root).draw_wind(x);
  // Without an event the wind reads 0, the same as a calm draw; check told to tell them apart.
  return {log.events_of<events::WindChanged>().empty() ? 0 : log.events_of<events::WindChanged>()[0].wind,
          round.state.main_random, log.events_of<events::WindChanged>(), log.types_to(round.root),
          log.last_payload.empty() ? 0 : log.last_payload[0]};
}

TEST(Wind, FixedWindIsTheValueInThreeHundredFiftieths) {
  Roster round({0});
  round.state.settings.set_byte(274, 1);
  // Worked as value * 65536 / 350, cut toward zero: 100 gives 18724. The setting is read as
  // signed, so 0xFFFF is -1 and gives -187.
  for (const auto& [value, wind] : std::vector<std::pair<std::uint16_t, std::int32_t>>{
           {100, 18724}, {350, 65536}, {0xFFFF, -187}}) {
    round.state.settings.set_u16(272, value);
    const WindCall call = draw(round, 0);
    EXPECT_EQ(call.wind, wind) << value;
    EXPECT_EQ(call.sent, std::vector<std::uint32_t>{kinds::kWind});
    EXPECT_EQ(call.sent_word, static_cast<std::uint32_t>(wind));
    EXPECT_EQ(call.main_random, 0u) << "no draw";
  }
}

TEST(Wind, RandomWindAvoidsTheLastWindForTenDraws) {
  // A bias of 255 on the left edge of the map pushes every draw to +10:
  // 18724 each time.
  Roster round({0});
  round.state.land.width = 1000;
  round.state.settings.set_u16(272, 100);
  round.state.settings.set_byte(275, 255);
  round.state.main_random = 9;
  // The step is +10, and 10 * 65536 / 35 = 18724. The last wind is 0, far enough away to accept
  // the first draw.
  EXPECT_EQ(draw(round, 0).wind, 18724);
  EXPECT_EQ(round.state.main_random, lcg(9)) << "differs from 0: one draw";
  round.state.world_water.wind = 18724;
  const std::uint32_t before = round.state.main_random;
  EXPECT_EQ(draw(round, 0).wind, 18724);
  std::uint32_t s = before;
  for (int k = 0; k < 10; ++k) s = lcg(s);
  EXPECT_EQ(round.state.main_random, s) << "ten draws, the last kept";
  // The wind value scales the drawn wind in hundredths.
  round.state.settings.set_u16(272, 50);
  round.state.world_water.wind = 0;
  // 18724 * 50 / 100 = 9362.
  EXPECT_EQ(draw(round, 0).wind, 9362);
}

TEST(Wind, UnbiasedDrawsFollowTheGenerator) {
  Roster round({0});
  round.state.land.width = 1000;
  round.state.settings.set_u16(272, 100);
  round.state.main_random = 12345;
  round.state.frame_block.frame = 3;
  std::uint32_t s = 12345;
  for (int turn = 0; turn < 20; ++turn) {
    const std::int32_t last = round.state.world_water.wind;
    std::int32_t w = 0;
    for (int k = 0; k < 10; ++k) {
      // The frame number, 3 here, is added to the word before each step of the generator.
      s = lcg(s + 3);
      // The low byte gives a step from -10 to 10: 255 % 21 = 3, less 10 is -7, and -7 * 65536 / 35
      // = -13107.
      w = (static_cast<std::int32_t>(s & 0xFF) % 21 - 10) * 65536 / 35;
      // Neighbouring steps lie about 1872 apart, so the same step or the next one is drawn again
      // and two steps (3744) pass. After ten draws the last stands, however close.
      if (std::abs(w - last) >= 3276) break;
    }
    EXPECT_EQ(draw(round, 500 << 16).wind, w) << turn;
    // draw_wind compares with this word, so it must hold the same last wind that the loop above
    // uses.
    round.state.world_water.wind = w;
  }
}

// The width matters to the random wind alone: the fixed wind test leaves it unset as well and
// still gets its wind. Here no event or message goes out, just a note.
TEST(Wind, AMapWithoutWidthTellsNothing) {
  Roster round({0});
  const WindCall call = draw(round, 0);
  EXPECT_TRUE(call.told.empty());
  EXPECT_TRUE(call.sent.empty());
  EXPECT_EQ(round.state.fidelity_notes, (std::vector<std::string_view>{kWindWithoutWidthNote}));
}

}  // namespace
}  // namespace pvr::sim
