/// @file game_list.cpp The rows of the games to join and the local-network search.
#include "wormnet/game_list.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "network/endpoint.h"
#include "wormnet/game_text.h"

namespace pvr::wormnet {

namespace {

/// 127.0.0.1: a loopback broadcast reaches only sockets bound within 127/8.
constexpr std::uint32_t kLoopback = 0x7F000001;

}  // namespace

WormnetSettings wormnet_settings_of(const JoinListConfig& config) {
  WormnetSettings settings;
  settings.server_host = config.wormnet_host;
  settings.server_port = config.wormnet_port;
  settings.nick = clean_nick(config.nick);
  return settings;
}

RoomRow room_row_of(const Channel& channel) {
  // The last field keeps the channel's raw bytes, while the first is converted for display and may
  // no longer match the server's name.
  RoomRow room{irc_text(channel.name), irc_text(channel.topic), channel.users, {}, channel.games_read, channel.name};
  for (const GameEntry& entry : channel.games) {
    if (entry.listed != 1) continue;
    // A port that would wrap to another one leaves the game out.
    const auto port = entry.port();
    if (!port) continue;
    // An address no one can connect to (a host that announced its unbound
    // or a group address) is no game to join.
    if (const auto address = network::read_ipv4(entry.host_address());
        address && network::is_unjoinable_address(*address)) {
      spdlog::info("the game list leaves out a game at {}: no guest can reach that address", network::ipv4_text(*address));
      continue;
    }
    room.games.push_back(GameRow{utf8_text(entry.name), utf8_text(entry.host), room.name, room.topic,
                                 entry.country_code().value_or(std::string{}), entry.password != 0, false,
                                 std::string(entry.host_address()), *port, entry.game_id});
  }
  // Ids read as 7, 12, 7 come out as 12, 7, 7, with the 7 that was read first still ahead of the
  // other.
  std::stable_sort(room.games.begin(), room.games.end(),
                   [](const GameRow& a, const GameRow& b) { return a.game_id > b.game_id; });
  return room;
}

std::int32_t send_query(network::Socket& socket, network::Endpoint to, utils::ByteView query) {
  // The error number is read straight after the failed send, as another socket call in between
  // could replace it.
  return socket.send_to(to, query) ? 0 : network::os::last_error();
}

LanFinder::LanFinder(network::Endpoint broadcast, QuerySender send) : broadcast_(broadcast), send_(std::move(send)) {}

bool LanFinder::update(std::int64_t now) {
  // The next time counts from this call, so late calls don't pile up queries: one due at 2000 but
  // sent at 5000 puts the next at 7000.
  if (now >= next_query_) {
    next_query_ = now + kQueryEvery;
    // A failed open is tried again whenever a query is due, so the search recovers without a
    // restart.
    if (!socket_.is_open()) {
      // A broadcast address in 127/8 needs a socket bound to loopback; for others 0 binds to all
      // interfaces. Port 0 lets the system choose one.
      const std::uint32_t bind_to = (broadcast_.address >> 24) == 127 ? kLoopback : 0;
      if (auto opened = network::open_datagram({bind_to, 0}); opened && opened->allow_broadcast()) {
        socket_ = std::move(*opened);
      }
    }
    if (!socket_.is_open()) {
      problem_ = LanProblem::no_socket;
    } else {
      switch (send_(socket_, broadcast_, protocol::lan::game_query())) {
        case 0: problem_ = LanProblem::none; break;
        // A full send buffer passes.
        case network::socket_error::would_block: break;
        case network::socket_error::network_unreachable:
        case network::socket_error::host_unreachable: problem_ = LanProblem::no_route; break;
        default: problem_ = LanProblem::not_sent; break;
      }
    }
  }
  const bool changed = read_announcements(now);
  // expire stands on the left so that it runs in every update; after a true changed, || would skip
  // it.
  return expire(now) > 0 || changed;
}

bool LanFinder::read_announcements(std::int64_t now) {
  if (!socket_.is_open()) return false;
  bool changed = false;
  std::uint32_t reads_left = kReadsPerUpdate;
  while (auto datagram = socket_.receive_from(reads_left)) {
    auto game = protocol::lan::read_lan_announcement(datagram->bytes);
    if (!game) continue;
    const std::uint32_t address = datagram->sender.address;
    // The key uses the port announced in the message, not the port it was sent from, so two games
    // on one machine are two entries.
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const LanEntry& entry) {
      return entry.address == address && entry.port == game->port;
    });
    if (!game->open) {
      if (same != entries_.end()) {
        entries_.erase(same);
        changed = true;
      }
      continue;
    }
    if (same == entries_.end()) {
      // A full list skips only this new game. Reading goes on, because later datagrams may refresh
      // or close games already kept.
      if (entries_.size() >= kMaxEntries) continue;
      entries_.push_back(LanEntry{address, game->port, std::move(*game), now});
      changed = true;
      continue;
    }
    // Compared before the move empties *game. A repeat with the same fields only renews seen and
    // doesn't count as a change.
    if (same->game != *game) changed = true;
    same->game = std::move(*game);
    same->seen = now;
  }
  return changed;
}

