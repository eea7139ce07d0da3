/// @file link.h Framed links: what the in-game session talks over, and the
/// one link made of a framed stream whose bytes its owner moves.
#pragma once

#include <cstdint>
#include <expected>

#include "protocol/session/frame.h"
#include "utils/bytes.h"

namespace pvr::protocol::session {

/// Link errors are the socket error numbers of the outside game's platform.
namespace link_error {
inline constexpr std::int32_t nothing_to_read = 10035;
inline constexpr std::int32_t closed = 10038;
inline constexpr std::int32_t message_too_long = 10040;
inline constexpr std::int32_t connection_lost = 10054;
/// The peer sent more than the link buffers, or left more unread than it holds.
inline constexpr std::int32_t no_buffer_room = 10055;
}  // namespace link_error

/// A link that carries frames of one kind (1 lobby, 2 session). The order of
/// the operations is the order of the slots of the outside game's links.
class Link {
 public:
  virtual ~Link() = default;
  /// The link may still carry frames.
  virtual bool is_open() const = 0;
  /// Whether the link reports that peer as stalled.
  virtual bool stalled(std::uint64_t peer_slot) const = 0;
  /// Bytes accepted for sending that have not gone out yet.
  virtual std::uint32_t pending() const = 0;
  /// The payload of the next frame of the link's kind whose total length is
  /// at most `maximum`, or a link error.
  virtual std::expected<utils::Bytes, std::int32_t> receive(std::size_t maximum) = 0;
  /// Sends the payload as one frame of the link's kind.
  virtual std::expected<void, std::int32_t> send(utils::ByteView payload) = 0;
  /// 0 when closing went well, else a socket error number.
  virtual std::int32_t close(std::int32_t code) = 0;
  virtual void set_kind(std::int32_t kind) = 0;
};

/// A link over a FramedStream. It owns no socket: its owner feeds it the
/// bytes its connection received, takes the bytes to send, tells it how much
/// the connection has still to send, and records the loss of the
/// connection as link_error::connection_lost. A peer that sends more than
/// the stream buffers, or reads so little that more than kMaxPending bytes
/// wait for it, fails the link with link_error::no_buffer_room; the owner
/// then closes the connection.
class StreamLink final : public Link {
 public:
  /// The most bytes the link and its connection may hold unsent. The
  /// session stops sending while 3,031 bytes wait (74 % of 4096), and the
  /// engine holds every step above 70 %; only the host's relays of other
  /// guests' packets, of at most 1035 bytes each, go on past that, so an
  /// honest peer that still reads never comes near it.
  static constexpr std::uint64_t kMaxPending = std::uint64_t{1} << 20;

  explicit StreamLink(FramedStream stream) : stream_(std::move(stream)) {}

  bool is_open() const override { return error_ == 0 && !closed_; }
  bool stalled(std::uint64_t) const override { return false; }
  /// The link's own outgoing bytes plus the owner's unsent count.
  std::uint32_t pending() const override;
  /// Error closed once closed, even with frames buffered. Frames received
  /// before a recorded error are still delivered; the error shows once they
  /// are used up (nothing_to_read while none is recorded).
  std::expected<utils::Bytes, std::int32_t> receive(std::size_t maximum) override;
  /// Queues one frame; error closed once closed, else the recorded error,
  /// message_too_long for a payload no frame can carry, and no_buffer_room
  /// (recorded) when the frame would take the pending bytes past
  /// kMaxPending. A refused frame is not queued.
  std::expected<void, std::int32_t> send(utils::ByteView payload) override;
  /// Final: receive and send are refused with error closed from now on, and
  /// received bytes are ignored.
  std::int32_t close(std::int32_t code) override;
  void set_kind(std::int32_t kind) override { stream_.set_kind(kind); }

  /// Received bytes; ignored once closed. Bytes the stream has no room for
  /// record no_buffer_room.
  void feed(utils::ByteView bytes);
  /// Records a socket error unless one is recorded already (the first stays).
  /// From then on the stream's answers are dropped: nothing more goes out.
  void fail(std::int32_t error);
  /// The connection's bytes still to send, cut to 2,147,483,647; more than
  /// kMaxPending pending records no_buffer_room.
  void set_unsent(std::uint64_t unsent);
  /// Every byte to send (answers included); the link keeps none.
  utils::Bytes take_outgoing();
  /// Hands the stream back, with its kind, buffered bytes and kept frames
  /// (its answers move to the outgoing bytes first); the link gets a fresh
  /// stream of kind 1.
  FramedStream take_stream();

  std::int32_t error() const { return error_; }
  std::int32_t kind() const { return stream_.kind(); }
  /// The received bytes the stream holds, not yet cut into frames.
  std::size_t buffered() const { return stream_.buffered(); }
  /// The code given to close, kept for the owner.
  std::int32_t close_code() const { return close_code_; }

 private:
  void collect_answers();
  /// Whether `bytes` more keep the pending bytes within kMaxPending.
  bool has_room(std::uint64_t bytes) const;

  FramedStream stream_;
  utils::Bytes outgoing_;
  std::uint32_t owner_unsent_ = 0;
  std::int32_t error_ = 0;
  bool closed_ = false;
  std::int32_t close_code_ = 0;
};

}  // namespace pvr::protocol::session
