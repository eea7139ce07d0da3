/// @file wormnet_directory.cpp The stand-in directory's server thread and pages.
#include "support/wormnet_directory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "support/blocking_sockets.h"

namespace pvr::test {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only values are percent-decoded, not keys. A pair without an equals sign is dropped, and a
// repeated key keeps its last value: "Channel=A%20B&x" gives the one entry Channel with "A B".
std::map<std::string, std::string> query_of(std::string_view path) {
  std::map<std::string, std::string> values;
  const std::size_t question = path.find('?');
  if (question == std::string_view::npos) return values;
  std::string_view rest = path.substr(question + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos) {
      values[std::string(pair.substr(0, equals))] = percent_decoded(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return values;
}

std::string game_tag(const DirectoryGame& game) {
  std::string name = game.name;
  // Blanks separate the fields of the tag, so those in the name must go out as another byte. The
  // change is made on a copy, and the table keeps the name as it was given.
  std::replace(name.begin(), name.end(), ' ', '\xA0');
  return "<GAME " + name + " " + game.host + " " + game.address + " " + std::to_string(game.flag) + " " +
         std::to_string(game.listed) + " " + std::to_string(game.password) + " " + std::to_string(game.id) + " " +
         std::to_string(game.type) + "><BR>\r\n";
}

}  // namespace

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and valid, otherwise the percent sign is copied like any other
    // character. "%41" becomes 4 * 16 + 1 = 65, the letter A, while "%4" at the end stays as it
    // is.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

WormnetDirectory::WormnetDirectory() {
  const LoopbackListener listener = listen_on_loopback(64);
  listen_fd_ = listener.fd;
  // When listening fails, the port stays 0 and no thread starts, which the destructor allows for.
  if (listen_fd_ < 0) return;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

WormnetDirectory::~WormnetDirectory() {
  // The thread must end before the sockets are closed, as it still uses them. Its polls wait at
  // most 20 ms, so it soon sees the flag.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (const int fd : held_) {
    // Connections that were already answered are marked -1 and must not be closed again.
    if (fd >= 0) close(fd);
  }
  if (listen_fd_ >= 0) close(listen_fd_);
}

void WormnetDirectory::set_irc(std::string host, std::uint16_t port, std::string password) {
  const std::lock_guard lock(mutex_);
  irc_tag_ = "<CONNECT " + host + ":" + std::to_string(port) + " IRCPASS=" + password + ">";
}

void WormnetDirectory::add_game(const std::string& channel, DirectoryGame game) {
  const std::lock_guard lock(mutex_);
  games_[channel].push_back(std::move(game));
}

std::vector<DirectoryGame> WormnetDirectory::games(const std::string& channel) const {
  const std::lock_guard lock(mutex_);
  const auto found = games_.find(channel);
  return found == games_.end() ? std::vector<DirectoryGame>{} : found->second;
}

// The fault stays in force until the next call. The count matters only to reset_after_body and
// short_body.
void WormnetDirectory::set_fault(Fault fault, std::string path_prefix, std::string text, int count) {
  const std::lock_guard lock(mutex_);
  fault_ = fault;
  fault_prefix_ = std::move(path_prefix);
  fault_text_ = std::move(text);
  fault_count_ = count;
}

std::vector<std::string> WormnetDirectory::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

int WormnetDirectory::count(std::string_view path_prefix) const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(paths_.begin(), paths_.end(),
                                        [&](const std::string& path) { return path.starts_with(path_prefix); }));
}

std::size_t WormnetDirectory::held() const {
  const std::lock_guard lock(mutex_);
  // Answered connections keep their place in the list, so this number never goes down.
  return held_.size();
}

bool WormnetDirectory::answer_held(std::size_t index, const std::string& body) {
  const std::lock_guard lock(mutex_);
  if (index >= held_.size() || held_[index] < 0) return false;
  send_all(held_[index], "HTTP/1.0 200 OK\r\n\r\n" + body);
  shutdown(held_[index], SHUT_WR);
  close(held_[index]);
  // The entry is marked instead of erased so that the indices of later held requests stay valid; a
  // second answer to the same index returns false.
  held_[index] = -1;
  return true;
}

// Connections are answered one after another on this thread, so a client that is slow to send its
// request keeps the next ones waiting.
void WormnetDirectory::serve() {
  while (!stop_) {
    pollfd watched{listen_fd_, POLLIN, 0};
    if (::poll(&watched, 1, 20) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) answer(fd);
  }
}

