/// @file sky.h The sky gradient a scene is drawn over: the theme's
/// "gradient.img" through the scene's bank when it fits as it is, else a
/// 64-wide picture as tall as the scene plus 220 rows, its row colours
/// interpolated between seven key colours of the gradient and dithered onto
/// the bank's colours along a Hilbert curve.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"

namespace pvr::renderer {

struct Sky {
  std::optional<assets::ImgPicture> made;     ///< the sky the callers draw
  std::optional<assets::ImgPicture> as_read;  ///< the file through the bank, when all its colours fitted
};

/// A colour in 8.8 fixed point per channel (0 to 65,280).
using DeepColour = std::array<std::int32_t, 3>;

/// The bank's index nearest to a colour in 8.8 by 3|dR| + 5|dG| + 2|dB|,
/// over the indices in the order handed out, index 0 skipped; the first of
/// equals wins; 0 with none.
std::uint8_t nearest_bank_index(const assets::Palette& bank, const DeepColour& colour);

/// The row colours of a sky of rows rows between seven key colours.
std::vector<DeepColour> sky_row_colours(const std::array<DeepColour, 7>& keys, std::int32_t rows);

/// The dithered 64-wide sky of the row colours (at most 65,535 rows),
/// colours from the bank.
assets::ImgPicture dither_sky(const std::vector<DeepColour>& rows, const assets::Palette& bank);

struct CurvePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

/// The points of the Hilbert curve of an order in state 0 from (0, 0), in the
/// order visited: down first, ending at the block's top-right corner.
std::vector<CurvePoint> hilbert_walk(std::int32_t order);

/// The sky of a scene: bank is the scene's 112-colour bank, used the number
/// of colours it already holds, height the scene's height in pixels. No
/// archive, or a gradient that doesn't read, gives neither picture.
Sky make_sky(const assets::DirArchive* archive, assets::Palette& bank, std::uint64_t used, std::int32_t height);

}  // namespace pvr::renderer
