/// @file message_codec.cpp Stored layouts of the recording body's input
/// messages, the table of kinds allowed by context, and the body loops.
#include "protocol/message_codec.h"

#include <algorithm>
#include <cstring>

#include "protocol/recording_header.h"
#include "protocol/wagame_container.h"

namespace pvr::protocol::wagame {

using pvr::utils::ByteReader;
using pvr::utils::Bytes;
using pvr::utils::ByteView;

namespace {

/// The longest chat text a payload keeps (it is followed by a NUL).
constexpr std::size_t kTextKept = 280;
/// Payload byte where the length-carrying kinds keep their bytes.
constexpr std::size_t kBlobStart = 8;
/// Payload byte where kind 15 keeps its text.
constexpr std::size_t kTextStart = 12;
/// Every encoded message fits in this much.
constexpr std::size_t kScratchBytes = 4096;
/// A report is stored under its kind byte and the three after it, the byte
/// saying how many 256-byte blocks its length passes.
constexpr std::uint8_t kLastReportByte = pvr::sim::kinds::kReport + 3;

/// A number in 7-bit groups, lowest first, the top bit marking that more
/// follow: a body's records keep lengths and sizes so. Gives the byte after.
std::byte* put_count(std::byte* out, std::size_t value) {
  // The value 300 becomes two bytes: its low seven bits, 44, with the top bit set give 0xAC, and
  // the remaining 2 gives 0x02.
  while (value >= 0x80) {
    *out++ = static_cast<std::byte>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<std::byte>(value);
  return out;
}

// This has to agree with put_count, because append reserves a record's room by this number. The
// value 127 takes one byte and 128 takes two.
std::size_t count_bytes(std::size_t value) {
  std::size_t bytes = 1;
  for (; value >= 0x80; value >>= 7) ++bytes;
  return bytes;
}

/// Reads a number put_count wrote; the records are the body's own, so no
/// bounds are checked.
std::size_t get_count(const std::byte* records, std::size_t& position) {
  std::size_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = std::to_integer<std::size_t>(records[position++]);
    // The bytes 0xAC and 0x02 give 44 and 2 shifted by 7, together 300. The position ends just
    // after the last byte of the number.
    value |= (byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

// A stored 0xFF becomes 0xFFFFFFFF and 0x7F stays 127, so a payload word holds the same signed
// number as the stored byte.
constexpr std::uint32_t sign_extend_8(std::uint8_t value) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(value)));
}
constexpr std::uint32_t sign_extend_16(std::uint16_t value) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
}
constexpr std::uint32_t sign_extend_24(std::uint32_t value) {
  // Bit 23 is the sign of the three-byte number: 0xFFFFFE becomes 0xFFFFFFFE. The top byte of the
  // input has to be 0, as kind 116 builds it.
  return (value & 0x800000u) != 0 ? (value | 0xFF000000u) : value;
}

/// Writes into a message's payload, raising its length to the end of what
/// was written. Offsets are the decoder's own, all inside the payload.
class PayloadWriter {
 public:
  explicit PayloadWriter(RecordedMessage& message) : message_(message) {}

  void word(std::size_t index, std::uint32_t value) {
    // The index counts 32-bit words, so word 2 fills bytes 8 to 11 and raises the length to 12.
    // Words can be written in any order.
    store_word_le(message_.payload, index, value);
    raise(index * 4 + 4);
  }
  void range(std::size_t offset, ByteView bytes) {
    std::copy(bytes.begin(), bytes.end(), message_.payload.begin() + static_cast<std::ptrdiff_t>(offset));
    raise(offset + bytes.size());
  }
  void byte(std::size_t offset, std::byte value) {
    message_.payload[offset] = value;
    raise(offset + 1);
  }
  /// A stored nibble pair: high nibble to w0, low nibble to w1.
  void nibbles(std::uint8_t value) {
    // A stored 0x3A gives 3 in word 0 and 10 in word 1.
    word(0, value >> 4);
    word(1, value & 0x0F);
  }

