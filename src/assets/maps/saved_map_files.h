/// @file saved_map_files.h The map formats only the saved levels folder holds
/// (level files and 1920 x 696 custom maps) and the pictures the map editor
/// takes out of saved land files and IMG pictures.
///
/// Every reader works on the bytes it is given, checks each size and offset
/// before it is used, and never throws.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

#include "assets/maps/files/level_info.h"
#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// Why a saved land file or IMG picture gives no picture, by its number.
enum class EditorPictureError : std::uint8_t {
  bad_magic = 0,             ///< neither "LND\x1A" nor "LND\x1B", or not "IMG\x1A"
  not_8_bits = 1,            ///< IMG: not 8 bits per pixel
  size_mismatch = 2,         ///< land file: the picture's size differs from the header's
  no_picture = 3,            ///< land file: no picture where it must begin
  pixels_short = 4,          ///< "LND\x1A": fewer pixel bytes than width * height
  bad_packing = 5,           ///< packed pixels do not unpack
  cut_short = 6,             ///< a header word, the format word, the palette or the size missing
  no_palette = 7,            ///< format bit 0x8000 clear
  too_many_colours = 8,      ///< a palette count of 256 or more
  empty = 9,                 ///< width or height 0
  above_limit = 10,          ///< width * height above the caller's limit
  unaligned_width = 11,      ///< IMG: unpacked pixels whose width is not a multiple of 4
  colour_not_kept = 12,      ///< IMG: a packed pixel above the colours kept
  not_packed = 13,           ///< "LND\x1B": the picture is not packed
};

/// The pixel limit the saved maps' loader gives the readers.
inline constexpr std::uint64_t kSavedMapPixelLimit = 268'435'456;

/// Width and height of a custom (".cus") map.
inline constexpr std::uint32_t kCusWidth = 1920;
inline constexpr std::uint32_t kCusHeight = 696;
/// Colours a custom map holds, and the bytes up to the end of its pixels.
inline constexpr std::size_t kCusColours = 64;
inline constexpr std::size_t kCusSize = kLevelInfoSize + kCusColours * 4 + std::size_t{kCusWidth} * kCusHeight;

/// A picture's palette: colour 0 black, then the file's colours.
struct ImgPalette {
  std::array<Rgb, 256> colours{};
  std::uint16_t colour_count = 1;  ///< the file's count + 1
};

/// A palette part (u16 count, then count colours R, G, B) at the reader's
/// position: colours 1..min(count, cap) take the first colours, the reader
/// moves past all of them. Errors cut_short and too_many_colours.
std::expected<ImgPalette, EditorPictureError> read_img_palette(utils::ByteReader& reader, std::uint16_t cap);

/// The land picture of a land file of either magic, with the file's own palette.
std::expected<PalettedPicture, EditorPictureError> read_land_picture(utils::ByteView bytes, std::uint64_t limit);
/// An 8-bit IMG picture with the file's own palette (at most 64 colours
/// kept). A picture of more pixels than the file's bytes can unpack to
/// (kLzMostBytesPerPackedByte a byte) is above the limit too.
std::expected<PalettedPicture, EditorPictureError> read_img_picture(utils::ByteView bytes, std::uint64_t limit);

/// Unpacks the run code of "LND\x1B" pictures to exactly size bytes; error
/// bad_packing otherwise.
std::expected<std::vector<std::uint8_t>, EditorPictureError> unpack_runs(utils::ByteView bytes, std::uint64_t size);

/// The level of a ".LEV" file (its first 40 bytes, spawn places 18); none
/// when it is shorter.
std::optional<LevelInfo> read_lev_file(utils::ByteView bytes);

/// A custom map's level (spawn places 0) and picture.
struct CusMap {
  LevelInfo level;
  PalettedPicture picture;
};
/// Why a custom map doesn't read: 0 shorter than its level, 1 shorter than
/// its pixels.
enum class CusError : std::uint8_t { no_level = 0, cut_short = 1 };
std::expected<CusMap, CusError> read_cus_map(utils::ByteView bytes);

}  // namespace pvr::assets
