/// @file online_play_test.cpp pvr-online's host and joiners as processes of
/// their own on loopback, each with its own stand-in game folder, on the
/// real clock: they find each other (the local network on 127.255.255.255,
/// a WormNET room of the stand-in directory and a real IRC daemon, or the
/// stand-in WormNAT2 proxy), play a round to its end with the scripted
/// shooter, and every machine's "[Online]" recording plays through
/// pvr-replay with no parting. Also a match of two rounds, a guest killed
/// in the round, and a wrong password.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_writer.h"
#include "filesystem/file_checks.h"
#include "filesystem/game_folder.h"
#include "match_engine/recordings/recording_files.h"
#include "network/socket.h"
#include "protocol/wagame_container.h"
#include "support/built_paths.h"
#include "support/child_process.h"
#include "support/irc_daemon.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "support/wormnet_directory.h"
#include "tool_run.h"

namespace pvr::test {
namespace {
namespace online_play_test {

// Starts pvr-online's hosts and joiners as child processes, each with its own game folder, and
// judges them by their printed lines, exit codes and saved recordings. On the local network the
// helpers are tied by lan_port_: host_on_lan fills it from the host's open line and join_on_lan
// reads it, so the host has to come first. Room games are found through a directory and an IRC
// daemon instead, and those tests skip themselves when no daemon is found. After a played round,
// expect_replayed runs a machine's recording through the replay tool and compares it with what the
// machine printed.
constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

// GoogleTest makes a new fixture object for each test, so the folders, the observer socket and the
// found port don't carry over from one test to the next.
class OnlinePlay : public testing::Test {
 protected:
  /// A machine's own game folder.
  std::string folder(const std::string& name) {
    const std::filesystem::path path = dir_.path() / name;
    write_standin_folder(path);
    return path.string();
  }

  std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments) {
    return std::make_unique<ChildProcess>(built_path("PVR_ONLINE_PROGRAM"), arguments);
  }

  /// The machine's round ended, was counted and saved; its recording plays
  /// with no parting, checking the sync points the machine took.
  void expect_replayed(ChildProcess& machine, const std::string& game, int round = 1) {
    // The ASSERT lines below leave this helper but not the test that called it, so a later machine
    // is still checked after an earlier one fails; the trace tells which machine and round a
    // failure belongs to.
    SCOPED_TRACE(game + ", round " + std::to_string(round));
    // The match results point into this string, so it has to be a named copy that lives as long as
    // they do.
    const std::string output = machine.output();
    std::smatch ended;
    ASSERT_TRUE(std::regex_search(
        output, ended, std::regex("round " + std::to_string(round) + " ended at step \\d+: reason \\d+, (\\d+) sync points")))
        << output;
    // The only group in the pattern is the number of sync points: a line ending in "reason 2, 7
    // sync points" gives 7.
    const std::size_t points = std::stoul(ended[1]);
    // Each round's recording is saved once it is counted, in the rounds' order.
    const std::regex saved_line("saved \"([^\"]+)\"");
    std::vector<std::string> saved;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), saved_line); it != std::sregex_iterator(); ++it) {
      saved.push_back((*it)[1].str());
    }
    ASSERT_GE(saved.size(), static_cast<std::size_t>(round)) << output;
    // Rounds count from 1 and the list from 0, so round 2 reads saved[1]; the size check above
    // keeps the index in range.
    const std::string name = saved[static_cast<std::size_t>(round - 1)];
    EXPECT_NE(name.find("[Online"), std::string::npos);
    const auto path = match_engine::recording_path(filesystem::GameFolder(game), name);
    ASSERT_TRUE(path.has_value());
    const auto run = run_tool(built_path("PVR_REPLAY_PROGRAM"), "'" + path->string() + "' --game-dir '" + game + "'");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("parted"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the start checksum agrees"), std::string::npos) << run.output;
    // The absence of "parted" would also hold for a replay that checked nothing. The number of
    // agreeing frames has to equal the sync points of the live round, which shows that each of
    // them was compared.
    EXPECT_EQ(occurrences(run.output, " agrees at frame "), points) << run.output;
  }

