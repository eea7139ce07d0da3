/// @file worm_actions.cpp The weapon actions a worm carries out itself: the
/// melee weapons, the digging tools, the flights, the Suicide Bomber, the
/// Bungee, the Parachute, the Nuclear Test's fall-back, the team-wide
/// actions and the utilities.
#include "sim/objects/worm_actions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/lines.h"
#include "sim/objects/melee.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/turn_rules.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/weapons.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"
#include "sim/objects/wrapping.h"
#include "sim/objects/weapon_kinds.h"

namespace pvr::sim {

using namespace worm_rules;
using namespace wrapping;

namespace {

using u128 = unsigned __int128;

/// Bytes of the settings summary that only these actions read: the Jet
/// Pack's speed limit (i32, 16.16, 0 none) and the drill's own speed added
/// to its push (byte).
constexpr std::size_t kJetSpeedLimitAt = 264;
constexpr std::size_t kDrillSpeedPushAt = 268;

/// The smallest x >= 0 with l <= (a x) mod m <= r (0 <= l <= r < m), or
/// none. Each call either answers or recurses on (m mod a, a), as Euclid's
/// algorithm does, so the depth stays below 50 for 32-bit values.
std::optional<u128> first_multiple_in(u128 a, u128 m, u128 l, u128 r) {
  if (l == 0) return u128{0};
  a %= m;
  if (a == 0) return std::nullopt;
  // The smallest x whose product reaches l without wrapping. It is the answer only if that product
  // does not jump past r; otherwise no unwrapped multiple fits and the search must count wraps.
  const u128 x = (l + a - 1) / a;
  if (a * x <= r) return x;
  // No multiple of a lies in [l, r]: wrap y times, with (m y) mod a in
  // [(-r) mod a, (-l) mod a].
  const std::optional<u128> y = first_multiple_in(m % a, a, (a - r % a) % a, (a - l % a) % a);
  if (!y) return std::nullopt;
  // Turns the wrap count back into x. With a = 3, m = 10, l = 1, r = 2, the first try gives 3,
  // which is past 2; the inner call (1, 3, 1, 2) gives y = 1, and (1 + 10 + 2) / 3 = 4. Indeed 3 x
  // 4 = 12, which is 2 mod 10.
  return (l + m * *y + a - 1) / a;
}

/// The strike layer masks by the land's object collision level.
std::uint32_t mask_a(std::int32_t level) {
  // Level 2 already adds 0x20 here, while the other three masks add it only from level 3 on. At
  // level 2 this yields 0x21C6C and mask_d yields 0x21C4C; at the other levels the two agree.
  return 0x21C40u | (level >= 8 ? 0x1Cu : 0x0Cu) | (level >= 2 ? 0x20u : 0u);
}
std::uint32_t mask_b(std::int32_t level) {
  return 0x20C40u | (level >= 8 ? 0x1Cu : 0x0Cu) | (level > 2 ? 0x20u : 0u);
}
std::uint32_t mask_c(std::int32_t level) {
  // Yields the same value as mask_b at each level, only written with 0x0C folded into the base.
  // mask_d is this mask plus 0x1000.
  return 0x20C4Cu | (level > 2 ? 0x20u : 0u) | (level > 7 ? 0x10u : 0u);
}
std::uint32_t mask_d(std::int32_t level) {
  return 0x21C4Cu | (level > 2 ? 0x20u : 0u) | (level > 7 ? 0x10u : 0u);
}

/// The push of an action: (facing x (strength x sin(deg(angle)) / 10),
/// strength x cos(deg(angle)) / -10) with 32-bit products.
std::pair<std::int32_t, std::int32_t> angled_push(std::int32_t facing, std::int32_t strength, std::int32_t angle) {
  const std::uint16_t a = deg(angle);
  // The division by -10 turns a positive cosine into an upward push, since y grows downward. The
  // facing mirrors only the horizontal part, so a caller that passes 1 gets the push for a worm
  // facing right.
  return {mul(facing, div(mul(strength, fixed_sin(a)), 10)), div(mul(strength, fixed_cos(a)), -10)};
}

/// A full strike of the worm with its sound and effect.
bool full_strike(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t reach_x, std::int32_t reach_y,
                 std::int32_t strength, std::pair<std::int32_t, std::int32_t> push, std::int32_t kind,
                 std::uint32_t layers, std::int32_t sound, std::int32_t effect) {
  StrikeArea area;
  area.x = x;
  area.y = y;
  area.reach_x = reach_x;
  area.reach_y = reach_y;
  area.strength = strength;
  area.push_x = push.first;
  area.push_y = push.second;
  area.kind = kind;
  area.layers = layers;
  area.full = 1;
  // Sound 0 means a silent strike, so number 0 cannot be asked for as a sound through this helper.
  area.with_sound = sound != 0 ? 1 : 0;
  area.sound = static_cast<std::uint16_t>(sound);
  area.effect = effect;
  return strike(self, area);
}

// Clearing before queueing leaves the new picture as the only one, so it does not wait behind an
// earlier one. jet_step relies on this by calling it each frame.
void restart_animation(Worm& w, std::int32_t picture, std::int32_t phase, MatchState& q) {
  w.animation.clear();
  w.animation.queue(picture, phase, q);
}

// Position 1.0 in 16.16 marks the end of the picture's run; axe_step makes the same test itself,
// in the opposite sense.
bool animation_finished(const Worm& w) { return w.animation.position >= kOne; }

// Clearing the low 16 bits rounds toward minus infinity, not toward zero: 26.5 becomes 26.0, but
// -0.5 (0xFFFF8000) becomes -1.0.
std::int32_t fraction_cleared(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u);
}

// The name ends at the first zero byte, or fills the whole array when there is none. The view
// points into the worm's own storage, so it must not outlive the worm.
std::string_view worm_name_of(const Worm& w) {
  const auto end = std::find(w.worm_name.begin(), w.worm_name.end(), 0);
  return {reinterpret_cast<const char*>(w.worm_name.data()), static_cast<std::size_t>(end - w.worm_name.begin())};
}

/// The worm dies by its own weapon: all its health, the board line, the
/// explosion, state 135 and out of the round.
void blow_up(Worm& w, std::int32_t x, std::int32_t y, std::int32_t strength, std::int32_t report, bool health_first,
             ObjectRef self) {
  MatchState& q = self.state();
  const auto team = static_cast<std::int32_t>(w.team);
  const auto lose_all = [&] {
    // Health is read when the lambda runs, not when it is made. After an explosion only what is
    // then left is taken, and a worm already at 0 loses nothing more.
    if (const std::int32_t h = w.record(q).health(); h != 0) w.lose_health(h, 1, 1, self);
  };
  const auto board = [&] {
    // Team numbers start at 1 and the settings' slots at 0, hence the - 1. The line on the board
    // is posted only when the slot's flag is 0.
    if (q.settings.team_slot_flag(w.team - 1) == 0) {
      self.post_board_text(-3, w.team_colour + 17, worm_name_of(w), 1695, 0);
    }
  };
  // Both orders end in the same state but send their effects in a different sequence. The Suicide
  // Bomber takes the health first and the Kamikaze explodes first; swapping them would change the
  // course of the simulation.
  if (health_first) {
    lose_all();
    board();
    explode(self, x, y, 100, strength, report, team);
  } else {
    explode(self, x, y, 100, strength, report, team);
    lose_all();
    board();
  }
  w.enter_state(135, self);
  w.remove(self);
}

// Fire Punch.
const WeaponEntry* fire_punch_weapon(Worm& w, MatchState& q) {
  // A missing entry is recorded as a fidelity note and returned as null, so each caller must test
  // the result before it reads the words.
  const WeaponEntry* e = weapon_entry(q, w.weapon);
  if (e == nullptr) note_fidelity(q.fidelity_notes, kFirePunchWithoutWeaponNote);
  return e;
}

void start_fire_punch(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = w.entity;
  restart_animation(w, 512, 0, q);
  const WeaponEntry* entry = fire_punch_weapon(w, q);
  if (entry == nullptr) return;
  e.vx = 0;
  // Word 17 is a percentage of 6 pixels a frame upward: 100 gives -6.0 and 50 gives -3.0. A
  // missing entry returned earlier, with the picture already changed and the speed left alone.
  e.vy = div(mul(entry->words[17], -6 * kOne), 100);
  // Bit 25 stands in for the sign while the upward speed is at most 512.0: -6.0 is 0xFFFA0000 and
  // has it set, 0 does not. The land is opened at y + vy, where the next move leads, not where the
  // worm is now.
  if ((static_cast<std::uint32_t>(e.vy) & (1u << 25)) != 0) cut_land(self, 3, e.x >> 16, add(e.vy, e.y) >> 16);
}

void fire_punch_step(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = w.entity;
  w.follow_with_camera(q);
  // The test on the picture makes this happen once, when the rise ends. Without it the falling
  // picture would begin again on each frame.
  if (e.vy >= 0 && w.animation.picture != 283) restart_animation(w, 283, 0, q);
  if (!is_moving(e)) {
    w.enter_state(106, self);
    if (logic(q) > 94) w.slope_dirty = 1;
  } else if (e.vy < 0) {
    self.context().emit(events::ShotFuseShown{e.x, e.y, q.second_random});
    // The event carries the second random value as it was before these four draws. The draws must
    // stay even though their results are unused, because later users of that stream depend on its
    // position.
    for (int i = 0; i < 4; ++i) q.draw_second_random();
    const WeaponEntry* entry = fire_punch_weapon(w, q);
    if (entry == nullptr) return;
    // Strikes again on each rising frame, 8 pixels ahead of the worm. Once vy reaches 0 the punch
    // neither strikes nor cuts.
    full_strike(self, add(e.x, mul(w.facing, 8 * kOne)), e.y, 16 * kOne, 30 * kOne, entry->words[14],
                angled_push(w.facing, entry->words[16], entry->words[15]), 8, mask_b(q.land.object_collision_level),
                101, 79);
  }
  // The speed is read again after the strike, and the cut again lies one move ahead so that the
  // rise is not stopped by land.
  if (e.vy < 0) cut_land(self, 3, e.x >> 16, add(e.vy, e.y) >> 16);
}

// Kamikaze.
void start_kamikaze(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = w.entity;
  const WeaponEntry& entry = entry_or_none(q, w.weapon);
  // This is the digging budget that kamikaze_step lowers by 20 a step. With 100, the steps that
  // leave 80, 60, 40 and 20 cut land, and the fifth, which leaves 0, does not.
  w.action_value_c = static_cast<std::uint32_t>(entry.words[14]);
  // Four pictures per unit of aim, rounded to the nearest: an aim of 0.5 gives (2.0 + 0.5) >> 16 =
  // 2 and so picture 223, and -0.5 gives 227.
  restart_animation(w, 225 - (add(mul(w.aim_angle, 4), 0x8000) >> 16), 0, q);
  const LaunchPoint lp = w.launch_point(entry, q);
  std::int32_t cx = fraction_cleared(e.x);
  std::int32_t cy = fraction_cleared(e.y);
  // The coordinates are whole pixels by now, so being below 0x170001 means 23 or less, and such a
  // worm is moved to 24.
  const std::int32_t cy_top = cy < 0x170001 ? 24 * kOne : cy;
  // A border from the settings keeps the start 24 pixels inside all four sides, so a land 1920
  // wide allows x from 24 to 1896. A border of the land alone limits only the top, and without
  // either the place is left as it is.
  if (q.settings.border() != 0) {
    cx = std::min(sub(mul(q.land.width, kOne), 24 * kOne), cx < 0x170001 ? 24 * kOne : cx);
    cy = std::min(sub(mul(q.land.height, kOne), 24 * kOne), cy_top);
  } else if (q.land.border != 0) {
    cy = cy_top;
  }
  place_entity(q, self.id(), cx, cy);
  e.vx = lp.dx;
  e.vy = lp.dy;
  e.spin = 0;
  if (q.settings.replay_level() < 20) q.status.replay_wanted = 1;
}

/// -1.0 below -0x8000, 0 up to 0x8000, +1.0 above.
std::int32_t kamikaze_axis(std::int32_t v) { return v < -0x8000 ? -kOne : v <= 0x8000 ? 0 : kOne; }

/// 0 still flying, 1 fell in the water, 2 exploded.
std::int32_t kamikaze_step(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e0 = w.entity;
  const std::int32_t lv = logic(q);
  const WeaponEntry& entry = entry_or_none(q, w.weapon);
  const LaunchPoint lp = w.launch_point(entry, q);
  // Before logic version 60 the fraction is dropped on each step, so the path then runs on whole
  // pixels before each move.
  std::int32_t ex = lv < 60 ? fraction_cleared(e0.x) : e0.x;
  std::int32_t fy = lv < 60 ? fraction_cleared(e0.y) : e0.y;
  std::int32_t l = kamikaze_axis(lp.dx);
  std::int32_t m = kamikaze_axis(lp.dy);
  w.follow_with_camera(q);
  // The flight knows eight directions. A diagonal takes 3/5 on each axis, 39321 in 16.16, so a
  // step moves 9.6 pixels each way where a straight one moves 16.
  if (l != 0 && m != 0) {
    l = l * 3 / 5;
    m = m * 3 / 5;
  }
  // Shape 4 serves the straight directions, where one axis is 0, and shape 5 the diagonals.
  const std::int32_t shape = std::abs(l) < 6553 || std::abs(m) < 6553 ? 4 : 5;
  if (w.action_value_c != 0) {
    w.action_value_c = w.action_value_c > 20 ? w.action_value_c - 20 : 0;
    if (w.action_value_c != 0) cut_land(self, shape, ex >> 16, fy >> 16);
  }
  // Taken after the budgeted cut, so land that was just dug away does not end the flight. Land
  // that is still met does, but only after this step's move and strike.
  bool u = shape_meets_land(q, shape, ex >> 16, fy >> 16);
  bool v = u;
  // From logic version 441 on, a spent budget still allows one cut here. The second test, v,
  // decides only whether the worm may drown; u keeps the earlier result and still leads to the
  // explosion.
  if (lv >= 441 && w.action_value_c == 0) {
    cut_land(self, shape, ex >> 16, fy >> 16);
    v = shape_meets_land(q, shape, ex >> 16, fy >> 16);
  }
  ex = add(ex, mul(l, 16));
  fy = add(fy, mul(m, 16));
  place_entity(q, self.id(), ex, fy);
  full_strike(self, ex, fy, 24 * kOne, 24 * kOne, entry.words[17], angled_push(w.facing, entry.words[18], entry.words[19]),
              4, mask_c(q.land.object_collision_level), 101, 79);
  if (!u) {
    constexpr std::int32_t kFar = -0x2000000;  // -512.0
    const std::int32_t right = shl(q.land.width, 16);
    // More than 512 pixels beyond the left, top or right side counts as a hit, so a flight that
    // meets nothing still ends. The two forms of the right-hand test differ only where the 32-bit
    // sums wrap.
    u = ex < kFar || fy < kFar || (lv >= 60 ? right < sub(ex, 512 * kOne) : add(right, 512 * kOne) < ex);
  }
  self.context().emit(events::ShotEvent67{ex, fy, q.second_random});
  for (int i = 0; i < 4; ++i) q.draw_second_random();
  Entity& e = w.entity;
  // Drowning is tested before the explosion and starts 8 pixels below the water line. The worm
  // enters state 133 with the flight's speed, up to 16 pixels a frame on an axis.
  if ((fy >> 16) >= q.frame_block.water_level + 8 && (!v || lv <= 440)) {
    e.vx = mul(l, 16);
    e.vy = mul(m, 16);
    w.enter_state(133, self);
    return 1;
  }
  // The flight goes on only while no land was met and the worm's record shows no damage this turn,
  // so damage is enough to set it off in the open.
  if (!u && w.record(q).damage_this_turn() == 0) return 0;
  blow_up(w, ex, fy, entry.words[15], 0, false, self);
  return 2;
}

// Pneumatic Drill.
void start_drill(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  w.record(q).words[1] += 3;
  restart_animation(w, 361, 0, q);
  w.action_timer = entry_or_none(q, w.weapon).words[17];
  // From logic version 53 on, a worm at rest gets the smallest downward speed there is, 1/65536
  // pixel a frame, so that its speed is no longer zero.
  if (logic(q) >= 53 && !is_moving(w.entity)) {
    w.entity.vx = 0;
    w.entity.vy = 1;
  }
}

void drill_step(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  const WeaponEntry& entry = entry_or_none(q, w.weapon);
  w.play_sound_kind(self, SoundRef::effect(84), 1, 1, kOne);
  w.follow_with_camera(q);
  w.action_timer = sub(w.action_timer, 20);
  std::int32_t a = w.entity.x;
  std::int32_t b = w.entity.y;
  // Drawn on each frame, even when the forced first strike ignores it, so that the main random
  // stream advances the same way in both cases.
  const std::uint32_t r = q.draw_main_random();
  bool hits = false;
  if (w.last_hit_frame < 0) {
    w.last_hit_frame = 0;
    hits = true;
  } else {
    // Five of the sixteen values of these four bits pass, so on average 5 frames in 16 strike.
    hits = (r & 0xF0000u) < 0x50000u;
  }
  const std::int32_t vxs = q.settings.byte(kDrillSpeedPushAt) != 0 ? w.entity.vx : 0;
  if (hits) {
    const std::uint32_t d = q.draw_main_random();
    const std::uint32_t c = q.draw_main_random();
    b = add(static_cast<std::int32_t>(c & 0xFFFF), b);
    // The offset spans 3 pixels, centred 2 pixels behind the facing: from -3.5 to just under -0.5
    // facing right, and from 0.5 to just under 3.5 facing left. The draws for x, y and the push
    // side must keep their order.
    a = add(a, sub(sub(mul(static_cast<std::int32_t>(d & 0xFFFF), 3), shl(w.facing, 17)), 0x18000));
    cut_land(self, 2, a >> 16, b >> 16);
    const std::uint32_t t = q.draw_main_random();
    auto push = angled_push(1, entry.words[15], entry.words[16]);
    // Bit 8 of the draw picks the side of the push. The worm's own speed is added after the
    // mirroring, so it keeps its direction.
    push.first = add(mul(push.first, (t & 0x100u) != 0 ? -1 : 1), vxs);
    if (full_strike(self, a, b, 16 * kOne, 16 * kOne, entry.words[14], push, 2, mask_d(q.land.object_collision_level),
                    85, 0)) {
      w.last_hit_frame = static_cast<std::int32_t>(q.frame_block.frame);
    }
  }
  // Looks 8 pixels below the strike point, or below the worm itself on a frame without a strike;
  // the result only sets the value sent with the sound event.
  const ObjectId c = entity_hits_at(q, self.id(), a, add(b, 8 * kOne));
  self.context().emit(events::ActionHitSound{SoundRef::effect(84), c != 0 ? kOne : 0});
  // The timer loses 20 a frame, so a word 17 of 100 lasts five frames.
  if (w.action_timer <= 0) w.enter_state(101, self);
}

// Blow Torch.
void start_torch(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  WormRecord& record = w.record(q);
  record.words[2] += 3;
  record.words[1] += 5;
  const std::int32_t x = fraction_cleared(w.entity.x);
  place_entity(q, self.id(), x, fraction_cleared(w.entity.y));
  // torch_step computes x from this anchor, so it must match the place the worm was just given.
  w.walk_anchor = x;
  w.step_sound_index = 0;
  w.walk_phase = 0;
  restart_animation(w, 140, 0, q);
  w.aim_mode = 0;
  w.action_timer = entry_or_none(q, w.weapon).words[17];
  w.entity.pinned = logic(q) < 217 ? 1 : -1;
}

void torch_step(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  if (w.animation.picture != 140) return;
  Entity& e = w.entity;
  const WeaponEntry& entry = entry_or_none(q, w.weapon);
  const std::int32_t g = w.launch_point(entry, q).dy;
  const std::int32_t x0 = e.x;
  const std::int32_t y0 = e.y;
  // Each frame adds 0.06 of a cycle, so the whole part first rises on the 17th frame (17 x 3932 =
  // 66844). The anchor then moves to the worm's current x.
  w.walk_phase += 3932;
  w.animation.set_position(static_cast<std::int32_t>(w.walk_phase));
  if (static_cast<std::int32_t>(w.walk_phase >> 16) != w.step_sound_index) {
    w.walk_anchor = e.x;
    w.step_sound_index = static_cast<std::int32_t>(w.walk_phase >> 16);
  }
  // x follows from the anchor and the phase, 9 pixels a cycle or about 0.54 a frame, instead of
  // being summed up, so rounding does not build up within a cycle.
  const std::int32_t t = add(w.walk_anchor, mul(mul(w.facing, static_cast<std::int32_t>(w.walk_phase & 0xFFFF)), 9));
  // The vertical move is scaled by a further 4/5: a dy of 0.5 gives 0.5 x 9 x 0.06 x 0.8, about
  // 0.22 pixels, and a level aim leaves y unchanged.
  const std::int32_t d = add(e.y, div(mul(mul_shift(mul(g, 9), 3932), 4), 5));
  full_strike(self, add(t, mul(w.facing, 12 * kOne)), d, 12 * kOne, 25 * kOne, entry.words[14],
              angled_push(w.facing, entry.words[15], entry.words[16]), 7, mask_a(q.land.object_collision_level), 55, 0);
  // Shapes 6 to 8 dig left and 9 to 11 right, in the order up, level, down; an aim within about
  // 0.1 of level counts as level.
  const std::int32_t shape = (w.facing < 0 ? 6 : 9) + (g < -6553 ? 0 : g < 6554 ? 1 : 2);
  cut_land(self, shape, t >> 16, d >> 16);
  const std::uint32_t mask = e.collision_mask;
  // For this one move the worm collides by mask 2 alone. The old mask is put back before the
  // result is looked at, so both outcomes leave with it restored.
  e.collision_mask = 2;
  const bool placed = place_entity(q, self.id(), t, d);
  w.entity.collision_mask = mask;
  if (!placed) {
    w.enter_state(101, self);
    return;
  }
  // place_entity moves the worm when it succeeds, so this probe for ground also drops it 6 pixels.
  // That is why an edge has to restore x0 and y0.
  if (place_entity(q, self.id(), t, add(d, 6 * kOne))) {
    // An edge: back to where the step began, and the torch stops.
    place_entity(q, self.id(), x0, y0);
    w.enter_state(101, self);
    return;
  }
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 3> kSettle{{{5, 3}, {4, 2}, {3, 1}}};
  // The first free depth wins, and the worm then rises 2 pixels from it: free at 5 settles at 3,
  // free at 4 at 2, free at 3 at 1. When none is free it stays at d.
  for (const auto& [first, second] : kSettle) {
    if (place_entity(q, self.id(), t, add(d, first * kOne))) {
      place_entity(q, self.id(), t, add(d, second * kOne));
      break;
    }
  }
  const std::int32_t before = w.action_timer;
  w.action_timer = sub(w.action_timer, 20);
  // The old value is compared, so 20 or less means the timer has just run out: 21 leaves 1 and
  // goes on, 20 leaves 0 and stops.
  if (before >= 21) {
    w.follow_with_camera(q);
  } else {
    w.enter_state(101, self);
  }
}

// Battle Axe.
void axe_step(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t p = w.animation.picture;
  const bool running = w.animation.position < kOne;
  const std::int32_t level = q.land.object_collision_level;
  if (p == 400) {
    // The pictures run 400, 403, 406 and then state 101, each change waiting for the end of the
    // one before. The sound belongs to the start of the swing.
    if (!running) {
      restart_animation(w, 403, 0, q);
      w.play_sound_kind(self, SoundRef::effect(34), 0, 0, kOne);
    }
  } else if (p == 403) {
    if (!running) {
      restart_animation(w, 406, 0, q);
    } else if (w.animation.position >= 0x4000) {
      // The strike repeats on each frame from a quarter of the swing to its end, pushing straight
      // down. Only the low byte of word 14 counts as strength.
      const WeaponEntry& entry = entry_or_none(q, w.weapon);
      const std::uint32_t layers = 0x21840u | (level >= 8 ? 0x14u : 0x04u) | (level > 2 ? 0x20u : 0u);
      full_strike(self, add(w.entity.x, mul(w.facing, 20 * kOne)), w.entity.y, 28 * kOne, 30 * kOne,
                  entry.words[14] & 0xFF, {0, 10 * kOne}, 10, layers, 33, 0);
    }
  } else if (p != 406 || !running) {
    // Reached when 406 has ended, and also for a picture outside the three, so the worm cannot
    // stay stuck in this state.
    w.enter_state(101, self);
  }
}

// Suicide Bomber: true when the worm went off.
bool suicide_bomb(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  if (!animation_finished(w)) return false;
  const WeaponEntry* entry = weapon_entry(q, w.weapon);
  if (entry == nullptr) {
    note_fidelity(q.fidelity_notes, kSuicideBomberWithoutWeaponNote);
    return false;
  }
  const ObjectId launcher = self.tree().find_by_tag(0, kClassObjectListener);
  for (int i = 0; i < 20; ++i) {
    // Both draws are made before the launcher is tested, so the main stream moves on by 40 whether
    // or not clouds can be made.
    const std::uint32_t a = q.draw_main_random();
    const std::uint32_t b = q.draw_main_random();
    if (launcher != 0) {
      // A 16-bit fraction times 16, less 8, spreads the clouds from 8 pixels left or above to just
      // under 8 right or below; 0x8000 lands exactly on the worm.
      create_gas_cloud(self.state(), launcher, sub(add(w.entity.x, mul(static_cast<std::int32_t>(a & 0xFFFF), 16)), 8 * kOne),
                       sub(add(w.entity.y, mul(static_cast<std::int32_t>(b & 0xFFFF), 16)), 8 * kOne), entry->words[14],
                       static_cast<std::int32_t>(w.team));
    } else {
      note_fidelity(q.fidelity_notes, kSuicideBomberGasNote);
    }
  }
  blow_up(w, w.entity.x, w.entity.y, entry->words[15], 1, true, self);
  return true;
}

// Jet Pack.
constexpr std::size_t kJetPackWeapon = 62;
constexpr std::int32_t kJetTilt = 0x38000;

void start_jet(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  w.jet_thrust_x = w.jet_thrust_y = w.jet_spare = 0;
  // The tilt starts at its target of 3.5 toward the facing, so only a later turn makes it swing
  // over.
  w.jet_tilt = w.jet_tilt_target = w.facing < 0 ? -kJetTilt : kJetTilt;
  w.jet_fuel = shl(q.weapons[kJetPackWeapon].words[14], 16);
}

void jet_thrust(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t c = mul(5, q.world_water.gravity);
  std::int32_t d = 0;
  std::int32_t vertical = 0;
  // Each call adds 0.3 up to 1.0, so without fading full thrust takes four: 0.3, 0.6, 0.9, 1.0.
  // These values feed the fuel use; the push itself does not depend on them.
  const auto raise = [](std::int32_t& thrust) { thrust = std::clamp(add(thrust, 19660), 0, kOne); };
  // Left and right held together cancel out. A single key pushes sideways with 5/6 of gravity, and
  // the up key with 5/3, which more than outweighs the fall.
  if (w.key_right != w.key_left) {
    w.facing = w.key_right - w.key_left;
    raise(w.jet_thrust_x);
    d = w.key_left != 0 ? c / -6 : c / 6;
  }
  if (w.key_up != 0) {
    raise(w.jet_thrust_y);
    vertical = c / -3;
  }
  push(self, self.id(), d, vertical, 0);
  if (const std::int32_t limit = q.settings.i32(kJetSpeedLimitAt); limit != 0) {
    // The sign of the limit does not matter. Each axis is clamped by itself, so a diagonal flight
    // can be faster than the limit.
    const std::int32_t high = std::abs(limit);
    w.entity.vx = std::clamp(w.entity.vx, -high, high);
    w.entity.vy = std::clamp(w.entity.vy, -high, high);
  }
}

/// v moves toward target by max(|diff x 6553 >> 16|, least), landing on it
/// when closer.
std::int32_t ease_toward(std::int32_t v, std::int32_t target, std::int32_t least) {
  // The 64-bit difference keeps distant 32-bit values from overflowing. For the tilt, a turn from
  // -3.5 to 3.5 starts with a tenth of 7.0, less than the minimum of 1.0, so it takes seven
  // frames.
  const std::int64_t diff = std::int64_t{target} - v;
  const std::int64_t step = std::max<std::int64_t>(std::abs((diff * 6553) >> 16), least);
  if (std::abs(diff) <= step) return target;
  return static_cast<std::int32_t>(v + (diff > 0 ? step : -step));
}

void jet_step(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  w.jet_tilt_target = w.facing < 0 ? -kJetTilt : kJetTilt;
  w.jet_tilt = ease_toward(w.jet_tilt, w.jet_tilt_target, kOne);
  const std::int32_t tilt = std::abs(w.jet_tilt);
  // Only the size of the tilt picks the picture: 3.5 gives 170 - 3 = 167, and anything below 1.5
  // gives 170. A turn thus passes through 170 and back.
  restart_animation(w, 170 - (tilt > 0x7FFF ? (tilt - 0x8000) >> 16 : 0), 0, q);
  if (w.fidget_off == 0) {
    // Fuel burns at a tenth of the summed thrusts, so at most 0.2 a frame.
    const std::int32_t f = add(w.jet_thrust_y, w.jet_thrust_x) / 10;
    if (q.weapons[kJetPackWeapon].words[14] != 0) {
      // A tank already at 0 is left alone, so the state change below happens only on the frame
      // that empties it.
      if (w.jet_fuel != 0) {
        w.jet_fuel = sub(w.jet_fuel, f);
        if (w.jet_fuel <= 0) {
          w.enter_state(101, self);
          w.jet_fuel = 0;
        }
      }
    } else {
      // With word 14 at 0 the fuel has no limit, and the field counts up what was used instead.
      w.jet_fuel = add(w.jet_fuel, f);
    }
  }
  // Each thrust fades toward 0 by at least 0.1 a frame.
  const auto fade = [](std::int32_t v) {
    const std::int32_t step = std::max(std::abs(mul_shift(v, 6553)), 6553);
    // Values within one step land on 0, so the thrust cannot swing past it. From 1.0 without new
    // thrust this takes 11 frames, since ten steps of 6553 leave 6.
    return std::abs(v) <= step ? 0 : v - (v > 0 ? step : -step);
  };
  w.jet_thrust_x = fade(w.jet_thrust_x);
  w.jet_thrust_y = fade(w.jet_thrust_y);
}

// Hanging on the Bungee.
void start_line_hang(Worm& w, ObjectRef self) {
  restart_animation(w, 0x1000092, 0, self.state());
  w.entity.line_angle_limit = 30146;
}

void line_control(Worm& w, ObjectRef self) {
  if (w.key_right != w.key_left) {
    push(self, self.id(), (w.key_right - w.key_left) * 3276, 0, 0);
    w.rope_swing = 1;
  }
  // The keys change the speed at which the line grows or shrinks, by about 0.05 pixels a frame,
  // not its length; line_climb applies that speed.
  if (w.key_up != 0) w.action_value_b = sub(w.action_value_b, 3276);
  if (w.key_down != 0) w.action_value_b = add(w.action_value_b, 3276);
}

void line_climb(Worm& w, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = w.entity;
  w.animation.set_position(static_cast<std::int32_t>(static_cast<std::uint16_t>(mul(w.facing, e.angle))) + 0x8600);
  // The line acts as a spring around the length in action_value_a: 60 pixels too short adds 60 /
  // 300 = 0.2 to the speed. The speed is held within 4 pixels a frame.
  const std::int32_t s = add(sub(w.action_value_a, e.line_length) / 300, w.action_value_b);
  w.action_value_b = std::clamp(s, -0x40000, 0x40000);
  if (!set_line_length(q, self.id(), add(w.entity.line_length, w.action_value_b))) {
    // When the new length is refused the speed turns round at 3/5 of its size, so 2.0 becomes -1.2
    // and the worm bounces.
    w.action_value_b = mul(w.action_value_b, -3) / 5;
  }
  // Takes off about half a percent each frame, so the bouncing dies down.
  w.action_value_b = mul_shift(w.action_value_b, 65208);
  if (q.land.object_collision_level == 0 && !(w.in_play != 0 && w.turn_over == 0)) w.enter_state(101, self);
}

// The Parachute's drift.
void drift_control(Worm& w, ObjectRef self) {
  // Each key pushes with half of gravity, so holding up halves the pull downward, and opposite
  // keys cancel out.
  const std::int32_t h = self.state().world_water.gravity / 2;
  const std::int32_t dx = (w.key_right != 0 ? h : 0) - (w.key_left != 0 ? h : 0);
  const std::int32_t dy = (w.key_down != 0 ? h : 0) - (w.key_up != 0 ? h : 0);
  push(self, self.id(), dx, dy, 0);
}

bool turn_is_on(const Worm& w) { return w.in_play != 0 && w.turn_over == 0; }

}  // namespace

