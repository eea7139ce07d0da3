/// @file land_builder.cpp Generated land, random levels and land from map
/// pictures, each run through the generator's phases in their fixed order.
#include "assets/maps/land_builder.h"


#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "assets/maps/land_generator.h"
#include "assets/maps/land_objects.h"
#include "assets/maps/land_of_map.h"
#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using u32 = std::uint32_t;

// The first refused count, not the largest accepted one: 301 wanted places pass and 302 don't.
constexpr i32 kMostSpawnsAsked = 302;

// Leaves code empty; write_land's refusal is the one error here that fills it, so it builds its
// LandError by hand.
LandError land_error(LandErrorKind kind, std::string detail = {}) { return LandError{kind, std::move(detail), {}}; }

/// A wanted count from 1 upward that is 302 or more is refused.
bool too_many_wanted(i32 wanted) { return wanted >= kMostSpawnsAsked; }

// A piece the spawn search needed but didn't have is reported as a theme file error under that
// piece's file name. no_room leaves the switch for the last return, which also gives an answer for
// a value outside the cases.
LandError spawn_error(SpawnFailure failure) {
  switch (failure) {
    case SpawnFailure::no_grass: return land_error(LandErrorKind::theme_file, "grass.img");
    case SpawnFailure::no_girder: return land_error(LandErrorKind::theme_file, "bridge.img");
    case SpawnFailure::no_room: break;
  }
  return land_error(LandErrorKind::no_room);
}

// The pointer looks into the optional itself, so the ThemePieces it came from must stay alive and
// unmoved for as long as the generator uses it. Null stands for an absent piece.
const ImgPicture* piece_of(const std::optional<ImgPicture>& piece) { return piece ? &*piece : nullptr; }

/// The pixel bytes of the last generated land built on this thread, for the
/// next: a land's pictures take nearly 2 MB, and memory fresh from the
/// system costs far more to touch than memory in hand. Generated lands are
/// always 1920 x 696, so what is kept stays bounded.
thread_local LandPixels spare_pixels;

/// The record of a finished generator, written with the build's palette;
/// the pictures' bytes go to keep afterwards when it is given.
std::expected<utils::Bytes, LandError> write_land(LandGenerator& g, const Palette& palette, i32 cavern,
                                                 i32 water_level, u32 carved_places, std::vector<LandSpawn> spawns,
                                                 std::string theme_path, std::string water_path,
                                                 LandPixels* keep = nullptr) {
  LandRecord record;
  record.cavern = static_cast<u32>(std::clamp(cavern, 0, 1));
  record.water_level = water_level;
  record.carved_places = carved_places;
  record.spawns = std::move(spawns);
  // From here the generator has given up its land and masks. Nothing may draw on it, count it or
  // search it after this call.
  record.land = std::move(g.land);
  record.solid_mask = std::move(g.solid_mask);
  record.land_mask = std::move(g.land_mask);
  record.theme_path = std::move(theme_path);
  record.water_path = std::move(water_path);
  // Without a keeper the pictures go as the file takes them (the cell map,
  // done with, first): a picture map's land may be a few hundred
  // megabytes, and its file as much again.
  if (keep == nullptr) std::vector<std::uint8_t>().swap(g.cells.pixels);
  // The two overloads differ in what happens to the pixels. The const one leaves them in the
  // record, where the step below can collect them for the next build; the rvalue one frees each
  // picture as soon as it is in the file, which lowers peak memory.
  auto bytes = keep != nullptr ? write_land_file(record, palette) : write_land_file(std::move(record), palette);
  // This runs before the result is looked at, so the buffers are kept even when the writer refused
  // the record. Both masks are dereferenced, so a caller that passes keep must have filled both.
  if (keep != nullptr) {
    *keep = {std::move(record.land.pixels), std::move(record.solid_mask->pixels), std::move(record.land_mask->pixels),
             std::move(g.cells.pixels)};
  }
  if (!bytes) {
    return std::unexpected(LandError{LandErrorKind::write_failed, {}, static_cast<std::uint8_t>(bytes.error())});
  }
  return std::move(*bytes);
}

