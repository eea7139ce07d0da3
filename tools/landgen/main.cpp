/// @file main.cpp pvr-landgen: grows a land from a seed with the seeded land
/// generator and writes it as a PNG picture to look at.
///
/// The theme's pictures come from a theme's DIR archive ("text.img",
/// "grass.img" and "bridge.img") or from a built-in synthetic theme. The
/// phases run in the land builder's order, without bridges and objects:
/// outline, texture, grass edges, land mask, solid mask, cell map, spawn
/// places (the random state set to the object seed first).
///   pvr-landgen --seed 1234 [--theme Level/Hell/Level.dir] --out land.png
/// With --build the land builder makes the whole land from the theme
/// archive, bridges and objects included, and --land-out keeps its land
/// file; --drawn decodes a drawn map (an "LTRI" block or a map file of kind
/// 1) and draws it, or builds on it with --build; --land draws a land file.
///   pvr-landgen --build --theme T.dir --seed 5 --objects 60 --bridges 40 --out land.png
///   pvr-landgen --drawn map.bin [--build --theme T.dir] --out drawing.png
///   pvr-landgen --land land.dat --out land.png
/// --save-map saves the level given by the options (or, with --land, that
/// land file's picture as a picture map) in a game folder's saved levels and
/// reads it back.
///   pvr-landgen --save-map Hills --game-folder G --seed 5 --shape 2 [--land land.dat] [--replace]
#include <cxxopts.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/maps/drawn_map.h"
#include "assets/maps/files/png_writer.h"
#include "assets/maps/land_builder.h"
#include "assets/maps/land_file.h"
#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"
#include "filesystem/file_checks.h"
#include "filesystem/game_folder.h"
#include "assets/maps/saved_map_files.h"
#include "game/maps/saved_maps.h"

namespace {

using namespace pvr::assets;

struct Theme {
  ImgPicture texture;
  ImgPicture grass;
  std::optional<ImgPicture> girder;
};

/// A colour of the palette, handed out once.
std::uint8_t colour(Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return shared_index(palette, Rgb{r, g, b});
}

/// Soil of brown speckles, a grass edge of uneven depth on top and a thin
/// darker edge below, and a grey girder.
Theme synthetic_theme(Palette& palette) {
  Theme theme;
  std::uint8_t soil[8];
  for (int i = 0; i < 8; ++i) {
    soil[i] = colour(palette, static_cast<std::uint8_t>(110 + 12 * i), static_cast<std::uint8_t>(70 + 8 * i),
                     static_cast<std::uint8_t>(40 + 4 * i));
  }
  theme.texture = blank_picture(8, 256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const unsigned h = static_cast<unsigned>(x * 73856093 ^ y * 19349663) >> 7;
      put(theme.texture, x, y, soil[((x / 16 + y / 16) + (h & 1)) & 7]);
    }
  }
  const std::uint8_t light = colour(palette, 90, 200, 60);
  const std::uint8_t dark = colour(palette, 40, 120, 30);
  const std::uint8_t edge = colour(palette, 230, 230, 120);
  const std::uint8_t steel = colour(palette, 150, 150, 160);
  theme.grass = blank_picture(8, 136, 16);
  for (int c = 0; c < 64; ++c) {
    const int depth = 6 + (c * 5) % 7;
    for (int y = 0; y < depth; ++y) put(theme.grass, c, y, y < 3 ? light : dark);
    const int under = 2 + (c * 3) % 4;
    for (int y = 16 - under; y < 16; ++y) put(theme.grass, 64 + c, y, dark);
  }
  put(theme.grass, 128, 0, edge);
  theme.girder = blank_picture(8, 64, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (y < 2 || y > 9 || (x + y) % 12 < 2) put(*theme.girder, x, y, steel);
    }
  }
  return theme;
}

std::optional<ImgPicture> theme_picture(const DirArchive& archive, const char* name, Palette& palette) {
  const auto entry = find_in_dir(archive, name);
  if (!entry) return std::nullopt;
  const auto bytes = archive.bytes_of(*entry);
  if (!bytes) throw std::runtime_error(fmt::format("{} lies outside the archive", name));
  auto read = read_img(*bytes, palette, true, img_archive_limit);
  if (!read) throw std::runtime_error(fmt::format("{} doesn't read (IMG error {})", name, static_cast<int>(read.error())));
  return std::move(read->picture);
}

