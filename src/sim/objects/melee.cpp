/// @file melee.cpp Strikes of a rectangle, gun bursts, pellets and the ray
/// that finds a pellet's target.
#include "sim/objects/melee.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "sim/core/fixed_math.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/physics.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm.h"
#include "sim/objects/wrapping.h"

namespace pvr::sim {

namespace {

using namespace wrapping;

/// Words of a gun's entry.
namespace gun_words {
// Resolves gunfire and close blows. fire_gun turns the aim by a random angle for each pellet;
// fire_pellet draws a strength, finds the nearest entity or land along the ray, sends a blast
// there and calls strike, which pushes the entities inside a rectangle. Distances along a ray are
// whole pixels, while positions and directions are 16.16. The draws come from the match's main
// random stream, so changing their number or order changes what later draws return.
constexpr std::size_t kPellets = 18;
constexpr std::size_t kSpread = 19;
// Bit 1 asks fire_pellet for the land test; ray_target drops that bit and reads the mask as entity
// layers.
constexpr std::size_t kLayers = 20;
constexpr std::size_t kPush = 22;
constexpr std::size_t kStrength = 23;
// The percentage of the strength that chance can take away.
constexpr std::size_t kRandomness = 24;
constexpr std::size_t kBlastKind = 25;
constexpr std::size_t kRange = 26;
}  // namespace gun_words

/// The collision rule between a side (a stock row) and a target's owner
/// team; none for a target of no team.
std::optional<std::uint8_t> side_rule(const MatchState& state, std::int32_t side, ObjectId target) {
  const std::int32_t owner = owner_team(state, target);
  if (owner == 0) return std::nullopt;
  return state.stock_row(owner) == side ? state.settings.ally_collision() : state.settings.enemy_collision();
}

void deliver_push(ObjectRef self, ObjectId target, const std::array<std::int32_t, 7>& words) {
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  std::transform(words.begin(), words.end(), buffer.begin(), [](std::int32_t w) { return static_cast<std::uint32_t>(w); });
  Message message;
  message.type = kinds::kPush;
  message.sender = self.id();
  // The payload points into this call's own buffer, so it is valid only until the function
  // returns.
  message.payload = std::span<const std::uint32_t>(buffer).first(words.size());
  message.length = static_cast<std::int32_t>(words.size() * 4);
  self.context().deliver_message(target, message);
}

}  // namespace

// Pushes entities nearer than the reach on both axes and returns whether any was pushed. A nonzero
// full skips the striker and applies the whole strength; otherwise the strength fades with
// distance, and the striker can be hit too, with its push reversed.
bool strike(ObjectRef self, const StrikeArea& area) {
  MatchState& state = self.state();
  const Worm& w = worm_at(self.tree(), self.id());
  const std::int32_t t = add(area.reach_x, area.reach_y) >> 16;
  const std::int32_t side = state.stock_row(static_cast<std::int32_t>(w.team));
  const std::uint32_t mask = area.layers & ~2u;
  bool result = false;
  bool sounded = false;
  // The size is read again each round, so the index stays in bounds even if a delivery changes the
  // list.
  for (std::size_t i = 0; i < state.entities.size(); ++i) {
    const ObjectId id = state.entities[i];
    if (id == 0) continue;
    const Entity* target = entity_of(state, id);
    if (target == nullptr || target->layer >= 32 || ((mask >> target->layer) & 1u) == 0) continue;
    if (area.full != 0) {
      if (id == self.id()) continue;
      // Moving targets are passed over, except those on layer 5 from moving_hit_level 2 on.
      if (!(state.settings.moving_hit_level() >= 2 && target->layer == 5) && is_moving(*target)) continue;
    }
    const std::int32_t g = abs(sub(area.x, target->x));
    const std::int32_t h = abs(sub(area.y, target->y));
    if (!(g < area.reach_x && h < area.reach_y)) continue;
    // Rule 3 spares a target the push, while ray_target already passes over rule 2, so a pellet
    // can fly past an entity that its strike still pushes.
    if (const auto rule = side_rule(state, side, id); rule && *rule >= 3) continue;
    std::int32_t s = area.strength;
    std::int32_t px = area.push_x;
    std::int32_t py = area.push_y;
    if (area.full == 0) {
      if (t == 0) {
        note_fidelity(state.fidelity_notes, kFadingStrikeNote);
        return result;
      }
      // The distance is the sum of both axes in pixels, and below 8 it costs nothing. A reach of
      // 16 each way makes t 32: at distance 12 the cut is 8, and a strength of 50 becomes 24 * 50
      // / 32 = 37.
      const std::int32_t d = add(g, h) >> 16;
      const std::int32_t cut = d < 8 ? 0 : d - 4;
      s = div(mul(sub(t, cut), s), t);
      if (id == self.id()) {
        px = neg(px);
        py = neg(py);
      }
    }
    deliver_push(self, id, {area.kind, area.x, area.y, px, py, s, static_cast<std::int32_t>(w.team)});
    if (area.with_sound != 0) {
      SoundRef sound = SoundRef::effect(area.sound);
      // Tells the first sound of this strike, 0, from those for further targets, 1.
      sound.extra = sounded ? 1 : 0;
      const Worm& striker = worm_at(self.tree(), self.id());
      play_sound_placed(self, striker.entity, sound, 3, kOne, kOne);
      sounded = true;
    }
    if (area.effect != 0) self.context().emit(events::StrikeShown{area.x, area.y, area.effect});
    result = true;
  }
  return result;
}

// Returns the whole-pixel distance to the nearest entity on the ray, or -1. Each offset is split
// into a part along the direction and a part across it. With direction (1.0, 0), an entity 100
// right and 12 below is hit at 100, but missed if it is on layer 10, where the half width is 8
// instead of 16.
std::int32_t ray_target(MatchState& state, ObjectId worm, std::int32_t px, std::int32_t py, std::int32_t dx,
                        std::int32_t dy, std::int32_t range, std::uint32_t mask) {
  mask &= ~(2u | 0x400000u);
  std::int32_t best = range;
  std::int32_t result = -1;
  const std::int32_t side = state.stock_row(owner_team(state, worm));
  for (std::size_t i = 0; i < state.entities.size(); ++i) {
    const ObjectId id = state.entities[i];
    if (id == 0 || id == worm) continue;
    const Entity* target = entity_of(state, id);
    if (target == nullptr || target->layer >= 32 || ((mask >> target->layer) & 1u) == 0) continue;
    const std::int32_t rx = sub(target->x, shl(px, 16));
    const std::int32_t ry = sub(target->y, shl(py, 16));
    const std::int32_t along = add(mul_shift(rx, dx), mul_shift(ry, dy));
    // Targets 10.0 or less ahead are skipped. best shrinks with each hit, so a tie keeps the
    // earlier entity.
    if (!(along > 0xA0000 && (along >> 16) < best)) continue;
    const std::int32_t across = abs(sub(mul_shift(ry, dx), mul_shift(rx, dy)));
    if (!(across < (target->layer == 10 ? 8 * kOne : 16 * kOne))) continue;
    if (const auto rule = side_rule(state, side, id); rule && *rule >= 2) continue;
    best = result = along >> 16;
  }
  return result;
}

void fire_pellet(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  using namespace gun_words;
  MatchState& state = self.state();
  const std::int32_t strength = entry.words[kStrength];
  const std::int32_t range = entry.words[kRange];
  const std::int32_t kind = entry.words[kBlastKind];
  const auto layers = static_cast<std::uint32_t>(entry.words[kLayers]);
  const std::int32_t x = launch.x;
  const std::int32_t y = launch.y;
  const std::int32_t dx = launch.vx;
  const std::int32_t dy = launch.vy;
  // 1. The pellet's strength.
  const std::uint32_t c = state.draw_main_random();
  // Chance takes off at most part. Strength 50 with randomness 20 makes part 10: a draw of 0 gives
  // 40, 128 gives 45 and 255 gives 50.
  const std::int32_t part = div(mul(entry.words[kRandomness], strength), 100);
  const auto spread = static_cast<std::int32_t>(static_cast<std::uint32_t>(mul(part, static_cast<std::int32_t>(c & 0xFF))) / 255u);
  const std::int32_t s = sub(add(spread, strength), part);
  // 2, 3. The nearest entity, or land nearer still.
  std::int32_t l = ray_target(state, self.id(), x >> 16, y >> 16, dx, dy, range, layers);
  if ((layers & 2u) != 0) {
    const bool whole = state.settings.logic_version() < 107;
    const std::int32_t sx = whole ? static_cast<std::int32_t>(static_cast<std::uint32_t>(x) & 0xFFFF0000u) : x;
    const std::int32_t sy = whole ? static_cast<std::int32_t>(static_cast<std::uint32_t>(y) & 0xFFFF0000u) : y;
    const auto t = static_cast<std::int32_t>(land_on_ray(state, sx, sy, dx, dy, static_cast<std::uint32_t>(range)));
    // Land replaces an entity only when strictly nearer; with no entity found, its result is taken
    // as it is, negative or not.
    if (l < 0 || (t >= 0 && t < l)) l = t;
  }
  // 4. Nothing within range: a crater picture far along the ray.
  if (l < 0) {
    // The first draw shifts y and the second x, so swapping them would change the picture's place.
    // Each shift goes up to 16 pixels' worth of that axis beyond the range.
    const std::uint32_t o = state.draw_main_random();
    const std::uint32_t t = state.draw_main_random();
    const std::int32_t fx = add(add(x, mul(mul_shift(dx, static_cast<std::int32_t>(t & 0xFFFF)), 16)), mul(dx, range));
    const std::int32_t fy = add(add(y, mul(mul_shift(dy, static_cast<std::int32_t>(o & 0xFFFF)), 16)), mul(dy, range));
    crater_picture(self, kind, fx, fy, s);
    return;
  }
  // 5. The blast at the hit point.
  const std::int32_t hx = add(x, mul(dx, l));
  const std::int32_t hy = add(y, mul(dy, l));
  const Worm& w = worm_at(self.tree(), self.id());
  const std::int32_t level = state.land.object_collision_level;
  const ObjectId to = level < 7 ? self.tree().find_by_tag(0, kClassLandscape) : self.tree().find_by_tag(0, kClassManager);
  // Without a receiver the blast is left out, but the strike below still follows.
  if (to != 0) {
    std::array<std::uint32_t, kRootPayloadWords> buffer{};
    const std::array<std::int32_t, 7> words{kind, hx, hy, entry.words[kPush], s, 0, static_cast<std::int32_t>(w.team)};
    std::transform(words.begin(), words.end(), buffer.begin(), [](std::int32_t v) { return static_cast<std::uint32_t>(v); });
    Message message;
    message.type = kinds::kArcExplosion;
    message.sender = self.id();
    message.payload = buffer;
    message.length = static_cast<std::int32_t>(kRootPayloadWords * 4);
    message.reply = buffer;
    self.context().deliver_message(to, message);
  }
  // 6. The strike at the hit point, its push shared over the volley.
  const Worm& shooter = worm_at(self.tree(), self.id());
  // shot_count divides the push below, so 0 has to leave here; the blast has already been sent.
  if (shooter.shot_count == 0) {
    note_fidelity(state.fidelity_notes, kPelletWithoutBurstNote);
    return;
  }
  const std::int32_t push = entry.words[kPush];
  StrikeArea area;
  area.x = hx;
  area.y = hy;
  // The reach is in pixels and at least 16: factor 2 with strength 25 gives 50.
  area.reach_x = area.reach_y = shl(std::max(mul(state.frame_block.damage_factor, strength), 16), 16);
  // The base strength is used, not s, so the random loss affects the blast but not this strike.
  area.strength = strength;
  // The push grows with shot_index, and index 0 gives none. The division by 30 truncates first, so
  // reordering the steps would change results.
  area.push_x = div(mul(shooter.shot_index, div(mul(dx, push), 30)), shooter.shot_count);
  area.push_y = div(mul(shooter.shot_index, div(mul(dy, push), 30)), shooter.shot_count);
  area.kind = 3;
  area.layers = 0x21C40u | (level >= 8 ? 0x1Cu : 0x0Cu) | (level >= 2 ? 0x20u : 0u);
  strike(self, area);
}

void fire_gun(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  using namespace gun_words;
  MatchState& state = self.state();
  const std::int32_t pellets = entry.words[kPellets];
  for (std::int32_t i = 0; i < pellets; ++i) {
    const std::uint32_t r = state.draw_main_random();
    // Centres the draw on 0 and scales it by the spread in degrees: 10 gives at most 910 units of
    // 65536 to the turn, 5 degrees either way. The cast wraps negative angles round.
    const auto a = static_cast<std::uint16_t>(
        div(mul(static_cast<std::int32_t>(r & 0xFFFF) - 0x8000, entry.words[kSpread]), 360));
    const std::int32_t sa = fixed_sin(a);
    const std::int32_t ca = fixed_cos(a);
    // Each pellet starts from the unturned launch, so the random angles do not add up over the
    // volley.
    ShotLaunch pellet = launch;
    pellet.vx = add(mul_shift(launch.vx, ca), mul_shift(launch.vy, sa));
    pellet.vy = add(mul_shift(launch.vy, ca), mul_shift(launch.vx, neg(sa)));
    fire_pellet(self, entry, pellet);
  }
}

}  // namespace pvr::sim
