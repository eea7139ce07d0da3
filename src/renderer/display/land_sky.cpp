/// @file land_sky.cpp The display's land tiles and sky strips: the land cut
/// into a grid of about 30 x 12 tiles refreshed only where it changed, the
/// sky kept as 64-wide strips of at most 1,024 rows, both drawn by row copies.
#include <algorithm>

#include "renderer/display/display.h"

namespace pvr::renderer {

namespace {

/// A tile side: the size divided by parts, less its remainder modulo 8,
/// kept within low..1,024.
std::int32_t tile_side(std::int32_t size, std::int32_t parts, std::int32_t low) {
  // A width of 4,000 in 30 parts gives 133, and taking off the remainder 5 gives 128. The clamp
  // comes after the rounding, so a side raised to a low bound of 58 stays 58 and isn't a multiple
  // of 8.
  std::int32_t side = size / parts;
  side -= side % 8;
  return std::clamp(side, low, 1'024);
}

/// The tile indices from a to b (either order) kept within 0..count - 1.
std::pair<std::int32_t, std::int32_t> tile_range(std::int32_t a, std::int32_t b, std::int32_t side,
                                                 std::int32_t count) {
  // Both ends count as touched. A range wholly past the land comes out empty instead of being
  // moved onto the last tile: tiles 12 to 14 of 10 give {12, 9}, so the caller's loop doesn't run.
  const std::int32_t first = a / side;
  const std::int32_t last = b / side;
  return {std::max(std::min(first, last), 0), std::min(std::max(first, last), count - 1)};
}

bool has_bytes(const PictureView& v, std::int64_t offset, std::int64_t count) {
  return offset >= 0 && count >= 0 && offset + count <= static_cast<std::int64_t>(v.bytes.size());
}

}  // namespace

DisplayResult Display::set_landscape(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0) return std::unexpected(DisplayError::negative_land);
  LandGrid grid{width, height, tile_side(width, 30, 64), tile_side(height, 12, 58), 0, 0};
  // The division rounds up: 4,000 pixels in tiles of 128 give 3,999 / 128 + 1 = 32 columns. A size
  // of 0 still gives one column, because -1 / side truncates to 0.
  grid.columns = (width - 1) / grid.tile_width + 1;
  grid.rows = (height - 1) / grid.tile_height + 1;
  land_ = grid;
  std::vector<LandTile> tiles(static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows));
  // Tiles at the right and bottom edges get the full size too; what lies beyond the land stays 0
  // and is cut off when drawing.
  for (LandTile& tile : tiles) {
    tile = {grid.tile_width, grid.tile_height, grid.tile_width,
            std::vector<std::uint8_t>(static_cast<std::size_t>(grid.tile_width) * grid.tile_height, 0)};
  }
  tiles_ = std::move(tiles);
  return {};
}

// A touched tile is copied whole, even if only one of its pixels changed. Before the first
// set_landscape there are no tiles, and the call succeeds without doing anything.
DisplayResult Display::update_landscape(const Rect& changed, const PictureView& land) {
  if (!tiles_) return {};
  const auto [c0, c1] = tile_range(changed.x0, changed.x1, land_.tile_width, land_.columns);
  const auto [r0, r1] = tile_range(changed.y0, changed.y1, land_.tile_height, land_.rows);
  for (std::int32_t row = r0; row <= r1; ++row) {
    for (std::int32_t column = c0; column <= c1; ++column) {
      LandTile& tile = (*tiles_)[static_cast<std::size_t>(row * land_.columns + column)];
      const std::int32_t lines = std::min(land_.height - row * land_.tile_height, land_.tile_height);
      // The last column holds only what is left of the land: at 4,000 pixels and tiles of 128,
      // column 31 starts at 3,968 and copies 32 bytes a row.
      const std::int32_t n = std::min(land_.width - column * land_.tile_width, land_.tile_width);
      for (std::int32_t k = 0; k < lines; ++k) {
        const std::int64_t offset = static_cast<std::int64_t>(land.stride) * (row * land_.tile_height + k) +
                                    static_cast<std::int64_t>(column) * land_.tile_width;
        if (n <= 0) continue;
        if (!has_bytes(land, offset, n)) return std::unexpected(DisplayError::draw_failed);
        std::copy_n(land.bytes.begin() + offset, n, tile.bytes.begin() + static_cast<std::ptrdiff_t>(land_.tile_width) * k);
      }
    }
  }
  return {};
}

