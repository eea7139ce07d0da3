/// @file wormnet_client_test.cpp The directory reader's passes, told what
/// happened with an injected "now", its queued actions captured.
#include "wormnet/wormnet_client.h"

#include <gtest/gtest.h>

#include <variant>

namespace pvr::wormnet {
namespace {

// Drives the directory client through whole passes with no network and no clock: a test hands it
// replies, IRC bytes, closes and ticks with a made-up time in milliseconds, then takes the queued
// actions and compares them as short texts. A pass goes from login over IRC, which yields the
// rooms, to one game list request per room, and ends in done with a reason. Taking the actions
// empties the queue, so tests drop the setup's actions before they check a step.
constexpr std::string_view kLoginReply = "HTTP/1.0 200 OK\r\nSet-Cookie: s=1\r\n\r\n<CONNECT 10.0.0.5>";

std::string game_list_reply(std::string_view tags) { return "HTTP/1.0 200 OK\r\n\r\n" + std::string(tags); }

/// An action as a short text: "http PATH", "connect HOST:PORT", "line TEXT", "disconnect".
std::string describe(const WormnetAction& action) {
  if (const auto* request = std::get_if<HttpRequest>(&action)) {
    // The 16 is the length of "/wormageddonweb/", so the text starts at the page name and runs up
    // to the protocol version, query included.
    const std::size_t from = request->text.find("/wormageddonweb/") + 16;
    return "http " + request->text.substr(from, request->text.find(" HTTP/1.0") - from);
  }
  if (const auto* connect = std::get_if<IrcConnect>(&action)) {
    return "connect " + connect->host + ":" + std::to_string(connect->port);
  }
  // The line keeps its own line end, which is why expected texts carry "\r\n".
  if (const auto* line = std::get_if<IrcLine>(&action)) return "line " + line->text;
  return "disconnect";
}

std::vector<std::string> actions_of(WormnetClient& client) {
  std::vector<std::string> texts;
  for (const auto& action : client.take_actions()) texts.push_back(describe(action));
  return texts;
}

// Builds a complete LIST answer: 321 opens it, one 322 per room, 323 ends it. The client leaves
// IRC only on the 323. The two digits that open a topic set the room's place and are cut from the
// stored topic: "00 Open games" sorts first and reads "Open games".
std::string list_lines(const std::vector<std::tuple<std::string, int, std::string>>& rooms) {
  std::string text = ":srv 321 Worm Channel :Users Name\r\n";
  for (const auto& [name, users, topic] : rooms) {
    text += ":srv 322 Worm " + name + " " + std::to_string(users) + " :" + topic + "\r\n";
  }
  return text + ":srv 323 Worm :End of LIST\r\n";
}

/// A client taken through login and IRC to the first game list at time 0.
struct PassFixture : ::testing::Test {
  WormnetClient client{WormnetSettings{"10.0.0.9", 80, "Worm", {}}};

