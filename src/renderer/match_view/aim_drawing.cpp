/// @file aim_drawing.cpp The aim, the rope, the rope shot and the worm icon.
#include "renderer/match_view/aim_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

namespace {

// Turns the views of a worm's aim, rope, rope shot and icon into requests on a draw list, mostly
// in 16.16 fixed point. Motion between steps is worked out here from the view's fraction. draw_aim
// relies on AimMemory, which remember_aim fills once per step, and draw_worm_icon keeps its
// painted box in a cache between calls. The two rope functions keep nothing and depend only on
// their view.
constexpr std::int32_t kOne = 0x10000;

/// An aim (0 down .. 1.0 up on the facing side) as a 16-bit angle.
std::uint32_t aim_to_angle(std::int32_t aim, std::int32_t facing) {
  // Level aim is 0x8000: facing right it becomes 0x4000, facing left (0x20000 - 0x8000) / 2 =
  // 0xC000, the mirror image. Callers add the sine to x and the cosine to y, so angle 0 points
  // down.
  return static_cast<std::uint32_t>((facing < 0 ? 0x20000 - aim : aim) / 2);
}

std::int32_t mul16(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

struct AimPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

/// Where the sight line of a weapon leaves the worm.
AimPoint muzzle_point(const AimView& v, std::uint32_t angle, const LandProbe& land) {
  const std::int32_t s = sim::fixed_sin(angle);
  const std::int32_t c = sim::fixed_cos(angle);
  AimPoint p{v.x, v.y};
  const auto along = [&](std::int32_t k) { return AimPoint{v.x + k * s, v.y + k * c}; };
  switch (v.sight_variant) {
    case 9: {
      // Starts 3 pixels to the facing side and walks up to 8 pixels along the aim, stopping in the
      // first land pixel so that the line does not begin beyond a near wall.
      p.x += 3 * (v.facing < 0 ? -kOne : kOne);
      if (land.is_land(p.x >> 16, p.y >> 16)) return p;
      for (int i = 0; i < 8; ++i) {
        p.x += s;
        p.y += c;
        if (land.is_land(p.x >> 16, p.y >> 16)) break;
      }
      return p;
    }
    case 10:
      return along(6);
    case 11:
    case 12:
      return v.logic_version == 33 ? p : along(14);
    case 3:
    case 7:
      return along(14);
    default:
      return p;
  }
}

/// Moves v one step towards t by max(|t - v| / 10, least), reaching it when closer.
std::int32_t tenth_step(std::int32_t v, std::int32_t t, std::int32_t least) {
  // Taken in 64 bits because the difference of two 32-bit values may not fit in 32.
  const std::int64_t diff = static_cast<std::int64_t>(t) - v;
  // The minimum step makes the value arrive instead of creeping ever closer: with least 655, a gap
  // of 65,536 closes by 6,553, but a gap of 5,000 by 655 rather than 500.
  const std::int64_t step = std::max<std::int64_t>(std::llabs(diff) / 10, least);
  if (step >= std::llabs(diff)) return t;
  return static_cast<std::int32_t>(v + (diff < 0 ? -step : step));
}

}  // namespace

void remember_aim(AimMemory& memory, std::int32_t previous_blend, std::int32_t previous_shown, std::int32_t facing,
                  std::uint8_t facing_byte) {
  // kOne stands for "no mark yet". Resetting it while the blend is 0 lets draw_aim note a new
  // starting fraction when the crosshair next appears.
  if (previous_blend == 0) memory.mark = kOne;
  memory.blend = previous_blend;
  memory.shown = previous_shown;
  memory.facing = facing;
  memory.facing_byte = facing_byte;
}

void draw_aim(const AimView& v, AimMemory& memory, const LandProbe& land, DrawList& list) {
  if (v.aiming == 0 || v.crosshair == 0 || (v.state != 103 && v.roster == 0)) return;
  std::int32_t b = v.blend;
  std::int32_t s = v.shown_angle;
  std::int32_t target = v.target_angle;
  bool flipped = false;
  if (b != 0) {
    // The fraction at which the crosshair was first drawn. Later frames measure their progress
    // from it, not from the start of the step.
    if (memory.mark == kOne) memory.mark = v.fraction;
    std::int32_t g = v.fraction - memory.mark;
    // A frame earlier in its step than the mark still belongs to the interval begun in the
    // previous step, so it starts from the remembered values. Mark 0xC000 and fraction 0x4000 give
    // -0x8000, which becomes half a step.
    if (g < 0) {
      b = memory.blend;
      s = memory.shown;
      g += kOne;
      if (v.facing != memory.facing && v.facing_byte != memory.facing_byte) {
        // The worm turned round since the remembered step, so the old angle is mirrored for the
        // blending and mirrored back afterwards. Here 0x20000 - s is the remembered angle again.
        s = 0x20000 - s;
        flipped = true;
        if ((0x20000 - s) - target >= kOne) target += 0x20000;
      }
    }
    // A full step covers a fifth (0x3333) of the remaining way, the blend towards 1.0 and the
    // angle towards its target. A blend of 0.5 reaches about 0.6.
    b += mul16(g, 0x3333 - mul16(0x3333, b));
    s += mul16(g, mul16(0xCCCC, s) + mul16(0x3333, target) - s);
    if (flipped) s = 0x20000 - s;
  }
  const std::uint32_t a = aim_to_angle(s, v.facing);
  const std::int32_t sin_a = sim::fixed_sin(a);
  const std::int32_t cos_a = sim::fixed_cos(a);
  const AimPoint base{v.x + 14 * sin_a, v.y + 14 * cos_a};
  const std::int32_t reach = mul16(80 * kOne, b);
  const AimPoint offset{mul16(sin_a, reach), mul16(cos_a, reach)};
  // Extra spin while the crosshair appears. The sprite time is 2 * t cut to 16 bits, so it wraps
  // four times as the blend goes from 0 to 1 and settles at 2 * s.
  const std::int32_t t = s + 2 * (kOne - b);

  if (v.state == 104 && b != 0) {
    // The charge's upper bits count the blobs and its low 12 bits slide them all outwards. Charge
    // 0x5800 gives five blobs, the first at phases 2,048, 6,348 and 10,649 of 65,536 along the
    // offset.
    const auto n = static_cast<std::int16_t>(v.charge >> 12);
    const auto p = static_cast<std::int32_t>(v.charge & 0xFFF);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t phase = p + i * 68812 / 16;
      // Adding half and clearing the low 16 bits rounds to a whole pixel.
      const std::int32_t bx = (mul16(phase, offset.x) + base.x + 0x8000) & ~0xFFFF;
      const std::int32_t by = (mul16(phase, offset.y) + base.y + 0x8000) & ~0xFFFF;
      list.push(WorldSpriteRequest{object_layer(12, i + 1), bx, by, 619, i * 4096});
    }
  }

