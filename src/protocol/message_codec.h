/// @file message_codec.h The body of a `.WAgame` recording: input messages
/// in their stored layouts, decoded into a compact body read one fixed-size
/// record at a time, and encoded back from records. The in-game session uses
/// the same one-message codec with its own context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "sim/core/input_message.h"
#include "utils/bytes.h"

namespace pvr::protocol::wagame {

struct RecordingHeader;

/// Bytes of a message's payload: 258 little-endian u32 words.
inline constexpr std::size_t kPayloadBytes = 1032;
/// The largest n of a length-carrying message (kinds 103, 110, 111, 112).
inline constexpr std::uint32_t kMaxBlobBytes = 1024;
/// The most bytes one decoded body may hold. A frame message takes 3, so
/// this is days of play; a body asking for more is refused as too large
/// rather than exhausting memory.
inline constexpr std::size_t kMaxDecodedBodyBytes = std::size_t{256} << 20;

using Payload = std::array<std::byte, kPayloadBytes>;

/// One input message in its fixed-size form.
struct RecordedMessage {
  /// Offset of the kind byte in the body it was decoded from; 0 when built.
  std::uint64_t body_offset = 0;
  /// The input message's type; stored kinds 112 to 115 all become 112.
  std::uint8_t kind = 0;
  /// Every byte decoding doesn't write is 0.
  Payload payload{};
  /// One past the highest payload byte decoding wrote.
  std::uint32_t length = 0;
  friend bool operator==(const RecordedMessage&, const RecordedMessage&) = default;
};

/// Who sent the bytes and which rules and layouts apply.
struct MessageContext {
  /// -1, -2 or -3 for a recording (from its class); 0 or more for a session
  /// peer's slot (0 when sending).
  std::int32_t sender = -1;
  std::int32_t logic_version = 0;
  /// The recording's file version; the encoder always works as for 20.
  std::int32_t format_version = 20;
};

enum class DecodeError : std::uint8_t {
  cut_short = 0,      ///< the bytes end too early (or a text lacks its NUL)
  not_allowed = 1,    ///< the kind isn't allowed here, or a length above 1024
  text_too_long = 2,  ///< a text above 280 bytes from an old session peer
  too_large = 3,      ///< the decoded body would pass its bound
};

enum class EncodeError : std::uint8_t {
  not_allowed = 0,  ///< the kind isn't written in this context
  no_room = 1,      ///< the output span is too small
  unstorable = 2,   ///< a text without a NUL, or a length of 0 or above 1024
};

struct BodyDecodeError {
  DecodeError error = DecodeError::cut_short;
  /// Offset of the failing message's kind byte in the body.
  std::uint64_t offset = 0;
  friend bool operator==(const BodyDecodeError&, const BodyDecodeError&) = default;
};

struct BodyEncodeError {
  EncodeError error = EncodeError::not_allowed;
  /// Position of the failing message in the list.
  std::uint64_t index = 0;
  friend bool operator==(const BodyEncodeError&, const BodyEncodeError&) = default;
};

/// One decoded message (its body_offset 0) and the bytes it took, kind byte
/// included.
struct DecodedMessage {
  RecordedMessage message;
  std::size_t taken = 0;
};

/// One message of a decoded body, read in place: valid while the body lives.
struct MessageView {
  std::uint64_t body_offset = 0;
  std::uint8_t kind = 0;
  /// The payload's first length bytes; every byte after them is 0.
  pvr::utils::ByteView payload;

  std::uint32_t length() const { return static_cast<std::uint32_t>(payload.size()); }
  /// Word i of the payload (bytes 4i to 4i + 3, those past the length 0).
  std::uint32_t word(std::size_t index) const;
  /// The message in its fixed-size form.
  RecordedMessage record() const;
};

/// A decoded body, kept compact: each message as its kind, its length, the
/// bytes it took in the body and its payload's length bytes, one after
/// another in blocks of 64 KiB, with an index of every 32nd message. A frame
/// message takes 3 bytes. Reading in order costs a step per message;
/// reading message i reads at most 31 messages before it.
class RecordedBody {
 public:
  /// Messages in order, as views.
  class Iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = MessageView;
    using difference_type = std::ptrdiff_t;
    using reference = MessageView;

    Iterator() = default;
    MessageView operator*() const { return view_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    /// Iterators of one body compare by position.
    bool operator==(const Iterator& other) const { return number_ == other.number_; }

   private:
    friend class RecordedBody;
    Iterator(const RecordedBody& body, std::size_t number, std::uint32_t place, std::uint64_t body_offset);
    void read();

    const RecordedBody* body_ = nullptr;
    std::size_t number_ = 0;
    std::uint32_t next_place_ = 0;
    std::uint64_t next_offset_ = 0;
    MessageView view_;
  };

