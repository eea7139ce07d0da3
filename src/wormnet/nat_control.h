/// @file nat_control.h The WormNAT2 proxy's control stream: u16 LE words
/// with no framing, the first the game's public port on the proxy (0 and
/// 0xFFFF refuse), each later one a proxy port to open a data connection to
/// for one incoming player (0 is skipped).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::wormnet {

enum class NatState : std::uint8_t {
  waiting = 0,  ///< for the first word
  ready = 1,    ///< the public port is known
  refused = 2,  ///< the first word was 0 or 0xFFFF
};

/// Reads the control stream from the pieces its connection delivers, a word
/// possibly split between two pieces. Main thread only.
class NatControl {
 public:
  /// Proxy ports queued at most. The owner takes them every turn and keeps
  /// only a few data connections pending; a proxy that sends more words
  /// between two turns than any game has players has the extra ones
  /// dropped, so that its stream can't grow the queue without end.
  static constexpr std::size_t kMaxQueued = 64;

  /// Takes the next bytes of the stream; once refused, everything is ignored.
  /// A proxy port that finds the queue full is dropped.
  void read_nat_words(utils::ByteView bytes);
  /// Removes and gives the oldest queued proxy port.
  std::optional<std::uint16_t> next_connection();

  NatState state() const { return state_; }
  std::optional<std::uint16_t> public_port() const { return public_port_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  NatState state_ = NatState::waiting;
  std::uint8_t pending_byte_ = 0;
  bool has_pending_ = false;
  std::optional<std::uint16_t> public_port_;
  std::deque<std::uint16_t> queue_;
};

/// "{host}:{port}", the port in decimal.
std::string host_port_text(std::string_view host, std::uint16_t port);

}  // namespace pvr::wormnet
