/// @file hosted_lobby_test.cpp The hosted lobby over real loopback
/// connections with our lobby Guests at their other ends: the Host made once
/// the game is open, six slots and a flood of connections, strangers that
/// join and fall silent or guess the password against guests who know it,
/// the lobby operations, a round's links, the host's match played over
/// them, a guest that never reads, and the rows of the lobby page.
#include "wormnet/hosted_lobby.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "game/match.h"
#include "network/connection.h"
#include "network/loopback.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/guest.h"
#include "protocol/lobby/host_fixture.h"
#include "protocol/session/frame.h"
#include "support/loopback_guest.h"
#include "support/nat_proxy.h"
#include "support/online_round.h"
#include "support/progress_wait.h"
#include "support/recorded_round.h"
#include "support/standin_game.h"
#include "support/wormnet_directory.h"
#include "wormnet/game_text.h"

namespace pvr::wormnet {
namespace {
namespace hosted_lobby_test {

using network::Connection;
using network::ConnectionState;
using network::test::acked_by_peer;
using network::test::readable_bytes;
using protocol::lobby::CloseReason;
using protocol::lobby::GuestState;
using protocol::lobby::MessageId;
using protocol::lobby::test::team_block;
using test::eventually;
using test::run_simulated;
using test::LoopbackGuest;

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kLocalBroadcast = 0x7FFFFFFF;

HostingOptions lan_options(std::uint16_t observer_port) {
  HostingOptions options;
  options.game_name = "Fort";
  options.player_name = "Hoster";
  options.game_endpoint = {kLoopback, 0};
  options.lan = LanAnswerConfig{{kLoopback, 0}, {kLocalBroadcast, observer_port}, 1};
  options.settings = protocol::lobby::test::plain_settings();
  return options;
}

utils::Bytes payload(std::string_view text) {
  const utils::ByteView view = utils::bytes_of(text);
  return utils::Bytes(view.begin(), view.end());
}

/// The next frame a link reads, once it has one.
template <typename Turn>
std::optional<utils::Bytes> next_read(protocol::session::Link& link, Turn turn) {
  std::optional<utils::Bytes> got;
  eventually([&] {
    turn();
    if (auto read = link.receive(protocol::session::kLobbyFrameMaximum)) got = *read;
    return got.has_value();
  });
  return got;
}

struct HostedFixture {
  explicit HostedFixture(HostingOptions options) : lobby(std::move(options), schemes, now) { lobby.tick(now); }
  HostedFixture() : HostedFixture(lan_options(observer_port())) {}
  std::uint16_t observer_port() {
    observer = std::move(*network::open_datagram({kLocalBroadcast, 0}));
    return observer.local_endpoint()->port;
  }
  LoopbackGuest& connect(std::string name, std::string key = "extern", int receive_buffer = 0) {
    return connect(test::guest_join(std::move(name), std::move(key)), receive_buffer);
  }
  LoopbackGuest& connect(protocol::lobby::GuestJoin join, int receive_buffer = 0) {
    guests.push_back(std::make_unique<LoopbackGuest>(std::move(join), schemes, lobby.sockets().port(), now, receive_buffer));
    return *guests.back();
  }
  /// The lobby's tick, then every guest's turn, at "now".
  void turn() {
    lobby.tick(now);
    for (auto& guest : guests) guest->pump(now);
  }
  /// Turns 1 ms of "now" apart until done.
  template <typename Done>
  bool run_until(Done done) {
    return run_simulated(
        [&] {
          now += 1;
          turn();
        },
        done, [&] { return now; });
  }
  /// Turns `step` ms of "now" apart until done; `each` runs every turn.
  template <typename Done, typename Each>
  bool run_until(Done done, std::int64_t step, Each each) {
    return run_simulated(
        [&] {
          now += step;
          each();
          turn();
        },
        done, [&] { return now; });
  }
  /// The same, without pausing while `progress` moves.
  template <typename Done, typename Progress>
  bool run_while(Done done, Progress progress) {
    return test::wait_while_progress(
        [&] {
          now += 1;
          turn();
          return done();
        },
        progress);
  }
  /// Turns at the same "now" until done: nothing that waits on the clock moves.
  template <typename Done>
  bool hold_until(Done done) {
    return eventually([&] {
      turn();
      return done();
    });
  }
  bool in_lobby(std::size_t slot) const {
    return lobby.host() && lobby.host()->slot(slot).state == protocol::lobby::SlotState::in_lobby;
  }
  LoopbackGuest& join(std::string name, std::size_t slot, int receive_buffer = 0) {
    LoopbackGuest& guest = connect(std::move(name), "extern", receive_buffer);
    EXPECT_TRUE(run_until([&] { return in_lobby(slot) && guest.guest.state() == GuestState::lobby; }));
    return guest;
  }
  /// Everything the host's end of a slot sent has been read by its guest.
  bool read_by_guest(std::size_t slot, const LoopbackGuest& guest) const {
    const auto& host_end = lobby.connections()[slot];
    return host_end && host_end->unsent() == 0 && acked_by_peer(host_end->handle()) &&
           readable_bytes(guest.connection.handle()) == 0;
  }
  /// Everything a guest sent has been read by the host's end of its slot.
  bool read_by_host(std::size_t slot, const LoopbackGuest& guest) const {
    const auto& host_end = lobby.connections()[slot];
    return host_end && guest.connection.unsent() == 0 && acked_by_peer(guest.connection.handle()) &&
           readable_bytes(host_end->handle()) == 0;
  }
  /// A team for the host and for each guest in the lobby, then everyone
  /// ready.
  void ready_to_start(const std::function<utils::Bytes(std::string_view)>& block = [](std::string_view name) {
    return team_block(name);
  }) {
    ASSERT_TRUE(lobby.add_team(0, block("Hoster's")));
    std::size_t teams = 1;
    for (auto& guest : guests) {
      if (guest->guest.state() != GuestState::lobby) continue;
      ASSERT_TRUE(guest->guest.add_team(0, block(guest->guest.own_name() + "'s")));
      ++teams;
    }
    ASSERT_TRUE(run_until([&] { return lobby.team_rows().size() == teams; }));
    for (auto& guest : guests) {
      if (guest->guest.state() == GuestState::lobby) ready_up(*guest);
    }
    if (!lobby.host()->players()[0].ready()) {
      ASSERT_TRUE(lobby.toggle_ready());
    }
    ASSERT_TRUE(run_until([&] { return lobby.start_check().can_start; }));
  }
  /// Toggles a guest's mark until the host shows it ready.
  void ready_up(LoopbackGuest& guest) {
    const auto player = static_cast<std::size_t>(guest.guest.own_player());
    for (int i = 0; i < 3 && !lobby.host()->players()[player].ready(); ++i) {
      ASSERT_TRUE(guest.guest.send_ready());
      ASSERT_TRUE(run_until([&] { return !guest.guest.ready_request(); }));
    }
    ASSERT_TRUE(lobby.host()->players()[player].ready());
  }
  network::Socket observer;
  protocol::lobby::test::FixedSchemes schemes;
  std::int64_t now = 1000;
  HostedLobby lobby;
  std::vector<std::unique_ptr<LoopbackGuest>> guests;
};

TEST(HostedLobby, LocalGameTakesSixGuestsAndTellsTheSeventhItIsFull) {
  HostedFixture fixture;
  ASSERT_NE(fixture.lobby.host(), nullptr);
  EXPECT_EQ(fixture.lobby.host()->settings().game_key, "extern");
  EXPECT_EQ(fixture.lobby.host()->settings().key_required, 0);
  for (int i = 0; i < 7; ++i) fixture.connect("Guest" + std::to_string(i));
  LoopbackGuest& seventh = *fixture.guests.back();
  ASSERT_TRUE(fixture.run_until([&] {
    for (std::size_t slot = 0; slot < 6; ++slot) {
      if (!fixture.in_lobby(slot) || fixture.guests[slot]->guest.state() != GuestState::lobby) return false;
    }
    return seventh.guest.state() == GuestState::closed;
  }));
  EXPECT_EQ(seventh.guest.reason(), CloseReason::full);
  // Its exchange ran beside the others', and its details found every place
  // taken.
  EXPECT_EQ(seventh.ids, (std::vector<std::uint16_t>{protocol::lobby::id_of(MessageId::details_asked),
                                                     protocol::lobby::id_of(MessageId::game_full)}));
  EXPECT_EQ(fixture.lobby.host()->players()[7].present(), false);
  const std::vector<RefusalRow> refusals = fixture.lobby.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].name, "Guest6");
  EXPECT_EQ(refusals[0].address, "127.0.0.1");
  EXPECT_EQ(refusals[0].kind, protocol::lobby::RefusalKind::full);
  ASSERT_TRUE(fixture.run_until([&] {
    return seventh.connection.state() == ConnectionState::closed && fixture.lobby.closing_count() == 0;
  }));

