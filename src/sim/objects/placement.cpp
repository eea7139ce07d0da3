/// @file placement.cpp Spot searches, the spot offset table and its sort,
/// cursor areas and the motion preview.
#include "sim/objects/placement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/lines.h"
#include "sim/objects/physics.h"
#include "sim/objects/worm.h"

namespace pvr::sim {

namespace {


/// The outside game's sort of the offsets by |dx| + |dy|: a median-of-three
/// quicksort over an explicit stack of ranges, with a selection sort for
/// ranges of up to eight. Pairs of equal keys end in the order it leaves
/// them, which the searches depend on.
void sort_offsets(std::vector<SpotOffset>& pairs) {
  const auto key = [&pairs](std::size_t i) { return std::abs(pairs[i].dx) + std::abs(pairs[i].dy); };
  const auto cmp = [&key](std::size_t i, std::size_t j) { return key(i) - key(j); };
  const auto swap = [&pairs](std::size_t i, std::size_t j) { std::swap(pairs[i], pairs[j]); };
  const auto n = static_cast<std::ptrdiff_t>(pairs.size());
  if (n < 2) return;
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> stack;
  std::ptrdiff_t lo = 0;
  std::ptrdiff_t hi = n - 1;
  const auto at = [](std::ptrdiff_t i) { return static_cast<std::size_t>(i); };
  while (true) {
    const std::ptrdiff_t size = hi - lo + 1;
    bool partitioned = false;
    if (size <= 8) {
      // Each pass moves the first of the largest keys in lo..h to h, so pairs with equal keys can
      // change order. Testing with >= instead of > would pick another pair and change which spot a
      // search meets first.
      for (std::ptrdiff_t h = hi; h > lo; --h) {
        std::ptrdiff_t m = lo;
        for (std::ptrdiff_t p = lo + 1; p <= h; ++p) {
          if (cmp(at(p), at(m)) > 0) m = p;
        }
        if (m != h) swap(at(m), at(h));
      }
    } else {
      std::ptrdiff_t mid = lo + size / 2;
      if (cmp(at(lo), at(mid)) > 0) swap(at(lo), at(mid));
      if (cmp(at(lo), at(hi)) > 0) swap(at(lo), at(hi));
      if (cmp(at(mid), at(hi)) > 0) swap(at(mid), at(hi));
      std::ptrdiff_t a = lo;
      std::ptrdiff_t b = hi;
      // The pivot stays in the range and is followed by its index mid. Both scans step before they
      // test, so they begin inside the two ends, which the three swaps above have already ordered.
      while (true) {
        if (mid > a) {
          do {
            ++a;
          } while (a < mid && cmp(at(a), at(mid)) <= 0);
        }
        if (mid <= a) {
          do {
            ++a;
          } while (a <= hi && cmp(at(a), at(mid)) <= 0);
        }
        do {
          --b;
        } while (b > mid && cmp(at(b), at(mid)) > 0);
        if (b < a) break;
        if (b > a) swap(at(a), at(b));
        // The swap has just carried the pivot from b to a, so mid must follow it, or later tests
        // would compare with some other pair.
        if (mid == b) mid = a;
      }
      // Steps back over the keys equal to the pivot at the top of the lower part. Those pairs
      // already stand in their final places, so neither remaining range includes them.
      std::ptrdiff_t c = b + 1;
      do {
        --c;
      } while (c > mid && cmp(at(c), at(mid)) == 0);
      if (c <= mid) {
        do {
          --c;
        } while (c > lo && cmp(at(c), at(mid)) == 0);
      }
      // The larger part waits on the stack while the smaller is sorted, which keeps the stack's
      // depth logarithmic. In the other branch hi - a is greater than c - lo, which is at least 0,
      // so a..hi holds two pairs or more and needs no test.
      if (c - lo >= hi - a) {
        if (lo < c) stack.emplace_back(lo, c);
        if (a < hi) {
          lo = a;
          partitioned = true;
        }
      } else {
        stack.emplace_back(a, hi);
        if (lo < c) {
          hi = c;
          partitioned = true;
        }
      }
    }
    if (partitioned) continue;
    if (stack.empty()) return;
    std::tie(lo, hi) = stack.back();
    stack.pop_back();
  }
}

std::vector<SpotOffset> make_offsets() {
  std::vector<SpotOffset> pairs;
  pairs.reserve(33 * 33);
  for (std::int32_t dx = -16; dx <= 16; ++dx) {
    for (std::int32_t dy = -16; dy <= 16; ++dy) {
      pairs.push_back(SpotOffset{static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dy)});
    }
  }
  sort_offsets(pairs);
  // Trimming stops at the first pair from the end that lies within 16 pixels, so the table is not
  // an exact disc. (16, 16) goes, but (16, 1), with square 257 and key 17, stays because (11, 11),
  // with square 242 and key 22, sorts after it.
  while (!pairs.empty() && pairs.back().dx * pairs.back().dx + pairs.back().dy * pairs.back().dy > 256) {
    pairs.pop_back();
  }
  return pairs;
}

/// Whether the worm's Entity hits nothing at whole pixel (x, y) with its
/// teleport mask.
bool free_with_teleport_mask(MatchState& state, ObjectId id, Worm& worm, std::int32_t x, std::int32_t y) {
  // entity_hits_at gets only the id, so the mask is swapped in the worm itself. The worm passed in
  // must therefore be the one stored under id in this same state.
  const std::uint32_t saved = worm.entity.collision_mask;
  worm.entity.collision_mask = worm.teleport_mask;
  const bool free = entity_hits_at(state, id, x << 16, y << 16) == 0;
  worm.entity.collision_mask = saved;
  return free;
}

bool live_worm(const MatchState& state, ObjectId id) {
  const ObjectTree::Node* node = state.objects.find(id);
  return node != nullptr && node->dead == 0 && std::holds_alternative<Worm>(node->body);
}

void bounce_off(const MatchState& state, Entity& e, ObjectId hit) {
  const Entity* other = entity_of(state, hit);
  if (state.land.object_collision_level >= 2 && other != nullptr && other->layer == 5) {
    e.vx = e.vy = 0;
    return;
  }
  // The shift rounds down before the sign is turned: with a rebound of 0x8000 a speed of 3 becomes
  // -1, but -3 becomes 2. Negating first would change the results.
  e.vx = -static_cast<std::int32_t>((std::int64_t{e.vx} * e.rebound) >> 16);
  e.vy = -static_cast<std::int32_t>((std::int64_t{e.vy} * e.rebound) >> 16);
}

void preview_line(MatchState& state, ObjectId id, Entity& e, std::int32_t c) {
  LineGeometry g = line_geometry(e);
  if (line_detached(state, id, e, g)) return;
  e.vx = static_cast<std::int32_t>((std::int64_t{e.vx} * e.line_damping) >> 16);
  e.vy = static_cast<std::int32_t>((std::int64_t{e.vy} * e.line_damping) >> 16);
  std::int32_t progress = kOne;
  const bool mover_is_worm = is_worm(state, id);
  // Each round works out the geometry anew and swings on with the progress still left. The limit
  // of ten ends the loop even when repeated hits leave progress unspent. The share restarts at c
  // because swing is given its address.
  for (std::int32_t round = 0; round < 10 && progress > 0; ++round) {
    g = line_geometry(e);
    std::int32_t share = c;
    const ObjectId hit = swing(state, id, e, g, progress, &share);
    if (hit == 0) continue;
    if (mover_is_worm) {
      const Entity* other = entity_of(state, hit);
      // A worm does not bounce off layers 11 and 12. A hit with no Entity behind it does count as
      // something to bounce off.
      if (other == nullptr || (other->layer != 11 && other->layer != 12)) {
        bounce_off(state, e, hit);
        Worm& worm = worm_at(state.objects, id);
        if (worm.rope_swing != 0) {
          // This sees the speed after the bounce. Before version 45 the extra speed is added only
          // while |vx| + |vy| is below 16 pixels a step; from 45 on it is added at any speed.
          if (state.settings.logic_version() >= 45 || std::abs(e.vx) + std::abs(e.vy) < 16 * kOne) {
            e.vx += divide_by_mass(state, e.vx, e.mass);
            e.vy += divide_by_mass(state, e.vy, e.mass);
          }
          // The line's speed limit doubles as the rule that a hit stops the swing.
          if (state.settings.line_speed_limit() != 0) worm.rope_swing = 0;
        }
      }
    } else {
      bounce_off(state, e, hit);
    }
  }
  // Only the low sixteen bits of the direction count, so the angle lies between 0x8000 and 0x17FFF
  // and is not wrapped to sixteen bits here.
  e.angle = static_cast<std::int32_t>(static_cast<std::uint16_t>(line_geometry(e).direction_sum)) + 0x8000;
}

}  // namespace

