/// @file services.cpp Object sounds, entity handles, the radial wind field,
/// the planned arc's reach and the cursor target images.
#include "sim/objects/services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/physics.h"

namespace pvr::sim {

namespace {

// Serves the other object code with sound events, depth-ordered entity handles, the wind and
// gravity field, and the placing of target images. The handle functions share one registry, in
// which a live handle's depth tells how far back it lies. wind_step is the entry to an object's
// motion in the field: modes below 2 use a uniform gravity, while higher modes go through
// wind_drift and radial_wind_exact. For targets, target_fits only judges a place and stamp_target
// changes the land without asking it.
constexpr std::uint32_t kHandles = HandleRegistry::kMaxHandles;
constexpr std::string_view kHandleOutOfRange = "an entity-handle index out of range";

/// Toward zero, as the outside game's divisions by 65536 are.
std::int64_t div65536(std::int64_t v) { return v / 65536; }

// Keeps 24 significant bits, so 16777217 becomes 16777216. Callers want that loss in their
// results.
double to_float_precision(double v) { return static_cast<double>(static_cast<float>(v)); }

bool has_class(const MatchState& state, ObjectId id, std::initializer_list<std::uint8_t> classes) {
  const std::optional<std::uint8_t> c = game_class(state, id);
  return c && std::find(classes.begin(), classes.end(), *c) != classes.end();
}

}  // namespace

EventPlace object_place(ObjectId id, const Entity& entity) {
  return EventPlace{.kind = EventPlace::kObject, .x = entity.x, .y = entity.y, .object = id};
}

// The event takes rate before volume, the reverse of the parameters here, so the two are crossed
// over in the call.
void play_sound_placed(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t channel,
                       std::int32_t volume, std::int32_t rate) {
  self.context().emit(events::SoundPlay{sound, channel, rate, volume, object_place(self.id(), entity)});
}

void play_sound_at_point(ObjectRef self, std::int32_t x, std::int32_t y, SoundRef sound, std::int32_t channel) {
  self.context().emit(
      events::SoundPlay{sound, channel, kOne, kOne, EventPlace{.kind = EventPlace::kPoint, .x = x, .y = y}});
}

// The sound is bound to id, not to self, which only lends its context.
void play_sound_for(ObjectRef self, ObjectId id, const Entity& entity, SoundRef sound, std::int32_t channel) {
  self.context().emit(events::SoundPlay{sound, channel, kOne, kOne, object_place(id, entity)});
}

void play_bump(ObjectRef self, const Entity& entity) {
  play_sound_placed(self, entity, SoundRef::effect(58), 0, kOne, kOne);
}

void play_splash(ObjectRef self, const Entity& entity) {
  play_sound_placed(self, entity, SoundRef::effect(57), 0, speed_volume(entity), kOne);
}

// Half volume at rest plus a fifth of both axes' speed, with no upper cap: 2 pixels a frame across
// and 3 down give 0x8000 + 65536, one and a half times full volume.
std::int32_t speed_volume(const Entity& entity) {
  return 0x8000 + (std::abs(entity.vx) + std::abs(entity.vy)) / 5;
}

void play_sound_at(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t volume, std::uint8_t flag) {
  ObjectSoundRecord record;
  record.sound = sound;
  record.flags = {0, 0, 0, flag};
  record.volume = volume;
  record.place = object_place(self.id(), entity);
  record.object = self.id();
  self.context().emit(events::ObjectSound{record});
}

void stop_sounds_0(ObjectRef self) { self.context().emit(events::LoopStop{.object = self.id()}); }

void stop_frame_sounds(ObjectRef self) {
  self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id()}});
}

