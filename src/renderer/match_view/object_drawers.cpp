/// @file object_drawers.cpp Crates, fires, arrows, strikes, the Dragon Ball
/// and the team's pieces.
#include "renderer/match_view/object_drawers.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {

namespace {

// Turns small view records into sprite, picture and label requests on a draw list. Positions,
// times and fractions are 16.16 numbers with kWhole as 1, and moving objects are drawn ahead of
// their last step by the step fraction. What lasts between frames belongs to the caller: a fire's
// angle, the strip's cache, the label pictures and the cursor state. Drawers that paint text or
// icons can fail and hand the error back, while those that only push sprites can't.
constexpr std::int32_t kWhole = 0x10000;

// The product is formed in 64 bits before the shift, as two 16.16 values would overflow 32. 1.5 x
// 0.5 is 0x18000 x 0x8000, giving 0xC000. Negative results round down.
std::int32_t mul_16(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

// Off for frames 0 to 24, on for 25 to 49, then off again.
bool blink_on(std::int32_t frames) { return (frames / 25) % 2 != 0; }

struct WaterPair {
  std::uint16_t dry;
  std::uint16_t wet;
};

// Searched from the front by the dry number. Several dry sprites may share a wet one, as 92 and 93
// do, so the table can't be read backwards.
constexpr std::array<WaterPair, 61> kWaterSprites = {{
    {14, 628},  {15, 629},  {16, 630},  {17, 631},  {18, 632},  {19, 633},  {45, 643},  {46, 652},  {47, 644},
    {48, 645},  {49, 651},  {50, 647},  {51, 669},  {52, 648},  {53, 649},  {54, 650},  {55, 670},  {56, 672},
    {57, 671},  {58, 673},  {59, 674},  {60, 646},  {61, 656},  {62, 654},  {63, 655},  {64, 656},  {65, 653},
    {66, 642},  {71, 658},  {72, 682},  {73, 683},  {74, 677},  {75, 678},  {76, 679},  {77, 680},  {78, 681},
    {82, 684},  {92, 634},  {93, 634},  {96, 636},  {97, 637},  {98, 638},  {102, 639}, {103, 636}, {104, 637},
    {105, 638}, {110, 641}, {111, 641}, {112, 641}, {113, 641}, {152, 653}, {153, 653}, {156, 675}, {157, 676},
    {158, 663}, {162, 660}, {163, 661}, {164, 664}, {165, 664}, {173, 662}, {174, 662},
}};

/// Contents whose label blinks.
constexpr std::array<std::int32_t, 18> kBlinkingContents = {10, 19, 29, 30, 31, 36, 41, 42, 45,
                                                            46, 49, 50, 51, 54, 55, 56, 60, 61};

// States 100 and 101 have their own sprites and ignore the mark. A marked crate of kind 1 gives
// 103, but 107 in state 100. Kind 3 goes by variant and mark alone.
std::uint32_t crate_sprite(const CrateView& v) {
  const bool m = v.marked != 0;
  switch (v.kind) {
    case 1:
      return v.state == 100 ? 107 : v.state == 101 ? 99 : (m ? 103 : 96);
    case 2:
      return v.state == 100 ? 108 : v.state == 101 ? 100 : (m ? 104 : 97);
    case 3:
      return v.variant == 0 ? (m ? 93 : 92) : (m ? 95 : 94);
    case 4:
      return v.state == 100 ? 109 : v.state == 101 ? 101 : (m ? 105 : 98);
    default:
      return 102;
  }
}

/// Moves v towards t by max(|t - v| x 0.2, 1024), reaching it when closer.
std::int32_t fifth_step(std::int32_t v, std::int32_t t) {
  // Taken in 64 bits because the difference of two 32-bit values may not fit. From 0 to 0x9FFB
  // (40955) the first step is 8190; the floor of 1024 keeps the last steps from shrinking towards
  // nothing.
  const std::int64_t diff = static_cast<std::int64_t>(t) - v;
  const std::int64_t step = std::max<std::int64_t>((std::llabs(diff) * 13107) >> 16, 1024);
  if (step >= std::llabs(diff)) return t;
  return static_cast<std::int32_t>(v + (diff < 0 ? -step : step));
}

/// The object label kinds of a crate: its countdown's four characters and
/// its contents' ten.
constexpr std::int32_t kCountdownLabel = 0;
constexpr std::int32_t kContentsLabel = 1;

}  // namespace

// Only the low 16 bits name the sprite; flags such as mirroring pass through. 176 becomes 666, and
// a sprite without a wet form comes back unchanged.
std::uint32_t water_sprite(std::uint32_t sprite) {
  const std::uint32_t id = sprite & 0xFFFF;
  const std::uint32_t flags = sprite & ~0xFFFFu;
  const auto* it = std::ranges::find(kWaterSprites, id, &WaterPair::dry);
  if (it != kWaterSprites.end()) return flags | it->wet;
  if (id >= 175 && id <= 178) return flags | (id - 175 + 665);
  return sprite;
}

// The contents label goes first, so if it fails the crate itself is not drawn either. If the
// countdown fails, the crate is already on the list.
DrawResult draw_crate(const CrateView& v, LabelPictures& pictures, DrawList& list) {
  const std::int32_t o = v.order;
  if ((v.kind == 1 || v.kind == 4) && labels_allowed(v.labels) && (v.labels.precise != 0 || v.labels.contents != 0)) {
    std::int32_t column = 7;
    const bool blinks = std::ranges::find(kBlinkingContents, v.contents) != kBlinkingContents.end() ||
                        (v.contents == 59 && v.super_59 != 0);
    if (blinks && blink_on(v.labels.frames)) column = 6;
    TextStyle style{v.contents == 0 ? std::string("???") : std::string(v.contents_name), column,
                    v.labels.background, v.labels.frame_colour};
    // The contents' name takes the crate's ten-character picture; the
    // countdown below keeps its own, so that both show in one frame.
    auto drawn = draw_label(pictures, kContentsLabel, style, 0xD0200 + 2 * o, v.x, v.y - 32 * kWhole,
                            v.labels.see_through != 0 ? kSpriteSeeThrough : 0, list, 2, 1);
    if (!drawn) return drawn;
  }
  std::uint32_t sprite = crate_sprite(v);
  std::int32_t time = v.time;
  // In state 100 the time runs backwards from the fall: a fall time of 0x4000 gives 0xC000. A fall
  // time of 0 gives 0x10000, which the mask below wraps to 0.
  if (v.state == 100) time = kWhole - v.fall_time;
  if (v.state == 102) sprite = water_sprite(sprite);
  const std::int32_t layer = object_layer(v.kind == 5 ? 15 : 11, 2 * o);
  list.push(WorldSpriteRequest{layer, v.x, v.y, sprite, time & 0xFFFF});
  if (v.countdown != 0 && v.water == 0) {
    // Rounds up, so the last second reads 1 and not 0: 2001 shows 3, 2000 shows 2.
    TextStyle style{fmt::format("{}", (v.countdown + 999) / 1000), 6, v.labels.background, v.labels.frame_colour};
    if (v.countdown < 3000) {
      style.column = 0;
      if (blink_on(v.labels.frames)) style.frame = v.labels.blink_colour;
    }
    return draw_label(pictures, kCountdownLabel, style, object_layer(11, 2 * o), v.x - 24 * kWhole,
                      v.y - 24 * kWhole, 0, list, 2, 1);
  }
  return {};
}

DrawResult draw_crate_pointer(const CratePointerView& v, LabelPictures& pictures, DrawList& list) {
  if (v.shown == 0) return {};
  // The box ends 128 pixels inside each edge of the view; a width of 640 leaves 192 on either side
  // of the origin. A crate inside the box gets no pointer.
  const std::int32_t half_w = (v.width / 2) * kWhole - 128 * kWhole;
  const std::int32_t half_h = (v.height / 2) * kWhole - 128 * kWhole;
  const std::int32_t x0 = v.origin_x - half_w, x1 = v.origin_x + half_w;
  const std::int32_t y0 = v.origin_y - half_h, y1 = v.origin_y + half_h;
  if (v.x >= x0 && v.x <= x1 && v.y >= y0 && v.y <= y1) return {};
  // A view narrower than 256 makes x0 larger than x1, and std::clamp is undefined for such limits;
  // the max collapses them to one point.
  const std::int32_t px = std::clamp(v.x, x0, std::max(x0, x1));
  const std::int32_t py = std::clamp(v.y, y0, std::max(y0, y1));
  std::int32_t dx = v.x - px;
  std::int32_t dy = v.y - py;
  // From here dx and dy serve as a direction of length 1, so the arrow sits 32 and the number 64
  // pixels back from the box edge. The label shows tenths of the distance: 250 pixels read 25.
  const std::int32_t d = sim::fixed_normalise(dx, dy, v.logic_version);
  const std::int32_t layer = 256 + 4 * v.order;
  list.push(WorldSpriteRequest{layer, px - 32 * dx, py - 32 * dy, 44, 0x8000 - sim::fixed_atan2(dx, -dy)});
  const TextStyle style{fmt::format("{}", (d >> 16) / 10), 6, v.background, v.frame};
  return draw_label(pictures, 0, style, layer, px - 64 * dx, py - 64 * dy, 0, list, 2, 1);
}

void draw_fire(const FireView& v, std::int32_t& angle, DrawList& list) {
  // Scales a speed by about 0.9, then 0.9995, then the step fraction. A speed of 2.0 at half a
  // step moves the fire about 0.9; at fraction 0 it stays where the step left it.
  const auto damp = [&](std::int64_t speed) { return mul_16(mul_16(mul_16(speed, 58982), 65500), v.fraction); };
  const std::int32_t x = v.x + damp(static_cast<std::int64_t>(v.vx) + v.world_x);
  const std::int32_t y = v.y + damp(static_cast<std::int64_t>(v.vy) + 2LL * v.gravity);
  const std::int32_t layer = object_layer(17, v.layer_part);
  if (v.flying != 0) {
    // A fire with no speed has no direction, so it keeps the angle the caller stored from before.
    if (v.vx != 0 || v.vy != 0) angle = sim::fixed_atan2(v.vx, -v.vy);
    const std::int64_t speed = (std::llabs(v.vx) + std::llabs(v.vy)) / 3;
    // The clamp holds the sprite between 123 for slow and 120 for fast; speeds adding up to 6.0
    // give 2 and sprite 121.
    const auto s = static_cast<std::int32_t>(std::clamp<std::int64_t>(speed, 0, 3 * kWhole));
    list.push(WorldSpriteRequest{layer, x, y, static_cast<std::uint32_t>(123 - (s >> 16)), angle});
    return;
  }
  // The settling offset is whole at fraction 0 and gone at 1, so the fire glides to its resting
  // place within the step.
  const std::int32_t sx = x + v.settle_x - mul_16(v.settle_x, v.fraction);
  const std::int32_t sy = y + v.settle_y - mul_16(v.settle_y, v.fraction);
  list.push(WorldSpriteRequest{layer, sx, sy, static_cast<std::uint32_t>(129 - (v.size >> 14)), v.time});
}

void draw_arrow(const ArrowView& v, DrawList& list) {
  list.push(WorldSpriteRequest{object_layer(5, 2 * v.order + 1), v.x, v.y, v.water != 0 ? water_sprite(46) : 46u,
                               v.angle});
}

void draw_strike(const StrikeView& v, DrawList& list) {
  const std::int32_t dx = mul_16(static_cast<std::int64_t>(v.direction) * v.speed, v.fraction);
  // Mirrored when moving towards larger x, the reverse of draw_dragon_ball, so the two tests can't
  // be shared.
  const std::uint32_t sprite = v.direction >= 1 ? v.sprite | kSpriteMirrored : v.sprite;
  list.push(WorldSpriteRequest{object_layer(4, 0), v.x + dx, v.y, sprite, (v.fraction >> 2) + v.time});
}

void draw_dragon_ball(const DragonBallView& v, DrawList& list) {
  const std::int32_t dx = mul_16(static_cast<std::int64_t>(v.direction) * 6, v.fraction);
  const std::uint32_t sprite = v.direction < 0 ? v.sprite | kSpriteMirrored : v.sprite;
  list.push(WorldSpriteRequest{object_layer(4, 0), v.x + dx, v.y, sprite, mul_16(v.fraction, 6553) + v.time});
}

// Paints the strip into the cache only on the first call or when the flags change, then pushes a
// request at the slid position. At level 0 it does neither.
std::expected<void, DrawError> draw_team_strip(const TeamStripView& v, StripCache& cache, const TeamIcons& icons,
                                               std::int32_t fill, std::int32_t border, DrawList& list) {
  if (v.level == 0) return {};
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    // Flagged icons without a picture are left out and the rest close up, so the width follows the
    // icons found.
    if ((v.flags >> i & 1u) != 0 && icons[i]) asked.push_back(i);
  }
  if (asked.empty()) return {};
  const auto c = static_cast<std::int32_t>(asked.size());
  // Each icon takes 28 pixels, plus one of border on either side: three icons make 86 x 30.
  const std::int32_t bw = 28 * c + 2;
  const std::int32_t bh = 30;
  if (cache.paints == 0 || v.flags != cache.flags) {
    cache.pixels.assign(static_cast<std::size_t>(bw) * bh, 0);
    IndexedSurface box(bw, bh, bw, cache.pixels);
    box.fill(0, 0, bw, bh, static_cast<std::uint32_t>(fill));
    const auto b = static_cast<std::uint32_t>(border);
    box.hline(1, 28 * c + 1, 0, b);
    box.hline(1, 28 * c + 1, bh - 1, b);
    box.vline(0, 1, 29, b);
    box.vline(bw - 1, 1, 29, b);
    // Puts the corner pixels back to 0, since the fill covered them too.
    for (const auto& [cx, cy] : {std::pair{0, 0}, {bw - 1, 0}, {0, bh - 1}, {bw - 1, bh - 1}}) box.put(cx, cy, 0);
    for (std::int32_t k = 0; k < c; ++k) {
      const PictureDraw copy{28 * k + 1, 1, 28, 28, *icons[asked[static_cast<std::size_t>(k)]], 2, 2, nullptr,
                             draw_mode(DrawMode::opaque)};
      if (auto drawn = draw_picture(box, copy); !drawn) return std::unexpected(drawn.error());
    }
    // Set only after every icon is painted, so a failed paint is tried again on the next call with
    // the same flags.
    cache.flags = v.flags;
    cache.width = bw;
    cache.height = bh;
    ++cache.paints;
  }
  // At full level the strip rests in place; below that it is pushed right by up to its width plus
  // 30. Two icons (58 wide) at half level stand 44 pixels to the right.
  const std::int32_t x = ((v.view_width / 2 - bw / 2 - 10) << 16) - (bw + 30) * (v.level - kWhole);
  const std::int32_t y = (v.view_height / 2 - bh / 2 - 23) << 16;
  list.push(ScreenPictureRequest{3, x, y, v.image, 0, bw, bh, 1});
  return {};
}