  /// A hosted game of the local network; the port its responder answers on.
  std::unique_ptr<ChildProcess> host_on_lan(const std::string& game, std::vector<std::string> more = {}) {
    // Both ports are 0, so the real numbers are known only from the open line read below. The
    // announcements go to the observer's port, a socket this test holds, and not to a fixed port
    // that another program might use.
    std::vector<std::string> arguments{"host",       "--lan",       "--name",      "Hoster",
                                       "--bind",     "127.0.0.1",   "--lan-bind",  "127.255.255.255",
                                       "--game-port", "0",          "--lan-port",  "0",
                                       "--broadcast", "127.255.255.255:" + std::to_string(observer_port()),
                                       "--players",  "1",           "--game-dir",  game};
    arguments.insert(arguments.end(), more.begin(), more.end());
    auto host = start(arguments);
    const auto open = host->wait_for_line("pvr-online: open game 127\\.0\\.0\\.1:(\\d+) lan (\\d+)");
    // An ASSERT can't stand in a function that returns a value, so a failure is only recorded
    // here. lan_port_ then stays empty, which is what the callers assert on before they start a
    // guest.
    EXPECT_TRUE(open) << host->output();
    if (open) lan_port_ = (*open)[2];
    return host;
  }

  /// Bob joins the local network's game, found through its responder.
  std::unique_ptr<ChildProcess> join_on_lan(const std::string& game, std::vector<std::string> more = {}) {
    // lan_port_ is read when the arguments are built, so host_on_lan must have returned before
    // this is called.
    std::vector<std::string> arguments{"join", "--find-lan", "127.255.255.255:" + lan_port_, "--name", "Bob",
                                       "--game-dir", game};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return start(arguments);
  }

  std::uint16_t observer_port() {
    // Opened on the first call and kept in a member: the port stays taken for as long as the test
    // runs, and a later call gives the same number.
    if (!observer_.is_open()) observer_ = std::move(*network::open_datagram({kLoopbackBroadcast, 0}));
    return observer_.local_endpoint()->port;
  }

  TempDir dir_;
  network::Socket observer_;
  // Empty until a host has been seen open; kept as text because it goes straight into the joiner's
  // arguments.
  std::string lan_port_;
};

// The guest gets no --quit-after and so quits its round early, while the host plays on until the
// guest's team is out. That is why the two count the same round differently: the guest goes back
// to Match setup, and for the host the match goes on.
TEST_F(OnlinePlay, TwoProcessesFindEachOtherOnTheLocalNetworkAndPlayARound) {
  const std::string host_game = folder("host");
  const std::string guest_game = folder("guest");
  auto host = host_on_lan(host_game);
  ASSERT_FALSE(lan_port_.empty());
  auto guest = join_on_lan(guest_game);
  const auto guest_code = guest->wait_exit();
  const auto host_code = host->wait_exit();
  // Both codes are checked before either is read, and the message shows both outputs, since one
  // process that hangs is often explained by the other's text.
  ASSERT_TRUE(guest_code && host_code) << guest->output() << host->output();
  EXPECT_EQ(*guest_code, 0) << guest->output();
  EXPECT_EQ(*host_code, 0) << host->output();
  // The lines are looked for in any order. The line end after "reason 15" keeps a longer number
  // such as 150 from matching.
  for (const char* line : {"found game \"Hoster's game\" of Hoster at 127.0.0.1:", "in the lobby as player 1",
                           "team placed", "ready", "round 1 starts as player 1", "round 1 quit after",
                           "round 1 counted: back to Match setup", "closed with reason 15\n"}) {
    EXPECT_NE(guest->output().find(line), std::string::npos) << line << "\n" << guest->output();
  }
  // The host's round ended once the guest's team was out, and counts.
  for (const char* line : {"players 1", "team placed", "starting round 1", "round 1 starts as player 0",
                           "round 1 counted: the match goes on", "closed\n"}) {
    EXPECT_NE(host->output().find(line), std::string::npos) << line << "\n" << host->output();
  }
  expect_replayed(*host, host_game);
  expect_replayed(*guest, guest_game);
}

