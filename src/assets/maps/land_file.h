/// @file land_file.h Land files: a built map's land in the outside game's LND
/// layout (header, spawn places, the land picture, two masks, two folder names).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"
#include "utils/bytes.h"

namespace pvr::assets {

inline constexpr std::size_t kMaxLandSpawns = 301;
inline constexpr std::size_t kMaxLandName = 255;
/// The first words of a land file and of an IMG picture.
inline constexpr std::uint32_t kLandMagic = 0x1A444E4C;  // "LND\x1A"
inline constexpr std::uint32_t kImgMagic = 0x1A474D49;   // "IMG\x1A"

/// A spawn place in land pixels.
struct LandSpawn {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const LandSpawn&, const LandSpawn&) = default;
};

/// The land of a built map. Little-endian file layout: "LND\x1A", u32 file
/// length, u32 width, u32 height, u32 cavern, i32 water_level, u32
/// carved_places, u32 n, n spawn places (i32 x, i32 y), three IMG pictures
/// (land, solid mask, land mask) without alignment, then theme_path and
/// water_path, each a length byte and its bytes.
struct LandRecord {
  std::uint32_t magic = 0;  ///< as read; the writer writes "LND\x1A"
  std::uint32_t size = 0;   ///< file length as read; the writer computes it
  std::uint32_t width = 0;  ///< as read; the writer takes it from the land picture
  std::uint32_t height = 0;
  std::uint32_t cavern = 0;
  std::int32_t water_level = 0;     ///< percent of the height under water
  std::uint32_t carved_places = 0;  ///< the most spawn places the build could carve
  std::vector<LandSpawn> spawns;    ///< at most 301
  ImgPicture land;                  ///< 8-bit; shared-palette indices, 0 = no land
  std::optional<ImgPicture> solid_mask;  ///< 1-bit
  std::optional<ImgPicture> land_mask;   ///< 1-bit
  std::string theme_path;  ///< at most 255 bytes
  std::string water_path;  ///< at most 255 bytes
};

enum class LandWriteError : std::uint8_t {
  land_not_8_bit = 0,
  mask_not_1_bit = 1,     ///< a mask is missing or not 1-bit
  picture_too_short = 2,  ///< stride below the row length, or fewer than height * stride bytes
  colour_not_handed_out = 3,
  too_many_spawns = 4,
  name_too_long = 5,
  too_many_colours = 6,  ///< the land uses more than 254 colours, which no land file reads back with
};

/// The lower-case sentence of a write refusal, as "the land has more than 254
/// colours".
std::string_view land_write_error_text(LandWriteError error);

enum class LandReadKind : std::uint8_t {
  cut_short = 0,  ///< the header or a spawn place
  too_many_spawns = 1,
  bad_land = 2,
  bad_first_mask = 3,
  bad_second_mask = 4,
  name_cut_short = 5,
};

struct LandReadError {
  LandReadKind kind = LandReadKind::cut_short;
  std::optional<ImgError> img;  ///< for the picture kinds 2 to 4
  friend bool operator==(const LandReadError&, const LandReadError&) = default;
};

/// Palette index -> colour number in the file (0 for index 0 and for unused
/// indices), and the used colours in index order: colour number k is the
/// k-th of the list.
struct ColourRemap {
  std::array<std::uint8_t, 256> table{};
  std::vector<Rgb> colours;
};

/// The bytes of a land file. The palette is the one the land picture's
/// indices belong to.
std::expected<utils::Bytes, LandWriteError> write_land_file(const LandRecord& record, const Palette& palette);
/// The same bytes of a record it takes, whose pictures' pixels are let go
/// each as soon as it is in the file: the record and the file are never
/// held whole at once (a huge land's pictures and its file are each most of
/// the memory it takes). Afterwards the record is only to be dropped.
std::expected<utils::Bytes, LandWriteError> write_land_file(LandRecord&& record, const Palette& palette);

/// What read_land keeps of the land picture.
enum class LandPictureRead : std::uint8_t {
  colours = 0,   ///< as the IMG reads: 8-bit, each pixel its palette index
  /// 1-bit, each pixel set where the land is (its index not 0): an eighth
  /// of the bytes, for what asks only where the land is; the IMG's own
  /// palette, name and size kept.
  presence = 1,
};

/// Reads a land file; the land picture's colours are added to the palette
/// (which keeps them also when the read fails later).
std::expected<LandRecord, LandReadError> read_land(utils::ByteView bytes, Palette& palette,
                                                   LandPictureRead how = LandPictureRead::colours);

/// Appends one IMG without a name: with a remap an 8-bit picture with its
/// listed colours, each pixel as its colour number; without one, the rows'
/// bytes as they are and no palette. The picture must hold its rows (stride
/// at least the row length, height * stride pixel bytes).
void write_img(utils::Bytes& out, const ImgPicture& picture, const ColourRemap* remap);

/// The colours the land picture uses, numbered from 1 in index order; none
/// when it uses an index the palette has not handed out (or doesn't hold
/// its rows).
std::optional<ColourRemap> land_colour_remap(const ImgPicture& land, const Palette& palette);

/// One name with a length byte before it; empty when no byte is left.
std::expected<std::string, LandReadKind> read_land_name(utils::ByteReader& reader);

}  // namespace pvr::assets
