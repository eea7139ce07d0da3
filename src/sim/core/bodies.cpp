/// @file bodies.cpp The message handlers of the object kinds.
#include <algorithm>
#include <array>

#include "sim/core/board.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"

namespace pvr::sim {

// The turn flow's own messages come with its rules; until then every
// message takes the second table.
void Manager::receive(Manager& body, const Message& message, ObjectRef self) {
  if (message.type == kinds::kBeforeFrame) {
    body.in_frame = 1;
    self.broadcast_to_children(message);
    if (const KindRules* rules = self.context().rules; rules != nullptr && rules->physics_pass != nullptr) {
      rules->physics_pass(self);
    }
    return;
  }
  receive_other(body, message, self);
}

void Manager::receive_other(Manager& /*body*/, const Message& message, ObjectRef self) {
  if (message.type == kinds::kBoardLine) {
    queue_board_line(message, self);
    return;
  }
  self.broadcast_to_children(message);
}

// Crates come with their own rules; until then the drop makes none.
void Manager::periodic_crate_drop(Manager& /*body*/, ObjectRef /*self*/) {}

void Listener::receive(Listener& body, const Message& message, ObjectRef self) {
  if (message.type > 97 || body.passes[message.type] != 0) {
    self.broadcast_to_children(message);
  }
}

void Worm::receive(Worm& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->worm != nullptr) {
    rules->worm(body, message, self);
  }
}

std::size_t Worm::hashed_block_size(std::int32_t logic_version) {
  if (logic_version < 30) return 552;
  if (logic_version < 52) return 572;
  if (logic_version < 93) return 576;
  if (logic_version < 392) return 580;
  return kBlockSize;
}

std::span<const std::uint8_t, Worm::kBlockSize> Worm::block_bytes() const {
  // The block's members are laid out without gaps (checked in the header).
  return std::span<const std::uint8_t, kBlockSize>(reinterpret_cast<const std::uint8_t*>(&team), kBlockSize);
}

void int_to_text(std::int32_t value, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) {
    return;
  }
  std::array<std::uint8_t, 12> text{};
  std::size_t n = 0;
  // The magnitude in 64 bits, so that the most negative value has one.
  std::int64_t v = value;
  const bool negative = v < 0;
  if (negative) v = -v;
  std::array<std::uint8_t, 10> digits{};
  std::size_t d = 0;
  do {
    digits[d++] = static_cast<std::uint8_t>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) text[n++] = '-';
  while (d > 0) text[n++] = digits[--d];
  const std::size_t copied = std::min(buffer.size() - 1, n);
  std::copy_n(text.begin(), copied, buffer.begin());
  buffer[copied] = 0;
}

// The kinds below handle no message yet.
void Team::receive(Team&, const Message&, ObjectRef) {}
void Landscape::receive(Landscape& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->landscape != nullptr) {
    rules->landscape(body, message, self);
  }
}
void Gravestone::receive(Gravestone&, const Message&, ObjectRef) {}
void Projectile::receive(Projectile& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->projectile != nullptr) {
    rules->projectile(body, message, self);
  }
}
void Crate::receive(Crate&, const Message&, ObjectRef) {}
void Mine::receive(Mine&, const Message&, ObjectRef) {}
void OilDrum::receive(OilDrum&, const Message&, ObjectRef) {}
void Fire::receive(Fire&, const Message&, ObjectRef) {}
void Arrow::receive(Arrow&, const Message&, ObjectRef) {}
void GasCloud::receive(GasCloud&, const Message&, ObjectRef) {}
void Strike::receive(Strike&, const Message&, ObjectRef) {}
void DragonBall::receive(DragonBall&, const Message&, ObjectRef) {}
void TimedCharge::receive(TimedCharge&, const Message&, ObjectRef) {}
void StrikeWorm::receive(StrikeWorm&, const Message&, ObjectRef) {}

}  // namespace pvr::sim