 private:
  void raise(std::size_t end) {
    // The length only grows here, so a record that is used again has to have it set back to 0
    // first.
    message_.length = std::max(message_.length, static_cast<std::uint32_t>(end));
  }
  RecordedMessage& message_;
};

bool is_one_byte_kind(std::uint8_t kind) {
  switch (kind) {
    case 10: case 14: case 26: case 27: case 30: case 31: case 32: case 33: case 36: case 37: case 38:
    case 39: case 43: case 44: case 45: case 46: case 67: case 98:
      return true;
    default:
      return false;
  }
}

/// The stored fields of one message after its kind byte. Each branch tests
/// the bytes left before it reads a group of fields.
std::expected<void, DecodeError> decode_fields(std::uint8_t kind_byte, ByteReader& in, const MessageContext& context,
                                               RecordedMessage& message) {
  // A negative sender marks a recording. The format version matters only there, while a sender of
  // 0 or more is itself the number that some kinds put in word 0.
  const std::int32_t s = context.sender;
  const std::int32_t l = context.logic_version;
  const std::int32_t v = context.format_version;
  const auto sender_word = static_cast<std::uint32_t>(s);
  PayloadWriter out(message);
  const auto need = [&in](std::size_t count) { return in.remaining() >= count; };
  const std::expected<void, DecodeError> short_input = std::unexpected(DecodeError::cut_short);

  if (is_one_byte_kind(kind_byte)) {
    if (!need(1)) return short_input;
    out.word(0, *in.u8());
    return {};
  }
  switch (kind_byte) {
    case 0: case 2: case 23: case 58: case 96: case 97: case 108:
      return {};
    case 6: {
      // The context's sender is the default for word 0. Recordings from format 6 on store a byte
      // for it, which format 6 itself reads only to move past it: with sender -1, word 0 is then
      // 0xFFFFFFFF.
      std::uint32_t w0 = sender_word;
      if (s < 0 && v >= 6) {
        if (!need(1)) return short_input;
        const std::uint8_t a = *in.u8();
        // Version 6 stored the byte but its value doesn't count.
        if (v != 6) w0 = a;
      }
      out.word(0, w0);
      return {};
    }
    case 8: case 99: case 102:
      if (!need(8)) return short_input;
      out.word(0, *in.u32());
      out.word(1, *in.u32());
      return {};
    case 9:
      if (!need(4)) return short_input;
      out.word(0, *in.u32());
      return {};
    case 12: case 107: {
      if (!need(5)) return short_input;
      // The byte is stored ahead of the number but belongs in word 1, so it is held until the
      // number has been read. encode_fields writes the two in the same order.
      const std::uint8_t b = *in.u8();
      out.word(0, *in.u32());
      out.word(1, b);
      return {};
    }
    case 13: {
      // Each of the two bytes may be absent, so the number needed is summed before either is read.
      // With sender -2, format 5 and logic version 16 neither is stored: word 0 becomes 0xFFFFFFFE
      // and word 1 becomes 128.
      const bool has_a = s < 0 && v >= 6;
      const bool has_b = l >= 17 || (s < 0 && v >= 17);
      if (!need(std::size_t{has_a} + std::size_t{has_b})) return short_input;
      std::uint32_t w0 = sender_word;
      if (has_a) {
        const std::uint8_t a = *in.u8();
        if (v != 6) w0 = a;
      }
      out.word(0, w0);
      out.word(1, has_b ? sign_extend_8(*in.u8()) : 128);
      return {};
    }
    case 15: {
      const bool has_p = s < 0 && v >= 5;
      if (!need(std::size_t{has_p} + 2)) return short_input;
      std::uint32_t w0 = sender_word;
      if (has_p) {
        w0 = sign_extend_8(*in.u8());
      } else if (s < 0) {
        // Old files have no sender byte: the next byte stands for it and is
        // read again as X.
        w0 = std::to_integer<std::uint8_t>(in.rest()[0]);
      }
      out.word(0, w0);
      out.word(1, sign_extend_8(*in.u8()));
      out.word(2, sign_extend_8(*in.u8()));
      const ByteView rest = in.rest();
      const auto nul = std::find(rest.begin(), rest.end(), std::byte{0});
      // The text has no stored length, so without a NUL in the rest of the input its end is
      // unknown and the message counts as cut short.
      if (nul == rest.end()) return short_input;
      const auto text_length = static_cast<std::size_t>(nul - rest.begin());
      // Only a sender of 0 or more with logic version 2 or below has an overlong text refused. In
      // every other context the text is cut to what the payload keeps.
      if (text_length > kTextKept && s >= 0 && l <= 2) return std::unexpected(DecodeError::text_too_long);
      const std::size_t kept = std::min(text_length, kTextKept);
      out.range(kTextStart, rest.first(kept));
      // The kept text and its NUL both count in the length, so the longest text gives 12 + 280 + 1
      // = 293 bytes.
      out.byte(kTextStart + kept, std::byte{0});
      // The whole stored text is skipped, not just the part that was kept. After a text of 300
      // characters 280 are in the payload and 301 bytes are passed, so the next message starts at
      // the right place.
      in.skip(text_length + 1);
      return {};
    }
    case 17: {
      if (!need(5)) return short_input;
      out.word(0, *in.u8());
      out.word(1, sign_extend_16(*in.u16()));
      out.word(2, sign_extend_16(*in.u16()));
      return {};
    }
    case 18: case 19:
      if (!need(2)) return short_input;
      out.word(0, *in.u8());
      out.word(1, sign_extend_8(*in.u8()));
      return {};
    case 22:
      if (!need(1)) return short_input;
      out.word(0, *in.u8());
      // Word 1 isn't stored for this kind: it is set to 1 here and left out again by
      // encode_fields.
      out.word(1, 1);
      return {};
    case 47: case 48: case 49: {
      if (!need(2)) return short_input;
      out.nibbles(*in.u8());
      const std::uint8_t b = *in.u8();
      // For kind 47 a stored 255 means -1, and the encoder's low byte turns it back into 255.
      // Kinds 48 and 49 keep 255 as a plain number.
      out.word(2, kind_byte == 47 && b == 255 ? 0xFFFFFFFFu : b);
      return {};
    }
    case 50: {
      if (!need(7)) return short_input;
      out.nibbles(*in.u8());
      // These two bytes come before the 32-bit number in the input but go behind it in the
      // payload, into words 3 and 4.
      const std::uint8_t c = *in.u8();
      const std::uint8_t d = *in.u8();
      out.word(2, *in.u32());
      out.word(3, sign_extend_8(c));
      out.word(4, sign_extend_8(d));
      return {};
    }
    case 51:
      if (!need(3)) return short_input;
      out.nibbles(*in.u8());
      out.word(2, *in.u8());
      out.word(3, *in.u8());
      return {};
    case 103: case 110: case 111: {
      if (!need(3)) return short_input;
      out.word(0, *in.u8());
      const std::uint16_t n = *in.u16();
      // The stored size is checked against the payload's limit first and against the input after
      // that, so the copy fits on both sides. A size of 0 is accepted and leaves a payload of 8
      // bytes.
      if (n > kMaxBlobBytes) return std::unexpected(DecodeError::not_allowed);
      if (!need(n)) return short_input;
      out.word(1, n);
      out.range(kBlobStart, *in.bytes(n));
      return {};
    }
    case 104:
      if (!need(5)) return short_input;
      out.word(0, *in.u8());
      out.word(1, *in.u32());
      return {};
    case 109:
      if (!need(2)) return short_input;
      out.word(0, *in.u8());
      out.word(1, *in.u8());
      return {};
    case 112: case 113: case 114: case 115: {
      const bool has_p = s < 0;
      if (!need(std::size_t{has_p} + 1)) return short_input;
      out.word(0, has_p ? sign_extend_8(*in.u8()) : sender_word);
      // The kind byte carries the full 256-byte blocks and the size byte the rest less one. Kind
      // 113 with a size byte of 43 gives 256 + 43 + 1 = 300, and the range is 1 to 1,024.
      const std::size_t n = static_cast<std::size_t>(kind_byte - 112) * 256 + *in.u8() + 1;
      if (!need(n)) return short_input;
      out.word(1, static_cast<std::uint32_t>(n));
      out.range(kBlobStart, *in.bytes(n));
      return {};
    }
    case 116: {
      if (!need(4)) return short_input;
      out.word(0, *in.u8());
      // The three bytes are joined lowest first without moving the reader, which is why the skip
      // of 3 follows.
      const std::uint32_t b = std::to_integer<std::uint8_t>(in.rest()[0]) |
                              (std::uint32_t{std::to_integer<std::uint8_t>(in.rest()[1])} << 8) |
                              (std::uint32_t{std::to_integer<std::uint8_t>(in.rest()[2])} << 16);
      in.skip(3);
      out.word(1, sign_extend_24(b));
      return {};
    }
    default:
      // message_allowed refuses every other byte.
      return std::unexpected(DecodeError::not_allowed);
  }
}

/// Appends the stored fields of one message; false when its payload can't
/// be stored. `kind` is the message's kind (112 for every report).
bool encode_fields(std::uint8_t kind, std::span<const std::byte, kPayloadBytes> payload, const MessageContext& context,
                   pvr::utils::ByteWriter& out) {
  // The fields are written as format 20 has them, whatever format the context names. A message
  // read from a format that left out the sender byte therefore gets one when it is written.
  const bool from_recording = context.sender < 0;
  const auto w = [&payload](std::size_t index) { return load_word_le(payload, index); };
  const auto low = [&w](std::size_t index) { return static_cast<std::uint8_t>(w(index) & 0xFF); };
  // Words 3 and 10 give 0x3A. Both have to be below 16 to come back unchanged, since larger values
  // don't fit their half of the byte.
  const auto nibble_pair = [&w] { return static_cast<std::uint8_t>((w(0) * 16 + w(1)) & 0xFF); };

  if (is_one_byte_kind(kind)) {
    out.u8(low(0));
    return true;
  }
  switch (kind) {
    case 0: case 2: case 23: case 58: case 96: case 97: case 108:
      return true;
    case 6:
      if (from_recording) out.u8(low(0));
      return true;
    case 8: case 99: case 102:
      out.u32(w(0)).u32(w(1));
      return true;
    case 9:
      out.u32(w(0));
      return true;
    case 12: case 107:
      out.u8(low(1)).u32(w(0));
      return true;
    case 13:
      if (from_recording) out.u8(low(0));
      // This is the decoder's has_b condition for format 20, where every recording stores the
      // byte.
      if (context.logic_version >= 17 || from_recording) out.u8(low(1));
      return true;
    case 15: {
      const auto text = std::span(payload).subspan(kTextStart);
      // The search covers the payload to its end, because the message's length isn't passed in.
      // Without a NUL the message is refused before anything is written.
      const auto nul = std::find(text.begin(), text.end(), std::byte{0});
      if (nul == text.end()) return false;
      if (from_recording) out.u8(low(0));
      out.u8(low(1)).u8(low(2));
      out.bytes(text.first(static_cast<std::size_t>(nul - text.begin()) + 1));
      return true;
    }
    case 17:
      // Only the low 16 bits of each word are kept. The decoder extends the sign again, so numbers
      // from -32768 to 32767 survive the round trip.
      out.u8(low(0)).u16(static_cast<std::uint16_t>(w(1))).u16(static_cast<std::uint16_t>(w(2)));
      return true;
    case 18: case 19: case 109:
      out.u8(low(0)).u8(low(1));
      return true;
    case 22:
      out.u8(low(0));
      return true;
    case 47: case 48: case 49:
      out.u8(nibble_pair()).u8(low(2));
      return true;
    case 50:
      out.u8(nibble_pair()).u8(low(3)).u8(low(4)).u32(w(2));
      return true;
    case 51:
      out.u8(nibble_pair()).u8(low(2)).u8(low(3));
      return true;
    case 103: case 110: case 111: {
      const std::uint32_t n = w(1);
      if (n > kMaxBlobBytes) return false;
      out.u8(low(0)).u16(static_cast<std::uint16_t>(n)).bytes(std::span(payload).subspan(kBlobStart, n));
      return true;
    }
    case 104:
      out.u8(low(0)).u32(w(1));
      return true;
    case 112: {
      // A report carries 1 to 1,024 bytes; its stored form can't say 0.
      const std::uint32_t n = w(1);
      if (n == 0 || n > kMaxBlobBytes) return false;
      if (from_recording) out.u8(low(0));
      // For 300 bytes the size byte is 299 & 0xFF = 43. The full block it leaves out is told by
      // the kind byte, which encode_input_message writes as 113.
      out.u8(static_cast<std::uint8_t>((n - 1) & 0xFF)).bytes(std::span(payload).subspan(kBlobStart, n));
      return true;
    }
    case 116: {
      const std::uint32_t b = w(1);
      out.u8(low(0)).u8(b & 0xFF).u8((b >> 8) & 0xFF).u8((b >> 16) & 0xFF);
      return true;
    }
    default:
      return false;
  }
}

/// Which kind bytes a context allows, looked up once for a whole body.
using AllowedKinds = std::array<bool, 256>;

AllowedKinds allowed_kinds(const MessageContext& context) {
  AllowedKinds allowed{};
  for (std::size_t kind = 0; kind < allowed.size(); ++kind) {
    allowed[kind] = message_allowed(static_cast<std::uint8_t>(kind), context);
  }
  return allowed;
}

/// Decodes one message into a cleared record; gives the bytes it took.
/// allowed(kind byte) says whether the context allows a kind.
template <class Allowed>
std::expected<std::size_t, DecodeError> decode_into(ByteView input, const MessageContext& context,
                                                    const Allowed& allowed, RecordedMessage& message) {
  if (input.empty()) return std::unexpected(DecodeError::cut_short);
  const auto kind_byte = std::to_integer<std::uint8_t>(input[0]);
  if (!allowed(kind_byte)) return std::unexpected(DecodeError::not_allowed);
  const bool report_byte = kind_byte >= pvr::sim::kinds::kReport && kind_byte <= kLastReportByte;
  // The bytes 112 to 115 all become the one kind of a report. decode_fields still gets the byte as
  // stored, because part of the report's length is in it.
  message.kind = report_byte ? pvr::sim::kinds::kReport : kind_byte;
  ByteReader in(input.subspan(1));
  // A failure can leave some fields already written in the record, so callers mustn't go on using
  // it after an error.
  if (auto fields = decode_fields(kind_byte, in, context, message); !fields) return std::unexpected(fields.error());
  // The reader began behind the kind byte, so that byte is added back. The result is at least 1,
  // which keeps the body loops moving forward.
  return 1 + in.position();
}

}  // namespace