// Multiplying by the constant and shifting divides n x 65536 by 360, so a full turn is 65536
// units: 90 gives 16384 and 1 gives 182. Negative angles end one below the rounded-down quotient:
// -1 gives -184, which is 65352 as 16 bits, so it is not the exact mirror of 1.
std::uint16_t deg(std::int32_t n) {
  const std::int32_t u = shl(n, 16);
  const auto high = static_cast<std::int32_t>((static_cast<std::int64_t>(u) * -1240768329) >> 32);
  const std::int32_t v = add(u, high) >> 8;
  return static_cast<std::uint16_t>(add(v, v >> 31));
}

std::optional<std::int32_t> bungee_fall(std::int32_t vy, std::int32_t g) {
  // Round j adds c_j = vy + j g to d and goes on while c_j + g < 0x80000 - g
  // (signed). With the sign bit flipped the signed order becomes the
  // unsigned one, so the round that stops is the first j whose
  // B + j g (mod 2^32) reaches the threshold's flipped value.
  const auto c0 = static_cast<std::uint32_t>(vy);
  const auto step = static_cast<std::uint32_t>(g);
  const std::uint32_t threshold = (0x80000u - step) ^ 0x80000000u;
  const std::uint32_t start = (c0 + step) ^ 0x80000000u;
  u128 j = 0;
  if (start < threshold) {
    const std::optional<u128> k =
        first_multiple_in(step, u128{1} << 32, threshold - start, 0xFFFFFFFFu - start);
    if (!k) return std::nullopt;
    j = *k;
  }
  // Sums c_0 to c_j in closed form, and the cut to 32 bits matches a wrapping addition. With vy =
  // 0 and g = 0.5, j is 14 and the fall is 105 x 0.5 = 52.5 pixels.
  const u128 sum = (j + 1) * c0 + (j * (j + 1) / 2) * step;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum & 0xFFFFFFFFu));
}

