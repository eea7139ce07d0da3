/// @file map_land.cpp Building a map's land from the game folder.
#include "game/maps/map_land.h"

#include <algorithm>
#include <variant>

#include "assets/archives/dir_archive.h"
#include "assets/maps/files/map_file.h"
#include "assets/maps/land_builder.h"

namespace pvr::game {

namespace {

using match_engine::SetupError;

// An inclusive bound on the land picture's palette: 64 colours still pass in land_facts_of, 65
// don't.
constexpr std::size_t kMaxTexturedColours = 64;

// The theme archive's path of a map; none when its theme has no name.
std::optional<std::string> theme_archive_of(const MapDescriptor& map) {
  // A file's level stores a theme code, so its index is taken out first; the random draw below
  // gives the index directly.
  if (const auto* file = std::get_if<assets::MapFile>(&map))
    return assets::theme_archive_path(file->kind, assets::theme_index(file->level.theme_code).index,
                                      assets::kDataFolder);
  // A random map counts as the seeded kind, so it opens the same archive as a seeded map file of
  // that theme. The level is drawn just for this and not kept.
  if (const auto* random = std::get_if<RandomMap>(&map))
    return assets::theme_archive_path(static_cast<std::uint32_t>(assets::MapFileKind::seeded),
                                      assets::random_level(*random, assets::kDataFolder).theme, assets::kDataFolder);
  // Only library maps are left here, and they share one archive whatever their name.
  return assets::snow_soil_path(assets::kDataFolder) + "\\Level.dir";
}

}  // namespace

std::expected<MapLand, SetupError> build_map_land(const MapDescriptor& map, const assets::LandOptions& options,
                                                  const filesystem::GameFolder& folder) {
  // The facts need no colours of the land.
  auto built = build_and_read_map_land(map, options, folder, assets::LandPictureRead::presence);
  if (!built) return std::unexpected(built.error());
  // Moved out because the rest of the result ends here; without std::move the land's bytes would
  // be copied.
  return std::move(built->map_land);
}

std::expected<ReadMapLand, SetupError> build_and_read_map_land(const MapDescriptor& map,
                                                               const assets::LandOptions& options,
                                                               const filesystem::GameFolder& folder,
                                                               assets::LandPictureRead picture) {
  // The steps go from path to archive to land to reading back, and stop at the first failure. Each
  // has its own errors, so the one returned tells how far the build came.
  const auto archive_path = theme_archive_of(map);
  if (!archive_path) return std::unexpected(kTerrainPastTable);
  const auto theme = assets::open_dir_archive(folder, *archive_path);
  if (!theme) return std::unexpected(kThemeArchiveMissing);

  auto land = assets::land_of_map(map, options, *theme, assets::kDataFolder);
  if (!land) {
    // Kind 0 is a map's own picture data that doesn't parse.
    if (land.error().kind == assets::LandErrorKind::bad_picture_data) return std::unexpected(kDrawnMapPicture);
    return std::unexpected(kLandscapeRefused);
  }
  // Empty means the map is no map file, while false means a map file whose border value isn't 0.
  // Callers must tell the two apart.
  std::optional<bool> border;
  if (const auto* file = std::get_if<assets::MapFile>(&map)) border = file->level.border == 0;

  ReadMapLand read;
  // The palette passed is the result's own, so what this read puts into it goes back together with
  // the record.
  auto record = assets::read_land(*land, read.palette, picture);
  if (!record) return std::unexpected(kLandUnreadable);
  read.land = std::move(*record);
  // The land's bytes are moved only after read_land has used them. The facts come from read.land,
  // because record has been moved from by now.
  read.map_land = MapLand{.land = std::move(*land), .facts = land_facts_of(read.land), .border = border};
  return read;
}

std::expected<LibraryMap, SetupError> read_library_map(const filesystem::GameFolder& folder, std::string_view name,
                                                       std::int32_t number) {
  // The bytes are taken as they are, without a check that they make a picture. The number isn't
  // used for the lookup, only passed on.
  auto picture = folder.read_whole(assets::library_picture_path(assets::kDataFolder, name));
  if (!picture) return std::unexpected(kLibraryPictureMissing);
  return LibraryMap{.name = std::string(name), .picture = std::move(*picture), .number = number};
}

std::expected<LandFacts, SetupError> read_land_facts(utils::ByteView land) {
  // read_land needs a palette, but the facts take nothing from this one: the colours land_facts_of
  // counts are in the record's own picture.
  assets::Palette palette(1, 255);
  const auto record = assets::read_land(land, palette);
  if (!record) return std::unexpected(kLandUnreadable);
  return land_facts_of(*record);
}

// Spawns and mask bytes are copied, so the facts stand on their own once build_map_land or
// read_land_facts drops the record.
LandFacts land_facts_of(const assets::LandRecord& record) {
  LandFacts facts{.width = record.land.width,
                  .height = record.land.height,
                  .cavern = static_cast<std::int32_t>(record.cavern),
                  .water_level = record.water_level,
                  .spawns = record.spawns,
                  .first_mask = std::nullopt,
                  .theme_folder = {}};
  if (const auto& mask = record.solid_mask) {
    // The smaller of the two keeps the copy inside the pixels held: 10 rows of stride 8 with only
    // 75 bytes give 75, not 80.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{mask->height} * mask->stride, mask->pixels.size()));
    facts.first_mask = LandMask{.width = mask->width,
                                .height = mask->height,
                                .stride = mask->stride,
                                .bytes = std::vector<std::uint8_t>(mask->pixels.begin(),
                                                                   mask->pixels.begin() + static_cast<std::ptrdiff_t>(count))};
  }
  // Either condition is enough: one carved place keeps the folder of a land with 200 colours,
  // while 65 colours and no carved places leave it empty.
  if (record.carved_places != 0 || record.land.palette.size() <= kMaxTexturedColours)
    facts.theme_folder = record.theme_path;
  return facts;
}

}  // namespace pvr::game
