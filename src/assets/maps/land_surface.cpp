/// @file land_surface.cpp Texture and grass edges.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "assets/maps/land_builder.h"
#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;

/// A row's non-zero pixels take the texture's bytes, the zero ones stay.
/// Written as a mask so that it compiles to vector code: a test before the
/// store compiles to a branch per pixel.
void texture_run(std::uint8_t* __restrict row, const std::uint8_t* __restrict source, i32 n) {
  for (i32 i = 0; i < n; ++i) row[i] = source[i] & static_cast<std::uint8_t>(-static_cast<i32>(row[i] != 0));
}

/// What an edge does to each of its rows: a pixel to write, or nothing.
constexpr std::int16_t kKeep = -1;

/// The grass picture's two edges for each of the 64 column phases, as the
/// column walk applies them: top[k * gh + i] for row i below a run's top,
/// bottom[k * gh + j] for row j above its bottom.
struct GrassEdges {
  i32 gh = 0;
  std::vector<std::int16_t> top;
  std::vector<std::int16_t> bottom;
};

/// The edges of a run of land rows t .. b (b at least 1) of column x, as
/// the walk up the column meets it: a run reaching row 0 is open and gets
/// no top edge (nor does one whose top is row 1); one ending on the last
/// row of the height gets no bottom edge. The edges' rows lie inside the
/// run, the top edge's above the bottom edge's.
void edge_run(ImgPicture& land, const GrassEdges& edges, i32 x, i32 t, i32 b, i32 height) {
  const i32 gh = edges.gh;
  const std::size_t k = static_cast<std::size_t>(x & 63) * static_cast<std::size_t>(gh);
  const bool open = t == 0;
  const i32 ya = open ? 0 : t - 1;
  std::uint8_t* column = land.pixels.data() + x;
  const std::size_t stride = land.stride;
  if (!open && ya > 0) {
    const i32 n = std::min((b - ya + 1) / 2, gh);
    for (i32 i = 0; i < n; ++i) {
      const std::int16_t v = edges.top[k + static_cast<std::size_t>(i)];
      if (v != kKeep) column[static_cast<std::size_t>(ya + 1 + i) * stride] = static_cast<std::uint8_t>(v);
    }
  }
  if (b < height - 1) {
    const i32 n = std::min((b - ya) / 2, gh);
    for (i32 j = 0; j < n; ++j) {
      const std::int16_t v = edges.bottom[k + static_cast<std::size_t>(j)];
      if (v != kKeep) column[static_cast<std::size_t>(b - j) * stride] = static_cast<std::uint8_t>(v);
    }
  }
}

/// The runs of land of every column, found row by row: a column's run
/// starts on a land pixel under an empty one (or on row 0) and ends above
/// the next empty pixel (or on the last row). The edges of a run write only
/// rows inside it, which the search has passed, and the runs of a column
/// don't meet, so every run gets the edges the walk up its column gives.
void edge_runs(ImgPicture& land, const GrassEdges& edges, i32 columns, i32 rows, i32 height) {
  std::vector<i32> start(static_cast<std::size_t>(columns), -1);
  // Bit i of a word set while column 64 w + i is in a run.
  std::vector<std::uint64_t> in_run(static_cast<std::size_t>(columns) / 64, 0);
  const auto change = [&](i32 x, i32 y, bool land_pixel) {
    if (land_pixel) {
      start[static_cast<std::size_t>(x)] = y;
    } else {
      if (y - 1 >= 1) edge_run(land, edges, x, start[static_cast<std::size_t>(x)], y - 1, height);
      start[static_cast<std::size_t>(x)] = -1;
    }
  };
  const i32 words = columns / 64;
  for (i32 y = 0; y < rows; ++y) {
    const std::uint8_t* row = land.pixels.data() + static_cast<std::size_t>(y) * land.stride;
    for (i32 w = 0; w < words; ++w) {
      const std::uint64_t now = mask_bits64(row + 64 * w);
      std::uint64_t changed = now ^ in_run[static_cast<std::size_t>(w)];
      if (changed == 0) continue;
      in_run[static_cast<std::size_t>(w)] = now;
      while (changed != 0) {
        const int bit = std::countr_zero(changed);
        changed &= changed - 1;
        change(64 * w + bit, y, ((now >> bit) & 1) != 0);
      }
    }
    for (i32 x = 64 * words; x < columns; ++x) {
      const bool land_pixel = row[x] != 0;
      if (land_pixel != (start[static_cast<std::size_t>(x)] >= 0)) change(x, y, land_pixel);
    }
  }
  for (i32 x = 0; x < columns; ++x) {
    const i32 t = start[static_cast<std::size_t>(x)];
    if (t >= 0 && rows - 1 >= 1) edge_run(land, edges, x, t, rows - 1, height);
  }
}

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
        texture_run(row + x0, bytes.data() + texture_row, end);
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

  if (land.bits == 8) {
    GrassEdges edges;
    edges.gh = std::max(gh, 0);
    edges.top.assign(64 * static_cast<std::size_t>(edges.gh), kKeep);
    edges.bottom.assign(64 * static_cast<std::size_t>(edges.gh), kKeep);
    for (i32 k = 0; k < 64; ++k) {
      for (i32 i = 0; i < gh; ++i) {
        const std::size_t at = static_cast<std::size_t>(k * gh + i);
        if (i < first[k]) {
          edges.top[at] = 0;
        } else if (i < last[k]) {
          edges.top[at] = pixel(grass, k, offset + i);
        }
        const i32 row = gh - 1 - i;
        if (row > last[64 + k]) {
          edges.bottom[at] = 0;
        } else if (row > first[64 + k]) {
          edges.bottom[at] = pixel(grass, 64 + k, bottom_max - i);
        }
      }
    }
    // Columns and rows outside the land picture hold no land.
    edge_runs(land, edges, std::max(std::min<i32>(g.width, land.width), 0), std::min<i32>(g.height, land.height), g.height);
    return;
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
