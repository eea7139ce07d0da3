/// @file live_pass_test.cpp Whole passes against a real IRC daemon and the
/// stand-in directory on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "live_support.h"
#include "support/log_capture.h"
#include "wormnet/game_announcer.h"
#include "wormnet/game_list.h"

namespace pvr::wormnet::test {
namespace {

using pvr::test::DirectoryGame;

// Keeps the client's own room order, so a test can check with one comparison both which rooms were
// read and how they were sorted.
std::vector<std::string> room_names(const WormnetClient& client) {
  std::vector<std::string> names;
  for (const Channel& room : client.rooms()) names.push_back(room.name);
  return names;
}

TEST(LivePass, ReadsRoomsAndGamesThenRefreshesOnlyTheLists) {
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  directory.add_game("AnythingGoes", DirectoryGame{"Open game", "Anna", "10.0.0.7", 0, 1, 0, 12, 1686590293});
  // This host carries its own port, which must come back as port() 9000 below.
  directory.add_game("Beginners", DirectoryGame{"Slow", "Ben", "10.0.0.8:9000", 0, 1, 1, 13, 0});

  // Set up before the driver exists, so that the login and the IRC lines of both passes fall under
  // the password check at the end.
  pvr::test::LogCapture log;
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  // A reference, not a copy: the checks after the second pass read that pass's results through it.
  const WormnetClient& client = driver.client();
  ASSERT_EQ(client.reason(), PassReason::read) << daemon.log();
  EXPECT_EQ(room_names(client), (std::vector<std::string>{"#AnythingGoes", "#Beginners"}));
  EXPECT_EQ(client.rooms()[0].topic, "Open games");
  // The order is the number in front of the room's topic, split off from the text: in the same way
  // "07 Test room" gives order 7 and topic "Test room".
  EXPECT_EQ(client.rooms()[1].order, 5);
  ASSERT_EQ(client.rooms()[0].games.size(), 1u);
  // The game was added with a plain space, but its name is read back with byte 0xA0 in that place.
  EXPECT_EQ(client.rooms()[0].games[0].name, "Open\xA0game");
  EXPECT_EQ(client.rooms()[0].games[0].country_code(), "US");
  EXPECT_EQ(client.rooms()[1].games[0].port(), 9000);
  EXPECT_EQ(directory.count("Login.asp"), 1);
  EXPECT_EQ(directory.count("GameList.asp"), 2);
  // The daemon lists its local '&SERVER' too: no request names it.
  for (const std::string& request : directory.requests()) {
    // Looks for the ampersand both raw and percent-encoded, since either form would mean that the
    // daemon's local channel was taken for a room.
    EXPECT_EQ(request.find("Channel=&"), std::string::npos);
    EXPECT_EQ(request.find("Channel=%26"), std::string::npos);
  }
  const std::int64_t rooms_read = client.rooms_read_at();

  // No refresh() is called here: moving the clock on by 60 seconds is enough for tick() to begin
  // the next pass by itself.
  clock.offset += 60000;
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(client.reason(), PassReason::read);
  EXPECT_EQ(directory.count("Login.asp"), 1);
  // Two lists from the first pass plus two from the second, one for each room.
  EXPECT_EQ(directory.count("GameList.asp"), 4);
  EXPECT_EQ(client.rooms_read_at(), rooms_read) << "no IRC connection";
  EXPECT_EQ(log.text().find(IrcDaemon::kPassword), std::string::npos) << "the IRC password is never logged";
  EXPECT_EQ(log.text().find("QUOMBRATEXUN"), std::string::npos);
}

// After irc_lost the login's answer is kept: the next refresh starts straight at the IRC step, so
// the directory still counts one Login.asp after two passes.
TEST(LivePass, WrongIrcPasswordThenIrcAgainWithoutLogin) {
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  WormnetDirectory directory;
  // The directory hands out a password other than the daemon's own, so the HTTP login succeeds and
  // only the IRC step fails.
  directory.set_irc("127.0.0.1", daemon.port(), "wrong");
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(driver.client().reason(), PassReason::irc_lost);
  driver.refresh(clock.now());
  EXPECT_EQ(driver.client().state(), ClientState::irc);
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(directory.count("Login.asp"), 1);
}

// Unlike a lost connection, an unreachable IRC server makes the next refresh start over from the
// login, which asks the directory for the IRC address again. No daemon is needed, since the port
// is one where nothing listens.
TEST(LivePass, NothingListensAtTheIrcPort) {
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", pvr::test::free_loopback_port(), "pw");
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(driver.client().reason(), PassReason::irc_unreachable);
  driver.refresh(clock.now());
  EXPECT_EQ(driver.client().state(), ClientState::login);
}

/// A plain IRC client registered on the daemon with a nick, kept for the test.
class NickHolder {
 public:
  // Blocks until the daemon's welcome, numeric 001, has arrived, because only then is the nick
  // surely taken. Any failure returns early with registered_ still false, and the destructor
  // closes whatever socket was opened.
  NickHolder(std::uint16_t port, const std::string& nick) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return;
    const std::string login = std::string("PASS ") + IrcDaemon::kPassword + "\r\nNICK " + nick + "\r\nUSER u h s :r\r\n";
    if (send(fd_, login.data(), login.size(), MSG_NOSIGNAL) < 0) return;
    std::string got;
    char buffer[1024];
    // Searches all the text received so far, not just the last piece, as the numeric may be split
    // between two reads.
    while (got.find(" 001 ") == std::string::npos) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      // Zero means the daemon closed the connection, for instance after refusing the login; a
      // negative value is an error.
      if (n <= 0) return;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    registered_ = true;
  }
  ~NickHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool registered() const { return registered_; }

