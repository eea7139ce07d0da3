/// @file bmp_writer.h Writes BMP files and bitmap resources (DIBs): the stand-in folder's pictures and the tests' fixtures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::standin {

struct BmpFixture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 8;
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::uint32_t info_size = 40;
  std::vector<pvr::assets::Rgb> colours;   ///< the colour table
  std::optional<std::uint32_t> colours_used;  ///< the number of colours when not given
  std::optional<std::uint32_t> pixel_offset;  ///< right after the colour table when not given
  pvr::utils::Bytes pixel_data;            ///< as stored (see bmp_rows for plain rows)
};

/// The whole file: "BM" header, info header, colour table, pixel data.
pvr::utils::Bytes write_bmp(const BmpFixture& fixture);
/// The same without the 14-byte file header, as WA.exe's resources hold it.
pvr::utils::Bytes write_dib(const BmpFixture& fixture);

/// Plain pixel rows for a picture given top to bottom: stored bottom row
/// first, packed at the depth (highest bits first) and padded to 4 bytes.
pvr::utils::Bytes bmp_rows(std::uint16_t bits, std::int32_t width,
                           const std::vector<std::vector<std::uint8_t>>& rows_top_down);

}  // namespace pvr::standin