// Off until its second round stops losing the host now and then (closed with
// reason 14 in the optimised build).
TEST_F(OnlinePlay, TwoProcessesPlayAMatchOfTwoRounds) {
  const std::string host_game = folder("host");
  const std::string guest_game = folder("guest");
  auto host = host_on_lan(host_game, {"--rounds", "2"});
  ASSERT_FALSE(lan_port_.empty());
  // The guest plays each round to its end, so that both machines count it.
  auto guest = join_on_lan(guest_game, {"--rounds", "2", "--quit-after", "0"});
  const auto guest_code = guest->wait_exit();
  const auto host_code = host->wait_exit();
  ASSERT_TRUE(guest_code && host_code) << guest->output() << host->output();
  EXPECT_EQ(*guest_code, 0) << guest->output();
  EXPECT_EQ(*host_code, 0) << host->output();
  // One list serves both machines, so the parts that may differ are left off: the player's number,
  // and how round 2 was counted.
  for (ChildProcess* machine : {guest.get(), host.get()}) {
    const std::string& output = machine->output();
    for (const char* line : {"round 1 counted: the match goes on", "round 2 starts as player", "round 2 counted: "}) {
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    }
  }
  EXPECT_NE(host->output().find("starting round 2"), std::string::npos) << host->output();
  // Each machine has saved two recordings by now, and the round's number picks which of them is
  // replayed.
  for (int round : {1, 2}) {
    expect_replayed(*host, host_game, round);
    expect_replayed(*guest, guest_game, round);
  }
}

// With --quit-after 0 the guest would play to the end, so the signal finds it still in the round.
// Only the host's recording is replayed, because the guest is killed before it can count and save
// its own.
TEST_F(OnlinePlay, AGuestKilledInTheRoundIsDroppedAndTheHostsRoundGoesOn) {
  const std::string host_game = folder("host");
  const std::string guest_game = folder("guest");
  auto host = host_on_lan(host_game);
  ASSERT_FALSE(lan_port_.empty());
  auto guest = join_on_lan(guest_game, {"--quit-after", "0"});
  ASSERT_TRUE(guest->wait_for_line("round 1 starts")) << guest->output();
  ASSERT_TRUE(host->wait_for_line("round 1 starts")) << host->output();
  // Killed once the round's start has been checked on both sides.
  ASSERT_TRUE(guest->wait_for_line("round 1 took its first sync point")) << guest->output();
  // A process ended by a signal is reported the way a shell does it, as 128 plus the signal's
  // number: 137 for SIGKILL, which is 9.
  EXPECT_EQ(guest->kill_now(), 128 + SIGKILL);
  const auto host_code = host->wait_exit();
  ASSERT_TRUE(host_code) << host->output();
  EXPECT_EQ(*host_code, 0) << host->output();
  // The guest's link reported its loss once; the round was counted.
  EXPECT_EQ(occurrences(host->output(), "the connection of player 1 ended"), 1u) << host->output();
  EXPECT_NE(host->output().find("round 1 counted: the match goes on"), std::string::npos) << host->output();
  expect_replayed(*host, host_game);
}

