/// @file hosted_lobby_test.cpp The hosted lobby over real loopback
/// connections: scripted guests whose frames are built with the catalogue,
/// the lobby operations, a round's links and the rows of the lobby page.
#include "wormnet/hosted_lobby.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "network/connection.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/chat.h"
#include "protocol/lobby/host_fixture.h"
#include "protocol/session/frame.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"

namespace pvr::wormnet {
namespace {
namespace hosted_lobby_test {

using network::Connection;
using network::ConnectionState;
using protocol::lobby::id_of;
using protocol::lobby::Message;
using protocol::lobby::MessageId;
using protocol::lobby::test::team_block;
using protocol::lobby::test::version_block;
using test::eventually;

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kLocalBroadcast = 0x7FFFFFFF;

/// A guest that speaks the lobby protocol frame by frame over TCP.
struct ScriptedGuest {
  explicit ScriptedGuest(std::uint16_t port) : connection("127.0.0.1", port) {}
  void send(const Message& message) { connection.send(protocol::session::make_frame(1, message)); }
  /// Polls and cuts what came into messages; the state after the poll.
  ConnectionState pump() {
    const ConnectionState state = connection.poll();
    const utils::Bytes bytes = connection.take_received();
    received += bytes.size();
    stream.append(bytes);
    while (auto frame = stream.read_frame(protocol::session::kLobbyFrameMaximum)) messages.push_back(*std::move(frame));
    return state;
  }
  bool has(MessageId id) const {
    return std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
      return protocol::lobby::test::id_of_message(m) == id_of(id);
    });
  }
  void join(std::string_view name, std::string_view key = "extern") {
    send(protocol::lobby::make_join_request(name, key, version_block(500)));
    send(protocol::lobby::make_join_details(name, {}, 1, "", 0));
  }
  Connection connection;
  protocol::session::FramedStream stream;
  std::vector<Message> messages;
  std::size_t received = 0;
};

HostingOptions lan_options(std::uint16_t observer_port) {
  HostingOptions options;
  options.game_name = "Fort";
  options.player_name = "Hoster";
  options.game_endpoint = {kLoopback, 0};
  options.lan = LanAnswerConfig{{kLoopback, 0}, {kLocalBroadcast, observer_port}, 1};
  options.settings = protocol::lobby::test::plain_settings();
  return options;
}

struct HostedFixture {
  explicit HostedFixture(HostingOptions options) : lobby(std::move(options), schemes, now) { lobby.tick(now); }
  HostedFixture() : HostedFixture(lan_options(observer_port())) {}
  std::uint16_t observer_port() {
    observer = std::move(*network::open_datagram({kLocalBroadcast, 0}));
    return observer.local_endpoint()->port;
  }
  ScriptedGuest& connect() {
    guests.push_back(std::make_unique<ScriptedGuest>(lobby.sockets().port()));
    return *guests.back();
  }
  /// Ticks the lobby (at "now", 1 ms on each tick) and pumps the guests until done.
  template <typename Done>
  bool run_until(Done done) {
    return eventually([&] {
      now += 1;
      lobby.tick(now);
      for (auto& guest : guests) guest->pump();
      return done();
    });
  }
  bool in_lobby(std::size_t slot) const {
    return lobby.host() && lobby.host()->slot(slot).state == protocol::lobby::SlotState::in_lobby;
  }
  ScriptedGuest& join(std::string_view name, std::size_t slot) {
    ScriptedGuest& guest = connect();
    guest.join(name);
    EXPECT_TRUE(run_until([&] { return in_lobby(slot); }));
    return guest;
  }
  network::Socket observer;
  protocol::lobby::test::FixedSchemes schemes;
  std::int64_t now = 1000;
  HostedLobby lobby;
  std::vector<std::unique_ptr<ScriptedGuest>> guests;
};

TEST(HostedLobby, LocalGameTakesSixGuestsAndDropsTheSeventh) {
  HostedFixture fixture;
  ASSERT_NE(fixture.lobby.host(), nullptr);
  EXPECT_EQ(fixture.lobby.host()->settings().game_key, "extern");
  EXPECT_EQ(fixture.lobby.host()->settings().key_required, 0);
  for (int i = 0; i < 7; ++i) fixture.connect();
  ASSERT_TRUE(fixture.run_until([&] {
    return std::all_of(fixture.lobby.connections().begin(), fixture.lobby.connections().end(),
                       [](const auto& connection) { return connection.has_value(); }) &&
           fixture.guests.back()->connection.state() == ConnectionState::closed;
  }));
  EXPECT_EQ(fixture.guests.back()->received, 0u);

  // A guest joins; its connection drops: the slot ends in the same tick.
  ScriptedGuest& first = *fixture.guests.front();
  first.join("Anna");
  ASSERT_TRUE(fixture.run_until([&] { return fixture.in_lobby(0); }));
  first.connection = Connection(network::Socket());  // closes the socket at once
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.connections()[0].has_value(); }));
  EXPECT_TRUE(fixture.lobby.host()->slot(0).ended);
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
  ScriptedGuest& keyless = fixture.connect();
  keyless.join("Anna", "extern");
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.connections()[0].has_value(); }))
      << int(fixture.lobby.host()->slot(0).state) << " " << fixture.lobby.connections()[0].has_value();
  ScriptedGuest& keyed = fixture.connect();
  keyed.join("Bert", key);
  ASSERT_TRUE(fixture.run_until([&] { return fixture.in_lobby(0) || fixture.in_lobby(1); }));
  EXPECT_FALSE(keyless.has(MessageId::player_list));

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
  ScriptedGuest& anna = fixture.join("Anna", 0);
  fixture.join("Bert", 1);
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

  const std::int32_t anna_player = fixture.lobby.host()->slot(0).player;
  EXPECT_FALSE(fixture.lobby.send_away("Nobody"));
  ASSERT_TRUE(fixture.lobby.send_away("Anna"));
  ASSERT_TRUE(fixture.run_until([&] { return anna.has(MessageId::sent_away); }));
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.host()->players()[static_cast<std::size_t>(anna_player)].present(); }));
  EXPECT_FALSE(fixture.guests[1]->has(MessageId::sent_away));

  ScriptedGuest& bert = *fixture.guests[1];
  bert.messages.clear();
  fixture.lobby.say(std::string(600, 'x'));
  ASSERT_TRUE(fixture.run_until([&] { return bert.has(MessageId::chat); }));
  for (const Message& message : bert.messages) {
    if (protocol::lobby::test::id_of_message(message) != id_of(MessageId::chat)) continue;
    const auto line = protocol::lobby::read_chat(message);
    ASSERT_TRUE(line);
    EXPECT_LE(line->text.size(), 500u);
  }
  const std::size_t lines = fixture.lobby.host()->chat().size();
  fixture.lobby.say("");
  EXPECT_EQ(fixture.lobby.host()->chat().size(), lines);

  const auto players = fixture.lobby.players();
  ASSERT_FALSE(players.empty());
  EXPECT_TRUE(players[0].host);
  EXPECT_EQ(players[0].name, "Hoster");
}