  // The list must hold its 323 line, or the client stays in the IRC state. The last take drops all
  // the setup's actions, the first game list request among them.
  void to_game_lists(const std::string& list, std::int64_t now = 0) {
    client.start(now);
    client.on_http_reply(kLoginReply, now);
    client.on_irc_connected();
    client.on_irc_bytes(":srv 001 Worm :Welcome\r\n" + list, now);
    client.take_actions();
  }
  void finish_lists(std::int64_t now, std::string_view tags = "") {
    // One reply answers one room's request, so this turns once per unread room and stops when the
    // client leaves the state.
    while (client.state() == ClientState::game_lists) {
      client.on_http_reply(game_list_reply(tags), now);
      client.take_actions();
    }
  }
};

TEST_F(PassFixture, FirstPassActionsInOrder) {
  client.start(0);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"http Login.asp?UserName=&Password=&IPAddress="}));
  EXPECT_EQ(client.state(), ClientState::login);
  client.on_http_reply(kLoginReply, 10);
  // The reply's CONNECT tag names no port, so 6667 is used.
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"connect 10.0.0.5:6667"}));
  client.on_irc_connected();
  EXPECT_EQ(actions_of(client),
            (std::vector<std::string>{"line PASS QUOMBRATEXUN \r\nNICK Worm \r\nUSER Username hostname servername "
                                      ":-1 0 ?? 3.8.1 (Steam) \r\n"}));
  client.on_irc_bytes(":srv 001 Worm :Welcome\r\nPING :a\r\nPING :b\r\n", 20);
  // Three lines in one chunk are handled in order: the welcome asks for the list, and each PING
  // gets its own PONG.
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"line list\r\n", "line PONG a \r\n", "line PONG b \r\n"}));
  // The rooms arrive out of order, and "&SERVER" has no '#', so four of the five stay.
  client.on_irc_bytes(list_lines({{"#Late", 1, "09 Late"}, {"#B", 3, "05 B"}, {"&SERVER", 1, "Server messages"},
                                  {"#A", 17, "00 Open games"}, {"#C", 2, "05 C"}}),
                      30);
  // IRC is left before the first game list is asked for; the room's '#' isn't part of the Channel
  // value.
  EXPECT_EQ(actions_of(client),
            (std::vector<std::string>{"line QUIT\r\n", "disconnect", "http GameList.asp?Channel=A"}));
  ASSERT_EQ(client.rooms().size(), 4u) << "only '#' rooms are listed";
  std::vector<std::string> names;
  for (const Channel& room : client.rooms()) names.push_back(room.name);
  EXPECT_EQ(names, (std::vector<std::string>{"#A", "#B", "#C", "#Late"}));
  EXPECT_EQ(client.rooms()[0].topic, "Open games");
  EXPECT_EQ(client.rooms()[0].users, 17);
  EXPECT_EQ(client.rooms_read_at(), 30);

  client.on_http_reply(game_list_reply("<GAME g h 1.2.3.4 0 1 0 5>"), 40);
  const auto next = client.take_actions();
  ASSERT_EQ(next.size(), 1u);
  const auto& request = std::get<HttpRequest>(next[0]);
  EXPECT_NE(request.text.find("GameList.asp?Channel=B "), std::string::npos);
  EXPECT_NE(request.text.find("\r\nCookie: s=1\r\n"), std::string::npos) << "the jar goes with every request";
  EXPECT_EQ(request.host, "10.0.0.9");
  // Answers the three rooms left, #B, #C and #Late, with empty lists.
  finish_lists(50);
  EXPECT_EQ(client.state(), ClientState::done);
  EXPECT_EQ(client.reason(), PassReason::read);
  EXPECT_EQ(client.lists_done_at(), 50);
  // The next refresh falls 60 s after the lists end: 50 + 60000.
  EXPECT_EQ(client.retry_at(), 60050);
  EXPECT_EQ(client.rooms()[0].games.size(), 1u);
  EXPECT_TRUE(client.rooms()[3].games_read);
}

TEST_F(PassFixture, RefreshesSkipFreshSteps) {
  to_game_lists(list_lines({{"#A", 1, "00 A"}}));
  finish_lists(1000);
  // The lists ended at 1000, so they are due again at 61000; one millisecond earlier nothing is
  // queued.
  client.tick(61000 - 1);
  EXPECT_TRUE(client.take_actions().empty());
  client.tick(61000);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"http GameList.asp?Channel=A"}));
  EXPECT_EQ(client.state(), ClientState::game_lists);
  finish_lists(62000);
  // Five minutes after the room list: IRC again, without a login.
  client.start(300000);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"connect 10.0.0.5:6667"}));
  EXPECT_EQ(client.state(), ClientState::irc);
}

// Games follow a room by its name, not by its place: #B moves from second to first and keeps its
// game, #A is gone from the new list and is dropped, and #N starts unread.
TEST_F(PassFixture, RoomsReadAgainKeepTheirGames) {
  to_game_lists(list_lines({{"#A", 1, "00 A"}, {"#B", 1, "01 B"}}));
  finish_lists(0, "<GAME g h 1.2.3.4 0 1 0 5>");
  client.start(300000);
  client.on_irc_connected();
  client.on_irc_bytes(":srv 001 Worm :x\r\n" + list_lines({{"#B", 4, "00 B"}, {"#N", 1, "01 N"}}), 300000);
  ASSERT_EQ(client.rooms().size(), 2u);
  EXPECT_EQ(client.rooms()[0].name, "#B");
  EXPECT_EQ(client.rooms()[0].games.size(), 1u);
  EXPECT_TRUE(client.rooms()[0].games_read);
  EXPECT_FALSE(client.rooms()[1].games_read);
}

