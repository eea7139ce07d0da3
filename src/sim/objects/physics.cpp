/// @file physics.cpp The physics pass and the hit answers shared by the
/// kinds. Every constant, rounding and order here decides where objects
/// end up; products are 64-bit and shifted arithmetically.
#include "sim/objects/physics.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/lines.h"
#include "sim/objects/services.h"

namespace pvr::sim {

namespace {

// Moves the listed entities each frame and works out what a contact does to their speeds.
// physics_pass calls step_entity, which applies water, gravity and wind and then sweeps the entity
// along its path until the frame's motion is used up. A sweep stops at the first obstacle and
// reports it with a side; collide, bounce and exchange_speed turn such a hit into new speeds.
// Positions and speeds are 16.16, with y growing downward. Hits and notices may remove an entity,
// so its pointer is fetched again after them.
constexpr std::uint32_t kWaterBit = 0x400000;
/// The most sweeps of one step. Each sweep that ends at a hit the kind does
/// not count leaves progress where it was when the hit came at once; no
/// real land repeats that more than a few times, and the limit keeps a
/// frame finite whatever the state.
constexpr int kSweepLimit = 64;

constexpr std::uint8_t kGameClassCrate = 15;
constexpr std::uint8_t kGameClassGravestone = 21;
constexpr std::uint8_t kGameClassOilDrum = 30;
constexpr std::uint8_t kGameClassWorm = 18;
constexpr std::uint8_t kGameClassLandscape = 28;

std::int32_t sign(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

bool fits_in_i32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

/// x + d, saturating from logic version 60 on, wrapping below it.
std::int32_t position_sum(std::int32_t logic, std::int32_t x, std::int32_t d) {
  const std::int32_t sum = x + d;
  if (logic >= 60) {
    if (x < 0 && d < 0 && sum > 0) {
      return static_cast<std::int32_t>(0x80000000u);
    }
    if (x > 0 && d > 0 && sum < 0) {
      return 0x7FFFFFFF;
    }
  }
  return sum;
}

// Gives the last position inside the same whole pixel, and fraction_down the first: 0x00051234
// becomes 0x0005FFFF or 0x00050000. Negative values keep their pixel too.
std::int32_t fraction_up(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) | 0xFFFFu); }
std::int32_t fraction_down(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u);
}

void stop_when_slow(const MatchState& state, Entity& entity) {
  // The two speeds are judged together, so a slow fall with a fast slide goes on.
  if (std::abs(entity.vx) + std::abs(entity.vy) < state.rest_limit()) {
    entity.vx = 0;
    entity.vy = 0;
  }
}

}  // namespace

bool is_moving(const Entity& e) {
  // Being in water counts as moving even at zero speed, so a sinking entity is never put to rest.
  return e.vx != 0 || e.vy != 0 || e.in_water != 0 || e.step_flag != 0 || e.moved != 0;
}

bool bounce_stops(std::int32_t speed, std::int32_t bounce, std::int32_t pull) {
  if (bounce < 1 || bounce > 0xFFFF || speed == 0 || sign(speed) != sign(pull)) {
    return false;
  }
  // Compares (1 + bounce) * pull with (1 - bounce) * speed. With a bounce of 0x8000 the speed
  // stops once it is at most three times the pull. The pull must have the speed's sign, so a zero
  // pull never stops it.
  return (static_cast<std::int64_t>(bounce) + 0x10000) * abs64(pull) >=
         (0x10000 - static_cast<std::int64_t>(bounce)) * abs64(speed);
}

void physics_pass(ObjectRef self) {
  MatchState& state = self.state();
  // All marks are cleared before the first step, so none is left from the last frame.
  for (std::size_t i = 0; i < state.entities.size(); ++i) {
    if (Entity* e = entity_of(state, state.entities[i]); e != nullptr) {
      e->stepped = 0;
    }
  }
  // From version 441 on the mark keeps an entity from a second step when the list shifts during
  // the pass. Below that the mark stays 0 and gives no such protection.
  const std::uint8_t stepped_mark = state.settings.logic_version() > 440 ? 1 : 0;
  // The size is read anew each time, because a step can add or remove entities.
  for (std::size_t i = 0; i < state.entities.size(); ++i) {
    const ObjectId id = state.entities[i];
    const Entity* e = entity_of(state, id);
    if (id == 0 || e == nullptr || e->stepped != 0) {
      continue;
    }
    step_entity(self, id, static_cast<std::uint32_t>(i + 1));
    if (Entity* after = entity_of(state, id); after != nullptr) {
      after->stepped = stepped_mark;
    }
  }
}

