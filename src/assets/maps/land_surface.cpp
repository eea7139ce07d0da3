/// @file land_surface.cpp Texture and grass edges.
#include <algorithm>
#include <array>

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;

constexpr std::size_t kTextureBytes = 256 * 256;

}  // namespace

void texture(LandGenerator& generator) {
  LandGenerator& g = generator;
  ImgPicture& land = g.land;
  static const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t>& bytes = g.texture != nullptr ? g.texture->pixels : none;
  const bool whole = bytes.size() >= kTextureBytes && land.bits == 8;
  for (i32 y = 0; y < g.height; ++y) {
    const std::size_t texture_row = static_cast<std::size_t>(y & 255) * 256;
    std::uint8_t* row = whole && y < land.height ? land.pixels.data() + static_cast<std::size_t>(y) * land.stride
                                                 : nullptr;
    for (i32 x0 = 0; x0 < g.width; x0 += 256) {
      const i32 count = (std::min(x0 + 256, g.width) - x0) / 8 * 8;
      if (row != nullptr) {
        // Whole texture, 8-bit land: the same as below, clipped to the row.
        const i32 end = std::min<i32>(count, land.width - x0);
        const std::uint8_t* source = bytes.data() + texture_row;
        for (i32 i = 0; i < end; ++i) row[x0 + i] = row[x0 + i] != 0 ? source[i] : 0;
        continue;
      }
      for (i32 i = 0; i < count; ++i) {
        if (pixel(land, x0 + i, y) == 0) continue;
        const std::size_t k = texture_row + static_cast<std::size_t>(i);
        put(land, x0 + i, y, k < bytes.size() ? bytes[k] : 0);
      }
    }
  }
}

void grass_edges(LandGenerator& generator, std::int32_t logic_version) {
  LandGenerator& g = generator;
  if (g.grass == nullptr) return;
  const ImgPicture& grass = *g.grass;
  ImgPicture& land = g.land;
  const i32 gh = grass.height;

  // The first and last non-zero row of every grass column.
  std::array<i32, 128> first{};
  std::array<i32, 128> last{};
  for (i32 c = 0; c < 128; ++c) {
    first[c] = gh;
    last[c] = -1;
    for (i32 y = 0; y < gh; ++y) {
      if (pixel(grass, c, y) == 0) continue;
      if (first[c] == gh) first[c] = y;
      last[c] = y;
    }
  }
  i32 top_min = gh;
  for (i32 c = 0; c < 64; ++c) top_min = std::min(top_min, first[c]);
  i32 bottom_max = -1;
  for (i32 c = 64; c < 128; ++c) bottom_max = std::max(bottom_max, last[c]);

  i32 offset = 0;
  if (logic_version < -1) {
    bottom_max = gh - 1;
    for (i32 c = 64; c < 128; ++c) {
      first[c] -= 1;
      last[c] -= 1;
    }
  } else {
    // The top edge starts at its first grass row; the bottom edge ends at
    // the grass picture's last row.
    offset = top_min;
    for (i32 c = 0; c < 64; ++c) {
      first[c] -= top_min;
      last[c] -= top_min;
    }
    const i32 rise = gh - bottom_max - 1;
    for (i32 c = 64; c < 128; ++c) {
      first[c] += rise;
      last[c] += rise;
    }
  }

  for (i32 x = 0; x < g.width; ++x) {
    const i32 k = x & 63;
    i32 y = g.height - 1;
    while (y > 0) {
      while (y > 0 && pixel(land, x, y) == 0) --y;
      const i32 yb = y;
      bool open = false;
      while (pixel(land, x, y) != 0) {
        if (y == 0) {
          open = true;  // land up to the top row
          break;
        }
        --y;
      }
      const i32 ya = y;
      if (!open && ya > 0) {
        for (i32 i = 0; i < (yb - ya + 1) / 2 && i < gh; ++i) {
          if (i < first[k]) {
            put(land, x, ya + 1 + i, 0);
          } else if (i < last[k]) {
            put(land, x, ya + 1 + i, pixel(grass, k, offset + i));
          }
        }
      }
      if (yb < g.height - 1) {
        for (i32 j = 0; j < (yb - ya) / 2 && j < gh; ++j) {
          const i32 row = gh - 1 - j;
          if (row > last[64 + k]) {
            put(land, x, yb - j, 0);
          } else if (row > first[64 + k]) {
            put(land, x, yb - j, pixel(grass, 64 + k, bottom_max - j));
          }
        }
      }
      y = ya;
    }
  }
}

}  // namespace pvr::assets
