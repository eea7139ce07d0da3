/// @file round_counting_test.cpp Counting a finished round into its set-up
/// record and carrying the match into the next round.
#include "sim/setup/round_counting.h"

#include <gtest/gtest.h>

#include "sim/setup/make_match_request.h"
#include "support/match_request_fixture.h"

namespace pvr::sim {
namespace {

using pvr::test::offline_record;
using setup::MatchRequest;
using setup::SettingsRecord;

// Keeps the record together with the request made from it, as counting a round and setting up the
// next one both need the two.
struct Round {
  MatchRequest record;
  SettingsRecord request;
};

/// A made round of `teams` teams in `alliances` alliances, needing `wins`.
Round made_round(std::size_t teams, std::size_t alliances, std::uint8_t wins) {
  Round round{offline_record(teams, alliances), {}};
  // The wins needed have to be in the scheme before the request is made. The tests that change the
  // request afterwards do so on purpose, to stand for a round already played.
  round.record.scheme[24] = wins;
  auto request = setup::make_match_request(round.record);
  EXPECT_TRUE(request.has_value());
  if (request) round.request = *request;
  return round;
}

// Winners count from 1 and 0 means nobody, so winner 1 is teams[0]. The default clocks lie above
// the short-round limits of 15000 and 5000, so a test has to shorten them itself to get a round
// that does not count.
RoundResult won_by(std::int32_t winner, std::int32_t kind = 3) {
  RoundResult result;
  result.outcome = kind;
  result.winner = winner;
  result.match_clock = 60000;
  result.play_clock = 30000;
  return result;
}

TEST(CountRound, GivesTheOutcomeOfEachEnd) {
  struct Case {
    const char* what;
    std::int32_t kind, winner, match_clock, play_clock;
    std::uint8_t wins_needed, short_rule, layout, one_round;
    std::uint8_t outcome;
    std::uint8_t winner_wins;  // the winning team's wins in the counted record
  };
  // Wins needed and the one-round flag act separately from the credit. A one-round match and a
  // match needing no wins are over with no win added, while a short round that drops its winner
  // goes on even if one win would have been enough.
  const Case cases[] = {
      {"kind 0 goes back to Match setup", 0, 1, 60000, 30000, 2, 0, 0, 0, kBackToSetup, 0},
      {"kind 1 goes back too", 1, 1, 60000, 30000, 2, 0, 0, 0, kBackToSetup, 0},
      {"a one-round match is over", 3, 1, 60000, 30000, 2, 0, 0, 1, kMatchOver, 0},
      {"a first win of two goes on", 3, 1, 60000, 30000, 2, 0, 0, 0, kMatchGoesOn, 1},
      {"a first win of one is over", 3, 1, 60000, 30000, 1, 0, 0, 0, kMatchOver, 1},
      {"no winner goes on", 3, 0, 60000, 30000, 2, 0, 0, 0, kMatchGoesOn, 0},
      {"kind 7 credits nobody", 7, 1, 60000, 30000, 1, 0, 0, 0, kMatchGoesOn, 0},
      {"a winner past the table goes on", 3, 7, 60000, 30000, 1, 0, 0, 0, kMatchGoesOn, 0},
      {"a round of 1,999 ms under the short rule", 3, 1, 1999, 30000, 1, 1, 0, 0, kMatchGoesOn, 0},
      {"a round of 10 s under the short rule", 3, 1, 10000, 10000, 2, 1, 0, 0, kMatchGoesOn, 0},
      {"a short round with no wins needed", 3, 1, 10000, 10000, 0, 1, 0, 0, kMatchOver, 0},
      {"no wins needed, whoever won", 3, 2, 60000, 30000, 0, 0, 0, 0, kMatchOver, 0},
  };
  for (const auto& c : cases) {
    // Each case starts from a new round, so the flag written into the request below does not leak
    // into the next case.
    auto round = made_round(2, 2, c.wins_needed);
    round.request.block.one_round_match = c.one_round;
    auto result = won_by(c.winner, c.kind);
    result.match_clock = c.match_clock;
    result.play_clock = c.play_clock;
    result.short_round_rule = c.short_rule;
    result.result_layout = c.layout;
    const auto counted = count_round(round.record, round.request, result);
    ASSERT_TRUE(counted.has_value()) << c.what;
    EXPECT_EQ(counted->outcome, c.outcome) << c.what;
    // This looks at teams[0] whoever won, so in the rows with winner 0, 2 or 7 it shows that the
    // first team got no credit.
    EXPECT_EQ(counted->record.teams[0].wins, c.winner_wins) << c.what;
  }
}

TEST(CountRound, RefusesAShortRoundsWinnerFromTheLayout) {
  auto round = made_round(2, 2, 2);
  auto result = won_by(1);
  // 10000 is under the 15000 limit, so the short rule would drop the winner. With result layout 0
  // the table above expects the match to go on, and layout 3 turns the same situation into an
  // error.
  result.match_clock = 10000;
  result.short_round_rule = 1;
  result.result_layout = 3;
  EXPECT_EQ(count_round(round.record, round.request, result).error(), kShortRoundWinner);
}

TEST(CountRound, RaisesTheWinsOfTheWinnersWholeAlliance) {
  // Teams 0 and 2 are allies; the second team (in slot 1) is not.
  auto round = made_round(3, 2, 5);
  // The count is set on the record after the request was made, so the wrap from 255 to 0 below
  // also shows that the wins are taken from the record and not from the request.
  round.record.teams[2].wins = 255;
  // Winner 3 is teams[2], but teams[0] gains a win as well because the credit goes to the whole
  // alliance.
  const auto counted = count_round(round.record, round.request, won_by(3));
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->record.teams[0].wins, 1);
  EXPECT_EQ(counted->record.teams[1].wins, 0);
  EXPECT_EQ(counted->record.teams[2].wins, 0);  // wraps as a byte
  // The finished record itself is not changed.
  EXPECT_EQ(round.record.teams[0].wins, 0);
}

TEST(CountedWinner, NamesTheCreditedTeam) {
  struct Case {
    std::int32_t kind, winner, match_clock, play_clock;
    std::uint8_t short_rule;
    std::optional<std::int32_t> team;
  };
  // The team is the winner less one and is not checked against the teams present: winner 6 gives
  // 5. Kinds 2 and 9 credit nobody. Under the short rule both limits are inclusive and both must
  // be met, so 15000 with 5000 counts and 14999 or 4999 does not; without the rule even 100 ms
  // counts.
  const Case cases[] = {
      {3, 2, 60000, 30000, 0, 1},  {3, 0, 60000, 30000, 0, {}}, {2, 2, 60000, 30000, 0, {}},
      {9, 2, 60000, 30000, 0, {}}, {5, 6, 60000, 30000, 0, 5},  {3, 2, 15000, 5000, 1, 1},
      {3, 2, 14999, 5000, 1, {}},  {3, 2, 15000, 4999, 1, {}},  {3, 2, 100, 100, 0, 1},
  };
  for (const auto& c : cases) {
    auto result = won_by(c.winner, c.kind);
    result.match_clock = c.match_clock;
    result.play_clock = c.play_clock;
    result.short_round_rule = c.short_rule;
    EXPECT_EQ(counted_winner(result), c.team) << "kind " << c.kind << " winner " << c.winner;
  }
}

TEST(NextRoundSetup, TurnsTheStartingAllianceAndTeamsOn) {
  auto round = made_round(5, 3, 3);
  // The turn wraps round: after alliance 2 of three comes 0, and after 1, tried at the end, comes
  // 2. Teams turn the same way within their alliance, so 1 of two gives 0, 0 of two gives 1, and a
  // lone team stays 0.
  round.request.block.first_alliance = 2;
  round.request.block.alliance_rows[0].first_team = 1;  // of two teams
  round.request.block.alliance_rows[1].first_team = 0;  // of two teams
  round.request.block.alliance_rows[2].first_team = 0;  // of one team
  // Only the low 16 bits are carried, so 0x10003 becomes 3.
  round.request.rounds_counted = 0x10003;
  round.request.setup_random = 0xBEEF;
  // Set in the request's scheme only, so finding it in the next record shows that the scheme is
  // carried from the finished round and not from the old record.
  round.request.scheme[50] = 6;
  const auto next = setup::next_round_setup_same(round.record, round.request, won_by(1));
  const auto& carry = next.carry_over;
  EXPECT_EQ(carry.value, 3);
  EXPECT_EQ(carry.starting_alliance, 0);
  ASSERT_EQ(carry.rows.size(), 3u);
  EXPECT_EQ(carry.rows[0][0], std::byte{0});
  EXPECT_EQ(carry.rows[1][0], std::byte{1});
  EXPECT_EQ(carry.rows[2][0], std::byte{0});
  EXPECT_EQ(next.scheme[50], 6);
  EXPECT_EQ(next.map_seed, 0xBEEFu);
  EXPECT_FALSE(carry.option.has_value());

  round.request.block.first_alliance = 1;
  EXPECT_EQ(setup::next_round_setup_same(round.record, round.request, won_by(1)).carry_over.starting_alliance, 2);
}

TEST(NextRoundSetup, CarriesEachAlliancesStockOnceUnderStockpiling) {
  auto round = made_round(4, 2, 3);
  round.request.scheme[8] = 1;
  round.request.rounds_counted = 1;
  // With the first team barred, the alliance's stock must come from its next team, or alliance 0
  // would carry nothing.
  round.request.block.teams[0].slot_flag = 1;  // the first team of alliance 0 gets no stock
  auto result = won_by(1);
  result.stocks.resize(2);
  result.stocks[0][1] = 7;
  result.stocks[1][1] = -1;
  // Weapon 70 lies at bytes 141 and 142 of the row, directly before the stock flag at 143. A value
  // over 255 checks that both of its bytes are stored.
  result.stocks[1][70] = 300;
  const auto next = setup::next_round_setup_same(round.record, round.request, result);
  ASSERT_EQ(next.carry_over.rows.size(), 2u);
  const auto ammo = [&](std::size_t row, std::size_t w) {
    const auto& r = next.carry_over.rows[row];
    // A row holds the starting team in byte 0 and then two bytes for each weapon, low byte first,
    // so weapon w is at 1 + 2w and 2 + 2w. The cast back to a signed 16-bit value is what turns
    // 0xFFFF into -1 again.
    return static_cast<std::int16_t>(std::to_integer<std::uint16_t>(r[1 + 2 * w]) |
                                     (std::to_integer<std::uint16_t>(r[2 + 2 * w]) << 8));
  };
  EXPECT_EQ(ammo(0, 1), 7);  // from the third team, the first of alliance 0 with a stock
  EXPECT_EQ(ammo(1, 1), -1);
  EXPECT_EQ(ammo(1, 70), 300);
  EXPECT_EQ(next.carry_over.rows[0][143], std::byte{1});
  EXPECT_EQ(next.carry_over.rows[1][143], std::byte{1});

  // A first round (nothing counted yet) or no stockpiling carries no stock.
  round.request.rounds_counted = 0;
  EXPECT_EQ(setup::next_round_setup_same(round.record, round.request, result).carry_over.rows[0][143], std::byte{0});
  round.request.rounds_counted = 1;
  round.request.scheme[8] = 0;
  EXPECT_EQ(setup::next_round_setup_same(round.record, round.request, result).carry_over.rows[1][143], std::byte{0});
}

TEST(NextRoundSetup, TakesPlayersAndTeamsFromTheNewerRecord) {
  auto round = made_round(3, 3, 3);
  // More rows than the next round will have groups, and a marked last row, so leftovers from the
  // older record would show.
  round.record.carry_over.rows.assign(5, {});
  round.record.carry_over.rows[4][143] = std::byte{1};
  auto fresh = round.record;
  fresh.teams[1] = {};
  fresh.teams[4] = pvr::test::team_slot(4, 1);
  fresh.players[2] = pvr::test::player("Guest", {});
  fresh.local_player = 2;
  fresh.scheme_text = pvr::utils::make_bytes({'S'});
  // The newer record's logic version must not be taken: the match keeps the 500 it was started
  // with, while teams, players, the local player and the scheme text are replaced.
  fresh.logic_version = 77;
  const auto next = setup::next_round_setup(round.record, round.request, won_by(1), fresh);
  EXPECT_FALSE(next.teams[1].present);
  EXPECT_EQ(next.teams[1], setup::TeamSlot{});
  EXPECT_EQ(next.teams[4], fresh.teams[4]);
  EXPECT_TRUE(next.players[2].present);
  EXPECT_EQ(next.local_player, 2);
  EXPECT_EQ(next.scheme_text, fresh.scheme_text);
  EXPECT_EQ(next.logic_version, 500);
  // Slots 0, 2 and 4 of colours 0, 2 and 1: three groups; the list shrinks.
  const auto groups = setup::slot_groups(next);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].slot, 4u);
  // Groups are numbered in the order their colours first appear by slot, so slot 4 gets group 2
  // although its colour is 1.
  EXPECT_EQ(groups[2].group, 2);
  EXPECT_EQ(next.carry_over.rows.size(), 3u);
}