void quake_shake(ObjectRef self, ObjectId id) {
  MatchState& state = self.state();
  if (state.quake_team != 0) {
    if (const std::int32_t team = owner_team(state, id); team != 0) {
      const std::uint8_t rule = state.stock_row(state.quake_team) == state.stock_row(team)
                                    ? state.settings.ally_collision()
                                    : state.settings.enemy_collision();
      // A protected team returns before the random draws, so it uses none.
      if (rule >= 3) {
        return;
      }
    }
  }
  // Both numbers are drawn, x before y, even if a push turns out to be 0; the order keeps the
  // random sequence the same.
  const std::uint32_t g1 = state.draw_main_random();
  const std::uint32_t g2 = state.draw_main_random();
  const auto push_of = [&](std::uint32_t g) {
    // r runs from -0x8000 to 0x7FFF, so a push is at most half the strength: a strength of 2
    // pixels with the lowest r gives -1 pixel.
    const std::int64_t r = static_cast<std::int64_t>((g >> 8) & 0xFFFF) - 0x8000;
    return static_cast<std::int32_t>((r * state.quake_strength) >> 16);
  };
  const std::int32_t dx = push_of(g1);
  const std::int32_t dy = push_of(g2);
  if (dx != 0 || dy != 0) {
    add_speed(self, id, dx, dy);
  }
}