  // A guest's connection drops: its slot ends in the tick that sees it, and
  // nothing more is written to it.
  fixture.guests[0]->connection = Connection(network::Socket());
  ASSERT_TRUE(fixture.hold_until([&] { return !fixture.lobby.connections()[0].has_value(); }));
  EXPECT_TRUE(fixture.lobby.host()->slot(0).ended);
  fixture.lobby.say("still here?");
  EXPECT_TRUE(fixture.lobby.host()->slot(0).outgoing.empty());
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.guests[1]->guest.chat().empty(); }));
}

/// Raises this process's descriptor limit to `wanted` where the hard limit
/// lets it; false when it can't.
bool descriptors_for(rlim_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(HostedLobby, AFloodOfConnectionsIsTakenSixteenATickAndTheOldestGiveWay) {
  // Both ends of every connection are in this process.
  if (!descriptors_for(4 * HostedLobby::kMaxJoining + 256)) GTEST_SKIP() << "too few descriptors to flood the host";
  HostedFixture fixture;
  // More than may join at once.
  constexpr long kFlood = static_cast<long>(HostedLobby::kMaxJoining) + 4;
  std::vector<Connection> flood;
  for (long i = 0; i < kFlood; ++i) flood.emplace_back("127.0.0.1", fixture.lobby.sockets().port());
  const network::os::Handle listening = fixture.lobby.sockets().listening()->handle();
  ASSERT_TRUE(eventually([&] {
    for (Connection& connection : flood) connection.poll();
    return network::test::accept_queue(listening) == kFlood;
  }));
  fixture.lobby.tick(++fixture.now);
  EXPECT_EQ(network::test::accept_queue(listening), kFlood - HostedLobby::kAcceptsPerTick);
  EXPECT_EQ(fixture.lobby.joining_count(), static_cast<std::size_t>(HostedLobby::kAcceptsPerTick));
  // Silent, they hold no slot.
  for (std::size_t slot = 0; slot < 6; ++slot) EXPECT_FALSE(fixture.lobby.connections()[slot].has_value()) << slot;
  while (network::test::accept_queue(listening) > 0) fixture.lobby.tick(++fixture.now);
  // The first four gave way to the last four, closed at once; the others go
  // after the silent join's wait.
  EXPECT_EQ(fixture.lobby.joining_count(), HostedLobby::kMaxJoining);
  ASSERT_TRUE(eventually([&] {
    return std::all_of(flood.begin(), flood.begin() + 4, [](Connection& c) { return network::ended(c.poll()); });
  }));
  EXPECT_FALSE(network::ended(flood.back().poll()));
  fixture.now += protocol::lobby::kSilentJoinWaitMs;
  fixture.lobby.tick(fixture.now);
  EXPECT_EQ(fixture.lobby.joining_count(), 0u);
  ASSERT_TRUE(eventually([&] {
    return std::all_of(flood.begin(), flood.end(), [](Connection& c) { return network::ended(c.poll()); });
  }));
}

TEST(HostedLobby, WormnetGameHasItsHostOnceListedAndWantsTheKey) {
  test::WormnetDirectory directory;
  HostingOptions options = lan_options(0);
  options.lan.reset();
  options.listing = WormnetListing{"127.0.0.1", directory.port(), std::nullopt, "127.0.0.2", "AnythingGoes"};
  HostedFixture fixture(std::move(options));
  EXPECT_EQ(fixture.lobby.host(), nullptr);
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.host() != nullptr; }));
  const std::string key(fixture.lobby.sockets().game_id());
  EXPECT_EQ(fixture.lobby.host()->settings().game_key, key);
  EXPECT_EQ(fixture.lobby.host()->settings().key_required, 1);
  LoopbackGuest& keyless = fixture.connect("Anna", "extern");
  ASSERT_TRUE(fixture.run_until([&] { return keyless.guest.state() == GuestState::closed; }));
  EXPECT_EQ(keyless.guest.reason(), CloseReason::list_only);
  EXPECT_EQ(keyless.count(MessageId::player_list), 0u);
  LoopbackGuest& keyed = fixture.connect("Bert", key);
  ASSERT_TRUE(fixture.run_until([&] { return keyed.guest.state() == GuestState::lobby; }));

  fixture.lobby.close();
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.closed(); }));
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed") + directory.count("Game.asp?Cmd=Close"), 1);
}