// Shared by both generated builds; a null drawing means the ground comes from an outline. The
// texture, pieces and objects are read through one palette, and write_land later numbers the
// land's colours against that same palette, so it has to live through the whole build.
std::expected<utils::Bytes, LandError> build(const LandParams& params, const DirArchive& theme,
                                             const DrawnPicture* drawing) {
  if (too_many_wanted(params.spawn_places)) return std::unexpected(land_error(LandErrorKind::too_many_spawns));
  const i32 cavern = std::clamp(params.cavern, 0, 1);
  const i32 shape = std::clamp(params.shape, 0, 3);
  Palette palette(1, 255);
  // Takes over the bytes kept from the previous build on this thread. They come back through
  // write_land at the very end, so an early return below leaves nothing new for the next build.
  LandGenerator g = make_land_generator(kLandWidth, kLandHeight, cavern, params.water_level, std::move(spare_pixels));
  if (drawing != nullptr) {
    for (i32 y = 0; y < kLandHeight; ++y) {
      // Rows are copied one by one because the drawing's rows are packed at 1920 bytes while the
      // land's rows start a stride apart. The bytes go in as they are, without a palette lookup.
      std::memcpy(g.land.pixels.data() + static_cast<std::size_t>(y) * g.land.stride,
                  drawing->pixels.data() + static_cast<std::size_t>(y) * kLandWidth, kLandWidth);
    }
  }
  auto texture = load_theme_picture(theme, "text.img", palette);
  if (!texture) return std::unexpected(std::move(texture.error()));
  // The product is taken in 64 bits so that it can't wrap. With a stride of 256, 256 rows give
  // exactly 65,536 and pass, while 255 rows give 65,280 and are refused.
  if (std::uint64_t{texture->height} * texture->stride < kTextureBytes) {
    return std::unexpected(land_error(LandErrorKind::theme_file, "text.img"));
  }
  auto pieces = load_theme_pieces(theme, kGeneratedCarvedPlaces, palette);
  if (!pieces) return std::unexpected(std::move(pieces.error()));
  // The loader treats grass as optional, but a generated land can't do without it, so its absence
  // becomes an error here.
  if (!pieces->grass) return std::unexpected(land_error(LandErrorKind::theme_file, "grass.img"));
  auto objects = load_land_objects(theme, palette);
  if (!objects) return std::unexpected(land_error(LandErrorKind::theme_file, std::move(objects.error().detail)));
  // Percentages are scaled to at most 32 tries for a value of 100, rounding down: 50 gives 16, 4
  // gives 1 (128 / 100), and 3 gives 0 (96 / 100).
  const i32 bridges = (params.bridges_percent * 32) / 100;
  const i32 object_count = (params.objects_percent * 32) / 100;
  // Missing bridge pieces matter only when the scaled count isn't 0, so a theme without them still
  // builds at 3 percent. Whichever of the three is absent, the detail names "bridge.img".
  if (bridges != 0 && (!pieces->bridge_left || !pieces->bridge_middle || !pieces->bridge_right)) {
    return std::unexpected(land_error(LandErrorKind::theme_file, "bridge.img"));
  }
  if (object_count != 0 && check_land_objects(*objects, kCellColumns, kCellRows)) {
    return std::unexpected(land_error(LandErrorKind::theme_file, "index.txt"));
  }
  seed_outline(g, params.seed);
  // With a drawing the test stops at its first half: no outline is made, and max_points has no
  // effect.
  if (drawing == nullptr &&
      !make_outline(g, shape_polygon(cavern, shape), cavern != 0, params.max_points)) {
    return std::unexpected(land_error(LandErrorKind::too_many_points));
  }
  // The generator borrows the texture and pieces by pointer. They are locals of this function,
  // which outlive every phase below.
  g.texture = &*texture;
  g.grass = piece_of(pieces->grass);
  g.bridge_left = piece_of(pieces->bridge_left);
  g.bridge_middle = piece_of(pieces->bridge_middle);
  g.bridge_right = piece_of(pieces->bridge_right);
  g.objects = *objects;
  // The qualifier is needed: the local variable texture hides the function of the same name.
  assets::texture(g);
  grass_edges(g, params.logic_version);
  copy_masks(g);
  // Replaces whatever state the outline phases left, so the bridges start from object_seed however
  // many numbers were drawn before.
  g.seed = static_cast<u32>(params.object_seed);
  place_bridges(g, bridges);
  // Set again so that the objects start from the same state however many numbers the bridge tries
  // used up. It isn't set a third time before the spawn search.
  g.seed = static_cast<u32>(params.object_seed);
  place_objects(g, object_count);
  // The bridge phase counted every cell; since then the land has changed
  // only under cells that a bridge or an object took, covered or counted
  // again, so the cells marked taken or covered are all that need counting
  // again. Bridge pieces larger than the cells their bridge takes change
  // the land outside them: then every cell is counted.
  if (bridge_pieces_in_their_cells(g)) {
    count_marked_cells(g);
  } else {
    count_cells(g, 0, 0, kCellColumns, kCellRows);
  }
  auto places = find_spawn_places(g, kGeneratedCarvedPlaces, params.spawn_places);
  if (!places) return std::unexpected(spawn_error(places.error()));
  return write_land(g, palette, cavern, params.water_level, kGeneratedCarvedPlaces, std::move(*places),
                    params.theme_path, params.water_path, &spare_pixels);
}

