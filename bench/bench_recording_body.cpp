/// @file bench_recording_body.cpp Decoding and encoding a recording body of
/// typical messages, per byte of body, beside decoding it into one fixed-size
/// record per message.
#include <benchmark/benchmark.h>

#include <random>

#include "protocol/message_codec.h"

namespace {

using namespace pvr::protocol::wagame;

/// A body of about `size` bytes: frame messages with key and chat messages
/// among them, from a seeded generator.
pvr::utils::Bytes typical_body(std::size_t size) {
  std::mt19937 random(7);
  pvr::utils::ByteWriter out;
  while (out.size() < size) {
    switch (random() % 8) {
      case 0: out.u8(9).u32(random()); break;
      case 1: out.u8(18).u8(random() & 0xFF).u8(random() & 0x7F); break;
      case 2: out.u8(15).u8(1).u8(2).u8(3).text("good luck").u8(0); break;
      default: out.u8(2); break;
    }
  }
  return out.take();
}

constexpr MessageContext kContext{-1, 100, 20};

/// The baseline: every message decoded into a fixed-size record of its own,
/// up to the first that doesn't decode.
std::vector<RecordedMessage> fixed_records(pvr::utils::ByteView body) {
  std::vector<RecordedMessage> messages;
  for (std::size_t offset = 0; offset < body.size();) {
    auto decoded = decode_input_message(body.subspan(offset), kContext);
    if (!decoded) break;
    decoded->message.body_offset = offset;
    messages.push_back(decoded->message);
    offset += decoded->taken;
  }
  return messages;
}

void decode_body_fixed_records_baseline(benchmark::State& state) {
  const auto body = typical_body(static_cast<std::size_t>(state.range(0)));
  const auto first = fixed_records(body);
  const auto back = encode_recorded_messages(first, kContext);
  if (!back || *back != body) state.SkipWithError("the body doesn't decode whole");
  for (auto _ : state) {
    auto messages = fixed_records(body);
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["messages"] = static_cast<double>(first.size());
  state.counters["held_per_body_byte"] =
      static_cast<double>(first.capacity() * sizeof(RecordedMessage)) / static_cast<double>(body.size());
}
BENCHMARK(decode_body_fixed_records_baseline)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

/// Whether a compact body holds the messages of the fixed-record decode;
/// the 10 MB body is checked on its first mebibyte's worth of messages.
bool decodes_as_fixed_records(const RecordedBody& decoded, pvr::utils::ByteView body) {
  const auto fixed = fixed_records(body.first(std::min<std::size_t>(body.size(), 1 << 20)));
  if (fixed.empty() || decoded.size() < fixed.size()) return false;
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    if (decoded.at(i) != fixed[i]) return false;
  }
  return true;
}

void decode_body(benchmark::State& state) {
  const auto body = typical_body(static_cast<std::size_t>(state.range(0)));
  const auto first = decode_recorded_messages(body, kContext);
  if (!first || !decodes_as_fixed_records(*first, body)) {
    state.SkipWithError("the body decodes wrongly");
    return;
  }
  for (auto _ : state) {
    auto messages = decode_recorded_messages(body, kContext);
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  if (first) {
    state.counters["messages"] = static_cast<double>(first->size());
    state.counters["held_per_body_byte"] =
        static_cast<double>(first->held_bytes()) / static_cast<double>(body.size());
  }
}
BENCHMARK(decode_body)->Arg(1 << 16)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

/// Ten hours of a round: 50 frame messages a second, a checksum each second.
void decode_ten_hour_round(benchmark::State& state) {
  pvr::utils::ByteWriter out;
  for (std::uint32_t second = 0; second < 10 * 3600; ++second) {
    out.u8(9).u32(second);
    for (int frame = 0; frame < 50; ++frame) out.u8(2);
  }
  const auto body = out.take();
  const auto first = decode_recorded_messages(body, kContext);
  if (!first || !decodes_as_fixed_records(*first, body)) {
    state.SkipWithError("the round decodes wrongly");
    return;
  }
  for (auto _ : state) {
    auto messages = decode_recorded_messages(body, kContext);
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["messages"] = static_cast<double>(first->size());
  state.counters["held_per_body_byte"] = static_cast<double>(first->held_bytes()) / static_cast<double>(body.size());
}
BENCHMARK(decode_ten_hour_round)->Unit(benchmark::kMillisecond);

void encode_body(benchmark::State& state) {
  const auto body = typical_body(static_cast<std::size_t>(state.range(0)));
  const auto messages = fixed_records(body);
  const auto first = encode_recorded_messages(messages, kContext);
  if (!first || *first != body) state.SkipWithError("the body doesn't encode back");
  for (auto _ : state) {
    auto encoded = encode_recorded_messages(messages, kContext);
    benchmark::DoNotOptimize(encoded);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
}
BENCHMARK(encode_body)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace
