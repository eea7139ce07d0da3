/// @file online_link_test.cpp The online round's session made from a built
/// state (its refusals and the players it takes), and the session clock's
/// steps on the millisecond clock.
#include "game/online/online_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "match_engine/engine/engine.h"
#include "support/fake_link.h"

namespace pvr::game {
namespace {

using pvr::protocol::session::Link;

sim::MatchState round_state(std::uint8_t players, std::int8_t own) {
  sim::MatchState state;
  state.settings.set_i32(0, 500);
  state.settings.set_byte(288, players);
  state.settings.set_byte(289, static_cast<std::uint8_t>(own));
  for (std::size_t j = 0; j < 13; ++j) state.settings.set_i32(292 + 4 * j, 500);
  return state;
}

struct Links {
  explicit Links(std::size_t count) : owned(count) {
    for (auto& link : owned) pointers.push_back(&link);
  }
  std::vector<pvr::test::FakeLink> owned;
  std::vector<Link*> pointers;
};

TEST(RoundSession, TakesAtMostThirteenPlayers) {
  Links links(12);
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
  EXPECT_EQ(steps_of(n * 20), 5);
  EXPECT_EQ(online.session_steps(), n + 1);
}

TEST(RoundSession, TheLoadingProgressGoesOutAtOnce) {
  Links links(1);
  auto session = make_round_session(round_state(2, 1), links.pointers);
  ASSERT_TRUE(session.has_value());
  OnlineLink online(std::move(*session), {}, std::make_unique<sim::setup::SettingsRecord>(), std::nullopt);
  online.tell_loading(40, 0);
  EXPECT_EQ(links.owned[0].sent.size(), 1u);
  EXPECT_TRUE(online.clock_started());
  online.end_session();
  EXPECT_EQ(online.session(), nullptr);
  EXPECT_EQ(links.owned[0].kind, 1);
  online.tell_loading(50, 20);
}

}  // namespace
}  // namespace pvr::game