void Worm::action_entry(std::int32_t s, ObjectRef self) {
  switch (s) {
    case 108: start_fire_punch(*this, self); return;
    case 109: start_kamikaze(*this, self); return;
    case 110: start_drill(*this, self); return;
    case 113: start_torch(*this, self); return;
    case 120: start_jet(*this, self); return;
    case 124: start_line_hang(*this, self); return;
    default: return;
  }
}

void Worm::action_frame(std::int32_t s, ObjectRef self) {
  switch (s) {
    case 108: fire_punch_step(*this, self); return;
    case 110: drill_step(*this, self); return;
    case 113: torch_step(*this, self); return;
    case 114: axe_step(*this, self); return;
    case 120: jet_step(*this, self); return;
    case 124: line_climb(*this, self); return;
    default: return;
  }
}

void Worm::action_keys(std::int32_t s, ObjectRef self) {
  switch (s) {
    case 120: jet_thrust(*this, self); return;
    case 124: line_control(*this, self); return;
    case 125: drift_control(*this, self); return;
    default: return;
  }
}

bool Worm::action_step(std::int32_t s, ObjectRef self) {
  // Only an explosion gives false, which tells the caller that blow_up has taken the worm out of
  // the round. Falling into the water (1) still gives true.
  if (s == 109) return kamikaze_step(*this, self) != 2;
  if (s == 117) return !suicide_bomb(*this, self);
  return true;
}

