/// @file bench_session_packets.cpp Packing and expanding session packets,
/// packing 64 full packets beside a plain hash-chain packer that gives the
/// same bytes, one host step relaying a packet from each of 12 guests
/// through in-memory stream links, and the frame splitter and byte queue
/// taking a frame in and out behind backlogs of every size.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "ratio.h"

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

/// The reference packer: the same stream, its matches found by a plain hash
/// chain (every earlier start of the window with the same hash of its three
/// bytes, taken farthest first and compared byte by byte), with the bits
/// written one at a time.
class ReferencePacker {
 public:
  Bytes pack(pvr::utils::ByteView in) {
    out_.clear();
    out_.push_back(std::byte{0});
    bit_byte_ = 0;
    bit_ = 0;
    head_.fill(-1);
    previous_.assign(in.size(), -1);
    std::size_t literal_start = 0;
    std::size_t chained = 0;
    std::size_t i = 0;
    while (i < in.size()) {
      for (; chained < i && chained + 3 <= in.size(); ++chained) {
        const std::size_t h = hash(in, chained);
        previous_[chained] = head_[h];
        head_[h] = static_cast<int>(chained);
      }
      const std::size_t limit = std::min<std::size_t>(273, in.size() - i);
      std::size_t best = 0;
      std::size_t distance = 0;
      if (limit >= 3) {
        // The chain runs from the nearest start back; the plain scan's
        // order, farthest first, lets a full-length match end the search.
        starts_.clear();
        for (int j = head_[hash(in, i)]; j >= 0 && i - static_cast<std::size_t>(j) <= 255;
             j = previous_[static_cast<std::size_t>(j)]) {
          starts_.push_back(static_cast<std::size_t>(j));
        }
        for (auto j = starts_.rbegin(); j != starts_.rend() && best < limit; ++j) {
          std::size_t k = 0;
          while (k < limit && in[*j + k] == in[i + k]) ++k;
          if (k >= 3 && k > best) {
            best = k;
            distance = i - *j;
          }
        }
      }
      if (best == 0) {
        ++i;
        if (i - literal_start == 256) {
          literals(in.subspan(literal_start, 256));
          literal_start = i;
        }
        continue;
      }
      literals(in.subspan(literal_start, i - literal_start));
      bits(1, 1);
      if (best < 18) {
        bits(static_cast<std::uint32_t>(best - 2), 4);
        bits(static_cast<std::uint32_t>(distance - 1), 8);
      } else {
        bits(0, 4);
        bits(static_cast<std::uint32_t>(distance), 8);
        bits(static_cast<std::uint32_t>(best - 18), 8);
      }
      i += best;
      literal_start = i;
    }
    literals(in.subspan(literal_start, i - literal_start));
    bits(1, 1);
    bits(0, 12);
    return out_;
  }

 private:
  static std::size_t hash(pvr::utils::ByteView in, std::size_t j) {
    const auto b = [&](std::size_t k) { return std::to_integer<std::uint32_t>(in[j + k]); };
    return ((b(0) << 8 ^ b(1)) << 4 ^ b(2)) & 4095;
  }
  void bits(std::uint32_t value, int count) {
    for (int k = count - 1; k >= 0; --k) {
      if ((value >> k) & 1u) out_[bit_byte_] |= std::byte{static_cast<std::uint8_t>(0x80u >> bit_)};
      if (++bit_ == 8) {
        bit_ = 0;
        bit_byte_ = out_.size();
        out_.push_back(std::byte{0});
      }
    }
  }
  void literals(pvr::utils::ByteView run) {
    if (run.empty()) return;
    bits(0, 1);
    bits(static_cast<std::uint32_t>(run.size() - 1), 8);
    out_.insert(out_.end(), run.begin(), run.end());
  }

  Bytes out_;
  std::size_t bit_byte_ = 0;
  unsigned bit_ = 0;
  std::array<int, 4096> head_{};
  std::vector<int> previous_;
  std::vector<std::size_t> starts_;
};

/// 64 full packets of four sorts in turn: all zero, random, periodic (a
/// random pattern of 1 to 40 bytes repeated) and text-like (words of a small
/// vocabulary).
std::vector<Bytes> sixty_four_packets() {
  constexpr std::string_view words[] = {"the ", "worm ", "jumps ", "over ", "a ", "crate ", "and ", "fires ",
                                        "at ", "team ", "blue ", "while ", "wind ", "blows ", "left ", "right "};
  std::mt19937 random(64);
  std::vector<Bytes> packets;
  for (int p = 0; p < 64; ++p) {
    Bytes bytes;
    switch (p % 4) {
      case 0: bytes.assign(kPackingLimit, std::byte{0}); break;
      case 1: bytes = random_bytes(kPackingLimit); bytes[0] = static_cast<std::byte>(p); break;
      case 2: {
        Bytes pattern(1 + random() % 40);
        for (auto& b : pattern) b = static_cast<std::byte>(random());
        for (std::size_t k = 0; k < kPackingLimit; ++k) bytes.push_back(pattern[k % pattern.size()]);
        break;
      }
      default:
        while (bytes.size() < kPackingLimit) {
          for (char c : words[random() % std::size(words)]) bytes.push_back(static_cast<std::byte>(c));
        }
        bytes.resize(kPackingLimit);
        break;
    }
    packets.push_back(std::move(bytes));
  }
  return packets;
}

void pack_64_packets_against_hash_chain(benchmark::State& state) {
  const std::vector<Bytes> packets = sixty_four_packets();
  ReferencePacker reference;
  for (const Bytes& packet : packets) {
    if (pack_bytes(packet) != reference.pack(packet)) {
      state.SkipWithError("the packers give different bytes");
      return;
    }
  }
  std::size_t sink = 0;
  pvr::bench::Ratio ratio;
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio(
        [&] {
          for (const Bytes& packet : packets) sink += pack_bytes(packet).size();
        },
        [&] {
          for (const Bytes& packet : packets) sink += reference.pack(packet).size();
        });
  }
  benchmark::DoNotOptimize(sink);
  pvr::bench::report(state, "vs_hash_chain", ratio);
}
BENCHMARK(pack_64_packets_against_hash_chain)->Iterations(1)->Unit(benchmark::kMillisecond);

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