 private:
  int fd_ = -1;
  bool registered_ = false;
};

// Two ways for the daemon to refuse a nick: one in use gets a digit appended, while one it finds
// invalid is replaced by a fallback name with a digit. Both passes must still read the rooms.
TEST(LivePass, TakenAndOverlongNicks) {
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  NickHolder holder(daemon.port(), "Bob");
  // Without this the driver could get "Bob" for itself, and the check for "Bob1" would fail for
  // the wrong reason.
  ASSERT_TRUE(holder.registered());
  TestClock clock;
  WormnetDriver driver(settings_for(directory, "Bob"));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(driver.client().reason(), PassReason::read);
  EXPECT_EQ(driver.client().current_nick(), "Bob1");

  // The daemon takes nicks of at most 9 characters: 432, then "Worm1".
  WormnetDriver long_name(settings_for(directory, "ABCDEFGHIJKL"));
  long_name.refresh(clock.now());
  ASSERT_TRUE(run_pass(long_name, clock));
  EXPECT_EQ(long_name.client().reason(), PassReason::read);
  EXPECT_EQ(long_name.client().current_nick(), "Worm1");
}

TEST(LivePass, InspircdListsTheRooms) {
  if (!IrcDaemon::find(IrcDaemon::Kind::inspircd)) GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::inspircd);
  IrcDaemon daemon(IrcDaemon::Kind::inspircd);
  ASSERT_TRUE(daemon.started()) << daemon.log();
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  ASSERT_TRUE(run_pass(driver, clock));
  EXPECT_EQ(driver.client().reason(), PassReason::read) << daemon.log();
  // inspircd puts the room's modes ("[+nt] ") before the topic in its list,
  // so both rooms read as order 0 and stay in the server's order.
  auto names = room_names(driver.client());
  // With equal orders the sequence is up to the server, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"#AnythingGoes", "#Beginners"}));
  EXPECT_EQ(directory.count("GameList.asp"), 2);
}

// Follows one game through its life: announced, found by a separate reader, then closed. A second
// announcer covers giving up before the directory's answer has been handled.
TEST(LivePass, AnnouncedGameIsReadBackAndClosed) {
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  TestClock clock;
  const WormnetServer server{"127.0.0.1", directory.port(), Edition::steam};
  // The last value packs the two country letters with the first in the low byte: 'D' is 0x44 and
  // 'E' is 0x45, giving 0x4544. The reader's row shows it as "DE".
  GameAnnouncer announcer(server, GameListing{"A&B <1>", "127.0.0.2", 17011, "Bob", true, "#AnythingGoes", -1,
                                              static_cast<std::uint16_t>('D' | ('E' << 8))},
                          clock.now());
  ASSERT_TRUE(pvr::test::eventually([&] {
    announcer.pump(clock.now());
    // Waits for any state past these two, so a refusal ends the wait at once and the next
    // assertion reports it.
    return announcer.state() != AnnouncerState::login && announcer.state() != AnnouncerState::created;
  }));
  ASSERT_EQ(announcer.state(), AnnouncerState::listed);
  EXPECT_EQ(announcer.game_id(), "4711");
  ASSERT_EQ(directory.games("AnythingGoes").size(), 1u);
  // On the wire '&', '<' and '>' become the bytes 0x11, 0x13 and 0x14. The literal is cut after
  // "\x11" and "\x13" because a hex escape would otherwise swallow the following 'B' or '1' as
  // another digit.
  EXPECT_EQ(directory.games("AnythingGoes")[0].name, "A\x11" "B \x13" "1\x14");

  JoinListConfig config;
  config.wormnet_host = "127.0.0.1";
  config.wormnet_port = directory.port();
  config.nick = "Reader";
  // Keeps games on the local network out, so the single row expected below can only come from the
  // directory.
  config.find_lan_games = false;
  GameList list(config);
  ASSERT_TRUE(pvr::test::eventually([&] {
    list.update(clock.now());
    return list.status() != ListStatus::connecting;
  }));
  ASSERT_EQ(list.status(), ListStatus::read);
  ASSERT_EQ(list.rows().size(), 1u);
  // The name is back in its plain form, and the last number matches the id the announcer was
  // given.
  EXPECT_EQ(list.rows()[0], (GameRow{"A&B <1>", "Bob", "#AnythingGoes", "Open games", "DE", true, false, "127.0.0.2",
                                     17011, 4711}));

  // close() alone doesn't finish the job: the announcer has to be pumped until it is no longer
  // busy for the request to go out and be answered.
  announcer.close();
  ASSERT_TRUE(pvr::test::eventually([&] {
    announcer.pump(clock.now());
    return !announcer.busy();
  }));
  EXPECT_TRUE(directory.games("AnythingGoes").empty());
  EXPECT_EQ(directory.count("Game.asp?Cmd=Close&GameID=4711&Name=A%11B%20%131%14"), 1);

  // Given up while its Create is out: Failed follows for the id that comes.
  GameAnnouncer given_up(server, GameListing{"G", "127.0.0.2", 17011, "Bob", false, "#Beginners", -1, 0}, clock.now());
  ASSERT_TRUE(pvr::test::eventually([&] {
    given_up.pump(clock.now());
    return given_up.state() == AnnouncerState::created;
  }));
  // The id isn't known yet at this point, so the announcer stays busy until Create is answered and
  // Failed has been sent with that id, 4712, the one after the first game's.
  given_up.fail();
  ASSERT_TRUE(pvr::test::eventually([&] {
    given_up.pump(clock.now());
    return !given_up.busy();
  }));
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed&GameID=4712&UserID=42"), 1);
  EXPECT_TRUE(directory.games("Beginners").empty());
}

}  // namespace
}  // namespace pvr::wormnet::test