// Returns 200 when the cursor is left of view_x and -200 otherwise, or 0 when it is hidden or
// neither switch is on. The marker is pushed before the switches are tested, so it can show alone.
std::int32_t draw_team_cursor(const TeamCursorView& v, DrawList& list) {
  if (v.hidden != 0) return 0;
  if (v.marker != 0) {
    list.push(WorldSpriteRequest{0x18001, v.marker_x, v.marker_y, static_cast<std::uint32_t>(38 + v.colour),
                                 v.marker_time});
  }
  const std::uint32_t bits = v.pointer_on != 0 && v.flip != 0 ? 0x8000000u : 0u;
  if (v.pointer_on == 0 && v.cursor_on == 0) return 0;
  const std::int32_t vote = v.cursor_x < v.view_x ? 200 : -200;
  if (v.pointer_kind == 40 && v.pointer_flag != 0) {
    list.push(WorldSpriteRequest{0x40001, v.cursor_x, v.cursor_y, 185u | bits, v.marker_time / 4});
  } else if (v.pointer_kind == 34 || v.pointer_kind == 36) {
    list.push(WorldPictureRequest{0x40001, v.cursor_x, v.cursor_y, v.pointer.image, v.pointer.width,
                                  v.pointer.height, bits});
    // With index 0 the picture stands alone; otherwise the team's coloured cursor is added as
    // well.
    if (v.pointer_index == 0) return vote;
  }
  const auto a = static_cast<std::uint32_t>(v.angle);
  list.push(WorldSpriteRequest{0x18000, v.cursor_x - 16 * sim::fixed_sin(a), v.cursor_y - 16 * sim::fixed_cos(a),
                               static_cast<std::uint32_t>(32 + v.colour) | bits, v.angle});
  return vote;
}

