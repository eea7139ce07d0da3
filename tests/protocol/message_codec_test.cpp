/// @file message_codec_test.cpp Stored layouts of input messages both ways,
/// the kinds allowed by context, and whole bodies.
#include "protocol/message_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "protocol/recording_header.h"

namespace pvr::protocol::wagame {
namespace {

using pvr::utils::Bytes;

// The three numbers are the sender, the logic version and the format version. A negative sender
// means a recording, and a sender from 0 up is a peer's number.
constexpr MessageContext kRecording{-1, 100, 20};
constexpr MessageContext kNetRecording{-2, 100, 20};
// Some layouts from a peer don't store the sender, so decoding fills it in from the context. That
// is why the expected words of several peer rows begin with 3.
constexpr MessageContext kPeer{3, 130, 20};

// Taking ints and masking them lets a list hold values such as 0xFF without a cast each, and a
// negative value gives its low byte.
Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::byte>(v & 0xFF));
  return out;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Neighbouring bytes differ and the values wrap after 255, so a blob copied one byte off fails the
// comparison.
Bytes filled(std::size_t count, int start) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::byte>((start + i) & 0xFF);
  return out;
}

/// A message as decoding should give it: kind, words from w0, bytes from a
/// payload offset, and the length.
RecordedMessage message(std::uint8_t kind, std::vector<std::uint32_t> words, std::uint32_t length,
                        std::size_t bytes_at = 0, const Bytes& payload_bytes = {}) {
  RecordedMessage m;
  m.kind = kind;
  // Words go in low byte first from the payload's start. The bytes are copied afterwards, so
  // bytes_at must lie past the words or it overwrites them: 8 after two words, 12 after three.
  for (std::size_t i = 0; i < words.size(); ++i) store_word_le(m.payload, i, words[i]);
  std::copy(payload_bytes.begin(), payload_bytes.end(), m.payload.begin() + static_cast<std::ptrdiff_t>(bytes_at));
  m.length = length;
  return m;
}

// Payload words are unsigned, so a negative value is expected as its two's complement: neg(-1) is
// 0xFFFFFFFF.
constexpr std::uint32_t neg(std::int32_t value) { return static_cast<std::uint32_t>(value); }

/// A decoded body's messages in their fixed-size form, in order.
std::vector<RecordedMessage> records_of(const RecordedBody& body) {
  std::vector<RecordedMessage> records;
  for (const MessageView& view : body) records.push_back(view.record());
  return records;
}

// One stored message and what it decodes to in its context. The stored bytes must be exactly one
// message, since the tests compare the number of bytes taken with their size.
struct LayoutCase {
  const char* label;
  MessageContext context;
  Bytes stored;
  RecordedMessage expected;
  /// Encoding the message gives back exactly the stored bytes.
  bool both_ways = true;
};