// The host's own map file (a picture map) goes to the guest, and both
// rounds are played, counted and replayed on it.
TEST_F(OnlinePlay, TheHostsOwnMapFileIsPlayedByBoth) {
  const std::string host_game = folder("host");
  const std::string guest_game = folder("guest");
  assets::PngPicture picture;
  picture.width = 1920;
  picture.height = 696;
  // The count takes in index 0, which fills the rows above the ground; the ground itself uses only
  // 1 and 2.
  picture.colour_count = 3;
  picture.palette[1] = {90, 60, 30};
  picture.palette[2] = {30, 60, 90};
  picture.pixels.assign(std::size_t{1920} * 696, 0);
  // Rows 400 to 695 are filled with bands 64 pixels wide. The first index is 768000, and 768000 /
  // 64 is 12000, which is even and gives colour 1; from 768064 on it is colour 2. A row holds 1920
  // / 64 = 30 bands, an even number, so each row starts with the same colour and the bands stand
  // upright.
  for (std::size_t i = 1920 * 400; i < picture.pixels.size(); ++i) picture.pixels[i] = 1 + (i / 64) % 2;
  picture.level = {.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 0, .border = 1, .objects_percent = 0,
                   .bridges_percent = 0, .water_level = 0, .theme_code = assets::theme_code({.index = 5, .group = 0}),
                   .last_field = 0, .spawn_places = 18};
  const auto halves = assets::write_png_map(picture);
  ASSERT_TRUE(halves.has_value());
  // The map is written beside the two game folders, not into them, and only the host is told its
  // path, so the guest has to get it over the connection.
  const auto map = dir_.write("own.map", assets::write_picture_map(picture.level, *halves));
  auto host = host_on_lan(host_game, {"--map", map.string()});
  ASSERT_FALSE(lan_port_.empty());
  auto guest = join_on_lan(guest_game);
  const auto guest_code = guest->wait_exit();
  const auto host_code = host->wait_exit();
  ASSERT_TRUE(guest_code && host_code) << guest->output() << host->output();
  EXPECT_EQ(*guest_code, 0) << guest->output();
  EXPECT_EQ(*host_code, 0) << host->output();
  EXPECT_NE(guest->output().find("round 1 counted"), std::string::npos) << guest->output();
  expect_replayed(*host, host_game);
  expect_replayed(*guest, guest_game);
  // The guest's recording holds the host's map file as its map.
  const std::string output = guest->output();
  std::smatch saved;
  // One round was played, so the first saved line names the recording wanted here.
  ASSERT_TRUE(std::regex_search(output, saved, std::regex("saved \"([^\"]+)\""))) << output;
  const auto path = match_engine::recording_path(filesystem::GameFolder(guest_game), saved[1].str());
  ASSERT_TRUE(path.has_value());
  const auto bytes = filesystem::read_file_capped(*path);
  ASSERT_TRUE(bytes.has_value());
  const auto container = protocol::wagame::read_wagame_container(*bytes);
  ASSERT_TRUE(container.has_value());
  // The whole block is compared with a picture map built again from the same picture, so a map
  // that only looks alike but is packed differently would fail.
  EXPECT_EQ(utils::Bytes(container->map_block.begin(), container->map_block.end()),
            assets::write_picture_map(picture.level, *halves));
}

// The joiner must end by itself with exit code 1, while the host stays open for others and has to
// be stopped by the test.
TEST_F(OnlinePlay, AWrongPasswordEndsTheJoinerWithItsReason) {
  const std::string host_game = folder("host");
  const std::string guest_game = folder("guest");
  auto host = host_on_lan(host_game, {"--password", "secret"});
  ASSERT_FALSE(lan_port_.empty());
  auto guest = join_on_lan(guest_game, {"--password", "guess"});
  const auto guest_code = guest->wait_exit();
  ASSERT_TRUE(guest_code) << guest->output();
  EXPECT_EQ(*guest_code, 1) << guest->output();
  EXPECT_NE(guest->output().find("closed with reason 5\n"), std::string::npos) << guest->output();
  // The guest may have exited before the host's line has been read, so this waits for the line and
  // doesn't search the output once.
  ASSERT_TRUE(host->wait_for_line("refused Bob at 127\\.0\\.0\\.1: a wrong password")) << host->output();
  EXPECT_EQ(host->stop(), 0) << host->output();
  // A single refusal shows that the joiner didn't try again with the same password.
  EXPECT_EQ(occurrences(host->output(), "refused "), 1u) << host->output();
}

// This is a macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in:
// inside a helper they would end the helper and let the test run on without a daemon. It expands
// to two statements, so it can't be the body of an if without braces.
#define PVR_NEED_DAEMON(daemon)                                                   \
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) {                                \
    GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);             \
  }                                                                               \
  ASSERT_TRUE((daemon).started()) << "ngircd didn't start: " << (daemon).log()

