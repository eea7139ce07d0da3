/// @file host_sockets.cpp The hosted game's listening socket, local-network
/// responder, WormNAT2 relay and WormNET listing.
#include "wormnet/host_sockets.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <utility>

#include "wormnet/game_text.h"
#include "wormnet/http.h"
#include "wormnet/irc_lines.h"

namespace pvr::wormnet {

namespace {

// Opens what a hosted game needs to be found and joined, and steps it from pump through an opening
// state. The listening socket comes first, then the LAN responder, then either the relay followed
// by the listing, the listing alone, or nothing more. The game becomes open once WormNET has given
// an id, or at once without a listing. Guests come out of accept, from the listening socket or
// from the relay. start and close release sockets but keep the announcer, so pump must go on being
// called until its last request is out.
constexpr std::uint32_t kLoopbackAddress = 0x7F000001;

}  // namespace

// Gives a flat list of pairs, address then mask, in host byte order; is_local_sender relies on
// that layout. When the system call fails the list is empty, and only loopback and private senders
// count as local.
std::vector<std::uint32_t> own_networks() {
  std::vector<std::uint32_t> networks;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return networks;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may have no address or no mask, and the casts below hold for IPv4 entries only.
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
    networks.push_back(ntohl(address->sin_addr.s_addr));
    networks.push_back(ntohl(mask->sin_addr.s_addr));
  }
  freeifaddrs(list);
  return networks;
}

bool is_local_sender(std::uint32_t address, const std::vector<std::uint32_t>& own_networks) {
  if ((address >> 24) == 127 || network::is_private_address(address)) return true;
  for (std::size_t i = 0; i + 1 < own_networks.size(); i += 2) {
    const std::uint32_t mask = own_networks[i + 1];
    if (mask != 0 && (address & mask) == (own_networks[i] & mask)) return true;
  }
  return false;
}

// The local network's responder.

std::optional<LanResponder> LanResponder::open(const LanAnswerConfig& config) {
  auto socket = network::open_datagram(config.bind);
  if (!socket) return std::nullopt;
  // Only the low byte of the flag counts, so 0x100 means no broadcast; broadcast() tests it the
  // same way.
  if ((config.broadcast_flag & 0xFF) != 0 && !socket->allow_broadcast()) return std::nullopt;
  LanResponder responder;
  responder.socket_ = std::move(*socket);
  responder.config_ = config;
  // Read once here: networks the machine joins later aren't recognised until a responder is opened
  // again.
  responder.own_networks_ = own_networks();
  return responder;
}

// A true result also records the sender, so ask only when an answer will follow. Entries are
// appended in time order, which lets the old ones be dropped from the front. A refused query isn't
// recorded and so doesn't lengthen the sender's wait.
bool LanResponder::may_answer(network::Endpoint sender, std::int64_t now) {
  if (!is_local_sender(sender.address, own_networks_)) return false;
  while (!senders_.empty() && now - senders_.front().at >= kAnswerIntervalMs) senders_.pop_front();
  // A sender is its address: another port of the same address is the same
  // sender, so that a flood from many ports gets one answer.
  if (senders_.size() >= kMaxAnswersPerSecond) return false;
  for (const Answered& answered : senders_) {
    if (answered.address == sender.address) return false;
  }
  senders_.push_back({sender.address, now});
  return true;
}

void LanResponder::answer(const protocol::lan::Game& game, std::int64_t now) {
  std::uint32_t reads = kReadsPerPump;
  std::optional<utils::Bytes> announcement;
  while (reads > 0) {
    // receive_from lowers reads by what it used up, so the difference shows how many datagrams
    // this call cost.
    const std::uint32_t before = reads;
    auto datagram = socket_.receive_from(reads);
    if (!datagram) {
      // Reads spent without a datagram were over-long ones skipped.
      overlong_ += before - reads;
      // No datagram and no read spent means nothing is waiting.
      if (reads == before) break;
      continue;
    }
    // One read was the datagram itself: going from 10 to 7 means 2 over-long ones were skipped
    // before it.
    overlong_ += before - reads - 1;
    // Queries are read and dropped while the game isn't open, so old ones don't wait to be
    // answered later. Testing for a query before may_answer keeps other datagrams from using up an
    // answer.
    if (!game.open || !protocol::lan::is_game_query(datagram->bytes)) continue;
    if (!may_answer(datagram->sender, now)) continue;
    // Made at the first query that gets an answer and reused for the rest of this call.
    if (!announcement) announcement = protocol::lan::make_lan_announcement(game);
    if (socket_.send_to(datagram->sender, *announcement)) ++answered_;
  }
}

void LanResponder::broadcast(const protocol::lan::Game& game) {
  if ((config_.broadcast_flag & 0xFF) == 0) return;
  socket_.send_to(config_.broadcast, protocol::lan::make_lan_announcement(game));
}

// The WormNAT2 relay.

NatRelay::NatRelay(std::string host, std::uint16_t port, std::int64_t now)
    : host_(std::move(host)), deadline_(now + kPortWaitMs) {
  control_connection_.emplace(host_, port);
}

