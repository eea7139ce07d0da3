/// @file joined_lobby_test.cpp The joined lobby over real loopback
/// connections: against the hosted runtime (both ticked at one "now" the test
/// advances), and against a host scripted here around the lobby Host, whose
/// bytes the test cuts and adds to; time-outs, a lost connection, leaving,
/// chat and a host that misbehaves.
#include "wormnet/joined_lobby.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>

#include "network/connection.h"
#include "network/loopback.h"
#include "network/socket.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/host_fixture.h"
#include "protocol/session/frame.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"

namespace pvr::wormnet {
namespace {
namespace joined_lobby_test {

using network::Connection;
using network::ConnectionState;
using network::test::acked_by_peer;
using network::test::readable_bytes;
using protocol::lobby::CloseReason;
using protocol::lobby::GuestState;
using protocol::lobby::id_of;
using protocol::lobby::Message;
using protocol::lobby::MessageId;
using protocol::lobby::test::team_block;
using test::eventually;
using test::run_simulated;

constexpr std::uint32_t kLoopback = 0x7F000001;

utils::Bytes payload(std::string_view text) {
  const utils::ByteView view = utils::bytes_of(text);
  return utils::Bytes(view.begin(), view.end());
}

// Lobby messages travel in frames of kind 1. A round's link can be set to another kind, which is
// how the two are told apart on one connection.
utils::Bytes lobby_frame(const Message& message) { return protocol::session::make_frame(1, message); }

// The seed and extension source are fixed so that each run joins alike. Tests add a password or
// game key to the returned request before they hand it over.
JoinRequest request_to(std::uint16_t port, std::string nick = "Bob") {
  JoinRequest request;
  request.host_address = "127.0.0.1";
  request.port = port;
  request.nick = std::move(nick);
  request.extension_source = protocol::lobby::ExtensionSource{0, true, 0, 0, 1, protocol::lobby::kStampBase};
  request.seed = 3;
  return request;
}

HostingOptions lan_options() {
  HostingOptions options;
  options.game_name = "Fort";
  options.player_name = "Hoster";
  // Port 0 lets the system choose a free port, so tests must ask the hosted lobby for the real
  // one. With no listing set, the game belongs to the local network.
  options.game_endpoint = {kLoopback, 0};
  options.settings = protocol::lobby::test::plain_settings();
  return options;
}

/// A hosted and a joined lobby in one process, ticked at the same "now".
struct Together {
  explicit Together(HostingOptions options) : hosted(std::move(options), schemes, now) { hosted.tick(now); }
  Together() : Together(lan_options()) {}

  // Calling this again destroys the earlier JoinedLobby, so a reference from a previous call must
  // not be used afterwards.
  JoinedLobby& join(JoinRequest request) {
    joined = std::make_unique<JoinedLobby>(std::move(request), schemes, now);
    return *joined;
  }
  JoinedLobby& join() { return join(request_to(hosted.sockets().port())); }

  /// Ticks both (1 ms of "now" a tick) until done.
  template <typename Done>
  bool run_until(Done done) {
    return run_simulated(
        [&] {
          now += 1;
          hosted.tick(now);
          // There is no guest before join(), so a test can also use run_until to bring the host
          // alone to some state.
          if (joined) joined->tick(now);
        },
        done, [&] { return now; });
  }

  /// Both sides hold a team and are ready.
  void teams_and_ready() {
    // The order matters: a change of teams takes ready marks off again, so both sides must know
    // both teams before anyone gets ready. A failed ASSERT here leaves only this helper, and the
    // calling test runs on.
    ASSERT_TRUE(run_until([&] { return joined->guest().state() == GuestState::lobby; }));
    ASSERT_TRUE(hosted.add_team(0, team_block("Reds")));
    ASSERT_TRUE(joined->add_team(0, team_block("Blues")));
    ASSERT_TRUE(run_until([&] { return joined->team_rows().size() == 2 && hosted.team_rows().size() == 2; }));
    ASSERT_TRUE(hosted.toggle_ready());
    ASSERT_TRUE(run_until([&] { return joined->guest().can_toggle_ready(); }));
    ASSERT_TRUE(joined->guest().send_ready());
    // The guest's mark must reach the host first, so the host's own check is what ends the wait.
    ASSERT_TRUE(run_until([&] { return hosted.start_check().can_start; }));
  }

