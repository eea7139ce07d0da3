/// @file wormnet_client.cpp The directory reader's passes and its driver.
#include "wormnet/wormnet_client.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "utils/bytes.h"

namespace pvr::wormnet {

// Reads a directory in passes: HTTP login, room list over IRC, then one game list request per
// room. WormnetClient never touches a connection; its handlers change state_ and queue actions,
// and ignore events that don't belong to the current state. WormnetDriver owns the connections,
// feeds their results to the client and calls after_client to carry out what was queued. A pass,
// good or bad, ends in fail, which sets the retry time that tick waits for. Rooms, cookies and the
// server's address outlive a pass, so a later one can start further along.
WormnetClient::WormnetClient(WormnetSettings settings)
    : settings_(std::move(settings)), base_nick_(settings_.nick), current_nick_(settings_.nick) {}

// Enters at the first step whose result is missing or old. With a known server and rooms read at
// 1,000,000 ms, a start at 1,299,999 goes straight to the game lists, while one at 1,300,000 reads
// the rooms again over IRC.
void WormnetClient::start(std::int64_t now) {
  if (state_ != ClientState::idle && state_ != ClientState::done) return;
  reason_ = PassReason::read;
  error_text_.clear();
  refused_status_ = 0;
  pass_started_ = now;
  if (!irc_server_) {
    state_ = ClientState::login;
    send_http(login_path());
  } else if (rooms_read_ == -1 || now - rooms_read_ >= kRoomsFreshFor) {
    connect_irc(now);
  } else {
    state_ = ClientState::game_lists;
    next_room_ = 0;
    failed_lists_ = 0;
    next_game_list(now);
  }
}

void WormnetClient::tick(std::int64_t now) {
  if (state_ == ClientState::done) {
    if (now >= retry_at_) start(now);
    return;
  }
  if (state_ == ClientState::idle) return;
  // Checked before the IRC limit, so a pass that exceeds both reports pass_timed_out.
  if (now - pass_started_ >= kPassTimeLimit) {
    fail(PassReason::pass_timed_out, now);
  } else if (state_ == ClientState::irc && now - irc_started_ >= kIrcTimeLimit) {
    fail(PassReason::irc_timed_out, now);
  }
}

void WormnetClient::send_http(const std::string& path) {
  actions_.emplace_back(HttpRequest{settings_.server_host, settings_.server_port,
                                    http_get_text(settings_.server_host, settings_.server_port, path,
                                                  settings_.identity.edition, cookies_)});
}

void WormnetClient::connect_irc(std::int64_t now) {
  state_ = ClientState::irc;
  irc_started_ = now;
  logged_in_ = false;
  lines_.clear();
  base_nick_ = current_nick_ = settings_.nick;
  nick_tries_ = 0;
  listed_.clear();
  actions_.emplace_back(IrcConnect{irc_server_->host, irc_server_->port});
}

void WormnetClient::on_irc_connected() {
  if (state_ != ClientState::irc) return;
  // Set when the login lines are queued, not when the server accepts them; on_irc_closed uses it
  // to tell a lost connection from one that never opened.
  logged_in_ = true;
  actions_.emplace_back(IrcLine{irc_login_lines(irc_server_->password, current_nick_, settings_.identity)});
}

void WormnetClient::on_irc_bytes(std::string_view bytes, std::int64_t now) {
  if (state_ != ClientState::irc) return;
  lines_.append(bytes);
  // The state is tested before each line, because a line can end the IRC step; lines left in the
  // buffer are then not handled, and connect_irc clears them.
  while (state_ == ClientState::irc) {
    const auto line = next_irc_line(lines_);
    if (!line) break;
    if (const auto message = parse_irc_message(*line)) on_irc_message(*message, now);
  }
}

void WormnetClient::on_irc_message(const IrcMessage& message, std::int64_t now) {
  if (message.command == "PING") {
    actions_.emplace_back(IrcLine{irc_pong_line(message)});
    return;
  }
  if (message.command == "ERROR") {
    fail(PassReason::irc_lost, now);
    return;
  }
  const auto numeric = message.numeric();
  if (!numeric) return;
  switch (*numeric) {
    case 1: actions_.emplace_back(IrcLine{irc_list_line()}); break;
    case 321: listed_.clear(); break;
    case 322: {
      auto entry = parse_list_reply(message);
      // Only '#' rooms are WormNET's: a server's local '&' channels are not
      // rooms, and their names must not reach a request.
      if (!entry || entry->name.front() != '#') break;
      // A repeated name replaces its entry in place, so it neither doubles a room nor is lost when
      // the list is full.
      const auto same = std::find_if(listed_.begin(), listed_.end(),
                                     [&](const ChannelEntry& listed) { return listed.name == entry->name; });
      if (same != listed_.end()) {
        *same = std::move(*entry);
      } else if (listed_.size() < kMaxRooms) {
        listed_.push_back(std::move(*entry));
      }
      break;
    }
    case 323: on_list_end(now); break;
    case 432:
    case 433:
    case 436: retry_nick(*numeric, now); break;
    case 465: fail(PassReason::banned, now); break;
    default: break;
  }
}

void WormnetClient::on_list_end(std::int64_t now) {
  actions_.emplace_back(IrcLine{irc_quit_line()});
  actions_.emplace_back(IrcDisconnect{});
  std::vector<Channel> rooms;
  rooms.reserve(listed_.size());
  for (ChannelEntry& entry : listed_) {
    Channel room{std::move(entry.name), entry.users, entry.order, std::move(entry.topic), {}, false};
    const auto old = std::find_if(rooms_.begin(), rooms_.end(), [&](const Channel& held) { return held.name == room.name; });
    // A room that was already known keeps its old games until its new list arrives, and also if
    // that request fails.
    if (old != rooms_.end()) {
      room.games = std::move(old->games);
      room.games_read = old->games_read;
    }
    rooms.push_back(std::move(room));
  }
  listed_.clear();
  std::stable_sort(rooms.begin(), rooms.end(), [](const Channel& a, const Channel& b) { return a.order < b.order; });
  rooms_ = std::move(rooms);
  rooms_read_ = now;
  state_ = ClientState::game_lists;
  next_room_ = 0;
  failed_lists_ = 0;
  next_game_list(now);
}

// Sends one request at a time; the HTTP handlers advance next_room_ and come back here until it
// reaches the end. An empty room list ends the pass at once with reason read.
void WormnetClient::next_game_list(std::int64_t now) {
  if (next_room_ < rooms_.size()) {
    send_http(game_list_path(rooms_[next_room_].name));
    return;
  }
  lists_done_ = now;
  // Rooms read with no list of games are still rooms: a player can host in
  // them.
  fail(!rooms_.empty() && failed_lists_ == rooms_.size() ? PassReason::lists_failed : PassReason::read, now);
}

void WormnetClient::on_http_reply(std::string_view bytes, std::int64_t now) {
  if (state_ != ClientState::login && state_ != ClientState::game_lists) return;
  HttpReply reply = read_http_reply(bytes);
  for (const Cookie& cookie : reply.cookies) add_cookie(cookies_, cookie);
  if (state_ == ClientState::game_lists) {
    if (next_room_ >= rooms_.size()) return;
    if (reply.accepted()) {
      std::vector<GameEntry> games = read_game_list(reply.body);
      std::size_t others = 0;
      for (std::size_t i = 0; i < rooms_.size(); ++i) {
        if (i != next_room_) others += rooms_[i].games.size();
      }
      // The limit covers all rooms together. If the others hold all but 3 of kMaxGamesInAll, a
      // reply with 10 games keeps its first 3; the inner min keeps the unsigned subtraction from
      // wrapping.
      games.resize(std::min(games.size(), kMaxGamesInAll - std::min(others, kMaxGamesInAll)));
      rooms_[next_room_].games = std::move(games);
      rooms_[next_room_].games_read = true;
    } else {
      ++failed_lists_;
    }
    ++next_room_;
    next_game_list(now);
    return;
  }
  if (reply.accepted()) {
    if (auto server = find_irc_server(reply.body)) {
      irc_server_ = std::move(*server);
      connect_irc(now);
    } else {
      irc_server_.reset();
      fail(PassReason::no_irc_server, now);
    }
  } else {
    error_text_ = reply.error.value_or(std::string{});
    if (!reply.error && reply.refused_by_status()) refused_status_ = reply.status;
    fail(PassReason::login_refused, now);
  }
}

void WormnetClient::on_http_failed(std::int64_t now) {
  if (state_ == ClientState::login) {
    fail(PassReason::request_failed, now);
  } else if (state_ == ClientState::game_lists) {
    ++next_room_;
    ++failed_lists_;
    next_game_list(now);
  }
}

void WormnetClient::on_irc_closed(std::int64_t now) {
  if (state_ != ClientState::irc) return;
  fail(logged_in_ ? PassReason::irc_lost : PassReason::irc_unreachable, now);
}

// Tries 1 to 9 each send another nick, and the tenth refusal ends the pass. The digit is added to
// base_nick_, not to the last nick, so digits don't pile up. A 432 also replaces the base, while
// 433 and 436 keep it.
void WormnetClient::retry_nick(std::int32_t code, std::int64_t now) {
  ++nick_tries_;
  if (nick_tries_ > 9) {
    fail(PassReason::nick_refused, now);
    return;
  }
  if (code == 432) base_nick_ = clean_nick("");
  current_nick_ = nick_with_digit(base_nick_, nick_tries_);
  actions_.emplace_back(IrcLine{irc_nick_line(current_nick_)});
}

void WormnetClient::fail(PassReason reason, std::int64_t now) {
  if (state_ == ClientState::irc) actions_.emplace_back(IrcDisconnect{});
  // Forgetting the server makes the next pass log in again and learn the address anew.
  if (reason == PassReason::irc_unreachable) irc_server_.reset();
  state_ = ClientState::done;
  reason_ = reason;
  retry_at_ = now + kRetryAfter;
}

std::vector<WormnetAction> WormnetClient::take_actions() { return std::exchange(actions_, {}); }

WormnetDriver::WormnetDriver(WormnetSettings settings) : client_(std::move(settings)) {}

// Carrying out actions can drop the IRC connection; the client hears of it here, outside the loop
// of run_actions, and what it queues in answer is run before this returns.
void WormnetDriver::after_client(std::int64_t now) {
  note_busy();
  run_actions(now);
  while (irc_dropped_) {
    irc_dropped_ = false;
    client_.on_irc_closed(now);
    note_busy();
    run_actions(now);
  }
}

void WormnetDriver::refresh(std::int64_t now) {
  client_.start(now);
  after_client(now);
}

void WormnetDriver::note_busy() {
  const ClientState state = client_.state();
  const bool busy_now = state != ClientState::idle && state != ClientState::done;
  if (busy_ && !busy_now) finished_ = true;
  busy_ = busy_now;
}

void WormnetDriver::run_actions(std::int64_t now) {
  for (WormnetAction& action : client_.take_actions()) {
    if (auto* request = std::get_if<HttpRequest>(&action)) {
      exchange_.reset();
      exchange_.emplace(*request, now);
    } else if (auto* connect = std::get_if<IrcConnect>(&action)) {
      irc_.reset();
      irc_.emplace(connect->host, connect->port);
      irc_open_ = false;
      // A drop of the former connection must not be reported against this new one.
      irc_dropped_ = false;
    } else if (auto* line = std::get_if<IrcLine>(&action)) {
      if (!irc_) continue;
      irc_->send(utils::bytes_of(line->text));
      if (irc_->unsent() > kMaxIrcUnsent) {
        // Destroyed at once: a graceful close would wait on a server that
        // takes nothing.
        spdlog::warn("the IRC server takes nothing of what is sent to it: its connection is dropped");
        irc_.reset();
        irc_open_ = false;
        irc_dropped_ = true;
      }
    } else if (irc_) {
      // An open connection moves to closing_ so that its QUIT can still go out; one that never
      // opened is simply destroyed.
      if (irc_open_) closing_.add(std::move(*irc_), now);
      irc_.reset();
      irc_open_ = false;
    }
  }
}

void WormnetDriver::tick(std::int64_t now) {
  client_.tick(now);
  after_client(now);
  if (exchange_) {
    const ExchangeStatus status = exchange_->poll(now);
    if (status != ExchangeStatus::waiting) {
      const std::string bytes = exchange_->take_received();
      // Cleared before the client hears of the result, since its answer may be the next request,
      // which after_client places in exchange_; clearing afterwards would destroy that one.
      exchange_.reset();
      if (status == ExchangeStatus::reply) {
        client_.on_http_reply(bytes, now);
      } else {
        client_.on_http_failed(now);
      }
      after_client(now);
    }
  }
  if (irc_) {
    const network::ConnectionState state = irc_->poll();
    const utils::Bytes bytes = irc_->take_received();
    // Received bytes prove the connection opened even if it has already ended, so the login is
    // queued before they are handled.
    if (!irc_open_ && (state == network::ConnectionState::open || !bytes.empty())) {
      irc_open_ = true;
      client_.on_irc_connected();
      after_client(now);
    }
    if (irc_ && !bytes.empty()) {
      client_.on_irc_bytes(utils::text_of(bytes), now);
      after_client(now);
    }
    // The end is handled after the last bytes, so a room list completed by them still counts.
    if (irc_ && network::ended(state)) {
      irc_.reset();
      irc_open_ = false;
      client_.on_irc_closed(now);
      after_client(now);
    }
  }
  closing_.poll(now);
}

bool WormnetDriver::take_finished() { return std::exchange(finished_, false); }

}  // namespace pvr::wormnet