void step_entity(ObjectRef self, ObjectId id, std::uint32_t index) {
  MatchState& state = self.state();
  const ObjectRef own(self.context(), id);
  Entity* e = entity_of(state, id);
  if (e == nullptr || e->solid == 0 || e->pinned != 0) {
    return;
  }
  if (e->resting > 0) {
    // A resting entity gets a full step only every 13th frame, to notice lost support. The index
    // spreads these checks out: entry 3 is due in frame 10. In between, a quake can still shake
    // it.
    if ((state.frame_block.frame + index) % 13 != 0 && !is_moving(*e)) {
      if (state.quake_strength != 0 && e->in_water == 0) {
        quake_shake(own, id);
      }
      return;
    }
    e->resting = 0;
  }
  refresh_overlaps(state, id);
  // Kept because the flag is cleared next; comparing the two later reports both entering and
  // leaving the water.
  const std::int32_t was_in_water = e->in_water;
  e->in_water = 0;
  e->step_flag = 0;
  e->moved = 0;

  bool sank = false;
  const std::int32_t water_line = state.world_water.water_line;
  if ((e->collision_mask & kWaterBit) != 0 && (e->y >> 16) > water_line) {
    // Skimming needs a fresh entry, a flat path, less than 8 pixels per frame down, more than 6
    // across and a free place at the surface. With a skim factor of 1, speeds 10 and 3 pass since
    // 10 > 9, and leave as just under 8 and -3.
    const bool skims = was_in_water == 0 && std::abs(fixed_mul(e->skim_factor, e->vx)) > 3 * std::abs(e->vy) &&
                       std::abs(e->vy) < 0x80000 && std::abs(e->vx) > 0x60000 &&
                       entity_hits_at(state, id, e->x, water_line << 16) == 0;
    if (skims) {
      e->y = water_line << 16;
      e->vx = fixed_mul(e->vx, 0xCCCC);
      e->vy = -e->vy;
      skimmed(own, id);
    } else {
      e->vx = fixed_mul(e->vx, e->water_drag);
      // The constant is about 0.3 pixel per frame. With a drag of 0.8 the sinking speed settles
      // near 1.5, where drag takes away what is added.
      e->vy = fixed_mul(e->vy, e->water_drag) + 0x4CCC;
      e->in_water = 1;
      sank = true;
    }
  }
  if (e = entity_of(state, id); e == nullptr) {
    return;
  }
  // A sinking entity gets its pull from the water branch, so gravity and wind are left out.
  if (!sank) {
    apply_gravity_and_wind(state, id, *e);
  }
  if (e = entity_of(state, id); e == nullptr) {
    return;
  }
  if (e->in_water != was_in_water) {
    water_changed(own, id);
  }
  if (e = entity_of(state, id); e == nullptr) {
    return;
  }
  if (e->on_line != 0) {
    line_step(own, id);
  } else {
    // progress is the share of the frame's motion still to be made. A hit after a quarter of the
    // way leaves 0.75, and the second sweep uses that share of the new speed. Two counted sweeps
    // end the step; hits that hit_during_step turns down are not counted, hence the separate
    // limit.
    std::int32_t progress = kOne;
    int counted = 0;
    for (int sweeps = 0; counted < 2 && sweeps < kSweepLimit; ++sweeps) {
      const SweepHit hit = sweep(state, id, progress);
      if (hit.hit == 0 || hit_during_step(own, id, hit.hit, hit.side)) {
        ++counted;
      }
      if (progress == 0 || entity_of(state, id) == nullptr) {
        break;
      }
    }
    if (e = entity_of(state, id); e == nullptr) {
      return;
    }
    roll(state, *e);
  }
  if (e = entity_of(state, id); e == nullptr) {
    return;
  }
  // The water test ran before the move, so a fast faller can pass the deep limit within one step.
  // It is put back on the limit and marked as in water.
  if (state.settings.logic_version() >= 224 && (e->collision_mask & kWaterBit) != 0 && e->in_water == 0 &&
      (e->y >> 16) >= state.frame_block.deep_limit) {
    e->in_water = 1;
    e->y = state.frame_block.deep_limit << 16;
    water_changed(own, id);
    if (e = entity_of(state, id); e == nullptr) {
      return;
    }
  }
  // A limit of 0 means none. Each axis is clamped alone, so a diagonal speed can be higher.
  if (const std::int32_t limit = state.settings.max_speed(); limit != 0) {
    e->vx = std::clamp(e->vx, -limit, limit);
    e->vy = std::clamp(e->vy, -limit, limit);
  }
  // An entity without speed and with something one pixel below counts as unmoved, which lets it
  // come to rest below.
  if (e->vx == 0 && e->vy == 0 && entity_hits(state, id, e->x, e->y + kOne, e->shape, e->collision_mask) != 0) {
    e->moved = 0;
  }
  // Resting entities were shaken at the early return above, so each entity is shaken at most once
  // per step.
  if (state.quake_strength != 0 && e->moved == 0 && e->in_water == 0) {
    quake_shake(own, id);
    if (e = entity_of(state, id); e == nullptr) {
      return;
    }
  }
  if (!is_moving(*e)) {
    e->resting = 1;
  }
}

void set_drag_defaults(MatchState& state, ObjectId id, Entity& e) {
  const std::uint8_t cls = game_class(state, id).value_or(0);
  if (cls == kGameClassCrate || cls == kGameClassGravestone || cls == kGameClassOilDrum) {
    return;
  }
  const bool worm = cls == kGameClassWorm;
  const MatchSettings& s = state.settings;
  // Only the neutral values, kOne here and 0 for wind, are replaced. A kind's own setting
  // survives, and a repeated call changes nothing more.
  if (e.air_drag == kOne && s.air_drag_cut() != 0 && (s.drag_for_worms() != 0 || !worm)) {
    e.air_drag = kOne - s.air_drag_cut();
  }
  if (e.wind_factor == 0 && s.wind_default() != 0 && (s.wind_for_worms() != 0 || !worm)) {
    e.wind_factor = s.wind_default();
  }
}