  // The order of these members matters. Both lobbies are built from schemes and now, which must
  // therefore exist first, and they are destroyed before them.
  protocol::lobby::test::FixedSchemes schemes;
  std::int64_t now = 1000;
  HostedLobby hosted;
  std::unique_ptr<JoinedLobby> joined;
};

TEST(JoinedLobby, PlaysARoundWithTheHostedLobbyAndComesBack) {
  HostingOptions options = lan_options();
  options.settings.password = "secret";
  Together both(std::move(options));
  JoinRequest request = request_to(both.hosted.sockets().port());
  request.password = "secret";
  JoinedLobby& joined = both.join(std::move(request));
  EXPECT_FALSE(joined.scheme()) << "until the game's scheme is known";
  both.teams_and_ready();

  // The lobby page's views.
  const auto players = joined.players();
  // The host is always player 0 in these lists, and the guest follows.
  ASSERT_EQ(players.size(), 2u);
  EXPECT_TRUE(players[0].host);
  EXPECT_EQ(players[0].name, "Hoster");
  EXPECT_EQ(players[1].name, "Bob");
  ASSERT_TRUE(joined.scheme());
  EXPECT_EQ(joined.scheme()->block, both.hosted.scheme().block);
  EXPECT_EQ(joined.scheme()->need, -7);
  EXPECT_EQ(joined.team_rows()[1].owner_name, "Bob");
  // The é takes two bytes in UTF-8. Getting the same bytes back shows that the text survives the
  // way through the lobby's messages.
  both.hosted.say("caf\xC3\xA9 at noon");
  ASSERT_TRUE(both.run_until([&] { return !joined.chat_entries().empty(); }));
  EXPECT_EQ(joined.chat_entries().back().text, "caf\xC3\xA9 at noon");
  EXPECT_EQ(joined.chat_entries().back().sender, "Hoster");

  ASSERT_TRUE(both.hosted.start(44));
  // Each side's round() stays null until that side has its round, and the guest learns of it later
  // than the host, so both are awaited.
  ASSERT_TRUE(both.run_until([&] { return both.hosted.round() != nullptr && joined.round() != nullptr; }));

  // Both are references into the rounds. round_over() further down takes the guest's round away,
  // so they must not be used after it.
  const RoundDescription& guest_round = joined.round()->description;
  const RoundDescription& host_round = both.hosted.round()->description;
  EXPECT_EQ(guest_round.option_a, 0) << "a game of the local network is not listed";
  EXPECT_EQ(guest_round.local_player, joined.guest().own_player());
  EXPECT_NE(guest_round.local_player, 0);
  EXPECT_EQ(guest_round.map_seed, 44);
  EXPECT_EQ(guest_round.logic_version, host_round.logic_version);
  // Each side builds its description by itself. Players, teams, options and rules must come out
  // equal, or the two would play different games; only the own player and the links differ.
  EXPECT_EQ(guest_round.players, host_round.players);
  EXPECT_EQ(guest_round.teams, host_round.teams);
  EXPECT_EQ(guest_round.option_bytes, host_round.option_bytes);
  EXPECT_EQ(guest_round.scheme_extras, host_round.scheme_extras);
  EXPECT_EQ(guest_round.rules_time, host_round.rules_time);
  EXPECT_EQ(joined.round()->next_round, 0);
  ASSERT_EQ(guest_round.links.size(), 1u);
  ASSERT_EQ(host_round.links.size(), 1u);

  // The links carry frames both ways.
  ASSERT_TRUE(host_round.links[0]->send(payload("to the guest")));
  ASSERT_TRUE(guest_round.links[0]->send(payload("to the host")));
  std::optional<utils::Bytes> at_guest;
  std::optional<utils::Bytes> at_host;
  ASSERT_TRUE(both.run_until([&] {
    // Each side stops receiving once it has its frame, because the lambda runs again until the
    // other side has one too.
    if (!at_guest) {
      if (auto got = guest_round.links[0]->receive(protocol::session::kLobbyFrameMaximum)) at_guest = *got;
    }
    if (!at_host) {
      if (auto got = host_round.links[0]->receive(protocol::session::kLobbyFrameMaximum)) at_host = *got;
    }
    return at_guest && at_host;
  }));
  EXPECT_EQ(*at_guest, payload("to the guest"));
  EXPECT_EQ(*at_host, payload("to the host"));

  const RoundResult result{game::RoundOutcome::goes_on, 0, true};
  // Both sides are told the result separately, as each game would report its own end. The host
  // then waits for the guest's answer, which is why answers_pending() is polled before the wins
  // are read.
  both.hosted.round_over(result, 99, both.now);
  joined.round_over(result, both.now);
  EXPECT_EQ(joined.round(), nullptr);
  EXPECT_EQ(joined.rounds_played(), 1);
  EXPECT_EQ(joined.last_result(), result);
  EXPECT_EQ(joined.guest().state(), GuestState::between_rounds);
  ASSERT_TRUE(both.run_until([&] { return !both.hosted.host()->answers_pending(); }));
  // The result's 0 names the first team, which now has its one win.
  EXPECT_EQ(joined.team_rows().front().wins, 1);
  EXPECT_FALSE(joined.closed());

  // Leaving between rounds.
  const auto own = static_cast<std::size_t>(joined.guest().own_player());
  joined.leave();
  // The reason is set at once, but the connection closes only over later ticks, so closed() needs
  // a wait.
  EXPECT_EQ(joined.guest().reason(), CloseReason::left);
  ASSERT_TRUE(both.run_until([&] { return joined.closed(); }));
  ASSERT_TRUE(both.run_until([&] { return !both.hosted.host()->players()[own].present(); }));
}

/// The ready marks the guest shows are those the host counts.
void expect_marks_as_the_hosts(const JoinedLobby& joined, const HostedLobby& hosted) {
  // Goes through every place, empty ones included, so a mark left behind on an absent player would
  // show as well.
  for (std::size_t player = 0; player < protocol::lobby::kLobbyPlayers; ++player) {
    EXPECT_EQ(joined.guest().players()[player].ready(), hosted.host()->players()[player].ready()) << player;
  }
}

TEST(JoinedLobby, TheGuestsShownReadyMarkIsTheHostsAfterEveryChange) {
  Together both;
  JoinedLobby& joined = both.join();
  both.teams_and_ready();
  const auto own = static_cast<std::size_t>(joined.guest().own_player());
  // Reads the guest's mark as the host has it, which decides whether a round can start.
  const auto counted = [&] { return both.hosted.host()->players()[own].ready(); };
  const auto ready_again = [&] {
    // The host's call is a toggle: on a host that is already ready it would take the mark off.
    if (!both.hosted.host()->players()[0].ready()) {
      ASSERT_TRUE(both.hosted.toggle_ready());
    }
    ASSERT_TRUE(both.run_until([&] { return joined.guest().can_toggle_ready(); }));
    ASSERT_TRUE(joined.guest().send_ready());
    // Waits for the mark on both sides, so that a message still under way can't be taken for the
    // effect of the next change.
    ASSERT_TRUE(both.run_until([&] { return counted() && joined.guest().players()[own].ready(); }));
  };
  // The steps build on each other and must keep this order. Teams 0 and 1 exist already, so the
  // host's second team becomes number 2 and the next step takes that one off. The guest's second
  // team then gets number 2 in turn.
  const std::pair<const char*, std::function<bool()>> changes[] = {
      {"the host's colour step", [&] { return both.hosted.step_colour(0, 1); }},
      {"a handicap step", [&] { return both.hosted.step_handicap(1, 1); }},
      {"a worms step", [&] { return both.hosted.step_worms(0, 1); }},
      {"the host's second team", [&] { return both.hosted.add_team(1, team_block("Greens")).has_value(); }},
      {"the host's team taken off", [&] { return both.hosted.remove_team(2); }},
      {"the guest's second team", [&] { return joined.add_team(1, team_block("Golds")); }},
      {"the guest's team taken back", [&] { return joined.take_back_team(2); }},
  };
  ASSERT_EQ(joined.team_rows(), both.hosted.team_rows());
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    const auto before = joined.team_rows();
    ASSERT_TRUE(make());
    // Equal rows alone would not do: after a change by the guest both sides may still show the old
    // rows. The comparison with "before" makes sure the change has arrived.
    ASSERT_TRUE(both.run_until([&] { return joined.team_rows() != before && joined.team_rows() == both.hosted.team_rows(); }));
    // Each change must cost the guest its mark at the host, and the guest must show the same
    // without being asked.
    EXPECT_FALSE(counted());
    expect_marks_as_the_hosts(joined, both.hosted);
    ready_again();
  }