std::uint32_t load_word_le(std::span<const std::byte, kPayloadBytes> payload, std::size_t index) {
  return pvr::utils::get_u32(payload, index * 4);
}

void store_word_le(std::span<std::byte, kPayloadBytes> payload, std::size_t index, std::uint32_t value) {
  pvr::utils::store_u32(payload, index * 4, value);
}

pvr::sim::InputMessage to_input_message(const RecordedMessage& message) {
  pvr::sim::InputMessage input;
  to_input_message(message, input);
  return input;
}

void to_input_message(const RecordedMessage& message, pvr::sim::InputMessage& input) {
  input.kind = message.kind;
  input.spare = 0;
  // The length is rounded up to whole words: 293 bytes give 74. The last word can take in bytes
  // past the length, which are 0 in a cleared record.
  const std::size_t words = std::min<std::size_t>((std::size_t{message.length} + 3) / 4, kPayloadBytes / 4);
  input.words.resize(words);
  for (std::size_t i = 0; i < words; ++i) input.words[i] = load_word_le(message.payload, i);
  input.length = static_cast<std::int32_t>(std::min<std::uint32_t>(message.length, kPayloadBytes));
}

RecordedMessage to_recorded_message(const pvr::sim::InputMessage& input) {
  RecordedMessage message;
  message.kind = static_cast<std::uint8_t>(input.kind);
  const std::size_t words = std::min(input.words.size(), kPayloadBytes / 4);
  for (std::size_t i = 0; i < words; ++i) store_word_le(message.payload, i, input.words[i]);
  // The length comes from the input's own field, not from the number of words copied, and a
  // negative one becomes 0.
  message.length = static_cast<std::uint32_t>(std::clamp<std::int32_t>(input.length, 0, kPayloadBytes));
  return message;
}

