/// @file fake_link.h A framed link in memory for session tests: it records
/// what is sent, hands out the frames it is fed, and lets the test open,
/// close, stall it and set its pending bytes. Two links can be wired so
/// that what one sends the other receives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <vector>

#include "protocol/session/frame.h"
#include "protocol/session/link.h"
#include "utils/bytes.h"

namespace pvr::test {

class FakeLink final : public pvr::protocol::session::Link {
 public:
  bool is_open() const override { return open; }
  bool stalled(std::uint64_t peer_slot) const override {
    return stalled_flag || std::ranges::find(stalled_slots, peer_slot) != stalled_slots.end();
  }
  std::uint32_t pending() const override { return pending_bytes; }

  std::expected<pvr::utils::Bytes, std::int32_t> receive(std::size_t maximum) override {
    ++receive_calls;
    while (!incoming.empty()) {
      pvr::utils::Bytes frame = std::move(incoming.front());
      incoming.pop_front();
      // A frame longer than the maximum is dropped, as a stream link does.
      if (frame.size() + pvr::protocol::session::kFrameHeaderBytes <= maximum) return frame;
    }
    return std::unexpected(receive_error);
  }

  std::expected<void, std::int32_t> send(pvr::utils::ByteView payload) override {
    if (send_error != 0) return std::unexpected(send_error);
    sent.emplace_back(payload.begin(), payload.end());
    if (peer != nullptr) peer->incoming.emplace_back(payload.begin(), payload.end());
    return {};
  }

  std::int32_t close(std::int32_t code) override {
    open = false;
    close_codes.push_back(code);
    return close_result;
  }

  void set_kind(std::int32_t value) override { kind = value; }

  /// Wires two links both ways.
  static void connect(FakeLink& a, FakeLink& b) {
    a.peer = &b;
    b.peer = &a;
  }

  bool open = true;
  bool stalled_flag = false;
  /// The peers it reports stalled besides, when stalled_flag is clear.
  std::vector<std::uint64_t> stalled_slots;
  std::uint32_t pending_bytes = 0;
  /// What receive gives once the fed frames are used up.
  std::int32_t receive_error = pvr::protocol::session::link_error::nothing_to_read;
  /// Non-zero: every send fails with it.
  std::int32_t send_error = 0;
  std::int32_t close_result = 0;
  std::int32_t kind = 1;
  std::deque<pvr::utils::Bytes> incoming;
  std::vector<pvr::utils::Bytes> sent;
  std::vector<std::int32_t> close_codes;
  int receive_calls = 0;
  FakeLink* peer = nullptr;
};

}  // namespace pvr::test