  // A match's first round ends: the host unmarks everybody for the next.
  ASSERT_TRUE(both.hosted.start(7));
  ASSERT_TRUE(both.run_until([&] { return both.hosted.round() != nullptr && joined.round() != nullptr; }));
  // goes_on means that the match isn't decided yet, so the lobby moves on to a next round instead
  // of a new match.
  const RoundResult result{game::RoundOutcome::goes_on, 0, true};
  both.hosted.round_over(result, 8, both.now);
  joined.round_over(result, both.now);
  ASSERT_TRUE(both.run_until([&] { return !both.hosted.host()->answers_pending(); }));
  expect_marks_as_the_hosts(joined, both.hosted);
  ready_again();
  EXPECT_TRUE(both.hosted.host()->can_start_next());
}

TEST(JoinedLobby, AGuestReadyBeforeAnOwnMapsPiecesReadiesAfterThem) {
  HostingOptions options = lan_options();
  // 15361 bytes, one more than three times 5120, so the map's length is no even multiple.
  options.settings.map.data = utils::Bytes(3 * 5'120 + 1, std::byte{9});
  Together both(std::move(options));
  ASSERT_TRUE(both.hosted.add_team(0, team_block("Reds")));
  JoinedLobby& joined = both.join();
  // The player marks ready at every chance, the first one as soon as the
  // lobby opens, which is before the map's first piece comes.
  const auto own = [&] { return static_cast<std::size_t>(joined.guest().own_player()); };
  ASSERT_TRUE(both.run_until([&] {
    // Marks again whenever the guest no longer shows itself ready, so a mark that is taken off
    // while the map arrives is simply set again.
    if (joined.guest().can_toggle_ready() && !joined.guest().players()[own()].ready()) joined.guest().send_ready();
    // Both conditions must hold at the same moment. The host's mark alone could be an early one,
    // set before the last piece came.
    return both.hosted.host()->players()[own()].ready() && joined.guest().map_data().size() == 3 * 5'120 + 1;
  }));
  expect_marks_as_the_hosts(joined, both.hosted);
}

TEST(JoinedLobby, AWormnetGameGivesListedRounds) {
  test::WormnetDirectory directory;
  HostingOptions options = lan_options();
  options.listing = WormnetListing{"127.0.0.1", directory.port(), std::nullopt, "127.0.0.2", "AnythingGoes"};
  Together both(std::move(options));
  // A listed game has no lobby host until the directory has answered, so port and game id are read
  // only after this wait.
  ASSERT_TRUE(both.run_until([&] { return both.hosted.host() != nullptr; }));
  JoinRequest request = request_to(both.hosted.sockets().port());
  // The guest presents the id the directory gave the game. A game of the local network, as in the
  // other tests, needs none.
  request.game_key = std::string(both.hosted.sockets().game_id());
  JoinedLobby& joined = both.join(std::move(request));
  both.teams_and_ready();
  ASSERT_TRUE(both.hosted.start(5));
  ASSERT_TRUE(both.run_until([&] { return both.hosted.round() != nullptr && joined.round() != nullptr; }));
  EXPECT_EQ(joined.round()->description.option_a, 1);
  EXPECT_EQ(both.hosted.round()->description.option_a, 1);
}

TEST(JoinedLobby, AWrongPasswordClosesWithItsReason) {
  HostingOptions options = lan_options();
  options.settings.password = "secret";
  Together both(std::move(options));
  JoinRequest request = request_to(both.hosted.sockets().port());
  request.password = "guess";
  JoinedLobby& joined = both.join(std::move(request));
  ASSERT_TRUE(both.run_until([&] { return joined.closed(); }));
  EXPECT_EQ(joined.guest().reason(), CloseReason::wrong_password);
  // The host notes the refusal with its own reason, and that must match what the guest was told.
  const auto refusals = both.hosted.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].kind, protocol::lobby::RefusalKind::wrong_password);
}

TEST(JoinedLobby, APasswordTheGameTextCantHoldIsNeverSent) {
  HostingOptions options = lan_options();
  options.settings.password = "secret";
  Together both(std::move(options));
  JoinRequest request = request_to(both.hosted.sockets().port());
  // Three Cyrillic letters in UTF-8, which the game's character set lacks.
  request.password = "\xD0\x96\xD1\x83\xD0\xBA";
  JoinedLobby& joined = both.join(std::move(request));
  // Known as soon as the lobby is made, before any tick. The guest then joins without a password,
  // and the host asks for one.
  EXPECT_TRUE(joined.password_refused());
  ASSERT_TRUE(both.run_until([&] { return joined.guest().password_asked(); })) << "the player is asked instead";
  // A refused text leaves the question open, so the player can try again on the same connection.
  EXPECT_FALSE(joined.send_password("\xD0\x96\xD1\x83\xD0\xBA"));
  EXPECT_TRUE(joined.guest().password_asked());
  EXPECT_TRUE(joined.send_password("secret"));
  ASSERT_TRUE(both.run_until([&] { return joined.guest().state() == GuestState::lobby; }));
  // An empty list proves that the host never received a wrong password.
  EXPECT_TRUE(both.hosted.take_refusals().empty());
}

/// A host scripted around the lobby Host: the test sees and adds to every
/// byte it sends.
struct ScriptedHost {
  ScriptedHost() : listening(*network::open_listening({kLoopback, 0})), host(settings(), schemes) {}
  static protocol::lobby::LobbySettings settings() { return protocol::lobby::test::plain_settings(); }
  std::uint16_t port() const { return listening.local_endpoint()->port; }

