/// @file bmp.h Windows bitmaps: BMP files and the bitmap resources of WA.exe.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/pictures/pictures.h"
#include "assets/archives/resources.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// The fields of a BMP's file and info headers that are read.
struct BmpHeader {
  std::uint32_t pixel_offset = 0;
  std::uint32_t info_size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  ///< negative: rows stored top to bottom (refused)
  std::uint16_t planes = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;  ///< 0 none, 1 RLE8, 2 RLE4
  std::uint32_t colours_used = 0;
};

/// One colour number per pixel, rows top to bottom, and the file's colour table.
struct BmpPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> palette;
};

enum class BmpError : std::uint8_t {
  not_bmp = 0,
  cut_short = 1,          ///< fewer than 54 bytes, or the colour table doesn't fit
  bad_info_header = 2,
  not_8_bits = 3,
  true_colour = 4,
  bad_depth = 5,
  compressed = 6,
  top_down = 7,
  empty = 8,
  too_many_colours = 9,
  pixels_dont_fit = 10,
  run_past_row = 11,
  pixels_unwritten = 12,  ///< or more than 128 pixels per byte of packed data
  pixel_above_colours = 13,
  too_many_pixels = 14,
};

std::expected<BmpHeader, BmpError> read_bmp_header(utils::ByteView bytes);
/// For each colour number of a palette (at most 256), the lowest number of
/// the same colour; numbers past the palette map to 0.
std::array<std::uint8_t, 256> merge_equal_colours(std::span<const Rgb> palette);
/// Reads a BMP: without any_depth only uncompressed 8-bit pictures (equal
/// colours merged to their lowest number); with it 1, 4 and 8 bits, plain,
/// RLE4 or RLE8.
std::expected<BmpPicture, BmpError> read_bmp(utils::ByteView bytes, bool any_depth);
/// WA.exe's bitmap resource of that number (resource type 2): a DIB viewed
/// inside the program's bytes.
std::expected<utils::ByteView, ResourceError> exe_bitmap_resource(utils::ByteView exe, std::uint32_t number);
/// A BMP file made of a bitmap resource (a DIB without the file header).
utils::Bytes bmp_file_of_dib(utils::ByteView dib);

}  // namespace pvr::assets
