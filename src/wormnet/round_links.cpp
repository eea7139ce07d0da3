/// @file round_links.cpp The round's links over the guests' connections.
#include "wormnet/round_links.h"

#include <algorithm>
#include <limits>

#include "network/socket.h"
#include "protocol/lobby/message.h"

namespace pvr::wormnet {

// Carries guest streams from a lobby Host into a round and back. After begin or begin_next, buffer
// keeps bytes that arrive early and tick waits until the guests' unsent bytes are gone or the
// checks run out; make_round then moves the present guests' streams into RoundLinks and publishes
// the round. While it runs, pump moves bytes between links and connections, and give_back returns
// the streams to the Host. The published description holds raw pointers to links owned by links_,
// so the round must be cleared before them.
void RoundLink::mark_lost() {
  if (loss_reported_) return;
  loss_reported_ = true;
  link_.fail(network::socket_error::connection_reset);
}

// The stream leaves the link here, so the outgoing bytes have to be taken and sent first.
protocol::session::FramedStream RoundLink::release(network::Connection& connection) {
  const utils::Bytes outgoing = link_.take_outgoing();
  if (!outgoing.empty()) connection.send(outgoing);
  return link_.take_stream();
}

bool pump_link(RoundLink& link, network::Connection& connection, network::ConnectionState state) {
  const utils::Bytes received = connection.take_received();
  // Received bytes are fed before the end is looked at, so what came just before a loss still
  // reaches the link.
  if (!received.empty()) link.link().feed(received);
  if (network::ended(state)) {
    if (link.loss_reported()) return false;
    link.mark_lost();
    return true;
  }
  // The count is capped at the int32 maximum: 3,000,000,000 unsent bytes are passed on as
  // 2,147,483,647.
  link.link().set_unsent(std::min<std::uint64_t>(connection.unsent(), std::numeric_limits<std::int32_t>::max()));
  const utils::Bytes outgoing = link.link().take_outgoing();
  if (!outgoing.empty()) {
    connection.send(outgoing);
    connection.poll();
  }
  return false;
}

RoundDescription fresh_round_description() {
  RoundDescription round;
  round.scheme_extras = {1, 0};
  round.rules_time = 1;
  round.rules_flag = 0;
  round.option_bytes = {0, 1, 0, 0};
  return round;
}

RoundDescription describe_hosted_round(const protocol::lobby::Host& host, std::string_view own_name,
                                       std::uint32_t start_value, bool listed) {
  RoundDescription round = fresh_round_description();
  round.players = host.players();
  for (const protocol::lobby::PlaceTeam& place : host.teams()) {
    if (place.place < round.teams.size()) round.teams[place.place] = place.team;
  }
  round.local_player = 0;
  round.scheme_text.assign(reinterpret_cast<const std::byte*>(own_name.data()),
                           reinterpret_cast<const std::byte*>(own_name.data()) + own_name.size());
  const protocol::lobby::LobbySettings& settings = host.settings();
  round.scheme = settings.scheme_block;
  // Only the low byte is kept and read as signed: 255 becomes -1, 256 becomes 0.
  round.builtin_scheme = static_cast<std::int8_t>(static_cast<std::uint8_t>(settings.scheme_number & 0xFF));
  if (settings.map.kind != 0) {
    round.map_name = protocol::lobby::name_text(settings.map.name);
    round.cavern_mark = settings.map.name[protocol::lobby::kNameFieldBytes - 1] != std::byte{0} ? 1 : 0;
  } else {
    round.map_file = settings.map.data;
  }
  round.map_seed = static_cast<std::int32_t>(start_value);
  round.logic_version = host.round_version();
  round.option_a = listed ? 1 : 0;
  return round;
}

void RoundLinks::clear_buffers() {
  checks_ = 0;
  timer_started_ = false;
  for (utils::Bytes& buffer : buffers_) buffer.clear();
}

void RoundLinks::begin(std::uint32_t start_value) {
  start_value_ = start_value;
  next_round_ = 0;
  rounds_played_ = 0;
  clear_buffers();
}

// Starts from the value give_back stored, so give_back has to run before this.
void RoundLinks::begin_next(std::uint32_t rounds_played) {
  start_value_ = next_start_value_;
  next_round_ = 1;
  rounds_played_ = rounds_played;
  clear_buffers();
}

void RoundLinks::buffer(std::size_t slot, utils::ByteView bytes) {
  if (slot < buffers_.size()) buffers_[slot].insert(buffers_[slot].end(), bytes.begin(), bytes.end());
}

void RoundLinks::tick(protocol::lobby::Host& host, const GuestConnections& connections, bool listed, std::int64_t now) {
  if (round_) return;
  if (!timer_started_) {
    next_check_ = now + kCheckIntervalMs;
    timer_started_ = true;
  }
  if (now < next_check_) return;
  ++checks_;
  next_check_ = now + kCheckIntervalMs;
  // Slots without a connection count as flushed, so they can't hold the round up.
  const bool flushed = std::all_of(connections.begin(), connections.end(), [](const auto& connection) {
    return !connection || connection->unsent() == 0;
  });
  // With 600 checks at least 100 ms apart, a guest that never takes its bytes delays the round by
  // about 60 s, not forever.
  if (flushed || checks_ >= kMaxChecks) make_round(host, connections, listed);
}

void RoundLinks::make_round(protocol::lobby::Host& host, const GuestConnections& connections, bool listed) {
  std::vector<protocol::session::Link*> links;
  // Going by player first puts the links in player order, whatever slots the guests hold; player 0
  // is the host itself and gets no link.
  for (std::size_t player = 1; player < protocol::lobby::kLobbyPlayers; ++player) {
    if (!host.players()[player].present()) continue;
    for (std::size_t slot = 0; slot < protocol::lobby::kGuestSlots; ++slot) {
      if (host.slot(slot).player != static_cast<std::int32_t>(player)) continue;
      auto link = std::make_unique<RoundLink>(host.take_stream(slot));
      // Early bytes go in before pump can add newer ones, which keeps the stream in order.
      link->link().feed(buffers_[slot]);
      if (!connections[slot]) link->mark_lost();
      links.push_back(&link->link());
      // The pointer taken above stays valid when links_ grows, because the RoundLink itself sits
      // on the heap.
      links_.push_back({slot, std::move(link)});
    }
  }
  for (utils::Bytes& buffer : buffers_) buffer.clear();
  const std::string own_name = host.players()[0].name();
  OnlineRound round{describe_hosted_round(host, own_name, start_value_, listed), next_round_, rounds_played_};
  round.description.links = std::move(links);
  round.description.round_index = static_cast<std::int32_t>(rounds_played_);
  round_ = std::move(round);
}

std::vector<std::size_t> RoundLinks::pump(GuestConnections& connections) {
  std::vector<std::size_t> ended_slots;
  for (Owned& owned : links_) {
    auto& connection = connections[owned.slot];
    if (!connection) continue;
    const network::ConnectionState state = connection->poll();
    if (pump_link(*owned.link, *connection, state)) ended_slots.push_back(owned.slot);
  }
  return ended_slots;
}

void RoundLinks::give_back(protocol::lobby::Host& host, GuestConnections& connections, std::uint32_t next_start_value) {
  round_.reset();
  for (Owned& owned : links_) {
    auto& connection = connections[owned.slot];
    // A guest whose connection is gone gets no stream back; its link is destroyed with the rest
    // below.
    if (!connection) continue;
    host.give_back_stream(owned.slot, owned.link->release(*connection));
  }
  links_.clear();
  next_start_value_ = next_start_value;
}

void RoundLinks::reset() {
  round_.reset();
  links_.clear();
  clear_buffers();
}

}  // namespace pvr::wormnet