  /// Accepts, reads and answers once; `extra` goes out right behind the
  /// Host's own bytes, in the same send.
  void pump(std::int64_t now, utils::ByteView extra = {}) {
    // Until a guest connects, this accepts or returns. Extra bytes handed in before then are not
    // sent, so tests call it with extras only once the guest is there.
    if (!connection) {
      connection = listening.accept();
      if (!connection) return;
      slot = *host.accept_guest(protocol::lobby::test::address(127, 0, 0, 1), now);
    }
    state = connection->poll();
    const utils::Bytes received = connection->take_received();
    // The test gets its own copy of the bytes, since the Host uses up what it is given.
    seen.append(received);
    // During a round the bytes belong to the game and not to the lobby, so the Host must not read
    // them.
    if (host.phase() != protocol::lobby::HostPhase::playing && !received.empty()) host.receive(slot, received, now);
    host.service({}, now);
    utils::Bytes out = host.take_outgoing(slot);
    out.insert(out.end(), extra.begin(), extra.end());
    if (!out.empty()) connection->send(out);
    // The second poll pushes out what send() has only queued.
    connection->poll();
  }
  /// Messages the guest sent, as far as read.
  std::vector<std::uint16_t> seen_ids() {
    std::vector<std::uint16_t> ids;
    // Takes whole frames only; a partial one waits for more bytes. Each id is returned once, so a
    // second call gives just the newer ones, while messages keeps them all.
    while (auto frame = seen.read_frame(protocol::session::kLobbyFrameMaximum)) {
      ids.push_back(protocol::lobby::test::id_of_message(*frame));
      messages.push_back(*std::move(frame));
    }
    return ids;
  }

