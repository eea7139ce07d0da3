/// @file land_places.cpp The masks, the cell map, and the spawn places with
/// the holes carved for them.
#include <algorithm>
#include <optional>
#include <utility>

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

/// a mod b, signed, for b not 0 (-1 included, where the division overflows).
i32 remainder(i32 a, i32 b) {
  return b == -1 ? 0 : a % b;
}

/// The count of non-zero pixels of the 8 x 8 block at cell (c, r).
i32 block_count(const ImgPicture& land, i32 c, i32 r) {
  const i64 x0 = i64{c} * 8;
  const i64 y0 = i64{r} * 8;
  i32 k = 0;
  if (land.bits == 8 && x0 >= 0 && y0 >= 0 && x0 + 8 <= land.width && y0 + 8 <= land.height) {
    for (i64 y = y0; y < y0 + 8; ++y) {
      const std::uint8_t* row = land.pixels.data() + static_cast<std::size_t>(y) * land.stride + x0;
      for (int i = 0; i < 8; ++i) k += row[i] != 0;
    }
    return k;
  }
  for (i64 y = y0; y < y0 + 8; ++y) {
    for (i64 x = x0; x < x0 + 8; ++x) {
      k += pixel(land, static_cast<i32>(x), static_cast<i32>(y)) != 0;
    }
  }
  return k;
}

/// Marks cells rows r0 .. r1 - 1 and columns c0 .. c1 - 1 with v.
void mark_cells(ImgPicture& cells, i32 r0, i32 c0, i32 c1, i32 r1, std::uint8_t v) {
  for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, cells.height); ++r) {
    for (i32 c = std::max(c0, 0); c < std::min<i32>(c1, cells.width); ++c) put(cells, c, r, v);
  }
}

/// Whether every cell of rows r0 .. r1 - 1 and columns c0 .. c1 - 1 is empty
/// (cells outside the map read as empty).
bool cells_empty(const ImgPicture& cells, i32 r0, i32 c0, i32 c1, i32 r1) {
  for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, cells.height); ++r) {
    for (i32 c = std::max(c0, 0); c < std::min<i32>(c1, cells.width); ++c) {
      if (pixel(cells, c, r) != 0) return false;
    }
  }
  return true;
}

/// The probe of column x: the first row from mid downward (while below low),
/// then from mid upward to row 21, where a worm of 48 x 48 pixels stands on
/// the solid mask 60 rows below its top and all its cells are empty.
std::expected<std::optional<i32>, SpawnFailure> probe_column(const LandGenerator& g, i32 x, i32 mid, i32 low) {
  enum Fit { outside, no, yes };
  const auto fits = [&](i32 y) {
    if (!inside(g.solid_mask, x + 20, y + 60)) return outside;
    if (pixel(g.solid_mask, x + 20, y + 60) == 0) return no;
    return cells_empty(g.cells, y / 8, x / 8, (x + 47) / 8, (y + 47) / 8) ? yes : no;
  };
  for (i32 y = mid; y < low; ++y) {
    const Fit fit = fits(y);
    if (fit == outside) return std::unexpected(SpawnFailure::no_room);
    if (fit == yes) return y;
  }
  for (i32 y = mid; y >= 21; --y) {
    const Fit fit = fits(y);
    if (fit == outside) return std::unexpected(SpawnFailure::no_room);
    if (fit == yes) return y;
  }
  return std::nullopt;
}

/// The carving brush (a disc of radius 50) and the ring round it (radius
/// 55 without the brush), 111 x 111 with the centre at (55, 55). Made once;
/// only read after.
struct Brushes {
  ImgPicture brush = blank_picture(1, 111, 111);
  ImgPicture ring = blank_picture(1, 111, 111);
  Brushes() {
    disc(brush, 1, 55, 55, 50);
    disc(ring, 1, 55, 55, 55);
    disc(ring, 0, 55, 55, 50);
  }
};

const Brushes& brushes() {
  static const Brushes made;
  return made;
}

/// Clears the brush's disc out of the land (where the solid mask is set)
/// and out of both masks, then edges the hole's ring with the grass
/// picture's colour at (128, 0).
void carve_hole(LandGenerator& g, const ImgPicture& brush, const ImgPicture& ring, i32 cx, i32 cy) {
  const i32 left = cx - 55;
  const i32 top = cy - 55;
  for (i32 by = 0; by < brush.height; ++by) {
    for (i32 bx = 0; bx < brush.width; ++bx) {
      if (pixel(brush, bx, by) == 0) continue;
      const i32 x = left + bx;
      const i32 y = top + by;
      if (pixel(g.solid_mask, x, y) != 0) put(g.land, x, y, 0);
      put(g.solid_mask, x, y, 0);
      put(g.land_mask, x, y, 0);
    }
  }
  const std::uint8_t edge = pixel(*g.grass, 128, 0);
  for (i32 by = 0; by < ring.height; ++by) {
    for (i32 bx = 0; bx < ring.width; ++bx) {
      if (pixel(ring, bx, by) == 0) continue;
      if (pixel(g.solid_mask, left + bx, top + by) != 0) put(g.land, left + bx, top + by, edge);
    }
  }
}

}  // namespace