  // Stays empty when there is no sight line. One kind of line leaves the worm's own position at
  // the shown angle, the other its muzzle at the target angle.
  std::optional<AimPoint> start;
  std::uint32_t line_angle = 0;
  if (v.sight != 0 && (v.logic_version >= 484 || v.roster == 0)) {
    if ((v.sight_kind == 1 && v.sight_group == 2) || (v.sight_kind == 4 && v.sight_variant == 4)) {
      start = AimPoint{v.x, v.y};
      line_angle = aim_to_angle(v.shown_angle, v.facing);
    } else if (v.sight_kind == 1 && v.sight_group == 4) {
      line_angle = aim_to_angle(v.target_angle, v.facing);
      start = muzzle_point(v, line_angle, land);
    }
  }
  if (start && (v.logic_version >= 484 || v.hold == 0) && v.team_shown != 0) {
    const std::int32_t dx = sim::fixed_sin(line_angle);
    const std::int32_t dy = sim::fixed_cos(line_angle);
    // Dots are 20 pixels apart and move outwards as the counter grows: counter 45 puts them at 5,
    // 25, 45 and so on up to 385.
    for (std::int32_t k = v.counter % 20; k <= 400; k += 20) {
      const std::int32_t px = start->x + dx * k;
      const std::int32_t py = start->y + dy * k;
      if ((py >> 16) >= v.water_line) break;
      list.push(DotRequest{object_layer(22, 0), static_cast<std::uint32_t>(v.core),
                           static_cast<std::uint32_t>(v.outline), px, py});
    }
    // A drawn sight line replaces the crosshair.
    return;
  }
  const AimPoint from = start && v.logic_version < 484 ? *start : base;
  if (b == 0) return;
  std::uint32_t sprite = static_cast<std::uint32_t>(2 + v.colour) | kSpriteAngleTime;
  // The sprite is mirrored for a worm facing right, and the other way round while flipped is set.
  if ((v.facing < 0) == flipped) sprite |= kSpriteMirrored;
  list.push(WorldSpriteRequest{object_layer(1, 0), (from.x + offset.x + 0x8000) & ~0xFFFF,
                               (from.y + offset.y + 0x8000) & ~0xFFFF, sprite, (2 * t) & 0xFFFF});
}