  network::Socket listening;
  // Must stand before host, which is built from it.
  protocol::lobby::test::FixedSchemes schemes;
  protocol::lobby::Host host;
  std::optional<Connection> connection;
  ConnectionState state = ConnectionState::open;
  std::size_t slot = 0;
  protocol::session::FramedStream seen;
  std::vector<Message> messages;
};

struct AgainstScripted {
  AgainstScripted() : joined(request_to(host.port()), host.schemes, now) {}
  template <typename Done>
  bool run_until(Done done) {
    return run_simulated(
        [&] {
          now += 1;
          // The host goes first, so its bytes are usually on their way when the guest ticks at the
          // same time.
          host.pump(now);
          joined.tick(now);
        },
        done, [&] { return now; });
  }
  void to_lobby() {
    ASSERT_TRUE(run_until([&] { return joined.guest().state() == GuestState::lobby; }));
    ASSERT_TRUE(host.host.add_team(0, team_block("Reds")));
    ASSERT_TRUE(joined.add_team(0, team_block("Blues")));
    ASSERT_TRUE(run_until([&] { return joined.team_rows().size() == 2; }));
    ASSERT_TRUE(joined.guest().send_ready());
    host.host.toggle_ready();
    // Waits for both directions: the guest sees the host's mark, and the host counts enough marks
    // to start.
    ASSERT_TRUE(run_until([&] { return joined.guest().players()[0].ready() && host.host.round_check().readiness != 0; }));
  }
  /// The host starts a round; `extra` follows the round start in one send.
  void start_round(utils::ByteView extra = {}) {
    ASSERT_TRUE(host.host.start_match(21));
    // Pumped at once, before the guest ticks, so that the round start and the extra bytes leave
    // together.
    host.pump(now, extra);
    ASSERT_TRUE(run_until([&] { return joined.round() != nullptr; }));
  }

  // The guest needs the port of a listening host and its schemes, so now and host must be made
  // before joined.
  std::int64_t now = 1000;
  ScriptedHost host;
  JoinedLobby joined;
};

TEST(JoinedLobby, BytesBehindTheRoundStartAreTheLinksFirst) {
  AgainstScripted both;
  both.to_lobby();
  const std::size_t chat_before = both.joined.guest().chat().size();
  // A well-formed chat line placed behind the round start. A Guest that read on would add it to
  // its chat, which the last check would notice.
  utils::Bytes behind = lobby_frame(protocol::lobby::make_chat("GRP:Hoster:ALL:not for the lobby"));
  const utils::Bytes session = protocol::session::make_frame(1, payload("first of the round"));
  behind.insert(behind.end(), session.begin(), session.end());
  both.start_round(behind);
  EXPECT_EQ(both.joined.round()->description.map_seed, 21);
  EXPECT_EQ(both.joined.round()->description.logic_version, both.host.host.round_version());
  protocol::session::Link& link = *both.joined.round()->description.links[0];
  std::vector<utils::Bytes> read;
  ASSERT_TRUE(both.run_until([&] {
    while (auto got = link.receive(protocol::session::kLobbyFrameMaximum)) read.push_back(*got);
    // The chat frame comes first and the session frame second, as the link passes on both in the
    // order they were sent.
    return read.size() == 2;
  }));
  EXPECT_EQ(read[1], payload("first of the round"));
  EXPECT_EQ(both.joined.guest().chat().size(), chat_before) << "the Guest read nothing after the round start";
}

TEST(JoinedLobby, LeavingBetweenRoundsWritesTheLeaveMessageThenCloses) {
  AgainstScripted both;
  both.to_lobby();
  both.start_round();
  both.joined.round_over({game::RoundOutcome::goes_on, -1, false}, both.now);
  ASSERT_EQ(both.joined.guest().state(), GuestState::between_rounds);
  both.joined.leave();
  // Waits for the host's end to close too. By then everything the guest wrote has been read, so
  // the last id really is the last message.
  ASSERT_TRUE(both.run_until([&] { return both.joined.closed() && both.host.state == ConnectionState::closed; }));
  const auto ids = both.host.seen_ids();
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.back(), id_of(MessageId::leave_between_rounds));
}

