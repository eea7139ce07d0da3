/// @file collision.cpp Overlap tests, overlap marks and the team and roof
/// rules of a collision.
#include "sim/objects/collision.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "sim/core/fixed_math.h"
#include "sim/objects/entities.h"

namespace pvr::sim {

namespace {

constexpr std::uint32_t kLandscapeLayer = 1;
constexpr std::uint32_t kLandscapeMask = 1u << kLandscapeLayer;

bool low_layer(std::uint32_t layer) { return layer >= 2 && layer <= 7; }

// The pointer leads into state and is null for an index past the list or an empty slot, so callers
// must test it.
const ShapeMask* shape_at(const MatchState& state, std::uint32_t index) {
  if (index >= state.land.collision_shapes.size() || !state.land.collision_shapes[index]) {
    return nullptr;
  }
  return &*state.land.collision_shapes[index];
}

/// Four bytes of a row from a byte offset, little-endian; past the vector 0.
std::uint32_t row_word(const LandBitmap& big, std::uint64_t offset) {
  std::uint32_t w = 0;
  for (std::uint64_t k = 0; k < 4; ++k) {
    if (offset + k < big.bits.size()) {
      w |= static_cast<std::uint32_t>(big.bits[offset + k]) << (8 * k);
    }
  }
  return w;
}

/// x + d with the sum saturating at the ends of the signed range.
std::int32_t saturating_add(std::int32_t x, std::int32_t d) {
  const std::int32_t sum = x + d;
  if (x < 0 && d < 0 && sum > 0) {
    return static_cast<std::int32_t>(0x80000000u);
  }
  if (x > 0 && d > 0 && sum < 0) {
    return 0x7FFFFFFF;
  }
  return sum;
}

/// What entity_hits decides once per call, before it visits the entities.
struct HitRules {
  std::optional<std::int32_t> side;
  std::uint8_t ally = 0;
  std::uint8_t enemy = 0;
  bool low = false;
  bool roof = false;
};

/// The rules of a call, with the overlap marks refreshed; none when the
/// call finds nothing whatever the entities.
std::optional<HitRules> hit_rules(MatchState& state, ObjectId id, std::int32_t y, std::uint32_t mask) {
  const Entity* self = entity_of(state, id);
  if (self == nullptr) {
    return std::nullopt;
  }
  HitRules rules;
  rules.ally = state.settings.ally_collision();
  rules.enemy = state.settings.enemy_collision();
  if (rules.ally != 0 || rules.enemy != 0) {
    // An object whose team is 0 leaves side empty, and stops then skips the ally and enemy rules
    // for it.
    if (const std::int32_t team = owner_team(state, id); team != 0) {
      rules.side = state.stock_row(team);
    }
    rules.low = low_layer(self->layer);
  }
  // An empty mask leaves before the refresh, so the marks and their cache stay as they were.
  if (mask == 0) {
    return std::nullopt;
  }
  // The marks must be current before stops runs, because it ignores marked entities; that lets an
  // object move out of something it already overlaps.
  refresh_overlaps(state, id);
  // The mask drops the fraction of y, so the roof rule covers places above whole pixel 17:
  // 0x10FFFF becomes 0x100000 and still qualifies.
  rules.roof = state.settings.roof_rule() != 0 && (state.settings.border() != 0 || state.land.border != 0) &&
               is_worm(state, id) && static_cast<std::int32_t>(static_cast<std::uint32_t>(y) & 0xFFFF0000u) < 0x110000;
  return rules;
}

/// Whether the entity other_id of layer stops the caller's shape at (x, y).
bool stops(MatchState& state, const HitRules& rules, ObjectId id, std::uint32_t layer, ObjectId other_id,
           std::int32_t x, std::int32_t y, std::uint32_t shape) {
  const Entity* other = entity_of(state, other_id);
  if (other == nullptr || other_id == id || other->solid == 0 || other->overlapping != 0) {
    return false;
  }
  if (rules.side) {
    if (const std::int32_t other_team = owner_team(state, other_id); other_team != 0) {
      const std::uint8_t rule = state.stock_row(other_team) == *rules.side ? rules.ally : rules.enemy;
      // A rule of 2 or more lets the pair pass on every layer, while a rule of 1 does so only when
      // both are on layers 2 to 7. With rule 1, a caller on layer 3 passes an entity on layer 5
      // but is still tested against one on layer 9.
      const std::uint8_t limit = rules.low && low_layer(other->layer) ? 1 : 2;
      if (rule >= limit) {
        return false;
      }
    }
  }
  if (rules.roof && layer == kLandscapeLayer) {
    // Adding 4 and comparing unsigned checks both sides at once. With a land width of 1920, whole
    // pixels -4 to 1923 pass, while -5 becomes 0xFFFFFFFF and fails. A roof rule above 1 skips
    // this width check.
    const auto reach = static_cast<std::uint32_t>(x / 65536 + 4);
    if (state.settings.roof_rule() > 1 || reach < static_cast<std::uint32_t>(state.land.width + 8)) {
      return true;
    }
  }
  return shapes_overlap(state, shape, whole_pixels(x), whole_pixels(y), other->shape, whole_pixels(other->x), whole_pixels(other->y));
}

/// Whether shape a, its origin anywhere in the whole-pixel box
/// [left, right] x [top, bottom], overlaps shape b at (bx, by) nowhere,
/// judged by the bounds shapes_overlap first checks. False (keep it) when
/// either shape uses the land or is absent or the sums could wrap.
bool apart_in_box(const MatchState& state, std::uint32_t a, std::int32_t left, std::int32_t top,
                  std::int32_t right, std::int32_t bottom, std::uint32_t b, std::int32_t bx, std::int32_t by) {
  const ShapeMask* sa = shape_at(state, a);
  const ShapeMask* sb = shape_at(state, b);
  if (sa == nullptr || sb == nullptr || sa->uses_land != 0 || sb->uses_land != 0) {
    return false;
  }
  // shapes_overlap places a's bits at column dx, row dy of b's bits, with
  // dx = (b origin x - a origin x) - (bx - ax), growing with ax.
  const std::int64_t base_x = static_cast<std::int64_t>(sb->origin_x) - sa->origin_x - bx;
  const std::int64_t base_y = static_cast<std::int64_t>(sb->origin_y) - sa->origin_y - by;
  // The offset grows with the place of a, so the two edges of the box give its smallest and
  // largest values, and nothing between them needs testing.
  const std::int64_t dx_low = base_x + left;
  const std::int64_t dx_high = base_x + right;
  const std::int64_t dy_low = base_y + top;
  const std::int64_t dy_high = base_y + bottom;
  constexpr std::int64_t kLow = INT32_MIN;
  constexpr std::int64_t kHigh = INT32_MAX;
  // shapes_overlap works in 32 bits, so beyond that range its result could differ from these
  // 64-bit sums; the pair is then kept for the real test.
  if (dx_low < kLow || dx_high > kHigh || dy_low < kLow || dy_high > kHigh) {
    return false;
  }
  // The left bound is rounded down to 32 because bitmaps_overlap compares its word column, not the
  // exact pixel. For a width of 40 and dx_low of 50, the column is 32 and the pair is kept.
  // Rounding this way can only keep too many pairs, never drop one that overlaps.
  return (dx_low & ~std::int64_t{31}) >= sb->bits.width || sa->bits.width + dx_high <= 0 ||
         dy_low >= sb->bits.height || sa->bits.height + dy_high <= 0;
}

}  // namespace

bool bitmaps_overlap(const LandBitmap& big, const LandBitmap& small, std::int32_t shift, std::int32_t column,
                     std::int32_t row) {
  const std::int64_t big_w = big.width;
  const std::int64_t big_h = big.height;
  // right and bottom are exclusive edges in the coordinates of big, summed in 64 bits so that
  // large offsets cannot wrap.
  const std::int64_t right = static_cast<std::int64_t>(small.width) + shift + column;
  const std::int64_t bottom = static_cast<std::int64_t>(small.height) + row;
  if (column >= big_w || right <= 0 || row >= big_h || bottom <= 0) {
    return false;
  }
  // The scan covers only whole words inside big. With column -32, shift 5 and a small width of 50,
  // right is 23, first is 0 and last is 32, so each row needs one word.
  const std::int64_t first = std::max<std::int64_t>(column, 0) & ~std::int64_t{31};
  const std::int64_t last = (std::min(right, big_w) + 31) & ~std::int64_t{31};
  for (std::int64_t y = std::max<std::int64_t>(row, 0); y < std::min(bottom, big_h); ++y) {
    for (std::int64_t c = first; c < last; c += 32) {
      // Reading small at an unaligned column lines its pixels up with an aligned word of big. For
      // column 32, shift 5 and c 32, the read starts at column -5 of small.
      const std::uint32_t s = small.bits32(y - row, c - shift - column);
      if (s == 0) {
        continue;
      }
      const std::uint64_t offset = static_cast<std::uint64_t>(y) * big.row_bytes + static_cast<std::uint64_t>(c / 32) * 4;
      if ((s & row_word(big, offset)) != 0) {
        return true;
      }
    }
  }
  return false;
}

bool shapes_overlap(const MatchState& state, std::uint32_t a, std::int32_t ax, std::int32_t ay, std::uint32_t b,
                    std::int32_t bx, std::int32_t by) {
  const ShapeMask* sa = shape_at(state, a);
  const ShapeMask* sb = shape_at(state, b);
  if (sa == nullptr || sb == nullptr) {
    return false;
  }
  // When a has its own bits, it plays the small bitmap, and b supplies the big one: the land
  // bitmap if b uses the land, else its own bits.
  if (sa->uses_land == 0) {
    const std::int32_t dx = (sb->origin_x - sa->origin_x) - (bx - ax);
    const std::int32_t dy = (sb->origin_y - sa->origin_y) - (by - ay);
    const LandBitmap& big = sb->uses_land != 0 ? state.land_bitmap : sb->bits;
    // The split also holds for negative offsets: dx -5 gives shift 27 and column -32, which keeps
    // the shift in 0 to 31.
    return bitmaps_overlap(big, sa->bits, dx & 31, dx & ~31, dy);
  }
  // Two shapes that both use the land are never tested against each other.
  if (sb->uses_land != 0) {
    return false;
  }
  // Here a stands for the land, so the roles swap: b becomes the small bitmap and the offset is
  // measured from a to b.
  const std::int32_t dx = (sa->origin_x - sb->origin_x) + (bx - ax);
  const std::int32_t dy = (by - ay) + (sa->origin_y - sb->origin_y);
  return bitmaps_overlap(state.land_bitmap, sb->bits, dx & 31, dx & ~31, dy);
}

void refresh_overlaps(MatchState& state, ObjectId id) {
  const Entity* self = entity_of(state, id);
  if (self == nullptr) {
    return;
  }
  CollisionCache& cache = state.status.collision_cache;
  // The key holds only the object's own state. Movement of other entities does not change it, so
  // on a match their marks stay as last computed.
  if (cache.object == id && cache.x == self->x && cache.y == self->y &&
      cache.shape == static_cast<std::int32_t>(self->shape) &&
      cache.layers == static_cast<std::int32_t>(self->collision_mask)) {
    return;
  }
  // Without this setting landscape entities are never marked, so overlapping them at the start
  // does not stop them from blocking.
  const bool land_marks = state.settings.land_marks() != 0;
  for (std::uint32_t layer = 0; layer < MatchState::kLayerCount; ++layer) {
    if ((self->collision_mask >> layer & 1) == 0) {
      continue;
    }
    const IdList& list = state.layers[layer];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ObjectId other_id = list[i];
      Entity* other = entity_of(state, other_id);
      if (other == nullptr) {
        continue;
      }
      // Clearing comes first because the marks serve one object at a time and may still hold the
      // result for another. Layers outside the mask are not visited and keep their marks.
      other->overlapping = 0;
      if (other_id != id && other->solid != 0 && (other->layer != kLandscapeLayer || land_marks) &&
          shapes_overlap(state, self->shape, whole_pixels(self->x), whole_pixels(self->y), other->shape, whole_pixels(other->x),
                         whole_pixels(other->y))) {
        other->overlapping = 1;
      }
    }
  }
  cache = CollisionCache{id, static_cast<std::int32_t>(self->shape), static_cast<std::int32_t>(self->collision_mask),
                         self->x, self->y};
}