std::size_t LanFinder::expire(std::int64_t now) {
  // A game last seen at 1000 is kept at 6999 and dropped at 7000.
  return std::erase_if(entries_, [&](const LanEntry& entry) { return now - entry.seen >= kLifetime; });
}

GameList::GameList(const JoinListConfig& config)
    : driver_(std::make_unique<WormnetDriver>(wormnet_settings_of(config))) {
  if (config.find_lan_games) finder_ = std::make_unique<LanFinder>(config.lan_broadcast);
}

void GameList::update(std::int64_t now) {
  if (!started_) {
    started_ = true;
    driver_->refresh(now);
  }
  driver_->tick(now);
  const bool local_changed = finder_ && finder_->update(now);
  const bool finished = driver_->take_finished();
  // Rooms come before rows, since the rows are copied from rooms_. A local change alone rebuilds
  // the rows from the rooms of the last finished pass.
  if (finished) rebuild_rooms();
  if (finished || local_changed) rebuild_rows();
}

void GameList::restart(std::int64_t now) {
  // Marks the first pass as begun, so that a restart before the first update doesn't make update
  // ask for another.
  started_ = true;
  driver_->refresh(now);
}

ListStatus GameList::status() const {
  // Needed because last_reason_ starts as read: without it the page would show a finished list
  // before any pass had ended. While a later pass runs, the status stays that of the last finished
  // one.
  if (!read_once_) return ListStatus::connecting;
  switch (last_reason_) {
    case PassReason::read: return ListStatus::read;
    case PassReason::login_refused: return ListStatus::refused_with_words;
    case PassReason::nick_refused: return ListStatus::nick_refused;
    case PassReason::banned: return ListStatus::refused;
    case PassReason::lists_failed: return ListStatus::lists_failed;
    default: return ListStatus::unreachable;
  }
}

void GameList::rebuild_rooms() {
  const WormnetClient& client = driver_->client();
  read_once_ = true;
  last_reason_ = client.reason();
  client_text_ = utf8_text(client.error_text());
  refused_status_ = client.refused_status();
  rooms_.clear();
  // After any other failure the rooms stay empty, so the games of an earlier pass disappear too.
  // With lists_failed the rooms are still shown.
  if (last_reason_ != PassReason::read && last_reason_ != PassReason::lists_failed) return;
  for (const Channel& channel : client.rooms()) rooms_.push_back(room_row_of(channel));
}

void GameList::rebuild_rows() {
  // Rebuilt from nothing, so references and indexes into rows() don't outlast an update that
  // changed something.
  rows_.clear();
  if (finder_) {
    for (const LanEntry& entry : finder_->entries()) {
      rows_.push_back(GameRow{utf8_text(entry.game.name), utf8_text(entry.game.nick), {}, {}, {}, entry.game.password,
                              true, network::ipv4_text(entry.address), entry.port, 0});
    }
  }
  // Counted between the two parts, so it is also the index of the first WormNET row: 3 local games
  // and rooms with 4 and 2 give 9 rows, with WormNET's from index 3.
  local_count_ = rows_.size();
  for (const RoomRow& room : rooms_) rows_.insert(rows_.end(), room.games.begin(), room.games.end());
}

}  // namespace pvr::wormnet
