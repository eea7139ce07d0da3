/// @file fuzz_game_session.cpp Arbitrary frames fed to a host and a guest
/// session through fake links, between steps, drops, input and the engine's
/// reading of the inbound queues. The host's link to slot 2 and the guest's
/// link are wired to each other, so that what one sends the other receives
/// at its next step: input queued on either side makes numbered packets,
/// relays and answers over many steps, among the frames the input forges.
///
/// The input is a list of operations, each a byte and its operands:
///   op % 8 == 0, 1  a raw frame for link op / 8 % 2 of the host (0) or the
///                   guest (1): u16 length (cut to 1100), then the bytes
///   op % 8 == 2     the same, with the bytes after the first 4 compressed
///   op % 8 == 3     a step of both sessions
///   op % 8 == 4     drop_peer(byte % 4, byte % 6) on one of them
///   op % 8 == 5     the engine pops the front entry of a slot's queue
///   op % 8 == 6     a message (kind, u32) queued, and a flush
///   op % 8 == 7     a link closes, stalls or changes its pending bytes
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/session/compression.h"
#include "protocol/session/game_session.h"
#include "support/fake_link.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::session;
using pvr::test::FakeLink;

namespace {

constexpr std::size_t kMostSteps = 64;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  pvr::utils::Bytes bytes(std::size_t count) {
    pvr::utils::Bytes out;
    while (count-- > 0 && at_ < size_) out.push_back(static_cast<std::byte>(data_[at_++]));
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void check_queues(const GameSession& session) {
  for (std::uint64_t s = 0; s < session.machines(); ++s) {
    for (const auto& entry : session.inbound(s).entries()) {
      // Every entry is a kind word and a payload padded to whole words.
      if (entry.bytes.size() < 4 || entry.bytes.size() % 4 != 0) std::abort();
    }
    if (session.inbound(s).fill() > 100) std::abort();
  }
  if (session.outbound_fill() > 100) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const auto version = static_cast<std::int32_t>(input.byte() % 2 == 0 ? 120 : 121);
  std::vector<FakeLink> host_links(3);
  FakeLink guest_link;
  std::vector<Link*> host_pointers{&host_links[0], &host_links[1], &host_links[2]};
  const std::vector<std::int32_t> versions{version, 121, version, 120};
  FakeLink::connect(host_links[1], guest_link);
  GameSession host(*check_setup(4, 0, 121, versions, kPackingLimit, host_pointers));
  GameSession guest(*check_setup(4, 2, 121, versions, kPackingLimit, {&guest_link}));
  host.set_error_collecting(true);
  guest.set_error_collecting(true);
  GameSession* sessions[2] = {&host, &guest};
  const auto link_of = [&](std::uint8_t op, std::uint8_t which) -> FakeLink& {
    return (op / 8) % 2 == 0 ? host_links[which % 3] : guest_link;
  };

  std::size_t steps = 0;
  while (!input.done()) {
    const std::uint8_t op = input.byte();
    switch (op % 8) {
      case 0: case 1: case 2: {
        FakeLink& link = link_of(op, input.byte());
        const std::size_t length = std::min<std::size_t>(input.byte() | (std::size_t{input.byte()} << 8), 1100);
        pvr::utils::Bytes frame = input.bytes(length);
        if (op % 8 == 2 && frame.size() >= 4) {
          const auto packed = pack_bytes(pvr::utils::ByteView(frame).subspan(4));
          frame.resize(4);
          frame.insert(frame.end(), packed.begin(), packed.end());
        }
        link.incoming.push_back(std::move(frame));
        break;
      }
      case 3:
        if (++steps > kMostSteps) return 0;
        host.step();
        guest.step();
        break;
      case 4: {
        GameSession& session = *sessions[(op / 8) % 2];
        const std::uint8_t slot = input.byte();
        session.drop_peer(slot % 4, input.byte() % 6);
        break;
      }
      case 5: {
        GameSession& session = *sessions[(op / 8) % 2];
        PeerQueue& queue = session.inbound(input.byte() % 4);
        if (!queue.empty()) {
          const auto prefix = read_u32_prefix(queue.front());
          if (prefix.value > 255) std::abort();
          queue.pop();
        }
        break;
      }
      case 6: {
        GameSession& session = *sessions[(op / 8) % 2];
        pvr::protocol::wagame::RecordedMessage message;
        message.kind = input.byte();
        const auto word = input.bytes(4);
        std::copy(word.begin(), word.end(), message.payload.begin());
        message.length = input.byte() % 12;
        MessageQueue queue{message};
        session.queue_input(queue);
        session.flush();
        break;
      }
      default: {
        FakeLink& link = link_of(op, input.byte());
        const std::uint8_t what = input.byte();
        if (what % 3 == 0) link.open = false;
        if (what % 3 == 1) link.stalled_flag = !link.stalled_flag;
        if (what % 3 == 2) link.pending_bytes = std::uint32_t{input.byte()} * 32;
        break;
      }
    }
    check_queues(host);
    check_queues(guest);
  }
  for (int i = 0; i < 4; ++i) {
    host.step();
    guest.step();
  }
  check_queues(host);
  check_queues(guest);
  for (GameSession* session : sessions) {
    for (const NotedLinkError& noted : session->take_noted_errors()) {
      if (noted.slot >= session->machines()) std::abort();
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // A data packet of two messages from guest 1 to the host, one from the
  // host to the guest, a question, a mask and a few steps.
  std::vector<std::uint8_t> seed{1};
  const auto add_frame = [&seed](std::uint8_t op, std::uint8_t link, const pvr::utils::Bytes& frame) {
    seed.push_back(op);
    seed.push_back(link);
    seed.push_back(static_cast<std::uint8_t>(frame.size() & 0xFF));
    seed.push_back(static_cast<std::uint8_t>(frame.size() >> 8));
    for (const std::byte b : frame) seed.push_back(std::to_integer<std::uint8_t>(b));
  };
  add_frame(2, 0, pvr::utils::make_bytes({0x01, 1, 0, 0, 9, 1, 2, 3, 4, 8, 1, 0, 0, 0, 2, 0, 0, 0, 2}));
  add_frame(10, 0, pvr::utils::make_bytes({0x00, 1, 0, 0, 6, 9, 5, 0, 0, 0, 116, 1, 2, 3}));
  add_frame(8, 0, pvr::utils::make_bytes({0x33, 7, 0, 0}));
  add_frame(8, 0, pvr::utils::make_bytes({0x10, 0x03, 0, 0}));
  seed.insert(seed.end(), {3, 3, 5, 1, 13, 2, 4, 2, 3, 6, 9, 1, 0, 0, 0, 4, 3, 7, 1, 0, 3});
  pvr::test::add_seed(seeds, pvr::utils::ByteView(reinterpret_cast<const std::byte*>(seed.data()), seed.size()));
}