// The table is built on the first call and kept until the program ends, so the span stays valid.
// (0, 0) is the only pair with key 0 and so comes first, which find_worm_spot needs when it takes
// just one entry.
std::span<const SpotOffset> spot_offsets() {
  static const std::vector<SpotOffset> offsets = make_offsets();
  return offsets;
}

bool test_worm_spot(MatchState& state, ObjectId id, Worm& worm, std::int32_t x, std::int32_t y) {
  Entity& e = worm.entity;
  const std::uint32_t saved = e.collision_mask;
  e.collision_mask = worm.teleport_mask;
  const std::int32_t old_x = e.x;
  const std::int32_t old_y = e.y;
  const bool ok = place_entity(state, id, x << 16, y << 16);
  // The way back also goes through place_entity, with mask 2 and its answer unused, instead of
  // assigning the old x and y. The worm's own mask may return only after both placements.
  e.collision_mask = 2;
  place_entity(state, id, old_x, old_y);
  e.collision_mask = saved;
  return ok;
}

// Takes the first free offset in table order, so the nearest by |dx| + |dy|. The spot is a whole
// pixel in fixed point; any fraction in x or y is dropped.
std::optional<Spot> find_worm_spot(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y) {
  const std::int32_t lv = state.settings.logic_version();
  if (lv < 2) return find_worm_spot_old(state, id, x, y);
  const std::int32_t px = whole_pixels(x);
  const std::int32_t py = whole_pixels(y);
  if (py >= state.frame_block.deep_limit) return std::nullopt;
  Worm& worm = worm_at(state.objects, id);
  // From version 31 only the point itself is tried, so passing over it below means that no spot is
  // found.
  const std::span<const SpotOffset> table = lv < 31 ? spot_offsets() : spot_offsets().first(1);
  for (const SpotOffset& d : table) {
    const std::int32_t sx = px + d.dx;
    const std::int32_t sy = py + d.dy;
    if (state.land.border != 0 && sy < 8) {
      // Before version 26 the first offset less than 8 pixels from the top ends the whole search,
      // even if a later one would be free.
      if (lv >= 26) continue;
      return std::nullopt;
    }
    if (state.settings.border() != 0 && lv < 53 && lv >= 26) {
      if (sx < 8 || sx >= state.land.width - 8) continue;
      if (lv >= 31 && sy >= state.frame_block.water_level - 8) continue;
    }
    // From version 364 the spot is only queried; earlier versions really place the worm there and
    // put it back.
    const bool free = lv >= 364 ? free_with_teleport_mask(state, id, worm, sx, sy)
                                : test_worm_spot(state, id, worm, sx, sy);
    if (free) return Spot{sx << 16, sy << 16};
  }
  return std::nullopt;
}

