/// @file fuzz_framed_stream.cpp The frame splitter and the stream link: the
/// input is a list of commands (append a piece, read with a maximum, switch
/// the kind, take answers or the stream) followed by the peer's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/session/frame.h"
#include "protocol/session/link.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::session;

namespace {

void check_answers(const std::vector<pvr::utils::Bytes>& answers) {
  for (const auto& a : answers) {
    if (a.size() != 4 || a[2] != std::byte{4} || a[3] != std::byte{0}) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte says how many command bytes follow; the rest is the stream.
  const std::size_t commands = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* command = data + 1;
  const pvr::utils::ByteView stream(reinterpret_cast<const std::byte*>(data + 1 + commands), size - 1 - commands);
  std::size_t fed = 0;
  FramedStream framed;
  StreamLink link{FramedStream()};
  for (std::size_t i = 0; i < commands || fed < stream.size(); ++i) {
    const std::uint8_t c = i < commands ? command[i] : 0;
    switch (c & 7) {
      case 0:
      case 1: {
        // A piece of 1 to 64 bytes, to both readers.
        const std::size_t piece = std::min<std::size_t>(1 + (c >> 2), stream.size() - fed);
        framed.append(stream.subspan(fed, piece));
        link.feed(stream.subspan(fed, piece));
        fed += piece;
        break;
      }
      case 2: {
        const std::size_t maximum = std::size_t{c} * 256 + 4;
        while (auto frame = framed.read_frame(maximum)) {
          if (frame->size() + 4 > maximum) std::abort();
        }
        auto got = link.receive(maximum);
        if (got && got->size() + 4 > maximum) std::abort();
        break;
      }
      case 3:
        framed.set_kind(1 + ((c >> 3) & 1));
        link.set_kind(1 + ((c >> 4) & 1));
        break;
      case 4: check_answers(framed.take_answers()); break;
      case 5: {
        // What goes out is whole frames, one after another.
        const auto outgoing = link.take_outgoing();
        for (std::size_t at = 0; at < outgoing.size();) {
          const auto header = read_frame_header(pvr::utils::ByteView(outgoing).subspan(at));
          if (!header || header->length < 4 || at + header->length > outgoing.size()) std::abort();
          at += header->length;
        }
        break;
      }
      case 6: framed = link.take_stream(); break;
      default:
        if (!link.send(pvr::utils::ByteView(stream).first(std::min<std::size_t>(stream.size(), c))).has_value() &&
            link.is_open()) {
          std::abort();
        }
        break;
    }
    if (framed.kept() > FramedStream::kMaxKeptFrames) std::abort();
  }
  while (framed.read_frame(kLobbyFrameMaximum)) {
  }
  check_answers(framed.take_answers());
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::utils::ByteWriter seed;
  // Append in pieces, read, switch to kind 2, append, read, switch back, read.
  seed.u8(9).u8(0x20).u8(2).u8(0x0B).u8(0x21).u8(2).u8(0x03).u8(2).u8(4).u8(6);
  for (std::uint8_t kind : {1, 3, 2, 1, 5, 9, 1}) seed.bytes(make_frame(kind, pvr::utils::make_bytes({1, 2, 3})));
  seed.bytes(pvr::utils::make_bytes({1, 0, 0, 0}));
  seed.bytes(make_frame(1, pvr::utils::Bytes(300)));
  pvr::test::add_seed(seeds, seed.bytes());
}