ObjectId entity_hits(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y, std::uint32_t shape,
                     std::uint32_t mask) {
  // The marks come from the entity's own shape, mask and current place, even when this call tests
  // a different shape or mask at (x, y).
  const std::optional<HitRules> rules = hit_rules(state, id, y, mask);
  if (!rules) {
    return 0;
  }
  for (std::uint32_t layer = 0; layer < MatchState::kLayerCount; ++layer) {
    if ((mask >> layer & 1) == 0) {
      continue;
    }
    const IdList& list = state.layers[layer];
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Layers go upwards and each list from its front, so when several entities are hit, this
      // order decides which id is returned.
      if (stops(state, *rules, id, layer, list[i], x, y, shape)) {
        return list[i];
      }
    }
  }
  return 0;
}

HitSearch::HitSearch(MatchState& state, ObjectId id, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1)
    : state_(state), id_(id) {
  const Entity* self = entity_of(state, id);
  if (self == nullptr) {
    return;
  }
  // Shape and mask are copied once; a later change to the entity's own is not seen by hits.
  shape_ = self->shape;
  mask_ = self->collision_mask;
  // The overlap test works in whole pixels, so a box in whole pixels covers every fraction within
  // them.
  left_ = whole_pixels(std::min(x0, x1));
  right_ = whole_pixels(std::max(x0, x1));
  top_ = whole_pixels(std::min(y0, y1));
  bottom_ = whole_pixels(std::max(y0, y1));
  for (std::uint32_t layer = 0; layer < MatchState::kLayerCount; ++layer) {
    if ((mask_ >> layer & 1) == 0) {
      continue;
    }
    for (const ObjectId other_id : state.layers[layer].ids) {
      // Only conditions that hold for the whole box are filtered here. Marks and team rules are
      // left to stops, since hit_rules may refresh them on each call.
      const Entity* other = entity_of(state, other_id);
      // The roof rule stops on the landscape layer without a shape test.
      if (other == nullptr || other_id == id || other->solid == 0 ||
          (layer != kLandscapeLayer && apart_in_box(state, shape_, left_, top_, right_, bottom_, other->shape,
                                                    whole_pixels(other->x), whole_pixels(other->y)))) {
        continue;
      }
      // A cut-off list could miss a hit, so the 33rd candidate leaves filtered_ false and hits
      // then uses entity_hits for each place.
      if (count_ == kCapacity) {
        return;
      }
      candidates_[count_++] = {layer, other_id};
    }
  }
  filtered_ = true;
}