// Four tests run over these rows, so a new row must suit them all: no shorter piece of its bytes
// may decode, and kind 2 must be allowed in its context because the walk test puts frame messages
// between the rows.
std::vector<LayoutCase> layout_cases() {
  const Bytes blob256 = filled(256, 1);
  // A report stores its size less one, split between the kind byte and the byte after the sender:
  // (kind byte - 112) * 256 + byte + 1. So 256 bytes are 112 with 255, 257 bytes are 113 with 0,
  // and 1024 bytes are 115 with 255. All of them decode to kind 112.
  const Bytes blob257 = filled(257, 2);
  // 1024 is the largest size a blob may have. The refusal tests use 1025, one past it.
  const Bytes blob1024 = filled(1024, 3);
  // Stored order and word order can differ: kind 12 stores its single byte first, yet the byte
  // ends up in w1 behind the 32-bit number. Kinds 47 to 51 pack two words into one byte, high half
  // first, so 0x35 gives 3 and 5. The length counts decoded payload bytes, not stored ones: kind
  // 15 with "hi" has three words and three text bytes, 15 in all.
  std::vector<LayoutCase> cases = {
      {"kind 0", kNetRecording, bytes({0}), message(0, {}, 0)},
      {"kind 2", kRecording, bytes({2}), message(2, {}, 0)},
      {"kind 108", kRecording, bytes({108}), message(108, {}, 0)},
      {"kind 6 in a recording", kRecording, bytes({6, 5}), message(6, {5}, 4)},
      {"kind 6 from a peer", kPeer, bytes({6}), message(6, {3}, 4)},
      {"kind 8", kRecording, bytes({8, 1, 2, 3, 4, 5, 6, 7, 8}), message(8, {0x04030201, 0x08070605}, 8)},
      {"kind 9", kRecording, bytes({9, 0xFF, 0, 0, 0x80}), message(9, {0x800000FF}, 4)},
      {"kind 12", kRecording, bytes({12, 7, 1, 0, 0, 0}), message(12, {1, 7}, 8)},
      {"kind 107", kRecording, bytes({107, 0xFF, 2, 1, 0, 0}), message(107, {0x102, 255}, 8)},
      {"kind 13 in a recording", kRecording, bytes({13, 4, 0xFF}), message(13, {4, neg(-1)}, 8)},
      {"kind 13 from a peer before logic 17", {2, 16, 20}, bytes({13}), message(13, {2, 128}, 8)},
      {"kind 13 from a peer", kPeer, bytes({13, 0x7F}), message(13, {3, 127}, 8)},
      {"kind 15 in a recording", kRecording, bytes({15, 0xFE, 2, 0xFD, 'h', 'i', 0}),
       message(15, {neg(-2), 2, neg(-3)}, 15, 12, bytes({'h', 'i', 0}))},
      {"kind 15 from a peer", kPeer, bytes({15, 1, 2, 0}), message(15, {3, 1, 2}, 13)},
      {"kind 17", kRecording, bytes({17, 9, 0xFE, 0xFF, 0x2C, 0x01}), message(17, {9, neg(-2), 300}, 12)},
      {"kind 18", kRecording, bytes({18, 200, 0x80}), message(18, {200, neg(-128)}, 8)},
      {"kind 19", kRecording, bytes({19, 1, 0x7F}), message(19, {1, 127}, 8)},
      {"kind 22 keeps one byte and decodes w1 = 1", kRecording, bytes({22, 7}), message(22, {7, 1}, 8)},
      {"kind 47 with 255 gives w2 = -1", kRecording, bytes({47, 0x35, 0xFF}), message(47, {3, 5, neg(-1)}, 12)},
      {"kind 48 with 255", kRecording, bytes({48, 0x35, 0xFF}), message(48, {3, 5, 255}, 12)},
      {"kind 49 with 255", kRecording, bytes({49, 0xF0, 0xFF}), message(49, {15, 0, 255}, 12)},
      {"kind 50", kRecording, bytes({50, 0x12, 0xFF, 5, 1, 2, 3, 4}),
       message(50, {1, 2, 0x04030201, neg(-1), 5}, 20)},
      {"kind 51", kRecording, bytes({51, 0x21, 8, 9}), message(51, {2, 1, 8, 9}, 16)},
      {"kind 103", kRecording, bytes({103, 6, 3, 0, 'a', 'b', 'c'}), message(103, {6, 3}, 11, 8, bytes({'a', 'b', 'c'}))},
      {"kind 103 of no bytes", kRecording, bytes({103, 6, 0, 0}), message(103, {6, 0}, 8)},
      {"kind 110", kRecording, concat(bytes({110, 1, 0, 1}), blob256), message(110, {1, 256}, 264, 8, blob256)},
      {"kind 111 of 1024 bytes", kRecording, concat(bytes({111, 2, 0, 4}), blob1024),
       message(111, {2, 1024}, 1032, 8, blob1024)},
      {"kind 104", kNetRecording, bytes({104, 3, 4, 3, 2, 1}), message(104, {3, 0x01020304}, 8)},
      {"kind 109", kRecording, bytes({109, 0xFF, 0x80}), message(109, {255, 128}, 8)},
      {"report of 1 byte", kRecording, bytes({112, 0xFF, 0, 'x'}), message(112, {neg(-1), 1}, 9, 8, bytes({'x'}))},
      {"report of 256 bytes", kRecording, concat(bytes({112, 4, 255}), blob256),
       message(112, {4, 256}, 264, 8, blob256)},
      {"report of 257 bytes", kRecording, concat(bytes({113, 4, 0}), blob257),
       message(112, {4, 257}, 265, 8, blob257)},
      {"report of 1024 bytes", kRecording, concat(bytes({115, 4, 255}), blob1024),
       message(112, {4, 1024}, 1032, 8, blob1024)},
      {"report from a peer", {5, 121, 20}, bytes({112, 1, 'x', 'y'}), message(112, {5, 2}, 10, 8, bytes({'x', 'y'}))},
      {"kind 116 negative", kRecording, bytes({116, 1, 0xFE, 0xFF, 0xFF}), message(116, {1, neg(-2)}, 8)},
      {"kind 116 positive", kRecording, bytes({116, 1, 0xFF, 0xFF, 0x7F}), message(116, {1, 0x7FFFFF}, 8)},
      {"kind 10", kNetRecording, bytes({10, 0xAA}), message(10, {0xAA}, 4)},
      {"kind 14 at logic -2", {-1, -2, 20}, bytes({14, 1}), message(14, {1}, 4)},
      {"kind 67", kRecording, bytes({67, 5}), message(67, {5}, 4)},
      {"kind 98", kRecording, bytes({98, 5}), message(98, {5}, 4)},
      // Layouts of older files, which the encoder (format version 20) never
      // writes.
      {"kind 6 at version 6 takes its byte but keeps the sender", {-1, 100, 6}, bytes({6, 9}), message(6, {neg(-1)}, 4),
       false},
      {"kind 6 before version 6", {-3, 100, 5}, bytes({6}), message(6, {neg(-3)}, 4), false},
      {"kind 13 at version 5, logic 16", {-1, 16, 5}, bytes({13}), message(13, {neg(-1), 128}, 8), false},
      {"kind 13 at version 6, logic 17", {-1, 17, 6}, bytes({13, 9, 2}), message(13, {neg(-1), 2}, 8), false},
      {"kind 15 at version 4 reads its first byte twice", {-1, 100, 4}, bytes({15, 0xF0, 7, 't', 0}),
       message(15, {0xF0, neg(-16), 7}, 14, 12, bytes({'t', 0})), false},
      {"kind 99 at version 12", {-1, 100, 12}, bytes({99, 1, 0, 0, 0, 2, 0, 0, 0}), message(99, {1, 2}, 8), false},
      {"kind 102 at version 11", {-1, 100, 11}, bytes({102, 1, 0, 0, 0, 2, 0, 0, 0}), message(102, {1, 2}, 8), false},
  };
  return cases;
}