TEST(HostedLobby, PasswordsThatTheGameTextCantCarryOpenNothing) {
  HostingOptions options = lan_options(0);
  options.lan.reset();
  options.settings.password = "\xD0\x96\xD1\x83\xD0\xBA";
  HostedFixture fixture(std::move(options));
  EXPECT_EQ(fixture.lobby.sockets().state(), OpeningState::failed);
  EXPECT_EQ(fixture.lobby.sockets().reason(), OpeningFailure::bad_password);
  EXPECT_EQ(fixture.lobby.host(), nullptr);
}

TEST(HostedLobby, TeamsStepsSendingAwayAndChat) {
  HostedFixture fixture;
  // Two names the page shows alike: both bytes are undefined in the game's
  // text and read as U+FFFD.
  ASSERT_EQ(utf8_text("X\x81"), utf8_text("X\x8D"));
  LoopbackGuest& first = fixture.join("X\x81", 0);
  LoopbackGuest& second = fixture.join("X\x8D", 1);
  EXPECT_EQ(fixture.lobby.add_team(300, team_block("Big")), std::nullopt);
  for (const char* name : {"T0", "T1", "T2", "T3"}) ASSERT_TRUE(fixture.lobby.add_team(0, team_block(name)));
  ASSERT_TRUE(fixture.lobby.remove_team(2));
  EXPECT_EQ(fixture.lobby.add_team(0, team_block("T4")), std::optional<std::size_t>(2));

  EXPECT_FALSE(fixture.lobby.step_worms(5, 1));
  EXPECT_TRUE(fixture.lobby.step_worms(0, 1));
  bool changed = true;
  for (int i = 0; i < 20 && changed; ++i) changed = fixture.lobby.step_worms(0, 1);
  EXPECT_FALSE(changed) << "a step at the limit changes nothing";

  const std::vector<app::LobbyTeamRow> rows = fixture.lobby.team_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].owner_name, "Hoster");

  // The lower player number of the two goes.
  ASSERT_LT(first.guest.own_player(), second.guest.own_player());
  EXPECT_FALSE(fixture.lobby.send_away("Nobody"));
  ASSERT_TRUE(fixture.lobby.send_away(utf8_text("X\x8D")));
  ASSERT_TRUE(fixture.run_until([&] { return first.guest.state() == GuestState::closed; }));
  EXPECT_EQ(first.guest.reason(), CloseReason::sent_away);
  ASSERT_TRUE(fixture.run_until(
      [&] { return !fixture.lobby.host()->players()[static_cast<std::size_t>(first.guest.own_player())].present(); }));
  EXPECT_EQ(second.guest.state(), GuestState::lobby);

  fixture.lobby.say(std::string(600, 'x'));
  ASSERT_TRUE(fixture.run_until([&] { return !second.guest.chat().empty(); }));
  EXPECT_FALSE(second.guest.chat().back().text.empty());
  EXPECT_LE(second.guest.chat().back().text.size(), 500u);
  const std::size_t lines = fixture.lobby.host()->chat().size();
  const std::size_t chats = second.count(MessageId::chat);
  fixture.lobby.say("");
  EXPECT_EQ(fixture.lobby.host()->chat().size(), lines);
  ASSERT_TRUE(fixture.hold_until([&] { return fixture.read_by_guest(1, second); }));
  EXPECT_EQ(second.count(MessageId::chat), chats);

  const auto players = fixture.lobby.players();
  ASSERT_EQ(players.size(), 2u);
  EXPECT_TRUE(players[0].host);
  EXPECT_EQ(players[0].name, "Hoster");
  EXPECT_EQ(players[1].name, utf8_text("X\x8D"));
}