void draw_rope(const RopeView& v, DrawList& list) {
  if (v.shown == 0) return;
  const std::int32_t first_bend = v.bends.empty() ? 0 : v.bends.front();
  list.push(WorldSpriteRequest{0xDFFFF, v.anchor_x, v.anchor_y, 69, first_bend + 0x8100});
  std::vector<DrawPoint> points;
  std::int32_t x = v.anchor_x;
  std::int32_t y = v.anchor_y;
  std::uint32_t angle = 0;
  // Limits the segment count to the bends present; a negative count draws only the end point.
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(v.segments, 0, std::ssize(v.bends)));
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t d = v.bends[i];
    // Without a second colour, a point with no bend lies on a straight run and is left out. The
    // anchor is kept in any case.
    if (!(i > 0 && d == 0 && v.second == 0)) points.push_back({x, y, 0});
    // Bends are relative, so they add up along the rope, 8 pixels per segment. Here y decreases by
    // the cosine, so angle 0 points up.
    angle += static_cast<std::uint32_t>(d);
    x += 8 * sim::fixed_sin(angle);
    y -= 8 * sim::fixed_cos(angle);
  }
  points.push_back({v.end_x, v.end_y, 0});
  if (v.second != 0) {
    list.push(OutlinedStripRequest{static_cast<std::uint32_t>(v.first), static_cast<std::uint32_t>(v.second),
                                   std::move(points)});
  } else {
    list.push(LineStripRequest{static_cast<std::uint32_t>(v.first), std::move(points)});
  }
}

void draw_rope_shot(const RopeShotView& v, DrawList& list) {
  if (v.shown == 0) return;
  const auto a = static_cast<std::uint32_t>(v.angle);
  const std::int64_t sin_a = sim::fixed_sin(a);
  const std::int64_t cos_a = sim::fixed_cos(a);
  // The shot grows 20 pixels per step, spread over the frames by the fraction.
  const std::int64_t length = static_cast<std::int64_t>(v.length) + 20LL * v.fraction;
  std::int64_t ex = v.x + ((sin_a * length) >> 16);
  std::int64_t ey = v.y + ((cos_a * length) >> 16);
  constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
  bool pulled = false;
  if (v.logic_version >= 287 && (ex > kTop || ey > kTop)) {
    // Pulls an end that does not fit in 32 bits back along the ray, to the largest whole number of
    // pixel steps that fits on both axes. The end is then not the real tip, so no sprite is put
    // there.
    std::int64_t h = std::numeric_limits<std::int64_t>::max();
    if (sin_a > 0) h = std::min(h, (kTop - v.x) / sin_a);
    if (cos_a > 0) h = std::min(h, (kTop - v.y) / cos_a);
    ex = v.x + h * sin_a;
    ey = v.y + h * cos_a;
    pulled = true;
  }
  const auto end_x = static_cast<std::int32_t>(ex);
  const auto end_y = static_cast<std::int32_t>(ey);
  list.push(OutlinedStripRequest{static_cast<std::uint32_t>(v.first), static_cast<std::uint32_t>(v.second),
                                 {{v.x, v.y, 0}, {end_x, end_y, 0}}});
  if (!pulled) list.push(WorldSpriteRequest{object_layer(4, 0), end_x, end_y, 68, 0x8000 - v.angle});
}

