/// @file bodies.cpp The message handlers of the object kinds.
#include <algorithm>
#include <array>

#include "sim/core/board.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"
#include "sim/core/round_effects.h"

namespace pvr::sim {

namespace {

// Hands each message that reaches an object to the handler of its kind. Most kinds look up their
// own entry in the step's KindRules and do nothing without one; the Manager falls back to
// receive_other, which updates its body and the match state, emits events and passes many messages
// on to its children. The Listener uses no rules and filters by message type. Beside the handlers
// stand the worm's raw block view, its hashed size by logic version and a number-to-text helper.
std::int32_t manager_fixed(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

}  // namespace

// A rule for the Manager replaces the built-in handling as a whole; receive_other then runs only
// if the rule itself calls it.
void Manager::receive(Manager& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->manager != nullptr) {
    rules->manager(body, message, self);
    return;
  }
  receive_other(body, message, self);
}

void Manager::receive_other(Manager& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  const auto w = message.four_words();
  const auto word = [&](std::size_t n) { return static_cast<std::int32_t>(w[n]); };
  switch (message.type) {
    case kinds::kBeforeFrame:
      // The flag is up before the children hear of the frame, and physics_pass comes only after
      // the broadcast to them.
      body.in_frame = 1;
      self.broadcast_to_children(message);
      if (const KindRules* rules = self.context().rules; rules != nullptr && rules->physics_pass != nullptr) {
        rules->physics_pass(self);
      }
      return;
    case kinds::kSilenced:
      return;
    case kinds::kNuclearTest:
      self.context().emit(events::ClockShown{-word(0)});
      return;
    case kinds::kRoundOver:
      self.broadcast_to_children(message);
      body.round_over_told = 1;
      return;
    case kinds::kSelectWeapon:
    case kinds::kTurnStart:
    case kinds::kSelectWorm:
    case kinds::kNextWorm:
      self.context().emit(events::ClockShown{0});
      self.broadcast_to_children(message);
      return;
    case kinds::kWind:
      // Stored before the broadcast, so a child handling the message already finds the new wind in
      // the state.
      state.world_water.wind = word(0);
      self.broadcast_to_children(message);
      return;
    case kinds::kBoardLine:
      queue_board_line(message, self);
      return;
    case kinds::kWaterRise: {
      const std::int32_t level = manager_fixed(state.frame_block.water_level);
      body.water_seconds = word(1);
      body.water_from = level;
      body.water_progress = 0;
      // A rise lowers the number: level 500 and a first word of 40 run from 500 to 460, both in
      // 16.16, and the target stops at 0.
      body.water_to = std::max(0, level - manager_fixed(word(0)));
      state.set_lose_control_timer(12);
      return;
    }
    case kinds::kFlash:
      self.context().emit(events::FlashShown{word(0)});
      self.post_board_random(23, 1738);
      body.flash_seconds = word(0);
      body.flash_progress = 0;
      return;
    case kinds::kWeaponRain:
      self.context().emit(events::WeaponRainBegun{word(0), word(1), word(2), word(3)});
      state.camera_hold = 1;
      // Posting also draws a main random number, so effect_lines changes the random sequence that
      // follows; matches meant to run alike need the same value.
      if (state.effect_lines != 0) self.post_board_random(23, 0);
      body.rain_team = word(3);
      body.rain_shots = word(0);
      body.rain_delay = 0;
      body.rain_interval = word(1);
      body.rain_weapon = word(2);
      return;
    case kinds::kEarthquake:
      self.context().emit(events::EarthquakeShown{word(0), word(1)});
      state.camera_hold = 1;
      body.quake_seconds = word(0);
      body.quake_progress = 0;
      state.quake_team = word(1);
      if (state.effect_lines != 0) self.post_board_random(23, 0);
      return;
    case kinds::kHealthShownAgain:
      // Runs before the broadcast, so the children get the message after the scales have been
      // applied.
      apply_scales_of_justice(self);
      self.broadcast_to_children(message);
      self.play_sound(31, 5, 0x10000, 0x10000);
      return;
    default:
      self.broadcast_to_children(message);
      return;
  }
}

void Manager::periodic_crate_drop(Manager& body, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->periodic_crate_drop != nullptr) {
    rules->periodic_crate_drop(body, self);
  }
}