// Pops a free handle and puts it behind the live ones: with depths 0 to 2 in use it gets 3. An
// empty stack gives -1 without a note; counts or handles out of range leave one.
std::int32_t handles_take(MatchState& state) {
  HandleRegistry& r = state.handles;
  if (r.free_count == 0) {
    return -1;
  }
  if (r.free_count <= kHandles) {
    --r.free_count;
    const std::uint32_t h = r.free_handles[r.free_count];
    if (h < kHandles && r.live_count < kHandles) {
      r.depth[h] = static_cast<std::int32_t>(r.live_count);
      r.live[r.live_count] = h;
      ++r.live_count;
      return static_cast<std::int32_t>(h);
    }
  }
  note_fidelity(state.fidelity_notes, kHandleOutOfRange);
  return -1;
}

void handles_release(MatchState& state, std::int32_t handle) {
  HandleRegistry& r = state.handles;
  if (handle < 0) {
    return;
  }
  if (handle >= static_cast<std::int32_t>(kHandles)) {
    note_fidelity(state.fidelity_notes, kHandleOutOfRange);
    return;
  }
  const auto h = static_cast<std::uint32_t>(handle);
  // Handles behind the released one move forward to close the gap: depths 0, 2 and 3 become 0, 1
  // and 2.
  const std::int32_t a = r.depth[h];
  const std::uint32_t live = std::min(r.live_count, kHandles);
  for (std::uint32_t i = 0; i < live; ++i) {
    const std::uint32_t g = r.live[i];
    if (g >= kHandles) {
      note_fidelity(state.fidelity_notes, kHandleOutOfRange);
      break;
    }
    if (r.depth[g] > a) {
      --r.depth[g];
    }
  }
  std::optional<std::uint32_t> j;
  for (std::uint32_t i = 0; i < live; ++i) {
    if (r.live[i] == h) {
      j = i;
      break;
    }
  }
  if (!j) {
    return;
  }
  if (r.free_count > kHandles - 1) {
    note_fidelity(state.fidelity_notes, "an entity-handle stack overflow");
    return;
  }
  r.free_handles[r.free_count] = h;
  ++r.free_count;
  --r.live_count;
  // The last live entry fills the hole, so the live list has no order of its own and only depth
  // tells what lies in front.
  r.live[*j] = r.live[r.live_count];
  r.depth[h] = -1;
}

void handles_raise_below(MatchState& state, std::int32_t depth) {
  HandleRegistry& r = state.handles;
  const std::uint32_t live = std::min(r.live_count, kHandles);
  for (std::uint32_t i = 0; i < live; ++i) {
    const std::uint32_t g = r.live[i];
    if (g >= kHandles) {
      note_fidelity(state.fidelity_notes, kHandleOutOfRange);
      return;
    }
    if (r.depth[g] < depth) {
      ++r.depth[g];
    }
  }
}

void handles_bring_forward(MatchState& state, std::int32_t handle) {
  HandleRegistry& r = state.handles;
  if (handle >= static_cast<std::int32_t>(kHandles)) {
    note_fidelity(state.fidelity_notes, kHandleOutOfRange);
    return;
  }
  if (handle >= 0) {
    const auto h = static_cast<std::uint32_t>(handle);
    // With depths 0, 1 and 2, bringing the last forward makes the others 1 and 2. The raise must
    // come before the 0 is written, or the handle would be raised as well.
    if (const std::int32_t a = r.depth[h]; a != 0) {
      handles_raise_below(state, a);
      r.depth[h] = 0;
    }
    return;
  }
  if (r.capacity <= 256 && r.live_count != 0) {
    handles_raise_below(state, static_cast<std::int32_t>(r.live_count));
    r.live_count = 0;
  }
}

// About three quarters of s in whole numbers: 4 gives 3, 8 gives 6, -4 gives -3. The callers
// multiply by gravity and divide by 3, so strength 4 yields plain gravity, 8 double and 0 none.
std::int32_t field_share(std::int32_t s) { return s >= 0 ? s - 1 - ((s - 2) >> 2) : s - ((s + 1) >> 2); }