TEST(HostedLobby, ARoundRunsOverTheLinksAndComesBack) {
  HostedFixture fixture;
  LoopbackGuest& anna = fixture.join("Anna", 0);
  fixture.ready_to_start();
  ASSERT_TRUE(fixture.lobby.start(77));
  EXPECT_EQ(fixture.lobby.sockets().state(), OpeningState::started);
  Connection late("127.0.0.1", fixture.lobby.sockets().port());
  EXPECT_TRUE(eventually([&] { return late.poll() == ConnectionState::failed; }));

  // "now" stands still, so the links wait: what the guest sends meanwhile
  // is read into the round's buffer, and is the first thing its link reads.
  ASSERT_TRUE(fixture.hold_until([&] { return anna.round.has_value(); }));
  ASSERT_TRUE(anna.round->send(payload("early")));
  ASSERT_TRUE(fixture.hold_until([&] { return fixture.read_by_host(0, anna); }));
  ASSERT_EQ(fixture.lobby.round(), nullptr);
  fixture.now += RoundLinks::kCheckIntervalMs;
  fixture.turn();
  ASSERT_NE(fixture.lobby.round(), nullptr) << "made on the first check";
  const OnlineRound& round = *fixture.lobby.round();
  EXPECT_EQ(round.next_round, 0);
  EXPECT_EQ(round.description.map_seed, 77);
  EXPECT_EQ(round.description.local_player, 0);
  EXPECT_EQ(round.description.option_a, 0);
  EXPECT_EQ(round.description.option_bytes, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_TRUE(round.description.players[static_cast<std::size_t>(anna.guest.own_player())].present());
  ASSERT_EQ(round.description.links.size(), 1u);
  protocol::session::Link& link = *round.description.links[0];
  EXPECT_EQ(next_read(link, [&] { fixture.turn(); }), payload("early"));

  // What the link holds when the round ends reaches the guest before the
  // stream returns to the lobby.
  ASSERT_TRUE(link.send(payload("last words")));
  const std::int64_t ended = fixture.now;
  fixture.lobby.round_over({game::RoundOutcome::goes_on, 2, true}, 99, fixture.now);
  EXPECT_EQ(fixture.lobby.round(), nullptr);
  EXPECT_EQ(fixture.lobby.rounds_played(), 1u);
  EXPECT_EQ(fixture.lobby.host()->phase(), protocol::lobby::HostPhase::between_rounds);
  EXPECT_EQ(next_read(*anna.round, [&] { fixture.turn(); }), payload("last words"));

  // The answers-awaited heartbeat: 2,000 ms after the round's end, then
  // every 2,000 ms. Anna's Guest is still in the round and doesn't answer.
  ASSERT_TRUE(fixture.lobby.host()->answers_pending());
  const std::size_t asked = anna.count(MessageId::answer_asked);
  const auto asked_by = [&](std::int64_t at) {
    fixture.now = at;
    EXPECT_TRUE(fixture.hold_until([&] { return fixture.read_by_guest(0, anna); }));
    return anna.count(MessageId::answer_asked) - asked;
  };
  EXPECT_EQ(asked_by(ended + 1999), 0u);
  EXPECT_EQ(asked_by(ended + 2000), 1u);
  EXPECT_EQ(asked_by(ended + 3999), 1u);
  EXPECT_EQ(asked_by(ended + 4000), 2u);

  // Back in the lobby's stream, the Guest answers; the next round takes the
  // start value given at the last one's end.
  anna.end_round(game::RoundOutcome::goes_on, 2, fixture.now);
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.host()->answers_pending(); }));
  fixture.ready_up(anna);
  if (!fixture.lobby.host()->players()[0].ready()) {
    ASSERT_TRUE(fixture.lobby.toggle_ready());
  }
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.host()->can_start_next(); }));
  ASSERT_TRUE(fixture.lobby.next_round());
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.round() != nullptr && anna.round.has_value(); }));
  EXPECT_EQ(fixture.lobby.round()->description.map_seed, 99);
  EXPECT_EQ(fixture.lobby.round()->next_round, 1);
  EXPECT_EQ(fixture.lobby.round()->rounds_played, 1u);
  // An outcome that sends the round back to the set-up counts no round.
  fixture.lobby.round_over({game::RoundOutcome::back_to_setup, -1, false}, 5, fixture.now);
  EXPECT_EQ(fixture.lobby.rounds_played(), 1u);
}

/// A team block the stand-in folder plays: a speech bank and worm names.
utils::Bytes playable_team_block(std::string_view name) {
  utils::Bytes block = team_block(name);
  const auto put = [&](std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(block.data()) + at);
  };
  put(155, "English");
  for (std::size_t worm = 0; worm < 8; ++worm) put(18 + 17 * worm, std::string(name.substr(0, 8)) + " " + std::to_string(worm + 1));
  return block;
}