TEST(NextRoundSetup, CarriesTheWormSelectOptionOfOldVersions) {
  // The versions stand on both sides of the limit: -1 and 1 carry the byte from position 429 and 2
  // carries nothing.
  for (const std::int32_t logic : {-1, 1, 2}) {
    auto round = made_round(2, 2, 3);
    round.record.logic_version = logic;
    round.request.scheme[9] = 1;
    round.request.block.options.set_u8(429, 4);
    const auto next = setup::next_round_setup_same(round.record, round.request, won_by(1));
    EXPECT_EQ(next.carry_over.option, logic <= 1 ? std::optional<std::uint8_t>{4} : std::nullopt) << logic;
  }
}

// Runs the whole loop of making a request, counting the round, setting up the next record and
// making a request from that, so that what one step writes is checked against what the next one
// reads.
TEST(NextRoundSetup, IsReadBackByTheNextRequest) {
  auto round = made_round(4, 2, 3);
  round.record.scheme[8] = 1;
  round.record.scheme[36] = 2;  // two Bazookas per round
  auto request = setup::make_match_request(round.record);
  ASSERT_TRUE(request.has_value());
  // The request from made_round predates the two scheme changes, so it has to be replaced before
  // its ammunition is used.
  round.request = *request;
  auto result = won_by(1);
  // The end stocks start as each alliance's opening counts, as if nothing had been fired, and then
  // alliance 1 loses one.
  result.stocks = {round.request.block.alliance_rows[0].ammo_counts, round.request.block.alliance_rows[1].ammo_counts};
  result.stocks[1][1] = 1;  // one was fired
  const auto counted = count_round(round.record, round.request, result);
  ASSERT_TRUE(counted.has_value());
  // The counted record is passed on here, not round.record, because only the counted one holds the
  // new wins.
  const auto next_record = setup::next_round_setup_same(counted->record, round.request, result);
  const auto next = setup::make_match_request(next_record);
  ASSERT_TRUE(next.has_value());
  const auto& block = next->block;
  EXPECT_EQ(block.first_alliance, (round.request.block.first_alliance + 1) % 2);
  // Teams 0 and 2 form the winning alliance, so both come back with the win.
  EXPECT_EQ(block.teams[0].wins, 1);
  EXPECT_EQ(block.teams[2].wins, 1);
  EXPECT_EQ(block.alliance_rows[0].ammo_counts[1], 4);  // carried 2, plus 2
  // Alliance 1 had one left, and the scheme's two for the new round make 3.
  EXPECT_EQ(block.alliance_rows[1].ammo_counts[1], 3);
  EXPECT_EQ(next->rounds_counted, 2u);
  // The random state moves exactly one step per round, so the next set-up can be worked out from
  // the last one.
  EXPECT_EQ(next->setup_random, setup::setup_random_step(round.request.setup_random));
}

}  // namespace
}  // namespace pvr::sim
