/// @file waiting_connections.h Accepted connections waiting for a place that
/// isn't free yet, kept within a count, a share per address, a size and a
/// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "network/connection.h"
#include "utils/bytes.h"

namespace pvr::network {

/// Each connection is polled once a turn and what it sends is kept; the
/// owner's test tells when those bytes make it ready (a whole request, say).
/// The owner offers places to the ready ones first, then to the others, each
/// in the order they came, so a connection that came later never goes before
/// one that came earlier and is as ready.
///
/// A connection goes when it ends, when it has sent more than kMostBytes, or
/// when it has waited kUnreadyWaitMs without being ready or kReadyWaitMs in
/// all. A new one finds room in a full list by the oldest that isn't ready
/// going; when every one is ready, or when its own address already has
/// kMostPerAddress waiting, the new one is closed at once. Addresses of
/// 127.0.0.0/8 count each connection alone: the guests of a relay all come
/// from there. Strangers can so hold neither memory nor descriptors past
/// these bounds, and one address can't fill the list. Main thread only.
class WaitingConnections {
 public:
  /// Enough that a crowd of strangers fills the list only long after a
  /// guest could have had a place; each costs one descriptor and kMostBytes.
  static constexpr std::size_t kMost = 64;
  static constexpr std::size_t kMostPerAddress = 2;
  static constexpr std::size_t kMostBytes = 4096;
  static constexpr std::int64_t kUnreadyWaitMs = 10'000;
  static constexpr std::int64_t kReadyWaitMs = 44'000;

  /// Whether the bytes a connection has sent make it ready.
  using ReadyTest = std::function<bool(utils::ByteView)>;

  struct Waiting {
    Connection connection;
    /// Host byte order.
    std::uint32_t address = 0;
    /// Everything it sent, in order.
    utils::Bytes received;
    /// When it came.
    std::int64_t since = 0;
    /// Once ready it stays so.
    bool ready = false;
  };

  explicit WaitingConnections(ReadyTest ready) : ready_(std::move(ready)) {}

  /// Takes a connection to wait, polled once at once so that bytes already
  /// come count; false when it was closed instead (its address has its
  /// share, or the list is full of ready ones) or ended on that poll.
  bool add(Connection connection, std::uint32_t address, std::int64_t now);
  /// Polls each once and keeps what it sent; drops those that ended, sent
  /// too much or waited too long.
  void poll(std::int64_t now);
  /// Offers each connection to `place`, the ready ones first, each group in
  /// the order they came. One for which `place` answers true leaves the
  /// list: `place` has moved its connection out, or lets it be closed.
  void offer(const std::function<bool(Waiting&)>& place);
  void clear() { waiting_.clear(); }

  std::size_t size() const { return waiting_.size(); }
  bool empty() const { return waiting_.empty(); }
  std::size_t ready_count() const;
  /// The bytes the kept connections hold: what they sent and what their
  /// buffers keep.
  std::uint64_t held_bytes() const;

 private:
  /// Takes what came; false when the connection is to go.
  bool read(Waiting& waiting, std::int64_t now);
  std::size_t from_address(std::uint32_t address) const;

  ReadyTest ready_;
  std::deque<Waiting> waiting_;
};

}  // namespace pvr::network
