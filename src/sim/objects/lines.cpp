/// @file lines.cpp The line's geometry, its swing with wrapping and
/// unwrapping, and starting and resizing a line.
#include "sim/objects/lines.h"

#include <algorithm>
#include <cstdlib>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"

namespace pvr::sim {

namespace {

// Models a rope as a chain of 8-pixel steps from an anchor to an entity, each step holding its
// turn against the one before and a bend where land has caught it. line_geometry turns the chain
// into points and finds the pivot, the start of the last straight stretch, which swing rotates.
// swing writes wraps and unwraps back into the arc, so line_step rebuilds the geometry before each
// further swing of a frame. attach_line and set_line_length store a new line only after
// place_entity has accepted the entity's new place.
constexpr std::int32_t kStep = 0x80000;  // 8.0

/// The steps the entity's arc really holds, at most 64.
std::int32_t step_count(const Entity& e) {
  return std::clamp<std::int32_t>(std::min<std::int64_t>(e.line_steps, static_cast<std::int64_t>(e.planned_arc.size())),
                                  0, kMaxLineSteps);
}

LineStep arc_at(const Entity& e, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < e.planned_arc.size() ? e.planned_arc[static_cast<std::size_t>(i)]
                                                                       : LineStep{};
}

LineStep* arc_slot(Entity& e, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < e.planned_arc.size() ? &e.planned_arc[static_cast<std::size_t>(i)]
                                                                       : nullptr;
}

// A length of 20.0 needs three steps, the last one partial; exactly 16.0 also gives three, the
// last with no length.
std::int32_t steps_for(std::int32_t length) { return ((length / 8) >> 16) + 1; }

std::int32_t previous_direction(const LineGeometry& g, std::int32_t k) {
  return k > 0 ? g.points[static_cast<std::size_t>(k - 1)].direction : 0;
}

}  // namespace

// Adds up the turns from the anchor on, so the points hold absolute directions while the arc holds
// relative ones. Direction 0 points towards smaller y, 0x8000 towards larger y.
LineGeometry line_geometry(const Entity& e) {
  LineGeometry g;
  g.count = step_count(e);
  std::int32_t x = e.line_anchor_x;
  std::int32_t y = e.line_anchor_y;
  std::int32_t direction = 0;
  for (std::int32_t i = 0; i < g.count; ++i) {
    direction += arc_at(e, i).turn;
    const std::int32_t s = fixed_sin(static_cast<std::uint32_t>(direction));
    const std::int32_t c = fixed_cos(static_cast<std::uint32_t>(direction));
    g.points[static_cast<std::size_t>(i)] = {x, y, direction, s, -c, x + 8 * s, y - 8 * c};
    x += 8 * s;
    y -= 8 * c;
  }
  g.direction_sum = direction;
  g.rest = e.line_length % kStep;
  std::int32_t k = e.line_steps - 1;
  // Steps back over unbent steps and adds 8.0 to the rest for each. A length of 20.0 starts with
  // 4.0: without bends the pivot is 0 and the rest 20.0, with a bend on step 0 the pivot is 1 and
  // the rest 12.0.
  while (k > 0 && arc_at(e, k - 1).bend == 0) {
    --k;
    g.rest += kStep;
  }
  g.pivot = std::clamp(k, 0, std::max(g.count - 1, 0));
  return g;
}

// Looks for missing land under the anchor first, then at each bend before the pivot. Logic
// versions below 107 skip the test altogether.
bool line_detached(const MatchState& state, ObjectId id, const Entity& e, const LineGeometry& g) {
  const std::int32_t logic = state.settings.logic_version();
  if (logic < 107) {
    return false;
  }
  if (!(logic >= 114 && is_worm(state, id) && e.state == 124)) {
    const auto ax = static_cast<std::int16_t>(e.line_anchor_x >> 16);
    const auto ay = static_cast<std::int16_t>(e.line_anchor_y >> 16);
    if (!land_pixel(state, ax, ay)) {
      return true;
    }
  }
  std::int32_t sum = 0;
  std::int32_t index = 0;
  for (std::int32_t i = 0; i < g.pivot; ++i) {
    const LineStep step = arc_at(e, i);
    sum += step.turn;
    if ((i == 0 && logic < 114) || step.bend == 0) {
      continue;
    }
    // swing stored the bend as the angle from the step's direction to the one that met land, so
    // sum + bend points from the start of this straight stretch to that land pixel, n steps out.
    const auto a = static_cast<std::uint32_t>(sum + step.bend) & 0xFFFF;
    const std::int32_t n = i - index + 1;
    const LinePoint& from = g.points[static_cast<std::size_t>(index)];
    const std::int32_t px = from.x + n * fixed_sin(a) * 8;
    const std::int32_t py = from.y - n * fixed_cos(a) * 8;
    if (!land_pixel(state, px >> 16, py >> 16)) {
      return true;
    }
    index = i + 1;
  }
  return false;
}

// Rotates the free end about the pivot in small steps until a corner lets go, land or an entity is
// met, or the steps run out. After an early stop g no longer matches the arc, and the caller must
// rebuild it before swinging again.
ObjectId swing(MatchState& state, ObjectId id, Entity& e, const LineGeometry& g, std::int32_t& progress,
               std::int32_t* share) {
  if (g.rest <= kOne) {
    progress = 0;
    return 0;
  }
  const std::int32_t logic = state.settings.logic_version();
  const std::int32_t a_start = g.direction_sum;
  const auto a16 = static_cast<std::uint32_t>(a_start);
  // Speed across the rope, positive when the direction grows. The speed along the rope is lost
  // when the velocity is rewritten below.
  std::int32_t w = fixed_mul(fixed_cos(a16), e.vx) + fixed_mul(fixed_sin(a16), e.vy);
  if (w == 0) {
    e.vx = 0;
    e.vy = 0;
    progress = 0;
    return 0;
  }
  if (const std::int32_t limit = state.settings.line_speed_limit(); limit != 0) {
    w = std::clamp(w, -limit, limit);
  }
  const std::int32_t sgn = w >= 0 ? 1 : -1;
  // 0x6487E is two pi in 16.16, so da is an angle with 65536 to the turn. Speed 5.0 on a rest of
  // 100.0 gives 521; the clamp allows about a tenth of a turn.
  const std::int32_t circumference = fixed_mul(g.rest, 0x6487E);
  const auto da = static_cast<std::int32_t>(
      std::clamp<std::int64_t>((static_cast<std::int64_t>(w) << 16) / circumference, -6553, 6553));
  // One more step than the whole pixels of speed, so that the end moves less than a pixel at a
  // time: 5.0 gives six.
  const std::int32_t n = (std::abs(w) >> 16) + 1;
  std::int32_t m = n;
  std::int32_t total = 0;
  if (share != nullptr) {
    // Only this part of the n steps is run: 0.5 of six makes m three. A stop at step 2 then writes
    // back (3 - 2 + 1) / 5 = 0.4, counting the interrupted step as still to do.
    total = n * *share;
    m = (total + 0x8000) >> 16;
  }
  if (m < 1) {
    progress = 0;
    return 0;
  }
  const auto write_share = [&](std::int32_t i) {
    if (share != nullptr) {
      *share = (total - (i << 16) + 0x10000) / (n - i + 1);
    }
  };
  const auto use_progress = [&](std::int32_t f_prev) {
    progress -= static_cast<std::int32_t>((static_cast<std::int64_t>(progress) * f_prev) >> 16);
  };
  const std::int32_t k = g.pivot;
  const LinePoint& pk = g.points[static_cast<std::size_t>(k)];
  std::int32_t f_prev = 0;
  for (std::int32_t i = 1; i <= m; ++i) {
    const std::int32_t f = (i << 16) / n;
    const std::int32_t a = a_start + fixed_mul(f, da);
    const std::int32_t s = fixed_sin(static_cast<std::uint32_t>(a));
    const std::int32_t c = fixed_cos(static_cast<std::uint32_t>(a));
    // A corner can let go only while the rope swings against the sign of its bend, and only when
    // the free end crosses the direction of the stretch before it.
    if (k > 0 && (arc_at(e, k - 1).bend < 0) != (sgn < 0)) {
      const std::int32_t corner = previous_direction(g, k);
      const bool back = (a_start > corner && a < corner) ||
                        (a_start <= corner && (a > corner || (a_start == corner && a < corner)));
      if (back) {
        const auto c16 = static_cast<std::uint32_t>(corner);
        const bool fits = logic < 31 || entity_hits_at(state, id, pk.x + fixed_mul(g.rest, fixed_sin(c16)),
                                                       pk.y - fixed_mul(g.rest, fixed_cos(c16))) == 0;
        if (fits) {
          // Clearing both values joins the two stretches, so the next geometry finds an earlier
          // pivot. Progress stays as it is, which lets line_step swing again.
          if (LineStep* slot = arc_slot(e, k); slot != nullptr) {
            slot->turn = 0;
          }
          if (LineStep* slot = arc_slot(e, k - 1); slot != nullptr) {
            slot->bend = 0;
          }
          write_share(i);
          return 0;
        }
      }
    }
    std::int32_t px = pk.x;
    std::int32_t py = pk.y;
    for (std::int32_t j = k; j < e.line_steps - 1; ++j) {
      px += 8 * s;
      py -= 8 * c;
      if (!land_pixel(state, px >> 16, py >> 16)) {
        continue;
      }
      std::int32_t bend = sgn;
      if (logic >= 107) {
        // The turn is read live, as earlier steps of this loop left it, so the bend is the
        // rotation from the last clear direction to the blocked one.
        bend = a - arc_at(e, k).turn - previous_direction(g, k);
        if (bend == 0) {
          // A bend of 0 would not count as a corner. From version 336 it becomes a whole turn,
          // 65536 either way, which keeps the sign and leaves the direction's low 16 bits alone.
          bend = logic < 168 ? 0 : (logic < 336 ? sgn >> 16 : sgn << 16);
        }
      }
      if (LineStep* slot = arc_slot(e, j); slot != nullptr) {
        slot->bend = bend;
      }
      use_progress(f_prev);
      write_share(i);
      return 0;
    }
    const std::int32_t x = pk.x + fixed_mul(s, g.rest);
    const std::int32_t y = pk.y - fixed_mul(c, g.rest);
    if (const ObjectId h = entity_hits(state, id, x, y, e.shape, e.collision_mask); h != 0) {
      // The entity keeps the position, velocity and turn of the previous step.
      use_progress(f_prev);
      write_share(i);
      return h;
    }
    if (LineStep* slot = arc_slot(e, g.pivot); slot != nullptr) {
      slot->turn = a - previous_direction(g, g.pivot);
    }
    e.vx = fixed_mul(c, w);
    e.vy = fixed_mul(s, w);
    f_prev = f;
    e.x = x;
    e.y = y;
  }
  progress = 0;
  return 0;
}

void line_step(ObjectRef self, ObjectId id) {
  MatchState& state = self.state();
  Entity* e = entity_of(state, id);
  if (e == nullptr) {
    return;
  }
  LineGeometry g = line_geometry(*e);
  if (line_detached(state, id, *e, g)) {
    end_line(self, id);
  }
  // end_line may have removed the entity or taken it off the line, so the pointer is fetched again
  // before use.
  if (e = entity_of(state, id); e == nullptr || e->on_line == 0) {
    return;
  }
  e->vx = fixed_mul(e->vx, e->line_damping);
  e->vy = fixed_mul(e->vy, e->line_damping);
  std::int32_t progress = kOne;
  // At most ten swings share a frame. One that runs through without an event sets progress to 0
  // and ends the loop.
  for (int i = 1; i <= 10; ++i) {
    const ObjectId h = swing(state, id, *e, g, progress, nullptr);
    if (h != 0) {
      line_hit(self, id, h);
    }
    if (e = entity_of(state, id); e == nullptr) {
      return;
    }
    if (i == 10 || progress == 0) {
      break;
    }
    g = line_geometry(*e);
  }
  std::int32_t sum = 0;
  for (const LineStep& step : e->planned_arc) {
    sum += step.turn;
  }
  sum &= 0xFFFF;
  e->angle = (sum + 0x8000) & 0xFFFF;
  std::int32_t d = fixed_mul(e->vx, fixed_cos(static_cast<std::uint32_t>(sum))) +
                   fixed_mul(e->vy, fixed_sin(static_cast<std::uint32_t>(sum)));
  std::int32_t a = sum;
  // Folds the direction to its distance from 0 and flips d to match: 0xF000 becomes 0x1000. A
  // negative d then means moving towards the point straight above the anchor, and within
  // line_angle_limit of it the velocity loses a twentieth.
  if (a > 0x8000) {
    a = 0x10000 - a;
    d = -d;
  }
  if (a < e->line_angle_limit && d < 0) {
    e->vx = e->vx * 19 / 20;
    e->vy = e->vy * 19 / 20;
  }
  e->spin = 0;
}

bool start_line(MatchState& state, Entity& e, std::int32_t anchor_x, std::int32_t anchor_y, std::int32_t length,
                std::int32_t direction) {
  e.line_anchor_x = anchor_x;
  e.line_anchor_y = anchor_y;
  e.line_length = length;
  e.line_steps = steps_for(length);
  if (e.line_steps > kMaxLineSteps) {
    return false;
  }
  if (e.line_steps < 1) {
    note_fidelity(state.fidelity_notes, "a line of no steps");
    return false;
  }
  e.planned_arc.assign(static_cast<std::size_t>(e.line_steps), LineStep{});
  // The rope starts straight: the first step carries the whole direction and the others add no
  // turn.
  e.planned_arc[0].turn = direction;
  e.on_line = 1;
  e.angle = (direction - 0x8000) & 0xFFFF;
  if (state.settings.logic_version() > 40 && e.resting > 0) {
    e.resting = 0;
  }
  return true;
}

// Tries the entity's place and those a pixel around it, and puts the entity back if none works.
// The place is recomputed from direction and length, the same way line_geometry will derive it.
bool attach_line(MatchState& state, ObjectId id, std::int32_t anchor_x, std::int32_t anchor_y) {
  Entity* e = entity_of(state, id);
  if (e == nullptr) {
    return false;
  }
  const std::int32_t x0 = e->x;
  const std::int32_t y0 = e->y;
  for (const std::int32_t dy : {-kOne, 0, kOne}) {
    for (const std::int32_t dx : {-kOne, 0, kOne}) {
      place_entity(state, id, x0 + dx, y0 + dy);
      if (e->on_line != 0) {
        continue;
      }
      const std::int32_t gx = e->x - anchor_x;
      const std::int32_t gy = e->y - anchor_y;
      const auto d = static_cast<std::uint32_t>(fixed_atan2(gx, -gy));
      const std::int32_t len = fixed_hypot(gx, gy);
      if (len <= 0x9FFFF) {
        continue;
      }
      for (const std::int32_t t : {len, len - kOne}) {
        if (place_entity(state, id, anchor_x + fixed_mul(fixed_sin(d), t), anchor_y - fixed_mul(fixed_cos(d), t))) {
          return start_line(state, *e, anchor_x, anchor_y, t, static_cast<std::int32_t>(d & 0xFFFF));
        }
      }
    }
  }
  place_entity(state, id, x0, y0);
  return false;
}

bool set_line_length(MatchState& state, ObjectId id, std::int32_t length) {
  Entity* e = entity_of(state, id);
  if (e == nullptr || e->on_line == 0 || length < 0xA0000) {
    return false;
  }
  const bool shorter = length < e->line_length;
  const std::int32_t steps = steps_for(length);
  if (!shorter && ((length / 8) >> 16) >= kMaxLineSteps) {
    return false;
  }
  // Whole steps kept before the moved end. From 20.0 to 30.0 two are kept and 14.0 is laid along
  // the third's direction; from 20.0 to 12.0 one is kept and 4.0 remains.
  const std::int32_t count = (shorter ? steps : e->line_steps) - 1;
  std::int32_t sum = 0;
  std::int32_t fx = e->line_anchor_x;
  std::int32_t fy = e->line_anchor_y;
  for (std::int32_t i = 0; i < count; ++i) {
    sum = (sum + arc_at(*e, i).turn) & 0xFFFF;
    fx += 8 * fixed_sin(static_cast<std::uint32_t>(sum));
    fy -= 8 * fixed_cos(static_cast<std::uint32_t>(sum));
  }
  const auto h = static_cast<std::uint32_t>(sum + arc_at(*e, std::max(count, 0)).turn);
  const std::int32_t rest = length - count * kStep;
  // The line's fields are untouched so far, so a blocked place refuses the new length and keeps
  // the old line.
  if (!place_entity(state, id, fx + fixed_mul(rest, fixed_sin(h)), fy - fixed_mul(rest, fixed_cos(h)))) {
    return false;
  }
  e->planned_arc.resize(static_cast<std::size_t>(steps));
  const std::int32_t old_length = e->line_length;
  e->line_steps = steps;
  // Keeps speed times length constant: shortening from 20.0 to 10.0 doubles the velocity.
  const auto q = static_cast<std::int32_t>((static_cast<std::int64_t>(old_length) << 16) / length);
  e->vx = fixed_mul(e->vx, q);
  e->vy = fixed_mul(e->vy, q);
  e->line_length = length;
  return true;
}

}  // namespace pvr::sim
