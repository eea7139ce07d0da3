/// @file rope.cpp The Ninja Rope: the shot of its tip, the tip's flight,
/// the attachment, the keys on the rope and the board line of the ropes
/// left.
#include <cstdint>
#include <cstdlib>

#include "sim/core/board.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/lines.h"
#include "sim/objects/services.h"
#include "sim/objects/weapons.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"
#include "sim/objects/wrapping.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

/// Word 14 of the rope's entry: byte 0 the shots a turn (signed; negative
/// unlimited), byte 1 the reach in units of 4.2 pixels, byte 2 the angle
/// mode.
constexpr std::size_t kRopeWeapon = 37;
constexpr std::size_t kRopeSettingsWord = 14;
/// The tip flies 20 pixels a frame; land nearer than 10 pixels holds none.
constexpr std::int32_t kRopeTipSpeed = 20 * kOne;
constexpr std::uint32_t kRopeNearest = 10;

std::int8_t rope_shots_byte(const MatchState& state) {
  return static_cast<std::int8_t>(state.weapons[kRopeWeapon].words[kRopeSettingsWord] & 0xFF);
}

/// The states in which the tip flies on whatever the turn says.
bool rope_flies_in(std::int32_t s, std::int32_t lv) {
  switch (s) {
    case 112: case 115: case 119: case 121: case 122: case 126: return true;
    case 136: return lv >= 484;
    case 101: case 139: return lv >= 151;
    default: return false;
  }
}

}  // namespace

void Worm::start_rope_shot(ObjectRef self) {
  MatchState& q = self.state();
  if (q.settings.free_rope_aim() == 0) aim_angle = clamp_rope_angle(aim_angle, q);
  animation.clear();
  animation.queue(540, aim_angle, q);
  const std::int32_t a = facing >= 0 ? aim_angle : wrapping::sub(0x20000, aim_angle);
  shoot_rope(static_cast<std::uint32_t>(a / 2), self);
  aim_mode = 0;
}

void Worm::shoot_rope(std::uint32_t angle, ObjectRef self) {
  MatchState& q = self.state();
  if (q.status.sync_snapshot_taken == 0 && q.status.sync_replaying == 0) q.status.sync_ready = 1;
  const auto settings = static_cast<std::uint32_t>(q.weapons[kRopeWeapon].words[kRopeSettingsWord]);
  if (rope_used == 0) {
    const std::int8_t shots = rope_shots_byte(q);
    ropes_left = shots >= 0 ? shots + 1 : shots;
  }
  rope_reach = static_cast<std::int32_t>((settings >> 8) & 0xFF) * 21 / 5;
  rope_angle = angle;
  rope_flying = 1;
  rope_tip = 0;
  rope_travel = 0;
  play_sound_placed(self, entity, SoundRef::effect(86), 3, kOne, kOne);
}

void Worm::rope_flight(ObjectRef self) {
  if (rope_flying == 0) return;
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t lv = logic(q);
  // 1. Whether the tip flies on.
  bool flies = rope_flies_in(e.state, lv);
  if (!flies && in_play != 0 && turn_over == 0) {
    flies = lv >= 77 ? e.state == 137 : std::abs(e.vy) < 8 * kOne;
  }
  if (!flies) {
    rope_flying = 0;
    return;
  }
  // 2. The tip's travel; the rope misses at its reach.
  rope_travel = wrapping::add(rope_travel, kRopeTipSpeed);
  rope_tip = rope_travel >> 16;
  if (rope_tip >= rope_reach) {
    rope_flying = 0;
    return;
  }
  // 3. Land within the tip's travel.
  const std::int32_t s = fixed_sin(rope_angle);
  const std::int32_t c = fixed_cos(rope_angle);
  const auto whole = [&](std::int32_t v) {
    return lv < 107 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u) : v;
  };
  const std::uint32_t l = land_on_ray(q, whole(e.x), whole(e.y), s, c, static_cast<std::uint32_t>(rope_tip));
  if (l == 0xFFFFFFFFu) return;
  // 4. The tip holds.
  rope_flying = 0;
  const auto li = static_cast<std::int32_t>(l);
  const std::int32_t ax = wrapping::add(e.x, wrapping::mul(li, s));
  const std::int32_t ay = wrapping::add(e.y, wrapping::mul(li, c));
  play_sound_at_point(self, ax, ay, SoundRef::effect(87), 3);
  // 5. Attaching.
  if (lv < 35) {
    if (!attach_line(q, self.id(), ax, ay)) return;
  } else {
    if (l < kRopeNearest) return;
    if (!start_line(q, e, ax, ay, wrapping::shl(li, 16), wrapping::neg(static_cast<std::int32_t>(rope_angle)))) return;
  }
  // 6. Attached.
  WormRecord& counters = record(q);
  ++counters.words[WormRecord::kRopes];
  if (ropes_left > 0) --ropes_left;
  counters.busy() = 0;
  enter_state(123, self);
  // 7. The turn's first rope counts as a shot.
  if (rope_used == 0) {
    ++shots_fired;
    const events::WeaponUsed used{static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm), shots_fired,
                                  shots_allowed, shot_index, shot_count, 0, static_cast<std::int32_t>(weapon)};
    self.context().emit(used);
    post_to_root(self, kinds::kWeaponUsed,
                 {team, worm, static_cast<std::uint32_t>(shots_fired), static_cast<std::uint32_t>(shots_allowed),
                  static_cast<std::uint32_t>(shot_index), static_cast<std::uint32_t>(shot_count), 0, weapon},
                 32, false);
    put_weapon_away(self);
  }
  rope_used = 1;
}

void Worm::rope_keys(ObjectRef self) {
  MatchState& q = self.state();
  rope_swing = 0;
  const std::int32_t d = key_right - key_left;
  if (d != 0) {
    push(self, self.id(), d * 6553, 6553, 0);
    rope_swing = 1;
  }
  if (key_up != 0) {
    set_line_length(q, self.id(), wrapping::sub(entity.line_length, 4 * kOne));
  } else if (key_down != 0 && entity.line_length < wrapping::shl(rope_reach, 16)) {
    set_line_length(q, self.id(), wrapping::add(entity.line_length, 4 * kOne));
  }
}

void Worm::tell_ropes_left(ObjectRef self) {
  MatchState& q = self.state();
  if (rope_shots_byte(q) <= 0) return;
  const bool flag = q.variant_3_rules != 0;
  self.post_board_line(team_colour + 17, ropes_left > 1 && flag ? 0 : 1, counted_line(ropes_left, flag));
}

}  // namespace pvr::sim