// Below mode 2 the field is uniform, with wind sideways, gravity vertical and no distance. exact
// decides whether the object's gravity_factor enters force_y; the higher modes ignore it.
RadialPush radial_wind(const MatchState& state, const Entity& e, bool exact) {
  const MatchSettings& s = state.settings;
  if (s.wind_field_mode() >= 2) {
    return radial_wind_exact(state, e);
  }
  const std::int64_t kg = static_cast<std::int64_t>(field_share(s.wind_field_strength())) * state.world_water.gravity;
  RadialPush p;
  p.force_x = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(e.wind_factor) * state.world_water.wind));
  p.force_y = exact ? divide_96_by_3(multiply_96(kg, e.gravity_factor)) : divide_64_by_3(kg);
  p.distance = 0;
  p.marker = s.wind_field_mode() != 0 ? 0 : -1;
  p.valid = 1;
  return p;
}

// The push lies along the line between the object and the land's centre. An object 60 pixels off
// in x and 80 in y is 100 away, so d splits into 0.6 and 0.8. The roundings to float and the cuts
// to integers between the steps shape the low bits, so their order must stay.
RadialPush radial_wind_exact(const MatchState& state, const Entity& e) {
  const MatchSettings& s = state.settings;
  const std::int64_t a = static_cast<std::int64_t>((state.land.width / 2) << 16) - e.x;
  const std::int64_t b = static_cast<std::int64_t>((state.land.height / 2) << 16) - e.y;
  double c = exact_sqrt(static_cast<std::uint64_t>(a * a + b * b)).value_or(std::nan(""));
  if (s.game_level() != 10) {
    c = to_float_precision(c);
  }
  RadialPush p;
  // At the centre itself there is no direction and the divisions below would be by zero, so the
  // push is marked invalid.
  if (c == 0) {
    p.valid = 0;
    p.marker = s.wind_centre_flag() != 0 ? 2 : 1;
    return p;
  }
  const auto quotient = [&](std::int64_t n) {
    const double q = exact_divide(n, c);
    return s.pixel_bug() != 0 ? to_float_precision(q) : q;
  };
  // Mode 3 divides by the distance, so twice as far means half the force; in the other modes the
  // distance does not weaken it.
  std::int64_t d = static_cast<std::int64_t>(state.world_water.gravity) * s.wind_field_strength();
  d = s.wind_field_mode() == 3 ? to_int64(quotient(d)) : d / 65536;
  const std::int64_t l = to_int64(quotient(a * d));
  const std::int64_t r = to_int64(quotient(b * d));
  const std::int64_t t = e.gravity_factor;
  const auto w = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.world_water.wind) *
                                           static_cast<std::uint32_t>(e.wind_factor));
  p.force_x = static_cast<std::int32_t>(div65536(t * l + w));
  p.force_y = static_cast<std::int32_t>(div65536(t * r));
  p.distance = static_cast<float>(c);
  p.valid = 1;
  p.marker = s.wind_field_strength() <= 0 ? 2 : 1;
  return p;
}

// Takes the object out of the field and sends it straight down at 60 pixels a frame. The mask
// loses bit 1, which wind_drift tests first, so a stopped object lands here again on its next step
// there.
void stop_drift(const MatchState& state, ObjectId id, Entity& e) {
  e.collision_mask &= 0xBFFC4081u;
  e.wind_factor = 0;
  e.gravity_factor = 0;
  e.air_drag = kOne;
  e.vx = 0;
  e.vy = 0x3C0000;
  if (is_worm(state, id)) {
    e.on_line = 0;
  }
}