// The encoder's input is the kind byte and the whole payload, without the length. It must
// therefore find the size of a blob from its size word and the end of a text from its NUL.
std::array<std::byte, 1 + kPayloadBytes> wire_form(const RecordedMessage& m) {
  std::array<std::byte, 1 + kPayloadBytes> out{};
  out[0] = std::byte{m.kind};
  std::copy(m.payload.begin(), m.payload.end(), out.begin() + 1);
  return out;
}

TEST(MessageCodec, EveryStoredLayoutDecodesAndEncodesBack) {
  for (const auto& c : layout_cases()) {
    const auto decoded = decode_input_message(c.stored, c.context);
    ASSERT_TRUE(decoded.has_value()) << c.label;
    // The next message of a body starts where this one ends, so a wrong count would shift
    // everything after it even when the message itself is right.
    EXPECT_EQ(decoded->taken, c.stored.size()) << c.label;
    EXPECT_EQ(decoded->message.kind, c.expected.kind) << c.label;
    EXPECT_EQ(decoded->message.length, c.expected.length) << c.label;
    // The whole payload is compared, past the length too, so bytes that the message doesn't use
    // must be as in a fresh record.
    EXPECT_TRUE(decoded->message.payload == c.expected.payload) << c.label;
    if (!c.both_ways) continue;
    std::array<std::byte, 4096> out{};
    // Encoding starts from the expected message and not from the decoded one, so a mistake made
    // alike in both directions still shows.
    const auto written = encode_input_message(wire_form(c.expected), c.context, out);
    ASSERT_TRUE(written.has_value()) << c.label;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*written)), c.stored) << c.label;
  }
}

TEST(MessageCodec, EveryLayoutCutShortGivesCode0) {
  for (const auto& c : layout_cases()) {
    // Sizes start at 1 because an empty input has its own case among the refusals. Rows of a
    // single byte have nothing to cut and pass through without a check.
    for (std::size_t size = 1; size < c.stored.size(); ++size) {
      const Bytes cut(c.stored.begin(), c.stored.begin() + static_cast<std::ptrdiff_t>(size));
      const auto decoded = decode_input_message(cut, c.context);
      ASSERT_FALSE(decoded.has_value()) << c.label << " cut to " << size;
      EXPECT_EQ(decoded.error(), DecodeError::cut_short) << c.label << " cut to " << size;
    }
  }
}