ObjectId HitSearch::hits(std::int32_t x, std::int32_t y) {
  if (!filtered_ || whole_pixels(x) < left_ || whole_pixels(x) > right_ || whole_pixels(y) < top_ || whole_pixels(y) > bottom_) {
    return entity_hits(state_, id_, x, y, shape_, mask_);
  }
  // The rules are worked out anew for each place, because the roof rule depends on y and the marks
  // must be refreshed just as entity_hits would do it.
  const std::optional<HitRules> rules = hit_rules(state_, id_, y, mask_);
  if (!rules) {
    return 0;
  }
  for (std::size_t i = 0; i < count_; ++i) {
    const auto [layer, other_id] = candidates_[i];
    if (stops(state_, *rules, id_, layer, other_id, x, y, shape_)) {
      return other_id;
    }
  }
  return 0;
}

ObjectId entity_hits_at(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y) {
  const Entity* self = entity_of(state, id);
  return self == nullptr ? 0 : entity_hits(state, id, x, y, self->shape, self->collision_mask);
}

bool place_entity(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y) {
  Entity* self = entity_of(state, id);
  // The hit test runs before anything is written, so a blocked entity keeps its place and its
  // resting value.
  if (self == nullptr || entity_hits_at(state, id, x, y) != 0) {
    return false;
  }
  self->x = x;
  self->y = y;
  // Only a positive resting value is reset; zero and negative values are kept.
  if (self->resting > 0) {
    self->resting = 0;
  }
  return true;
}