void Worm::leave_blow_torch(ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  e.pinned = 0;
  // With nothing to stand on within 6 pixels the worm keeps its present picture; only the pin is
  // released.
  if (entity_hits_at(q, self.id(), e.x, add(e.y, 6 * kOne)) == 0) return;
  // Down pixel by pixel while the next one is free: at most the 6 pixels
  // down to what was hit.
  for (int i = 0; i < 6 && place_entity(q, self.id(), e.x, add(e.y, kOne)); ++i) {
    // A positive resting count is cleared once the worm has really moved down, because it is no
    // longer where it came to rest.
    if (e.resting > 0) e.resting = 0;
  }
  const WeaponEntry* entry = weapon_entry(q, weapon);
  animation.clear();
  animation.queue(entry != nullptr ? weapon_pose(*entry) : 0, aim_angle, q);
  slope_dirty = 1;
}

void Worm::parachute_check(ObjectRef self) {
  if (!turn_is_on(*this) || !weapon_is(weapon_entry(self.state(), weapon), 4, 12)) return;
  open_parachute(self);
}

void Worm::open_parachute(ObjectRef self) {
  aim_mode = 0;
  power = 0;
  shot_index = shot_count = 1;
  // The state changes before the shot is fired, and the weapon is put away last, so fire_default
  // still finds it in hand. bungee_check keeps the same order.
  enter_state(125, self);
  ++shots_fired;
  fire_default(self);
  put_weapon_away(self);
}