void copy_mask(LandGenerator& generator, ImgPicture& mask) {
  const LandGenerator& g = generator;
  const ImgPicture& land = g.land;
  const i32 columns = (g.width / 8) * 8;
  if (mask.bits == 1 && land.bits == 8 && columns <= mask.width && columns <= land.width) {
    // Eight land pixels to a mask byte, lowest bit first.
    const i32 rows = std::min<i32>(g.height, mask.height);
    for (i32 y = 0; y < rows; ++y) {
      std::uint8_t* out = mask.pixels.data() + static_cast<std::size_t>(y) * mask.stride;
      const std::uint8_t* in =
          y < land.height ? land.pixels.data() + static_cast<std::size_t>(y) * land.stride : nullptr;
      for (i32 b = 0; b < columns / 8; ++b) {
        unsigned v = 0;
        if (in != nullptr) {
          for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(in[8 * b + i] != 0) << i;
        }
        out[b] = static_cast<std::uint8_t>(v);
      }
    }
    return;
  }
  for (i32 y = 0; y < g.height; ++y) {
    for (i32 x = 0; x < columns; ++x) put(mask, x, y, pixel(land, x, y) != 0 ? 1 : 0);
  }
}

void count_cells(LandGenerator& generator, std::int32_t r0, std::int32_t c0, std::int32_t c1, std::int32_t r1) {
  LandGenerator& g = generator;
  // Cells outside the map would be counted and dropped: skip them.
  for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, g.cells.height); ++r) {
    for (i32 c = std::max(c0, 0); c < std::min<i32>(c1, g.cells.width); ++c) {
      const i32 k = block_count(g.land, c, r);
      put(g.cells, c, r, k == 0 ? kCellEmpty : k == 64 ? kCellFull : kCellPartly);
    }
  }
}

std::string_view spawn_failure_text(SpawnFailure failure) {
  switch (failure) {
    case SpawnFailure::no_room: return "no room for the spawn places";
    case SpawnFailure::no_grass: return "no grass picture to edge a carved place";
    case SpawnFailure::no_girder: return "no girder picture for a carved place";
  }
  return "unknown spawn failure";
}

std::expected<std::vector<LandSpawn>, SpawnFailure> find_spawn_places(LandGenerator& generator,
                                                                      std::int32_t carved_limit,
                                                                      std::int32_t wanted) {
  LandGenerator& g = generator;
  std::vector<LandSpawn> places;
  const auto count = [&] { return static_cast<i64>(places.size()); };
  auto x = static_cast<i32>(next_random(g) >> 16);

  // On the surface, one place at a time.
  while (wanted >= 1 && count() < wanted) {
    if (g.width == 80) return std::unexpected(SpawnFailure::no_room);
    const i32 w = ((100 - g.water_level) * g.height) / 100;
    // Both come from w as it is; each is then cut to the last row.
    const i32 mid = std::min(w / 2, g.height - 1);
    const i32 low = std::min(w - 60, g.height - 1);
    std::optional<i32> found;
    for (int tries = 0; tries < 500 && !found; ++tries) {
      x = remainder(g.width / 70 - 20 + x, g.width - 80) + 20;
      const auto probe = probe_column(g, x, mid, low);
      if (!probe) return std::unexpected(probe.error());
      found = *probe;
    }
    if (!found) break;
    const i32 y = *found;
    mark_cells(g.cells, (y - 30) / 8, (x - 30) / 8, (x + 77) / 8, (y + 77) / 8, kCellTaken);
    places.push_back({x + 20, y + 20});
  }

  // Too few: carve holes, each with a girder, up to the limit.
  if (wanted >= 1 && count() < wanted && count() < carved_limit) {
    const Brushes& b = brushes();
    while (count() < carved_limit) {
      const i32 wx = g.width - 130;
      const i32 wy = ((100 - g.water_level) * g.height) / 100 - 130;
      if (wx < 1 || wy < 1) break;
      std::optional<LandSpawn> spot;
      for (i32 tries = 0; tries < 32768 && !spot; ++tries) {
        const i32 cx = static_cast<i32>(short_random(g) % static_cast<std::uint32_t>(wx)) + 65;
        const i32 cy = static_cast<i32>(short_random(g) % static_cast<std::uint32_t>(wy)) + 65;
        const bool apart = std::all_of(places.begin(), places.end(), [&](const LandSpawn& p) {
          return (cy - p.y) * (cy - p.y) + (cx - p.x) * (cx - p.x) >= 16900;
        });
        if (apart) spot = LandSpawn{cx, cy};
      }
      if (!spot) break;
      if (g.grass == nullptr) return std::unexpected(SpawnFailure::no_grass);
      carve_hole(g, b.brush, b.ring, spot->x, spot->y);
      if (g.bridge_middle == nullptr) return std::unexpected(SpawnFailure::no_girder);
      const ImgPicture& girder = *g.bridge_middle;
      const i32 gx = spot->x - girder.width / 2;
      const i32 gy = spot->y - girder.height / 2 + 24;
      paste_over(g.solid_mask, gx, gy, girder);
      paste_over(g.land, gx, gy, girder);
      places.push_back(*spot);
    }
  }

  sort_spawn_places(places);
  return places;
}

void sort_spawn_places(std::vector<LandSpawn>& places) {
  const std::size_t n = places.size();
  for (std::size_t pass = 0; pass < n; ++pass) {
    for (std::size_t j = 1; j < n; ++j) {
      if (places[j].x <= places[j - 1].x) std::swap(places[j], places[j - 1]);
    }
  }
}

}  // namespace pvr::assets
