/// @file picture_files.h Writers of small BMP, TGA and PCX picture files for
/// the tests of picture decoding and import.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::test {

/// A 24-bit uncompressed BMP (BITMAPINFOHEADER), rows padded to 4 bytes,
/// stored bottom-up, or top-down with a negative height.
pvr::utils::Bytes bmp_file(const pvr::assets::RgbPicture& picture, bool top_down = false);

/// An uncompressed true-colour TGA (image type 2) stored top-down: 24 bits
/// from RGB pixels, or 32 bits with 8 alpha bits from RGBA pixels.
pvr::utils::Bytes tga_file(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& pixels,
                           bool with_alpha);

/// An 8-bit run-length encoded PCX (version 5) with its 256-colour palette
/// at the end.
pvr::utils::Bytes pcx_file(const pvr::assets::PalettedPicture& picture);

}  // namespace pvr::test
