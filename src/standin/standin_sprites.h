/// @file standin_sprites.h The stand-in folder's sprites, drawn by code:
/// each sprite the sprite tables name as a simple outlined shape of its own
/// (a worm in every pose, each projectile, crates, mines, drums, graves,
/// the crosshair, smoke and explosions, clouds, the water's layer), in one
/// small set of colours.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// The colour numbers of the stand-in pictures (0 is empty).
enum Ink : std::uint8_t {
  kEmpty = 0,
  kEdgeInk,
  kWhite,
  kPink,
  kPinkDark,
  kRed,
  kRedDark,
  kOrange,
  kYellow,
  kGreen,
  kGreenDark,
  kBlue,
  kBlueDark,
  kCyan,
  kPurple,
  kGrey,
  kGreyDark,
  kGreyLight,
  kBrown,
  kBrownLight,
  kFlame,
  kPale,
  kSkyBlue,
  kMagenta,
  kOlive,
  kInkCount
};

/// The colours of the inks, by number from 1: every picture of the sprite
/// archives lists these in this order, so that they take the same places
/// of the palette.
const std::vector<assets::Rgb>& sprite_ink();
/// The same colours as seen under water.
const std::vector<assets::Rgb>& water_ink();

/// The SPR file of sprite `id` by its file name ("wwalk.spr"), in the
/// colours given (sprite_ink or water_ink).
utils::Bytes standin_sprite(std::string_view file, std::uint32_t id, const std::vector<assets::Rgb>& colours);

/// The water's wave layer: a strip of waves as a sprite.
utils::Bytes wave_layer_sprite(const std::vector<assets::Rgb>& colours);
/// A theme's backdrop: far hills in the colours' first two.
utils::Bytes backdrop_sprite(const std::vector<assets::Rgb>& colours);
/// A theme's flying debris, in the colours' second and third.
utils::Bytes debris_sprite(const std::vector<assets::Rgb>& colours);

}  // namespace pvr::standin