bool fits_at(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y) {
  Entity* self = entity_of(state, id);
  if (self == nullptr) {
    return false;
  }
  // Versions above 23 only run the hit test, whereas older ones move the entity there and back.
  // The move back refreshes the marks from (x, y), so merging the branches would change what older
  // versions mark.
  if (state.settings.logic_version() > 23) {
    if (entity_hits_at(state, id, x, y) != 0) {
      return false;
    }
    if (self->resting > 0) {
      self->resting = 0;
    }
    return true;
  }
  const std::int32_t old_x = self->x;
  const std::int32_t old_y = self->y;
  if (!place_entity(state, id, x, y)) {
    return false;
  }
  place_entity(state, id, old_x, old_y);
  return true;
}

ObjectId shape_hits_at(MatchState& state, std::uint32_t shape, std::int32_t x, std::int32_t y, std::uint32_t mask,
                       ObjectId except) {
  for (std::uint32_t layer = 0; layer < MatchState::kLayerCount; ++layer) {
    if ((mask >> layer & 1) == 0) {
      continue;
    }
    const IdList& list = state.layers[layer];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Entity* other = entity_of(state, list[i]);
      if (other != nullptr && other->solid != 0 && (except == 0 || list[i] != except) &&
          shapes_overlap(state, shape, whole_pixels(x), whole_pixels(y), other->shape, whole_pixels(other->x), whole_pixels(other->y))) {
        return list[i];
      }
    }
  }
  return 0;
}

