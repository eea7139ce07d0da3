/// @file round_links.h The hand-over of a hosted game's guest streams from
/// the lobby to a round's session and back: the links of the round, the
/// bytes that come between, and the round's description. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match_engine/recordings/online_setup.h"
#include "network/connection.h"
#include "protocol/lobby/host.h"
#include "protocol/session/frame.h"
#include "protocol/session/link.h"

namespace pvr::wormnet {

/// What the application makes a round's match from.
using RoundDescription = match_engine::LobbyRound;

/// A round offered to the application: its description, whose links point
/// into the runtime's round links, one per other machine in player order.
struct OnlineRound {
  RoundDescription description;
  std::uint8_t next_round = 0;
  std::uint32_t rounds_played = 0;
};

/// A guest's stream while a round runs.
class RoundLink {
 public:
  explicit RoundLink(protocol::session::FramedStream stream) : link_(std::move(stream)) {}

  /// Records the connection's loss once.
  void mark_lost();
  /// Sends what the link still holds, then hands its stream back.
  protocol::session::FramedStream release(network::Connection& connection);

  protocol::session::StreamLink& link() { return link_; }
  bool loss_reported() const { return loss_reported_; }
  void set_loss_reported() { loss_reported_ = true; }

 private:
  protocol::session::StreamLink link_;
  bool loss_reported_ = false;
};

/// Moves bytes between a link and its connection; true exactly once, when
/// the connection has ended.
bool pump_link(RoundLink& link, network::Connection& connection, network::ConnectionState state);

/// A description with nothing filled but its fixed fields, which the
/// online runtime never changes.
RoundDescription fresh_round_description();

/// The round a Host starts, as the hosting machine sees it.
RoundDescription describe_hosted_round(const protocol::lobby::Host& host, std::string_view own_name,
                                       std::uint32_t start_value, bool listed);

using GuestConnections = std::array<std::optional<network::Connection>, protocol::lobby::kGuestSlots>;

class RoundLinks {
 public:
  /// Checks of the guests' unsent bytes before the links are made anyway.
  static constexpr std::int32_t kMaxChecks = 600;
  static constexpr std::int64_t kCheckIntervalMs = 100;

  void begin(std::uint32_t start_value);
  void begin_next(std::uint32_t rounds_played);
  void buffer(std::size_t slot, utils::ByteView bytes);
  void tick(protocol::lobby::Host& host, const GuestConnections& connections, bool listed, std::int64_t now);
  /// The slots whose connection ended during this pump.
  std::vector<std::size_t> pump(GuestConnections& connections);
  void give_back(protocol::lobby::Host& host, GuestConnections& connections, std::uint32_t next_start_value);
  void reset();

  const std::optional<OnlineRound>& round() const { return round_; }
  std::uint32_t next_start_value() const { return next_start_value_; }
  std::int32_t checks() const { return checks_; }

 private:
  struct Owned {
    std::size_t slot = 0;
    std::unique_ptr<RoundLink> link;
  };
  void clear_buffers();
  void make_round(protocol::lobby::Host& host, const GuestConnections& connections, bool listed);

  std::uint32_t start_value_ = 0;
  std::uint32_t next_start_value_ = 0;
  std::uint8_t next_round_ = 0;
  std::uint32_t rounds_played_ = 0;
  std::int32_t checks_ = 0;
  std::int64_t next_check_ = 0;
  bool timer_started_ = false;
  std::array<utils::Bytes, protocol::lobby::kGuestSlots> buffers_;
  std::vector<Owned> links_;
  std::optional<OnlineRound> round_;
};

}  // namespace pvr::wormnet