// A true result hands the caller a gravity to apply; an empty one means the speed was dealt with
// here. Only a field without downward pull gets past the first return on g.
WindStep wind_step(MatchState& state, ObjectId id, Entity& e) {
  const MatchSettings& s = state.settings;
  if (s.wind_field_mode() >= 2) {
    wind_drift(state, id, e);
    return {};
  }
  const std::int32_t g = divide_64_by_3(static_cast<std::int64_t>(field_share(s.wind_field_strength())) *
                                        state.world_water.gravity);
  if (g > 0) {
    return {g, true};
  }
  // The ceiling lies at twice the land's height, but at least 1000 pixels up: height 696 gives
  // -1392 and height 400 gives -1000.
  const std::int32_t top = 2 * state.land.height <= 1000 ? -1000 : -2 * state.land.height;
  if ((e.collision_mask & 2) == 0 || e.y / 65536 <= top) {
    stop_drift(state, id, e);
    return {};
  }
  if (g != 0) {
    return {g, true};
  }
  // g is 0 from here on, so drag alone changes the speed, under rounding and rest rules that
  // depend on the game level.
  const std::int32_t f = e.air_drag;
  const std::int32_t level = s.game_level();
  const std::int32_t rest = state.rest_limit();
  if (level == 10) {
    e.vx = static_cast<std::int32_t>((static_cast<std::uint32_t>(f) * static_cast<std::uint32_t>(e.vx)) >> 16);
    e.vy = static_cast<std::int32_t>((static_cast<std::uint32_t>(f) * static_cast<std::uint32_t>(e.vy)) >> 16);
    if (e.vx + e.vy < rest) {
      e.vx = e.vy = 0;
      return {};
    }
  } else if (level < 10) {
    e.vx = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(f) * e.vx));
    e.vy = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(f) * e.vy));
    if (std::abs(e.vx) + std::abs(e.vy) < rest) {
      e.vx = e.vy = 0;
      return {};
    }
  } else {
    if (std::abs(fixed_mul(f, e.vx)) + std::abs(fixed_mul(f, e.vy)) < rest) {
      e.vx = e.vy = 0;
      return {};
    }
    e.vx = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(f) * e.vx));
    e.vy = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(f) * e.vy));
  }
  e.moved = 1;
  return {};
}

// Applies the push, then friction along touched surfaces, then air drag. Each step works on the
// speed the one before left, so reordering them changes the path.
void wind_drift(MatchState& state, ObjectId id, Entity& e) {
  const MatchSettings& s = state.settings;
  if ((e.collision_mask & 2) == 0) {
    stop_drift(state, id, e);
    return;
  }
  if (is_worm(state, id)) {
    e.bounce_x = e.bounce_y = s.bounce_hold();
  }
  e.bounce_x = e.bounce_y = std::min(e.bounce_x, e.bounce_y);
  const RadialPush p = radial_wind_exact(state, e);
  // In a pulling field these classes keep at least 65404/65536, about 0.998, of their speed a
  // frame.
  if (p.marker == 1 && has_class(state, id, {21, 30, 8, 15, 18})) {
    e.air_drag = std::max(e.air_drag, 65404);
  }
  const std::int32_t strength = s.wind_field_strength();
  const bool high_level = s.game_level() >= 10;
  if (strength < 0) {
    const std::int64_t w = state.land.width;
    const std::int64_t h = state.land.height;
    const double m = exact_divide(w * w + h * h, high_level ? 2.0 : 1.0);
    const std::int64_t u = to_int64(std::sqrt(m));
    if (static_cast<double>(p.distance) >= static_cast<double>(u / (high_level ? 1 : 2) + 65536000)) {
      stop_drift(state, id, e);
      return;
    }
  }
  // 0xF0000 is 15 pixels: an object this close to the centre leaves the field.
  if (to_int64(p.distance) < 0xF0000) {
    stop_drift(state, id, e);
    return;
  }
  // Each probe looks one pixel toward the push, so below really means above when force_y is not
  // positive. A blocked axis gets no push.
  const ObjectId below = entity_hits_at(state, id, e.x, e.y + (p.force_y > 0 ? kOne : -kOne));
  const ObjectId beside = entity_hits_at(state, id, e.x + (p.force_x > 0 ? kOne : -kOne), e.y);
  if (below == 0) {
    e.vy += p.force_y;
  }
  if (beside == 0) {
    e.vx += p.force_x;
  }
  const std::int32_t settle = state.settle_speed();
  const auto rub = [&](std::int32_t& v) {
    v = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(e.friction) * v));
    if (std::abs(v) < settle) {
      v = 0;
    }
  };
  // Friction rubs the speed along a surface only once the speed into it is 0. Anything under
  // settle_speed becomes 0, which lets objects come to rest.
  if (below != 0 && e.vy == 0) {
    rub(e.vx);
  }
  if (beside != 0 && e.vx == 0) {
    rub(e.vy);
  }
  e.vx = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(e.vx) * e.air_drag));
  e.vy = static_cast<std::int32_t>(div65536(static_cast<std::int64_t>(e.vy) * e.air_drag));
  if (below == 0 && beside == 0) {
    e.moved = 1;
  }
}