// Each 433 moves to the next digit, Worm1 to Worm9. The tenth refusal ends the pass, and as no
// nick was ever accepted the client only disconnects, without a QUIT line.
TEST_F(PassFixture, NineRefusedNicksThenFailsWithoutQuit) {
  client.start(0);
  client.on_http_reply(kLoginReply, 0);
  client.on_irc_connected();
  client.take_actions();
  std::vector<std::string> expected;
  for (int i = 1; i <= 9; ++i) {
    client.on_irc_bytes(":srv 433 * Worm :Nickname is already in use\r\n", i);
    EXPECT_EQ(actions_of(client), (std::vector<std::string>{"line NICK Worm" + std::to_string(i) + " \r\n"}));
  }
  client.on_irc_bytes(":srv 433 * Worm9 :Nickname is already in use\r\n", 10);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"disconnect"}));
  EXPECT_EQ(client.reason(), PassReason::nick_refused);
}

TEST_F(PassFixture, MalformedNickFallsBackToWorm) {
  client = WormnetClient(WormnetSettings{"h", 80, "ABCDEFGHIJKL", {}});
  client.start(0);
  client.on_http_reply(kLoginReply, 0);
  client.on_irc_connected();
  client.take_actions();
  client.on_irc_bytes(":srv 432 * ABCDEFGHIJKL :Erroneous nickname\r\n", 1);
  // The refused twelve-letter nick is given up altogether: the digit goes on "Worm", not on the
  // old name.
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"line NICK Worm1 \r\n"}));
  EXPECT_EQ(client.current_nick(), "Worm1");
}

TEST_F(PassFixture, IrcEndings) {
  struct Case {
    std::string lines;
    PassReason reason;
  };
  const Case cases[] = {{"ERROR :Closing link\r\n", PassReason::irc_lost},
                        {":srv 465 Worm :You are banned\r\n", PassReason::banned}};
  for (const Case& c : cases) {
    WormnetClient fresh(WormnetSettings{"h", 80, "Worm", {}});
    fresh.start(0);
    fresh.on_http_reply(kLoginReply, 0);
    fresh.on_irc_connected();
    fresh.take_actions();
    // The welcome comes in the same chunk after the ending line. It must be ignored, or a "list"
    // line would be queued beside the disconnect.
    fresh.on_irc_bytes(c.lines + ":srv 001 Worm :late\r\n", 5);
    EXPECT_EQ(actions_of(fresh), (std::vector<std::string>{"disconnect"}));
    EXPECT_EQ(fresh.reason(), c.reason);
  }

  // No end of the list: the IRC step fails at 30 s.
  client.start(1000);
  client.on_http_reply(kLoginReply, 1000);
  client.on_irc_connected();
  client.take_actions();
  // The step began at 1000, so its 30 s run out at 31000; at 30999 the client still waits.
  client.tick(30999);
  EXPECT_EQ(client.state(), ClientState::irc);
  client.tick(31000);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"disconnect"}));
  EXPECT_EQ(client.reason(), PassReason::irc_timed_out);
}

TEST_F(PassFixture, UnreachableIrcServerIsForgotten) {
  client.start(0);
  client.on_http_reply(kLoginReply, 0);
  client.take_actions();
  // The close comes before any on_irc_connected, so the server counts as unreachable and its
  // address is cleared. With no address kept, the next start has to log in again.
  client.on_irc_closed(5);
  EXPECT_EQ(client.reason(), PassReason::irc_unreachable);
  EXPECT_FALSE(client.irc_server());
  client.start(6);
  EXPECT_EQ(client.state(), ClientState::login);

  // Closed after the login lines: reason 5, and IRC again without a login.
  client.on_http_reply(kLoginReply, 7);
  client.on_irc_connected();
  client.on_irc_closed(8);
  EXPECT_EQ(client.reason(), PassReason::irc_lost);
  // Drops what the earlier passes queued, so the check below sees only the new start's action.
  client.take_actions();
  client.start(9);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"connect 10.0.0.5:6667"}));
}

TEST_F(PassFixture, LoginFailures) {
  client.start(0);
  // The Error header wins over the CONNECT tag in the body. Its text is kept, and the refused
  // status stays 0 as the reply itself was a 200.
  client.on_http_reply("HTTP/1.0 200 OK\r\nError: Not allowed\r\n\r\n<CONNECT 10.0.0.5>", 1);
  EXPECT_EQ(client.reason(), PassReason::login_refused);
  EXPECT_EQ(client.error_text(), "Not allowed");
  EXPECT_EQ(client.refused_status(), 0);
  client.start(1);
  client.on_http_reply("HTTP/1.0 400 Bad Request\r\n\r\n<HTML>Bad Request</HTML>", 1);
  EXPECT_EQ(client.reason(), PassReason::login_refused);
  // The text of the pass before, "Not allowed", must not linger.
  EXPECT_EQ(client.error_text(), "");
  EXPECT_EQ(client.refused_status(), 400) << "refused by its status alone";
  client.start(2);
  // A CONNECT tag with a port but an empty host gives no server to connect to.
  client.on_http_reply("HTTP/1.0 200 OK\r\n\r\n<CONNECT :6667>", 3);
  EXPECT_EQ(client.reason(), PassReason::no_irc_server);
  EXPECT_EQ(client.error_text(), "");
  client.start(4);
  client.on_http_failed(5);
  EXPECT_EQ(client.reason(), PassReason::request_failed);
}

