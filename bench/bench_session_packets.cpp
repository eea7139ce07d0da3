/// @file bench_session_packets.cpp Packing and expanding session packets,
/// one host step relaying a packet from each of 12 guests through in-memory
/// stream links, and the frame splitter and byte queue taking a frame in and
/// out behind backlogs of every size.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "protocol/session/compression.h"
#include "protocol/session/frame.h"
#include "protocol/session/link.h"
#include "utils/byte_queue.h"

namespace {

using namespace pvr::protocol::session;
using pvr::utils::Bytes;

constexpr std::size_t kPackingLimit = 1017;

/// A step's packed input as the session sends it: runs of small messages
/// (a kind byte and little-endian words) whose words repeat from step to
/// step with a few changing bits.
Bytes message_words(std::size_t size) {
  std::mt19937 random(1017);
  pvr::utils::ByteWriter out;
  std::uint32_t frame = 5000;
  while (out.size() < size) {
    switch (random() % 6) {
      case 0: out.u8(9).u32(frame++); break;
      case 1: out.u8(18).u8(static_cast<std::uint8_t>(random() & 3)).u32(0x00010000).u32(frame); break;
      case 2: out.u8(10).u32(0x21).u32(0); break;
      case 3: out.u8(6).u32(frame).u32(0xFFFFFFFF).u32(0x40); break;
      default: out.u8(2).u32(frame); break;
    }
  }
  Bytes bytes = out.take();
  bytes.resize(size);
  return bytes;
}

Bytes random_bytes(std::size_t size) {
  std::mt19937 random(7);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::byte>(random());
  return bytes;
}

void pack_message_words(benchmark::State& state) {
  const Bytes input = message_words(kPackingLimit);
  for (auto _ : state) benchmark::DoNotOptimize(pack_bytes(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(pack_bytes(input).size());
}
BENCHMARK(pack_message_words);

void pack_random_bytes(benchmark::State& state) {
  const Bytes input = random_bytes(kPackingLimit);
  for (auto _ : state) benchmark::DoNotOptimize(pack_bytes(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(pack_bytes(input).size());
}
BENCHMARK(pack_random_bytes);

void unpack_message_words(benchmark::State& state) {
  const Bytes stream = pack_bytes(message_words(kPackingLimit));
  std::array<std::byte, kUnpackedBytes> buffer{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(unpack_bytes(stream, buffer));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackingLimit));
}
BENCHMARK(unpack_message_words);

/// One host step with 12 guests: each guest's data packet (a 4-byte header
/// and a full packet's compressed input) arrives on its link, the host
/// reads it, relays it unchanged to the 11 other guests, expands it, and
/// hands every link's outgoing bytes to its connection.
void relay_twelve_guests(benchmark::State& state) {
  constexpr std::size_t kGuests = 12;
  std::vector<std::unique_ptr<StreamLink>> links;
  for (std::size_t i = 0; i < kGuests; ++i) {
    links.push_back(std::make_unique<StreamLink>(FramedStream()));
    links.back()->set_kind(2);
  }
  std::vector<Bytes> arriving;
  for (std::size_t i = 0; i < kGuests; ++i) {
    Bytes packet = {static_cast<std::byte>(i + 1), std::byte{1}, std::byte{0}, std::byte{0}};
    const Bytes payload = pack_bytes(message_words(kPackingLimit - i * 40));
    packet.insert(packet.end(), payload.begin(), payload.end());
    arriving.push_back(make_frame(2, packet));
  }
  std::array<std::byte, kUnpackedBytes> buffer{};
  std::size_t relayed = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kGuests; ++i) links[i]->feed(arriving[i]);
    for (std::size_t i = 0; i < kGuests; ++i) {
      auto packet = links[i]->receive(1035);
      if (!packet) continue;
      for (std::size_t j = 0; j < kGuests; ++j) {
        if (j != i) (void)links[j]->send(*packet);
      }
      benchmark::DoNotOptimize(unpack_bytes(pvr::utils::ByteView(*packet).subspan(4), buffer));
    }
    for (auto& link : links) {
      const Bytes out = link->take_outgoing();
      relayed += out.size();
      link->set_unsent(0);
    }
  }
  benchmark::DoNotOptimize(relayed);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kGuests));
}
BENCHMARK(relay_twelve_guests)->Unit(benchmark::kMicrosecond);

/// A stream that keeps a backlog of whole frames (the argument, in bytes)
/// while one more frame is appended and the oldest taken: the time per frame
/// stays the same whatever the backlog.
void framed_stream_behind_a_backlog(benchmark::State& state) {
  const Bytes frame = make_frame(2, message_words(200));
  FramedStream stream;
  stream.set_kind(2);
  const auto backlog = static_cast<std::size_t>(state.range(0));
  while (stream.buffered() + frame.size() <= backlog) stream.append(frame);
  for (auto _ : state) {
    stream.append(frame);
    benchmark::DoNotOptimize(stream.read_frame(1035));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["buffered"] = static_cast<double>(stream.buffered());
}
BENCHMARK(framed_stream_behind_a_backlog)->Arg(0)->Arg(4 << 10)->Arg(64 << 10)->Arg(FramedStream::kMaxBuffered - 2048);

/// A connection's send buffer with a steady backlog (the argument, in bytes)
/// while 4 KiB are queued and 4 KiB go out each turn: the time per turn, and
/// the memory held, follow the bytes queued, not the backlog or what has
/// passed through.
void send_buffer_behind_a_backlog(benchmark::State& state) {
  const Bytes piece = random_bytes(4096);
  pvr::utils::ByteQueue queue;
  queue.append(random_bytes(static_cast<std::size_t>(state.range(0))));
  // The first turn grows the buffer once; the measured turns don't.
  queue.append(piece);
  queue.take_front(piece.size());
  for (auto _ : state) {
    queue.append(piece);
    benchmark::DoNotOptimize(queue.view().data());
    queue.take_front(piece.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
  state.counters["held"] = static_cast<double>(queue.held());
}
BENCHMARK(send_buffer_behind_a_backlog)->Arg(0)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