TEST(HostedLobby, TheHostsMatchOfTheRoundPlaysOverTheLinks) {
  const test::StandinGame game;
  const match_engine::LobbyRound sample = test::online_lobby_round(game.schemes(), 2, 0);
  HostingOptions options = lan_options(0);
  options.lan.reset();
  options.settings.scheme_block = sample.scheme;
  options.settings.map.data = sample.map_file;
  HostedFixture fixture(std::move(options));
  LoopbackGuest& blue = fixture.join("Blue", 0);
  fixture.ready_to_start(playable_team_block);
  ASSERT_TRUE(fixture.lobby.start(44));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.round() != nullptr && blue.round.has_value(); }));

  // The host's match from the lobby's description; the guest's from the
  // same description as its machine sees it.
  const match_engine::LobbyRound& hosts = fixture.lobby.round()->description;
  auto host_match = game::Match::online_round(hosts, game.path(), game.schemes(), controls::default_bindings());
  ASSERT_TRUE(host_match.has_value()) << host_match.error();
  match_engine::LobbyRound guests = hosts;
  guests.local_player = static_cast<std::int8_t>(blue.guest.own_player());
  guests.links = {&*blue.round};
  auto guest_match = game::Match::online_round(guests, game.path(), game.schemes(), controls::default_bindings());
  ASSERT_TRUE(guest_match.has_value()) << guest_match.error();
  for (game::Match* match : {&*host_match, &*guest_match}) {
    match->set_scripted_input(std::make_unique<test::ScriptedInput>(test::online_walking));
  }
  controls::KeyState keys;
  const auto steps = [&] { return host_match->playing().steps + guest_match->playing().steps; };
  ASSERT_TRUE(test::wait_while_progress(
      [&] {
        fixture.now += 20;
        fixture.turn();
        host_match->step(static_cast<std::uint64_t>(fixture.now), keys);
        guest_match->step(static_cast<std::uint64_t>(fixture.now), keys);
        return host_match->playing().steps >= 200 && guest_match->playing().steps >= 200;
      },
      steps))
      << "steps: host " << host_match->playing().steps << ", guest " << guest_match->playing().steps;
  EXPECT_NE(host_match->playing().online->session(), nullptr);
  EXPECT_FALSE(host_match->end().ended);
}

/// Unsent bytes of the host's end that the system can never take while its
/// guest doesn't read: far more than the small buffers of both ends hold.
constexpr std::uint64_t kHeldBack = 64 * 1024;

/// A guest with a small receive buffer stops reading while the host chats,
/// until the host's end of its connection holds many unsent bytes; then the
/// round starts.
void start_with_unsent_bytes(HostedFixture& fixture, LoopbackGuest& slow) {
  fixture.ready_to_start();
  // The host's end gets a small send buffer of a fixed size: the system
  // would otherwise grow it as the guest's acknowledgements come, which on
  // a loaded machine may be late, and then take the bytes the test counts
  // on being unsent.
  const int send_buffer = 4096;
  ASSERT_EQ(setsockopt(fixture.lobby.connections()[0]->handle(), SOL_SOCKET, SO_SNDBUF, &send_buffer,
                       sizeof(send_buffer)),
            0);
  slow.reading = false;
  int said = 0;
  ASSERT_TRUE(fixture.run_while(
      [&] {
        for (int i = 0; i < 40; ++i, ++said) fixture.lobby.say(std::string(400, 'z'));
        return fixture.lobby.connections()[0]->unsent() >= kHeldBack || said > 1'000'000;
      },
      [&] { return said; }));
  ASSERT_GE(fixture.lobby.connections()[0]->unsent(), kHeldBack);
  ASSERT_TRUE(fixture.lobby.start(3));
  fixture.turn();  // the checks start: one each 100 ms from here
}

TEST(HostedLobby, UnsentLobbyBytesDelayTheLinksUpToTheSixHundredthCheck) {
  {
    HostedFixture fixture;
    LoopbackGuest& slow = fixture.join("Slow", 0, 4096);
    start_with_unsent_bytes(fixture, slow);
    const std::int64_t started = fixture.now;
    for (int check = 1; check < RoundLinks::kMaxChecks; ++check) {
      fixture.lobby.tick(started + RoundLinks::kCheckIntervalMs * check);
      ASSERT_EQ(fixture.lobby.round(), nullptr) << "check " << check;
    }
    ASSERT_GT(fixture.lobby.connections()[0]->unsent(), 0u);
    fixture.lobby.tick(started + RoundLinks::kCheckIntervalMs * RoundLinks::kMaxChecks);
    EXPECT_NE(fixture.lobby.round(), nullptr) << "made on the 600th check";
  }
  {
    // A guest that reads again: the links come on the first check after its
    // bytes have gone.
    HostedFixture fixture;
    LoopbackGuest& slow = fixture.join("Slow", 0, 4096);
    start_with_unsent_bytes(fixture, slow);
    const std::int64_t started = fixture.now;
    fixture.now = started + RoundLinks::kCheckIntervalMs;
    fixture.lobby.tick(fixture.now);
    ASSERT_EQ(fixture.lobby.round(), nullptr);
    slow.reading = true;
    fixture.now += RoundLinks::kCheckIntervalMs / 2;
    ASSERT_TRUE(fixture.hold_until([&] { return fixture.lobby.connections()[0]->unsent() == 0; }));
    EXPECT_EQ(fixture.lobby.round(), nullptr);
    fixture.lobby.tick(started + 2 * RoundLinks::kCheckIntervalMs);
    EXPECT_NE(fixture.lobby.round(), nullptr) << "made on the second check";
  }
}