/// Counts a message kind a guest received.
std::size_t count_of(const ScriptedGuest& guest, MessageId id) {
  return static_cast<std::size_t>(std::count_if(guest.messages.begin(), guest.messages.end(), [&](const Message& m) {
    return protocol::lobby::test::id_of_message(m) == id_of(id);
  }));
}

utils::Bytes payload(std::string_view text) {
  const utils::ByteView view = utils::bytes_of(text);
  return utils::Bytes(view.begin(), view.end());
}

TEST(HostedLobby, ARoundRunsOverTheLinksAndComesBack) {
  HostedFixture fixture;
  ScriptedGuest& anna = fixture.join("Anna", 0);
  const auto player = static_cast<std::uint32_t>(fixture.lobby.host()->slot(0).player);
  ASSERT_TRUE(fixture.lobby.add_team(0, team_block("Reds")));
  anna.send(protocol::lobby::make_add_team(player, 0, team_block("Blues")));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.team_rows().size() == 2; }));
  ASSERT_TRUE(fixture.lobby.toggle_ready());
  anna.send(protocol::lobby::make_ready(1, player));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.start_check().can_start; }));

  ASSERT_TRUE(fixture.lobby.start(77));
  EXPECT_EQ(fixture.lobby.sockets().state(), OpeningState::started);
  Connection late("127.0.0.1", fixture.lobby.sockets().port());
  EXPECT_TRUE(eventually([&] { return late.poll() == ConnectionState::failed; }));
  // Sent before the links exist: the first thing the link reads.
  anna.send(payload("early"));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.round() != nullptr; }));
  const OnlineRound& round = *fixture.lobby.round();
  EXPECT_EQ(round.next_round, 0);
  EXPECT_EQ(round.description.map_seed, 77);
  EXPECT_EQ(round.description.local_player, 0);
  EXPECT_EQ(round.description.option_a, 0);
  EXPECT_EQ(round.description.option_bytes, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_TRUE(round.description.players[player].present());
  ASSERT_EQ(round.description.links.size(), 1u);
  protocol::session::Link& link = *round.description.links[0];
  std::optional<utils::Bytes> first;
  ASSERT_TRUE(fixture.run_until([&] {
    auto got = link.receive(protocol::session::kLobbyFrameMaximum);
    if (got) first = *got;
    return first.has_value();
  }));
  EXPECT_EQ(*first, payload("early"));

  // What the link holds when the round ends reaches the guest before the
  // stream returns to the lobby.
  ASSERT_TRUE(link.send(payload("last words")));
  const std::int64_t ended = fixture.now;
  fixture.lobby.round_over({game::RoundOutcome::goes_on, 2, true}, 99, fixture.now);
  EXPECT_EQ(fixture.lobby.round(), nullptr);
  EXPECT_EQ(fixture.lobby.rounds_played(), 1u);
  EXPECT_EQ(fixture.lobby.host()->phase(), protocol::lobby::HostPhase::between_rounds);
  ASSERT_TRUE(fixture.run_until([&] {
    return std::any_of(anna.messages.begin(), anna.messages.end(),
                       [](const Message& m) { return m == payload("last words"); });
  }));

  // The answers-awaited heartbeat: 2,000 ms after the round's end, then
  // every 2,000 ms.
  ASSERT_TRUE(fixture.lobby.host()->answers_pending());
  const std::size_t asked = count_of(anna, MessageId::answer_asked);
  const auto tick_at = [&](std::int64_t at) {
    fixture.now = at;
    fixture.lobby.tick(at);
  };
  const auto asked_now = [&] {
    EXPECT_TRUE(eventually([&] {
      anna.pump();
      return anna.connection.unsent() == 0 && fixture.lobby.connections()[0]->unsent() == 0;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    anna.pump();
    return count_of(anna, MessageId::answer_asked) - asked;
  };
  tick_at(ended + 1999);
  EXPECT_EQ(asked_now(), 0u);
  tick_at(ended + 2000);
  EXPECT_EQ(asked_now(), 1u);
  tick_at(ended + 3999);
  EXPECT_EQ(asked_now(), 1u);
  tick_at(ended + 4000);
  EXPECT_EQ(asked_now(), 2u);

  // The next round takes the start value given at the last one's end.
  anna.send(protocol::lobby::make_number_message(id_of(MessageId::answer), 1));
  ASSERT_TRUE(fixture.run_until([&] { return !fixture.lobby.host()->answers_pending(); }));
  ASSERT_TRUE(fixture.lobby.toggle_ready());
  anna.send(protocol::lobby::make_ready(1, player));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.host()->can_start_next(); }));
  ASSERT_TRUE(fixture.lobby.next_round());
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.round() != nullptr; }));
  EXPECT_EQ(fixture.lobby.round()->description.map_seed, 99);
  EXPECT_EQ(fixture.lobby.round()->next_round, 1);
  EXPECT_EQ(fixture.lobby.round()->rounds_played, 1u);
  // An outcome that sends the round back to the set-up counts no round.
  fixture.lobby.round_over({game::RoundOutcome::back_to_setup, -1, false}, 5, fixture.now);
  EXPECT_EQ(fixture.lobby.rounds_played(), 1u);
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

