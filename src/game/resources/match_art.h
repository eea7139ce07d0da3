/// @file match_art.h What a match draws with from the game's graphics files:
/// the pictures its resources answer by image id.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "assets/pictures/img.h"
#include "game/art/weapon_icons.h"

namespace pvr::game {

/// A match has at most six teams, each with a flag and a grave pair.
inline constexpr std::size_t kArtTeams = 6;

/// A team's two grave pictures (24 x 32): as it lies on land, and as it
/// shows under water. Made together, so present or absent together.
struct TeamGraves {
  assets::ImgPicture grave;
  assets::ImgPicture under_water;
};

/// The match's art. Moved into the match's resources and read on the main
/// thread while drawing; every picture is optional.
struct MatchArt {
  /// The sky made from the theme's gradient, then the gradient as read.
  std::array<std::optional<assets::ImgPicture>, 2> sky;
  WeaponIconSet weapon_icons;
  /// 20 x 17, team k at place k.
  std::array<std::optional<assets::ImgPicture>, kArtTeams> team_flags;
  /// None for a team without a grave picture of its own.
  std::array<std::optional<TeamGraves>, kArtTeams> team_graves;
};

}  // namespace pvr::game