// Searches one column: the point itself, then up to 31 pixels upward, then up to 31 downward. A
// free spot 20 pixels above therefore wins over one a single pixel below.
std::optional<Spot> find_worm_spot_old(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y) {
  if (state.settings.logic_version() >= -1 && y >= 896 * kOne) return std::nullopt;
  Worm& worm = worm_at(state.objects, id);
  const std::int32_t px = whole_pixels(x);
  const std::int32_t py = whole_pixels(y);
  const bool border = state.land.border != 0;
  if (test_worm_spot(state, id, worm, px, py)) {
    if (border && py < 8) return std::nullopt;
    return Spot{px << 16, py << 16};
  }
  for (std::int32_t i = 1; i <= 31; ++i) {
    const std::int32_t sy = py - i;
    // Ends only the upward search; the downward one still runs.
    if (border && sy < 8) break;
    if (test_worm_spot(state, id, worm, px, sy)) return Spot{px << 16, sy << 16};
  }
  for (std::int32_t j = 1; j <= 31; ++j) {
    if (test_worm_spot(state, id, worm, px, py + j)) return Spot{px << 16, (py + j) << 16};
  }
  return std::nullopt;
}

// Scores each free offset by its distance, plus 4 when the pixel below is free too and the worm
// would have nothing to stand on. The lowest score wins, the earlier offset on a tie. A spot 3
// away in the air scores 7 and loses to one 5 away on ground, which scores 5.
std::optional<Spot> nearest_spot(MatchState& state, ObjectId id, Worm& worm, std::int32_t x, std::int32_t y) {
  const std::int32_t px = whole_pixels(x);
  const std::int32_t py = whole_pixels(y);
  if (py >= state.frame_block.deep_limit) return std::nullopt;
  std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
  std::optional<Spot> found;
  const std::span<const SpotOffset> table = spot_offsets();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SpotOffset d = table[i];
    const std::int32_t sx = px + d.dx;
    const std::int32_t sy = py + d.dy;
    if (state.land.border != 0 && sy < 8) continue;
    if (state.settings.border() != 0 &&
        (sx < 8 || sx >= state.land.width - 8 || sy >= state.frame_block.water_level - 8)) {
      continue;
    }
    const auto cost = static_cast<std::uint32_t>(std::abs(d.dx) + std::abs(d.dy));
    // The table is sorted by this cost and the extra 4 can only raise a score, so no later offset
    // can beat the best one.
    if (cost >= best) break;
    if (!free_with_teleport_mask(state, id, worm, sx, sy)) continue;
    std::uint32_t c = i == 0 ? 0 : cost;
    if (free_with_teleport_mask(state, id, worm, sx, sy + 1)) c += 4;
    if (c < best) {
      best = c;
      found = Spot{sx << 16, sy << 16};
    }
  }
  return found;
}