TEST(HostedLobby, LinksGoInPlayerOrderNotSlotOrder) {
  HostedFixture fixture;
  // The first to connect joins last: slot 0 holds player 2, slot 1 player 1.
  ScriptedGuest& late = fixture.connect();
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.connections()[0].has_value(); }));
  ScriptedGuest& early = fixture.join("Early", 1);
  late.join("Late");
  ASSERT_TRUE(fixture.run_until([&] { return fixture.in_lobby(0); }));
  ASSERT_EQ(fixture.lobby.host()->slot(1).player, 1);
  ASSERT_EQ(fixture.lobby.host()->slot(0).player, 2);
  ASSERT_TRUE(fixture.lobby.add_team(0, team_block("Reds")));
  early.send(protocol::lobby::make_add_team(1, 0, team_block("Blues")));
  late.send(protocol::lobby::make_add_team(2, 0, team_block("Greens")));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.team_rows().size() == 3; }));
  ASSERT_TRUE(fixture.lobby.toggle_ready());
  early.send(protocol::lobby::make_ready(1, 1));
  late.send(protocol::lobby::make_ready(1, 2));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.start_check().can_start; }));
  ASSERT_TRUE(fixture.lobby.start(5));
  late.send(payload("from player 2"));
  early.send(payload("from player 1"));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.round() != nullptr; }));
  const auto& links = fixture.lobby.round()->description.links;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]->receive(protocol::session::kLobbyFrameMaximum).value_or(utils::Bytes{}), payload("from player 1"));
  EXPECT_EQ(links[1]->receive(protocol::session::kLobbyFrameMaximum).value_or(utils::Bytes{}), payload("from player 2"));
}