TEST(JoinedLobby, LobbyFramesOfTheRoundAreKeptAndReadAfterIt) {
  AgainstScripted both;
  both.to_lobby();
  both.start_round();
  protocol::session::Link& link = *both.joined.round()->description.links[0];
  // From here the link hands out frames of kind 2 and sets lobby frames, which have kind 1, aside.
  link.set_kind(2);
  utils::Bytes lines;
  for (int i = 0; i < 70; ++i) {
    const utils::Bytes frame = lobby_frame(protocol::lobby::make_chat("GRP:Hoster:ALL:line " + std::to_string(i)));
    lines.insert(lines.end(), frame.begin(), frame.end());
  }
  const utils::Bytes session = protocol::session::make_frame(2, payload("session"));
  lines.insert(lines.end(), session.begin(), session.end());
  both.host.pump(both.now, lines);
  // The session frame was sent last, so once it has been received all 70 lines have been read as
  // well.
  ASSERT_TRUE(both.run_until([&] { return link.receive(protocol::session::kLobbyFrameMaximum).has_value(); }));
  both.joined.round_over({game::RoundOutcome::goes_on, -1, false}, both.now);
  const auto& chat = both.joined.guest().chat();
  std::size_t lines_kept = 0;
  // Counts just the numbered lines, as the chat may hold others.
  for (const auto& line : chat) lines_kept += line.text.starts_with("line ") ? 1 : 0;
  EXPECT_EQ(lines_kept, protocol::session::FramedStream::kMaxKeptFrames);
  EXPECT_EQ(chat.back().text, "line 69");
}

TEST(JoinedLobby, AConnectionLostInTheRoundIsToldAfterIt) {
  AgainstScripted both;
  both.to_lobby();
  both.start_round();
  both.host.connection.reset();  // the host's end goes at once
  protocol::session::Link& link = *both.joined.round()->description.links[0];
  // The link itself notices the loss. The lobby must not act on it before round_over(), because
  // the round still owns the connection.
  ASSERT_TRUE(both.run_until([&] { return !link.is_open(); }));
  const auto read = link.receive(protocol::session::kLobbyFrameMaximum);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), network::socket_error::connection_reset);
  EXPECT_EQ(both.joined.guest().reason(), CloseReason::round_started) << "only noted while the round runs";
  both.joined.round_over({game::RoundOutcome::goes_on, -1, false}, both.now);
  // round_over() passes on what was only noted before. The lobby is closed at once, since no
  // connection is left to empty.
  EXPECT_EQ(both.joined.guest().reason(), CloseReason::connection_lost);
  EXPECT_TRUE(both.joined.closed());
}

