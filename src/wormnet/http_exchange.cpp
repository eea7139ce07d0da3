/// @file http_exchange.cpp Carrying one request to its reply.
#include "wormnet/http_exchange.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "utils/bytes.h"

namespace pvr::wormnet {

namespace {

/// A server's text fit for one log line: control bytes shown as '?'.
std::string log_text(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }, '?');
  return out;
}

/// The path asked for: the request line's address after the server's part.
std::string_view asked_path(std::string_view request_text) {
  const std::string_view line = request_text.substr(0, request_text.find("\r\n"));
  static constexpr std::string_view kFolder = "/wormageddonweb/";
  const std::size_t from = line.find(kFolder);
  const std::size_t to = line.rfind(" HTTP/");
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return line;
  return line.substr(from, to - from);
}

}  // namespace

HttpExchange::HttpExchange(const HttpRequest& request, std::int64_t now)
    : host_(request.host), port_(request.port), path_(asked_path(request.text)), deadline_(now + kTimeLimit) {
  if (request.host.empty()) return;
  connection_.emplace(request.host, request.port);
  connection_->send(utils::bytes_of(request.text));
}

ExchangeStatus HttpExchange::taken(bool closed) {
  const HttpReply reply = read_http_reply(received_);
  if (closed && reply.cut_short()) {
    spdlog::warn("WormNET at {}:{} ended its reply to {} after {} of the {} bytes it declared", host_, port_, path_,
                 reply.body.size(), *reply.content_length);
    return ExchangeStatus::failed;
  }
  if (!reply.accepted()) {
    spdlog::warn("WormNET at {}:{} didn't accept {}: \"{}\"{}", host_, port_, path_, log_text(reply.status_line),
                 reply.error ? fmt::format(", \"{}\"", log_text(*reply.error)) : std::string{});
  }
  return ExchangeStatus::reply;
}

ExchangeStatus HttpExchange::poll(std::int64_t now) {
  if (!connection_) return ExchangeStatus::failed;
  const network::ConnectionState state = connection_->poll();
  if (local_address_.empty()) {
    if (const auto local = connection_->local_endpoint()) local_address_ = network::ipv4_text(local->address);
  }
  const utils::Bytes bytes = connection_->take_received();
  received_.append(utils::text_of(bytes));
  if (received_.size() > kMaxReply) return ExchangeStatus::failed;
  // The server ends an HTTP/1.0 reply by closing; one that closes before
  // the length it declared is a failed exchange.
  if (state == network::ConnectionState::closed) return taken(true);
  // A reply complete by its length is taken whether the server closes or
  // keeps the connection open.
  if (!bytes.empty() && reply_is_complete(received_)) return taken(false);
  if (state == network::ConnectionState::failed) {
    return reply_is_complete(received_) ? taken(false) : ExchangeStatus::failed;
  }
  return now < deadline_ ? ExchangeStatus::waiting : ExchangeStatus::failed;
}

}  // namespace pvr::wormnet