TEST(MessageCodec, DecodeRefusals) {
  Bytes text300(300, std::byte{'a'});
  const Bytes long_text = concat(concat(bytes({15, 1, 2}), text300), bytes({0}));
  // The size bytes 0x01, 0x04 are 0x0401, that is 1025. All 1025 bytes are there, so the refusal
  // comes from the size and not from missing input.
  const Bytes long_blob = concat(bytes({103, 0, 0x01, 0x04}), Bytes(1025, std::byte{1}));
  const struct {
    const char* label;
    MessageContext context;
    Bytes stored;
    DecodeError expected;
  } cases[] = {
      {"no bytes", kRecording, {}, DecodeError::cut_short},
      {"kind byte 1", kRecording, bytes({1}), DecodeError::not_allowed},
      {"kind 0 in a recording of sender -1", kRecording, bytes({0}), DecodeError::not_allowed},
      {"kind 13 at version 4", {-1, 100, 4}, bytes({13}), DecodeError::not_allowed},
      {"kind 103 of 1025 bytes", kRecording, long_blob, DecodeError::not_allowed},
      {"a text without its NUL", kRecording, bytes({15, 1, 2, 3, 'a'}), DecodeError::cut_short},
      {"a long text from an old peer", {0, 2, 20}, long_text, DecodeError::text_too_long},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_input_message(c.stored, c.context);
    ASSERT_FALSE(decoded.has_value()) << c.label;
    EXPECT_EQ(decoded.error(), c.expected) << c.label;
  }
}

TEST(MessageCodec, ALongTextKeeps280BytesAndTakesAllOfIt) {
  const Bytes text300(300, std::byte{'a'});
  const Bytes stored = concat(concat(bytes({15, 1, 2}), text300), bytes({0}));
  // These contexts cut a long text where a peer at logic version 2 gets text_too_long: a peer at
  // logic version 3, and a recording at logic version 2 with format version 4. In the latter the
  // first byte is read twice, but the bytes taken are the same.
  for (const MessageContext& context : {MessageContext{0, 3, 20}, MessageContext{-1, 2, 4}}) {
    // A frame message follows the text, so the count must stop right after the text's NUL, not at
    // the 280th character and not at the end of the input.
    const auto decoded = decode_input_message(concat(stored, bytes({2})), context);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->taken, stored.size());
    // Three words take 12 bytes, the kept characters 280 and the NUL one: 293.
    EXPECT_EQ(decoded->message.length, 293u);
    EXPECT_EQ(decoded->message.payload[12 + 279], std::byte{'a'});
    EXPECT_EQ(decoded->message.payload[12 + 280], std::byte{0});
  }
}

TEST(MessageCodec, AllowedKindsFollowSenderLogicAndFormatVersion) {
  const struct {
    std::uint8_t kind;
    MessageContext context;
    bool allowed;
  } cases[] = {
      {2, {-1, -4, 2}, true},      {67, {5, 500, 20}, true},     {0, {-2, 0, 20}, true},
      {0, {-1, 0, 20}, false},     {0, {0, 0, 20}, false},       {10, {0, 0, 2}, true},
      {10, {-2, 0, 13}, true},     {10, {-2, 0, 12}, false},     {10, {-1, 0, 20}, false},
      {13, {0, 0, 2}, true},       {13, {-1, 0, 5}, true},       {13, {-1, 0, 4}, false},
      {14, {0, -2, 20}, true},     {96, {0, -1, 20}, false},     {22, {-1, 100, 2}, true},
      {58, {0, -2, 20}, true},     {58, {0, -1, 20}, false},     {26, {0, -1, 20}, true},
      {27, {0, -2, 20}, false},    {98, {0, 29, 20}, true},      {98, {0, 28, 20}, false},
      {99, {-1, 0, 12}, true},     {99, {-1, 0, 16}, true},      {99, {-1, 0, 17}, false},
      {99, {0, 0, 12}, false},     {102, {-1, 0, 11}, true},     {102, {-1, 0, 12}, false},
      {103, {-1, 0, 12}, true},    {103, {-1, 0, 11}, false},    {104, {-2, 0, 13}, true},
      {104, {-1, 0, 20}, false},   {107, {-3, 0, 15}, true},     {107, {-3, 0, 14}, false},
      {108, {-1, 0, 17}, true},    {111, {-1, 0, 16}, false},    {112, {0, 121, 2}, true},
      {115, {0, 120, 20}, false},  {113, {-1, 0, 17}, true},     {114, {-1, 0, 16}, false},
      {116, {-1, 0, 19}, true},    {116, {-1, 0, 18}, false},    {116, {0, 500, 20}, false},
      {1, {-2, 0, 20}, false},     {100, {-2, 0, 20}, false},    {117, {-2, 500, 20}, false},
      {255, {0, 500, 20}, false},
  };
  // Most rows come in pairs on both sides of a limit. Kinds 98 and 112 to 115 go by the logic
  // version for peers: 98 is allowed at 29 but not at 28. Recordings use the format version for
  // the later kinds: 99 is allowed from 12 to 16, and 102 at 11 but no longer at 12.
  for (const auto& c : cases) {
    EXPECT_EQ(message_allowed(c.kind, c.context), c.allowed)
        << int{c.kind} << " at " << c.context.sender << "/" << c.context.logic_version << "/"
        << c.context.format_version;
  }
}

