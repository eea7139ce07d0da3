/// @file display.cpp Running draw commands: fills, pictures, static and
/// device sprites, lines and dots.
#include "renderer/display/display.h"

#include <algorithm>
#include <array>

namespace pvr::renderer {

namespace {

/// The largest value <= limit that differs from start by a multiple of step (step > 0).
std::int32_t tile_start(std::int32_t start, std::int32_t limit, std::int32_t step) {
  // Taken in 64 bits, since the difference of two 32-bit values may not fit in 32.
  const std::int64_t gap = static_cast<std::int64_t>(limit) - start;
  // C++ remainders keep the sign of the gap, so step is added to bring the result into 0 to step -
  // 1. Start 10, limit 0, step 4: the gap -10 leaves -2, back is 2 and the result is -2, three
  // steps left of 10.
  const std::int64_t back = ((gap % step) + step) % step;
  return static_cast<std::int32_t>(limit - back);
}

/// The static sprite's top-left corner for an orientation code.
std::array<std::int32_t, 2> sprite_corner(std::uint32_t o, std::int32_t a, std::int32_t b, const SpriteFrame& f) {
  // (a, b) is the centre of the cell, and the frame's box is placed relative to it. With a cell 64
  // wide, left 10, right 30 and a = 100, the plain corner is x = 78; mirrored it is 102, the same
  // 2 pixels from the centre on the other side.
  const std::int32_t w2 = f.cell_width / 2;
  const std::int32_t h2 = f.cell_height / 2;
  switch (o) {
    case 1:
    case 10: return {a + w2 - f.right, b - h2 + f.top};
    case 2:
    case 9: return {a - w2 + f.left, b + h2 - f.bottom};
    case 3:
    case 8: return {a + w2 - f.right, b + h2 - f.bottom};
    // From here the axes are exchanged: x comes from the frame's top or bottom and y from its left
    // or right.
    case 4:
    case 15: return {a - h2 + f.top, b + w2 - f.right};
    case 5:
    case 14: return {a + h2 - f.bottom, b + w2 - f.right};
    case 6:
    case 13: return {a - h2 + f.top, b - w2 + f.left};
    case 7:
    case 12: return {a + h2 - f.bottom, b - w2 + f.left};
    default: return {a - w2 + f.left, b - h2 + f.top};
  }
}

DisplayResult drawn(std::expected<void, DrawError> result) {
  if (!result) return std::unexpected(DisplayError::draw_failed);
  return {};
}

DisplayResult lined(std::expected<void, LineError> result) {
  if (!result) return std::unexpected(display_error_of(result.error()));
  return {};
}

}  // namespace

std::int32_t sprite_time(std::uint32_t id, std::uint32_t flags, std::int32_t time) {
  std::int32_t t = time;
  if ((flags & sprite_time_reversed) != 0) {
    // Time 0 becomes 65,536, one past the 16-bit range.
    t = 65'536 - t;
    // Squeezes the reversed time of these three ids to 8/18, so 65,536 becomes 29,127.
    if (id >= 469 && id <= 471) t = (t * 8) / 18;
  }
  if ((flags & sprite_time_folded) != 0) {
    // The masked time is wrapped below 63,488 and halved, which leaves bit 15 free. Runs of 1,024
    // then alternate between the lower and upper half of the range: 0 gives 512, while 2,048 gives
    // 1,504, whose bit 10 is traded for bit 15, making 33,248.
    t = ((t * 31) / 32 + 1'024) & 0xFFFF;
    if (t >= 63'488) t -= 63'488;
    t /= 2;
    if ((t & 0x400) != 0) t = (t & ~0x400) | 0x8000;
  }
  return t;
}

// Keeps pointers to the raster and both sources, so all three must outlive the display.
Display::Display(Raster& raster, const SpriteSource& sprites, const ImageSource& images)
    : raster_(&raster),
      sprites_(&sprites),
      images_(&images),
      table_1_(std::make_unique<ColourTable>()),
      table_2_(std::make_unique<ColourTable>()),
      scratch_(128, 128) {}

void Display::set_blend_tables(const ColourTable& table_1, const ColourTable& table_2, std::uint8_t tint) {
  *table_1_ = table_1;
  *table_2_ = table_2;
  tint_ = tint;
}

void Display::set_origin(std::int32_t x, std::int32_t y) {
  // Coordinates are 16.16 fixed point and the origin keeps whole pixels. The shift rounds down, so
  // -1 becomes -1, not 0.
  origin_x_ = x >> 16;
  origin_y_ = y >> 16;
}

void Display::set_clip(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  // The clip is cut to the raster but, unlike the draw commands, not moved by the origin.
  raster_->set_clip({std::max(x0 >> 16, 0), std::max(y0 >> 16, 0), std::min(raster_->width(), x1 >> 16),
                     std::min(raster_->height(), y1 >> 16)});
}

DisplayResult Display::run(const DrawCommand& command) {
  return std::visit(
      [this](const auto& c) -> DisplayResult {
        using C = std::decay_t<decltype(c)>;
        // Each command type compiles only its own branch. A new type needs one too, or the lambda
        // would end without returning a value.
        if constexpr (std::is_same_v<C, FillCommand>) return fill(c);
        if constexpr (std::is_same_v<C, PictureCommand>) return picture(c);
        if constexpr (std::is_same_v<C, SpriteCommand>) return sprite(c);
        if constexpr (std::is_same_v<C, LineCommand>) return line(c);
        if constexpr (std::is_same_v<C, OutlinedLineCommand>) return outlined_line(c);
        if constexpr (std::is_same_v<C, DotCommand>) return dot(c);
        if constexpr (std::is_same_v<C, SkyCommand>) return draw_sky(c);
        if constexpr (std::is_same_v<C, LandCommand>) return draw_land(c);
      },
      command);
}

DisplayResult Display::fill(const FillCommand& c) {
  // Fill corners are whole pixels, so they are not shifted down by 16 as picture and sprite
  // positions are.
  std::int32_t x0 = c.x0 + origin_x_;
  std::int32_t x1 = c.x1 + origin_x_;
  std::int32_t y0 = c.y0 + origin_y_;
  std::int32_t y1 = c.y1 + origin_y_;
  const Rect clip = raster_->clip();
  if (x1 <= clip.x0 || y1 <= clip.y0 || x0 >= clip.x1 || y0 >= clip.y1) return {};
  // The cut is needed here because a raster's fill may ignore the clip, as SurfaceRaster's does.
  x0 = std::max(x0, clip.x0);
  y0 = std::max(y0, clip.y0);
  x1 = std::min(x1, clip.x1);
  y1 = std::min(y1, clip.y1);
  // A rectangle reversed in x is an error only while its rows are in order: x0 50 and x1 20 inside
  // a clip of 0 to 100 fails. One reversed in y goes on to the raster.
  if (x1 - x0 < 0 && y1 > y0) return std::unexpected(DisplayError::bad_geometry);
  raster_->fill({x0, y0, x1, y1}, c.colour);
  return {};
}

DisplayResult Display::picture(const PictureCommand& c) {
  const auto source = images_->image(static_cast<std::int32_t>(c.image));
  if (!source) return std::unexpected(DisplayError::no_image);
  const std::int32_t w = c.source_x1 - c.source_x0;
  const std::int32_t h = c.source_y1 - c.source_y0;
  // The command's position is the picture's centre: 5 columns centred on 100 start at 98.
  PictureDraw draw{(c.x >> 16) + origin_x_ - w / 2,
                   (c.y >> 16) + origin_y_ - h / 2,
                   w,
                   h,
                   *source,
                   c.source_x0,
                   c.source_y0,
                   nullptr,
                   draw_mode((c.flags & picture_opaque) != 0 ? DrawMode::opaque : DrawMode::non_zero)};
  // The first match wins: table 1, then table 2, then the checkered draws.
  if ((c.flags & picture_table_1) != 0) {
    draw.table = table_1_.get();
  } else if ((c.flags & picture_table_2) != 0) {
    draw.table = table_2_.get();
  } else if ((c.flags & (picture_checkered_0 | picture_checkered_1)) != 0) {
    // Flipping phase_ swaps the two patterns, so for one phase the two flags cover complementary
    // pixels.
    raster_->draw_checkered(draw, ((c.flags & picture_checkered_0) != 0 ? 0 : 1) ^ phase_);
    return {};
  }
  if (w < 1 || h < 1) return {};
  return drawn(raster_->draw(draw));
}

DisplayResult Display::sprite(const SpriteCommand& c) {
  // The low 16 bits are the sprite id and the high 16 its flags. Id 0 draws nothing and succeeds.
  const std::uint32_t id = c.sprite & 0xFFFF;
  if (id == 0) return {};
  if (id >= sprite_slot_count) return std::unexpected(DisplayError::sprite_id);
  const std::uint32_t flags = c.sprite & 0xFFFF0000u;
  const std::int32_t t = sprite_time(id, flags, c.time);
  switch (sprites_->kind(id)) {
    case SpriteKind::static_sprite: return static_sprite(id, flags, t, c.x >> 16, c.y >> 16);
    case SpriteKind::device_sprite: return device_sprite(id, flags, t, c.x >> 16, c.y >> 16);
    default: return {};
  }
}

DisplayResult Display::static_sprite(std::uint32_t id, std::uint32_t flags, std::int32_t t, std::int32_t x,
                                     std::int32_t y) {
  std::uint32_t o = 0;
  if ((flags & sprite_turning) != 0) {
    // Splits the time into quarter turns, offset by half a turn step so that each orientation is
    // centred on its angle. Time 0 gives e = 32,768, quarter 0 and frame time 32,768; time 16,384
    // gives quarter 1 with the same frame time. The quarter is replaced by an orientation code,
    // and a negative one leaves code 0.
    const std::int32_t e = t * 4 + 32'768;
    const std::int32_t q = (e >> 16) % 4;
    t = e & 0xFFFF;
    if (q >= 0) o = std::array<std::uint32_t, 4>{8, 12, 0, 4}[static_cast<std::size_t>(q)];
  }
  const auto frame = sprites_->frame(id, t);
  if (!frame) return std::unexpected(DisplayError::no_sprite_frame);
  if (frame->left >= frame->right || frame->top >= frame->bottom) return {};
  std::int32_t w = frame->right - frame->left;
  std::int32_t h = frame->bottom - frame->top;

  PictureView source = frame->picture;
  // The tint is applied to a copy in the scratch surface, so the sprite source's own pixels stay
  // unchanged.
  if ((flags & sprite_tinted) != 0) {
    (void)draw_picture(scratch_, {0, 0, w, h, frame->picture, 0, 0, nullptr, draw_mode(DrawMode::opaque)});
    std::array<std::uint8_t, 256> tint{};
    for (std::size_t p = 0; p < 256; ++p) tint[p] = (*table_1_)[tint_ * 256u + p];
    // Colour 0 must stay 0, because the draws below skip it as transparent.
    tint[0] = 0;
    // Only the w x h corner just drawn is ever read back, so only it is
    // remapped: the same pixels as remapping the whole scratch surface.
    const std::int32_t rows = std::min(h, scratch_.height());
    const std::int32_t columns = std::min(w, scratch_.width());
    for (std::int32_t row = 0; row < rows; ++row) {
      for (std::uint8_t& v : scratch_.row(0, row, columns)) v = tint[v];
    }
    source = scratch_.view();
  }
  // The code is a multiple of 4 up to here, so the mirrors fill its two low bits and it stays
  // within 15.
  if ((flags & sprite_mirrored_x) != 0) o += 1;
  if ((flags & sprite_mirrored_y) != 0) o += 2;
  const auto [cx, cy] = sprite_corner(o, x + origin_x_, y + origin_y_, *frame);
  // These are the orientations with exchanged axes: a frame of 20 x 30 covers 30 x 20. The swap
  // comes after the tinting, which needs the unturned size.
  if ((o >= 4 && o <= 7) || o >= 12) std::swap(w, h);
  PictureDraw draw{cx, cy, w, h, source, 0, 0, nullptr, draw_mode(DrawMode::non_zero, o)};

  // Each mode returns, so a table wins over checkering, and both win over tiling.
  if ((flags & sprite_table_1) != 0) {
    draw.table = table_1_.get();
    return drawn(raster_->draw(draw));
  }
  if ((flags & sprite_table_2) != 0) {
    draw.table = table_2_.get();
    return drawn(raster_->draw(draw));
  }
  if ((flags & (sprite_checkered_0 | sprite_checkered_1)) != 0) {
    raster_->draw_checkered(draw, ((flags & sprite_checkered_0) != 0 ? 0 : 1) ^ phase_);
    return {};
  }
  if ((flags & sprite_tiled) != 0) {
    const Rect clip = raster_->clip();
    // Starts at or left of the clip's edge, in step with cx: cx 50, width 20 and a clip from 0
    // start at -10. The width is positive because empty frames returned earlier, so the loop
    // advances.
    for (draw.x = tile_start(cx, clip.x0, w); draw.x < clip.x1; draw.x += w) {
      if (auto result = drawn(raster_->draw(draw)); !result) return result;
    }
    return {};
  }
  return drawn(raster_->draw(draw));
}

DisplayResult Display::device_sprite(std::uint32_t id, std::uint32_t flags, std::int32_t t, std::int32_t x,
                                     std::int32_t y) {
  const auto frame = sprites_->device_frame(id, t);
  if (!frame) return std::unexpected(DisplayError::no_sprite_frame);
  RowCopy copy{frame->picture,
               x - frame->cell_width / 2 + origin_x_ + frame->offset_x,
               y - frame->cell_height / 2 + origin_y_ + frame->offset_y,
               frame->picture.width,
               frame->picture.height,
               true};
  // The result of copy is dropped, so a copy that stops for missing source bytes still counts as
  // success.
  if ((flags & sprite_tiled) == 0) {
    (void)raster_->copy(copy);
    return {};
  }
  const std::int32_t w = frame->picture.width;
  const Rect clip = raster_->clip();
  // A copy already on the clip's edge needs no alignment. Otherwise the width must be positive,
  // since tile_start divides by it.
  if (copy.x != clip.x0) {
    if (w <= 0) return std::unexpected(DisplayError::tiled_width);
    copy.x = tile_start(copy.x, clip.x0, w);
  }
  // Catches the aligned case, where a width of 0 would keep the loop below from ever advancing. An
  // empty clip draws nothing and succeeds.
  if (w <= 0 && copy.x < clip.x1) return std::unexpected(DisplayError::tiled_width);
  for (; copy.x < clip.x1; copy.x += w) (void)raster_->copy(copy);
  return {};
}

LinePoint Display::placed(std::int32_t x, std::int32_t y) const {
  // The origin goes back to 16.16 and the point keeps its fraction: 1.5 with origin 5 gives 6.5.
  // Unsigned sums make an overflow wrap, where a signed one would be undefined.
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + (static_cast<std::uint32_t>(origin_x_) << 16)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + (static_cast<std::uint32_t>(origin_y_) << 16))};
}

DisplayResult Display::line(const LineCommand& c) {
  return lined(draw_line(*raster_, placed(c.x0, c.y0), placed(c.x1, c.y1), c.colour));
}

DisplayResult Display::outlined_line(const OutlinedLineCommand& c) {
  return lined(draw_outlined_line(*raster_, placed(c.x0, c.y0), placed(c.x1, c.y1), c.core, c.outline));
}

DisplayResult Display::dot(const DotCommand& c) {
  // A 4 x 4 box around the 2 x 2 core, without its corners. Ring and core share no pixel, so
  // neither overwrites the other.
  static constexpr std::array<std::array<std::int32_t, 2>, 8> ring{
      {{0, -1}, {1, -1}, {-1, 0}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}}};
  static constexpr std::array<std::array<std::int32_t, 2>, 4> core{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  const std::int32_t x = c.x + origin_x_;
  const std::int32_t y = c.y + origin_y_;
  for (const auto& [dx, dy] : ring) raster_->put(x + dx, y + dy, c.outline);
  for (const auto& [dx, dy] : core) raster_->put(x + dx, y + dy, c.core);
  return {};
}

}  // namespace pvr::renderer