/// The part of a picture land's build after its land picture is filled.
std::expected<utils::Bytes, LandError> finish_picture_land(LandGenerator& g, Palette& palette,
                                                           const PictureLandParams& params, const DirArchive& theme,
                                                           bool copy_land_mask) {
  auto pieces = load_theme_pieces(theme, params.carved_places, palette);
  if (!pieces) return std::unexpected(std::move(pieces.error()));
  // No bridge phase runs for a picture land, so the left and right pieces are not handed over. The
  // middle one is, as the girder for carved places; it is null when carved_places is 0, since the
  // bridge pieces aren't loaded then.
  g.grass = piece_of(pieces->grass);
  g.bridge_middle = piece_of(pieces->bridge_middle);
  if (copy_land_mask) {
    copy_masks(g);
  } else {
    // Fills the solid mask alone, so the land mask stays as make_land_generator left it.
    copy_mask(g, g.solid_mask);
  }
  g.seed = static_cast<u32>(params.seed);
  // No earlier phase has counted this land, so every cell is counted before the search. Cells are
  // 8 x 8 pixels: a 640 x 32 picture has 80 x 4 of them.
  count_cells(g, 0, 0, g.width / 8, g.height / 8);
  auto places = find_spawn_places(g, params.carved_places, params.spawn_places);
  if (!places) return std::unexpected(spawn_error(places.error()));
  return write_land(g, palette, params.cavern, params.water_level, params.carved_places, std::move(*places),
                    params.theme_path, params.water_path);
}

// Picture lands take their carving limit from the caller, so it is checked along with the wanted
// count. Generated lands use a constant and need just the first test.
bool picture_spawns_refused(const PictureLandParams& params) {
  return too_many_wanted(params.spawn_places) || params.carved_places > kMaxLandSpawns;
}

}  // namespace

std::expected<utils::Bytes, LandError> build_land(const LandParams& params, const DirArchive& theme) {
  return build(params, theme, nullptr);
}