DrawResult draw_ready_prompt(const ReadyPromptView& v, LabelPictures& pictures, DrawList& list) {
  if (v.countdown == 0) return {};
  const TextStyle style{fmt::format("{} : {} {}", v.name, (v.countdown + 999) / 1000, v.ready_text),
                        blink_on(v.frames) ? v.colour : 6, v.background, v.frame};
  const auto placed = pictures.draw(0, style);
  if (!placed) return std::unexpected(text_failure_code(placed.error()));
  // Height counts from the middle of the view, so this is 64 below its top: for 480 it is -176.
  list.push(ScreenPictureRequest{0, 0, (64 - v.view_height / 2) << 16, placed->image, 0, placed->width,
                                 placed->height, 0});
  return {};
}

void TeamCursorState::tick() {
  arrow_time += 3276;
  angle = fifth_step(angle, target);
}

// Lands exactly on the goal when less than a step remains, so it can't overshoot. From 0 to
// 0x10000 by 0x6000 it goes 0x6000, 0xC000, 0x10000.
void TeamCursorState::move_strip(std::int32_t to, std::int32_t step) {
  const std::int64_t diff = static_cast<std::int64_t>(to) - strip_level;
  if (std::llabs(diff) <= step) {
    strip_level = to;
  } else {
    strip_level += diff < 0 ? -step : step;
  }
}

std::int32_t projectile_start_spin(std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s) {
  // The mask wraps the sum into one turn, also when negative: -1 becomes 0xFFFF.
  return ((p + q) / 25 + r + s) & 0xFFFF;
}

// States other than 101, 102 and 104 get 0. The speeds are roughly 1/50, 1/100 and 1/25 of
// 0x10000.
std::int32_t crate_animation_speed(std::int32_t crate_state, std::int32_t crate_kind) {
  if (crate_state == 101 || crate_state == 102) return 1310;
  if (crate_state == 104) return crate_kind == 5 ? 655 : 2621;
  return 0;
}

}  // namespace pvr::renderer::match_view
