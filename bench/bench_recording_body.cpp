/// @file bench_recording_body.cpp Decoding and encoding a recording body of
/// typical messages, per byte of body.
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

void decode_body(benchmark::State& state) {
  const auto body = typical_body(static_cast<std::size_t>(state.range(0)));
  if (!decode_recorded_messages(body, kContext)) {
    state.SkipWithError("the body doesn't decode");
    return;
  }
  for (auto _ : state) {
    auto messages = decode_recorded_messages(body, kContext);
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(decode_body)->Arg(1 << 16)->Arg(1 << 20);

void encode_body(benchmark::State& state) {
  const auto body = typical_body(static_cast<std::size_t>(state.range(0)));
  const auto decoded = decode_recorded_messages(body, kContext);
  if (!decoded || encode_recorded_messages(*decoded, kContext) != body) {
    state.SkipWithError("the body doesn't decode and encode back");
    return;
  }
  const auto& messages = *decoded;
  for (auto _ : state) {
    auto body = encode_recorded_messages(messages, kContext);
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
}
BENCHMARK(encode_body)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace
