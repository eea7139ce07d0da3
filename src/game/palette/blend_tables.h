/// @file blend_tables.h The 256 x 256 tables of see-through drawing: for
/// every pair of palette indices the index nearest to their sum and the
/// index nearest to their mix in linear light, and one shade index. Built
/// once per match on the loading thread, never per frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "assets/pictures/palette.h"
#include "game/palette/tints.h"

namespace pvr::game {

/// One block of 131,073 bytes. Both tables are symmetric and never hold
/// index 0.
struct BlendTables {
  std::array<std::uint8_t, 65'536> sum{};  ///< entry 256 * i + j: indices i and j added
  std::array<std::uint8_t, 65'536> mix{};  ///< entry 256 * i + j: i and j mixed half and half
  std::uint8_t shade = 0;                  ///< 0 when there is none
};
static_assert(sizeof(BlendTables) == 131'073);

/// The tables of a palette, with shade index 0. A low red weight counts red
/// once instead of three times in the mix table's colour distance.
std::unique_ptr<BlendTables> build_blend_table(const PaletteColours& palette, bool low_red_weight);

/// The tables of a match's palette (the three banks' handed-out colours over
/// black), with the Gfx bank's colour nearest to (28, 67, 35) as the shade.
std::unique_ptr<BlendTables> make_match_blend_tables(const assets::Palette& gfx, const assets::Palette& water,
                                                     const assets::Palette& theme, bool low_red_weight);

}  // namespace pvr::game