void Worm::bungee_check(ObjectRef self) {
  MatchState& q = self.state();
  if (!turn_is_on(*this) || !weapon_is(weapon_entry(q, weapon), 4, 7)) return;
  Entity& e = entity;
  const std::optional<std::int32_t> fall = bungee_fall(e.vy, q.world_water.gravity);
  if (!fall) {
    // No answer means the fall would never reach its limit, for instance without gravity; the case
    // is noted and the Bungee stays shut.
    note_quirk(q.quirk_codes, 1);
    return;
  }
  const std::int32_t level = q.land.object_collision_level;
  const std::uint32_t mask = 0x20406u | (level > 2 ? 0x20u : 0u) | (level > 7 ? 0x10u : 0u);
  const std::int64_t water = std::int64_t{q.frame_block.water_level} * kOne;
  const std::int32_t x = e.x;
  const std::int32_t y = e.y;
  // The ground below, in steps of 6 pixels down to the water line (a few
  // thousand steps at most over the 32-bit range).
  std::int64_t ground = water;
  for (std::int64_t h = std::int64_t{y} + 6 * kOne; h < water; h += 6 * kOne) {
    const auto hy = static_cast<std::int32_t>(h);
    if (entity_hits(q, self.id(), x, hy, e.shape, mask) == 0) continue;
    std::int32_t top = hy;
    // The coarse step can overshoot the surface by up to 5 pixels, so this climbs back. With y at
    // 100 and a first hit at 124, 118 was free, so the top lies between 119 and 124.
    for (int i = 0; i < 5 && entity_hits(q, self.id(), x, sub(top, kOne), e.shape, mask) != 0; ++i) top = sub(top, kOne);
    ground = top;
    break;
  }
  const auto o = static_cast<std::int32_t>(static_cast<std::uint32_t>(ground) - static_cast<std::uint32_t>(y));
  // The Bungee opens only with room for the computed fall less 6 pixels: a fall of 52.5 needs at
  // least 46.5 below the worm.
  if (o < sub(*fall, 6 * kOne)) return;
  const std::int32_t lv = logic(q);
  // The line's rest length is 7/8 of the drop less 50 pixels, so 400 gives 300. The two forms
  // differ only for a negative drop, where the division rounds toward zero and the shift rounds
  // down.
  action_value_a = sub(lv < 71 ? mul(o, 7) / 8 : mul(o, 7) >> 3, 50 * kOne);
  shot_index = shot_count = 1;
  const std::uint32_t mask_before = e.collision_mask;
  if (lv > 113) e.collision_mask = 2;
  // The worm moves down 12 pixels first, because the line starts with that length from the old
  // place. From logic version 114 on only mask 2 can block this, and the mask is restored even
  // when the move fails.
  const bool placed = place_entity(q, self.id(), x, add(y, 12 * kOne));
  if (lv > 113) entity.collision_mask = mask_before;
  if (!placed) return;
  start_line(q, entity, x, y, 12 * kOne, 0x8000);
  enter_state(124, self);
  if (lv > 167) q.set_lose_control_timer(12);
  play_sound_placed(self, entity, speech(team, 5), 3, kOne, kOne);
  ++shots_fired;
  fire_default(self);
  put_weapon_away(self);
}

