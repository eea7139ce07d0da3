/// @file fuzz_recording_body.cpp The body decoder and encoder: the first
/// three input bytes choose the sender, logic and format version, the rest
/// is the body. At format version 20, what the decoder gives encodes to a
/// body that decodes to the same messages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/message_codec.h"

using namespace pvr::protocol::wagame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  MessageContext context;
  context.sender = static_cast<std::int8_t>(data[0]) % 8;
  if (context.sender < -3) context.sender = -3;
  context.logic_version = static_cast<std::int8_t>(data[1]) + 100;
  context.format_version = data[2] % 21;
  const pvr::utils::ByteView body(reinterpret_cast<const std::byte*>(data + 3), size - 3);
  const auto messages = decode_recorded_messages(body, context);
  if (!messages) {
    if (messages.error().offset >= body.size() && !body.empty()) std::abort();
    return 0;
  }
  // The compact body holds what decoding one message at a time gives.
  std::vector<RecordedMessage> records;
  std::size_t offset = 0;
  for (const MessageView& view : *messages) {
    const auto one = decode_input_message(body.subspan(offset), context);
    if (!one || view.body_offset != offset || view.length() > kPayloadBytes) std::abort();
    RecordedMessage record = one->message;
    record.body_offset = offset;
    if (view.record() != record || messages->at(records.size()) != record) std::abort();
    records.push_back(record);
    offset += one->taken;
  }
  if (offset != body.size()) std::abort();
  for (const auto& m : records) {
    if (!std::all_of(m.payload.begin() + m.length, m.payload.end(), [](std::byte b) { return b == std::byte{0}; })) {
      std::abort();
    }
  }
  const auto encoded = encode_recorded_messages(records, context);
  if (!encoded || context.format_version != 20) return 0;
  const auto again = decode_recorded_messages(*encoded, context);
  if (!again || again->size() != records.size()) std::abort();
  std::size_t i = 0;
  for (const MessageView& view : *again) {
    const RecordedMessage& before = records[i++];
    if (view.kind != before.kind || view.length() != before.length ||
        !std::equal(view.payload.begin(), view.payload.end(), before.payload.begin())) {
      std::abort();
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  seeds.push_back({0xFF, 0, 20, 2, 9, 1, 0, 0, 0, 22, 7, 112, 0xFF, 1, 'a', 'b', 15, 1, 2, 3, 'h', 0, 47, 0x35, 0xFF,
                   50, 0x12, 0xFF, 5, 1, 2, 3, 4, 103, 1, 2, 0, 'x', 'y', 116, 1, 0xFE, 0xFF, 0xFF});
  seeds.push_back({0xFE, 0, 13, 0, 10, 1, 104, 1, 2, 3, 4, 5, 13, 1, 0x80, 6, 4});
  seeds.push_back({0x03, 30, 20, 13, 0x80, 112, 1, 'a', 'b', 15, 1, 2, 'x', 0, 6});
  seeds.push_back({0xFF, 0, 4, 15, 0xF0, 7, 't', 0, 13, 6});
}