TEST(JoinedLobby, AHostThatNeverAnswersClosesWithNoAnswer) {
  {
    // Nothing listens: the connection fails.
    protocol::lobby::test::FixedSchemes schemes;
    JoinedLobby joined(request_to(test::unused_loopback_port()), schemes, 0);
    std::int64_t now = 0;
    // Real time has to pass for the refusal to arrive, while the lobby's clock moves by one a try.
    ASSERT_TRUE(eventually([&] {
      joined.tick(++now);
      return joined.guest().state() == GuestState::closed;
    }));
    EXPECT_EQ(joined.guest().reason(), CloseReason::no_answer);
    // Shows that the refused connection ended the attempt, and not the time-out, which gives the
    // same reason.
    EXPECT_LT(now, protocol::lobby::kConnectWaitMs);
  }
  {
    // A host whose queue of connections is full: the connection never
    // opens, and the Guest gives up 40 s after it was made.
    const network::os::Handle full = network::os::open_socket(false);
    ASSERT_TRUE(network::os::bind_socket(full, {kLoopback, 0}));
    ASSERT_EQ(::listen(full, 0), 0);
    // Takes over the raw handle, so that it is closed at the end of the block.
    network::Socket owner(full);
    const std::uint16_t port = owner.local_endpoint()->port;
    std::vector<std::unique_ptr<Connection>> fillers;
    // The first fills the queue; the second shows that it is full, by staying unanswered.
    for (int i = 0; i < 2; ++i) fillers.push_back(std::make_unique<Connection>("127.0.0.1", port));
    ASSERT_TRUE(eventually([&] {
      for (auto& filler : fillers) filler->poll();
      return fillers[0]->state() == ConnectionState::open;
    }));
    // The kernel drops every opening while the queue is full: the second
    // filler's, and the Guest's, stay unanswered however long they wait.
    ASSERT_EQ(fillers[1]->state(), ConnectionState::connecting) << "the kernel took the second connection";
    protocol::lobby::test::FixedSchemes schemes;
    JoinedLobby joined(request_to(port), schemes, 0);
    joined.tick(1);
    ASSERT_EQ(joined.connection()->state(), ConnectionState::connecting);
    ASSERT_EQ(joined.guest().state(), GuestState::connecting);
    // One millisecond before the limit the guest still waits; at the limit itself it gives up. The
    // clock is simply set forward, so no real time passes.
    joined.tick(protocol::lobby::kConnectWaitMs - 1);
    EXPECT_EQ(joined.connection()->state(), ConnectionState::connecting) << "the kernel took the connection";
    EXPECT_EQ(joined.guest().state(), GuestState::connecting);
    joined.tick(protocol::lobby::kConnectWaitMs);
    EXPECT_EQ(joined.guest().state(), GuestState::closed);
    EXPECT_EQ(joined.guest().reason(), CloseReason::no_answer);
  }
  {
    // A host that takes the connection and never speaks: 44 s after the
    // join request.
    network::Socket listening = *network::open_listening({kLoopback, 0});
    protocol::lobby::test::FixedSchemes schemes;
    JoinedLobby joined(request_to(listening.local_endpoint()->port), schemes, 0);
    std::int64_t now = 0;
    ASSERT_TRUE(eventually([&] {
      joined.tick(++now);
      return joined.guest().state() == GuestState::joining;
    }));
    // The wait counts from the tick in which the guest began to join, not from the start at 0.
    const std::int64_t joined_at = now;
    // Lives outside the lambda to keep the connection open. If it were closed, the guest would see
    // a lost connection and not silence.
    std::optional<Connection> silent;
    ASSERT_TRUE(eventually([&] { return (silent = listening.accept()).has_value(); }));
    joined.tick(joined_at + protocol::lobby::kJoiningWaitMs - 1);
    EXPECT_EQ(joined.guest().state(), GuestState::joining);
    joined.tick(joined_at + protocol::lobby::kJoiningWaitMs);
    EXPECT_EQ(joined.guest().reason(), CloseReason::no_answer);
    ASSERT_TRUE(eventually([&] {
      // The clock stands still here: closing needs a few real exchanges with the system but no
      // further waiting time.
      joined.tick(joined_at + protocol::lobby::kJoiningWaitMs);
      return joined.closed();
    }));
  }
}

TEST(JoinedLobby, AQuietHostStaysAndAHostGoneSilentAfterTheJoinIsLeft) {
  Together both;
  JoinedLobby& joined = both.join();
  ASSERT_TRUE(both.run_until([&] { return joined.guest().state() == GuestState::lobby; }));
  // A minute of a lobby where nobody says a word, a second a step: every
  // byte in flight is read before the clock moves on.
  const auto quiet = [&] {
    // Nothing unsent, all of it acknowledged and nothing left to read, in both directions. The
    // host's connection is checked for null before it is used.
    const auto& host_end = both.hosted.connections()[0];
    const Connection& guest_end = *joined.connection();
    return host_end && host_end->unsent() == 0 && guest_end.unsent() == 0 && acked_by_peer(host_end->handle()) &&
           acked_by_peer(guest_end.handle()) && readable_bytes(host_end->handle()) == 0 &&
           readable_bytes(guest_end.handle()) == 0;
  };
  // 60 seconds exceed the 44 seconds a guest waits for an answer, so staying in the lobby proves
  // that something is still exchanged when nobody speaks.
  for (int step = 0; step < 60; ++step) {
    both.now += 1000;
    ASSERT_TRUE(eventually([&] {
      both.hosted.tick(both.now);
      joined.tick(both.now);
      return quiet();
    }));
    ASSERT_EQ(joined.guest().state(), GuestState::lobby) << step;
  }

  // The host stops: it neither reads nor answers any more. It was last
  // heard within the last wait for an answer.
  const std::int64_t last = both.now;
  // The host was last heard between kProbeAfterMs before "last" and "last" itself. At this time
  // the silence is at most kJoiningWaitMs - 1, at the next one at least kJoiningWaitMs, so both
  // results hold wherever it lies.
  joined.tick(last + protocol::lobby::kJoiningWaitMs - protocol::lobby::kProbeAfterMs - 1);
  EXPECT_EQ(joined.guest().state(), GuestState::lobby);
  joined.tick(last + protocol::lobby::kJoiningWaitMs);
  EXPECT_EQ(joined.guest().state(), GuestState::closed);
  EXPECT_EQ(joined.guest().reason(), CloseReason::no_answer);
}