bool message_allowed(std::uint8_t kind, const MessageContext& context) {
  // A sender of 0 or more is a live one and -1 to -3 come from recording_context. Several kinds
  // depend on this sign together with a range of format versions.
  const std::int32_t s = context.sender;
  const std::int32_t l = context.logic_version;
  const std::int32_t v = context.format_version;
  switch (kind) {
    case 2: case 6: case 8: case 9: case 12: case 15: case 17: case 18: case 19: case 23:
    case 30: case 31: case 32: case 33: case 36: case 37: case 38: case 39:
    case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 67:
      return true;
    case 0: return s <= -2;
    case 10: return s >= 0 || (s == -2 && v >= 13);
    case 13: return s >= 0 || v >= 5;
    case 14: case 96: case 97: return l <= -2;
    case 22: case 58: return s < 0 || l <= -2;
    case 26: case 27: return l >= -1;
    case 98: return l >= 29;
    // This range ends below format 20, as does the single format of kind 102. The encoder checks
    // its permission as format 20, so both kinds can be read but never written.
    case 99: return s < 0 && v >= 12 && v <= 16;
    case 102: return s < 0 && v == 11;
    case 103: return s < 0 && v >= 12;
    case 104: return s == -2 && v >= 13;
    case 107: return s < 0 && v >= 15;
    case 108: case 109: case 110: case 111: return s < 0 && v >= 17;
    // Live senders are held to the logic version and recordings to the format version. All four
    // stored report bytes share this rule.
    case 112: case 113: case 114: case 115: return (s >= 0 && l >= 121) || (s < 0 && v >= 17);
    case 116: return s < 0 && v >= 19;
    default: return false;
  }
}

