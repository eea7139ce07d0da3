/// @file img_writer.h Writes IMG pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::standin {

struct ImgFixture {
  std::string name;                 ///< written with its NUL when not empty
  std::uint16_t format = 0x8008;    ///< bits in the low byte; 0x8000 palette, 0x4000 packed
  std::vector<pvr::assets::Rgb> colours;  ///< written when the palette flag is set
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool align = true;                ///< pad the pixels to a multiple of 4 from the start
  /// The pixel bytes as the file holds them: plain rows of (bits x width + 7) / 8
  /// bytes, or an LZ stream.
  pvr::utils::Bytes pixel_data;
  std::optional<std::uint32_t> size_field;  ///< the whole IMG's length when not given
};

pvr::utils::Bytes write_img(const ImgFixture& fixture);

/// An 8-bit picture with a palette and packed pixels of the given colour
/// numbers (each 0..127; rows of width values, no padding), aligned.
pvr::utils::Bytes write_packed_img(std::uint16_t width, std::uint16_t height,
                                   const std::vector<pvr::assets::Rgb>& colours,
                                   const std::vector<std::uint8_t>& values);

}  // namespace pvr::standin
