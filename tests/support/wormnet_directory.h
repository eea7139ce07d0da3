/// @file wormnet_directory.h A stand-in WormNET directory for the tests: an
/// HTTP/1.0 server on 127.0.0.1 (a port the system gives) on a thread of
/// the test, with its own blocking sockets and request parser, written apart
/// from the client's code so that a fault of one is not mirrored in the
/// other. It serves Login.asp, GameList.asp and Game.asp, keeps every
/// request's bytes, and misbehaves on demand.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pvr::test {

/// One game of the directory's table, as its GAME tag carries it.
struct DirectoryGame {
  /// The game's bytes, with 16 to 21 for the six characters the requests
  /// escape; blanks go out as byte 160.
  std::string name;
  std::string host;
  std::string address;
  std::int32_t flag = 0;
  std::int32_t listed = 1;
  std::int32_t password = 0;
  std::int32_t id = 0;
  std::int64_t type = 1686568960;
};

class WormnetDirectory {
 public:
  enum class Fault : std::uint8_t {
    none,
    status_line,         ///< the status line is the fault's text
    error_line,          ///< an "Error:" line with the text
    server_information,  ///< a "ServerInformation:" line with the text
    no_answer,           ///< reads the request and never answers
    keep_open,           ///< a complete reply with its length, the connection kept open
    oversize,            ///< a reply of 1 MiB and one byte
    cookie_flood,        ///< a thousand Set-Cookie lines of new names
    tag_flood,           ///< the body carries 20,000 GAME tags
    reset_after_body,    ///< 'Content-Length: 5', the fault's count of body bytes, then a reset
    short_body,          ///< a Content-Length the fault's count of bytes above the body's, then a close
    refused,             ///< the fault's text as the status line and nothing else, no game made: a web
                         ///< server in front of the service refusing the request
  };

  WormnetDirectory();
  ~WormnetDirectory();
  WormnetDirectory(const WormnetDirectory&) = delete;
  WormnetDirectory& operator=(const WormnetDirectory&) = delete;

  std::uint16_t port() const { return port_; }
  /// What the login's CONNECT tag names.
  void set_irc(std::string host, std::uint16_t port, std::string password);
  /// A channel name without its '#'.
  void add_game(const std::string& channel, DirectoryGame game);
  std::vector<DirectoryGame> games(const std::string& channel) const;
  /// Requests whose path (after "/wormageddonweb/") begins with the prefix
  /// get the fault; an empty prefix takes every request.
  void set_fault(Fault fault, std::string path_prefix = {}, std::string text = {}, int count = 0);
  /// Every request's bytes, in the order they came.
  std::vector<std::string> requests() const;
  /// How many requests had a path beginning with the prefix.
  int count(std::string_view path_prefix) const;
  /// Requests held without an answer (no_answer) or kept open so far.
  std::size_t held() const;
  /// Answers the index-th held request at last with status 200 and the
  /// body, and closes its connection; false when there is no such request.
  bool answer_held(std::size_t index, const std::string& body);

 private:
  void serve();
  void answer(int fd);
  std::string reply_to(const std::string& path, bool& keep_open, bool& answer_none, int& reset_after);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string irc_tag_;
  std::map<std::string, std::vector<DirectoryGame>> games_;
  std::int32_t next_id_ = 4711;
  std::vector<std::string> requests_;
  std::vector<std::string> paths_;
  Fault fault_ = Fault::none;
  std::string fault_prefix_;
  std::string fault_text_;
  int fault_count_ = 0;
  std::vector<int> held_;
};

/// Percent-decoding as the directory reads query values: %XX becomes the
/// byte, '+' stays.
std::string percent_decoded(std::string_view text);

}  // namespace pvr::test
