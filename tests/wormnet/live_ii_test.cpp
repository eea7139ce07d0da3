/// @file live_ii_test.cpp A real IRC client, ii, on the daemon beside ours:
/// it makes a room with a topic that our next pass lists, and its WHOIS
/// shows our login as the daemon took it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "live_support.h"
#include "support/temp_dir.h"

namespace pvr::wormnet::test {
namespace {

constexpr const char* kIi = "/usr/bin/ii";

/// ii in the foreground, its folder in the test's, stopped by its pid.
class IiClient {
 public:
  IiClient(std::uint16_t port, const std::filesystem::path& folder) : folder_(folder) {
    const std::string port_text = std::to_string(port);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      setenv("IIPASS", IrcDaemon::kPassword, 1);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 1);
      execl(kIi, "ii", "-s", "127.0.0.1", "-p", port_text.c_str(), "-k", "IIPASS", "-n", "watcher", "-i",
            folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~IiClient() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  IiClient(const IiClient&) = delete;
  IiClient& operator=(const IiClient&) = delete;

  std::filesystem::path server_folder() const { return folder_ / "127.0.0.1"; }
  /// Writes a line into a FIFO of ii once ii reads it.
  bool say(const std::filesystem::path& fifo, const std::string& line) const {
    int fd = -1;
    if (!pvr::test::eventually([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; })) return false;
    const std::string text = line + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
  }
  std::string out(const std::filesystem::path& relative = {}) const {
    return pvr::test::read_text(server_folder() / relative / "out");
  }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

const Channel* find_room(const WormnetClient& client, std::string_view name) {
  for (const Channel& room : client.rooms()) {
    if (room.name == name) return &room;
  }
  return nullptr;
}

TEST(LiveIi, RoomOfARealClientAndOurLoginAsTheDaemonSeesIt) {
  if (access(kIi, X_OK) != 0) GTEST_SKIP() << "ii is not installed: scripts/setup.sh installs it";
  IrcDaemon daemon;
  PVR_NEED_DAEMON(daemon);
  pvr::test::TempDir folder;
  IiClient ii(daemon.port(), folder.path());
  ASSERT_TRUE(ii.say(ii.server_folder() / "in", "/j #TestRoom"));
  ASSERT_TRUE(pvr::test::eventually([&] { return std::filesystem::exists(ii.server_folder() / "#testroom" / "in"); }));
  ASSERT_TRUE(ii.say(ii.server_folder() / "#testroom" / "in", "/t 07 Test room"));
  ASSERT_TRUE(pvr::test::eventually([&] { return ii.out("#testroom").find("07 Test room") != std::string::npos; }));

  WormnetDirectory directory;
  directory.set_irc("127.0.0.1", daemon.port(), IrcDaemon::kPassword);
  TestClock clock;
  WormnetDriver driver(settings_for(directory));
  driver.refresh(clock.now());
  // Held registered: no further ticks once the login lines are out.
  ASSERT_TRUE(pvr::test::eventually([&] {
    driver.tick(clock.now());
    return driver.client().logged_in();
  }));
  driver.tick(clock.now());
  ASSERT_TRUE(ii.say(ii.server_folder() / "in", "/WHOIS Worm"));
  ASSERT_TRUE(pvr::test::eventually([&] { return ii.out().find("3.8.1 (Steam)") != std::string::npos; }))
      << ii.out();
  const std::string whois = ii.out();
  EXPECT_NE(whois.find("Username"), std::string::npos) << whois;
  EXPECT_NE(whois.find("-1 0 ?? 3.8.1 (Steam)"), std::string::npos) << whois;

  ASSERT_TRUE(run_pass(driver, clock));
  ASSERT_EQ(driver.client().reason(), PassReason::read);
  const Channel* room = find_room(driver.client(), "#TestRoom");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->users, 1);
  EXPECT_EQ(room->order, 7);
  EXPECT_EQ(room->topic, "Test room");
}

}  // namespace
}  // namespace pvr::wormnet::test
