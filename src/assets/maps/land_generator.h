/// @file land_generator.h The seeded land generator: the pictures of one land
/// build and its phases (outline, texture, grass edges, masks, cell map and
/// spawn places), each bit for bit as the outside game makes its land.
///
/// All arithmetic is on wrapping 32-bit words with 16.16 fixed point for
/// positions. A generator belongs to one build on one thread; it keeps
/// references to the theme's pictures, which must outlive the phases.
/// Nothing fails but what is stated: pixel writes outside a picture are
/// dropped and reads outside give 0.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "assets/pictures/img.h"
#include "assets/maps/land_file.h"
#include "assets/maps/line_walks.h"

namespace pvr::assets {

/// A decoration object of the theme; the object phase defines it.
struct LandObject;

/// The land's width and height in pixels, and its cell map's size.
inline constexpr std::int32_t kLandWidth = 1920;
inline constexpr std::int32_t kLandHeight = 696;
inline constexpr std::int32_t kCellColumns = kLandWidth / 8;
inline constexpr std::int32_t kCellRows = kLandHeight / 8;

/// Values of the cell map: one byte per 8 x 8 block of the land.
inline constexpr std::uint8_t kCellEmpty = 0;
inline constexpr std::uint8_t kCellPartly = 1;
inline constexpr std::uint8_t kCellFull = 2;
inline constexpr std::uint8_t kCellTaken = 3;
/// Set on a cell that a decoration object covers (the cell reads as negative
/// when taken as a signed byte).
inline constexpr std::uint8_t kCellCovered = 0x80;

/// One land build's state. A fresh generator has every field zero and empty.
struct LandGenerator {
  std::int32_t cavern = 0;       ///< 0 or 1; its low byte starts the parity fill of every column
  std::int32_t water_level = 0;  ///< percent of the height under water, from the bottom
  std::vector<LandPoint> points;  ///< outline points in generation order
  std::uint32_t seed = 0;        ///< the random state
  std::int32_t width = 0;        ///< 1920
  std::int32_t height = 0;       ///< 696
  ImgPicture land;        ///< 8-bit; 0 is empty
  ImgPicture solid_mask;  ///< 1-bit; set where there is something to stand on
  ImgPicture land_mask;   ///< 1-bit; the land as generated, without bridges and girders
  ImgPicture cells;       ///< 8-bit, width / 8 by height / 8; see the kCell values
  const ImgPicture* texture = nullptr;  ///< "text.img"
  const ImgPicture* grass = nullptr;    ///< "grass.img"
  const ImgPicture* bridge_left = nullptr;    ///< "bridge-l.img", may be absent
  const ImgPicture* bridge_middle = nullptr;  ///< "bridge.img", may be absent; the girder of carved places
  const ImgPicture* bridge_right = nullptr;   ///< "bridge-r.img", may be absent
  std::span<const LandObject> objects;
  std::int32_t roughness_short = 0;  ///< 16.16 displacement amplitude of short segments
  std::int32_t roughness_long = 0;   ///< 16.16 displacement amplitude of full-width segments
  std::int32_t push_x = 0;           ///< 16.16 displacement multiplier across x
  std::int32_t push_y = 0;           ///< 16.16 displacement multiplier across y
};

/// A generator for a land of the given size with its four pictures blank:
/// the land 8-bit, the two masks 1-bit, the cell map 8-bit of width / 8 by
/// height / 8. cavern and water_level are stored as given.
LandGenerator make_land_generator(std::int32_t width, std::int32_t height, std::int32_t cavern,
                                  std::int32_t water_level);

/// The pixel bytes of a generator's four pictures, as a finished build
/// hands them on.
struct LandPixels {
  std::vector<std::uint8_t> land;
  std::vector<std::uint8_t> solid_mask;
  std::vector<std::uint8_t> land_mask;
  std::vector<std::uint8_t> cells;
};

/// The same generator, its pictures made in the room of the given bytes.
LandGenerator make_land_generator(std::int32_t width, std::int32_t height, std::int32_t cavern,
                                  std::int32_t water_level, LandPixels room);

/// One draw: seed = seed x 1,664,525 + 1,013,904,223 (mod 2^32); the new seed.
std::uint32_t next_random(LandGenerator& generator);
/// The low 16 bits of one draw.
std::uint32_t short_random(LandGenerator& generator);

/// Starts the outline's randomness from a landscape seed: the random state
/// becomes the seed, the two roughness amplitudes come from its remainders
/// by 101, and two draws give push_x and push_y.
void seed_outline(LandGenerator& generator, std::int32_t seed);

/// The fixed polygon of an island (cavern 0) or cavern (cavern 1) of shape
/// 0..3, in 16.16 points. Values outside those ranges are clamped.
std::span<const LandPoint> shape_polygon(std::int32_t cavern, std::int32_t shape);

/// Grows the outline from the polygon by seeded subdivision, closed around a
/// cavern or open for an island, then clears the land, draws the outline's
/// B-spline and fills it column by column. False, with the land left as
/// the subdivision leaves it, when the outline needs more than max_points
/// points.
bool make_outline(LandGenerator& generator, std::span<const LandPoint> polygon, bool closed,
                  std::uint64_t max_points);

/// Paints every non-zero land pixel with the texture's byte (row mod 256) x
/// 256 + (column within its block of 256 columns), the texture's bytes taken
/// as 256 x 256 whatever its stride; a last, shorter block is cut to a
/// multiple of 8 columns. Bytes past the picture's pixel bytes (and a
/// missing texture) read as 0.
void texture(LandGenerator& generator);

/// Puts the grass picture's top edge (columns 0..63) on the top of every run
/// of land in a column and its bottom edge (64..127) under it, erasing the
/// land that the edges leave clear. From logic version -1 on, the top edge
/// starts at its first grass row and the bottom edge ends at the picture's
/// last row; older versions take the rows as they stand, the bottom edge's
/// one higher. Nothing without a grass picture.
void grass_edges(LandGenerator& generator, std::int32_t logic_version);

/// mask(x, y) = land(x, y) is not 0 for every row and the columns
/// 0 .. (width / 8) x 8 - 1.
void copy_mask(LandGenerator& generator, ImgPicture& mask);
/// copy_mask of the land mask, then of the solid mask, the land read once.
void copy_masks(LandGenerator& generator);

/// Counts the cells of rows r0 .. r1 - 1 and columns c0 .. c1 - 1 again from
/// the land: empty, partly or full.
void count_cells(LandGenerator& generator, std::int32_t r0, std::int32_t c0, std::int32_t c1, std::int32_t r1);
/// Counts again the cells that read as neither empty, partly nor full
/// (taken, or covered): the same as counting every cell where the others
/// hold their land's count already.
void count_marked_cells(LandGenerator& generator);

/// Why the spawn places could not be found.
enum class SpawnFailure : std::uint8_t {
  no_room = 0,    ///< the land is 80 wide, or a probe reads outside the solid mask
  no_grass = 1,   ///< a hole is to be carved without a grass picture
  no_girder = 2,  ///< a hole is to be carved without a bridge_middle picture
};

std::string_view spawn_failure_text(SpawnFailure failure);

/// Finds up to wanted places on the land's surface, then carves holes into
/// the land until there are carved_limit places when the surface gives too
/// few; the places come sorted by x. Marks the cells the places take.
std::expected<std::vector<LandSpawn>, SpawnFailure> find_spawn_places(LandGenerator& generator,
                                                                      std::int32_t carved_limit,
                                                                      std::int32_t wanted);

/// The places' order: n passes over neighbours, each pair swapped when the
/// second's x is not above the first's (so equal x swap on every pass).
void sort_spawn_places(std::vector<LandSpawn>& places);

}  // namespace pvr::assets
