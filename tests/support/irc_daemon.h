/// @file irc_daemon.h A real IRC daemon from Debian (ngircd, or inspircd)
/// run by a test on 127.0.0.1, on a port the system gives, with its own
/// configuration in the test's folder and two predefined rooms. It runs in
/// the foreground in a process group of its own and dies with the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace pvr::test {

class IrcDaemon {
 public:
  enum class Kind : std::uint8_t { ngircd, inspircd };

  /// The password the daemon asks of every client.
  static constexpr const char* kPassword = "TESTPASS";

  /// The daemon's program, when it is installed.
  static std::optional<std::filesystem::path> find(Kind kind);
  /// The message a test skips with when the daemon is missing.
  static std::string missing_text(Kind kind);

  /// Starts the daemon and waits until its port answers; a daemon that
  /// exits (its port taken) is started again on another port, a few times.
  /// started() says whether it runs.
  explicit IrcDaemon(Kind kind = Kind::ngircd);
  /// SIGTERM, then SIGKILL, by its process id.
  ~IrcDaemon();
  IrcDaemon(const IrcDaemon&) = delete;
  IrcDaemon& operator=(const IrcDaemon&) = delete;

  bool started() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  /// What the daemon wrote on its outputs.
  std::string log() const;
  const std::filesystem::path& folder() const { return dir_.path(); }

 private:
  bool start_once(const std::filesystem::path& program);
  void stop();

  Kind kind_;
  TempDir dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

/// A port the system gives to a socket bound on 127.0.0.1, free again when
/// this returns.
std::uint16_t free_loopback_port();
/// Whether a TCP connection to 127.0.0.1 on the port opens.
bool loopback_port_answers(std::uint16_t port);

}  // namespace pvr::test
