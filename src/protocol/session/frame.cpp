/// @file frame.cpp Cutting frames from one stream.
#include "protocol/session/frame.h"

#include <algorithm>

namespace pvr::protocol::session {

// Builds frames and cuts a received byte stream back into them. append fills the buffer, and
// read_frame takes payloads out through next_frame_length, which removes frames of other kinds on
// the way. Those may leave a kept lobby frame or a queued answer; the answers go out only if the
// owner collects them with take_answers.
std::optional<FrameHeader> read_frame_header(utils::ByteView bytes) {
  if (bytes.size() < kFrameHeaderBytes) return std::nullopt;
  return FrameHeader{std::to_integer<std::uint8_t>(bytes[0]), utils::get_u16(bytes, 2)};
}

utils::Bytes make_frame(std::uint8_t kind, utils::ByteView payload) {
  utils::ByteWriter out;
  // The length must fit 16 bits: a payload of 65'531 bytes gives 65'535, and one more would wrap
  // to 0.
  out.u8(kind).u8(0).u16(static_cast<std::uint16_t>(payload.size() + kFrameHeaderBytes)).bytes(payload);
  return out.take();
}

utils::Bytes empty_frame(std::uint8_t kind) { return make_frame(kind, {}); }

// All or nothing: with 262'000 bytes held, 140 more fit and 141 are refused. The subtraction can't
// wrap, since the buffer never grows past the bound.
bool FramedStream::append(utils::ByteView bytes) {
  // Once bytes are missing, what follows would be cut at the wrong places.
  if (overrun_ || bytes.size() > kMaxBuffered - buffer_.size()) {
    overrun_ = true;
    return false;
  }
  buffer_.append(bytes);
  return true;
}

// Kinds 4 and 5 get no answer, so answers can't bounce between two peers.
void FramedStream::is_own_frame(utils::ByteView frame) {
  const auto kind = std::to_integer<std::uint8_t>(frame[0]);
  if (kind == static_cast<std::uint8_t>(FrameKind::probe)) {
    answers_.push_back(empty_frame(static_cast<std::uint8_t>(FrameKind::probe_answer)));
  } else if (kind == static_cast<std::uint8_t>(FrameKind::lobby) && kind_ == 2) {
    if (kept_.size() == kMaxKeptFrames) kept_.pop_front();
    // Copied because the caller removes these bytes next. The header stays, so read_frame can
    // check the total length.
    kept_.emplace_back(frame.begin(), frame.end());
    answers_.push_back(empty_frame(static_cast<std::uint8_t>(FrameKind::other_kind)));
  } else if (kind == static_cast<std::uint8_t>(FrameKind::session) && kind_ == 1) {
    answers_.push_back(empty_frame(static_cast<std::uint8_t>(FrameKind::other_kind)));
  }
}

std::optional<std::size_t> FramedStream::next_frame_length() {
  for (;;) {
    const utils::ByteView unread = buffer_.view();
    const auto header = read_frame_header(unread);
    if (!header) return std::nullopt;
    // A length that can't even cover the header loses the header's 4 bytes.
    if (header->length < kFrameHeaderBytes) {
      // Removing 4 bytes even for a length of 0 keeps the loop advancing.
      buffer_.take_front(kFrameHeaderBytes);
      continue;
    }
    if (unread.size() < header->length) return std::nullopt;
    if (header->kind == kind_) return header->length;
    is_own_frame(unread.first(header->length));
    buffer_.take_front(header->length);
  }
}

std::expected<utils::Bytes, FrameReadError> FramedStream::read_frame(std::size_t maximum) {
  if (kind_ == 1 && !kept_.empty()) {
    utils::Bytes frame = std::move(kept_.front());
    kept_.pop_front();
    // Already removed, so a frame that is too long can't block the next call.
    if (frame.size() > maximum) return std::unexpected(FrameReadError::too_long);
    frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(kFrameHeaderBytes));
    return frame;
  }
  const auto length = next_frame_length();
  if (!length) return std::unexpected(FrameReadError::none_yet);
  const auto frame = buffer_.view().first(*length);
  utils::Bytes payload;
  // The copy must precede take_front, which drops the viewed bytes.
  if (*length <= maximum) payload.assign(frame.begin() + kFrameHeaderBytes, frame.end());
  buffer_.take_front(*length);
  if (*length > maximum) return std::unexpected(FrameReadError::too_long);
  return payload;
}

std::vector<utils::Bytes> FramedStream::take_answers() {
  std::vector<utils::Bytes> taken = std::move(answers_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  answers_.clear();
  return taken;
}

}  // namespace pvr::protocol::session
