/// @file online_link_test.cpp The online round's session made from a built
/// state (its refusals and the players it takes), the session clock's steps
/// on the millisecond clock, and the round's count, which ends the session.
#include "game/online/online_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "match_engine/engine/engine.h"
#include "sim/setup/make_match_request.h"
#include "support/fake_link.h"
#include "support/log_capture.h"
#include "support/match_request_fixture.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

using pvr::protocol::session::Link;

// Builds match states by writing the few settings bytes a round's session is made from, and makes
// sessions from them over fake links. The player count goes to byte 288 and this machine's own
// index to byte 289, where -1 is kept as 255. make_round_session either refuses with a text or
// hands back a session, which is moved into an OnlineLink that steps it, sends through it and ends
// it by count or end_session. Ending drops the session and sets the link's kind back to 1, so
// checks on a live session come first.
sim::MatchState round_state(std::uint8_t players, std::int8_t own) {
  sim::MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_byte(288, players);
  state.settings.set_byte(289, static_cast<std::uint8_t>(own));
  for (std::size_t j = 0; j < 13; ++j) state.settings.set_i32(292 + 4 * j, 500);
  return state;
}

// The pointers point into `owned`, which has its full size before the first address is taken.
// Growing `owned` later, or copying the struct, would leave them pointing at the wrong links.
struct Links {
  explicit Links(std::size_t count) : owned(count) {
    for (auto& link : owned) pointers.push_back(&link);
  }
  std::vector<pvr::test::FakeLink> owned;
  std::vector<Link*> pointers;
};

TEST(RoundSession, TakesAtMostThirteenPlayers) {
  Links links(12);
  // A host needs one link for each other machine. Fourteen players are cut to 13, so 12 links fit:
  // 12 peers and this machine.
  const auto session = make_round_session(round_state(14, 0), links.pointers);
  ASSERT_TRUE(session.has_value()) << session.error();
  EXPECT_EQ((*session)->machines(), 13u);
  EXPECT_TRUE((*session)->is_host());
}

TEST(RoundSession, RefusesWrongLinksAndAMachineWithoutAPlayer) {
  struct Case {
    std::uint8_t players;
    std::int8_t own;
    std::size_t links;
    const char* text;
  };
  // Error 3 is a wrong number of links: the host of four needs three and guest 2 needs one, but
  // both get two. Error 1 is an own index past the last player, 4 where 0 to 3 exist. An own index
  // of -1 is turned down with a text of its own.
  const Case cases[] = {
      {4, 0, 2, "the round's session doesn't set up (error 3)"},
      {4, 2, 2, "the round's session doesn't set up (error 3)"},
      {4, 4, 1, "the round's session doesn't set up (error 1)"},
      {0, 0, 0, "the round's session doesn't set up (error 0)"},
      {4, -1, 3, "this machine has no player in the round"},
  };
  for (const Case& c : cases) {
    Links links(c.links);
    const auto session = make_round_session(round_state(c.players, c.own), links.pointers);
    ASSERT_FALSE(session.has_value()) << c.text;
    EXPECT_EQ(session.error(), c.text);
  }
  // One link is the right number for guest 1 of two, so the null pointer is the one thing left to
  // refuse.
  Links none(1);
  none.pointers[0] = nullptr;
  EXPECT_EQ(make_round_session(round_state(2, 1), none.pointers).error(),
            "the round's session doesn't set up (error 4)");
}

TEST(RoundSession, TheClockStepsFiftyTimesASecondAndCatchesUpFiveAtMost) {
  Links links(1);
  auto session = make_round_session(round_state(2, 1), links.pointers);
  ASSERT_TRUE(session.has_value());
  OnlineLink online(std::move(*session), {}, std::make_unique<sim::setup::SettingsRecord>(), std::nullopt);
  protocol::session::GameSession& s = *online.session();
  // While the outbound queue holds an entry, the session's flush countdown
  // falls by one a step (it sends the entry at 0, far past this test).
  ASSERT_TRUE(match_engine::queue_messages(s, {}));
  // Counts the steps really run by the fall of the countdown. session_steps() can't show that,
  // because it also moves past steps that were skipped.
  const auto steps_of = [&](std::uint64_t now) {
    const std::int32_t before = s.flush_countdown();
    online.session_clock(now);
    return before - s.flush_countdown();
  };
  EXPECT_EQ(steps_of(0), 1);  // step 0
  EXPECT_EQ(online.session_steps(), 1u);
  EXPECT_EQ(steps_of(100), 5);  // steps 1 to 5
  EXPECT_EQ(steps_of(110), 0);
  EXPECT_EQ(steps_of(120), 1);
  // After a pause of two seconds only steps n - 4 to n run.
  const std::uint64_t n = online.session_steps() - 1 + 100;
  // After 120 ms session_steps() is 7, so n is 106 and the time 2120 ms. Steps 102 to 106 run, 7
  // to 101 are dropped for good, and the counter still ends at 107.
  EXPECT_EQ(steps_of(n * 20), 5);
  EXPECT_EQ(online.session_steps(), n + 1);
}