void NatRelay::enter(NatRelayState state) {
  state_ = state;
  // Relies on the enum's order: unreachable and the states after it are final and drop the control
  // connection, while waiting and ready keep it.
  if (state >= NatRelayState::unreachable) control_connection_.reset();
}

void NatRelay::poll_control(std::int64_t now) {
  if (!control_connection_) return;
  const network::ConnectionState polled = control_connection_->poll();
  const utils::Bytes received = control_connection_->take_received();
  // What was received is read before the connection's end is judged, so a port that arrives
  // together with the close still counts. The relay then passes through ready to lost in one call.
  control_.read_nat_words(received);
  if (state_ == NatRelayState::waiting) {
    if (control_.state() == NatState::ready) {
      enter(NatRelayState::ready);
    } else if (control_.state() == NatState::refused) {
      enter(NatRelayState::refused);
    } else if (network::ended(polled)) {
      enter(NatRelayState::unreachable);
    } else if (now >= deadline_) {
      // The deadline covers only the wait for a port; a ready relay has no time limit.
      enter(NatRelayState::timed_out);
    }
  }
  if (state_ == NatRelayState::ready && control_connection_ && network::ended(control_connection_->state())) {
    enter(NatRelayState::lost);
  }
}

void NatRelay::pump(std::int64_t now, bool accepting) {
  poll_control(now);
  if (!accepting) pending_.clear();
  // The ports are taken out even when they aren't used, so guests announced while not accepting,
  // or beyond kMaxPending, are dropped instead of dialled later.
  while (const auto port = control_.next_connection()) {
    if (accepting && pending_.size() < kMaxPending) pending_.push_back({network::Connection(host_, *port), now + kOpenWaitMs});
  }
  std::erase_if(pending_, [&](Pending& pending) {
    network::ConnectionState state = pending.connection.state();
    // A connection that is already open isn't polled here and has no deadline any more; it waits
    // for take_open.
    if (state != network::ConnectionState::open) state = pending.connection.poll();
    if (network::ended(state)) return true;
    return state != network::ConnectionState::open && now >= pending.deadline;
  });
}

std::optional<network::Connection> NatRelay::take_open() {
  // New connections are added at the back, so the one dialled first among the open ones is handed
  // out first.
  const auto found = std::find_if(pending_.begin(), pending_.end(), [](const Pending& pending) {
    return pending.connection.state() == network::ConnectionState::open;
  });
  if (found == pending_.end()) return std::nullopt;
  network::Connection connection = std::move(found->connection);
  pending_.erase(found);
  return connection;
}

// The hosted game's sockets.

HostSockets::HostSockets(const HostingOptions& options, Unopened)
    : nick_(clean_nick(options.player_name)),
      game_name_(to_game_text(options.game_name)),
      has_password_(options.has_password),
      listing_(options.listing) {}

HostSockets::HostSockets(const HostingOptions& options, std::int64_t now) : HostSockets(options, Unopened{}) {
  open_sockets(options, now);
}

// Builds a host that has failed from the start: no socket is opened, so there is nothing to shut
// down.
HostSockets HostSockets::failed(const HostingOptions& options, OpeningFailure reason) {
  HostSockets sockets(options, Unopened{});
  sockets.state_ = OpeningState::failed;
  sockets.reason_ = reason;
  return sockets;
}

void HostSockets::open_sockets(const HostingOptions& options, std::int64_t now) {
  auto listening = network::open_listening(options.game_endpoint);
  if (!listening) {
    fail(OpeningFailure::port_taken);
    return;
  }
  listening_ = std::move(*listening);
  const auto local = listening_->local_endpoint();
  // The bound port is asked for because a configured port of 0 lets the system pick one, and both
  // the LAN announcement and a direct listing must name the real port.
  port_ = local ? local->port : options.game_endpoint.port;
  if (options.lan) {
    responder_ = LanResponder::open(*options.lan);
    if (!responder_) {
      fail(OpeningFailure::lan_taken);
      return;
    }
  }
  if (listing_) {
    if (listing_->proxy) {
      // The listing has to wait here, since it names the proxy's public port, which isn't known
      // yet; pump starts it later.
      state_ = OpeningState::reaching_proxy;
      relay_ = std::make_unique<NatRelay>(listing_->proxy->host, listing_->proxy->port, now);
    } else {
      // An empty own_address is filled in by the announcer with the local address its login went
      // out from.
      start_listing(listing_->own_address, port_, now);
    }
    return;
  }
  become_open();
}

protocol::lan::Game HostSockets::lan_game() const {
  // The game counts as open in the open state alone, so the same call describes a closed game
  // before opening and after start.
  return {game_name_, nick_, has_password_ != 0, state_ == OpeningState::open, port_};
}

void HostSockets::start_listing(std::string address, std::int32_t port, std::int64_t now) {
  GameListing listing;
  listing.name = game_name_;
  listing.host_address = std::move(address);
  listing.port = port;
  listing.nick = nick_;
  listing.password = has_password_ != 0;
  listing.channel = listing_->room;
  listing.location = location_number(0);
  listing.country = 0;
  announcer_ = std::make_unique<GameAnnouncer>(
      WormnetServer{listing_->server_host, listing_->server_port, Edition::steam}, std::move(listing), now);
  state_ = OpeningState::listing;
}