TEST(MessageCodec, EncoderRefusals) {
  std::array<std::byte, 4096> out{};
  // The output is captured by reference, so the checks can look at what a refused call left in it.
  // Every call writes to the same array from its start.
  const auto encode = [&out](const RecordedMessage& m, const MessageContext& context) {
    return encode_input_message(wire_form(m), context, out);
  };
  // Refused kinds: the kind byte is still written.
  auto result = encode(message(99, {1, 2}, 8), kRecording);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), EncodeError::not_allowed);
  EXPECT_EQ(out[0], std::byte{99});
  EXPECT_EQ(encode(message(104, {1, 2}, 8), kRecording).error(), EncodeError::not_allowed);
  EXPECT_EQ(encode(message(112, {1, 2}, 10), {0, 120, 20}).error(), EncodeError::not_allowed);
  // A caller passes every report as kind 112 and the encoder picks the kind byte from the size.
  // Kind 113 exists only as a stored byte, so it is refused as a message even though decoding
  // accepts it.
  EXPECT_EQ(encode(message(113, {1, 2}, 10), kRecording).error(), EncodeError::not_allowed);
  EXPECT_EQ(encode(message(102, {1, 2}, 8), kRecording).error(), EncodeError::not_allowed);
  EXPECT_EQ(encode(message(10, {1}, 4), kRecording).error(), EncodeError::not_allowed);

  // The kind is allowed here and only the size is wrong, so the error is unstorable. Encoding a
  // whole body relies on this difference: it leaves out messages that are not_allowed but stops at
  // an unstorable one.
  EXPECT_EQ(encode(message(103, {1, 1025}, 8), kRecording).error(), EncodeError::unstorable);
  EXPECT_EQ(encode(message(112, {1, 1025}, 8), kRecording).error(), EncodeError::unstorable);
  RecordedMessage no_nul = message(15, {1, 2, 3}, 1032);
  // The text starts at byte 12, after three words, and fills the payload to its end, so the
  // encoder finds no NUL to stop at.
  std::fill(no_nul.payload.begin() + 12, no_nul.payload.end(), std::byte{'a'});
  EXPECT_EQ(encode(no_nul, kRecording).error(), EncodeError::unstorable);

  // A report of 0 bytes has no stored form: refused, no kind byte written.
  out[0] = std::byte{0xEE};
  EXPECT_EQ(encode(message(112, {1, 0}, 8), kRecording).error(), EncodeError::unstorable);
  EXPECT_EQ(out[0], std::byte{0xEE});

  // Too small an output: the kind byte fits, the fields don't.
  std::array<std::byte, 4> small{};
  // Kind 9 needs five bytes, the kind and a 32-bit number, and the output has four.
  const auto cramped = encode_input_message(wire_form(message(9, {7}, 4)), kRecording, small);
  ASSERT_FALSE(cramped.has_value());
  EXPECT_EQ(cramped.error(), EncodeError::no_room);
  EXPECT_EQ(small[0], std::byte{9});
  const auto none = encode_input_message(wire_form(message(2, {}, 0)), kRecording, std::span<std::byte>{});
  EXPECT_EQ(none.error(), EncodeError::no_room);
}

