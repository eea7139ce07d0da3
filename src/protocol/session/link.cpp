/// @file link.cpp The stream link.
#include "protocol/session/link.h"

#include <algorithm>

namespace pvr::protocol::session {

namespace {
// Caps both the stored owner count and the sum pending() reports; the value is the largest a
// signed 32-bit number holds.
constexpr std::uint64_t kMaxCount = 0x7FFFFFFF;
}

std::uint32_t StreamLink::pending() const {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxCount, outgoing_.size() + std::uint64_t{owner_unsent_}));
}

// Summed in 64 bits, and a total of exactly kMaxPending still fits. With 0 bytes it asks whether
// the link is already over the limit.
bool StreamLink::has_room(std::uint64_t bytes) const {
  return outgoing_.size() + std::uint64_t{owner_unsent_} + bytes <= kMaxPending;
}

// Moves the stream's answers into outgoing_ in order. The first one that doesn't fit records the
// error and is dropped with those after it; answers queued earlier stay.
void StreamLink::collect_answers() {
  for (const auto& answer : stream_.take_answers()) {
    if (error_ != 0) return;
    if (!has_room(answer.size())) {
      fail(link_error::no_buffer_room);
      return;
    }
    outgoing_.insert(outgoing_.end(), answer.begin(), answer.end());
  }
}

std::expected<utils::Bytes, std::int32_t> StreamLink::receive(std::size_t maximum) {
  if (closed_) return std::unexpected(link_error::closed);
  auto frame = stream_.read_frame(maximum);
  // Runs before the result is chosen, so an error recorded here is returned by this same call when
  // there was no frame.
  collect_answers();
  if (frame) return std::move(*frame);
  return std::unexpected(error_ != 0 ? error_ : link_error::nothing_to_read);
}

std::expected<void, std::int32_t> StreamLink::send(utils::ByteView payload) {
  if (closed_) return std::unexpected(link_error::closed);
  // Unlike receive, a recorded error refuses at once.
  if (error_ != 0) return std::unexpected(error_);
  // A longer payload would wrap the frame's length and garble the stream.
  if (payload.size() > kMaxFramePayload) return std::unexpected(link_error::message_too_long);
  if (!has_room(payload.size() + kFrameHeaderBytes)) {
    fail(link_error::no_buffer_room);
    return std::unexpected(error_);
  }
  const auto frame = make_frame(static_cast<std::uint8_t>(stream_.kind()), payload);
  outgoing_.insert(outgoing_.end(), frame.begin(), frame.end());
  return {};
}

std::int32_t StreamLink::close(std::int32_t code) {
  // Bytes already in outgoing_ stay and can still be taken.
  closed_ = true;
  close_code_ = code;
  return 0;
}

void StreamLink::feed(utils::ByteView bytes) {
  if (!closed_ && !stream_.append(bytes)) fail(link_error::no_buffer_room);
}

void StreamLink::fail(std::int32_t error) {
  if (error_ == 0) error_ = error;
}

void StreamLink::set_unsent(std::uint64_t unsent) {
  // Cut before narrowing: 2^32 unsent bytes would otherwise become 0.
  owner_unsent_ = static_cast<std::uint32_t>(std::min(unsent, kMaxCount));
  if (!has_room(0)) fail(link_error::no_buffer_room);
}

utils::Bytes StreamLink::take_outgoing() {
  collect_answers();
  utils::Bytes taken = std::move(outgoing_);
  // A moved-from container has no promised content, so it is emptied explicitly.
  outgoing_.clear();
  return taken;
}

FramedStream StreamLink::take_stream() {
  // Must precede the move, or the answers would leave with the stream. The link's error and closed
  // state stay as they were.
  collect_answers();
  FramedStream taken = std::move(stream_);
  stream_ = FramedStream();
  return taken;
}

}  // namespace pvr::protocol::session
