/// @file tints.h A match's palette built from its three colour banks (Gfx,
/// water, theme), and the per-frame tint that pulls every bank's colours
/// toward white and then toward black.
///
/// Amounts are signed 16.16 fractions: 65,536 is the whole way, 0 none;
/// values below 0 count as 0 and above 65,536 as 65,536.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "assets/pictures/palette.h"
#include "assets/pictures/pictures.h"

namespace pvr::game {

/// 256 colours in index order (768 bytes).
using PaletteColours = std::array<assets::Rgb, 256>;

/// The bank's 256 colours.
PaletteColours palette_of(const assets::Palette& bank);
/// The indices the bank has handed out, in the order handed out.
std::span<const std::uint8_t> handed_out_indices(const assets::Palette& bank);

/// For each listed index, the destination's entry becomes the source's.
void copy_palette_entries(PaletteColours& destination, std::span<const std::uint8_t> indices,
                          const PaletteColours& source);

/// The bank's colours whitened by each amount in order, then darkened, over
/// the bank's range; only the entries the bank has handed out are written.
void tint_bank(PaletteColours& out, std::int32_t darkening, const assets::Palette& bank,
               std::span<const std::int32_t> whitening);

struct TintAmounts {
  std::int32_t darkening = 0;
  std::int32_t water_whitening = 0;  ///< the water bank's own, before the common whitening
  std::int32_t whitening = 0;
};

/// Tints the three banks into the palette.
void tint_palette(PaletteColours& out, const assets::Palette& gfx, const assets::Palette& water,
                  const assets::Palette& theme, const TintAmounts& amounts);

}  // namespace pvr::game
