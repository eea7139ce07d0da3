/// @file lobby_match_test.cpp Our lobby host and two of our guests joined by
/// byte pipes agree a whole match in memory: the join with a password, teams,
/// a colour, a named map and a large map in pieces, the start, the rounds'
/// ends and answers, the next round, the way back to the lobby and leaving.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "protocol/lobby/guest.h"
#include "protocol/lobby/host.h"
#include "support/lobby_pipe.h"

namespace pvr::protocol::lobby {
namespace {
namespace lobby_match_test {

using game::RoundOutcome;
using test::address;
using test::team_block;
using utils::Bytes;

GuestJoin join_as(std::string name, std::optional<std::string> password) {
  GuestJoin join;
  join.name = std::move(name);
  join.password = std::move(password);
  join.extension_source = ExtensionSource{0, true, 0, 0, 1, kStampBase};
  join.seed = 7;
  return join;
}

class LobbyMatch : public testing::Test {
 protected:
  LobbyMatch() : host(settings(), schemes), pipes(host, 1'000) {}

  static LobbySettings settings() {
    LobbySettings s = test::plain_settings();
    s.password = "secret";
    return s;
  }

  /// Toggles a guest's mark until the host shows it ready.
  void ready_up(Guest& guest) {
    for (int i = 0; i < 3 && !host.players()[static_cast<std::size_t>(guest.own_player())].ready(); ++i) {
      ASSERT_TRUE(guest.send_ready());
      pipes.run(50);
    }
    ASSERT_TRUE(host.players()[static_cast<std::size_t>(guest.own_player())].ready());
  }

  void expect_same_view(const Guest& guest) {
    for (std::size_t i = 0; i < kLobbyPlayers; ++i) {
      const auto& ours = guest.players()[i];
      const auto& hosts = host.players()[i];
      const auto differs = std::mismatch(ours.begin(), ours.end(), hosts.begin());
      EXPECT_EQ(differs.first, ours.end()) << guest.own_name() << "'s view of player " << i << " differs at byte "
                                           << (differs.first - ours.begin());
    }
    for (std::size_t place = 0; place < kTeamPlaces; ++place) {
      EXPECT_EQ(guest.places()[place], host.places()[place]) << guest.own_name() << "'s view of place " << place;
    }
  }

  test::FixedSchemes schemes;
  Host host;
  pvr::test::LobbyPipes pipes;
  Guest ann{join_as("Ann", "secret"), schemes, 1'000};
  Guest cid{join_as("Cid", std::nullopt), schemes, 1'000};
};

TEST_F(LobbyMatch, HostAndGuestsAgreeAWholeMatch) {
  ASSERT_TRUE(pipes.connect(ann, address(198, 51, 100, 7)));
  pipes.run(100);
  ASSERT_EQ(ann.state(), GuestState::lobby);
  ASSERT_TRUE(ann.add_team(0, team_block("Ann's")));
  pipes.run(50);
  host.step_colour(0, 1);
  pipes.run(50);

  // Cid is asked for the password and types it 20 s later.
  ASSERT_TRUE(pipes.connect(cid, address(198, 51, 100, 8)));
  pipes.run(100);
  ASSERT_TRUE(cid.password_asked());
  pipes.run(20'000);
  ASSERT_EQ(cid.state(), GuestState::joining);
  cid.give_password("secret");
  pipes.run(100);
  ASSERT_EQ(cid.state(), GuestState::lobby);
  ASSERT_EQ(cid.teams().size(), 1u) << "Ann's team came as a team place";
  ASSERT_TRUE(cid.add_team(0, team_block("Cid's")));
  pipes.run(50);
  ASSERT_EQ(host.team_count(), 2u);

  LobbyMap named;
  const Bytes field = name_field("Lakeside", false);
  std::copy(field.begin(), field.end(), named.name.begin());
  named.kind = 1;
  host.set_map(named);
  pipes.run(50);
  EXPECT_EQ(ann.map_name(), "Lakeside");
  EXPECT_EQ(cid.map_name(), "Lakeside");

  // An own map of 300,000 bytes goes in 59 pieces, one a service.
  LobbyMap own;
  own.data.resize(300'000);
  for (std::size_t i = 0; i < own.data.size(); ++i) own.data[i] = std::byte{static_cast<std::uint8_t>(i * 13 + 1)};
  host.set_map(own);
  int services = 0;
  while (host.slot(0).map_position >= 0 || host.slot(1).map_position >= 0) {
    pipes.step();
    ++services;
    ASSERT_LT(services, 1'000);
  }
  EXPECT_EQ(services, 59);
  pipes.run(50);
  for (const Guest* guest : {&ann, &cid}) {
    EXPECT_EQ(guest->map_data(), own.data);
    EXPECT_TRUE(guest->map_usable());
    EXPECT_TRUE(guest->map_name().empty());
  }

  ready_up(ann);
  ready_up(cid);
  ASSERT_TRUE(host.may_toggle_ready());
  host.toggle_ready();
  pipes.run(50);
  expect_same_view(ann);
  expect_same_view(cid);
  EXPECT_EQ(ann.teams()[0].team.colour(), 1);
  EXPECT_EQ(cid.teams()[1].team.colour(), 0);

  ASSERT_TRUE(host.start_match(1234));
  pipes.run(10);
  EXPECT_EQ(host.phase(), HostPhase::playing);
  for (const Guest* guest : {&ann, &cid}) {
    EXPECT_EQ(guest->reason(), CloseReason::round_started);
    EXPECT_EQ(guest->round_start().seed, 1234u);
    EXPECT_EQ(guest->round_start().version, host.round_version());
  }

  // The round: a lobby line Ann's side sends meanwhile waits in the stream.
  pipes.start_round();
  EXPECT_EQ(pipes.end(0).host_round.kind(), 2);
  EXPECT_EQ(pipes.end(0).guest_round.kind(), 2);
  pipes.end(0).to_host.write(session::make_frame(1, make_chat("GLB:Ann:ALL:said during the round")));
  pipes.run(50);
  EXPECT_TRUE(cid.chat().empty());
  pipes.end_round(RoundOutcome::goes_on, 1);
  EXPECT_EQ(host.phase(), HostPhase::between_rounds);
  pipes.run(2'100);
  ASSERT_FALSE(cid.chat().empty());
  EXPECT_EQ(cid.chat().back().text, "said during the round");
  EXPECT_FALSE(host.answers_pending()) << "both answered";
  for (const Guest* guest : {&ann, &cid}) {
    EXPECT_EQ(guest->state(), GuestState::between_rounds);
    EXPECT_EQ(guest->places()[0].wins(), 1);
    EXPECT_TRUE(guest->players()[1].back() && guest->players()[2].back());
  }
  EXPECT_EQ(host.places()[0].wins(), 1);

  // The next round, and the match over.
  ready_up(ann);
  ready_up(cid);
  host.toggle_ready();
  pipes.run(50);
  ASSERT_TRUE(host.start_next_round(99));
  pipes.run(10);
  ASSERT_EQ(ann.reason(), CloseReason::round_started);
  ASSERT_EQ(cid.reason(), CloseReason::round_started);
  pipes.start_round();
  pipes.end_round(RoundOutcome::over, 0);
  EXPECT_EQ(host.phase(), HostPhase::match_over);
  EXPECT_EQ(ann.state(), GuestState::match_over);
  pipes.run(2'100);
  ASSERT_TRUE(host.can_go_back());
  ASSERT_TRUE(host.back_to_lobby());
  pipes.run(50);
  for (const Guest* guest : {&ann, &cid}) {
    EXPECT_EQ(guest->state(), GuestState::lobby);
    for (const PlaceTeam& place : guest->teams()) EXPECT_EQ(place.team.wins(), 0);
    expect_same_view(*guest);
  }

  // A new match; Ann leaves between its rounds.
  ready_up(ann);
  ready_up(cid);
  host.toggle_ready();
  pipes.run(50);
  ASSERT_TRUE(host.start_match(5));
  pipes.run(10);
  pipes.start_round();
  pipes.end_round(RoundOutcome::goes_on, std::nullopt);
  ASSERT_EQ(ann.state(), GuestState::between_rounds);
  const auto ann_index = static_cast<std::size_t>(ann.own_player());
  ann.leave();
  EXPECT_EQ(ann.reason(), CloseReason::left);
  pipes.step();
  EXPECT_FALSE(pipes.end(0).open);
  EXPECT_EQ(host.left_players(true), std::vector<std::size_t>{ann_index});
  EXPECT_TRUE(host.left_players(false).empty());
}

/// Guessers with wrong passwords through the relay (every one from
/// 127.0.0.1), as many at once as `at_once`; each hangs up once told.
class GuessedAt : public LobbyMatch {
 protected:
  static constexpr std::uint32_t kRelay = address(127, 0, 0, 1);
  /// Runs until every guesser of the batch is closed; how many were told
  /// their password was wrong.
  std::size_t guess(std::size_t at_once) {
    std::vector<Guest*> batch;
    for (std::size_t i = 0; i < at_once; ++i) {
      const std::string n = std::to_string(guessers.size());
      Guest& guesser = guessers.emplace_back(join_as("Eve" + n, "guess" + n), schemes, pipes.now());
      if (!pipes.connect(guesser, kRelay)) break;
      batch.push_back(&guesser);
    }
    const auto all_closed = [&] {
      return std::all_of(batch.begin(), batch.end(), [](const Guest* g) { return g->state() == GuestState::closed; });
    };
    for (int steps = 0; steps < 10'000 && !all_closed(); ++steps) pipes.step();
    return static_cast<std::size_t>(std::count_if(batch.begin(), batch.end(), [](const Guest* g) {
      return g->reason() == CloseReason::wrong_password;
    }));
  }
  /// Steps until the guest is in the lobby or closed; the time it took.
  std::int64_t until_joined(const Guest& guest) {
    const std::int64_t start = pipes.now();
    for (int steps = 0; steps < 10'000 && guest.state() == GuestState::joining; ++steps) pipes.step();
    return pipes.now() - start;
  }
  std::deque<Guest> guessers;
};

TEST_F(GuessedAt, ThePlayerWithThePasswordGetsInWithinSecondsWhileOthersGuess) {
  // Cid is asked for the password before the guessing starts and types it
  // while it goes on.
  ASSERT_TRUE(pipes.connect(cid, kRelay));
  pipes.run(100);
  ASSERT_TRUE(cid.password_asked());
  std::size_t wrong = 0;
  for (int batch = 0; batch < 3; ++batch) wrong += guess(5);
  ASSERT_GE(wrong, 14u);
  ASSERT_LT(pipes.now(), 1'000 + 20'000) << "the guesses took longer than the player may type";
  pipes.run(1'000 + 20'000 - pipes.now());
  ASSERT_EQ(cid.state(), GuestState::joining);
  cid.give_password("secret");
  EXPECT_LE(until_joined(cid), 5'000);
  EXPECT_EQ(cid.state(), GuestState::lobby) << static_cast<int>(cid.reason());

  // Ann comes with the password after 14 wrong guesses and more: in within
  // 5 s too, while a guesser is held beside her.
  wrong += guess(3);
  ASSERT_TRUE(pipes.connect(ann, kRelay));
  Guest& beside = guessers.emplace_back(join_as("Eve", "nope"), schemes, pipes.now());
  ASSERT_TRUE(pipes.connect(beside, kRelay));
  EXPECT_LE(until_joined(ann), 5'000);
  EXPECT_EQ(ann.state(), GuestState::lobby) << static_cast<int>(ann.reason());
  for (int steps = 0; steps < 10'000 && beside.state() != GuestState::closed; ++steps) pipes.step();
  EXPECT_EQ(beside.reason(), CloseReason::wrong_password);
}

TEST_F(LobbyMatch, AHeldKeyOnReadyNeverSendsFasterThanTheHostTakes) {
  ASSERT_TRUE(pipes.connect(ann, address(198, 51, 100, 7)));
  pipes.run(100);
  ASSERT_TRUE(ann.add_team(0, team_block("Ann's")));
  pipes.run(50);
  ASSERT_TRUE(ann.can_toggle_ready());
  // Enter held for 5 s, its click repeated 25 times a second, as a hand
  // that clicks that fast would.
  std::size_t acted = 0;
  for (int repeat = 0; repeat < 125; ++repeat) {
    if (ann.send_ready()) ++acted;
    for (int step = 0; step < 4; ++step) pipes.step();
  }
  pipes.run(100);
  EXPECT_EQ(host.slot(0).state, SlotState::in_lobby);
  EXPECT_EQ(ann.state(), GuestState::lobby) << static_cast<int>(ann.reason());
  EXPECT_TRUE(host.take_refusals().empty());
  // Ready marks still follow the clicks that went out, up to its share.
  EXPECT_GE(acted, 4 * kMaxOwnChangesPerSecond);
  EXPECT_LE(acted, 5 * kMaxOwnChangesPerSecond);
  EXPECT_EQ(host.players()[1].ready(), acted % 2 == 1);
  expect_same_view(ann);
}

}  // namespace lobby_match_test
}  // namespace
}  // namespace pvr::protocol::lobby
