/// @file game_announcer.cpp The listing's requests and the replies to them.
#include "wormnet/game_announcer.h"

namespace pvr::wormnet {

// Takes one game through login, Create and then Close or Failed, one HTTP exchange at a time. A
// step puts its request in outgoing_, queue_requests moves it to queue_, and pump starts the next
// exchange once the one before has ended. pump hands the outcome to on_reply or on_request_failed,
// where in_flight_ tells what was asked and state_ whether the listing still wants it. The two can
// differ: a listing given up while its Create is out has already ended, yet the reply is still
// read for its game id.
GameAnnouncer::GameAnnouncer(WormnetServer server, GameListing listing, std::int64_t now)
    : server_(std::move(server)), listing_(std::move(listing)) {
  start(now);
  queue_requests();
}

void GameAnnouncer::start(std::int64_t) {
  if (state_ != AnnouncerState::idle) return;
  state_ = AnnouncerState::login;
  in_flight_ = InFlight::login;
  send(login_path());
}

// The cookies are written into the request text here, so a request must be made after the reply
// whose cookies it needs.
void GameAnnouncer::send(const std::string& path) {
  outgoing_.push_back(
      HttpRequest{server_.host, server_.port, http_get_text(server_.host, server_.port, path, server_.edition, cookies_)});
}

void GameAnnouncer::queue_requests() {
  for (HttpRequest& request : outgoing_) queue_.push_back(std::move(request));
  outgoing_.clear();
}

void GameAnnouncer::end(AnnounceReason reason) {
  state_ = AnnouncerState::ended;
  reason_ = reason;
}

void GameAnnouncer::on_reply(std::string_view bytes, std::string_view local_address, std::int64_t now) {
  const InFlight was = in_flight_;
  in_flight_ = InFlight::none;
  const HttpReply reply = read_http_reply(bytes);
  // Cookies and user id are stored before any request is made below: the Create carries the
  // login's cookies, and Failed names the user.
  for (const Cookie& cookie : reply.cookies) add_cookie(cookies_, cookie);
  if (reply.user_id) user_id_ = short_id(*reply.user_id);
  if (was == InFlight::login && state_ == AnnouncerState::login) {
    if (reply.accepted()) {
      send_create(local_address, now);
    } else {
      error_text_ = reply.error.value_or(std::string{});
      if (!reply.error && reply.refused_by_status()) refused_status_ = reply.status;
      end(AnnounceReason::refused);
    }
    return;
  }
  if (was != InFlight::create) return;
  // An id that short_id gives as empty (40 bytes or more, or one that
  // starts with NUL) is no id: the game can't be named by it.
  const std::string game_id = reply.game_id ? short_id(*reply.game_id) : std::string{};
  // The listing was given up or timed out while its Create was out. The id now serves only to send
  // Failed; state_ stays ended.
  if (fail_pending_) {
    fail_pending_ = false;
    if (!game_id.empty()) {
      in_flight_ = InFlight::close;
      send(failed_game_path(game_id, user_id_));
    }
    return;
  }
  if (state_ != AnnouncerState::created) return;
  // An error line or server text wins over a game id in the same reply. A reply with none of these
  // and no refusing status leaves the state at created until the time limit.
  if (reply.error) {
    error_text_ = *reply.error;
    end(AnnounceReason::refused);
  } else if (reply.server_information) {
    error_text_ = *reply.server_information;
    end(AnnounceReason::refused);
  } else if (!game_id.empty()) {
    game_id_ = game_id;
    state_ = AnnouncerState::listed;
  } else if (reply.refused_by_status()) {
    // A refusal without a game id is told at once, not after the wait for
    // one: a 400 or 500 names no game.
    refused_status_ = reply.status;
    end(AnnounceReason::refused);
  }
}

void GameAnnouncer::send_create(std::string_view local_address, std::int64_t now) {
  if (listing_.host_address.empty()) listing_.host_address = std::string(local_address);
  if (!is_usable_address(listing_.host_address)) {
    end(AnnounceReason::no_usable_address);
    return;
  }
  state_ = AnnouncerState::created;
  created_at_ = now;
  in_flight_ = InFlight::create;
  send(create_game_path(listing_));
}

void GameAnnouncer::on_request_failed(std::int64_t) {
  const InFlight was = in_flight_;
  in_flight_ = InFlight::none;
  if (was == InFlight::login && state_ == AnnouncerState::login) {
    end(AnnounceReason::login_failed);
  } else if (was == InFlight::create) {
    // The state stays at created after a failed Create, so the listing ends with no_game_id once
    // the limit passes.
    fail_pending_ = false;
  }
}

void GameAnnouncer::close() {
  if (state_ != AnnouncerState::listed) return;
  end(AnnounceReason::none);
  in_flight_ = InFlight::close;
  send(close_game_path(GameClose{game_id_, listing_.name, {}, {}, "0"}));
  queue_requests();
}

void GameAnnouncer::fail() {
  if (state_ == AnnouncerState::listed) {
    end(AnnounceReason::none);
    in_flight_ = InFlight::close;
    send(failed_game_path(game_id_, user_id_));
  } else if (state_ == AnnouncerState::login || state_ == AnnouncerState::created) {
    // Given up during the login, no Create follows at all, because on_reply finds the state
    // already ended.
    fail_pending_ = in_flight_ == InFlight::create;
    end(AnnounceReason::none);
  }
  queue_requests();
}

void GameAnnouncer::check_time_out(std::int64_t now) {
  if (state_ != AnnouncerState::created || now - created_at_ <= kCreateTimeLimit) return;
  end(AnnounceReason::no_game_id);
  fail_pending_ = in_flight_ == InFlight::create;
}

void GameAnnouncer::pump(std::int64_t now) {
  // Checked before the poll, so an id that arrives in the first turn past the limit is answered
  // with Failed, not listed.
  check_time_out(now);
  if (exchange_) {
    const ExchangeStatus status = exchange_->poll(now);
    if (status == ExchangeStatus::waiting) return;
    const std::string bytes = exchange_->take_received();
    const std::string local = exchange_->local_address();
    exchange_.reset();
    if (status == ExchangeStatus::reply) {
      on_reply(bytes, local, now);
    } else {
      on_request_failed(now);
    }
    queue_requests();
  }
  // Runs in the same turn as a reply, so busy() stays true between a reply and the request it
  // leads to.
  if (!queue_.empty()) {
    exchange_.emplace(queue_.front(), now);
    queue_.pop_front();
  }
}

std::vector<HttpRequest> GameAnnouncer::take_queued() {
  queue_requests();
  std::vector<HttpRequest> taken(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return taken;
}

}  // namespace pvr::wormnet