TEST(RoundLinks, AnEndedConnectionIsReportedOnce) {
  Connection nowhere("127.0.0.1", test::unused_loopback_port());
  ASSERT_TRUE(eventually([&] { return nowhere.poll() == ConnectionState::failed; }));
  RoundLink link{protocol::session::FramedStream()};
  EXPECT_TRUE(pump_link(link, nowhere, ConnectionState::failed));
  EXPECT_FALSE(pump_link(link, nowhere, ConnectionState::failed));
  EXPECT_EQ(link.link().error(), network::socket_error::connection_reset);
  EXPECT_FALSE(link.link().is_open());
}

TEST(HostedLobby, LinksGoInPlayerOrderPastOneWhoLeft) {
  HostedFixture fixture;
  // A slot is taken with a player's number, both the lowest free; the
  // second player leaves: the links are players 1 and 3, of slots 0 and 2.
  LoopbackGuest& one = fixture.join("One", 0);
  LoopbackGuest& two = fixture.join("Two", 1);
  LoopbackGuest& three = fixture.join("Three", 2);
  ASSERT_EQ(fixture.lobby.host()->slot(2).player, 3);
  two.guest.leave();
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.host()->players()[2].present(); }));
  fixture.ready_to_start();
  ASSERT_TRUE(fixture.lobby.start(5));
  ASSERT_TRUE(fixture.run_until([&] { return one.round.has_value() && three.round.has_value(); }));
  ASSERT_TRUE(three.round->send(payload("from player 3")));
  ASSERT_TRUE(one.round->send(payload("from player 1")));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.round() != nullptr; }));
  const auto& links = fixture.lobby.round()->description.links;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(next_read(*links[0], [&] { fixture.turn(); }), payload("from player 1"));
  EXPECT_EQ(next_read(*links[1], [&] { fixture.turn(); }), payload("from player 3"));

  // Player 3's connection fails during the round: the Host hears of it once,
  // and the link reports the reset.
  three.connection = Connection(network::Socket());
  ASSERT_TRUE(fixture.hold_until([&] { return !fixture.lobby.connections()[2].has_value(); }));
  EXPECT_TRUE(fixture.lobby.host()->slot(2).ended);
  EXPECT_EQ(links[1]->receive(protocol::session::kLobbyFrameMaximum).error(), network::socket_error::connection_reset);
  EXPECT_TRUE(fixture.lobby.connections()[0].has_value());
  EXPECT_TRUE(links[0]->is_open());
}

TEST(HostedLobby, AGuestThatNeverReadsIsEndedNotGrown) {
  HostedFixture fixture;
  for (const char* name : {"Anna", "Bert", "Cara", "Dora", "Emil"}) fixture.join(name, fixture.guests.size());
  // The sixth guest's socket has a small receive buffer; once in, it never
  // reads again while the others chat.
  LoopbackGuest& idle = fixture.join("Fred", 5, 4096);
  idle.reading = false;
  std::uint64_t most_unsent = 0;
  int line = 0;
  ASSERT_TRUE(fixture.run_while([&] {
    for (std::size_t g = 0; g < 5; ++g) {
      protocol::lobby::Guest& guest = fixture.guests[g]->guest;
      if (const auto said = protocol::lobby::chat_line("line " + std::to_string(line++), guest.own_name())) guest.say(*said);
    }
    for (int i = 0; i < 40; ++i) fixture.lobby.say(std::string(400, static_cast<char>('a' + i % 26)));
    const auto& connection = fixture.lobby.connections()[5];
    if (connection) most_unsent = std::max(most_unsent, connection->unsent());
    return !connection.has_value();
  }, [&] { return most_unsent; }));
  EXPECT_LE(most_unsent, HostedLobby::kMaxUnsent + 64 * 1024);
  // The readers are still in the lobby.
  for (std::size_t slot = 0; slot < 5; ++slot) {
    EXPECT_TRUE(fixture.in_lobby(slot)) << slot;
    EXPECT_EQ(fixture.guests[slot]->guest.state(), GuestState::lobby) << slot;
  }
}

TEST(HostedLobby, SilentConnectionsThatReconnectAtOnceHoldNoSlot) {
  HostedFixture fixture;
  // Six connections that say nothing, each made again at once whenever the
  // host drops it.
  std::vector<Connection> idle;
  for (int i = 0; i < 6; ++i) idle.emplace_back("127.0.0.1", fixture.lobby.sockets().port());
  const auto reconnect = [&] {
    for (Connection& connection : idle) {
      if (network::ended(connection.poll())) connection = Connection("127.0.0.1", fixture.lobby.sockets().port());
    }
  };
  ASSERT_TRUE(fixture.hold_until([&] {
    reconnect();
    return fixture.lobby.joining_count() == 6;
  }));
  for (std::size_t slot = 0; slot < 6; ++slot) EXPECT_FALSE(fixture.lobby.connections()[slot].has_value()) << slot;
  // Guests join at once, one after another, while the silent ones stay.
  for (const char* name : {"Anna", "Bert"}) {
    LoopbackGuest& guest = fixture.connect(name);
    ASSERT_TRUE(fixture.hold_until([&] {
      reconnect();
      return guest.guest.state() != GuestState::joining && guest.guest.state() != GuestState::connecting;
    }));
    EXPECT_EQ(guest.guest.state(), GuestState::lobby) << static_cast<int>(guest.guest.reason());
  }
  EXPECT_EQ(fixture.lobby.joining_count(), 6u);
  // Their silence ends after the silent join's wait.
  fixture.now += protocol::lobby::kSilentJoinWaitMs;
  fixture.turn();
  EXPECT_EQ(fixture.lobby.joining_count(), 0u);
}