void Listener::receive(Listener& body, const Message& message, ObjectRef self) {
  // The range test has to come first, as it keeps types above 97 from indexing passes; those are
  // always forwarded, while types up to 97 need a non-zero entry.
  if (message.type > 97 || body.passes[message.type] != 0) {
    self.broadcast_to_children(message);
  }
}

// Without a rule the message ends here and isn't forwarded, so passing it on to the worm's
// children is up to the rule.
void Worm::receive(Worm& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->worm != nullptr) {
    rules->worm(body, message, self);
  }
}

// The tests run upward and the first match wins, each bound belonging to the next size: 29 gives
// 552, 30 gives 572, 391 gives 580 and 392 the full block.
std::size_t Worm::hashed_block_size(std::int32_t logic_version) {
  if (logic_version < 30) return 552;
  if (logic_version < 52) return 572;
  if (logic_version < 93) return 576;
  if (logic_version < 392) return 580;
  return kBlockSize;
}

// A view into the worm, not a copy: it shows later changes and is valid only while the worm stays
// where it is. Values appear in the host's byte order.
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
  // Runs at least once, so that 0 gives one digit. Digits come out lowest first, 305 as 5, 0, 3,
  // and are then copied backward.
  do {
    digits[d++] = static_cast<std::uint8_t>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) text[n++] = '-';
  while (d > 0) text[n++] = digits[--d];
  // One byte is kept for the closing zero, so a long text loses its last digits: -1234 in 4 bytes
  // becomes -12. Bytes after the zero stay as they were.
  const std::size_t copied = std::min(buffer.size() - 1, n);
  std::copy_n(text.begin(), copied, buffer.begin());
  buffer[copied] = 0;
}

void Team::receive(Team& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->team != nullptr) {
    rules->team(body, message, self);
  }
}

// The kinds below answer through their rules in the step's KindRules, and
// take no message when the step carries none.
void Landscape::receive(Landscape& body, const Message& message, ObjectRef self) {
  // The tests must keep this order: a step may carry no KindRules at all, and one that it carries
  // may leave this entry null.
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->landscape != nullptr) {
    rules->landscape(body, message, self);
  }
}
void Gravestone::receive(Gravestone& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->gravestone != nullptr) {
    rules->gravestone(body, message, self);
  }
}
void Projectile::receive(Projectile& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->projectile != nullptr) {
    rules->projectile(body, message, self);
  }
}
void Crate::receive(Crate& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->crate != nullptr) {
    rules->crate(body, message, self);
  }
}
void Mine::receive(Mine& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->mine != nullptr) {
    rules->mine(body, message, self);
  }
}
void OilDrum::receive(OilDrum& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->oil_drum != nullptr) {
    rules->oil_drum(body, message, self);
  }
}
void Fire::receive(Fire& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->fire != nullptr) {
    rules->fire(body, message, self);
  }
}
void Arrow::receive(Arrow& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->arrow != nullptr) {
    rules->arrow(body, message, self);
  }
}
void GasCloud::receive(GasCloud& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->gas_cloud != nullptr) {
    rules->gas_cloud(body, message, self);
  }
}
void Strike::receive(Strike& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->strike != nullptr) {
    rules->strike(body, message, self);
  }
}
void DragonBall::receive(DragonBall& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->dragon_ball != nullptr) {
    rules->dragon_ball(body, message, self);
  }
}
void TimedCharge::receive(TimedCharge& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->timed_charge != nullptr) {
    rules->timed_charge(body, message, self);
  }
}
// Has an entry of its own; rules set for Strike or Worm don't reach this kind.
void StrikeWorm::receive(StrikeWorm& body, const Message& message, ObjectRef self) {
  if (const KindRules* rules = self.context().rules; rules != nullptr && rules->strike_worm != nullptr) {
    rules->strike_worm(body, message, self);
  }
}

}  // namespace pvr::sim
