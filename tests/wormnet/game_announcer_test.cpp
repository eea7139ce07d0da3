/// @file game_announcer_test.cpp The listing's requests and replies, with
/// an injected "now" and the requests captured.
#include "wormnet/game_announcer.h"

#include <gtest/gtest.h>

namespace pvr::wormnet {
namespace {

// A bare success without cookie, user id or error line: enough to pass the login, but it names no
// game.
constexpr std::string_view kOk = "HTTP/1.0 200 OK\r\n\r\n";

// What follows the directory's prefix in the request line. The 16 is the length of
// "/wormageddonweb/", so the two must change together.
std::string path_of(const HttpRequest& request) {
  const std::size_t from = request.text.find("/wormageddonweb/") + 16;
  return request.text.substr(from, request.text.find(" HTTP/1.0") - from);
}

// Empties the announcer's queue as it reads, so a second call shows only what was queued since.
std::vector<std::string> paths(GameAnnouncer& announcer) {
  std::vector<std::string> texts;
  for (const auto& request : announcer.take_queued()) texts.push_back(path_of(request));
  return texts;
}

// The name holds an ampersand and the channel a leading '#', so the Create's path shows how both
// are written. An empty address leaves the choice to the login connection.
GameListing listing(std::string address) {
  return GameListing{"A&B", std::move(address), 17011, "Bob", false, "#AnythingGoes", -1, 0};
}

// The whole life of a listing: the constructor queues the Login, its reply queues the Create, the
// Create's reply brings the game id, and close() queues the Close with that id. Each reply is fed
// in by hand together with the current time.
TEST(GameAnnouncer, ListsAndCloses) {
  GameAnnouncer announcer(WormnetServer{"10.0.0.9", 80, Edition::steam}, listing(""), 0);
  EXPECT_EQ(paths(announcer), (std::vector<std::string>{"Login.asp?UserName=&Password=&IPAddress="}));
  EXPECT_EQ(announcer.state(), AnnouncerState::login);
  // The second argument is the address the login connection used; it becomes the HostIP because
  // the listing gave none.
  announcer.on_reply("HTTP/1.0 200 OK\r\nSet-Cookie: a=5\r\nSetUserId: 7\r\n\r\n", "10.0.0.3", 10);
  const auto create = announcer.take_queued();
  ASSERT_EQ(create.size(), 1u);
  // The ampersand goes out as %11, so it can't end the Name field early, and the channel loses its
  // '#'. Port 17011 is left out of HostIP, unlike the 9002 in the next test.
  EXPECT_EQ(path_of(create[0]),
            "Game.asp?Cmd=Create&Name=A%11B&HostIP=10.0.0.3&Nick=Bob&Chan=AnythingGoes&Loc=-1&Type=1686568960");
  EXPECT_NE(create[0].text.find("Cookie: a=5\r\n"), std::string::npos);
  EXPECT_EQ(announcer.listing().host_address, "10.0.0.3");
  // The game id decides, not the status: a 500 that carries SetGameId still lists the game.
  announcer.on_reply("HTTP/1.0 500 Oops\r\nSetGameId: 12\r\n\r\n", "", 20);
  EXPECT_EQ(announcer.state(), AnnouncerState::listed);
  EXPECT_EQ(announcer.game_id(), "12");
  announcer.close();
  EXPECT_EQ(paths(announcer), (std::vector<std::string>{
                                  "Game.asp?Cmd=Close&GameID=12&Name=A%11B&HostID=&GuestID=&GameType=0"}));
  EXPECT_EQ(announcer.state(), AnnouncerState::ended);
  EXPECT_EQ(announcer.reason(), AnnounceReason::none);
}

TEST(GameAnnouncer, EmptyAddressTakesTheLoginConnectionsWithItsPort) {
  GameListing with_port = listing("");
  with_port.port = 9002;
  GameAnnouncer announcer(WormnetServer{"h", 80}, with_port, 0);
  announcer.take_queued();
  announcer.on_reply(kOk, "10.0.0.3", 1);
  EXPECT_NE(path_of(announcer.take_queued().at(0)).find("&HostIP=10.0.0.3:9002&"), std::string::npos);
}

// Refusals at the login and at the Create. Each must end the announcer with its reason, pass on
// the server's text if there is one, and leave nothing queued.
TEST(GameAnnouncer, Refusals) {
  struct Case {
    std::string address;
    std::string login_reply;
    std::string create_reply;
    AnnounceReason reason;
    std::string text;
  };
  // The first two rows have no address to list: loopback is rejected, and the empty one finds no
  // connection address either, since the loop passes "" for it. The row with id 4711 shows that
  // ServerInformation refuses the game even beside a game id.
  const Case cases[] = {
      {"127.0.0.1", std::string(kOk), "", AnnounceReason::no_usable_address, ""},
      {"", std::string(kOk), "", AnnounceReason::no_usable_address, ""},
      {"10.0.0.2", "HTTP/1.0 403 No\r\n\r\n", "", AnnounceReason::refused, ""},
      {"10.0.0.2", "HTTP/1.0 200 OK\r\nFatalError: Go away\r\n\r\n", "", AnnounceReason::refused, "Go away"},
      {"10.0.0.2", std::string(kOk), "HTTP/1.0 200 OK\r\nSetGameId: 4711\r\nServerInformation: Room is full\r\n\r\n",
       AnnounceReason::refused, "Room is full"},
      {"10.0.0.2", std::string(kOk), "HTTP/1.0 200 OK\r\nError: Bad name\r\n\r\n", AnnounceReason::refused, "Bad name"},
  };
  for (const Case& c : cases) {
    GameAnnouncer announcer(WormnetServer{"h", 80}, listing(c.address), 0);
    announcer.take_queued();
    announcer.on_reply(c.login_reply, "", 1);
    // An empty create_reply marks a row that must already end at the login, so no Create is
    // expected for it.
    if (!c.create_reply.empty()) {
      EXPECT_EQ(announcer.take_queued().size(), 1u);
      announcer.on_reply(c.create_reply, "", 2);
    }
    EXPECT_TRUE(announcer.take_queued().empty()) << c.address;
    EXPECT_EQ(announcer.state(), AnnouncerState::ended);
    EXPECT_EQ(announcer.reason(), c.reason) << c.login_reply << c.create_reply;
    EXPECT_EQ(announcer.error_text(), c.text);
  }
  // A login that gets no reply at all has its own reason, apart from a refusal.
  GameAnnouncer no_login(WormnetServer{"h", 80}, listing("10.0.0.2"), 0);
  no_login.take_queued();
  no_login.on_request_failed(1);
  EXPECT_EQ(no_login.reason(), AnnounceReason::login_failed);
}

// While the Create is under way no id is known, so fail() ends the announcer at once but can't
// send Failed yet. The id in the late reply is what triggers it, once; a repeated reply queues
// nothing more.
TEST(GameAnnouncer, GivingUpDuringTheCreateSendsFailedForItsId) {
  GameAnnouncer announcer(WormnetServer{"h", 80}, listing("10.0.0.2"), 0);
  announcer.take_queued();
  announcer.on_reply("HTTP/1.0 200 OK\r\nSetUserId: 77\r\n\r\n", "", 1);
  announcer.take_queued();
  announcer.fail();
  EXPECT_TRUE(announcer.take_queued().empty());
  EXPECT_EQ(announcer.state(), AnnouncerState::ended);
  announcer.on_reply("HTTP/1.0 200 OK\r\nSetGameId: 99\r\n\r\n", "", 2);
  EXPECT_EQ(paths(announcer), (std::vector<std::string>{"Game.asp?Cmd=Failed&GameID=99&UserID=77"}));
  EXPECT_EQ(announcer.reason(), AnnounceReason::none);
  announcer.on_reply("HTTP/1.0 200 OK\r\nSetGameId: 99\r\n\r\n", "", 3);
  EXPECT_TRUE(announcer.take_queued().empty()) << "once";
}

TEST(GameAnnouncer, AnIdThatReadsAsNoneListsNothing) {
  // An id of 40 bytes or more, or one that starts with NUL, names no game:
  // the game stays unlisted (the time-out ends it), and a given-up Create
  // answered with one sends no Failed with an empty id.
  for (const std::string& id : {std::string(40, '1'), std::string("\0" "42", 3)}) {
    GameAnnouncer announcer(WormnetServer{"h", 80}, listing("10.0.0.2"), 0);
    announcer.take_queued();
    announcer.on_reply(kOk, "", 1);
    announcer.take_queued();
    announcer.on_reply("HTTP/1.0 200 OK\r\nSetGameId: " + id + "\r\n\r\n", "", 2);
    EXPECT_EQ(announcer.state(), AnnouncerState::created);
    EXPECT_EQ(announcer.game_id(), "");
    // The Create was queued at 1, so at 30002 it has waited 30001 ms, just over the limit.
    announcer.check_time_out(30002);
    EXPECT_EQ(announcer.reason(), AnnounceReason::no_game_id);
    announcer.on_reply("HTTP/1.0 200 OK\r\nSetGameId: " + id + "\r\n\r\n", "", 30003);
    EXPECT_TRUE(announcer.take_queued().empty());
  }
}

TEST(GameAnnouncer, CreateTimeOut) {
  GameAnnouncer announcer(WormnetServer{"h", 80}, listing("10.0.0.2"), 0);
  announcer.take_queued();
  announcer.on_reply(kOk, "", 1000);
  announcer.take_queued();
  // The wait counts from the login reply at 1000 that queued the Create: exactly 30000 ms is still
  // within it, 30001 is not.
  announcer.check_time_out(31000);
  EXPECT_EQ(announcer.state(), AnnouncerState::created);
  announcer.check_time_out(31001);
  EXPECT_EQ(announcer.reason(), AnnounceReason::no_game_id);
  // An id that arrives after the time-out still names a game on the server, so it is withdrawn
  // with Failed. UserID is empty because the login reply gave none.
  announcer.on_reply("HTTP/1.0 200 OK\r\nSetGameId: 5\r\n\r\n", "", 32000);
  EXPECT_EQ(paths(announcer), (std::vector<std::string>{"Game.asp?Cmd=Failed&GameID=5&UserID="}));

  // A Create that fails outright: no Failed follows, the time-out ends it.
  GameAnnouncer failed(WormnetServer{"h", 80}, listing("10.0.0.2"), 0);
  failed.take_queued();
  failed.on_reply(kOk, "", 0);
  failed.take_queued();
  failed.on_request_failed(100);
  EXPECT_EQ(failed.state(), AnnouncerState::created);
  failed.check_time_out(30001);
  EXPECT_EQ(failed.reason(), AnnounceReason::no_game_id);
  // Unlike the late reply above, this one follows a request already reported as failed, so its id
  // is ignored.
  failed.on_reply("HTTP/1.0 200 OK\r\nSetGameId: 5\r\n\r\n", "", 30002);
  EXPECT_TRUE(failed.take_queued().empty());
}

TEST(GameAnnouncer, ListedGameGivenUpSendsFailed) {
  GameAnnouncer announcer(WormnetServer{"h", 80}, listing("10.0.0.2"), 0);
  announcer.take_queued();
  announcer.on_reply(kOk, "", 0);
  // The user id is 40 characters long and reads as none, like an overlong game id, so the Failed
  // below carries an empty UserID while the game is listed as usual.
  announcer.on_reply("HTTP/1.0 200 OK\r\nSetGameId: 8\r\nSetUserId: " + std::string(40, 'u') + "\r\n\r\n", "", 1);
  announcer.take_queued();
  announcer.fail();
  EXPECT_EQ(paths(announcer), (std::vector<std::string>{"Game.asp?Cmd=Failed&GameID=8&UserID="}));
  // The game was already withdrawn by the first fail(), so neither call may send a second message
  // for it.
  announcer.close();
  announcer.fail();
  EXPECT_TRUE(announcer.take_queued().empty());
}

}  // namespace
}  // namespace pvr::wormnet