/// Strangers' connections to the hosted game that each send a join request
/// once open and then nothing, each made again at once whenever the host
/// drops it.
struct SilentJoiners {
  SilentJoiners(std::uint16_t port, std::size_t count) : port(port) {
    for (std::size_t i = 0; i < count; ++i) connections.push_back(open());
    heard.assign(count, false);
  }
  Connection open() {
    Connection connection("127.0.0.1", port);
    connection.send(protocol::session::make_frame(
        1, protocol::lobby::make_join_request("Stranger", "extern", protocol::lobby::test::version_block(500))));
    return connection;
  }
  void turn() {
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (network::ended(connections[i].poll())) {
        ++dropped;
        connections[i] = open();
        heard[i] = false;
      }
      if (!connections[i].take_received().empty()) heard[i] = true;
    }
  }
  /// How many have been answered on their current connection.
  std::size_t answered() const { return static_cast<std::size_t>(std::count(heard.begin(), heard.end(), true)); }
  std::uint16_t port;
  std::vector<Connection> connections;
  std::vector<bool> heard;
  std::size_t dropped = 0;
};

/// Until a guest is in the lobby or closed; the time it took.
template <typename Each>
std::int64_t until_joined(HostedFixture& fixture, const LoopbackGuest& guest, Each each) {
  const std::int64_t start = fixture.now;
  EXPECT_TRUE(fixture.run_until(
      [&] { return guest.guest.state() != GuestState::connecting && guest.guest.state() != GuestState::joining; }, 5,
      each));
  return fixture.now - start;
}

TEST(HostedLobby, JoinersThatFallSilentAndComeBackKeepNoGuestWithThePasswordOut) {
  if (!descriptors_for(4 * HostedLobby::kMaxJoining + 256)) GTEST_SKIP() << "too few descriptors for the crowd";
  for (const std::size_t crowd : {14u, 80u, 500u}) {
    SCOPED_TRACE(crowd);
    HostingOptions options = lan_options(0);
    options.settings.password = "secret";
    HostedFixture fixture(std::move(options));
    // Every stranger is asked for the password, and none holds a slot.
    SilentJoiners strangers(fixture.lobby.sockets().port(), crowd);
    ASSERT_TRUE(fixture.hold_until([&] {
      strangers.turn();
      return strangers.answered() == crowd;
    }));
    EXPECT_EQ(fixture.lobby.joining_count(), crowd);
    // Guests who know the password come one after another, each while the
    // strangers keep coming back, and each is in within 2 s of the host's
    // clock; each then leaves.
    for (const char* name : {"Anna", "Bert"}) {
      protocol::lobby::GuestJoin join = test::guest_join(name);
      join.password = "secret";
      LoopbackGuest& guest = fixture.connect(std::move(join));
      EXPECT_LE(until_joined(fixture, guest, [&] { strangers.turn(); }), 2'000) << name;
      ASSERT_EQ(guest.guest.state(), GuestState::lobby) << name << " " << static_cast<int>(guest.guest.reason());
      EXPECT_EQ(guest.count(MessageId::game_full), 0u);
      guest.guest.leave();
      ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.host()->player_count() == 1; }, 5,
                                    [&] { strangers.turn(); }));
    }
    EXPECT_TRUE(fixture.lobby.take_refusals().empty());
  }
}

/// Guests that guess the password, each coming again with another guess
/// once told it was wrong.
struct Guessers {
  Guessers(HostedFixture& fixture, std::size_t count) : fixture(fixture) {
    for (std::size_t i = 0; i < count; ++i) at.push_back(&guess());
  }
  LoopbackGuest& guess() {
    protocol::lobby::GuestJoin join = test::guest_join("Eve" + std::to_string(made));
    join.password = "guess" + std::to_string(made++);
    return fixture.connect(std::move(join));
  }
  void turn() {
    for (LoopbackGuest*& guesser : at) {
      if (guesser->guest.state() != GuestState::closed) continue;
      (guesser->guest.reason() == CloseReason::wrong_password ? told : other) += 1;
      guesser = &guess();
    }
  }
  HostedFixture& fixture;
  std::vector<LoopbackGuest*> at;
  std::size_t made = 0;
  std::size_t told = 0;
  std::size_t other = 0;
};