TEST(MessageCodec, ABodyDecodesWithOffsetsAndEncodesBack) {
  const Bytes body = concat(concat(bytes({2, 9, 1, 0, 0, 0}), bytes({22, 7})), bytes({112, 0xFF, 1, 'a', 'b'}));
  const auto messages = decode_recorded_messages(body, kRecording);
  ASSERT_TRUE(messages.has_value());
  ASSERT_EQ(messages->size(), 4u);
  // Offsets count stored bytes: kind 2 takes one, kind 9 five, kind 22 two and the report five. So
  // the messages start at 0, 1, 6 and 8 in a body of 13 bytes.
  EXPECT_EQ(messages->view(0).body_offset, 0u);
  EXPECT_EQ(messages->view(1).body_offset, 1u);
  EXPECT_EQ(messages->view(2).body_offset, 6u);
  EXPECT_EQ(messages->view(3).body_offset, 8u);
  EXPECT_EQ(messages->view(3).kind, 112);
  EXPECT_EQ(messages->at(2), (RecordedMessage{6, 22, message(22, {7, 1}, 8).payload, 8}));
  const auto encoded = encode_recorded_messages(records_of(*messages), kRecording);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(*encoded, body);

  // A body without messages is valid both ways: the result is empty and not an error.
  EXPECT_TRUE(decode_recorded_messages({}, kRecording)->empty());
  EXPECT_TRUE(encode_recorded_messages({}, kRecording)->empty());
}

TEST(MessageCodec, ABodyStopsAtTheFirstFaultWithItsOffset) {
  const auto cut_in_kind_9 = decode_recorded_messages(bytes({2, 2, 9, 1, 0, 0}), kRecording);
  ASSERT_FALSE(cut_in_kind_9.has_value());
  // The offset is where the faulty message starts, not where the bytes ran out: kind 9 begins at 2
  // and lacks one of its four number bytes.
  EXPECT_EQ(cut_in_kind_9.error(), (BodyDecodeError{DecodeError::cut_short, 2}));
  const auto bad_kind = decode_recorded_messages(bytes({2, 22, 7, 1, 2}), kRecording);
  ASSERT_FALSE(bad_kind.has_value());
  // The 7 at offset 2 belongs to kind 22, so the kind byte 1 is met at offset 3. The valid frame
  // message after it doesn't save the body.
  EXPECT_EQ(bad_kind.error(), (BodyDecodeError{DecodeError::not_allowed, 3}));
}

/// The messages a walk hands its visitor, copied.
std::expected<std::vector<RecordedMessage>, BodyDecodeError> walked(const Bytes& body, const MessageContext& context) {
  std::vector<RecordedMessage> seen;
  // The visitor gets a reference to a record that the walk uses again, so each one must be copied
  // here. A kept pointer would show a later message.
  const auto count = walk_recorded_messages(body, context, [&](const RecordedMessage& m) { seen.push_back(m); });
  if (!count) return std::unexpected(count.error());
  EXPECT_EQ(*count, seen.size());
  return seen;
}

TEST(MessageCodec, AWalkSeesWhatDecodingGivesInEveryLayout) {
  for (const auto& c : layout_cases()) {
    // Each layout between frame ticks, twice: a reused record must not
    // carry anything from one message to the next.
    const Bytes body = concat(concat(concat(c.stored, bytes({2})), c.stored), bytes({2}));
    const auto decoded = decode_recorded_messages(body, c.context);
    ASSERT_TRUE(decoded.has_value()) << c.label;
    std::vector<RecordedMessage> records;
    for (const MessageView view : *decoded) records.push_back(view.record());
    EXPECT_EQ(walked(body, c.context), records) << c.label;
  }
  for (const Bytes& body : {bytes({2, 2, 9, 1, 0, 0}), bytes({2, 22, 7, 1, 2})}) {
    // Walking must report the same error at the same offset as decoding does, for a message cut
    // short and for a refused kind.
    EXPECT_EQ(walked(body, kRecording).error(), decode_recorded_messages(body, kRecording).error());
  }
  EXPECT_EQ(walked({}, kRecording), std::vector<RecordedMessage>{});
}

