/// @file land_phases.h Runs the land generator's phases in the land
/// builder's order (without bridges and objects) for tests, benchmarks and
/// fuzz targets: outline, texture, grass edges, land mask, solid mask, the
/// cell map, then the spawn places from the object seed. Header only, so
/// that the support library itself needs no land code.
#pragma once

#include <algorithm>
#include <expected>
#include <optional>
#include <vector>

#include "assets/pictures/img.h"
#include "assets/maps/land_generator.h"
#include "assets/pictures/palette.h"
#include "support/land_theme.h"

namespace pvr::test {

/// The theme's pictures read as a theme archive's are, into one palette.
struct LandTheme {
  assets::Palette palette{1, 255};
  assets::ImgPicture texture;
  assets::ImgPicture grass;
  assets::ImgPicture girder;
};

inline LandTheme read_land_theme(const LandThemeFiles& files) {
  LandTheme theme;
  const auto read = [&](const utils::Bytes& bytes) {
    auto picture = assets::read_img(bytes, theme.palette, true, assets::img_archive_limit);
    return picture ? std::move(picture->picture) : assets::ImgPicture{};
  };
  theme.texture = read(files.texture);
  theme.grass = read(files.grass);
  theme.girder = read(files.girder);
  return theme;
}

/// What one land is grown from.
struct LandCase {
  std::int32_t seed = 0;
  std::int32_t object_seed = 0;
  std::int32_t cavern = 0;
  std::int32_t shape = 0;
  std::int32_t water_level = 0;
  std::int32_t logic_version = -1;
  std::int32_t spawns = 18;
  std::int32_t width = assets::kLandWidth;
  std::int32_t height = assets::kLandHeight;
};

struct GrownLand {
  assets::LandGenerator generator;
  bool outline = false;  ///< false: the outline passed 2048 points and nothing else ran
  std::expected<std::vector<assets::LandSpawn>, assets::SpawnFailure> places;
};

/// Grows a land with the given theme pictures (any may be null).
inline GrownLand grow_land(const LandCase& c, const assets::ImgPicture* texture, const assets::ImgPicture* grass,
                           const assets::ImgPicture* girder) {
  using namespace assets;
  GrownLand grown;
  const std::int32_t cavern = std::clamp(c.cavern, 0, 1);
  LandGenerator& g = grown.generator;
  g = make_land_generator(c.width, c.height, cavern, c.water_level);
  g.texture = texture;
  g.grass = grass;
  g.bridge_middle = girder;
  seed_outline(g, c.seed);
  grown.outline = make_outline(g, shape_polygon(cavern, c.shape), cavern != 0, 2048);
  if (!grown.outline) return grown;
  assets::texture(g);
  grass_edges(g, c.logic_version);
  copy_masks(g);
  g.seed = static_cast<std::uint32_t>(c.object_seed);
  count_cells(g, 0, 0, c.width / 8, c.height / 8);
  grown.places = find_spawn_places(g, 18, c.spawns);
  return grown;
}

inline GrownLand grow_land(const LandCase& c, const LandTheme& theme) {
  return grow_land(c, &theme.texture, &theme.grass, &theme.girder);
}

}  // namespace pvr::test