void apply_gravity_and_wind(MatchState& state, ObjectId id, Entity& e) {
  const std::int8_t level = state.settings.game_level();
  const auto line_gravity = [&](std::int32_t gravity) {
    if (const std::int32_t g = fixed_mul(gravity, e.gravity_factor); g != 0) {
      e.vy += g;
      e.moved = 1;
    }
  };
  // On a line, levels other than 10 get plain gravity only: no drag defaults, wind or wind field.
  // Level 10 goes on so that the field can change its gravity first.
  if (level != 10 && e.on_line != 0) {
    line_gravity(state.world_water.gravity);
    return;
  }
  set_drag_defaults(state, id, e);
  std::int32_t gravity = state.world_water.gravity;
  if (state.settings.wind_field_mode() != 0 && level != 9) {
    const WindStep field = wind_step(state, id, e);
    if (!field.apply) {
      return;
    }
    gravity = field.gravity;
  }
  if (level == 10 && e.on_line != 0) {
    line_gravity(gravity);
    return;
  }
  const std::int32_t g = fixed_mul(gravity, e.gravity_factor);
  // Without gravity the function ends here, so neither wind nor air drag touches the entity.
  if (g == 0) {
    return;
  }
  // A still entity with support on the side gravity pulls to stays put and is not marked as moved;
  // the wind cannot push it either. A negative resting value skips this test.
  if (e.vx == 0 && e.vy == 0 && e.resting >= 0 && entity_hits_at(state, id, e.x, e.y + (g > 0 ? kOne : -kOne)) != 0) {
    return;
  }
  e.vy += g;
  const std::int32_t w = fixed_mul(state.world_water.wind, e.wind_factor);
  // Wind counts only when the next pixel on its side is free.
  if (entity_hits_at(state, id, e.x + (w > 0 ? kOne : -kOne), e.y) == 0) {
    e.vx += w;
  }
  e.vx = fixed_mul(e.vx, e.air_drag);
  e.vy = fixed_mul(e.vy, e.air_drag);
  e.moved = 1;
}

