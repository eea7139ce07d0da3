/// @file land_objects.h Decoration objects of a land theme: the "index.txt"
/// list and the ".inf" numbers of each object, the objects loaded as drawn
/// and mirrored, the builder's check of the list, and the generator's phase
/// that sets them into the land at seeded places.
///
/// Theme archives come from the game folder and from other players: every
/// file is found and read through the archive's bounds-checked view, and
/// every picture through the IMG reader's limits.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/maps/land_generator.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// One decoration object, as drawn or mirrored.
struct LandObject {
  std::string name;             ///< the word of "index.txt"
  std::uint64_t mirrored = 0;   ///< 0 as drawn, 1 the mirror image
  std::int32_t weight = 0;      ///< how often it is chosen, relative to the others
  bool over_land = false;       ///< pasted over the land; else only into empty land pixels
  bool into_land_mask = false;  ///< also pasted into the land mask
  bool into_solid_mask = false; ///< also pasted into the solid mask
  bool mark_taken = false;      ///< its cells become taken; else they are counted again
  std::uint8_t side = 0;        ///< anchored on and sliding to: 0 left, 1 right, 2 up, 3 down
  ImgPicture picture;           ///< 8-bit
  std::int32_t cell_width = 0;  ///< (picture width + 7) / 8
  std::int32_t cell_height = 0; ///< (picture height + 7) / 8
  /// Per cell, row by row: '0' no picture pixel, '1' some, '2' all 64.
  std::string coverage;
  /// Per cell: what the land cell under it must be: '0' empty, '2' full, '1' anything.
  std::string needs;
};

/// The most words "index.txt" lists, and the longest word.
inline constexpr std::size_t kMaxObjectWords = 32;
inline constexpr std::size_t kMaxObjectWord = 31;
/// The most pixel bytes the objects may hold, each counted twice.
inline constexpr std::uint64_t kMaxObjectPixelBytes = 33'554'432;

/// The object names of an "index.txt", up to its end word.
std::vector<std::string> parse_object_index(utils::ByteView text);

/// The six numbers of an ".inf": weight, over the land, into the land mask,
/// into the solid mask, mark taken, side; missing numbers are 0.
std::array<std::uint32_t, 6> parse_object_info(utils::ByteView text);

enum class ObjectListKind : std::uint8_t {
  no_index = 0,        ///< the archive has no "index.txt"
  no_info = 1,         ///< no ".inf" for the name
  no_picture = 2,      ///< no ".img" for the name
  unreadable = 3,      ///< a listed file's bytes lie outside the archive
  bad_picture = 4,     ///< the picture doesn't read; code = its error + 256
  not_8_bit = 5,       ///< the picture is not 8 bits per pixel
  bad_side = 6,        ///< the 6th number is above 3
  too_many_bytes = 7,  ///< the objects' pixel bytes, twice each, pass the limit
};

struct ObjectListError {
  ObjectListKind kind = ObjectListKind::no_index;
  std::string detail;  ///< empty, "index.txt" or the object's name
  std::int16_t code = 0;
  friend bool operator==(const ObjectListError&, const ObjectListError&) = default;
};

/// The theme's objects, two per listed name (the drawn one first) in list
/// order, their pictures read into the palette.
std::expected<std::vector<LandObject>, ObjectListError> load_land_objects(const DirArchive& archive,
                                                                          Palette& palette);

/// Why a list can't be placed on a cell map.
enum class ObjectCheck : std::uint8_t {
  zero_weight = 0,     ///< the weights sum to 0
  bad_weight = 1,      ///< a negative weight, or a sum above 2,147,483,647
  fills_the_map = 2,   ///< an object exactly as wide or as tall as the cell map
};

/// Passes (none) or gives why not; an empty list passes.
std::optional<ObjectCheck> check_land_objects(const std::vector<LandObject>& objects, std::int32_t cell_columns,
                                              std::int32_t cell_rows);

/// The object phase: count objects chosen by weight and set into the land
/// at seeded cells, each sliding toward its side until it fits, at most 16
/// tries each. Uses the generator's objects; nothing when there are none.
void place_objects(LandGenerator& generator, std::int32_t count);

}  // namespace pvr::assets