// The search writes to the worm's mask, so a const state needs a full copy. The worm is looked up
// in the copy as well; the original's would leave the copy's mask unchanged.
std::optional<Spot> nearest_spot_on_copy(const MatchState& state, const SpotQuery& query) {
  if (!live_worm(state, query.worm)) return std::nullopt;
  MatchState copy = state;
  return nearest_spot(copy, query.worm, worm_at(copy.objects, query.worm), query.x, query.y);
}

std::optional<Spot> nearest_spot_live(MatchState& state, const SpotQuery& query) {
  if (!live_worm(state, query.worm)) return std::nullopt;
  return nearest_spot(state, query.worm, worm_at(state.objects, query.worm), query.x, query.y);
}

// Returns early, before valid is set, for weapons other than 34 and 36 and when the team's image
// index is out of range or its image is absent. Callers must test valid before they use the
// limits.
CursorArea cursor_area(const MatchState& state, const TeamCursor& team) {
  CursorArea area;
  if (team.weapon != 34 && team.weapon != 36) return area;
  const std::vector<TargetImage>& images = state.land.girder_images;
  if (team.target_image < 0 || static_cast<std::size_t>(team.target_image) >= images.size() ||
      images[static_cast<std::size_t>(team.target_image)].present == 0) {
    return area;
  }
  const TargetImage& image = images[static_cast<std::size_t>(team.target_image)];
  const std::int32_t lv = state.settings.logic_version();
  area.image_width = image.width;
  area.image_height = image.height;
  area.map_width = state.land.width;
  area.map_height = state.land.height;
  area.team = team.team;
  area.top = lv < 42 && state.land.border == 0 ? 16 : 0;
  area.left = 0;
  area.right = state.land.width;
  area.bottom = state.land.height;
  if (state.settings.cursor_limited() != 0 && state.land.border != 0) {
    area.top = 8;
    if (state.settings.border() != 0) {
      area.left = 8;
      area.right = state.land.width - 8;
      area.bottom = state.land.height - 8;
    }
  }
  // Comes after the border limits so that the higher of the two lines, land edge or water, bounds
  // the area.
  if (lv >= 252) area.bottom = std::min(area.bottom, state.frame_block.water_level);
  area.reach = 0;
  if (state.settings.cursor_limited() != 0 && state.settings.cursor_reach() != 0) {
    // The tag packs team and worm into one byte: team 2, worm 3 gives 35.
    const ObjectId worm = state.objects.find_by_tag(static_cast<std::uint8_t>(team.team * 16 + team.worm), kClassWorm);
    if (worm != 0) {
      const Entity* e = entity_of(state, worm);
      area.reach = state.settings.cursor_reach();
      area.worm_x = e != nullptr ? e->x : 0;
      area.worm_y = e != nullptr ? e->y : 0;
      area.centred = lv < 31 ? 1 : 0;
    }
  }
  area.valid = 1;
  return area;
}

