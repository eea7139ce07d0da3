/// @file map_file.h Map files (a u32 kind, the 40-byte level, then a drawn
/// map or a PNG picture), the numbering of themes inside a level, the level
/// a host rolls for a random map and the hole tables a seed is advanced by.
///
/// Map files arrive from other players: every size and offset is checked
/// before it is used, and the readers never throw.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/png_reader.h"
#include "assets/maps/files/png_writer.h"
#include "filesystem/game_folder.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// The u32 at the head of a map file.
enum class MapFileKind : std::uint32_t { drawn = 1, seeded = 2, picture = 3 };

/// Bytes of the kind and the level at the head of a drawn or seeded map file.
inline constexpr std::size_t kMapFileHeadSize = 44;
/// Bytes up to the end of a drawn map's header.
inline constexpr std::size_t kDrawnMapHeaderEnd = 72;
/// Number of themes; theme indexes run 0..28.
inline constexpr std::int32_t kThemeCount = 29;
/// Spawn places a map file may hold at most.
inline constexpr std::uint16_t kMaxFileSpawnPlaces = 300;

/// Why a map file doesn't read, by its number.
enum class MapFileErrorCode : std::uint8_t {
  no_kind = 0,             ///< fewer than 4 bytes
  no_level = 1,            ///< kind other than 3 and fewer than 44 bytes
  unknown_kind = 2,        ///< a kind other than 1, 2 and 3
  drawn_header_short = 3,  ///< kind 1: the file ends inside the drawn map's header
  drawn_no_magic = 4,      ///< kind 1: no "LTRI" at offset 44
  drawn_bad_size = 5,      ///< kind 1: the format, planes, width or height is wrong
  drawn_bad_fields = 6,    ///< kind 1: the pair at 58/60 differs, or a fixed field is wrong
  png_unreadable = 7,      ///< kind 3: the PNG doesn't read
  level_out_of_range = 8,  ///< a level value out of range (see LevelRangeError)
};

/// Which level value is out of range (code 8).
enum class LevelRangeError : std::uint8_t {
  theme_group = 0,   ///< group outside -2..1
  theme_index = 1,   ///< theme index 29 or more
  spawn_places = 2,  ///< 301 or more
  last_field = 3,    ///< not 0 while the theme code is not negative
};

struct MapFileError {
  MapFileErrorCode code = MapFileErrorCode::no_kind;
  std::optional<PngReadError> png;   ///< code 7
  std::uint8_t sub_code = 0;         ///< code 8: a LevelRangeError
};

/// What a code means, in a few words.
std::string_view map_file_error_text(MapFileErrorCode code);

/// A parsed map file.
struct MapFile {
  std::uint32_t kind = 0;
  LevelInfo level;
  std::optional<PngPicture> picture;  ///< kind 3
  utils::Bytes drawn;                 ///< kind 1: everything from offset 44 on; empty otherwise
  /// Kind 3 read for its land (read_map_file_for_land): the PNG the
  /// picture's pixels are decoded from when the land is built, the picture
  /// holding none of them; empty otherwise.
  utils::Bytes png;

  /// The logic version a copy of this file's kind and level, without its
  /// picture and with this water level, needs.
  std::int32_t needed_logic_version_at(std::uint32_t water_level) const;
};

std::expected<MapFile, MapFileError> read_map_file(utils::ByteView bytes);
/// A map file read for building its land: as read_map_file reads it, but a
/// picture map keeps its PNG in png in place of its decoded pixels, so that
/// the land maker decodes them once, row by row, into the land, never
/// holding the picture and the land at once. Its picture is read up to its
/// image data (read_png_map_head): what only the rows show (a stream that
/// doesn't inflate, a file cut short in them) refuses the land instead.
std::expected<MapFile, MapFileError> read_map_file_for_land(utils::ByteView bytes);
/// A picture map file (kind 3) read as read_map_file reads it, with its
/// picture's rows handed to rows one at a time in place of kept
/// (read_png_map_rows): the file's picture holds no pixels. start and rows
/// are called only when the file's level is in range; a file of another
/// kind is unknown_kind.
std::expected<MapFile, MapFileError> read_picture_map_rows(utils::ByteView bytes, const PngRowStart& start,
                                                           const PngRowSink& rows);
/// Code 3 to 6 when the drawn map's header at offset 44 is wrong; none when valid.
std::optional<MapFileErrorCode> check_drawn_map_header(utils::ByteView file);

/// u32 2, then the 40 level bytes.
utils::Bytes write_seeded_map(const LevelInfo& level);
/// u32 3, then the PNG with the level chunk between its halves.
utils::Bytes write_picture_map(const LevelInfo& level, const PngHalves& halves);
/// The PNG after the u32 of a kind-3 file; none for any other file.
std::optional<utils::ByteView> picture_map_png(utils::ByteView file);

/// A theme by its index 0..28 in the theme table and its group.
struct ThemeIndex {
  std::int32_t index = 0;
  std::int32_t group = 0;
  friend bool operator==(const ThemeIndex&, const ThemeIndex&) = default;
};

/// The index and group a level's theme code stands for.
ThemeIndex theme_index(std::uint32_t code);
/// The theme code a level stores for an index and group.
std::uint32_t theme_code(ThemeIndex theme);
/// The theme of an old level file's code by the file's time (100-ns ticks
/// since 1601-01-01 UTC; the largest value when the time is unknown).
ThemeIndex dated_theme_index(std::uint32_t code, std::uint64_t file_time);
/// The theme's folder name; none for an index outside the table.
std::optional<std::string_view> theme_name(std::int32_t index);

/// The smallest logic version that plays the map file.
std::int32_t needed_logic_version(const MapFile& file);

/// A rolled random level and the seed to use after it.
struct RolledLevel {
  LevelInfo level;
  std::uint32_t next = 0;
};

/// The level a hosting player rolls for a random map.
RolledLevel roll_level(std::uint32_t seed, bool christmas);
/// True on the 25th of December.
bool is_christmas(int month, int day);

/// "data\ImgHoles\{name}.bin".
std::string img_holes_path(std::string_view name);

/// A seed advanced through a hole table, with the place drawn (none when the
/// table draws nothing).
struct HoleDraw {
  std::uint32_t seed = 0;
  std::optional<std::uint16_t> place;
};

/// Advances the seed by a hole table's bytes; a short table or one without
/// any candidate leaves the seed as it is.
HoleDraw advance_seed_by_holes(utils::ByteView table, std::uint32_t seed);
/// advance_seed_by_holes of the game folder's table of that name; a table
/// that isn't there draws nothing.
HoleDraw read_img_holes(const filesystem::GameFolder& folder, std::string_view name, std::uint32_t seed);

/// The place a library map's land always starts its search for worm places
/// from: the place of its hole table that gives the most (the first of
/// them), or place 0 when a table is short or has no candidate.
std::uint16_t library_land_place(utils::ByteView table);
/// A number for a library map, to build its land from and seed its round.
/// A library map's land differs by its number only in where its search for
/// worm places on the surface starts (the place a hole draw gives) and, when
/// the surface gives fewer than 18, in the holes carved for the rest (which
/// a table's candidates never need): every number of library_land_place
/// gives the map its one land, with the same worm places, round after round.
/// The random bits choose among those numbers, as a hole draw does.
std::uint32_t library_map_number(utils::ByteView table, std::uint32_t random);
/// library_map_number of the game folder's hole table of that name.
std::uint32_t read_library_map_number(const filesystem::GameFolder& folder, std::string_view name,
                                      std::uint32_t random);

}  // namespace pvr::assets