TEST(JoinedLobby, AHostThatSendsGarbageIsLeftOnce) {
  AgainstScripted both;
  ASSERT_TRUE(both.run_until([&] { return both.joined.guest().state() == GuestState::joining; }));
  // A frame too short to hold a message id.
  both.host.pump(both.now, protocol::session::make_frame(1, payload("\x07")));
  ASSERT_TRUE(both.run_until([&] { return both.joined.closed(); }));
  EXPECT_EQ(both.joined.guest().reason(), CloseReason::unreadable);
  ASSERT_TRUE(both.run_until([&] { return both.host.state == ConnectionState::closed; }))
      << "closed in order, not reset";
}

TEST(JoinedLobby, AMapPastTheLimitStartsNoRound) {
  AgainstScripted both;
  both.to_lobby();
  constexpr std::uint32_t kTotal = protocol::lobby::kMaxMapBytes + 16;
  const utils::Bytes piece(32, std::byte{1});
  // Two pieces are enough to describe the oversized map: 16 bytes at the start and 32 at
  // kMaxMapBytes - 16, which end exactly at kTotal.
  utils::Bytes pieces = lobby_frame(protocol::lobby::make_map_piece(kTotal, 0, utils::ByteView(piece).first(16)));
  const utils::Bytes last = lobby_frame(protocol::lobby::make_map_piece(kTotal, protocol::lobby::kMaxMapBytes - 16, piece));
  pieces.insert(pieces.end(), last.begin(), last.end());
  both.host.pump(both.now, pieces);
  // The guest asks for no further piece, yet the map is marked unusable; its bytes are not kept.
  ASSERT_TRUE(both.run_until([&] { return both.joined.guest().next_piece() == -1 && !both.joined.guest().map_usable(); }));
  EXPECT_TRUE(both.joined.guest().map_data().empty());
  // The message is made by hand, since the scripted Host has a proper map and knows nothing of the
  // pieces added here.
  both.host.pump(both.now, lobby_frame(protocol::lobby::make_round_start(8, true, 500)));
  ASSERT_TRUE(both.run_until([&] { return both.joined.closed(); }));
  EXPECT_EQ(both.joined.guest().reason(), CloseReason::unusable_round);
  EXPECT_EQ(both.joined.round(), nullptr);
}

TEST(JoinedLobby, SayingAwaySendsNoLineAndLongLinesAreCut) {
  AgainstScripted both;
  ASSERT_TRUE(both.run_until([&] { return both.joined.guest().state() == GuestState::lobby; }));
  both.host.seen_ids();
  // The command is handled on the guest's side and counts as success, though nothing goes to the
  // host.
  EXPECT_TRUE(both.joined.say("/away"));
  EXPECT_TRUE(both.joined.guest().is_away());
  // False reports that the line was cut; the shortened line is sent all the same, as the count of
  // one chat shows.
  EXPECT_FALSE(both.joined.say(std::string(600, 'x')));
  ASSERT_TRUE(both.run_until([&] {
    const auto ids = both.host.seen_ids();
    return std::find(ids.begin(), ids.end(), id_of(MessageId::chat)) != ids.end();
  }));
  std::size_t chats = 0;
  // Goes through all messages since the join, so a line sent for "/away" would be counted too.
  for (const Message& message : both.host.messages) {
    if (protocol::lobby::test::id_of_message(message) != id_of(MessageId::chat)) continue;
    ++chats;
    const auto line = protocol::lobby::read_chat(message);
    ASSERT_TRUE(line);
    EXPECT_LE(line->text.size(), JoinedLobby::kMaxSaid);
    EXPECT_EQ(line->text.find("away"), std::string::npos);
  }
  EXPECT_EQ(chats, 1u);
}

TEST(JoinedLobby, LeavingNeverWaitsOnAHostThatStoppedReading) {
  AgainstScripted both;
  ASSERT_TRUE(both.run_until([&] { return both.joined.guest().state() == GuestState::lobby; }));
  // The host stops reading: lines pile up unsent behind its full buffers.
  ASSERT_TRUE(eventually([&] {
    // How much the system's buffers take differs, so lines are added until some remain unsent. The
    // host is not pumped in this test from here on.
    for (int i = 0; i < 100; ++i) both.joined.say(std::string(400, 'a' + static_cast<char>(i % 26)));
    both.joined.tick(++both.now);
    return both.joined.connection()->unsent() > 0;
  }));
  both.joined.leave();
  both.joined.tick(++both.now);
  // Unsent bytes hold the closing back, to give the host a chance to read them.
  EXPECT_FALSE(both.joined.closed());
  const std::int64_t left_at = both.now;
  // After kCloseWaitMs the guest closes anyway and gives up what is still unsent.
  both.joined.tick(left_at + JoinedLobby::kCloseWaitMs);
  EXPECT_TRUE(both.joined.closed());
}

}  // namespace joined_lobby_test
}  // namespace
}  // namespace pvr::wormnet