std::expected<void, DrawError> draw_worm_icon(const WormIconView& v, WormIconCache& cache, DrawList& list,
                                              IndexedSurface* picture) {
  if (v.shown == 0 || v.present == 0 || v.scale == 0) return {};
  // tenth_step gives the value one step ahead, and the fraction places this frame between now and
  // then. The view itself is not changed.
  const std::int32_t side_moved = tenth_step(v.side, v.side_target * kOne, 655);
  const std::int32_t side = v.side + mul16(static_cast<std::int64_t>(side_moved) - v.side, v.fraction);
  const std::int32_t scale_moved = tenth_step(v.scale, v.scale_target, 6553);
  const std::int32_t g = v.scale + mul16(static_cast<std::int64_t>(scale_moved) - v.scale, v.fraction);
  // The border changes colour every 25 counts: 0 to 24 use blink_b, 25 to 49 blink_a.
  const std::int32_t border = (v.blink / 25) % 2 != 0 ? v.blink_a : v.blink_b;
  const std::int32_t share = std::clamp(g, 0, kOne);
  // Clearing the low bit keeps the size even, so the box shrinks by whole pixels on both sides. A
  // full width of 28 at share 0.6 gives 16.
  const std::int32_t w = mul16(cache.full_width, share) & ~1;
  const std::int32_t h = mul16(cache.full_height, share) & ~1;
  if (w != cache.width || h != cache.height || v.number != cache.number || v.fill != cache.fill ||
      border != cache.border) {
    cache.width = w;
    cache.height = h;
    cache.number = v.number;
    cache.fill = v.fill;
    cache.border = border;
    // The buffer is resized before box is made over it, since box paints straight into these
    // bytes.
    cache.pixels.assign(static_cast<std::size_t>(w + 2) * static_cast<std::size_t>(h + 2), 0);
    IndexedSurface box(w + 2, h + 2, w + 2, cache.pixels);
    box.fill(0, 0, w + 2, h + 2, static_cast<std::uint32_t>(v.fill));
    const auto b = static_cast<std::uint32_t>(border);
    box.hline(1, w + 1, 0, b);
    box.hline(1, w + 1, h + 1, b);
    box.vline(0, 1, h + 1, b);
    box.vline(w + 1, 1, h + 1, b);
    for (const auto& [cx, cy] : {std::pair{0, 0}, {w + 1, 0}, {0, h + 1}, {w + 1, h + 1}}) box.put(cx, cy, 0);
    // Copies the middle w x h part of the icon, so a smaller box shows a crop and not a scaled
    // picture.
    const PictureDraw copy{1,
                           1,
                           w,
                           h,
                           v.icon,
                           (cache.full_width - w) / 2 + cache.centre_x,
                           (cache.full_height - h) / 2 + cache.centre_y,
                           nullptr,
                           draw_mode(DrawMode::opaque)};
    if (auto drawn = draw_picture(box, copy); !drawn) return std::unexpected(drawn.error());
  }
  if (picture != nullptr) {
    // The box is at most 30 x 30, the worm's picture's size.
    const std::int32_t cw = std::min(w + 2, picture->width());
    const std::int32_t ch = std::min(h + 2, picture->height());
    const auto to = picture->pixels();
    for (std::int32_t y = 0; y < ch; ++y) {
      std::copy_n(cache.pixels.begin() + static_cast<std::ptrdiff_t>(y) * (w + 2), cw,
                  to.begin() + static_cast<std::ptrdiff_t>(y) * picture->stride());
    }
  }
  // Placed by g, not by the clamped share. At g and side 1.0 the icon sits 20 pixels to the side
  // and 28 above the worm.
  list.push(WorldPictureRequest{0xD00FF + 4 * v.order, v.x + mul16(mul16(g, 20 * kOne), side),
                                v.y - 20 * g - 8 * kOne, v.image, w + 2, h + 2, 0});
  return {};
}

}  // namespace pvr::renderer::match_view