Theme archive_theme(const std::string& path, Palette& palette) {
  auto bytes = pvr::filesystem::read_file_capped(path);
  if (!bytes) throw std::runtime_error(fmt::format("{} can't be read", path));
  auto archive = read_dir_archive(std::move(*bytes));
  if (!archive) throw std::runtime_error(fmt::format("{} is not a DIR archive", path));
  Theme theme;
  auto texture = theme_picture(*archive, "text.img", palette);
  if (!texture) throw std::runtime_error("the theme has no text.img");
  // The generator reads text.img as 256 x 256 bytes.
  if (texture->height * texture->stride < 65536) throw std::runtime_error("text.img is smaller than 256 x 256");
  auto grass = theme_picture(*archive, "grass.img", palette);
  if (!grass) throw std::runtime_error("the theme has no grass.img");
  theme.texture = std::move(*texture);
  theme.grass = std::move(*grass);
  theme.girder = theme_picture(*archive, "bridge.img", palette);
  return theme;
}

/// The land as an 8-bit PNG with the build's palette; index 0 is empty.
pvr::utils::Bytes land_png(const ImgPicture& land, const Palette& palette) {
  PngPicture picture;
  picture.width = land.width;
  picture.height = land.height;
  picture.palette = palette.colours;
  picture.palette[0] = Rgb{30, 40, 70};
  picture.colour_count = 256;
  picture.pixels.resize(std::size_t{land.width} * land.height);
  for (std::size_t y = 0; y < land.height; ++y) {
    const auto row = land.row(static_cast<std::uint16_t>(y));
    std::copy_n(row.begin(), land.width, picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * land.width));
  }
  auto halves = write_png_map(picture);
  if (!halves) throw std::runtime_error("the land doesn't encode as PNG");
  pvr::utils::Bytes bytes = std::move(halves->head);
  bytes.insert(bytes.end(), halves->tail.begin(), halves->tail.end());
  return bytes;
}

pvr::utils::Bytes read_input(const std::string& path) {
  auto bytes = pvr::filesystem::read_file_capped(path);
  if (!bytes) throw std::runtime_error(fmt::format("{} can't be read", path));
  return std::move(*bytes);
}

void write_output(const std::string& path, const pvr::utils::Bytes& bytes) {
  const auto written = pvr::filesystem::write_durably(path, bytes);
  if (!written) throw std::runtime_error(fmt::format("{} can't be written: {}", path, written.error().message()));
}

/// A drawn map from an "LTRI" block or a map file of kind 1 (a u32 kind and
/// the 40-byte level before the block).
DrawnPicture read_drawing(const std::string& path) {
  const pvr::utils::Bytes bytes = read_input(path);
  pvr::utils::ByteView view(bytes);
  constexpr std::size_t kMapFileHead = 4 + 40;
  if (view.size() >= 4 && view[0] != std::byte{'L'} && view.size() >= kMapFileHead) view = view.subspan(kMapFileHead);
  auto drawing = decode_drawn_map(view);
  if (!drawing) throw std::runtime_error(fmt::format("{} doesn't decode (code {})", path, static_cast<int>(drawing.error())));
  return std::move(*drawing);
}

/// A land file's picture as a PNG, with its spawn places printed.
void draw_land_file(const pvr::utils::Bytes& bytes, const std::string& out) {
  Palette palette(1, 255);
  const auto record = read_land(bytes, palette);
  if (!record) throw std::runtime_error(fmt::format("the land doesn't read (kind {})", static_cast<int>(record.error().kind)));
  fmt::print("{} x {}, {} spawn places:", record->width, record->height, record->spawns.size());
  for (const auto& p : record->spawns) fmt::print(" ({}, {})", p.x, p.y);
  fmt::print("\ntheme \"{}\", water \"{}\"\n", record->theme_path, record->water_path);
  write_output(out, land_png(record->land, palette));
}

