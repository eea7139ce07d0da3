/// @file closing_connections.h Connections asked to close that are still
/// sending their last bytes, kept within a count and a time.
#pragma once

#include <cstdint>
#include <deque>

#include "network/connection.h"

namespace pvr::network {

/// Each connection is polled once a turn and what it reads is dropped; it
/// goes when it ends, when its wait is over, or, the oldest first, when the
/// list is full. A peer that never reads nor stops sending can hold neither
/// memory nor descriptors. Main thread only.
class ClosingConnections {
 public:
  /// How long a peer has to take the last bytes, and how many are kept.
  static constexpr std::int64_t kWaitMs = 5'000;
  static constexpr std::size_t kMost = 16;

  /// Closes the connection gracefully and keeps it while it still sends.
  void add(Connection connection, std::int64_t now);
  /// Polls each once; drops the ended and those whose wait is over.
  void poll(std::int64_t now);
  void clear() { closing_.clear(); }

  std::size_t size() const { return closing_.size(); }
  bool empty() const { return closing_.empty(); }
  /// The bytes the kept connections hold, queued and received.
  std::uint64_t held_bytes() const;

 private:
  struct Closing {
    Connection connection;
    std::int64_t deadline = 0;
  };
  std::deque<Closing> closing_;
};

}  // namespace pvr::network
