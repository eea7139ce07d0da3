/// @file weather.cpp Making, stepping, pushing and drawing the weather, and
/// the wind bar.
#include "renderer/match_view/effects/weather.h"

#include <algorithm>
#include <limits>

#include "renderer/match_view/effects/effect_random.h"
#include "renderer/pictures/blit.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

namespace {

// Runs debris as a small particle system in 16.16 fixed point and paints the wind bar.
// Weather::make scatters the pieces, step moves them and push changes their velocities, which take
// effect in the next step; draw runs between steps and changes nothing. Scatter, drift and bubbles
// all draw from the one generator, so the order and number of draws decide every later random
// value. The wind bar shares no state with the debris: its frame is painted first, and
// draw_wind_bar then repaints the inside and the centre column.
constexpr std::int32_t kDebrisTop = static_cast<std::int32_t>(0xFF000000u);  // -256.0
constexpr std::uint32_t kDebrisSprite = 622;
constexpr std::uint32_t kFalloutSprite = 106;

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Works in 64 bits, so the magnitude of the lowest 32-bit value still fits.
std::int64_t absolute(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

std::expected<Weather, WeatherError> Weather::make(bool has_debris, bool cavern, std::int32_t x_from, std::int32_t x_to,
                                                   std::int32_t water_line, std::span<const std::uint8_t> wave_bytes) {
  // A water line of -256 would make `rows` below zero pixels high, and the modulo that picks a row
  // would divide by zero.
  if (water_line == -256) return std::unexpected(WeatherError::no_water);
  Weather w;
  w.valid = true;
  if (!has_debris) return w;
  for (const std::uint8_t b : wave_bytes) {
    if (w.wave_colour_count == static_cast<std::int32_t>(kWaveColours)) break;
    const auto used = std::span(w.wave_colours).first(static_cast<std::size_t>(w.wave_colour_count));
    // Keeps the distinct bytes in order of first appearance, until 20 are held.
    if (std::ranges::find(used, b) == used.end()) w.wave_colours[static_cast<std::size_t>(w.wave_colour_count++)] = b;
  }
  const std::int32_t n = cavern ? kCavernDebris : kDebrisLimit;
  const std::int64_t width = (static_cast<std::int64_t>(x_to) - x_from) >> 16;
  const std::int64_t rows = static_cast<std::int64_t>(water_line) + 256;
  w.debris_count = n;
  for (std::int32_t i = 0; i < n; ++i) {
    Debris& d = w.debris[static_cast<std::size_t>(i)];
    // Spreads the pieces evenly instead of randomly: with a width of 2000 pixels and 200 pieces,
    // piece 3 starts 30 pixels from the left edge.
    d.x = effect_whole(static_cast<std::int32_t>(i * width / n)) + (x_from & ~0xFFFF);
    const std::int64_t row = static_cast<std::int64_t>(w.generator & 0xFFF) % rows;
    d.y = effect_whole(static_cast<std::int32_t>(row - 256));
    w.generator = effect_next(w.generator);
    d.depth_factor = ((i % 3) + 1) * 65536 / 3;
    d.time_step = effect_fraction(w.generator) / 200 + 262;
    w.generator = effect_next(w.generator);
  }
  return w;
}

std::expected<std::optional<AmbientBubble>, WeatherError> Weather::step(std::int32_t wind, std::int32_t bubble_width,
                                                                        std::int32_t detail, std::int32_t water_line,
                                                                        std::int32_t world_bottom, std::int32_t x_from,
                                                                        std::int32_t x_to) {
  wave_phase = (wave_phase + 1966) & 0xFFFFu;
  std::optional<AmbientBubble> bubble;
  bool failed = false;
  if (step_counter % 8 == 0) {
    // A width of -512 makes `span` zero, which the modulo below can't take. The failure is held
    // back until the debris and the counter have advanced; the two random draws of the bubble are
    // skipped.
    if (bubble_width == -512) {
      failed = true;
    } else {
      const std::int64_t v = effect_fraction(generator);
      generator = effect_next(generator);
      const std::uint32_t s1 = generator;
      generator = effect_next(generator);
      const std::int64_t span = static_cast<std::int64_t>(bubble_width) + 512;
      bubble = AmbientBubble{effect_whole(static_cast<std::int32_t>(v % span - 256)), effect_whole(world_bottom),
                             static_cast<std::int32_t>((s1 >> 16) % 3) + 1};
    }
  }
  // Below detail 4 the debris stands still and takes no random values, so the detail level also
  // changes which bubbles come later.
  if (detail >= 4) {
    const std::int32_t range = x_to - x_from;
    for (std::int32_t i = 0; i < debris_count; ++i) {
      Debris& d = debris[static_cast<std::size_t>(i)];
      // Moves by the old velocity before working out the new one. draw() extrapolates with the
      // velocity stored here, so its position at fraction 1.0 meets the one the next step reaches,
      // unless a push or a wrap comes between.
      d.y += d.vy;
      d.x += effect_mul(d.vx, d.depth_factor);
      const std::int64_t v = effect_fraction(generator);
      generator = effect_next(generator);
      const std::uint32_t s1 = generator;
      generator = effect_next(generator);
      d.vx = effect_mul(v + d.vx + 10LL * wind - kEffectHalf, kEffectDrag);
      // The fall speed grows with the piece's own animation speed: a time step of 262 adds 13100,
      // about 0.2 pixels per step, before the drag.
      d.vy = effect_mul(effect_fraction(s1) - kEffectHalf + 50LL * d.time_step + d.vy, kEffectDrag);
      if ((d.y >> 16) >= water_line) d.y = kDebrisTop;
      // Wraps by one range per step and keeps the velocity, so a piece leaving one side drifts in
      // at the other.
      if (d.x < x_from) {
        d.x += range;
      } else if (d.x > x_to) {
        d.x -= range;
      }
      d.time += d.time_step;
    }
  }
  ++step_counter;
  if (failed) return std::unexpected(WeatherError::no_bubbles);
  return bubble;
}

std::expected<void, WeatherError> Weather::push(std::int32_t size, std::int32_t x, std::int32_t y,
                                                std::int32_t view_depth, std::int32_t camera_x, std::int32_t origin_x,
                                                std::int32_t logic_version) {
  std::int32_t bx = x;
  const std::int64_t depth = static_cast<std::int64_t>(view_depth) + (1LL << 24);
  if (depth > 0) {
    // The 16.16 scale is 256 / (256 + depth): 1.0 at depth 0 and 0.5 at depth 256.0. A `depth` sum
    // of 512 or less gives a scale beyond 32 bits and fails before any piece is touched.
    const std::int64_t scale = (1LL << 40) / depth;
    if (scale > std::numeric_limits<std::int32_t>::max()) return std::unexpected(WeatherError::depth_scale);
    const std::int32_t c = camera_x & ~0xFFFF;
    const std::int32_t seen = saturate(static_cast<std::int64_t>(x) - c);
    const std::int64_t shifted = ((static_cast<std::int64_t>(c) - origin_x) * scale) >> 16;
    // Keeps the explosion's offset from the camera but scales the camera's distance from the
    // origin. With origin 100, camera 300, x 350 and scale 0.5 this gives 50 + 100 + 100 = 250; at
    // scale 1.0 it gives x back.
    bx = saturate(static_cast<std::int64_t>(seen) + (static_cast<std::int64_t>(origin_x) + shifted));
  }
  const std::int64_t reach = static_cast<std::int64_t>(size) * 10 * 65536;
  if (reach == 0) return {};
  for (std::int32_t i = 0; i < debris_count; ++i) {
    Debris& d = debris[static_cast<std::size_t>(i)];
    std::int32_t dx = d.x - bx;
    std::int32_t dy = d.y - y;
    const std::int64_t h = absolute(dx) + absolute(dy);
    // Distance is |dx| + |dy|, not the straight line. A piece exactly at the centre has no
    // direction to be pushed in and is skipped.
    if (h <= 0 || h > reach) continue;
    sim::fixed_normalise(dx, dy, logic_version);
    // The push falls off linearly to zero at the reach. Size 50 reaches 500 pixels; at 250 pixels
    // k is 25, and half of k times the direction is added to the velocity. k is a whole number, so
    // the outermost pieces get nothing.
    const auto k = static_cast<std::int32_t>((((reach - h) * 65536 / reach) * size) >> 16);
    d.vx += static_cast<std::int32_t>(static_cast<std::int64_t>(k) * dx / 2);
    d.vy += static_cast<std::int32_t>(static_cast<std::int64_t>(k) * dy / 2);
  }
  return {};
}

void Weather::draw(std::int32_t fraction, std::int32_t debris_depth, bool fallout, DrawList& list) const {
  // The higher band starts at a debris depth of 50.0. Subtracting i gives each piece its own
  // value, and 200 pieces stay well inside the band.
  const std::int32_t top = debris_depth > 0x31FFFF ? 0x1AFFFF : 0x19FFFF;
  const std::uint32_t sprite = fallout ? kFalloutSprite : kDebrisSprite;
  for (std::int32_t i = 0; i < debris_count; ++i) {
    const Debris& d = debris[static_cast<std::size_t>(i)];
    const std::int32_t x = d.x + effect_mul(effect_mul(d.vx, d.depth_factor), fraction);
    const std::int32_t y = d.y + effect_mul(d.vy, fraction);
    list.push(DepthSpriteRequest{top - i, 5, x, y, debris_depth, sprite, d.time + effect_mul(fraction, d.time_step)});
  }
}

void draw_wind_bar_frame(IndexedSurface& bar, std::int32_t fill, std::int32_t border) {
  const std::int32_t w = bar.width();
  const std::int32_t h = bar.height();
  const auto a = static_cast<std::uint32_t>(fill);
  const auto b = static_cast<std::uint32_t>(border);
  bar.fill(0, 0, w, h, a);
  bar.hline(1, w - 1, 0, b);
  bar.hline(1, w - 1, h - 1, b);
  bar.vline(0, 1, h - 1, b);
  bar.vline(w - 1, 1, h - 1, b);
  bar.vline((w - 1) / 2, 0, h - 1, b);
  bar.put(1, 1, b);
  bar.put(w - 2, 1, b);
  bar.put(1, h - 2, b);
  bar.put(w - 2, h - 2, b);
  bar.put(0, 0, 0);
  bar.put(w - 1, 0, 0);
  bar.put(0, h - 1, 0);
  bar.put(w - 1, h - 1, 0);
}

std::expected<void, std::int32_t> draw_wind_bar(IndexedSurface& bar, const WindBar& wind, DrawList& list) {
  const std::int32_t w = bar.width();
  const std::int32_t h = bar.height();
  const auto background = static_cast<std::uint32_t>(wind.background);
  // Halving after the conversion to 16.16 keeps the half pixel: 421 gives 210.5.
  const std::int32_t x = effect_whole(wind.view_width - w - 18) / 2;
  const std::int32_t y = (kEffectOne - wind.show_level) * 32 + effect_whole(wind.view_height - h - 6) / 2;
  bar.fill(2, 2, w - 2, h - 2, background);
  bar.vline(w / 2, 0, h, static_cast<std::uint32_t>(wind.centre_line));
  const std::int32_t m = w / 2;
  const std::int32_t s = std::clamp(3 * wind.wind, -kEffectOne, kEffectOne);
  // The bar is full at a third of 1.0. With a width of 100 and a wind of 0.25, s is 0.75 and `end`
  // is 50 + 36 = 86; a wind of -0.25 gives 14.
  const std::int32_t end = m + effect_mul(w - 4, s) / 2;
  const std::int32_t column = ((wind.animation_time * 8) >> 16) & 7;
  const auto copy = [&bar](std::int32_t at, std::int32_t width, const PictureView& from, std::int32_t from_x) {
    PictureDraw d;
    d.x = at;
    d.y = 2;
    d.width = width;
    d.height = 13;
    d.source = from;
    d.source_x = from_x;
    d.mode = draw_mode(DrawMode::opaque);
    return draw_picture(bar, d);
  };
  if (end < m - 1) {
    if (auto copied = copy(end, m - end - 1, wind.left, column); !copied) {
      return std::unexpected(static_cast<std::int32_t>(copied.error()));
    }
    bar.put(end, 2, background);
    bar.put(end, 15, background);
  } else if (end > m + 2) {
    // The xor turns column 3 into 4, so this pattern runs against the left one. The fill starts at
    // m + 2 to leave a gap beside the centre line.
    if (auto copied = copy(m + 2, end - m - 1, wind.right, column ^ 7); !copied) {
      return std::unexpected(static_cast<std::int32_t>(copied.error()));
    }
    bar.put(end, 2, background);
    bar.put(end, 14, background);
  }
  list.push(ScreenPictureRequest{16, x, y, wind.image, 0, w, h, 0});
  return {};
}

}  // namespace pvr::renderer::match_view
