/// @file img.h IMG pictures, the outside game's single-picture format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "assets/pictures/palette.h"

namespace pvr::assets {

/// Format word flags (the high byte of the format word).
inline constexpr std::uint16_t img_palette_flag = 0x8000;
inline constexpr std::uint16_t img_packed_flag = 0x4000;
/// The limit callers reading from DIR archives pass.
inline constexpr std::size_t img_archive_limit = 0x1000000;

/// A decoded IMG: rows of stride bytes top to bottom, then 32 more bytes.
/// With a palette, every byte of an 8-bit picture is a shared-palette index;
/// in a 1-bit picture bit x & 7 of byte x >> 3 of a row is pixel x.
struct ImgPicture {
  std::uint16_t format = 0;
  std::uint8_t bits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint64_t stride = 0;
  std::string name;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;

  /// The stride bytes of row y; empty for a row outside the picture.
  std::span<const std::uint8_t> row(std::uint16_t y) const;
  /// The pixel value at (x, y); 0 outside the picture. Inline: the land
  /// phases call it in their pixel loops.
  std::uint8_t pixel(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::size_t row_start = static_cast<std::size_t>(y) * stride;
    if (bits == 1) return (pixels[row_start + static_cast<std::size_t>(x >> 3)] >> (x & 7)) & 1;
    return pixels[row_start + static_cast<std::size_t>(x)];
  }
};

enum class ImgError : std::uint8_t {
  cut_short = 0,
  bad_magic = 1,
  name_unended = 2,
  palette_cut_short = 3,
  too_many_colours = 4,
  bad_depth = 5,
  too_large = 6,
  no_pixels = 7,
  packed_without_palette = 8,
  size_before_pixels = 9,
  packed_too_long = 10,
  lz_cut_short = 11,
  lz_reference_before = 12,
  lz_too_long = 13,
};

struct ImgRead {
  ImgPicture picture;
  std::size_t consumed = 0;  ///< the offset just after the picture's data
};

/// Parses one IMG. Its colours are merged into the palette (255 when it is
/// full); align starts the pixels at a multiple of 4; limit bounds the
/// picture's height x stride.
std::expected<ImgRead, ImgError> read_img(std::span<const std::byte> bytes, Palette& palette, bool align,
                                          std::size_t limit);

/// One row of a picture as read_img keeps it: the picture's fields (no
/// pixels), the row's number from the top and its stride bytes (0 past the
/// end of a file cut short).
using ImgRowSink = std::function<void(const ImgPicture&, std::uint16_t, std::span<const std::uint8_t>)>;

/// read_img, with the picture's rows handed to rows one at a time, top to
/// bottom, in place of kept: the picture holds no pixels. Every row is
/// handed out once the picture's header has read, also those past the end
/// of a file cut short.
std::expected<ImgRead, ImgError> read_img_rows(std::span<const std::byte> bytes, Palette& palette, bool align,
                                               std::size_t limit, const ImgRowSink& rows);

}  // namespace pvr::assets