bool land_pixel(const MatchState& state, std::int32_t x, std::int32_t y) {
  // bits32 takes the row before the column, and its lowest bit is the pixel at x itself.
  return (state.land_bitmap.bits32(y, x) & 1) != 0;
}

std::uint32_t land_on_ray(const MatchState& state, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                          std::uint32_t count) {
  for (std::uint32_t i = 0; i <= count; ++i) {
    // The shift rounds down, so a point at -0.5 reads pixel -1 and not pixel 0.
    if (land_pixel(state, x >> 16, y >> 16)) {
      return i;
    }
    x += dx;
    y += dy;
    // For the largest count the loop condition is always true, and without this exit i would wrap
    // to 0 and the search would never end.
    if (i == 0xFFFFFFFFu) {
      break;
    }
  }
  return 0xFFFFFFFFu;
}

GroundStep walk_ground(MatchState& state, ObjectId id, std::int32_t dx, std::int32_t& x, std::int32_t& y,
                       std::int32_t count) {
  const std::int32_t nx = state.settings.logic_version() > 195 ? saturating_add(x, dx) : x + dx;
  // A blocked target means climbing: y shrinks one pixel at a time until the shape fits. With
  // count 3, a step two pixels high fails at y - 1, fits at y - 2 and is walked.
  if (entity_hits_at(state, id, nx, y) != 0) {
    std::int32_t height = y;
    for (std::int32_t t = 0; t < count; ++t) {
      height -= kOne;
      if (entity_hits_at(state, id, nx, height) == 0) {
        x = nx;
        y = height;
        return GroundStep::Walked;
      }
    }
    // Neither x nor y has been written on this path, so the caller keeps its place.
    return GroundStep::TooSteep;
  }
  std::int32_t height = y;
  for (std::int32_t t = 0; t < count; ++t) {
    // Each turn looks one pixel below the current height, so count 3 can follow a drop of at most
    // two pixels; a drop of three ends as NoGround.
    if (entity_hits_at(state, id, nx, height + kOne) != 0) {
      x = nx;
      y = height;
      return GroundStep::Walked;
    }
    height += kOne;
  }
  // Only x moves when no ground is found; y stays at the old height and is not lowered by the
  // search.
  x = nx;
  return GroundStep::NoGround;
}

std::optional<std::int32_t> ground_slope(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y,
                                         std::int32_t count) {
  Entity* self = entity_of(state, id);
  if (self == nullptr) {
    return std::nullopt;
  }
  const std::uint32_t saved_mask = self->collision_mask;
  // The hit tests read the mask from the entity, so it is narrowed to the landscape for the whole
  // measurement. Each later exit must restore it, or the entity would go on colliding with the
  // landscape alone.
  self->collision_mask = kLandscapeMask;
  if (entity_hits_at(state, id, x, y + kOne) == 0) {
    self->collision_mask = saved_mask;
    return std::nullopt;
  }
  std::int32_t sum = 0;
  std::int32_t steps = 0;
  for (const std::int32_t dx : {-kOne, kOne}) {
    std::int32_t px = x;
    std::int32_t py = y;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t before = py;
      // A steep step ends this side uncounted, while a step without ground leaves py unchanged and
      // counts as level.
      if (walk_ground(state, id, dx, px, py, count) == GroundStep::TooSteep) {
        break;
      }
      // The sign is flipped on the left so that both sides measure the change of y towards the
      // right. On ground falling one pixel per step to the right, all six steps add +1 pixel and
      // the mean is +1 pixel.
      sum += dx < 0 ? before - py : py - before;
      ++steps;
    }
  }
  self->collision_mask = saved_mask;
  if (steps == 0) {
    return std::nullopt;
  }
  // The division is by the steps actually taken, 1 to 6, and rounds towards zero.
  return sum / steps;
}

}  // namespace pvr::sim
