/// @file scripted_irc.cpp The scripted IRC server's thread.
#include "support/scripted_irc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

#include "support/blocking_sockets.h"

namespace pvr::test {

// Runs a small IRC server on one thread, which serves clients one after another, each until it
// disconnects or sends QUIT. The constructor starts the thread last, once the socket and port are
// set; if listening fails, no thread runs and the port stays 0. Both loops poll for 20 ms at a
// time so that they notice the stop flag, and the mutex guards the received lines.
ScriptedIrc::ScriptedIrc(std::vector<ScriptedRoom> rooms, int refused_nicks)
    : rooms_(std::move(rooms)), refused_nicks_(refused_nicks) {
  const LoopbackListener listener = listen_on_loopback(16);
  listen_fd_ = listener.fd;
  if (listen_fd_ < 0) return;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

ScriptedIrc::~ScriptedIrc() {
  stop_ = true;
  // The thread must be done before the socket it polls is closed.
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
}

std::vector<std::string> ScriptedIrc::lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

void ScriptedIrc::serve() {
  while (!stop_) {
    pollfd watched{listen_fd_, POLLIN, 0};
    if (::poll(&watched, 1, 20) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    talk(fd);
    close(fd);
  }
}

void ScriptedIrc::talk(int fd) {
  std::string pending;
  int refused = 0;
  std::string nick = "*";
  bool nick_taken = false;
  bool user_seen = false;
  bool welcomed = false;
  // Sent once per connection, after both an accepted NICK and a USER line, in either order.
  const auto welcome = [&] {
    if (nick_taken && user_seen && !welcomed) {
      welcomed = true;
      send_all(fd, ":irc.test.invalid 001 " + nick + " :Welcome\r\n");
    }
  };
  while (!stop_) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(got));
    // One read may hold several lines or part of one; an unfinished tail waits in pending for the
    // next read.
    for (std::size_t feed; (feed = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, feed);
      pending.erase(0, feed + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      {
        const std::lock_guard lock(mutex_);
        lines_.push_back(line);
      }
      if (line.starts_with("NICK ")) {
        // Without a second space, find gives npos and the count is so large that substr takes the
        // rest of the line.
        nick = line.substr(5, line.find(' ', 5) - 5);
        // The count is per connection: with two refusals set, the third NICK of each client is
        // taken.
        if (refused < refused_nicks_) {
          ++refused;
          send_all(fd, ":irc.test.invalid 433 * " + nick + " :Nickname already in use\r\n");
        } else {
          nick_taken = true;
          welcome();
        }
      } else if (line.starts_with("USER ")) {
        user_seen = true;
        welcome();
      } else if (line == "list") {
        std::string reply = ":irc.test.invalid 321 " + nick + " Channel :Users  Name\r\n";
        for (const ScriptedRoom& room : rooms_) {
          reply += ":irc.test.invalid 322 " + nick + " " + room.name + " " + std::to_string(room.users) + " :" +
                   room.topic + "\r\n";
        }
        reply += ":irc.test.invalid 323 " + nick + " :End of LIST\r\n";
        send_all(fd, reply);
      } else if (line == "QUIT") {
        return;
      }
    }
  }
}

}  // namespace pvr::test