// Moves the image into the area first, then the point into reach of the worm, then the point into
// the area again, because steps toward a worm near the edge can leave it.
Spot clamp_to_area(const CursorArea& a, Spot p) {
  // An image that is not smaller than the map in both directions cannot be fitted, so only the
  // point is kept on the map and the reach is ignored.
  if (!(a.image_width < a.map_width && a.image_height < a.map_height)) {
    p.x = p.x < 0 ? 0 : std::min(p.x, a.map_width << 16);
    p.y = p.y < 0 ? 0 : std::min(p.y, a.map_height << 16);
    return p;
  }
  const std::int32_t hw = a.image_width / 2;
  const std::int32_t hh = a.image_height / 2;
  const std::int32_t l = whole_pixels(p.x) - hw;
  const std::int32_t t = whole_pixels(p.y) - hh;
  if (l < a.left) p.x += (a.left - l) << 16;
  if (t < a.top) p.y += (a.top - t) << 16;
  if (l + a.image_width > a.right) p.x += (a.right - l - a.image_width) << 16;
  if (t + a.image_height > a.bottom) p.y += (a.bottom - t - a.image_height) << 16;
  if (a.reach == 0) return p;
  // With centred set, the distance is measured from the image's top left corner instead of from
  // the point.
  const std::int32_t cx = a.centred != 0 ? -hw : 0;
  const std::int32_t cy = a.centred != 0 ? -hh : 0;
  std::int32_t i = whole_pixels(p.x) - whole_pixels(a.worm_x) + cx;
  std::int32_t g = whole_pixels(p.y) - whole_pixels(a.worm_y) + cy;
  // Walks one pixel at a time, x and y in turn, until |i| + |g| fits. With i = 5, g = 3 and a
  // reach of 6, x steps to 4 and y to 2, and the loop ends.
  while (std::abs(i) + std::abs(g) > a.reach) {
    if (i > 0) {
      p.x -= kOne;
    } else if (i < 0) {
      p.x += kOne;
    }
    i = whole_pixels(p.x) - whole_pixels(a.worm_x) + cx;
    if (std::abs(i) + std::abs(g) <= a.reach) break;
    if (g > 0) {
      p.y -= kOne;
    } else if (g < 0) {
      p.y += kOne;
    }
    g = whole_pixels(p.y) - whole_pixels(a.worm_y) + cy;
  }
  // A push back into the area along one axis can add distance from the worm, so the other axis
  // moves by the same amount toward it.
  const auto toward_y = [&](std::int32_t amount) { p.y += p.y < a.worm_y ? amount : -amount; };
  const auto toward_x = [&](std::int32_t amount) { p.x += p.x < a.worm_x ? amount : -amount; };
  if (const std::int32_t j = ((a.left + hw) << 16) - p.x; j > 0) {
    p.x += j;
    toward_y(j);
  } else if (const std::int32_t k = ((a.right - hw) << 16) - p.x; k < 0) {
    p.x += k;
    toward_y(-k);
  }
  if (const std::int32_t j = ((a.top + hh) << 16) - p.y; j > 0) {
    p.y += j;
    toward_x(j);
  } else if (const std::int32_t k = ((a.bottom - hh) << 16) - p.y; k < 0) {
    p.y += k;
    toward_x(-k);
  }
  return p;
}

// True with the point untouched for weapons that have no area; false, also untouched, when the
// area could not be worked out.
bool clamp_cursor(const MatchState& state, const TeamCursor& team, Spot& point) {
  if (team.weapon != 34 && team.weapon != 36) return true;
  const CursorArea area = cursor_area(state, team);
  if (area.valid == 0) return false;
  point = clamp_to_area(area, point);
  return true;
}