TEST(MessageCodec, ABodyWhoseDecodedBytesPassTheBoundIsTooLarge) {
  // A frame message takes 3 bytes, and every 32nd message an index entry
  // of 8: 40 frames take 120 + 16.
  const Bytes frames(40, std::byte{2});
  // The bound itself is still allowed: 40 frames need exactly 136 bytes.
  EXPECT_EQ(decode_recorded_messages(frames, kRecording, 136)->size(), 40u);
  const auto over = decode_recorded_messages(frames, kRecording, 135);
  ASSERT_FALSE(over.has_value());
  // After 39 frames 39 * 3 + 16 = 133 bytes are in use, and the 40th would make 136, one over.
  // Each frame is one stored byte, so the offset equals the message's index, 39.
  EXPECT_EQ(over.error(), (BodyDecodeError{DecodeError::too_large, 39}));
  // The 33rd frame brings the second index entry: 99 + 16 bytes.
  EXPECT_EQ(decode_recorded_messages(frames, kRecording, 114).error(), (BodyDecodeError{DecodeError::too_large, 32}));
}

TEST(MessageCodec, ATenHourRoundDecodes) {
  // 50 frames a second for ten hours, a checksum each second.
  pvr::utils::ByteWriter out;
  for (int second = 0; second < 10 * 3600; ++second) {
    // One second is a checksum of five bytes and 50 frames of one byte each: 51 messages in 55
    // bytes.
    out.u8(9).u32(static_cast<std::uint32_t>(second));
    for (int frame = 0; frame < 50; ++frame) out.u8(2);
  }
  const auto body = decode_recorded_messages(out.bytes(), kRecording);
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), std::size_t{10 * 3600 * 51});
  RecordedMessage last_checksum = message(9, {10 * 3600 - 1}, 4);
  // The last checksum belongs to second 35,999 and so starts at 35,999 * 55 = 1,979,945. It is the
  // 51st message from the end, as its 50 frames follow it.
  last_checksum.body_offset = (10 * 3600 - 1) * 55;
  EXPECT_EQ(body->at(body->size() - 51), last_checksum);
}

TEST(MessageCodec, ALongBodyReadsAsItsMessagesOneByOne) {
  // Every stored layout, long and short, from a seeded generator: some
  // 200 KB of records, so that records meet the ends of their blocks.
  const auto cases = layout_cases();
  // The standard fixes the numbers this generator gives for a seed, and taking them with % avoids
  // the distributions, whose results may differ between libraries. So every run builds the same
  // body.
  std::mt19937 random(5);
  pvr::utils::ByteWriter out;
  while (out.size() < 100'000) {
    const auto& c = cases[random() % cases.size()];
    // The whole body is decoded in one context, so only rows written for that context may go in.
    // Rows of other senders or versions are passed over.
    const bool recording = c.context.sender == kRecording.sender && c.context.logic_version == kRecording.logic_version &&
                           c.context.format_version == kRecording.format_version;
    if (recording) out.bytes(c.stored);
    // Zero to three frames follow each pick, so the same layout lands at changing positions in the
    // body.
    for (int frames = random() % 4; frames > 0; --frames) out.u8(2);
  }
  const Bytes stored = out.take();
  const auto body = decode_recorded_messages(stored, kRecording);
  ASSERT_TRUE(body.has_value());
  std::vector<RecordedMessage> expected;
  // The expected list comes from decoding one message at a time, moving on by the bytes taken. A
  // message decoded alone doesn't know its place in the body, so the offset is set by hand before
  // the comparison.
  for (std::size_t offset = 0; offset < stored.size();) {
    auto one = decode_input_message(std::span(stored).subspan(offset), kRecording);
    ASSERT_TRUE(one.has_value());
    one->message.body_offset = offset;
    expected.push_back(one->message);
    offset += one->taken;
  }
  ASSERT_EQ(body->size(), expected.size());
  EXPECT_TRUE(records_of(*body) == expected);
  // Reading message i alone, from the last to the first.
  for (std::size_t i = expected.size(); i-- > 0;) ASSERT_EQ(body->at(i), expected[i]) << i;
}

