/// @file land_of_map.cpp Land of a map by kind.
#include "assets/maps/land_of_map.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace pvr::assets {

namespace {

// Turns a map descriptor into land bytes. The entry function at the end picks a builder by the
// descriptor's variant and, for a map file, by its kind. Each builder gathers folder paths, seeds,
// water level and place counts into a parameter struct, then hands it with the caller's theme
// archive to the land functions. Nothing is kept between calls, and a missing theme name or
// picture comes back as a LandError before that hand-over.
constexpr std::int32_t kLibrarySpawnPlaces = 32;
constexpr std::uint16_t kLibraryCarvedPlaces = 18;
constexpr std::int32_t kFullShare = 100;

// The result converts to the error side of a std::expected with any value type, so builders return
// it directly.
std::unexpected<LandError> fail(LandErrorKind kind, std::string detail) {
  return std::unexpected(LandError{.kind = kind, .detail = std::move(detail), .code = std::nullopt});
}

std::int32_t theme_of(const MapFile& file) { return theme_index(file.level.theme_code).index; }

// The number in the text is the index looked up from the level's theme code, not the code itself.
std::unexpected<LandError> no_theme(const MapFile& file) {
  return fail(LandErrorKind::no_theme_name, fmt::format("theme {} has no name", theme_of(file)));
}

// A level's objects or bridges share as the builder takes it, 0 to 100. A
// map file from another machine may carry any number there, and the builder
// tries share x 32 / 100 placements in wrapping 32-bit arithmetic, so a share
// past 100, or a negative one whose product wraps, would run millions of
// tries (minutes of building for a menu preview). Shares of 0 to 100, the
// only ones a level is made with, build as they are.
std::int32_t placement_share(std::uint32_t percent) {
  // The cast to signed comes before the clamp, so 0xFFFFFFFF reads as -1 and gives 0; clamped
  // unsigned it would give 100. A share of 250 gives 100.
  return std::clamp(static_cast<std::int32_t>(percent), 0, kFullShare);
}

// The generated-land input of a drawn or seeded map.
LandParams generated_params(const MapFile& file, const LandOptions& options, std::string theme_path,
                            std::string_view data_folder) {
  const LevelInfo& level = file.level;
  // Capped once and used twice below: the logic version has to be asked for at the water level the
  // land is built with, not at the one stored in the file.
  const std::uint32_t water = capped_water_level(level.water_level, options);
  // A drawn map passes seed -1 and shape 0 whatever its level holds; its object seed, cavern and
  // shares still come from the level.
  const bool drawn = file.kind == static_cast<std::uint32_t>(MapFileKind::drawn);
  return {.theme_path = std::move(theme_path),
          .water_path = water_folder_path(data_folder),
          .logic_version = file.needed_logic_version_at(water),
          .water_level = static_cast<std::int32_t>(water),
          .seed = drawn ? -1 : static_cast<std::int32_t>(level.land_seed),
          .object_seed = static_cast<std::int32_t>(level.object_seed),
          .cavern = static_cast<std::int32_t>(level.cavern),
          .shape = drawn ? 0 : static_cast<std::int32_t>(level.shape),
          .objects_percent = placement_share(level.objects_percent),
          .bridges_percent = placement_share(level.bridges_percent),
          .spawn_places = options.spawn_count,
          .max_points = kMaxOutlinePoints};
}

bool starts_with_img(utils::ByteView bytes) {
  if (bytes.size() < 3) return false;
  // Goes through unsigned char because std::toupper is undefined for negative values, which a byte
  // from 0x80 up could become as a plain char.
  const auto upper = [](std::byte b) { return static_cast<char>(std::toupper(std::to_integer<unsigned char>(b))); };
  return upper(bytes[0]) == 'I' && upper(bytes[1]) == 'M' && upper(bytes[2]) == 'G';
}

}  // namespace

// Only the picture kind uses "Custom"; every other number, known or not, uses "Level". Gives
// nothing when the theme index has no name.
std::optional<std::string> theme_folder_path(std::uint32_t kind, std::int32_t theme, std::string_view data_folder) {
  const auto name = theme_name(theme);
  if (!name) return std::nullopt;
  const std::string_view middle = kind == static_cast<std::uint32_t>(MapFileKind::picture) ? "Custom" : "Level";
  return fmt::format("{}\\{}\\{}", data_folder, middle, *name);
}

std::optional<std::string> theme_archive_path(std::uint32_t kind, std::int32_t theme, std::string_view data_folder) {
  auto folder = theme_folder_path(kind, theme, data_folder);
  if (folder) *folder += "\\Level.dir";
  return folder;
}

std::string water_folder_path(std::string_view data_folder) { return fmt::format("{}\\water\\blue", data_folder); }

std::string snow_soil_path(std::string_view data_folder) { return fmt::format("{}\\custom\\snow", data_folder); }

std::string library_picture_path(std::string_view data_folder, std::string_view name) {
  return fmt::format("{}\\Image\\{}.img", data_folder, name);
}

// The match is exact, case included; any other name builds with cavern 0.
bool is_cavern_library_map(std::string_view name) { return name == "Horny" || name == "Tech" || name == "Junk"; }