/// Saves a generated level (or, with a land file, its picture as a picture
/// map) in the game folder's saved levels and reads it back.
void save_map_and_read_back(const cxxopts::ParseResult& args) {
  using pvr::game::MapEditor;
  const std::string folder = args["game-folder"].as<std::string>();
  const auto name = pvr::game::check_map_name(args["save-map"].as<std::string>());
  if (!name) throw std::runtime_error("the name isn't a file name");
  MapEditor editor(pvr::game::MapChoice{pvr::assets::LevelInfo{
      .land_seed = static_cast<std::uint32_t>(args["seed"].as<std::int32_t>()),
      .object_seed = static_cast<std::uint32_t>(args["object-seed"].as<std::int32_t>()),
      .cavern = static_cast<std::uint32_t>(std::clamp(args["cavern"].as<std::int32_t>(), 0, 1)),
      .shape = static_cast<std::uint32_t>(std::clamp(args["shape"].as<std::int32_t>(), 0, 3)),
      .border = 0,
      .objects_percent = static_cast<std::uint32_t>(args["objects"].as<std::int32_t>()),
      .bridges_percent = static_cast<std::uint32_t>(args["bridges"].as<std::int32_t>()),
      .water_level = static_cast<std::uint32_t>(args["water"].as<std::int32_t>()),
      .theme_code = 0,
      .last_field = 0,
      .spawn_places = 18}});
  if (args.count("land") != 0) {
    const auto picture = pvr::assets::read_land_picture(read_input(args["land"].as<std::string>()),
                                                        pvr::assets::kSavedMapPixelLimit);
    if (!picture) throw std::runtime_error(fmt::format("the land file has no picture (code {})", static_cast<int>(picture.error())));
    editor.take_picture_level(*picture);
  }
  const auto mode = args.count("replace") != 0 ? pvr::game::SaveMode::replace : pvr::game::SaveMode::keep_existing;
  if (const auto saved = pvr::game::save_map(folder, *name, editor, mode); !saved) throw std::runtime_error(saved.error());
  const std::string file = pvr::game::saved_map_file_name(*name, editor);
  const auto loaded = pvr::game::load_saved_map(folder, {}, file, editor);
  if (!loaded) throw std::runtime_error(loaded.error());
  const auto& level = loaded->editor.level();
  fmt::print("{} saved and read back: seeds {} {}, cavern {}, shape {}, water {}, theme code {:#x}", file, level.land_seed,
             level.object_seed, level.cavern, level.shape, level.water_level, level.theme_code);
  if (const auto& picture = loaded->editor.picture()) {
    fmt::print(", picture {} x {} of {} colours{}", picture->width, picture->height, picture->colour_count,
               picture->pixels == editor.picture()->pixels ? "" : " (the pixels differ)");
  }
  fmt::print("\n");
}


constexpr std::string_view kUsage =
    "usage: pvr-landgen [--seed N] [--theme T.dir] --out land.png\n"
    "       pvr-landgen --build --theme T.dir [--seed N] [--objects P] [--bridges P] [--land-out land.dat] --out land.png\n"
    "       pvr-landgen --drawn map.bin [--build --theme T.dir] --out drawing.png\n"
    "       pvr-landgen --land land.dat --out land.png\n"
    "       pvr-landgen --save-map NAME --game-folder G [--land land.dat] [--replace]\n";

