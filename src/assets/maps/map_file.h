/// @file map_file.h Map files: a 32-bit kind, a 40-byte level description
/// and, by kind, a drawn bitmap or a PNG picture; and the theme numbering of
/// the level's theme code.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "assets/maps/level_info.h"
#include "assets/maps/png_reader.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// The u32 at the head of a map file.
enum class MapFileKind : std::uint32_t { drawn = 1, seeded = 2, picture = 3 };

/// A read map file.
struct MapFile {
  std::uint32_t kind = 0;
  LevelInfo level;
  /// The decoded picture of a picture map.
  std::optional<PngPicture> picture;
  /// A drawn map's bytes from offset 44 on, its "LTRI" header included.
  std::vector<std::uint8_t> drawn_map;
};

/// Why a map file doesn't read: a code, with the PNG reader's error for
/// code 7 and a sub-code for code 8.
struct MapFileError {
  /// 0 no kind (under 4 bytes); 1 under 44 bytes for a kind other than 3;
  /// 2 an unknown kind; 3 to 6 a drawn map's header (cut short, no "LTRI",
  /// wrong size values, wrong other values); 7 the PNG doesn't read; 8 a
  /// level value out of range.
  std::uint8_t code = 0;
  std::optional<PngReadError> png;
  /// Code 8: 0 theme group outside -2..1, 1 theme index 29 or more, 2 spawn
  /// places 301 or more, 3 a last field while the theme code isn't negative.
  std::uint8_t sub_code = 0;
};

/// A theme code's place in the theme table and its group.
struct ThemeIndex {
  std::int32_t index = 0;
  std::int32_t group = 0;
  friend bool operator==(const ThemeIndex&, const ThemeIndex&) = default;
};

std::expected<MapFile, MapFileError> read_map_file(utils::ByteView bytes);
/// The check of a drawn map's 28-byte header at offset 44 of the file:
/// codes 3 to 6, none when it is right.
std::optional<std::uint8_t> check_drawn_map_header(utils::ByteView file);
/// A seeded map file: the kind 2, then the level's 40 bytes.
utils::Bytes write_seeded_map(const LevelInfo& level);
/// The theme table's index of a code {number: low 16 bits, group: high 16
/// bits signed}; group 0 skips index 26, which has no plain code there.
ThemeIndex theme_index(std::uint32_t theme_code);

}  // namespace pvr::assets