DisplayResult Display::draw_land(const LandCommand& c) {
  // Only a low mode word of 1 draws, which is what make_commands puts into its land commands. Bit
  // 20 is outside that word and turns transparency off when set.
  if (c.rows <= 0 || (c.mode & 0xFFFF) != 1 || !tiles_) return {};
  const std::int32_t g = std::min(land_.height, c.rows);
  const std::int32_t x = (c.x >> 16) + origin_x_;
  const std::int32_t y = (c.y >> 16) + origin_y_;
  const bool transparent = (c.mode & (1u << 20)) == 0;
  std::int32_t row = 0;
  for (std::int32_t top = 0; top < g; top += land_.tile_height, ++row) {
    // The command's row count can end inside a tile, so the last row of tiles is drawn only down
    // to g.
    const std::int32_t h = std::min(g - top, land_.tile_height);
    std::int32_t column = 0;
    for (std::int32_t left = 0; left < land_.width; left += land_.tile_width, ++column) {
      const LandTile& tile = (*tiles_)[static_cast<std::size_t>(row * land_.columns + column)];
      (void)raster_->copy({tile.view(), x + left, y + top, std::min(land_.width - left, land_.tile_width), h,
                           transparent});
    }
  }
  return {};
}

DisplayResult Display::fill_strips(const PictureView& sky) {
  if (sky.width != 8 && sky.width != 64) return {};
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    const std::int32_t top = 1'024 * static_cast<std::int32_t>(i);
    // For a sky 1,500 rows high, strip 0 takes 1,024 rows and strip 1 takes 476. A picture too
    // short to reach a strip, or with more rows than the strip holds, is a mismatch.
    const std::int32_t n = std::min(sky.height, top + 1'024) - top;
    SkyStrip& strip = strips_[i];
    if (n < 1 || strip.rows < n) return std::unexpected(DisplayError::sky_mismatch);
    for (std::int32_t j = 0; j < n; ++j) {
      for (std::int32_t k = 0; k < 64; ++k) {
        // An 8-wide picture is repeated eight times across the strip: column 13 reads source
        // column 5.
        const std::int64_t offset = sky.width == 8
                                        ? static_cast<std::int64_t>(sky.stride) * top + 8 * j + (k % 8)
                                        : static_cast<std::int64_t>(sky.stride) * (top + j) + k;
        if (!has_bytes(sky, offset, 1)) return std::unexpected(DisplayError::draw_failed);
        strip.bytes[static_cast<std::size_t>(64 * j + k)] = sky.bytes[static_cast<std::size_t>(offset)];
      }
    }
  }
  return {};
}

DisplayResult Display::draw_sky(const SkyCommand& c) {
  const auto sky = images_->image(static_cast<std::int32_t>(c.image));
  if (!sky) return std::unexpected(DisplayError::no_image);
  // The strips are sized once, by the first sky drawn, and later commands reuse them.
  if (strips_.empty()) {
    for (std::int32_t top = 0; top < sky->height; top += 1'024) {
      const std::int32_t rows = std::min(1'024, sky->height - top);
      strips_.push_back({64, rows, 64, std::vector<std::uint8_t>(static_cast<std::size_t>(64) * rows, 0)});
    }
  }
  if (!filled_) {
    // The flag is set only after a successful fill, so after an error the next sky command tries
    // the copy again.
    if (auto result = fill_strips(*sky); !result) return result;
    filled_ = true;
  }
  // Brings the start into -63..0, so that the 64-pixel steps cover the raster from its left edge:
  // 100 becomes 36 and then -28, while -100 becomes -36 at once.
  std::int32_t x0 = c.x - 64 * (c.x / 64);
  if (x0 > 0) x0 -= 64;
  const std::int32_t y = c.y + origin_y_;
  const std::int32_t count = static_cast<std::int32_t>(strips_.size());
  // Adding 131,072 (128 strips) before dividing and taking 128 off afterwards makes the truncating
  // division round down for a negative distance too. With y = -1,500 the first strip is 132,572 /
  // 1,024 - 128 = 1, whose top lies at -476.
  const std::int32_t first = std::max(0, (131'072 - y) / 1'024 - 128);
  const std::int32_t last = std::min(count - 1, (raster_->height() - y + 131'072) / 1'024 - 128);
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int32_t h = std::min(sky->height, 1'024 * i + 1'024) - 1'024 * i;
    const PictureView strip = strips_[static_cast<std::size_t>(i)].view();
    for (std::int32_t x = x0; x < raster_->width(); x += 64) {
      if (!raster_->copy({strip, x, y + 1'024 * i, 64, h, false})) return std::unexpected(DisplayError::draw_failed);
    }
  }
  return {};
}

}  // namespace pvr::renderer