TEST(RoundSession, TheLoadingProgressGoesOutAtOnce) {
  Links links(1);
  auto session = make_round_session(round_state(2, 1), links.pointers);
  ASSERT_TRUE(session.has_value());
  OnlineLink online(std::move(*session), {}, std::make_unique<sim::setup::SettingsRecord>(), std::nullopt);
  // No session_clock call came before this: telling the progress sends its frame and starts the
  // clock by itself.
  online.tell_loading(40, 0);
  EXPECT_EQ(links.owned[0].sent.size(), 1u);
  EXPECT_TRUE(online.clock_started());
  online.end_session();
  EXPECT_EQ(online.session(), nullptr);
  EXPECT_EQ(links.owned[0].kind, 1);
  online.tell_loading(50, 20);
}

/// The online record of a finished round of two teams in two alliances
/// needing `wins`, over a guest's session; the team in slot 1 is of colour 3.
struct CountedRecord {
  explicit CountedRecord(std::uint8_t wins, std::optional<std::string> library = std::nullopt) {
    sim::setup::MatchRequest request = test::offline_record(2, 2, 9);
    request.scheme[24] = wins;
    request.teams[1].colour = 3;
    auto settings = sim::setup::make_match_request(request);
    EXPECT_TRUE(settings.has_value());
    auto made = make_round_session(round_state(2, 1), links.pointers);
    EXPECT_TRUE(made.has_value());
    online.emplace(std::move(*made), request,
                   std::make_unique<sim::setup::SettingsRecord>(settings.value_or(sim::setup::SettingsRecord{})),
                   std::move(library));
  }
  // Declared before `online`, so it is destroyed after the session that uses its links.
  Links links{1};
  std::optional<OnlineLink> online;
};

sim::RoundResult won_by(std::int32_t winner, std::int32_t kind = 3, std::uint8_t layout = 0) {
  sim::RoundResult result;
  result.outcome = kind;
  result.winner = winner;
  result.match_clock = 60000;
  result.play_clock = 30000;
  result.result_layout = layout;
  result.short_round_rule = layout != 0 ? 1 : 0;
  // A layout other than 0 makes a short round: the match clock drops from 60000 to 10000 and the
  // short-round rule is set. With layout 3 this is the result the count refuses.
  if (layout != 0) result.match_clock = 10000;
  return result;
}

TEST(RoundSession, TheCountEndsTheSessionAndCountsTheRound) {
  struct Case {
    const char* what;
    std::uint8_t wins;
    std::optional<sim::RoundResult> result;
    RoundOutcome outcome;
    std::int32_t winner_colour;
    bool teams_changed;
    std::string_view log;
  };
  const Case cases[] = {
      {"a first win of two", 2, won_by(2), RoundOutcome::goes_on, 3, true, ""},
      {"the match's last win", 1, won_by(2), RoundOutcome::over, 3, true, ""},
      {"a round without a winner", 2, won_by(0), RoundOutcome::goes_on, -1, false, ""},
      {"an end that goes back to Match setup", 2, won_by(2, 0), RoundOutcome::back_to_setup, -1, false, ""},
      {"a round that didn't end on its own", 2, std::nullopt, RoundOutcome::back_to_setup, -1, false, ""},
      {"a count the set-up refuses", 2, won_by(2, 3, 3), RoundOutcome::back_to_setup, -1, false,
       "warning|the round isn't counted: a short round's winner from the layout's table\n"},
  };
  const test::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountedRecord record(c.wins);
    OnlineLink& online = *record.online;
    test::LogCapture log;
    const CountedOnlineRound counted = online.count(c.result, filesystem::GameFolder(folder.path()), 5);
    EXPECT_EQ(log.text(), c.log);
    EXPECT_EQ(online.session(), nullptr);
    EXPECT_EQ(record.links.owned[0].kind, 1) << "the link is back to lobby frames";
    EXPECT_EQ(counted.outcome, c.outcome);
    EXPECT_EQ(counted.winner_colour, c.winner_colour);
    EXPECT_EQ(counted.teams_changed, c.teams_changed);
    // The 5 given to count has no effect here: without a library map the seed comes from the
    // settings.
    EXPECT_EQ(counted.next_map_seed, static_cast<std::int32_t>(online.settings().setup_random));
    ASSERT_EQ(counted.next_round.has_value(), c.outcome != RoundOutcome::back_to_setup);
    // The cases that go back to setup stop here. One of them has no result, which the winner check
    // below would dereference.
    if (!counted.next_round) continue;
    EXPECT_EQ(counted.next_round->settings, online.settings());
    EXPECT_EQ(counted.next_round->standings.winner, c.result->winner);
    EXPECT_EQ(counted.next_round->request.teams[1].wins, c.teams_changed ? 1 : 0);
    EXPECT_EQ(online.request().teams[1].wins, 0) << "the round's own request stays as it was";
  }
}

TEST(RoundSession, ALibraryMapsNextSeedIsANumberOfItsOwnLand) {
  // The folder holds no holes table: the number starts the land's search
  // for worm places at the first place, its low bits the random bits'.
  CountedRecord record(2, "Tech");
  const test::TempDir folder;
  // The product runs past 32 bits, so the sum is done unsigned, where it wraps, and only then made
  // signed. Unlike in a round without a library name, the number passed in decides the seed.
  EXPECT_EQ(record.online->count(won_by(2), filesystem::GameFolder(folder.path()), 0x1234).next_map_seed,
            static_cast<std::int32_t>(0x25D60FE5u - 0x1234u * 0x11FA73Bu));
}

}  // namespace
}  // namespace pvr::game