void fall_back_effect(ObjectRef self, const WeaponEntry& entry, std::uint32_t team) {
  const Entity* e = entity_of(self.state(), self.id());
  const auto w14 = static_cast<std::uint32_t>(entry.words[14]);
  self.context().emit(events::WaterRiseShown{entry.words[14], 8});
  post_to_class(self, kClassManager, kinds::kWaterRise, {w14, 8}, 8);
  self.context().emit(events::FlashShown{8});
  post_to_class(self, kClassManager, kinds::kFlash, {8}, 4);
  // The sender need not be an entity. Without one the sounds are left out, but the events and the
  // messages to the Manager still go out.
  if (e != nullptr) play_sound_placed(self, *e, SoundRef::effect(7), 8, kOne, kOne);
  post_to_class(self, kClassManager, kinds::kPoisoned, {static_cast<std::uint32_t>(entry.words[15]), 2, team}, 12);
  if (e != nullptr) play_sound_placed(self, *e, SoundRef::effect(30), 5, kOne, kOne);
}

void swing_bat(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  const Worm& w = worm_at(self.tree(), self.id());
  const std::int32_t level = self.state().land.object_collision_level;
  // The push follows the launch direction scaled by word 15, not angled_push; the facing only
  // moves the strike 26 pixels ahead.
  full_strike(self, add(mul(w.facing, 26 * kOne), launch.x), launch.y, 26 * kOne, 30 * kOne, entry.words[14],
              {div(mul(entry.words[15], launch.vx), 10), div(mul(entry.words[15], launch.vy), 10)}, 6,
              mask_a(level), 97, 81);
}