void HostSockets::become_open() {
  // Set before the broadcast, because lan_game reads state_ to say whether the game is open.
  state_ = OpeningState::open;
  if (responder_) responder_->broadcast(lan_game());
}

void HostSockets::fail(OpeningFailure reason) {
  state_ = OpeningState::failed;
  reason_ = reason;
  shut_down();
}

void HostSockets::shut_down() {
  listening_.reset();
  responder_.reset();
  relay_.reset();
  // The announcer isn't destroyed: fail may queue a request, or wait for a Create's id, and later
  // pumps have to send it.
  if (announcer_) announcer_->fail();
}

void HostSockets::pump(std::int64_t now) {
  // Comes before the early return so that a failed or closed host can still take its game off the
  // list.
  if (announcer_) announcer_->pump(now);
  if (state_ == OpeningState::failed || state_ == OpeningState::closed) return;
  if (relay_ && listing_ && listing_->proxy) {
    relay_->pump(now, state_ == OpeningState::open);
    const NatRelayState relay = relay_->state();
    // Losing the relay fails the host only while it is opening. Once open the game stays up, and
    // proxy_left reports the loss.
    if ((state_ == OpeningState::reaching_proxy || state_ == OpeningState::listing) &&
        relay >= NatRelayState::unreachable) {
      fail(relay == NatRelayState::refused     ? OpeningFailure::proxy_no_port
           : relay == NatRelayState::timed_out ? OpeningFailure::proxy_timeout
                                               : OpeningFailure::proxy_unreachable);
      return;
    }
    if (state_ == OpeningState::reaching_proxy && relay_->control().public_port()) {
      // The address is made from the proxy's host and public port, not from this machine's own
      // port. start_listing changes the state, so this happens once.
      start_listing(host_port_text(listing_->proxy->host, *relay_->control().public_port()), 17011, now);
    }
  }
  if (state_ == OpeningState::listing && announcer_) {
    if (announcer_->state() == AnnouncerState::listed) {
      become_open();
    } else if (announcer_->state() == AnnouncerState::ended) {
      // An announcer that ended on its own leaves its reason here; the text and status are kept
      // for the owner along with the failure.
      failure_text_ = utf8_text(announcer_->error_text());
      failure_status_ = announcer_->refused_status();
      const AnnounceReason reason = announcer_->reason();
      fail(reason == AnnounceReason::login_failed        ? OpeningFailure::wormnet_unreachable
           : reason == AnnounceReason::no_usable_address ? OpeningFailure::no_address
           : reason == AnnounceReason::no_game_id        ? OpeningFailure::wormnet_timeout
                                                         : OpeningFailure::wormnet_refused);
      return;
    }
  }
  if (responder_) responder_->answer(lan_game(), now);
}

std::optional<JoiningConnection> HostSockets::accept() {
  if (state_ != OpeningState::open) return std::nullopt;
  if (listening_) {
    if (auto connection = listening_->accept()) {
      const auto peer = connection->peer_endpoint();
      // An unknown peer address is given as 0.
      return JoiningConnection{std::move(*connection), peer ? peer->address : 0};
    }
  }
  if (relay_) {
    // The far end of a relayed connection is the proxy, not the guest, so these guests are given
    // the loopback address.
    if (auto connection = relay_->take_open()) return JoiningConnection{std::move(*connection), kLoopbackAddress};
  }
  return std::nullopt;
}

void HostSockets::start() {
  if (state_ != OpeningState::open) return;
  // Set before the broadcast, which therefore announces the game as closed; a LanFinder that reads
  // it removes the game at once.
  state_ = OpeningState::started;
  listening_.reset();
  if (responder_) responder_->broadcast(lan_game());
  // Only queues the Close; later pumps send it. A close() of the host after this sends no Failed,
  // as the announcer has already ended.
  if (announcer_) announcer_->close();
}

void HostSockets::close() {
  state_ = OpeningState::closed;
  shut_down();
}

// The view points into the announcer's string, so it must not outlive this object. A game without
// a listing answers to a fixed word instead.
std::string_view HostSockets::game_id() const {
  if (state_ != OpeningState::open && state_ != OpeningState::started) return {};
  if (!announcer_) return "extern";
  return announcer_->game_id();
}

std::string_view HostSockets::listed_address() const {
  if (!announcer_ || (listing_ && listing_->proxy)) return {};
  return announcer_->listing().host_address;
}

bool HostSockets::proxy_left() const { return relay_ && relay_->state() == NatRelayState::lost; }

// Also true during the login and the Create, so it speaks of closing only after start, close or a
// failure. Destroying the host while it is true can leave the game on the list.
bool HostSockets::closing() const { return announcer_ && announcer_->busy(); }

std::optional<network::Endpoint> HostSockets::lan_endpoint() const {
  return responder_ ? responder_->local_endpoint() : std::nullopt;
}

}  // namespace pvr::wormnet