TEST_F(PassFixture, FailedGameLists) {
  to_game_lists(list_lines({{"#A", 1, "00 A"}, {"#B", 1, "01 B"}, {"#C", 1, "02 C"}}));
  finish_lists(0, "<GAME g h 1.2.3.4 0 1 0 5>");
  client.tick(60000);
  // One failure per room. Only when all three fail is the pass lists_failed, and the rooms still
  // stay.
  for (int i = 0; i < 3; ++i) client.on_http_failed(60001);
  EXPECT_EQ(client.reason(), PassReason::lists_failed) << "told apart from a login that got no reply";
  EXPECT_EQ(client.rooms().size(), 3u);

  // The failed lists ended at 60001, so the next refresh is due 60 s later, at 120001.
  client.tick(120001);
  // The body holds a well-formed game, but the 500 status makes the list a failure, so "x" isn't
  // taken. #B's good reply alone is enough for the pass to end as read.
  client.on_http_reply("HTTP/1.0 500 Oops\r\n\r\n<GAME x h 1.2.3.4 0 1 0 9>", 120002);
  client.on_http_reply(game_list_reply("<GAME new h 1.2.3.4 0 1 0 6>"), 120003);
  client.on_http_failed(120004);
  EXPECT_EQ(client.reason(), PassReason::read);
  EXPECT_EQ(client.rooms()[0].games[0].name, "g") << "a failed list keeps the old games";
  EXPECT_EQ(client.rooms()[1].games[0].name, "new");
  EXPECT_EQ(client.rooms()[2].games[0].name, "g");
}

TEST_F(PassFixture, HostileServersAreBounded) {
  // A flood of rooms keeps the first 256 listed.
  std::vector<std::tuple<std::string, int, std::string>> rooms;
  for (int i = 0; i < 400; ++i) rooms.emplace_back("#R" + std::to_string(i), 1, "01 x");
  to_game_lists(list_lines(rooms));
  ASSERT_EQ(client.rooms().size(), WormnetClient::kMaxRooms);
  EXPECT_EQ(client.rooms().back().name, "#R255");

  // At most 5000 games over every room.
  std::string tags;
  for (int i = 1; i <= 1200; ++i) tags += "<GAME g h 1.2.3.4 0 1 0 " + std::to_string(i) + ">";
  // Ten replies of 1200 tags offer 12000 games, well over the limit. They answer only 10 of the
  // 256 rooms, so the pass is still in its game lists when the time limit is tried below.
  for (int i = 0; i < 10; ++i) {
    client.on_http_reply(game_list_reply(tags), 1);
    client.take_actions();
  }
  std::size_t total = 0;
  for (const Channel& room : client.rooms()) total += room.games.size();
  EXPECT_EQ(total, kMaxGamesInAll);

  // A pass the directory holds up ends at 120 s, as unreachable.
  client.tick(119999);
  EXPECT_EQ(client.state(), ClientState::game_lists);
  client.tick(120000);
  EXPECT_EQ(client.state(), ClientState::done);
  EXPECT_EQ(client.reason(), PassReason::pass_timed_out);
}

// A line that is too long is dropped whole, even when it starts like a welcome or comes in pieces.
TEST_F(PassFixture, OverlongLinesNeverReachTheParser) {
  client.start(0);
  client.on_http_reply(kLoginReply, 0);
  client.on_irc_connected();
  client.take_actions();
  client.on_irc_bytes(":srv 001 Worm :" + std::string(600, 'x') + "\r\n", 1);
  EXPECT_TRUE(client.take_actions().empty());
  client.on_irc_bytes(std::string(700, 'y'), 1);
  // This chunk's start belongs to the unfinished line of 700 letters, so its "001" must not count.
  // Reading resumes after the line end, and the PING is answered.
  client.on_irc_bytes(":srv 001 Worm :tail of the long line\r\nPING :p\r\n", 1);
  EXPECT_EQ(actions_of(client), (std::vector<std::string>{"line PONG p \r\n"}));
}

}  // namespace
}  // namespace pvr::wormnet
