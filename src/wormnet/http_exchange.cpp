/// @file http_exchange.cpp Carrying one request to its reply.
#include "wormnet/http_exchange.h"

#include "utils/bytes.h"

namespace pvr::wormnet {

HttpExchange::HttpExchange(const HttpRequest& request, std::int64_t now) : deadline_(now + kTimeLimit) {
  if (request.host.empty()) return;
  connection_.emplace(request.host, request.port);
  connection_->send(utils::bytes_of(request.text));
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
  if (state == network::ConnectionState::closed) return ExchangeStatus::reply;
  // A reply complete by its length is taken whether the server closes or
  // keeps the connection open.
  if (!bytes.empty() && reply_is_complete(received_)) return ExchangeStatus::reply;
  if (state == network::ConnectionState::failed) {
    return reply_is_complete(received_) ? ExchangeStatus::reply : ExchangeStatus::failed;
  }
  return now < deadline_ ? ExchangeStatus::waiting : ExchangeStatus::failed;
}

}  // namespace pvr::wormnet