MessageContext recording_context(std::uint16_t file_version, const RecordingHeader& header) {
  MessageContext context;
  // class_level outranks class_flag: when both are set the sender is -2. The result is negative in
  // all three cases, so decoding takes the recording branches.
  context.sender = header.class_level != 0 ? -2 : (header.class_flag != 0 ? -3 : -1);
  context.logic_version = header.logic_version;
  context.format_version = file_version;
  return context;
}

std::expected<DecodedMessage, DecodeError> decode_input_message(ByteView input, const MessageContext& context) {
  DecodedMessage decoded;
  // A single message asks message_allowed directly; the table of all 256 kinds pays only for a
  // whole body.
  const auto allowed = [&context](std::uint8_t kind) { return message_allowed(kind, context); };
  const auto taken = decode_into(input, context, allowed, decoded.message);
  if (!taken) return std::unexpected(taken.error());
  decoded.taken = *taken;
  return decoded;
}

std::expected<std::size_t, EncodeError> encode_input_message(std::span<const std::byte, 1 + kPayloadBytes> message,
                                                             const MessageContext& context,
                                                             std::span<std::byte> output) {
  const auto kind = std::to_integer<std::uint8_t>(message[0]);
  const auto payload = message.subspan<1>();
  MessageContext as_written = context;
  // The format of 20 serves the permission check alone. encode_fields gets the caller's context,
  // whose format it doesn't read.
  as_written.format_version = 20;
  // Reports are kind 112 whatever their size; the stored kinds 113 to 115
  // are never a message's kind and so never written as one.
  const bool is_report = kind == pvr::sim::kinds::kReport;
  const bool allowed =
      message_allowed(kind, as_written) && (kind <= pvr::sim::kinds::kReport || kind > kLastReportByte);
  const std::uint32_t blob_length = load_word_le(payload, 1);
  if (is_report && allowed && blob_length == 0) {
    // No stored kind byte says "0 bytes": refuse before writing a wrong one.
    return std::unexpected(EncodeError::unstorable);
  }
  if (!output.empty()) {
    // Taking 1 off first puts exact multiples in the lower block: 256 bytes stay under 112, 257 go
    // under 113 and 1,024 go under 115.
    const std::uint32_t report_byte = pvr::sim::kinds::kReport + (blob_length - 1) / 256;
    // The first output byte is written even when the kind is refused just after, so a failed call
    // can leave it changed.
    output[0] = is_report && allowed ? static_cast<std::byte>(report_byte & 0xFF) : std::byte{kind};
  }
  if (!allowed) return std::unexpected(EncodeError::not_allowed);
  pvr::utils::ByteWriter fields;
  if (!encode_fields(kind, payload, context, fields)) return std::unexpected(EncodeError::unstorable);
  // Nothing beyond the first byte has been written yet at this point. An empty output also ends
  // here, which keeps the copy's begin() + 1 within the span.
  if (fields.size() + 1 > output.size()) return std::unexpected(EncodeError::no_room);
  std::copy(fields.bytes().begin(), fields.bytes().end(), output.begin() + 1);
  return fields.size() + 1;
}