// Walks from the current position toward the position after the remaining progress, pixel by
// pixel. It ends at the target with progress 0, or just before the first obstacle with the unused
// progress left for the next sweep.
SweepHit sweep(MatchState& state, ObjectId id, std::int32_t& progress) {
  Entity* e = entity_of(state, id);
  if (e == nullptr) {
    progress = 0;
    return {};
  }
  const std::int32_t logic = state.settings.logic_version();
  const std::int32_t x0 = e->x;
  const std::int32_t y0 = e->y;
  const std::int32_t nx = position_sum(logic, x0, fixed_mul(e->vx, progress));
  const std::int32_t ny = position_sum(logic, y0, fixed_mul(e->vy, progress));
  const auto finish = [&]() {
    e->x = nx;
    e->y = ny;
    progress = 0;
    return SweepHit{};
  };
  // Comparing the upper halves shows whether either axis enters a new pixel; if not, no collision
  // test is needed.
  const bool same_pixel = (static_cast<std::uint32_t>((x0 ^ nx) | (y0 ^ ny)) & 0xFFFF0000u) == 0;
  const bool passes_water =
      logic >= 8 && e->in_water != 0 && ((logic >= 35 && e->layer == 12) || e->shape == 5 || e->shape == 9);
  if (same_pixel || passes_water) {
    return finish();
  }
  // Taken in 64 bits, because the distance between two 32-bit positions may not fit in 32.
  const std::int64_t dx = static_cast<std::int64_t>(nx) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(ny) - y0;
  // The longer axis is walked in whole pixels and the other follows by proportion, so no pixel on
  // the way is jumped over. A tie goes to x.
  const bool x_major = abs64(dx) >= abs64(dy);
  const std::int32_t a0 = x_major ? x0 : y0;
  const std::int32_t b0 = x_major ? y0 : x0;
  const std::int32_t na = x_major ? nx : ny;
  const std::int32_t nb = x_major ? ny : nx;
  const std::int64_t da = abs64(static_cast<std::int64_t>(na) - a0);
  const std::int64_t db = static_cast<std::int64_t>(nb) - b0;
  const std::int32_t step = a0 < na ? kOne : -kOne;
  std::int32_t ca = a0;
  std::int32_t cb = b0;
  std::int32_t q = 0;
  // Nothing moves until the sweep ends, and every place it tests lies
  // between the start and the end.
  HitSearch search(state, id, x0, y0, nx, ny);
  const auto hits = [&](std::int32_t a, std::int32_t b) { return x_major ? search.hits(a, b) : search.hits(b, a); };
  const auto place = [&](std::int32_t a, std::int32_t b) {
    (x_major ? e->x : e->y) = a;
    (x_major ? e->y : e->x) = b;
  };
  const auto use_progress = [&]() {
    // q is the share of this sweep's path already covered, so 0.25 of a full progress leaves 0.75.
    progress -= static_cast<std::int32_t>((static_cast<std::int64_t>(progress) * q) >> 16);
  };
  for (;;) {
    // Steps go to pixel edges and finish on the exact target: from 5.25 to 7.75 the stops are 6.0,
    // 7.0 and 7.75.
    const std::int32_t ta = abs64(static_cast<std::int64_t>(na) - ca) < kOne
                                ? na
                                : fraction_down(static_cast<std::int32_t>(static_cast<std::int64_t>(ca) + step));
    if (const ObjectId h = hits(ta, cb); h != 0) {
      use_progress();
      // The entity stays in its last free pixel, at the edge facing the obstacle: blocked by pixel
      // 6 on the way right, it ends at 5 plus 0xFFFF / 0x10000. Sides are 1 moving up, 2 right, 3
      // down and 4 left.
      place(step > 0 ? fraction_up(ca) : fraction_down(ca), cb);
      return {h, x_major ? (step > 0 ? 2 : 4) : (step > 0 ? 3 : 1)};
    }
    ca = ta;
    const std::int64_t quotient = da == 0 ? std::int64_t{1} << 40
                                          : ((da - abs64(static_cast<std::int64_t>(na) - ta)) << 16) / da;
    if (!fits_in_i32(quotient)) {
      note_fidelity(state.fidelity_notes, "a division WA.exe faults on (the physics step's progress)");
      q = 0;
    } else {
      q = static_cast<std::int32_t>(quotient);
    }
    const auto tb = static_cast<std::int32_t>(b0 + ((static_cast<std::int64_t>(q) * db) >> 16));
    // The shorter axis is tested separately, and only when it enters a new pixel. Moving one axis
    // at a time keeps the entity from slipping diagonally between two blocked pixels.
    if ((static_cast<std::uint32_t>(tb ^ cb) & 0xFFFF0000u) != 0) {
      if (const ObjectId h = hits(ta, tb); h != 0) {
        use_progress();
        place(ta, nb >= b0 ? fraction_up(cb) : fraction_down(cb));
        const std::int32_t side = x_major ? (ny >= y0 ? 3 : 1) : (nx >= x0 ? 2 : 4);
        return {h, side};
      }
    }
    cb = tb;
    if (ta == na) {
      return finish();
    }
  }
}

void roll(MatchState& state, Entity& e) {
  if (e.roll_radius == 0) {
    return;
  }
  // A steep fall also turns the entity: a third of the vertical speed is used when it exceeds the
  // horizontal one, with the sign of vx. Speeds of 2 across and 9 down roll as 3.
  const std::int32_t c = std::abs(e.vy) / 3;
  // 0x6487E is two pi in 16.16. A radius of 4 pixels gives about 25.1, so a speed of 5 adds about
  // a fifth of a turn.
  const std::int32_t circumference = fixed_mul(e.roll_radius, 0x6487E);
  const auto divide = [&](std::int32_t v) -> std::optional<std::int32_t> {
    if (circumference == 0) {
      return std::nullopt;
    }
    const std::int64_t r = (static_cast<std::int64_t>(v) << 16) / circumference;
    return fits_in_i32(r) ? std::optional(static_cast<std::int32_t>(r)) : std::nullopt;
  };
  std::optional<std::int32_t> r;
  if (c > std::abs(e.vx)) {
    r = divide(c);
    if (r && e.vx < 0) {
      *r = -*r;
    }
  } else {
    r = divide(e.vx);
  }
  // The angle and spin keep their old values when no quotient can be formed.
  if (!r) {
    note_fidelity(state.fidelity_notes, "a division WA.exe faults on (an entity's roll)");
    return;
  }
  e.angle += *r;
  e.spin = *r;
}