TEST(MessageCodec, AViewReadsWordsAsTheFixedFormHasThem) {
  const auto body = decode_recorded_messages(bytes({15, 1, 2, 3, 'h', 'i', 0, 2}), kRecording);
  ASSERT_TRUE(body.has_value());
  const MessageView text = body->view(0);
  EXPECT_EQ(text.length(), 15u);
  EXPECT_EQ(text.word(1), 2u);
  EXPECT_EQ(text.word(3), 0x00006968u);  // "hi", its NUL and one byte past the length
  // A word past the message's length reads as 0, up to the last one at index 257. The frame
  // message comes right after this text in the body, and none of its bytes may show up here.
  EXPECT_EQ(text.word(4), 0u);
  EXPECT_EQ(text.word(257), 0u);
  const MessageView frame = body->view(1);
  EXPECT_EQ(frame.body_offset, 7u);
  EXPECT_EQ(frame.length(), 0u);
  EXPECT_EQ(frame.word(0), 0u);
  EXPECT_EQ(frame.record(), (RecordedMessage{7, 2, {}, 0}));
}

TEST(MessageCodec, BodyEncodingLeavesOutRefusedKindsAndNamesAFailingMessage) {
  const std::vector<RecordedMessage> messages = {message(2, {}, 0), message(99, {1, 2}, 8), message(9, {5}, 4),
                                                 message(103, {1, 1025}, 8), message(2, {}, 0)};
  // The first three messages include kind 99, which isn't allowed at format version 20. It is left
  // out without an error and the other two are written one after the other.
  const auto left_out = encode_recorded_messages(std::span(messages).first(3), kRecording);
  ASSERT_TRUE(left_out.has_value());
  EXPECT_EQ(*left_out, bytes({2, 9, 5, 0, 0, 0}));
  const auto failed = encode_recorded_messages(messages, kRecording);
  ASSERT_FALSE(failed.has_value());
  // The index counts the messages given, not those written: kind 99 at index 1 was left out but
  // still counts, so the oversized blob is number 3.
  EXPECT_EQ(failed.error(), (BodyEncodeError{EncodeError::unstorable, 3}));
  const std::vector<RecordedMessage> empty_report = {message(2, {}, 0), message(112, {1, 0}, 8)};
  // A report of 0 bytes is unstorable and not a refused kind, so it fails the whole body instead
  // of being left out.
  EXPECT_EQ(encode_recorded_messages(empty_report, kRecording).error(), (BodyEncodeError{EncodeError::unstorable, 1}));
}

TEST(MessageCodec, RecordsAndInputMessagesConvertBothWays) {
  const RecordedMessage report = message(112, {neg(-1), 3}, 11, 8, bytes({'a', 'b', 'c'}));
  const pvr::sim::InputMessage input = to_input_message(report);
  EXPECT_EQ(input.kind, 112);
  EXPECT_EQ(input.length, 11);
  // The three bytes after the two words fill a third word, low byte first with a zero on top:
  // 0x61, 0x62, 0x63 become 0x00636261. The length stays 11, so the way back knows that the last
  // byte isn't part of the message.
  EXPECT_EQ(input.words, (std::vector<std::uint32_t>{neg(-1), 3, 0x00636261}));
  EXPECT_EQ(to_recorded_message(input), report);

  pvr::sim::InputMessage oversized;
  oversized.kind = 9;
  // 300 words are more than a payload holds. The words that fit are kept, the last of them at
  // index 257, and the length of 5000 is cut to kPayloadBytes.
  oversized.words.assign(300, 7);
  oversized.length = 5000;
  const RecordedMessage kept = to_recorded_message(oversized);
  EXPECT_EQ(kept.length, kPayloadBytes);
  EXPECT_EQ(load_word_le(kept.payload, 257), 7u);
}

TEST(MessageCodec, RecordingContextComesFromTheClass) {
  RecordingHeader header;
  header.logic_version = 42;
  header.class_flag = 1;
  header.class_level = 2;
  // The sender comes from the two class fields: flag 1 with level 2 gives -2, flag 1 with level 0
  // gives -3, and flag 0 with level 0 gives -1. The number decides which kinds a recording may
  // hold, as kinds 0 and 104 are allowed for -2 but not for -1.
  EXPECT_EQ(recording_context(17, header).sender, -2);
  EXPECT_EQ(recording_context(17, header).logic_version, 42);
  EXPECT_EQ(recording_context(17, header).format_version, 17);
  header.class_level = 0;
  EXPECT_EQ(recording_context(17, header).sender, -3);
  header.class_flag = 0;
  EXPECT_EQ(recording_context(17, header).sender, -1);
}

}  // namespace
}  // namespace pvr::protocol::wagame