// Walks the planned arc from the line's anchor and compares the summed axis distances to the
// point. The limit is twice reach plus 4 pixels, so reach 10 accepts anything under 24.
bool arc_reaches(MatchState& state, const Entity& e, std::int32_t px, std::int32_t py, std::int32_t reach) {
  if (e.on_line == 0) {
    return false;
  }
  const std::int32_t d = static_cast<std::int32_t>(static_cast<std::uint32_t>(reach) << 17) + 0x40000;
  if (d == 0) {
    return false;
  }
  const bool guard_sign = state.settings.logic_version() >= 153;
  const auto near = [&](std::int32_t x, std::int32_t y) {
    const std::int32_t sum = std::abs(x - px) + std::abs(y - py);
    return sum < d && !(guard_sign && sum < 0);
  };
  std::int32_t ax = e.line_anchor_x;
  std::int32_t ay = e.line_anchor_y;
  std::int32_t a = 0;
  for (std::int32_t i = 0; i < e.line_steps; ++i) {
    if (near(ax, ay)) {
      return true;
    }
    if (static_cast<std::size_t>(i) >= e.planned_arc.size()) {
      note_fidelity(state.fidelity_notes, "an entity's planned arc shorter than its step count");
      return false;
    }
    // The turns add up to a heading in which 0 points up, and each step goes 8 pixels along it.
    a += e.planned_arc[static_cast<std::size_t>(i)].turn;
    ax += 8 * fixed_sin(static_cast<std::uint32_t>(a));
    ay -= 8 * fixed_cos(static_cast<std::uint32_t>(a));
  }
  return near(e.x, e.y);
}

// The pointer leads into land.girder_images and holds only while that vector is unchanged. Callers
// must expect null for an index outside it or an image marked absent.
const TargetImage* target_image(MatchState& state, std::int32_t index) {
  const std::vector<TargetImage>& images = state.land.girder_images;
  if (index >= 0 && static_cast<std::size_t>(index) < images.size() &&
      images[static_cast<std::size_t>(index)].present != 0) {
    return &images[static_cast<std::size_t>(index)];
  }
  note_fidelity(state.fidelity_notes, "a target image the game data did not give");
  return nullptr;
}

// The leftmost pixel is the lowest bit of its byte, so x 10 is bit 2 of byte 1 in its row.
// Anything outside the picture reads as 0.
std::uint32_t target_bit(const TargetImage& image, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
    return 0;
  }
  const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.row_bytes) +
                            static_cast<std::size_t>(x) / 8;
  return index < image.pixels.size() ? (image.pixels[index] >> (x % 8)) & 1u : 0u;
}