std::uint32_t MessageView::word(std::size_t index) const {
  std::uint32_t value = 0;
  // Bytes past the payload's end count as 0, so with a payload of 5 bytes word 1 is just the fifth
  // byte and word 2 is 0.
  for (std::size_t i = 0; i < 4 && 4 * index + i < payload.size(); ++i) {
    value |= std::to_integer<std::uint32_t>(payload[4 * index + i]) << (8 * i);
  }
  return value;
}

RecordedMessage MessageView::record() const {
  RecordedMessage message;
  message.body_offset = body_offset;
  message.kind = kind;
  std::copy(payload.begin(), payload.end(), message.payload.begin());
  message.length = length();
  return message;
}

// A record: the kind byte, the length and the bytes taken as counts, then
// the payload's length bytes.

inline std::size_t RecordedBody::bytes_with(std::size_t length, std::size_t taken) const {
  // Each kIndexStep-th message brings an index entry of its own, so one is added when the next
  // message is such a one. The sum is what the body would take with that message, which lets the
  // caller refuse before storing it.
  const std::size_t entries = index_.size() + (size_ % kIndexStep == 0 ? 1 : 0);
  return record_bytes_ + 1 + count_bytes(length) + count_bytes(taken) + length + entries * sizeof(IndexEntry);
}

inline void RecordedBody::append(std::uint64_t body_offset, std::uint8_t kind, ByteView payload, std::size_t taken) {
  const std::size_t bytes = 1 + count_bytes(payload.size()) + count_bytes(taken) + payload.size();
  // A record never spans two blocks: if it doesn't fit in the rest of the last one, a new block
  // begins and the rest stays unused. filled_ tells how far each block holds data.
  if (blocks_.empty() || kBlockBytes - filled_.back() < bytes) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
    filled_.push_back(0);
  }
  const auto block = static_cast<std::uint32_t>(blocks_.size() - 1);
  // The entry has to be made after the block is chosen, since its place joins the block's number
  // with the offset inside it. Before that the place could name the old block.
  if (size_ % kIndexStep == 0) {
    index_.push_back({(block << kBlockBits) | filled_.back(), static_cast<std::uint32_t>(body_offset)});
  }
  std::byte* out = blocks_.back().get() + filled_.back();
  *out++ = std::byte{kind};
  out = put_count(out, payload.size());
  out = put_count(out, taken);
  std::copy(payload.begin(), payload.end(), out);
  filled_.back() += static_cast<std::uint32_t>(bytes);
  record_bytes_ += bytes;
  ++size_;
}

