/// @file online_host_test.cpp pvr-online host on loopback: a game of the
/// local network that takes a scripted guest, and a game listed in a room of
/// the stand-in directory; both close on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "network/connection.h"
#include "network/socket.h"
#include "protocol/lobby/catalogue.h"
#include "protocol/lobby/host_fixture.h"
#include "protocol/session/frame.h"
#include "support/built_paths.h"
#include "support/nat_proxy.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"

namespace pvr::test {
namespace {

/// The tool on a pipe: its output is read line by line without blocking.
class HostProcess {
 public:
  explicit HostProcess(const std::vector<std::string>& arguments) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const std::string program = built_path("PVR_ONLINE_PROGRAM");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    read_fd_ = fds[0];
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
  }
  ~HostProcess() {
    if (pid_ > 0 && exit_code_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_fd_ >= 0) close(read_fd_);
  }
  /// Reads what is there; the output so far.
  const std::string& output() {
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(read_fd_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<std::size_t>(got));
    return output_;
  }
  bool wait_for(const std::string& text) {
    return eventually([&] { return output().find(text) != std::string::npos; });
  }
  int stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    output();
    return exit_code_;
  }

 private:
  pid_t pid_ = -1;
  int read_fd_ = -1;
  int exit_code_ = -1;
  std::string output_;
};

TEST(OnlineHost, LocalGameTakesAGuestAndClosesOnSigterm) {
  auto observer = network::open_datagram({0x7FFFFFFF, 0});
  ASSERT_TRUE(observer);
  HostProcess host({"host", "--name", "Hoster", "--bind", "127.0.0.1", "--game-port", "0", "--lan-port", "0",
                    "--broadcast", "127.255.255.255:" + std::to_string(observer->local_endpoint()->port)});
  ASSERT_TRUE(host.wait_for("\n")) << host.output();
  std::smatch match;
  const std::string first = host.output();
  ASSERT_TRUE(std::regex_search(first, match, std::regex("open: game port (\\d+) lan port (\\d+)"))) << first;
  const auto game_port = static_cast<std::uint16_t>(std::stoi(match[1]));
  EXPECT_NE(game_port, 0);
  EXPECT_NE(std::stoi(match[2]), 0);
  // Its first announcement went to the broadcast endpoint.
  EXPECT_TRUE(eventually([&] { return observer->receive_from().has_value(); }));

  network::Connection guest("127.0.0.1", game_port);
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_request("Anna", "extern", protocol::lobby::test::version_block(500))));
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_details("Anna", {}, 1, "", 0)));
  ASSERT_TRUE(eventually([&] {
    guest.poll();
    return host.output().find("players: 1") != std::string::npos;
  })) << host.output();
  EXPECT_EQ(host.stop(), 0) << host.output();
  EXPECT_NE(host.output().find("closed"), std::string::npos);
}

TEST(OnlineHost, RoomGameTellsTheDirectoryBeforeItExits) {
  WormnetDirectory directory;
  HostProcess host({"host", "--name", "Hoster", "--bind", "127.0.0.1", "--game-port", "0", "--room", "AnythingGoes",
                    "--wormnet", "127.0.0.1:" + std::to_string(directory.port()), "--address", "127.0.0.2"});
  ASSERT_TRUE(host.wait_for("open: game port")) << host.output();
  EXPECT_NE(host.output().find(" id "), std::string::npos);
  EXPECT_EQ(host.stop(), 0) << host.output();
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed"), 1);
}

TEST(OnlineHost, ProxiedRoomGameIsListedAtThePublicPortAndTakesRelayedGuests) {
  WormnetDirectory directory;
  NatProxy proxy;
  HostProcess host({"host", "--name", "Hoster", "--bind", "127.0.0.1", "--game-port", "0", "--room", "AnythingGoes",
                    "--wormnet", "127.0.0.1:" + std::to_string(directory.port()), "--wormnat",
                    "127.0.0.1:" + std::to_string(proxy.port())});
  ASSERT_TRUE(host.wait_for("open: game port")) << host.output();
  ASSERT_EQ(directory.games("AnythingGoes").size(), 1u);
  EXPECT_EQ(directory.games("AnythingGoes")[0].address, "127.0.0.1:" + std::to_string(proxy.public_port()));

  const std::string key = std::to_string(directory.games("AnythingGoes")[0].id);
  network::Connection guest("127.0.0.1", proxy.public_port());
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_request("Anna", key, protocol::lobby::test::version_block(500))));
  guest.send(protocol::session::make_frame(1, protocol::lobby::make_join_details("Anna", {}, 1, "", 0)));
  ASSERT_TRUE(eventually([&] {
    guest.poll();
    return host.output().find("players: 1") != std::string::npos;
  })) << host.output();
  EXPECT_EQ(proxy.relayed(), 1);
  EXPECT_EQ(host.stop(), 0) << host.output();
  EXPECT_EQ(directory.count("Game.asp?Cmd=Failed"), 1);
}

}  // namespace
}  // namespace pvr::test