void WormnetDirectory::answer(int fd) {
  std::string request;
  // A request is complete at its blank line; a body is not waited for. If the client closes early,
  // whatever has arrived is still recorded and answered.
  while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // "GET Http://host:port/wormageddonweb/PATH HTTP/1.0"
  std::string path;
  const std::size_t line_end = request.find("\r\n");
  const std::string line = request.substr(0, line_end);
  static constexpr std::string_view kRoot = "/wormageddonweb/";
  if (const std::size_t root = line.find(kRoot); root != std::string::npos) {
    const std::size_t end = line.rfind(" HTTP/");
    path = line.substr(root + kRoot.size(), end == std::string::npos || end < root ? std::string::npos : end - root - kRoot.size());
  }
  bool keep_open = false;
  bool answer_none = false;
  // Below zero means no reset, since 0 is a valid count that resets right after the headers.
  int reset_after = -1;
  std::string reply;
  {
    // The request is recorded and its effect on the games made under one lock, so a test that sees
    // the request also sees the effect. Sending happens after the lock is released.
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    paths_.push_back(path);
    reply = reply_to(path, keep_open, answer_none, reset_after);
  }
  if (answer_none) {
    const std::lock_guard lock(mutex_);
    // This comes after the request was recorded, under a second lock, so a test about to answer it
    // should wait for held() to grow and not for requests().
    held_.push_back(fd);
    return;
  }
  if (reset_after >= 0) {
    send_all(fd, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n" + std::string(static_cast<std::size_t>(reset_after), 'x'));
    // Closing with a zero linger time resets the connection.
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    return;
  }
  send_all(fd, reply);
  if (keep_open) {
    const std::lock_guard lock(mutex_);
    held_.push_back(fd);
    return;
  }
  shutdown(fd, SHUT_WR);
  close(fd);
}

// The caller must hold the lock. The first three faults return before any command runs, so they
// make or remove no game; the others change a normal reply, and a Create under them still adds its
// game.
std::string WormnetDirectory::reply_to(const std::string& path, bool& keep_open, bool& answer_none, int& reset_after) {
  const bool faulty = fault_ != Fault::none && path.starts_with(fault_prefix_);
  const Fault fault = faulty ? fault_ : Fault::none;
  if (fault == Fault::no_answer) {
    answer_none = true;
    return {};
  }
  if (fault == Fault::reset_after_body) {
    reset_after = fault_count_;
    return {};
  }
  if (fault == Fault::refused) return fault_text_ + "\r\nContent-Type: text/html\r\n\r\n<HTML>" + fault_text_ + "</HTML>\r\n";
  std::string headers;
  std::string body;
  const auto query = query_of(path);
  const auto value = [&](const std::string& key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string{} : found->second;
  };
  if (path.starts_with("Login.asp")) {
    headers += "Set-Cookie: session=s1; path=/\r\n";
    body = irc_tag_ + "\r\n";
  } else if (path.starts_with("GameList.asp")) {
    body = "<GAMELISTSTART>\r\n";
    const auto found = games_.find(value("Channel"));
    if (found != games_.end()) {
      for (const DirectoryGame& game : found->second) body += game_tag(game);
    }
    if (fault == Fault::tag_flood) {
      for (int i = 1; i <= 20000; ++i) body += game_tag(DirectoryGame{"Flood", "Host", "10.0.0.1", 0, 1, 0, i, 0});
    }
    body += "<GAMELISTEND>\r\n";
  } else if (path.starts_with("Game.asp")) {
    const std::string command = value("Cmd");
    if (command == "Create") {
      DirectoryGame game;
      game.name = value("Name");
      game.address = value("HostIP");
      game.host = value("Nick");
      game.password = value("Pwd") == "1" ? 1 : 0;
      // A missing type is read as 0, not as the default of the struct.
      game.type = std::strtoll(value("Type").c_str(), nullptr, 10);
      game.id = next_id_++;
      headers += "SetGameId: : " + std::to_string(game.id) + "\r\nSetUserId: : 42\r\n";
      games_[value("Chan")].push_back(std::move(game));
    } else if (command == "Close" || command == "Failed") {
      const std::int32_t id = static_cast<std::int32_t>(std::strtol(value("GameID").c_str(), nullptr, 10));
      for (auto& [channel, games] : games_) {
        // Games are matched by id alone, in every channel; an unknown id changes nothing.
        std::erase_if(games, [&](const DirectoryGame& game) { return game.id == id; });
      }
    }
  }
  std::string status = "HTTP/1.0 200 OK";
  if (fault == Fault::status_line) status = fault_text_;
  if (fault == Fault::error_line) headers += "Error: " + fault_text_ + "\r\n";
  if (fault == Fault::server_information) headers += "ServerInformation: " + fault_text_ + "\r\n";
  if (fault == Fault::cookie_flood) {
    for (int i = 0; i < 1000; ++i) headers += "Set-Cookie: flood" + std::to_string(i) + "=1\r\n";
  }
  // Pads the body so that the whole reply is 1048577 bytes; the 4 are the line ends after the
  // status and after the headers. A 15-byte status without headers leaves 1048577 - 19 = 1048558.
  // The minimum keeps the subtraction from wrapping.
  if (fault == Fault::oversize) body.resize(1048577 - std::min<std::size_t>(1048577, status.size() + headers.size() + 4), 'x');
  if (fault == Fault::keep_open) {
    keep_open = true;
    // The connection stays open, so only this length tells the client where the body ends. It has
    // to be taken once the body is final.
    headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  if (fault == Fault::short_body) {
    headers += "Content-Length: " + std::to_string(body.size() + static_cast<std::size_t>(fault_count_)) + "\r\n";
  }
  return status + "\r\n" + headers + "\r\n" + body;
}

}  // namespace pvr::test
