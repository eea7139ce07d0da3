/// @file lobby_pipe.h Our lobby Host and our Guests joined by byte pipes in
/// memory, without sockets: each step moves what either side queued into
/// its pipe, delivers it, and calls the host's service with the bytes each
/// pipe still holds, as the runtimes do every 10 ms of "now". A round takes
/// both ends' streams, which then gather what the pipes carry until the
/// round is over. Header-only, without a test framework; its users link
/// the lobby and session libraries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "game/round/round_outcome.h"
#include "protocol/lobby/guest.h"
#include "protocol/lobby/host.h"
#include "protocol/session/frame.h"
#include "utils/bytes.h"

namespace pvr::test {

/// Bytes written at one end, read at the other, at most `rate` a step.
struct BytePipe {
  utils::Bytes bytes;
  void write(utils::ByteView more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  utils::Bytes read(std::size_t most) {
    const std::size_t n = std::min(most, bytes.size());
    utils::Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
  }
};

class LobbyPipes {
 public:
  /// A step of "now", and how often the host asks for answers.
  static constexpr std::int64_t kStepMs = 10;
  static constexpr std::int64_t kAskEveryMs = 2'000;

  struct End {
    protocol::lobby::Guest* guest = nullptr;
    std::size_t slot = 0;
    BytePipe to_host;
    BytePipe to_guest;
    bool open = true;
    bool in_round = false;
    protocol::session::FramedStream host_round;
    protocol::session::FramedStream guest_round;
  };

  LobbyPipes(protocol::lobby::Host& host, std::int64_t now) : host_(host), now_(now) {}

  std::int64_t now() const { return now_; }
  End& end(std::size_t i) { return ends_[i]; }
  /// Bytes either pipe moves in one step.
  std::size_t rate = std::size_t{1} << 20;

  /// The guest's connection opens: the host takes it, the guest starts its
  /// join. None when the host has no slot for it.
  std::optional<std::size_t> connect(protocol::lobby::Guest& guest, std::uint32_t address) {
    const auto slot = host_.accept_guest(address, now_);
    if (!slot) return std::nullopt;
    guest.start_join(now_);
    ends_.push_back(End{});
    ends_.back().guest = &guest;
    ends_.back().slot = *slot;
    return ends_.size() - 1;
  }

  /// One step of kStepMs.
  void step() {
    now_ += kStepMs;
    for (End& e : ends_) {
      if (!e.open) continue;
      e.to_host.write(e.guest->take_outgoing());
      e.to_guest.write(host_.take_outgoing(e.slot));
      deliver(e);
      e.to_host.write(e.guest->take_outgoing());
      e.to_guest.write(host_.take_outgoing(e.slot));
      close_if_done(e);
      if (e.open) e.guest->check_timeouts(now_);
    }
    std::array<std::size_t, protocol::lobby::kGuestSlots> pending{};
    for (const End& e : ends_) {
      if (e.open) pending[e.slot] = e.to_guest.bytes.size();
    }
    host_.service(pending, now_);
    if (!host_.answers_pending()) {
      asked_at_.reset();
    } else if (!asked_at_) {
      asked_at_ = now_;
    } else if (now_ - *asked_at_ >= kAskEveryMs) {
      asked_at_ = now_;
      (void)host_.ask_answers();
    }
  }

  void run(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += kStepMs) step();
  }

  /// Every end whose guest starts the round hands its streams to it.
  void start_round() {
    for (End& e : ends_) {
      if (!e.open || e.guest->reason() != protocol::lobby::CloseReason::round_started) continue;
      e.in_round = true;
      e.host_round = host_.take_stream(e.slot);
      e.guest_round = e.guest->take_stream();
      e.host_round.set_kind(static_cast<std::int32_t>(protocol::session::FrameKind::session));
      e.guest_round.set_kind(static_cast<std::int32_t>(protocol::session::FrameKind::session));
    }
  }

  /// The streams back: the host's first, then its round_over, then each guest's.
  void end_round(game::RoundOutcome outcome, std::optional<std::uint8_t> winner) {
    for (End& e : ends_) {
      if (e.in_round) host_.give_back_stream(e.slot, std::move(e.host_round));
    }
    host_.round_over(outcome, winner, now_);
    for (End& e : ends_) {
      if (!e.in_round) continue;
      e.in_round = false;
      e.guest->round_over(std::move(e.guest_round), outcome, winner, now_);
    }
  }

 private:
  void deliver(End& e) {
    const utils::Bytes up = e.to_host.read(rate);
    const utils::Bytes down = e.to_guest.read(rate);
    if (e.in_round) {
      (void)e.host_round.append(up);
      (void)e.guest_round.append(down);
      return;
    }
    if (!up.empty()) host_.receive(e.slot, up, now_);
    if (!down.empty()) e.guest->receive(down, now_);
  }

  /// A closed guest's connection closes once its bytes are written; so does
  /// one whose host slot is gone.
  void close_if_done(End& e) {
    using protocol::lobby::CloseReason;
    using protocol::lobby::GuestState;
    using protocol::lobby::SlotState;
    const bool guest_done = e.guest->state() == GuestState::closed && e.guest->reason() != CloseReason::round_started;
    const bool host_done = host_.slot(e.slot).state == SlotState::gone && !host_.slot(e.slot).ended;
    if (guest_done && !e.to_host.bytes.empty()) {
      host_.receive(e.slot, e.to_host.read(e.to_host.bytes.size()), now_);
    }
    if (host_done && !e.to_guest.bytes.empty()) e.guest->receive(e.to_guest.read(e.to_guest.bytes.size()), now_);
    if (!guest_done && !host_done) return;
    e.open = false;
    e.guest->lose_connection();
    host_.connection_ended(e.slot);
  }

  protocol::lobby::Host& host_;
  std::int64_t now_;
  std::deque<End> ends_;
  std::optional<std::int64_t> asked_at_;
};

}  // namespace pvr::test
