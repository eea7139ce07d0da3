/// @file setup_round_fixture.h A small round built by set-up up to its
/// objects: a land with a floor and spawn places, teams of worms in
/// alliances, mines and drums by the scheme. Header-only, so that the
/// developer tools can build the same round.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/setup/build_match.h"
#include "sim/setup/settings_record.h"
#include "sim/setup/shapes.h"

namespace pvr::test {

struct SetupRoundSpec {
  std::int32_t logic = 500;
  std::int32_t width = 256;
  std::int32_t height = 128;
  /// The land is solid from this row down.
  std::int32_t floor = 100;
  std::int32_t water_percent = 0;
  /// The cavern flag of the level: the land has its border.
  bool border = false;
  /// Spawn places in whole pixels.
  std::vector<std::pair<std::int32_t, std::int32_t>> spawns;
  /// Worms of each team; team k is in alliance k % alliances.
  std::vector<std::uint8_t> teams{2, 2};
  std::uint8_t alliances = 2;
  /// Option positions 445 (count), 446 (0 mines, 1 drums, else both), 447
  /// (place order) and 444 (fuse seconds, negative random).
  std::uint8_t objects = 0;
  std::uint8_t object_kind = 0;
  std::uint8_t place_order = 0;
  std::int8_t fuse = 5;
  std::uint32_t seed = 0x1234;
  /// Option positions and their bytes, set after the others (a 16-bit
  /// option takes two entries).
  std::vector<std::pair<std::size_t, std::uint8_t>> options;
};

/// A shape of a filled w x h box with its origin at (ox, oy).
inline pvr::sim::ShapeMask box_shape(std::int32_t w, std::int32_t h, std::int32_t ox, std::int32_t oy) {
  pvr::sim::ShapeMask shape{0, ox, oy, pvr::sim::setup::empty_bitmap(w, h)};
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      shape.bits.bits[static_cast<std::size_t>(y) * shape.bits.row_bytes + static_cast<std::size_t>(x) / 8] |=
          static_cast<std::uint8_t>(1u << (x & 7));
    }
  }
  return shape;
}

/// Collision shapes 2 (a mine or a gravestone, 6 x 4), 3 (a worm, 8 x 12)
/// and 9 (a drum, 10 x 14), each standing on its origin's row.
inline pvr::sim::setup::LevelShapes setup_round_shapes() {
  pvr::sim::setup::LevelShapes shapes;
  shapes.collision[2] = box_shape(6, 4, 3, 3);
  shapes.collision[3] = box_shape(8, 12, 4, 11);
  shapes.collision[9] = box_shape(10, 14, 5, 13);
  return shapes;
}

inline pvr::sim::setup::SettingsRecord setup_round_request(const SetupRoundSpec& spec) {
  using namespace pvr::sim::setup;
  SettingsRecord record = clear_request();
  SettingsBlock& block = record.block;
  block.options.set_logic_version(spec.logic);
  block.options.set_u8(444, static_cast<std::uint8_t>(spec.fuse));
  block.options.set_u8(445, spec.objects);
  block.options.set_u8(446, spec.object_kind);
  block.options.set_u8(447, spec.place_order);
  block.options.set_i32(560, 0x3C00);
  block.seed = spec.seed;
  for (const auto& [position, value] : spec.options) block.options.set_u8(position, value);
  block.team_count = static_cast<std::uint8_t>(spec.teams.size());
  block.alliance_count = std::min<std::uint8_t>(spec.alliances, static_cast<std::uint8_t>(spec.teams.size()));
  for (std::size_t t = 0; t < spec.teams.size(); ++t) {
    RequestTeam& team = block.teams[t];
    team.player = 0;
    team.slot_alliance = static_cast<std::uint8_t>(t % spec.alliances);
    team.alliance = static_cast<std::int8_t>(t % spec.alliances);
    team.worm_count = spec.teams[t];
    const std::string_view name = "Team";
    std::copy(name.begin(), name.end(), team.name.begin());
    team.name[4] = static_cast<std::uint8_t>('1' + t);
    for (std::size_t w = 0; w < team.worm_count && w < team.worms.size(); ++w) {
      WormEntry& worm = team.worms[w];
      worm.health = 100;
      worm.name = {'W', static_cast<std::uint8_t>('1' + t), static_cast<std::uint8_t>('1' + w)};
    }
  }
  return record;
}

inline pvr::sim::setup::Level setup_round_level(const SetupRoundSpec& spec) {
  pvr::sim::setup::Level level;
  level.width = spec.width;
  level.height = spec.height;
  level.border = spec.border ? 1 : 0;
  level.water_percent = spec.water_percent;
  level.land = pvr::sim::setup::empty_bitmap(spec.width, spec.height);
  for (std::int32_t y = std::max(spec.floor, 0); y < spec.height; ++y) {
    for (std::int32_t x = 0; x < spec.width; ++x) {
      level.land.bits[static_cast<std::size_t>(y) * level.land.row_bytes + static_cast<std::size_t>(x) / 8] |=
          static_cast<std::uint8_t>(1u << (x & 7));
    }
  }
  for (const auto& [x, y] : spec.spawns) {
    level.spawns.push_back({x, y});
  }
  return level;
}

/// build_match and init_world of the round; the objects are not made yet.
inline pvr::sim::setup::BuiltMatch setup_round(const SetupRoundSpec& spec) {
  auto built = pvr::sim::setup::build_match(setup_round_request(spec), setup_round_level(spec), setup_round_shapes(),
                                            {0, 1});
  pvr::sim::setup::init_world(*built);
  return std::move(*built);
}

}  // namespace pvr::test
