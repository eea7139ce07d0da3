/// @file font_writer.h Writes .fnt fonts and .fex extensions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::standin {

struct FntGlyphFixture {
  std::uint16_t x = 0;
  std::uint16_t top = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t pixel_offset = 0;  ///< from the data start
};

struct FntFixture {
  std::vector<pvr::assets::Rgb> colours;
  std::array<std::uint8_t, 256> character_map{};  ///< glyph number + 1, 0 = none
  std::uint16_t height = 0;
  std::vector<FntGlyphFixture> glyphs;
  pvr::utils::Bytes pixel_data;  ///< colour numbers, from the data start
  /// The data end counted from the data start (the pixel data's length when not given).
  std::optional<std::uint32_t> data_end_from_start;
};

pvr::utils::Bytes write_fnt(const FntFixture& fixture);

/// A font of the given height whose characters each get a glyph of
/// width x height colour numbers (all of one value per glyph, rows filled).
FntFixture simple_fnt(std::uint16_t height, const std::vector<std::pair<char, std::uint16_t>>& widths);

/// A .fex of the given cells (each height x height brightness bytes), each
/// cell placed at its pitch (height, or height + 1 from height 16 on).
pvr::utils::Bytes write_fex(std::uint16_t height, const std::vector<pvr::utils::Bytes>& cells);

}  // namespace pvr::standin