  RecordedBody() = default;
  RecordedBody(RecordedBody&&) noexcept = default;
  RecordedBody& operator=(RecordedBody&&) noexcept = default;
  /// A copy of every record, for a recording played again from its start.
  RecordedBody(const RecordedBody& other);
  RecordedBody& operator=(const RecordedBody& other);
  ~RecordedBody() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Message i (below size()), viewed.
  MessageView view(std::size_t index) const;
  /// Message i (below size()) in its fixed-size form.
  RecordedMessage at(std::size_t index) const { return view(index).record(); }
  Iterator begin() const;
  Iterator end() const;
  /// The memory the body holds, in bytes.
  std::size_t held_bytes() const;

 private:
  friend std::expected<RecordedBody, BodyDecodeError> decode_recorded_messages(pvr::utils::ByteView,
                                                                               const MessageContext&, std::size_t);
  /// Messages from one index entry to the next.
  static constexpr std::size_t kIndexStep = 32;
  /// Records live in blocks of 2^kBlockBits bytes; none spans two, and a
  /// record's place is its block << kBlockBits | its offset in the block.
  static constexpr unsigned kBlockBits = 16;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockBits;
  struct IndexEntry {
    std::uint32_t place = 0;
    std::uint32_t body_offset = 0;
  };
  /// The bytes records and index would take with one more message.
  std::size_t bytes_with(std::size_t length, std::size_t taken) const;
  void append(std::uint64_t body_offset, std::uint8_t kind, pvr::utils::ByteView payload, std::size_t taken);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  /// The bytes of each block that records fill.
  std::vector<std::uint32_t> filled_;
  std::size_t record_bytes_ = 0;
  std::vector<IndexEntry> index_;
  std::size_t size_ = 0;
};

/// Whether a kind byte may be decoded in a context.
bool message_allowed(std::uint8_t kind, const MessageContext& context);

/// The context of a recording from its file version and header.
MessageContext recording_context(std::uint16_t file_version, const RecordingHeader& header);

/// Decodes the message whose kind byte starts the input.
std::expected<DecodedMessage, DecodeError> decode_input_message(pvr::utils::ByteView input,
                                                                const MessageContext& context);

/// Encodes one message (its kind byte followed by its 1,032 payload bytes).
/// When the output has room, its first byte is the kind byte even if the
/// message is then refused. Gives the bytes written.
std::expected<std::size_t, EncodeError> encode_input_message(std::span<const std::byte, 1 + kPayloadBytes> message,
                                                             const MessageContext& context,
                                                             std::span<std::byte> output);

/// Decodes a whole body; stops at the first message that fails. A body of
/// more than 128 MiB is too large, and so is one whose records and index
/// would take more than max_bytes.
std::expected<RecordedBody, BodyDecodeError> decode_recorded_messages(pvr::utils::ByteView body,
                                                                      const MessageContext& context,
                                                                      std::size_t max_bytes = kMaxDecodedBodyBytes);

/// Walks a body message by message through one reused record and keeps
/// nothing: calls visit with each decoded message (its body offset set) and
/// stops at the first that fails. Gives the number of messages walked. Each
/// message takes at least its kind byte, so a walk ends within the body.
std::expected<std::uint64_t, BodyDecodeError> walk_recorded_messages(
    pvr::utils::ByteView body, const MessageContext& context,
    const std::function<void(const RecordedMessage&)>& visit);

/// Encodes messages in order; those the encoder's table refuses are left out.
std::expected<pvr::utils::Bytes, BodyEncodeError> encode_recorded_messages(std::span<const RecordedMessage> messages,
                                                                           const MessageContext& context);

/// The input message of a record: its kind, the first (length + 3) / 4
/// words of its payload, and its length.
pvr::sim::InputMessage to_input_message(const RecordedMessage& message);
/// The same into an existing input message, reusing its words' storage.
void to_input_message(const RecordedMessage& message, pvr::sim::InputMessage& input);
/// The record of an input message, to be written (body offset 0). At most
/// 258 words are kept; the length is kept within 0 to 1,032.
RecordedMessage to_recorded_message(const pvr::sim::InputMessage& message);

/// Word i of a payload (bytes 4i to 4i + 3, little-endian).
std::uint32_t load_word_le(std::span<const std::byte, kPayloadBytes> payload, std::size_t index);
void store_word_le(std::span<std::byte, kPayloadBytes> payload, std::size_t index, std::uint32_t value);

}  // namespace pvr::protocol::wagame
