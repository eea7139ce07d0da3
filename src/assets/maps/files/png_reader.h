/// @file png_reader.h The program's own reader of 8-bit palette PNG map
/// pictures with the game's level chunk.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// The 8 bytes every PNG file starts with.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

/// zlib's CRC-32 of the data continued from crc (0 to start), for data of
/// any length.
std::uint32_t png_crc(std::uint32_t crc, utils::ByteView data);

/// What the picture is read for.
enum class PngMode : std::uint8_t {
  /// A map file: the picture must carry a level chunk and obey the map rules.
  map_file = 0,
  /// A picture: a level is made up when the chunk is missing, and the
  /// transparent or black colour becomes colour 0.
  picture = 1,
};

struct PngReadOptions {
  PngMode mode = PngMode::map_file;
  /// Start state of the generator that makes up a level in picture mode.
  std::uint32_t seed = 1;
  /// Pixel count above which a picture-mode picture counts as large.
  std::uint64_t large_pixels = 0;
  /// Picture mode only: test width * height against large_pixels.
  bool large_check = false;
  /// A large picture is accepted (only marked); false refuses it (code 14).
  bool allow_large = true;
  /// Picture mode: when no pixel uses the transparent colour but some pixel
  /// uses black, black becomes colour 0.
  bool prefer_black = false;
  /// width * height above this refuses the picture (code 15).
  std::uint64_t pixel_limit = 268'435'456;
};

/// A map picture as the PNG codec reads and writes it.
struct PngPicture {
  LevelInfo level;                   ///< spawn places included
  std::uint8_t from_w2lv = 0;        ///< 1 when the level came from a "w2lv" chunk
  std::uint8_t has_level_chunk = 0;  ///< 1 when the file held a level chunk
  std::uint64_t level_chunk_length = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<Rgb, 256> palette{};  ///< entries past the file's palette are black
  std::uint16_t colour_count = 0;
  /// Picture mode: the index that was exchanged with colour 0; map file mode: 0.
  std::uint8_t background = 0;
  std::vector<std::uint8_t> pixels;  ///< width * height indices, rows top to bottom
  std::vector<std::string> warnings;
  std::uint8_t large = 0;
  /// Picture mode: no pixel used the transparent colour and some used black.
  std::uint8_t black_is_background = 0;
  /// The generator state after reading.
  std::uint32_t seed = 0;
};

/// Why a picture is refused, by its number.
enum class PngErrorCode : std::uint8_t {
  not_png = 0,                 ///< short or wrong signature
  unreadable = 1,              ///< the chunk walk or decoding failed; the error's text says how
  no_level_chunk = 2,          ///< map file
  bad_level_chunk = 3,         ///< map file: longer than 42 bytes or more than 300 spawn places
  partial_alpha = 4,           ///< picture: a tRNS alpha other than 0 and 255
  alpha_without_palette = 5,   ///< picture: tRNS in a picture that is not a palette picture
  unsupported_format = 6,      ///< not 8 bits per pixel, not a palette picture, or interlaced
  too_small = 7,               ///< width under 640 or height under 32
  too_large = 8,               ///< width over 32,511 or height over 32,607
  too_large_for_island = 9,    ///< width 28,416 or more or height 30,560 or more
  side_not_multiple_of_8 = 10,
  colour_0_not_black = 11,     ///< map file
  too_many_colours = 12,       ///< map file: more than 113 palette entries
  no_background = 13,          ///< picture: no transparent and no black colour, and more than 112 entries
  large_refused = 14,          ///< picture: large, and large pictures are not allowed
  above_pixel_limit = 15,      ///< width * height above the pixel limit
};

/// What a code means, in a few words ("not a PNG", "no level chunk", ...).
std::string_view png_error_text(PngErrorCode code);

struct PngReadError {
  PngErrorCode code = PngErrorCode::not_png;
  std::string text;
  std::vector<std::string> warnings;  ///< those met up to the failure
};

/// Reads a PNG map picture held in memory. Never reads outside the bytes;
/// pictures above the pixel limit are refused before anything is inflated.
std::expected<PngPicture, PngReadError> read_png_map(utils::ByteView bytes, const PngReadOptions& options);

/// The picture's fields, its pixels left out, before its first row.
using PngRowStart = std::function<void(const PngPicture&)>;
/// One row of palette indices, its number counted from the top.
using PngRowSink = std::function<void(std::uint32_t, std::span<const std::uint8_t>)>;

/// Reads a map file's PNG picture as read_png_map does in map file mode
/// (whatever the options' mode), with the same checks and result, but keeps
/// no pixels: once the picture's checks pass, start gets the picture's
/// fields and then rows each row in turn, top to bottom, while only two rows
/// are held. A read that fails after the first row has handed out the rows
/// before the failure.
std::expected<PngPicture, PngReadError> read_png_map_rows(utils::ByteView bytes, const PngReadOptions& options,
                                                          const PngRowStart& start, const PngRowSink& rows);

/// Reads a map file's PNG picture as read_png_map_rows does, up to its
/// image data: the picture's fields, its pixels left out, as start would
/// get them; nothing is inflated. What only the rows and the chunks after
/// them show (a stream that doesn't inflate, a CRC that doesn't match) is
/// left to the read of the rows: a picture read here may still fail there.
std::expected<PngPicture, PngReadError> read_png_map_head(utils::ByteView bytes, const PngReadOptions& options);

/// The reader's size rules: too_small, too_large, too_large_for_island or
/// side_not_multiple_of_8 (codes 7 to 10); none when the size is playable.
std::optional<PngErrorCode> check_map_size(std::uint32_t width, std::uint32_t height, bool cavern);

}  // namespace pvr::assets