// The comparison is unsigned, so a negative level counts as huge, passes the cap and becomes 0.
// With a cap of 50, 30 stays 30, 80 becomes 50 and 0xFFFFFFFF becomes 0. Without a cap even a
// negative level is returned unchanged.
std::uint32_t capped_water_level(std::uint32_t water_level, const LandOptions& options) {
  if (!options.water_cap || water_level <= *options.water_cap) return water_level;
  return static_cast<std::int32_t>(water_level) < 0 ? 0 : *options.water_cap;
}

// The caller's count wins when it is above the default, then the file's if the options allow it.
// Smaller counts are ignored, so the default is also the minimum.
std::int32_t picture_spawn_count(const LevelInfo& level, const LandOptions& options) {
  if (options.spawn_count > kDefaultSpawnCount) return options.spawn_count;
  if (options.take_file_spawn_places && level.spawn_places > kDefaultSpawnCount) return level.spawn_places;
  return kDefaultSpawnCount;
}

std::expected<utils::Bytes, LandError> build_library_land(const game::LibraryMap& map, const DirArchive& theme,
                                                          std::string_view data_folder) {
  if (!starts_with_img(map.picture)) return fail(LandErrorKind::bad_picture_data, "not an IMG picture");
  // The map's number serves as the seed, so it alone varies the seed between library maps. The
  // theme path is the snow folder whichever archive is passed in.
  const PictureLandParams params{.theme_path = snow_soil_path(data_folder),
                                 .water_path = water_folder_path(data_folder),
                                 .water_level = 0,
                                 .seed = map.number,
                                 .cavern = is_cavern_library_map(map.name) ? 1 : 0,
                                 .spawn_places = kLibrarySpawnPlaces,
                                 .carved_places = kLibraryCarvedPlaces};
  return land_from_library_picture(map.picture, params, theme);
}

std::expected<utils::Bytes, LandError> build_drawn_land(const MapFile& file, const LandOptions& options,
                                                        const DirArchive& theme, std::string_view data_folder) {
  // Decoded before the theme is looked up, so a file failing both ways reports the drawing.
  const auto drawing = decode_drawn_map(file.drawn);
  if (!drawing) return fail(LandErrorKind::bad_picture_data, "the drawn map doesn't decode");
  auto folder = theme_folder_path(file.kind, theme_of(file), data_folder);
  if (!folder) return no_theme(file);
  return build_land_on_drawing(generated_params(file, options, std::move(*folder), data_folder), theme, *drawing);
}

std::expected<utils::Bytes, LandError> build_picture_land(const MapFile& file, const LandOptions& options,
                                                          const DirArchive& theme, std::string_view data_folder) {
  if (!file.picture && file.png.empty()) return fail(LandErrorKind::no_decoded_picture, "no decoded picture");
  auto folder = theme_folder_path(file.kind, theme_of(file), data_folder);
  if (!folder) return no_theme(file);
  const LevelInfo& level = file.level;
  // The two counts may differ: spawn_places can be raised by the options, while carved_places is
  // the file's own number.
  const PictureLandParams params{
      .theme_path = std::move(*folder),
      .water_path = water_folder_path(data_folder),
      .water_level = static_cast<std::int32_t>(capped_water_level(level.water_level, options)),
      .seed = static_cast<std::int32_t>(level.land_seed),
      .cavern = static_cast<std::int32_t>(level.cavern),
      .spawn_places = picture_spawn_count(level, options),
      .carved_places = level.spawn_places};
  // A file read for its land has its picture decoded into the land.
  if (!file.png.empty()) return land_from_picture_png(file.png, params, theme);
  // The first check makes this dereference valid: with no PNG bytes, the picture must be present.
  return land_from_picture(*file.picture, params, theme);
}

std::expected<utils::Bytes, LandError> build_seeded_land(const MapFile& file, const LandOptions& options,
                                                         const DirArchive& theme, std::string_view data_folder) {
  auto folder = theme_folder_path(file.kind, theme_of(file), data_folder);
  if (!folder) return no_theme(file);
  return build_land(generated_params(file, options, std::move(*folder), data_folder), theme);
}

std::expected<utils::Bytes, LandError> land_of_map(const game::MapDescriptor& map, const LandOptions& options,
                                                   const DirArchive& theme, std::string_view data_folder) {
  if (const auto* library = std::get_if<game::LibraryMap>(&map)) return build_library_land(*library, theme, data_folder);
  // The options aren't passed on here, so a water cap or spawn count has no effect on a random
  // map.
  if (const auto* random = std::get_if<game::RandomMap>(&map))
    return build_land(random_level(*random, data_folder).params, theme);
  // Both other alternatives have returned by now; std::get would throw std::bad_variant_access on
  // anything but a MapFile.
  const auto& file = std::get<MapFile>(map);
  // The kind is a raw number from the file, so the default also takes unknown values and builds
  // them from their seed.
  switch (file.kind) {
    case static_cast<std::uint32_t>(MapFileKind::drawn): return build_drawn_land(file, options, theme, data_folder);
    case static_cast<std::uint32_t>(MapFileKind::picture): return build_picture_land(file, options, theme, data_folder);
    default: return build_seeded_land(file, options, theme, data_folder);
  }
}

}  // namespace pvr::assets