TEST(HostedLobby, AGuestThatNeverReadsIsEndedNotGrown) {
  HostedFixture fixture;
  for (const char* name : {"Anna", "Bert", "Cara", "Dora", "Emil"}) {
    fixture.join(name, fixture.guests.size());
  }
  // The sixth guest's socket has a small receive buffer and is never read.
  const network::os::Handle idle = network::os::open_socket(false);
  ASSERT_NE(idle, network::os::kInvalidHandle);
  const int small = 4096;
  ASSERT_EQ(setsockopt(idle, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
  network::os::connect_socket(idle, {kLoopback, fixture.lobby.sockets().port()});
  network::Socket idle_owner(idle);
  ASSERT_TRUE(fixture.run_until([&] { return fixture.lobby.connections()[5].has_value(); }));
  const utils::Bytes join = protocol::session::make_frame(1, protocol::lobby::make_join_request("Fred", "extern", version_block(500)));
  const utils::Bytes details = protocol::session::make_frame(1, protocol::lobby::make_join_details("Fred", {}, 1, "", 0));
  ASSERT_TRUE(eventually([&] { return network::os::send_bytes(idle, join).status == network::IoStatus::done; }));
  ASSERT_TRUE(eventually([&] { return network::os::send_bytes(idle, details).status == network::IoStatus::done; }));
  ASSERT_TRUE(fixture.run_until([&] { return fixture.in_lobby(5); }));

  std::uint64_t most_unsent = 0;
  ASSERT_TRUE(fixture.run_until([&] {
    for (int i = 0; i < 40; ++i) fixture.lobby.say(std::string(400, 'a' + static_cast<char>(i % 26)));
    for (auto& guest : fixture.guests) guest->messages.clear();
    const auto& connection = fixture.lobby.connections()[5];
    if (connection) most_unsent = std::max(most_unsent, connection->unsent());
    return !connection.has_value();
  }));
  EXPECT_LE(most_unsent, HostedLobby::kMaxUnsent + 64 * 1024);
  // The readers are still in the lobby.
  for (std::size_t slot = 0; slot < 5; ++slot) EXPECT_TRUE(fixture.in_lobby(slot)) << slot;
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
}

}  // namespace hosted_lobby_test
}  // namespace
}  // namespace pvr::wormnet
