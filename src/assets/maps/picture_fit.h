/// @file picture_fit.h Fitting an imported 24-bit picture to the game's map
/// size of 1920 x 696 with at most 64 colours, the size class of such a
/// picture and the bilinear resize it uses.
#pragma once

#include <cstdint>

#include "assets/pictures/pictures.h"

namespace pvr::assets {

inline constexpr std::uint32_t kMapWidth = 1920;
inline constexpr std::uint32_t kMapHeight = 696;

/// 0 exactly 1920 x 696; 1 neither wider nor taller; 2 wider or taller.
int picture_size_class(std::uint32_t width, std::uint32_t height);

/// A resize in 16.16 fixed point over the four nearest source pixels.
RgbPicture scale_bilinear(const RgbPicture& picture, std::uint32_t width, std::uint32_t height);

/// The picture cut to 64 colours (dithered), resized to the map unless keep
/// size is set, and centred on a 1920 x 696 map of index 0 (cut where it is
/// larger); pure black becomes index 0. A malformed picture gives the empty map.
PalettedPicture fit_picture_to_map(const RgbPicture& picture, bool keep_size);

}  // namespace pvr::assets
