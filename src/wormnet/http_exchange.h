/// @file http_exchange.h One WormNET request in flight over a TCP
/// connection, polled from the main thread until its reply is in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "network/connection.h"
#include "wormnet/http.h"

namespace pvr::wormnet {

enum class ExchangeStatus : std::uint8_t {
  waiting = 0,
  reply = 1,   ///< the received bytes hold a reply
  failed = 2,  ///< no reply: none made, too long, or no answer in time
};

/// One request from start to its reply. Destroying it closes its connection
/// at once; a reply is never delivered after that.
class HttpExchange {
 public:
  /// The most bytes a reply may hold.
  static constexpr std::size_t kMaxReply = 1048576;
  /// How long a request may take, in milliseconds.
  static constexpr std::int64_t kTimeLimit = 15000;

  /// Connects to the request's host (none when it is empty) and queues the
  /// request's text; the deadline is now + kTimeLimit.
  HttpExchange(const HttpRequest& request, std::int64_t now);

  /// A reply is taken as soon as it is complete by its Content-Length, when
  /// the server closes, or when the connection fails after a complete
  /// reply; more than kMaxReply bytes, a failed connection without a
  /// complete reply, a close before the declared length, or the deadline
  /// fail it. A reply that isn't accepted is logged at warning level with
  /// its status line and what was asked, as is a reply cut short.
  ExchangeStatus poll(std::int64_t now);

  const std::string& received() const { return received_; }
  std::string take_received() { return std::move(received_); }
  /// The connection's dotted local IPv4 address once known, else empty.
  const std::string& local_address() const { return local_address_; }

 private:
  ExchangeStatus taken(bool closed);

  std::string host_;
  std::uint16_t port_ = 0;
  std::string path_;
  std::optional<network::Connection> connection_;
  std::string received_;
  std::string local_address_;
  std::int64_t deadline_ = 0;
};

}  // namespace pvr::wormnet