// Stops at the first set picture pixel that meets a set pixel of a solid entity's shape. x0 and y0
// are the picture's top left corner, and bit n of mask admits layer n.
bool target_hits_entities(const MatchState& state, const TargetImage& image, std::int32_t x0, std::int32_t y0,
                          std::uint32_t mask) {
  for (std::uint32_t layer = 0; layer < MatchState::kLayerCount; ++layer) {
    if ((mask >> layer & 1) == 0) {
      continue;
    }
    for (const ObjectId id : state.layers[layer].ids) {
      const Entity* e = entity_of(state, id);
      if (e == nullptr || e->solid == 0 || e->shape >= state.land.collision_shapes.size() ||
          !state.land.collision_shapes[e->shape]) {
        continue;
      }
      const ShapeMask& shape = *state.land.collision_shapes[e->shape];
      for (std::int32_t j = 0; j < image.height; ++j) {
        for (std::int32_t i = 0; i < image.width; ++i) {
          if (target_bit(image, i, j) == 0) {
            continue;
          }
          // Turns a picture pixel into an offset from the entity: column 5 at x0 100 with the
          // entity at 98 gives 7, to which the shape's origin is added.
          const std::int32_t f = x0 + i - (e->x >> 16);
          const std::int32_t g = y0 + j - (e->y >> 16);
          const bool set = shape.uses_land != 0 ? land_pixel(state, f, g)
                                                : (shape.bits.bits32(g + shape.origin_y, f + shape.origin_x) & 1) != 0;
          if (set) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

// The pixel comparison comes last, after the cheaper tests. x and y are the centre, so a picture
// 40 wide at x 100 covers 80 to 119. It must lie wholly on the land and, from logic 252, not reach
// below the water level.
bool target_fits(MatchState& state, ObjectId worm, std::int32_t index, std::int32_t x, std::int32_t y) {
  const TargetImage* image = target_image(state, index);
  if (image == nullptr) {
    return false;
  }
  const std::int32_t logic = state.settings.logic_version();
  const std::int32_t e = x - image->width / 2;
  const std::int32_t g = y - image->height / 2;
  if (e < 0 || g < 0 || e + image->width > state.land.width || g + image->height > state.land.height ||
      (logic >= 252 && g + image->height > state.frame_block.water_level)) {
    return false;
  }
  // A reach of 0 sets no limit. The distance runs to the picture's centre from logic 31 and to its
  // top left corner before.
  if (const std::uint16_t reach = state.settings.cursor_reach(); reach != 0) {
    const Entity* body = entity_of(state, worm);
    const std::int32_t ex = body == nullptr ? 0 : body->x >> 16;
    const std::int32_t ey = body == nullptr ? 0 : body->y >> 16;
    const std::int32_t dx = (logic >= 31 ? x : e) - ex;
    const std::int32_t dy = (logic >= 31 ? y : g) - ey;
    if (std::abs(dx) + std::abs(dy) > reach) {
      return false;
    }
  }
  if (state.settings.targets_over_objects() != 0) {
    return true;
  }
  // -8193 has every bit set but bit 13, so from logic 484 entities in layer 13 no longer block a
  // target.
  const std::uint32_t mask = logic < 484 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(-8193);
  return !target_hits_entities(state, *image, e, g, mask);
}

// Only sets bits, so existing land stays. The noted rectangle is the whole picture, even where it
// hangs over the edge and its pixels are skipped.
void stamp_target(MatchState& state, const TargetImage& image, std::int32_t x, std::int32_t y) {
  LandBitmap& land = state.land_bitmap;
  const std::int32_t left = x - image.width / 2;
  const std::int32_t top = y - image.height / 2;
  state.note_land_change(left, top, left + image.width, top + image.height);
  for (std::int32_t j = 0; j < image.height; ++j) {
    for (std::int32_t i = 0; i < image.width; ++i) {
      const std::int64_t px = left + i;
      const std::int64_t py = top + j;
      if (target_bit(image, i, j) == 0 || px < 0 || py < 0 || px >= land.width || py >= land.height) {
        continue;
      }
      const std::uint64_t index = static_cast<std::uint64_t>(py) * land.row_bytes + static_cast<std::uint64_t>(px) / 8;
      if (index < land.bits.size()) {
        land.bits[index] = static_cast<std::uint8_t>(land.bits[index] | (1u << (px & 7)));
      }
    }
  }
}

// Without the image neither the land changes nor an event goes out, so the two stay in step.
void stamp_target(ObjectRef self, std::int32_t index, std::int32_t x, std::int32_t y) {
  MatchState& state = self.state();
  const TargetImage* image = target_image(state, index);
  if (image == nullptr) {
    return;
  }
  stamp_target(state, *image, x, y);
  self.context().emit(events::TargetStamped{.kind = 0, .picture = index, .x = x, .y = y});
}

}  // namespace pvr::sim