RecordedBody::Iterator::Iterator(const RecordedBody& body, std::size_t number, std::uint32_t place,
                                 std::uint64_t body_offset)
    : body_(&body), number_(number), next_place_(place), next_offset_(body_offset) {
  // The first record is read at once so that the iterator can be used straight away. In an empty
  // body there is none to read.
  if (number_ < body_->size_) read();
}

void RecordedBody::Iterator::read() {
  // A place holds the block number above kBlockBits and the offset in the block below it.
  std::size_t block = next_place_ >> kBlockBits;
  std::size_t at = next_place_ & (kBlockBytes - 1);
  if (at == body_->filled_[block]) {
    // The rest of the block was too small for this record.
    ++block;
    at = 0;
  }
  const std::byte* records = body_->blocks_[block].get();
  // next_offset_ is this record's own offset until the second count, the bytes it took in the
  // original body, moves it on.
  view_.body_offset = next_offset_;
  view_.kind = std::to_integer<std::uint8_t>(records[at++]);
  const std::size_t length = get_count(records, at);
  next_offset_ += get_count(records, at);
  // The view points into the body's block without copying, so it is valid only as long as that
  // block is.
  view_.payload = ByteView(records + at, length);
  // A record that fills its block to the end leads to the next block's start.
  next_place_ = static_cast<std::uint32_t>((block << kBlockBits) + at + length);
}

RecordedBody::Iterator& RecordedBody::Iterator::operator++() {
  // Stepping past the last message changes only the number and reads nothing.
  if (++number_ < body_->size_) read();
  return *this;
}

RecordedBody::Iterator RecordedBody::begin() const { return Iterator(*this, 0, 0, 0); }

RecordedBody::Iterator RecordedBody::end() const {
  Iterator end;
  end.body_ = this;
  // The end has a number but no place, since read is never called once the number has reached
  // size_.
  end.number_ = size_;
  return end;
}

MessageView RecordedBody::view(std::size_t index) const {
  // The index holds every kIndexStep-th message, so the walk starts at the nearest one at or
  // before the wanted number and takes fewer than kIndexStep steps. The index has to be below
  // size_.
  const IndexEntry& entry = index_[index / kIndexStep];
  Iterator it(*this, index - index % kIndexStep, entry.place, entry.body_offset);
  for (std::size_t skip = index % kIndexStep; skip > 0; --skip) ++it;
  return *it;
}

RecordedBody::RecordedBody(const RecordedBody& other)
    : filled_(other.filled_), record_bytes_(other.record_bytes_), index_(other.index_), size_(other.size_) {
  // The blocks are owned singly and have to be copied one by one. Only their filled part is
  // copied, as the rest was never initialised. The index stays right because places are block
  // numbers and offsets, not pointers.
  blocks_.reserve(other.blocks_.size());
  for (std::size_t b = 0; b < other.blocks_.size(); ++b) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
    std::copy_n(other.blocks_[b].get(), other.filled_[b], blocks_.back().get());
  }
}

RecordedBody& RecordedBody::operator=(const RecordedBody& other) {
  // The copy is made in full before it is moved in, so if an allocation fails this body keeps what
  // it had.
  if (this != &other) *this = RecordedBody(other);
  return *this;
}

std::size_t RecordedBody::held_bytes() const {
  // Blocks count at full size and the vectors by capacity, so unused room is included, which
  // bytes_with leaves out.
  return blocks_.size() * kBlockBytes + blocks_.capacity() * sizeof(blocks_[0]) +
         filled_.capacity() * sizeof(filled_[0]) + index_.capacity() * sizeof(IndexEntry);
}