TEST(HostedLobby, AGuestWithThePasswordGetsInWithin5SecondsWhileGuessersGoOnAtTheBoundsRate) {
  for (const std::size_t crowd : {6u, 14u}) {
    SCOPED_TRACE(crowd);
    HostingOptions options = lan_options(0);
    options.settings.password = "secret";
    HostedFixture fixture(std::move(options));
    Guessers guessers(fixture, crowd);
    // Until the game is guessed at, and well past it.
    ASSERT_TRUE(fixture.run_until([&] { return guessers.told >= 3 * protocol::lobby::kGameGuesses; }, 5,
                                  [&] { guessers.turn(); }));
    const std::int64_t since = fixture.now;
    const std::size_t told_before = guessers.told;
    for (const char* name : {"Anna", "Bert", "Cara"}) {
      protocol::lobby::GuestJoin join = test::guest_join(name);
      join.password = "secret";
      LoopbackGuest& guest = fixture.connect(std::move(join));
      EXPECT_LE(until_joined(fixture, guest, [&] { guessers.turn(); }), 5'000) << name;
      EXPECT_EQ(guest.guest.state(), GuestState::lobby) << name << " " << static_cast<int>(guest.guest.reason());
    }
    // Past the first wrong ones, one password a check interval at most.
    const auto checks = static_cast<std::size_t>((fixture.now - since) / protocol::lobby::kCheckIntervalMs) + 1;
    EXPECT_LE(guessers.told - told_before, checks);
    // A guess that gave way to a guest was told it was wrong, as every other.
    EXPECT_EQ(guessers.other, 0u);
  }
}

TEST(HostedLobby, ConnectionsThatNeverTakeTheirLastBytesAreBoundedAndTimedOut) {
  HostedFixture fixture;
  constexpr int kSentAway = static_cast<int>(HostedLobby::kMaxClosing) + 6;
  for (int n = 0; n < kSentAway; ++n) {
    // A guest with a small receive buffer joins, stops reading while the host
    // chats, and is sent away with more bytes queued for it than the
    // system's buffers take (the host's end is given a small one).
    const std::string name = "Idle" + std::to_string(n);
    LoopbackGuest& guest = fixture.join(name, 0, 4096);
    guest.reading = false;
    const int small = 4096;
    ASSERT_EQ(setsockopt(fixture.lobby.connections()[0]->handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
    ASSERT_TRUE(fixture.hold_until([&] {
      for (int i = 0; i < 64; ++i) fixture.lobby.say(std::string(400, 'z'));
      const auto& connection = fixture.lobby.connections()[0];
      return connection && connection->unsent() >= 16 * 1024;
    }));
    ASSERT_TRUE(fixture.lobby.send_away(name));
    ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.host()->players()[1].present(); }));
    EXPECT_LE(fixture.lobby.closing_count(), HostedLobby::kMaxClosing);
  }
  EXPECT_EQ(fixture.lobby.closing_count(), HostedLobby::kMaxClosing);
  fixture.now += HostedLobby::kClosingWaitMs;
  fixture.turn();
  EXPECT_EQ(fixture.lobby.closing_count(), 0u);
  // The last of them sees its connection end.
  LoopbackGuest& last = *fixture.guests.back();
  last.reading = true;
  ASSERT_TRUE(fixture.run_until([&] {
    return last.connection.state() == ConnectionState::closed || last.connection.state() == ConnectionState::failed;
  }));
}

TEST(HostedLobby, RowBuilders) {
  std::array<protocol::lobby::LobbyPlayer, protocol::lobby::kLobbyPlayers> players{};
  for (std::size_t i : {0u, 2u}) {
    const std::string name = i == 0 ? "Host" : "Gu\xA0st";
    std::copy(name.begin(), name.end(), reinterpret_cast<char*>(players[i].data()));
    players[i][protocol::lobby::LobbyPlayer::kPresent] = 1;
    players[i][protocol::lobby::LobbyPlayer::kBack] = 1;
  }
  const auto lobby_rows = players_from(players, false, {2}, {});
  ASSERT_EQ(lobby_rows.size(), 2u);
  EXPECT_TRUE(lobby_rows[0].host);
  EXPECT_EQ(lobby_rows[1].name, "Gu st");
  EXPECT_FALSE(lobby_rows[1].back || lobby_rows[1].lost);
  const auto between_rows = players_from(players, true, {2}, {});
  EXPECT_TRUE(between_rows[1].back && between_rows[1].lost && !between_rows[1].left);

  protocol::lobby::PlaceTeam orphan;
  orphan.place = 4;
  orphan.team[protocol::lobby::LobbyTeam::kOwner] = 13;
  EXPECT_EQ(team_rows_from({orphan}, players)[0].owner_name, "");
  EXPECT_EQ(team_rows_from({orphan}, players)[0].team_number, 4u);

  const std::deque<protocol::lobby::ChatLine> chat{{"PRV", "Host", "Guest", "hi", true},
                                                   {"PRV", "Guest", "Host", "yo", true},
                                                   {"SYS", "", "", "joined", true},
                                                   {"GRP", "Guest", "", "all", true}};
  const auto entries = chat_entries_from(chat, "Host");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], (app::LobbyChatEntry{3, "Host", "Guest", "hi"}));
  EXPECT_EQ(entries[1], (app::LobbyChatEntry{2, "Guest", "", "yo"}));
  EXPECT_EQ(entries[2].kind, 1);
  EXPECT_EQ(entries[3].kind, 0);

  // Whatever a peer's line held, the page gets no more than a lobby line.
  const std::deque<protocol::lobby::ChatLine> long_lines{
      {"GLB", std::string(40, 'G'), "ALL", std::string(64'000, '\xE9'), true},
      {"PRV", "Host", std::string(30, 'R'), std::string(900, 'r'), true}};
  const auto cut = chat_entries_from(long_lines, "Host");
  EXPECT_EQ(cut[0].sender, std::string(protocol::lobby::kMaxChatName, 'G'));
  EXPECT_EQ(cut[0].text, utf8_text(std::string(protocol::lobby::kMaxChatText, '\xE9')));
  EXPECT_EQ(cut[1].recipient, std::string(protocol::lobby::kMaxChatName, 'R'));
  EXPECT_EQ(cut[1].text.size(), protocol::lobby::kMaxChatText);
}

}  // namespace hosted_lobby_test
}  // namespace
}  // namespace pvr::wormnet
