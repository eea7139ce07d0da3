/// @file weapon_icons.h The pictures of the weapon panel, the wind indicator,
/// the stop sign and the girders, as the match's art keeps them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "assets/pictures/img.h"

namespace pvr::game {

/// Girder pictures come in nine sizes, n = 0 to 8, short and long.
inline constexpr std::size_t kGirderSizes = 9;

/// Every picture is optional: one the sprite archive lacks, or that doesn't
/// read, stays absent. Holds, in order, the stop sign ("stopsign.img") and
/// the short ("grds{n}.img") and long ("grdl{n}.img") girders.
struct WeaponIconSet {
  std::optional<assets::ImgPicture> stop_sign;
  std::array<std::optional<assets::ImgPicture>, kGirderSizes> short_girders;
  std::array<std::optional<assets::ImgPicture>, kGirderSizes> long_girders;
};

}  // namespace pvr::game