std::expected<RecordedBody, BodyDecodeError> decode_recorded_messages(ByteView body, const MessageContext& context,
                                                                      std::size_t max_bytes) {
  if (body.size() > kRecordingFileCap) return std::unexpected(BodyDecodeError{DecodeError::too_large, 0});
  RecordedBody decoded;
  // One scratch record: decoding writes only its first length bytes, which
  // are cleared again after each message.
  RecordedMessage scratch;
  const AllowedKinds kinds = allowed_kinds(context);
  const auto allowed = [&kinds](std::uint8_t kind) { return kinds[kind]; };
  for (std::size_t offset = 0; offset < body.size();) {
    const auto taken = decode_into(body.subspan(offset), context, allowed, scratch);
    if (!taken) return std::unexpected(BodyDecodeError{taken.error(), offset});
    // The limit is tested before the message is stored, and the error gives the offset of the
    // message that would pass it.
    if (decoded.bytes_with(scratch.length, *taken) > max_bytes) {
      return std::unexpected(BodyDecodeError{DecodeError::too_large, offset});
    }
    const auto payload = ByteView(scratch.payload).first(scratch.length);
    decoded.append(offset, scratch.kind, payload, *taken);
    if (scratch.length != 0) std::memset(scratch.payload.data(), 0, scratch.length);
    scratch.length = 0;
    offset += *taken;
  }
  decoded.blocks_.shrink_to_fit();
  decoded.filled_.shrink_to_fit();
  decoded.index_.shrink_to_fit();
  return decoded;
}

std::expected<std::uint64_t, BodyDecodeError> walk_recorded_messages(
    ByteView body, const MessageContext& context, const std::function<void(const RecordedMessage&)>& visit) {
  // What each kind byte gives in this context, found once rather than per
  // message: whether it is allowed, and for a kind stored as its byte alone
  // (a frame tick, most often) the record it always decodes to.
  const AllowedKinds kinds = allowed_kinds(context);
  const auto allowed = [&kinds](std::uint8_t kind) { return kinds[kind]; };
  std::array<bool, 256> byte_alone{};
  std::array<RecordedMessage, 8> alone_records{};
  std::array<std::uint8_t, 256> alone_index{};
  std::size_t alone_count = 0;
  for (std::size_t kind = 0; kind < kinds.size() && alone_count < alone_records.size(); ++kind) {
    const std::array<std::byte, 1> only{static_cast<std::byte>(kind)};
    RecordedMessage record;
    // Decoding the kind byte with nothing behind it succeeds only for kinds without stored fields.
    // That includes kind 6 in contexts that store no sender byte for it. If the eight records run
    // out, the remaining kinds take the general path below with the same result.
    if (const auto taken = decode_into(only, context, allowed, record); taken && *taken == 1) {
      byte_alone[kind] = true;
      alone_index[kind] = static_cast<std::uint8_t>(alone_count);
      alone_records[alone_count++] = record;
    }
  }
  RecordedMessage scratch;
  std::uint64_t count = 0;
  for (std::size_t offset = 0; offset < body.size(); ++count) {
    const auto kind = std::to_integer<std::uint8_t>(body[offset]);
    if (byte_alone[kind]) {
      // The same record is handed out for each message of its kind with only the offset changed,
      // so a visitor that wants to keep it has to copy it.
      RecordedMessage& record = alone_records[alone_index[kind]];
      record.body_offset = offset;
      visit(record);
      ++offset;
      continue;
    }
    const auto taken = decode_into(body.subspan(offset), context, allowed, scratch);
    // The messages before the failing one have been visited already, unlike in
    // decode_recorded_messages, which gives no messages at all on an error.
    if (!taken) return std::unexpected(BodyDecodeError{taken.error(), offset});
    scratch.body_offset = offset;
    visit(scratch);
    // Decoding writes only below the length it raises: clearing that much
    // gives the next message a cleared record.
    std::fill_n(scratch.payload.begin(), std::min<std::size_t>(scratch.length, kPayloadBytes), std::byte{0});
    scratch.length = 0;
    offset += *taken;
  }
  return count;
}

std::expected<Bytes, BodyEncodeError> encode_recorded_messages(std::span<const RecordedMessage> messages,
                                                               const MessageContext& context) {
  Bytes body;
  std::array<std::byte, kScratchBytes> scratch{};
  std::array<std::byte, 1 + kPayloadBytes> message{};
  for (std::size_t index = 0; index < messages.size(); ++index) {
    // Only the kind and the payload are passed on. The message's length isn't, so the stored size
    // follows from the payload's own fields.
    message[0] = std::byte{messages[index].kind};
    std::copy(messages[index].payload.begin(), messages[index].payload.end(), message.begin() + 1);
    const auto written = encode_input_message(message, context, scratch);
    if (written) {
      body.insert(body.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(*written));
    } else if (written.error() != EncodeError::not_allowed) {
      return std::unexpected(BodyEncodeError{written.error(), index});
    }
  }
  return body;
}

}  // namespace pvr::protocol::wagame