std::expected<utils::Bytes, LandError> build_land_on_drawing(const LandParams& params, const DirArchive& theme,
                                                             const DrawnPicture& drawing) {
  // build copies 696 rows of 1920 bytes without looking at the size again, so the buffer must hold
  // exactly 1,336,320 bytes as well as claim the right width and height.
  if (drawing.width != kLandWidth || drawing.height != kLandHeight ||
      drawing.pixels.size() != static_cast<std::size_t>(kLandWidth) * kLandHeight) {
    return std::unexpected(land_error(LandErrorKind::drawing_size, "not 1920 x 696"));
  }
  return build(params, theme, &drawing);
}

RandomLevel random_level(const game::RandomMap& map, std::string_view data_folder) {
  // Each value is the seed of the next, and each has a fixed use: r1 objects and bridges, r2
  // shape, r3 object share, r4 bridge share, r5 theme. Changing the order or adding a draw would
  // give a different level for the same map seed.
  const u32 r1 = next_seed(static_cast<u32>(map.seed));
  const u32 r2 = next_seed(r1);
  const u32 r3 = next_seed(r2);
  const u32 r4 = next_seed(r3);
  const u32 r5 = next_seed(r4);
  u32 theme = 0;
  if (map.logic_version > 42 || map.logic_version == -4) {
    theme = r5 % 29;
  } else {
    theme = r5 % 28;
    // This branch draws from 28 values and leaves out theme 26: 25 stays 25, 26 becomes 27 and 27
    // becomes 28.
    if (theme > 25) theme += 1;
  }
  RandomLevel level;
  level.params.theme_path =
      theme_folder_path(static_cast<u32>(MapFileKind::seeded), static_cast<i32>(theme), data_folder).value_or("");
  level.params.water_path = water_folder_path(data_folder);
  // Fixed, whatever the map's own version is; that version affects the theme choice above and
  // nothing else here. As -1 isn't below -1, the older grass edges aren't used.
  level.params.logic_version = -1;
  level.params.water_level = 0;
  level.params.seed = map.seed;
  level.params.object_seed = static_cast<i32>(r1);
  level.params.cavern = 0;
  level.params.shape = static_cast<i32>(r2 & 3);
  // The remainder by 101 makes both 0 and 100 possible.
  level.params.objects_percent = static_cast<i32>(r3 % 101);
  level.params.bridges_percent = static_cast<i32>(r4 % 101);
  level.params.spawn_places = 32;
  level.params.max_points = kMaxOutlinePoints;
  level.theme = static_cast<i32>(theme);
  level.seed = static_cast<i32>(next_seed(r5));
  return level;
}

std::expected<utils::Bytes, LandError> land_from_picture(const PngPicture& picture, const PictureLandParams& params,
                                                         const DirArchive& theme) {
  const u32 w = picture.width;
  const u32 h = picture.height;
  // Being multiples of 8 lets the picture divide into whole cells, so the largest sizes that
  // really pass are 32,504 wide and 32,600 high. The pixel count is checked because the copy below
  // reads w bytes for each of h rows.
  if (w < 640 || h < 32 || w > 32511 || h > 32607 || w % 8 != 0 || h % 8 != 0 ||
      picture.pixels.size() != static_cast<std::size_t>(w) * h) {
    return std::unexpected(land_error(LandErrorKind::picture_size));
  }
  if (picture.colour_count >= 256) return std::unexpected(land_error(LandErrorKind::too_many_colours));
  if (picture_spawns_refused(params)) return std::unexpected(land_error(LandErrorKind::too_many_spawns));
  Palette palette(1, 255);
  // The picture's colours enter the palette before any theme piece is loaded, so they are first to
  // get indices.
  const std::array<std::uint8_t, 256> table = picture_land_indices(picture, palette);
  LandGenerator g = make_land_generator(static_cast<i32>(w), static_cast<i32>(h), 0, params.water_level);
  for (u32 y = 0; y < h; ++y) {
    const std::uint8_t* from = picture.pixels.data() + static_cast<std::size_t>(y) * w;
    std::uint8_t* to = g.land.pixels.data() + static_cast<std::size_t>(y) * g.land.stride;
    for (u32 x = 0; x < w; ++x) to[x] = table[from[x]];
  }
  return finish_picture_land(g, palette, params, theme, true);
}