/// A usage error: the usage goes with it.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-landgen", "Grows a land from a seed and writes it as a PNG picture.");
  options.add_options()("seed", "landscape seed", cxxopts::value<std::int32_t>()->default_value("0"))(
      "object-seed", "seed of the spawn places", cxxopts::value<std::int32_t>()->default_value("0"))(
      "cavern", "1 for a cavern, 0 for an island", cxxopts::value<std::int32_t>()->default_value("0"))(
      "shape", "outline shape 0..3", cxxopts::value<std::int32_t>()->default_value("0"))(
      "water", "water level in percent", cxxopts::value<std::int32_t>()->default_value("0"))(
      "logic", "logic version", cxxopts::value<std::int32_t>()->default_value("-1"))(
      "spawns", "spawn places wanted", cxxopts::value<std::int32_t>()->default_value("18"))(
      "theme", "a theme's DIR archive (a synthetic theme when not given)", cxxopts::value<std::string>())(
      "build", "build the whole land from the theme archive")(
      "objects", "objects in percent (with --build)", cxxopts::value<std::int32_t>()->default_value("0"))(
      "bridges", "bridges in percent (with --build)", cxxopts::value<std::int32_t>()->default_value("0"))(
      "land-out", "the land file to write (with --build)", cxxopts::value<std::string>())(
      "drawn", "a drawn map to decode", cxxopts::value<std::string>())(
      "land", "a land file to draw (or, with --save-map, to save as a picture map)", cxxopts::value<std::string>())(
      "save-map", "save the level (or the --land picture) as a saved map of this name and read it back",
      cxxopts::value<std::string>())(
      "game-folder", "the game folder for --save-map", cxxopts::value<std::string>()->default_value("."))(
      "replace", "let --save-map replace a saved map of the same name")(
      "out", "the PNG to write", cxxopts::value<std::string>()->default_value("land.png"))("h,help", "this text");
  try {
    const auto args = options.parse(argc, argv);
    if (args.count("help") != 0) {
      fmt::print("{}{}", kUsage, options.help());
      return 0;
    }
    if (!args.unmatched().empty()) throw UsageError(fmt::format("\"{}\" is not an option", args.unmatched().front()));
    const std::string out = args["out"].as<std::string>();
    if (args.count("save-map") != 0) {
      save_map_and_read_back(args);
      return 0;
    }
    if (args.count("land") != 0) {
      draw_land_file(read_input(args["land"].as<std::string>()), out);
      return 0;
    }
    std::optional<DrawnPicture> drawing;
    if (args.count("drawn") != 0) drawing = read_drawing(args["drawn"].as<std::string>());
    if (args.count("build") != 0) {
      if (args.count("theme") == 0) throw UsageError("--build needs --theme");
      auto archive = read_dir_archive(read_input(args["theme"].as<std::string>()));
      if (!archive) throw std::runtime_error("the theme is not a DIR archive");
      LandParams params;
      params.theme_path = "Data\\Level\\Theme";
      params.water_path = "Data\\water\\blue";
      params.logic_version = args["logic"].as<std::int32_t>();
      params.water_level = args["water"].as<std::int32_t>();
      params.seed = args["seed"].as<std::int32_t>();
      params.object_seed = args["object-seed"].as<std::int32_t>();
      params.cavern = args["cavern"].as<std::int32_t>();
      params.shape = args["shape"].as<std::int32_t>();
      params.objects_percent = args["objects"].as<std::int32_t>();
      params.bridges_percent = args["bridges"].as<std::int32_t>();
      params.spawn_places = args["spawns"].as<std::int32_t>();
      const auto land = drawing ? build_land_on_drawing(params, *archive, *drawing) : build_land(params, *archive);
      if (!land) {
        throw std::runtime_error(fmt::format("the land doesn't build: kind {} \"{}\"", static_cast<int>(land.error().kind),
                                             land.error().detail));
      }
      if (args.count("land-out") != 0) write_output(args["land-out"].as<std::string>(), *land);
      draw_land_file(*land, out);
      return 0;
    }
    Palette palette(1, 255);
    if (drawing) {
      ImgPicture picture = blank_picture(8, drawing->width, drawing->height);
      const std::uint8_t ink = colour(palette, 200, 190, 170);
      for (std::size_t y = 0; y < drawing->height; ++y) {
        for (std::size_t x = 0; x < drawing->width; ++x) {
          if (drawing->pixels[y * drawing->width + x] != 0) put(picture, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), ink);
        }
      }
      fmt::print("{} x {}, {} coded bytes\n", drawing->width, drawing->height, drawing->consumed);
      write_output(out, land_png(picture, palette));
      return 0;
    }
    const Theme theme =
        args.count("theme") != 0 ? archive_theme(args["theme"].as<std::string>(), palette) : synthetic_theme(palette);

    const std::int32_t cavern = std::clamp(args["cavern"].as<std::int32_t>(), 0, 1);
    const std::int32_t shape = std::clamp(args["shape"].as<std::int32_t>(), 0, 3);
    LandGenerator g = make_land_generator(kLandWidth, kLandHeight, cavern, args["water"].as<std::int32_t>());
    g.texture = &theme.texture;
    g.grass = &theme.grass;
    g.bridge_middle = theme.girder ? &*theme.girder : nullptr;
    seed_outline(g, args["seed"].as<std::int32_t>());
    if (!make_outline(g, shape_polygon(cavern, shape), cavern != 0, 2048)) {
      throw std::runtime_error("the outline needs more than 2048 points");
    }
    texture(g);
    grass_edges(g, args["logic"].as<std::int32_t>());
    copy_masks(g);
    g.seed = static_cast<std::uint32_t>(args["object-seed"].as<std::int32_t>());
    count_cells(g, 0, 0, kCellColumns, kCellRows);
    const auto places = find_spawn_places(g, 18, args["spawns"].as<std::int32_t>());
    if (!places) throw std::runtime_error(std::string(spawn_failure_text(places.error())));

    fmt::print("{} outline points, {} spawn places:", g.points.size(), places->size());
    for (const auto& p : *places) fmt::print(" ({}, {})", p.x, p.y);
    fmt::print("\n");
    write_output(out, land_png(g.land, palette));
  } catch (const cxxopts::exceptions::exception& e) {
    fmt::print(stderr, "pvr-landgen: {}\n{}", e.what(), kUsage);
    return 2;
  } catch (const UsageError& e) {
    fmt::print(stderr, "pvr-landgen: {}\n{}", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pvr-landgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