void prod(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  const Worm& w = worm_at(self.tree(), self.id());
  const std::int32_t level = self.state().land.object_collision_level;
  // These layers lack the 0x20000 bit that mask_a to mask_d share, and the strike makes no sound.
  const std::uint32_t layers = level < 2 ? 0xC4Cu : level <= 7 ? 0xC6Cu : 0xC7Cu;
  full_strike(self, add(mul(w.facing, 6 * kOne), launch.x), launch.y, 12 * kOne, 12 * kOne, entry.words[14],
              angled_push(w.facing, entry.words[15], entry.words[16]), 0, layers, 0, 0);
}

void action_14(ObjectRef self) {
  Worm& w = worm_at(self.tree(), self.id());
  MatchState& q = self.state();
  const std::int32_t level = q.land.object_collision_level;
  const std::int32_t s = w.entity.state;
  // Below level 2 the worm goes to state 101 whatever it is doing. Above level 4 that holds for
  // state 125, and for state 120 only at levels 5 to 7, so at level 8 state 120 goes on.
  if (level < 2 || (level > 4 && (s == 125 || (s == 120 && level < 8)))) w.enter_state(101, self);
  post_to_class(self, kClassManager, kinds::kFrozenInPlay, {w.team}, 4);
  w.record(q).words[2] += 7;
}

void action_13(ObjectRef self) {
  const Worm& w = worm_at(self.tree(), self.id());
  self.context().emit(events::TeamOut{static_cast<std::int32_t>(w.team)});
  post_to_class(self, kClassManager, kinds::kTeamOut, {w.team}, 4);
}

void use_utility(ObjectRef self, const WeaponEntry& entry) {
  MatchState& q = self.state();
  const Worm& w = worm_at(self.tree(), self.id());
  std::int32_t& bits = turn_rules::utility_bits(q.team(static_cast<std::int32_t>(w.team)));
  // Only the low five bits of word 15 count, which keeps the shift in range: 33 picks the same bit
  // as 1.
  const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(entry.words[15]) & 31u);
  auto& word = reinterpret_cast<std::uint32_t&>(bits);
  // From logic version 29 on a second use switches the utility off again; before that a repeated
  // use leaves it on.
  if (logic(q) > 28 && (word & bit) != 0) {
    word &= ~bit;
  } else {
    word |= bit;
  }
}

}  // namespace pvr::sim
