/// @file live_game_list_test.cpp The games to join: local-network games from
/// a stand-in host on 127.255.255.255, WormNET rooms from a scripted IRC
/// server and the stand-in directory, and their rows.
#include <gtest/gtest.h>

#include "live_support.h"
#include "network/socket.h"
#include "support/lan_host.h"
#include "support/scripted_irc.h"
#include "wormnet/game_list.h"
#include "wormnet/host_sockets.h"

namespace pvr::wormnet::test {
namespace {

using pvr::test::DirectoryGame;
using pvr::test::kLoopbackBroadcast;
using pvr::test::LanHost;
using pvr::test::ScriptedIrc;
using pvr::test::ScriptedRoom;

// The byte A0 is a no-break space in 8-bit text, which the list's rows show as a plain space. With
// open false the announcement withdraws the game.
protocol::lan::Game lan_game(std::uint16_t port, bool open = true) {
  return protocol::lan::Game{"Lan\xA0game", "Host", false, open, port};
}

/// Updates at one "now" until the finder holds the count of games.
bool update_until(LanFinder& finder, std::int64_t now, std::size_t count) {
  // Answers arrive between calls, so update has to be repeated. Holding "now" still keeps entries
  // from ageing meanwhile and makes their seen times exact. The count is compared for equality, so
  // this also waits for a game to go.
  return pvr::test::eventually([&] {
    finder.update(now);
    return finder.entries().size() == count;
  });
}

TEST(LanFinder, FindsRefreshesAndForgetsGames) {
  LanHost host(lan_game(17011));
  ASSERT_NE(host.port(), 0);
  LanFinder finder({kLoopbackBroadcast, host.port()});
  ASSERT_TRUE(update_until(finder, 10000, 1)) << "found within one query";
  // However many updates it took, they shared one "now" and sent a single query.
  EXPECT_EQ(host.answered(), 1);
  EXPECT_EQ(finder.local_endpoint()->address, 0x7F000001u) << "a loopback broadcast binds 127.0.0.1";
  const LanEntry& entry = finder.entries()[0];
  EXPECT_EQ(entry.address, 0x7F000001u);
  EXPECT_EQ(entry.port, 17011);
  EXPECT_EQ(entry.seen, 10000);

  // The same address with another announced port is a second game.
  host.set_game(lan_game(17012));
  // Moving on to 12,000 lets another query go out, and its answer carries the new port. The host
  // no longer announces 17011, so that entry isn't refreshed from here on.
  ASSERT_TRUE(update_until(finder, 12000, 2));
  EXPECT_EQ(finder.entries()[1].port, 17012);

  // A closed announcement removes its game at once.
  host.set_game(lan_game(17012, false));
  ASSERT_TRUE(update_until(finder, 14000, 1));
  EXPECT_EQ(finder.entries()[0].port, 17011);
  EXPECT_EQ(finder.entries()[0].seen, 10000);

  // Last seen at 10,000: listed at 15,999, gone at 16,000.
  EXPECT_FALSE(finder.update(15999));
  EXPECT_EQ(finder.entries().size(), 1u);
  EXPECT_TRUE(finder.update(16000));
  EXPECT_TRUE(finder.entries().empty());
}

TEST(LanFinder, LoopbackBroadcastReachesOnlyABroadcastBoundSocket) {
  auto broadcast_bound = network::open_datagram({kLoopbackBroadcast, 0});
  ASSERT_TRUE(broadcast_bound);
  const std::uint16_t port = broadcast_bound->local_endpoint()->port;
  auto loopback_bound = network::open_datagram({0x7F000001, port});
  ASSERT_TRUE(loopback_bound);
  auto sender = network::open_datagram({0x7F000001, 0});
  ASSERT_TRUE(sender);
  const network::Endpoint to{kLoopbackBroadcast, port};
  EXPECT_FALSE(sender->send_to(to, protocol::lan::game_query())) << "not without broadcast allowed";
  ASSERT_TRUE(sender->allow_broadcast());
  ASSERT_TRUE(sender->send_to(to, protocol::lan::game_query()));
  std::optional<network::Datagram> got;
  ASSERT_TRUE(pvr::test::eventually([&] { return (got = broadcast_bound->receive_from()).has_value(); }));
  EXPECT_EQ(got->bytes, protocol::lan::game_query());
  // Asked only after the other socket has the datagram, so an empty result here doesn't just mean
  // that it was still on its way.
  EXPECT_FALSE(loopback_bound->receive_from());
}

TEST(LanFinder, KeepsABoundedNumberOfGamesAndSkipsWhatDoesntDecode) {
  // The finder's own query isn't what matters here: the first update gives it a local endpoint,
  // and the announcements are sent straight to that.
  LanFinder finder({kLoopbackBroadcast, 9});
  finder.update(0);
  const auto at = finder.local_endpoint();
  ASSERT_TRUE(at);
  auto sender = network::open_datagram({0x7F000001, 0});
  ASSERT_TRUE(sender);
  // Sent in small batches, so that the socket's buffer drops none.
  for (std::uint16_t port = 1; port <= 100; port += 10) {
    // A query and 3,000 bytes that don't decode go ahead of each batch, so its games are found
    // only if the finder reads on past both.
    ASSERT_TRUE(sender->send_to(*at, protocol::lan::game_query()));
    ASSERT_TRUE(sender->send_to(*at, utils::Bytes(3000, std::byte{1})));
    for (std::uint16_t i = port; i < port + 10; ++i) {
      ASSERT_TRUE(sender->send_to(*at, protocol::lan::make_lan_announcement(lan_game(i))));
    }
    // Waiting for each batch empties the socket before the next one. The expected count is 10
    // after ports 1 to 10, then 20, and so on until it stops at kMaxEntries.
    ASSERT_TRUE(pvr::test::eventually([&] {
      finder.update(1);
      return finder.entries().size() == std::min<std::size_t>(port + 9, LanFinder::kMaxEntries);
    }));
  }
  // Ports count up from 1, so the last entry's port equals the limit only if the first games were
  // kept and later ones turned away.
  EXPECT_EQ(finder.entries().back().port, LanFinder::kMaxEntries);
}

TEST(GameList, RowsOfARoom) {
  Channel channel{"#A\xA0room", 3, 0, "Topic\xA0text", {}, true};
  // Only games with a listed value of 1 get a row; 0 and 2 are both left out below.
  const auto entry = [](std::string name, std::int32_t listed, std::int32_t id, std::string address = "1.2.3.4") {
    GameEntry game;
    game.name = std::move(name);
    game.host = "h";
    game.address = std::move(address);
    game.listed = listed;
    game.game_id = id;
    return game;
  };
  // Ten games go in and three rows come out. Port 70000 would become 4464 if cut to 16 bits, so it
  // has to be refused before it is narrowed, as does -1. The last three addresses are unspecified,
  // multicast and broadcast, none of which is a host to join.
  channel.games = {entry("seven", 1, 7),        entry("twelve", 1, 12, "1.2.3.4:9000"), entry("twelve again", 1, 12),
                   entry("hidden", 0, 20),      entry("also hidden", 2, 21),           entry("wraps", 1, 30, "1.2.3.4:70000"),
                   entry("neg\xA0port", 1, 1, "1.2.3.4:-1"), entry("unbound", 1, 40, "0.0.0.0"),
                   entry("group", 1, 41, "224.0.0.1:17011"),      entry("everyone", 1, 42, "255.255.255.255")};
  const RoomRow room = room_row_of(channel);
  EXPECT_EQ(room.name, "#A room");
  EXPECT_EQ(room.topic, "Topic text");
  std::vector<std::string> names;
  for (const GameRow& row : room.games) names.push_back(row.name);
  // Highest id first, and games with the same id keep the order they came in: both twelves, then
  // seven.
  EXPECT_EQ(names, (std::vector<std::string>{"twelve", "twelve again", "seven"}));
  // A port written after the address is split off into its own field. Without one the row gets
  // 17011.
  EXPECT_EQ(room.games[0].port, 9000);
  EXPECT_EQ(room.games[0].address, "1.2.3.4");
  EXPECT_EQ(room.games[1].port, 17011);
  EXPECT_EQ(room.games[0].room, "#A room");

  JoinListConfig config;
  EXPECT_EQ(wormnet_settings_of(config).nick, "Worm");
  // The digits and the space in front are dropped, and so is the letter outside ASCII, leaving
  // Jrgen.
  config.nick = "42 Jürgen";
  config.wormnet_host = "127.0.0.1";
  config.wormnet_port = 81;
  const WormnetSettings settings = wormnet_settings_of(config);
  EXPECT_EQ(settings.nick, "Jrgen");
  EXPECT_EQ(settings.server_port, 81);
  EXPECT_EQ(settings.identity.edition, Edition::steam);
}

TEST(GameList, LocalGamesFirstThenRoomsAndTheStatus) {
  // The server names #B first, yet #A must lead the list. The two digits and the space before each
  // topic are not shown.
  ScriptedIrc irc({{"#B", 2, "01 Second"}, {"#A", 5, "00 First"}});
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", irc.port(), "pw");
  // The directory keys its games by the room's name without the #. Hidden has the highest id, 10,
  // and would lead the room's games if its listed value of 0 didn't keep it out.
  directory.add_game("A", DirectoryGame{"Game a", "Anna", "10.0.0.1", 0, 1, 0, 3, 0});
  directory.add_game("A", DirectoryGame{"Game b", "Bert", "10.0.0.2", 0, 1, 1, 9, 0});
  directory.add_game("A", DirectoryGame{"Hidden", "Carl", "10.0.0.3", 0, 0, 0, 10, 0});
  directory.add_game("B", DirectoryGame{"Game c", "Dora", "10.0.0.4", 0, 1, 0, 4, 0});
  LanHost host(lan_game(17011));

  JoinListConfig config;
  config.wormnet_host = "127.0.0.1";
  config.wormnet_port = directory.port();
  config.lan_broadcast = {kLoopbackBroadcast, host.port()};
  GameList list(config);
  TestClock clock;
  EXPECT_EQ(list.status(), ListStatus::connecting);
  // The local game and the WormNET pass arrive independently and in either order, so both are
  // waited for.
  ASSERT_TRUE(pvr::test::eventually([&] {
    list.update(clock.now());
    return list.status() != ListStatus::connecting && list.local_count() == 1;
  }));
  EXPECT_EQ(list.status(), ListStatus::read);
  EXPECT_NE(irc.lines().at(1).find("NICK Worm "), std::string::npos) << "an empty name gives Worm";
  std::vector<std::string> names;
  for (const GameRow& row : list.rows()) names.push_back(row.name);
  // The local game leads, then come the games of #A by falling id, 9 before 3, then the game of
  // #B.
  EXPECT_EQ(names, (std::vector<std::string>{"Lan game", "Game b", "Game a", "Game c"}));
  EXPECT_TRUE(list.rows()[0].local);
  EXPECT_EQ(list.rows()[0].address, "127.0.0.1");
  EXPECT_EQ(list.rows()[1].room, "#A");
  EXPECT_TRUE(list.rows()[1].password);
  ASSERT_EQ(list.rooms().size(), 2u);
  EXPECT_EQ(list.rooms()[0].topic, "First");
  EXPECT_GE(list.read_at(), 0);

  // Every game list refused: the rooms stay, to host in, with the games
  // read before; the status says the games weren't listed.
  directory.set_fault(WormnetDirectory::Fault::status_line, "GameList", "HTTP/1.0 500 Broken");
  list.restart(clock.now());
  ASSERT_TRUE(pvr::test::eventually([&] {
    list.update(clock.now());
    return !list.busy();
  }));
  list.update(clock.now());
  EXPECT_EQ(list.status(), ListStatus::lists_failed);
  EXPECT_EQ(list.rooms().size(), 2u);
  // One local game and the three WormNET games kept from the first pass.
  EXPECT_EQ(list.rows().size(), 4u);
  EXPECT_EQ(list.local_count(), 1u);

  // A refused login shows the server's words.
  WormnetDirectory refusing;
  refusing.set_fault(WormnetDirectory::Fault::error_line, "Login", "Not today");
  JoinListConfig refused_config;
  refused_config.wormnet_host = "127.0.0.1";
  refused_config.wormnet_port = refusing.port();
  // With the local search off, the refused login alone decides what this list shows.
  refused_config.find_lan_games = false;
  GameList refused(refused_config);
  ASSERT_TRUE(pvr::test::eventually([&] {
    refused.update(clock.now());
    return refused.status() != ListStatus::connecting;
  }));
  EXPECT_EQ(refused.status(), ListStatus::refused_with_words);
  EXPECT_EQ(refused.client_text(), "Not today");
}

TEST(GameList, NinthRefusedNickAgainstTheScriptedServer) {
  ScriptedIrc irc({{"#A", 1, "00 A"}}, 10);
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", irc.port(), "pw");
  TestClock clock;
  WormnetDriver driver(settings_for(directory, "Bob"));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(driver.client().reason(), PassReason::nick_refused);
  const auto lines = irc.lines();
  // The client gives up by itself: the tenth NICK line is the last, and the pass ends without a
  // QUIT.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("NICK"); }), 10);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "QUIT"), lines.end());
}

TEST(GameList, LateReplyToAReplacedRequestIsNeverDelivered) {
  ScriptedIrc irc({{"#A", 1, "00 A"}});
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", irc.port(), "pw");
  directory.set_fault(WormnetDirectory::Fault::no_answer, "GameList");
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  // Waits until the directory holds the request, so the pass is known to be stuck on an answer and
  // not still logging in.
  ASSERT_TRUE(pvr::test::eventually([&] {
    driver.tick(clock.now());
    return directory.held() == 1;
  }));
  // The directory holds the pass up until it ends by its time limit.
  clock.offset += WormnetClient::kPassTimeLimit;
  driver.tick(clock.now());
  ASSERT_TRUE(driver.take_finished());
  EXPECT_EQ(driver.client().reason(), PassReason::pass_timed_out);
  // The next pass's request replaces the one still out.
  driver.refresh(clock.now());
  ASSERT_TRUE(pvr::test::eventually([&] {
    driver.tick(clock.now());
    return directory.held() == 2;
  }));
  // Held requests are numbered in the order they came: 0 belongs to the pass that timed out, 1 to
  // the current one.
  ASSERT_TRUE(directory.answer_held(0, "<GAME Late h 1.2.3.4 0 1 0 1>"));
  // Twenty ticks give the late answer every chance to be taken by mistake. Still being busy shows
  // that the pass goes on waiting for its own.
  for (int i = 0; i < 20; ++i) driver.tick(clock.now());
  EXPECT_TRUE(driver.busy());
  ASSERT_TRUE(directory.answer_held(1, "<GAME Fresh h 1.2.3.4 0 1 0 2>"));
  ASSERT_TRUE(run_pass(driver, clock));
  ASSERT_EQ(driver.client().reason(), PassReason::read);
  // Exactly one game, so Late was neither delivered in place of Fresh nor added to it.
  ASSERT_EQ(driver.client().rooms().at(0).games.size(), 1u);
  EXPECT_EQ(driver.client().rooms()[0].games[0].name, "Fresh");
}

TEST(GameList, FloodsOfCookiesAndGamesAreBounded) {
  ScriptedIrc irc({{"#A", 1, "00 A"}, {"#B", 1, "01 B"}});
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", irc.port(), "pw");
  directory.set_fault(WormnetDirectory::Fault::cookie_flood, "Login");
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  ASSERT_EQ(driver.client().reason(), PassReason::read);
  // The pass's last request comes after the login reply, so it carries the cookies that were kept
  // from the flood.
  const std::string last = directory.requests().back();
  const std::size_t cookies = last.find("\r\nCookie: ");
  ASSERT_NE(cookies, std::string::npos);
  // Adding 2 skips the line break that the search matched, so the line runs from the word Cookie
  // up to its own line break. Each cookie is a name=value pair, so counting equals signs counts
  // cookies.
  const std::string line = last.substr(cookies + 2, last.find("\r\n", cookies + 2) - cookies - 2);
  EXPECT_EQ(std::count(line.begin(), line.end(), '='), static_cast<long>(kMaxCookies));

  directory.set_fault(WormnetDirectory::Fault::tag_flood, "GameList");
  // No refresh is asked for: once kRetryAfter has gone by, the driver starts the next pass by
  // itself.
  clock.offset += WormnetClient::kRetryAfter;
  ASSERT_TRUE(run_pass(driver, clock));
  ASSERT_EQ(driver.client().reason(), PassReason::read);
  EXPECT_EQ(driver.client().rooms()[0].games.size(), kMaxGamesPerRoom);
  EXPECT_EQ(driver.client().rooms()[1].games.size(), kMaxGamesPerRoom);
}


// The local search is off, so any row comes from WormNET and row counts can be exact.
JoinListConfig list_config(const WormnetDirectory& directory) {
  JoinListConfig config;
  config.wormnet_host = "127.0.0.1";
  config.wormnet_port = directory.port();
  config.find_lan_games = false;
  return config;
}

/// Updates the list until a pass ends, then once more.
bool read_list(GameList& list, const TestClock& clock) {
  // Both conditions are needed. After a restart the status may still be that of the pass before,
  // and busy tells that the new one is running.
  const bool done = pvr::test::eventually([&] {
    list.update(clock.now());
    return list.status() != ListStatus::connecting && !list.busy();
  });
  list.update(clock.now());
  return done;
}

TEST(GameList, ARoomNamedInThreeScriptsIsOneRoomFromIrcToTheDirectoryAndThePage) {
  const std::string name = "#Zürich-Ω-Москва";
  ScriptedIrc irc({{name, 4, "00 Grüße, Ωμέγα"}});
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", irc.port(), "pw");
  TestClock clock;
  GameList list(list_config(directory));
  ASSERT_TRUE(read_list(list, clock));
  ASSERT_EQ(list.status(), ListStatus::read);
  ASSERT_EQ(list.rooms().size(), 1u);
  EXPECT_EQ(list.rooms()[0].name, name) << "shown as it was typed";
  EXPECT_EQ(list.rooms()[0].topic, "Grüße, Ωμέγα");
  // The name is for showing and the channel is for addressing the room. They are equal here
  // because the server's bytes are UTF-8 already; the 8-bit room at the end shows them differ.
  EXPECT_EQ(list.rooms()[0].channel, name) << "the server's bytes";

  // A game hosted in the room is listed under the room's own bytes.
  HostingOptions options;
  options.game_name = "Fort";
  options.player_name = "Hoster";
  options.game_endpoint = {0x7F000001, 0};
  options.listing = WormnetListing{"127.0.0.1", directory.port(), std::nullopt, "127.0.0.2", list.rooms()[0].channel};
  HostSockets sockets(options, 0);
  // The state leaves listing on failure as well as on success, so the check for open has to follow
  // separately.
  ASSERT_TRUE(pvr::test::eventually([&] {
    sockets.pump(0);
    return sockets.state() != OpeningState::listing;
  }));
  ASSERT_EQ(sockets.state(), OpeningState::open);
  // The directory's name for the room has no #, so the first character is cut off.
  EXPECT_EQ(directory.games(name.substr(1)).size(), 1u);
  // The UTF-8 bytes percent-encoded one by one, as with ü, which is C3 BC. Both the request for
  // the room's games and the one that lists the new game must spell it this way, or they would
  // mean different rooms.
  const std::string channel = "Z%C3%BCrich-%CE%A9-%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0";
  EXPECT_EQ(directory.count("GameList.asp?Channel=" + channel), 1);
  EXPECT_EQ(directory.requests().back().find("&Chan=" + channel + "&") != std::string::npos, true)
      << directory.requests().back();

  // Read again, the room lists it.
  list.restart(clock.now());
  ASSERT_TRUE(read_list(list, clock));
  ASSERT_EQ(list.rows().size(), 1u);
  EXPECT_EQ(list.rows()[0].name, "Fort");
  EXPECT_EQ(list.rows()[0].room, name);

  // A room the outside game made carries its 8-bit text: read as such.
  EXPECT_EQ(room_row_of(Channel{"#Z\xFCrich", 1, 0, "Gr\xFC\xDF" "e", {}, true}).name, "#Zürich");
  EXPECT_EQ(room_row_of(Channel{"#Z\xFCrich", 1, 0, "Gr\xFC\xDF" "e", {}, true}).channel, "#Z\xFCrich");
}

TEST(GameList, RefusedGameListsLeaveTheRoomsToHostIn) {
  for (const char* refusal : {"HTTP/1.0 500 Internal Server Error", "HTTP/1.0 400 Bad Request"}) {
    SCOPED_TRACE(refusal);
    ScriptedIrc irc({{"#A", 1, "00 A"}, {"#B", 2, "01 B"}});
    WormnetDirectory directory;
    directory.set_irc("127.0.0.1", irc.port(), "pw");
    directory.set_fault(WormnetDirectory::Fault::refused, "GameList", refusal);
    TestClock clock;
    GameList list(list_config(directory));
    ASSERT_TRUE(read_list(list, clock));
    EXPECT_EQ(list.status(), ListStatus::lists_failed);
    ASSERT_EQ(list.rooms().size(), 2u);
    EXPECT_EQ(list.rooms()[0].name, "#A");
    // Tells a room whose games couldn't be read from one that has none.
    EXPECT_FALSE(list.rooms()[0].games_read);
    // One request for each room: the first refusal neither ends the pass nor is tried again.
    EXPECT_EQ(directory.count("GameList.asp"), 2);
  }
}

TEST(LanFinder, AQueryThatCantGoOutIsToldWithWhy) {
  // The sender stands in for the system's answer; nothing is broadcast.
  std::int32_t answer = network::socket_error::network_unreachable;
  int sent = 0;
  // The sender captures the answer by reference, so each step below can change what the next query
  // meets.
  LanFinder finder({kLoopbackBroadcast, 9}, [&](network::Socket&, network::Endpoint, utils::ByteView) {
    ++sent;
    return answer;
  });
  // These are steps of one run on one finder, so their order matters. The would_block step expects
  // the no_route left by the step before it, and an answer of 0 clears the problem.
  const struct {
    std::int32_t answer;
    LanProblem problem;
  } cases[] = {
      {network::socket_error::network_unreachable, LanProblem::no_route},
      {network::socket_error::would_block, LanProblem::no_route},
      {0, LanProblem::none},
      {network::socket_error::host_unreachable, LanProblem::no_route},
      {network::socket_error::other, LanProblem::not_sent},
      {0, LanProblem::none},
  };
  std::int64_t now = 0;
  for (const auto& step : cases) {
    answer = step.answer;
    finder.update(now);
    EXPECT_EQ(finder.problem(), step.problem) << "answer " << step.answer;
    // Moving on by exactly one query interval makes each update send once, which is why six steps
    // give six sends.
    now += LanFinder::kQueryEvery;
  }
  EXPECT_EQ(sent, 6);
}

}  // namespace
}  // namespace pvr::wormnet::test