bool collide(ObjectRef self, Entity& e, ObjectId other, std::int32_t side) {
  MatchState& state = self.state();
  const ObjectId id = self.id();
  const std::int32_t m = state.settings.game_level();
  const bool outside = m < 10 || m > 34;
  // At levels 3 to 9, for anything but worms and the landscape, the other object is asked first,
  // and the bounce follows only when it does not take the hit.
  if (m >= 3 && m <= 9 && !is_worm(state, id) && game_class(state, id) != kGameClassLandscape) {
    if (take_hit(self, other, id, side) == 0) {
      bounce_and_settle(self, e, other, side);
    }
    return true;
  }
  // Levels 10 to 34 also ask first. The levels counted as outside ask later, after the bounce
  // factors may have been changed.
  if (m >= 10 && m <= 34 && take_hit(self, other, id, side) != 0) {
    return true;
  }
  // The bounce factors can be set to 0 below to end endless small bounces. That holds for this hit
  // only, so they are saved here and put back afterwards.
  const std::int32_t saved_x = e.bounce_x;
  const std::int32_t saved_y = e.bounce_y;
  set_drag_defaults(state, id, e);
  std::optional<RadialPush> field;
  if (m != 9) {
    field = radial_wind(state, e);
  }
  if ((field && field->marker != -1) || state.settings.bounce_hold() != 0) {
    const bool valid = field && field->valid != 0;
    const std::int32_t px = valid ? field->force_x : 0x7FFFFFFF;
    const std::int32_t py = valid ? field->force_y : side;
    if (side == 4 || (side == 2 && m >= 35)) {
      if (px != 0 && bounce_stops(e.vx, e.bounce_x, px)) {
        e.bounce_x = 0;
      }
    } else if (py != 0 && bounce_stops(e.vy, e.bounce_y, py)) {
      e.bounce_y = 0;
    }
    if (!outside || take_hit(self, other, id, side) == 0) {
      bounce_and_settle(self, e, other, side);
    }
    e.bounce_x = saved_x;
    e.bounce_y = saved_y;
    if (outside) {
      return true;
    }
    // The one way collide returns false: a worm at levels 10 to 34 whose bounce_y has a zero low
    // byte.
    return !(is_worm(state, id) && (saved_y & 0xFF) == 0);
  }
  if (outside && take_hit(self, other, id, side) != 0) {
    return true;
  }
  bounce_and_settle(self, e, other, side);
  return true;
}

void bounce(ObjectRef self, Entity& e, ObjectId other, std::int32_t side) {
  MatchState& state = self.state();
  const ObjectId id = self.id();
  if (side == 1 || side == 3) {
    // Hits from above or below reverse the vertical speed and slow the horizontal one by friction.
    // With a bounce of 0x9999, 5 pixels per frame down becomes about 3 up.
    e.vx = fixed_mul(e.vx, e.friction);
    e.vy = -fixed_mul(e.vy, e.bounce_y);
    return;
  }
  if (side != 2 && side != 4) {
    return;
  }
  // A climbing entity blocked sideways first tries the place one pixel on and one up, then one
  // pixel on and one down. Only when both fail does it bounce off the wall.
  if (e.climbs != 0) {
    const std::int32_t s = e.vx >= 0 ? kOne : -kOne;
    std::int32_t dy = -kOne;
    int tries = 0;
    for (int retests = 0; retests < kClimbRetestLimit; ++retests) {
      const ObjectId h = entity_hits_at(state, id, e.x + s, e.y + dy);
      if (h == 0) {
        e.x += s;
        e.y += dy;
        if (e.resting > 0) {
          e.resting = 0;
        }
        // Each climbed pixel costs a sixteenth of the speed on top of the friction: at friction 1,
        // a speed of 8 becomes 7.5.
        e.vx = fixed_mul((e.friction * 30) / 32, e.vx);
        return;
      }
      // An obstacle that does not take the hit ends the try in this direction. One that does may
      // have given way, so the same place is tested again.
      if (h == other || state.settings.logic_version() < 434 || take_hit(self, h, id, side) == 0) {
        if (dy == -kOne) {
          dy = kOne;
          tries = 0;
          continue;
        }
        break;
      }
      const Entity* hit = entity_of(state, h);
      if (is_worm(state, id) && hit != nullptr && hit->layer == 3) {
        continue;
      }
      // After two taken hits the entity stops trying and keeps its speed instead of reversing.
      if (++tries == 2) {
        return;
      }
    }
  }
  e.vx = -fixed_mul(e.vx, e.bounce_x);
  e.vy = fixed_mul(e.vy, e.friction);
}