std::expected<utils::Bytes, LandError> land_from_picture_png(utils::ByteView png, const PictureLandParams& params,
                                                             const DirArchive& theme) {
  // The callbacks below have no way to return an error, so the head callback leaves its refusal
  // here and the land in g, and the code after the read sorts out which happened.
  std::optional<LandError> refused;
  std::optional<LandGenerator> g;
  Palette palette(1, 255);
  std::array<std::uint8_t, 256> table{};
  const auto read = read_png_map_rows(
      png, PngReadOptions{},
      [&](const PngPicture& head) {
        // land_from_picture's checks, in its order; the pixel count is the
        // read's to hold.
        const u32 w = head.width;
        const u32 h = head.height;
        if (w < 640 || h < 32 || w > 32511 || h > 32607 || w % 8 != 0 || h % 8 != 0) {
          refused = land_error(LandErrorKind::picture_size);
        } else if (head.colour_count >= 256) {
          refused = land_error(LandErrorKind::too_many_colours);
        } else if (picture_spawns_refused(params)) {
          refused = land_error(LandErrorKind::too_many_spawns);
        } else {
          table = picture_land_indices(head, palette);
          g.emplace(make_land_generator(static_cast<i32>(w), static_cast<i32>(h), 0, params.water_level));
        }
      },
      [&](std::uint32_t y, std::span<const std::uint8_t> row) {
        // After a refused head there is no land to write to, so any rows that still arrive are
        // dropped.
        if (!g) return;
        std::uint8_t* to = g->land.pixels.data() + static_cast<std::size_t>(y) * g->land.stride;
        for (std::size_t x = 0; x < row.size(); ++x) to[x] = table[row[x]];
      });
  // Tested before the read's own result, so a refusal from the head keeps its kind even if the PNG
  // also fails to decode later.
  if (refused) return std::unexpected(*refused);
  if (!read || !g) return std::unexpected(land_error(LandErrorKind::picture_size));
  return finish_picture_land(*g, palette, params, theme, true);
}

std::array<std::uint8_t, 256> picture_land_indices(const PngPicture& picture, Palette& palette) {
  std::array<std::uint8_t, 256> table{};
  // Index 0 is skipped and stays 0, no land. The loop includes colour_count itself, which takes
  // black: with 3 colours, indices 1 and 2 take their own colours, 3 takes black, and 4 onward
  // stay 0.
  for (u32 i = 1; i <= std::min<u32>(picture.colour_count, 255); ++i) {
    const Rgb colour = i < picture.colour_count ? picture.palette[i] : Rgb{0, 0, 0};
    // When the palette has no index to give, the pixel becomes 255 rather than 0, so it still
    // counts as land.
    table[i] = palette.index_of(colour).value_or(255);
  }
  return table;
}

std::expected<utils::Bytes, LandError> land_from_library_picture(utils::ByteView img, const PictureLandParams& params,
                                                                 const DirArchive& theme) {
  if (picture_spawns_refused(params)) return std::unexpected(land_error(LandErrorKind::too_many_spawns));
  Palette palette(1, 255);
  // Reading through the palette leaves the pixels as palette indices already, which is why the
  // rows below are copied without a table as land_from_picture needs.
  auto read = read_img(img, palette, false, img_archive_limit);
  if (!read || read->picture.bits != 8) return std::unexpected(land_error(LandErrorKind::picture_size));
  const ImgPicture& picture = read->picture;
  LandGenerator g = make_land_generator(picture.width, picture.height, 0, params.water_level);
  for (std::uint16_t y = 0; y < picture.height; ++y) {
    std::memcpy(g.land.pixels.data() + static_cast<std::size_t>(y) * g.land.stride,
                picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride, picture.width);
  }
  return finish_picture_land(g, palette, params, theme, false);
}

}  // namespace pvr::assets
