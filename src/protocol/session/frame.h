/// @file frame.h The frames every TCP stream between two machines of a game
/// carries, and the splitter that cuts one stream's bytes into them.
///
/// A frame is 4 header bytes and a payload:
///   0  u8      kind (FrameKind)
///   1  u8      0 (written as 0, ignored on reading)
///   2  u16 LE  total length, the 4 header bytes included
///   4  ...     payload
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <vector>

#include "utils/byte_queue.h"
#include "utils/bytes.h"

namespace pvr::protocol::session {

enum class FrameKind : std::uint8_t {
  lobby = 1,    ///< a lobby message
  session = 2,  ///< an in-game session packet
  probe = 3,    ///< asks for an empty frame of kind 4
  probe_answer = 4,
  other_kind = 5,  ///< answers a frame of the other of kinds 1 and 2
};

inline constexpr std::size_t kFrameHeaderBytes = 4;
/// The longest payload a frame's u16 length can carry.
inline constexpr std::size_t kMaxFramePayload = 0xFFFF - kFrameHeaderBytes;
/// The frame maximum of the lobby (total length, header included).
inline constexpr std::size_t kLobbyFrameMaximum = 65000;

struct FrameHeader {
  std::uint8_t kind = 0;
  /// Total length of the frame, header included.
  std::uint16_t length = 0;
};

/// Reads the header at the front of the bytes; none below 4 bytes.
std::optional<FrameHeader> read_frame_header(utils::ByteView bytes);

/// kind, 0, the total length, the payload. The payload holds at most
/// kMaxFramePayload bytes; callers never hand more.
utils::Bytes make_frame(std::uint8_t kind, utils::ByteView payload);
/// The 4-byte frame of a kind with no payload: kind, 0, 4, 0.
utils::Bytes empty_frame(std::uint8_t kind);

/// Why read_frame gave no payload.
enum class FrameReadError : std::uint8_t {
  none_yet = 0,  ///< no complete frame of the stream's kind is there yet
  too_long = 1,  ///< the next such frame was longer than the maximum and is dropped
};

/// Splits the byte stream of one connection into frames, delivering those of
/// its kind (1 or 2), answering probes and frames of the other kind, and
/// keeping lobby frames that arrive while it reads session frames. Appends
/// and reads cost what they carry, however much is buffered. Movable; main
/// thread only.
class FramedStream {
 public:
  /// The most lobby frames kept while reading kind 2; the oldest goes first.
  static constexpr std::size_t kMaxKeptFrames = 64;
  /// The most bytes buffered: four frames of the greatest length. A reader
  /// takes every frame at hand each turn, so an honest peer leaves at most
  /// one turn's reading and a partial frame; a peer that sends faster than
  /// it is read passes the bound.
  static constexpr std::size_t kMaxBuffered = 4 * (kMaxFramePayload + kFrameHeaderBytes);

  std::int32_t kind() const { return kind_; }
  /// Changes only which frames are delivered; buffered bytes and kept frames stay.
  void set_kind(std::int32_t kind) { kind_ = kind; }

  /// Appends received bytes. False, with nothing appended, when they would
  /// take the buffer past kMaxBuffered: the stream has then lost bytes and
  /// refuses every later append; its owner is to close the connection.
  bool append(utils::ByteView bytes);
  /// The payload of the next frame of the stream's kind whose total length
  /// is at most `maximum`: kept lobby frames first (when reading kind 1),
  /// then the buffer. Other frames met on the way are answered or kept.
  std::expected<utils::Bytes, FrameReadError> read_frame(std::size_t maximum);
  /// The answer frames queued so far, in order; the list is left empty.
  std::vector<utils::Bytes> take_answers();

  /// Bytes received and not yet cut.
  std::size_t buffered() const { return buffer_.size(); }
  /// The memory the buffer holds (it follows the bytes buffered).
  std::size_t buffer_held() const { return buffer_.held(); }
  /// An append was refused: bytes of the stream are missing.
  bool overrun() const { return overrun_; }
  std::size_t kept() const { return kept_.size(); }

 private:
  /// The total length of the next frame of the stream's kind when it is
  /// complete at the front of the buffer; frames of other kinds before it are
  /// handled and removed.
  std::optional<std::size_t> next_frame_length();
  /// Handles a complete frame of another kind at the front of the buffer.
  void is_own_frame(utils::ByteView frame);

  std::int32_t kind_ = 1;
  /// Frames are cut from its front.
  utils::ByteQueue buffer_;
  bool overrun_ = false;
  std::deque<utils::Bytes> kept_;
  std::vector<utils::Bytes> answers_;
};

}  // namespace pvr::protocol::session