// Runs the step on the real node and then undoes it. Only the body, the collision cache and the
// notes are put back, so nothing called from here may change other state for good.
std::optional<Entity> preview_motion(MatchState& state, ObjectId id, std::int32_t fraction, bool flag) {
  ObjectTree::Node* node = state.objects.find(id);
  if (node == nullptr || entity_in(node->body) == nullptr) return std::nullopt;
  const ObjectBody kept = node->body;
  const CollisionCache cache = state.status.collision_cache;
  const std::vector<std::string_view> notes = state.fidelity_notes;
  const std::int32_t c = std::clamp(fraction, 0, kOne);
  Entity* e = entity_in(node->body);
  if (c != 0) {
    // With the flag set, the entity collides with nothing, and water, gravity and wind are left
    // out.
    if (flag) e->collision_mask = 0;
    e->moved = 0;
    if (!flag) {
      // Below the water line, drag replaces gravity and wind, and 0x4CCC, about 0.3 pixel, is
      // added downward.
      if ((e->collision_mask & (1u << 22)) != 0 && whole_pixels(e->y) > state.world_water.water_line) {
        e->vx = static_cast<std::int32_t>((std::int64_t{e->vx} * e->water_drag) >> 16);
        e->vy = static_cast<std::int32_t>((std::int64_t{e->vy} * e->water_drag) >> 16) + 0x4CCC;
      } else {
        apply_gravity_and_wind(state, id, *e);
      }
    }
    if (e->on_line != 0) {
      preview_line(state, id, *e, c);
    } else {
      std::int32_t progress = c;
      sweep(state, id, progress);
    }
  }
  // Must be copied before the body is put back, because e points into that body.
  Entity result = *e;
  node->body = kept;
  // The tests above may have filled the collision cache or noted a
  // fidelity case; a preview leaves no trace.
  state.status.collision_cache = cache;
  state.fidelity_notes = notes;
  return result;
}

void Worm::check_spot_message(std::span<const std::uint32_t> payload, ObjectRef self) {
  // Words beyond the end of a short payload read as 0.
  const auto at = [&payload](std::size_t i) { return i < payload.size() ? payload[i] : 0u; };
  if (at(1) != worm || in_play == 0 || turn_over != 0) return;
  // The low half is x and the high half is y, both signed whole pixels: 0xFFF00020 means x 32, y
  // -16.
  const std::uint32_t point = at(2);
  // The result is not used: the test's moves of the Entity stay.
  test_worm_spot(self.state(), self.id(), *this, static_cast<std::int16_t>(point & 0xFFFF),
                 static_cast<std::int16_t>(point >> 16));
}

void Worm::place_at_target(MatchState& state, ObjectId id, Worm& worm) {
  const std::uint32_t saved = worm.entity.collision_mask;
  worm.entity.collision_mask = worm.teleport_mask;
  place_entity(state, id, worm.target_x, worm.target_y);
  worm.entity.collision_mask = saved;
}

void Worm::teleport(ObjectRef self) {
  MatchState& state = self.state();
  // A worm awaiting placement is moved at once, without the progress count of teleport_frame;
  // otherwise state 111 takes over.
  if (awaiting_placement == 0) {
    enter_state(111, self);
    return;
  }
  play_sound_at(self, SoundRef::effect(54), kOne, 3);
  self.context().emit(events::Teleported{target_x, target_y});
  place_at_target(state, self.id(), *this);
  enter_state(state.settings.logic_version() < 455 ? 101 : 139, self);
  entity.pinned = 0;
  awaiting_placement = 0;
  slope = 0;
  slope_dirty = 0;
  slope_side = 0;
  follow_with_camera(state);
}

void Worm::begin_teleport(ObjectRef self) {
  MatchState& state = self.state();
  ++record(state).words[WormRecord::kTeleports];
  animation.clear();
  animation.queue(424, 0, state);
  teleport_progress = 0;
  follow_with_camera(state);
}

void Worm::teleport_frame(ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t n = teleport_progress + 655;
  // True only on the call that crosses the halfway mark, so the worm is moved once. Counting from
  // 0 in steps of 655, that is the 51st call, from 32750 to 33405; the 101st reaches 0x10000 and
  // leaves the state.
  if (teleport_progress <= 0x8000 && n > 0x8000) {
    place_at_target(state, self.id(), *this);
    slope = 0;
    slope_side = 0;
    slope_dirty = state.settings.logic_version() >= 95 ? 1 : 0;
    follow_with_camera(state);
  }
  teleport_progress = n;
  if (n >= 0x10000) enter_state(101, self);
}

}  // namespace pvr::sim