void bounce_and_settle(ObjectRef self, Entity& e, ObjectId other, std::int32_t side) {
  bounce(self, e, other, side);
  // Both sides are checked, since the hit may have slowed the other entity below the rest limit
  // too.
  stop_when_slow(self.state(), e);
  if (Entity* o = entity_of(self.state(), other); o != nullptr) {
    stop_when_slow(self.state(), *o);
  }
}

std::int32_t exchange_speed(ObjectRef self, Entity& h, ObjectId mover, std::int32_t side) {
  MatchState& state = self.state();
  Entity* m = entity_of(state, mover);
  if (m == nullptr) {
    // 0 tells the caller that the hit was not taken, so that it bounces instead.
    return 0;
  }
  const std::int32_t settle = state.settle_speed();
  std::int32_t dxv = 0;
  std::int32_t dyv = 0;
  // The momenta along the hit axis; the mover's speed across it takes the
  // hit entity's friction.
  const auto exchange = [&](std::int32_t Entity::*along, std::int32_t Entity::*across, std::int32_t& out) {
    const std::int32_t pm = fixed_mul(m->*along, m->mass);
    const std::int32_t ph = fixed_mul(h.*along, h.mass);
    m->*across = fixed_mul(m->*across, h.friction);
    if (std::abs(m->*across) < settle) {
      m->*across = 0;
    }
    // A mover no faster than the entity ahead of it is not pushing it, so no momentum passes. The
    // friction across the axis has been applied by then.
    if (sign(pm) == sign(ph) && std::abs(m->*along) <= std::abs(h.*along)) {
      return false;
    }
    out = pm - ph;
    if (std::abs(out) >= settle) {
      // Halving lets equal masses share the speed: a mover at 6 hitting one at 2 gives 4, halved
      // to 2, and both end at 4. A difference below the settle speed passes over whole, so the two
      // swap speeds.
      out = fixed_mul(out, 0x8000);
    }
    return true;
  };
  if (side == 1 || side == 3) {
    if (!exchange(&Entity::vy, &Entity::vx, dyv)) {
      return 1;
    }
  } else if (side == 2 || side == 4) {
    if (!exchange(&Entity::vx, &Entity::vy, dxv)) {
      return 1;
    }
  }
  h.vx += divide_by_mass(state, dxv, h.mass);
  h.vy += divide_by_mass(state, dyv, h.mass);
  m->vx -= divide_by_mass(state, dxv, m->mass);
  m->vy -= divide_by_mass(state, dyv, m->mass);
  stop_when_slow(state, *m);
  stop_when_slow(state, h);
  return 1;
}

void rebound(MatchState& state, Entity& e, ObjectId other) {
  Entity* o = entity_of(state, other);
  // From collision level 2 on, an entity of layer 5 takes over the scaled speed and the striker
  // stops dead; against anything else the striker is thrown back.
  if (state.land.object_collision_level >= 2 && o != nullptr && o->layer == 5) {
    o->vx = fixed_mul(e.vx, e.rebound);
    o->vy = fixed_mul(e.vy, e.rebound);
    e.vx = 0;
    e.vy = 0;
    return;
  }
  e.vx = -fixed_mul(e.vx, e.rebound);
  e.vy = -fixed_mul(e.vy, e.rebound);
}

}  // namespace pvr::sim