TEST_F(OnlinePlay, AGameOfAWormnetRoomIsFoundByNameAndPlayed) {
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  WormnetDirectory directory;
  // The directory has to know the daemon's address before a host or joiner starts, since their
  // arguments name only the directory's.
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  const std::string server = "127.0.0.1:" + std::to_string(directory.port());
  const std::string host_game = folder("host");
  const std::string guest_game = folder("guest");
  auto host = start({"host", "--name", "Hoster", "--game-name", "Fort", "--room", "#AnythingGoes", "--wormnet", server,
                     "--address", "127.0.0.2", "--bind", "127.0.0.2", "--game-port", "0", "--players", "1",
                     "--game-dir", host_game});
  const auto open = host->wait_for_line("pvr-online: open game 127\\.0\\.0\\.2:(\\d+) id (\\d+)");
  ASSERT_TRUE(open) << host->output();
  auto guest = start({"join", "--room", "#AnythingGoes", "--wormnet", server, "--game-name", "Fort", "--name", "Bob",
                      "--game-dir", guest_game});
  // The port and id taken from the host's open line go into the pattern, so the guest must have
  // found this very game and not just one of the same name.
  ASSERT_TRUE(guest->wait_for_line("found game \"Fort\" of Hoster in #AnythingGoes at 127\\.0\\.0\\.2:" + (*open)[1] +
                                   " id " + (*open)[2]))
      << guest->output();
  // The listing ends when the match starts, long before the round's end
  // (the host's round goes on for seconds of the real clock after the
  // guest quits).
  ASSERT_TRUE(host->wait_for_line("starting round 1")) << host->output();
  // The request reaches the directory in its own time after the host has printed its line, so the
  // count is waited for.
  ASSERT_TRUE(eventually([&] { return directory.count("Game.asp?Cmd=Close") == 1; }));
  // The round must still be going on here; otherwise a listing closed only at the round's end
  // would pass as well.
  EXPECT_EQ(host->output().find("round 1 counted"), std::string::npos) << host->output();
  const auto guest_code = guest->wait_exit();
  const auto host_code = host->wait_exit();
  ASSERT_TRUE(guest_code && host_code) << guest->output() << host->output();
  EXPECT_EQ(*guest_code, 0) << guest->output();
  EXPECT_EQ(*host_code, 0) << host->output();
  // Counted again after both have exited: the end of the round must not send a second Close, nor
  // the Failed request that a host stopped before its match starts sends.
  EXPECT_EQ(directory.count("Game.asp?Cmd=Close"), 1);
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed"), 0);
  expect_replayed(*host, host_game);
  expect_replayed(*guest, guest_game);
}

TEST_F(OnlinePlay, ThreeMachinesPlayThroughTheWormnat2Proxy) {
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  NatProxy proxy;
  const std::string server = "127.0.0.1:" + std::to_string(directory.port());
  const std::string games[3] = {folder("host"), folder("bob"), folder("cid")};
  auto host = start({"host", "--name", "Hoster", "--game-name", "Fort", "--room", "#AnythingGoes", "--wormnet", server,
                     "--wormnat", "127.0.0.1:" + std::to_string(proxy.port()), "--bind", "127.0.0.1", "--game-port", "0",
                     "--players", "2", "--game-dir", games[0]});
  const auto open = host->wait_for_line("pvr-online: open game 127\\.0\\.0\\.1:(\\d+) id (\\d+)");
  ASSERT_TRUE(open) << host->output();
  EXPECT_EQ((*open)[1], std::to_string(proxy.public_port())) << "listed at the proxy's public port";
  std::vector<std::unique_ptr<ChildProcess>> guests;
  // Both guests are started before either is waited for. The host is told to expect two players,
  // so waiting for Bob to exit before Cid has started would hold up the round.
  for (const auto& [name, game] : {std::pair{"Bob", games[1]}, std::pair{"Cid", games[2]}}) {
    guests.push_back(start({"join", "--room", "#AnythingGoes", "--wormnet", server, "--game-name", "Fort", "--name", name,
                            "--game-dir", game}));
  }
  for (auto& guest : guests) {
    const auto code = guest->wait_exit();
    ASSERT_TRUE(code) << guest->output();
    EXPECT_EQ(*code, 0) << guest->output();
  }
  const auto host_code = host->wait_exit();
  ASSERT_TRUE(host_code) << host->output();
  EXPECT_EQ(*host_code, 0) << host->output();
  // Two relayed connections, one for each guest, show that neither reached the host directly.
  EXPECT_EQ(proxy.relayed(), 2);
  expect_replayed(*host, games[0]);
  // The guests are kept in the order they were started, so guests[0] is Bob with games[1] and
  // guests[1] is Cid with games[2].
  expect_replayed(*guests[0], games[1]);
  expect_replayed(*guests[1], games[2]);
}

}  // namespace online_play_test
}  // namespace
}  // namespace pvr::test
