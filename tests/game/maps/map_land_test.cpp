/// @file map_land_test.cpp Land of any map from the game folder: the theme
/// folder of each kind, the failures, the border choice and the land facts.
#include "game/maps/map_land.h"

#include <gtest/gtest.h>

#include "assets/maps/files/map_file.h"
#include "assets/maps/land_builder.h"
#include "game/maps/land_pictures.h"
#include "support/map_folder.h"

namespace pvr::game {
namespace {

// Shared by every build in these tests, so a difference between two results comes from the map or
// the folder and not from the options.
const assets::LandOptions kOptions{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};

// The theme is put into a code of group 0 without a range check, which lets a test pass 29, one
// past the last theme.
assets::LevelInfo land_level_of(std::int32_t theme, std::uint32_t border = 1) {
  return {.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 1, .border = border, .objects_percent = 50,
          .bridges_percent = 50, .water_level = 0, .theme_code = assets::theme_code({.index = theme, .group = 0}),
          .last_field = 0, .spawn_places = 18};
}

// A map file of kind 2 carries only a level; the picture and both byte blocks stay empty.
assets::MapFile seeded(std::int32_t theme, std::uint32_t border = 1) {
  return {.kind = 2, .level = land_level_of(theme, border), .picture = std::nullopt, .drawn = {}, .png = {}};
}

// A 640 x 256 picture map: two colours below row 160.
assets::MapFile picture_file(std::int32_t theme) {
  assets::PngPicture picture;
  picture.width = 640;
  picture.height = 256;
  // The count includes index 0, so the two colours set below it make three.
  picture.colour_count = 3;
  picture.palette[1] = {90, 60, 30};
  picture.palette[2] = {30, 60, 90};
  picture.pixels.resize(640 * 256);
  // Pixel 102400, which is 640 * 160, is the first one filled. The width is even, so i % 2 is the
  // parity of the column, and the two colours stand as vertical stripes one pixel wide.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = i < 640 * 160 ? 0 : static_cast<std::uint8_t>(1 + i % 2);
  // The level is given both here and in the map file around it, with the same theme, so the two
  // can't disagree.
  picture.level = land_level_of(theme);
  return {.kind = 3, .level = land_level_of(theme), .picture = picture, .drawn = {}, .png = {}};
}

// Makes a message for either outcome. The error is read only when there is no value, since an
// expected that holds a value has no error to read.
std::string text_of(const std::expected<MapLand, match_engine::SetupError>& built) {
  return built ? std::string("built") : std::string(built.error().text);
}

TEST(MapLand, EachKindOpensItsOwnThemeFolder) {
  const RandomMap random{.seed = 77, .logic_version = 500};
  // The theme of a random map follows from its seed and logic version, so the folder name is
  // worked out from the same RandomMap that the case builds.
  const std::string random_theme(*assets::theme_name(assets::random_level(random, assets::kDataFolder).theme));
  struct Case {
    const char* what;
    MapDescriptor map;
    std::string folder;        // the one that builds it
    std::string wrong_folder;  // a near miss that doesn't
  };
  const Case cases[] = {
      {"seeded file", seeded(5), "Data/Level/Art", "Data/Custom/Art"},
      {"picture file", picture_file(5), "Data/Custom/Art", "Data/Level/Art"},
      {"random seed", random, "Data/Level/" + random_theme, "Data/Custom/" + random_theme},
      {"library map", LibraryMap{.name = "Tech", .picture = test::library_picture(), .number = 3},
       "Data/custom/snow", "Data/Level/Snow"},
  };
  for (const Case& c : cases) {
    // The folder holds a single theme, so a successful build proves which theme folder was opened.
    test::TempDir right;
    test::put_theme(right, c.folder);
    const auto built = build_map_land(c.map, kOptions, filesystem::GameFolder(right.path()));
    ASSERT_TRUE(built.has_value()) << c.what << ": " << text_of(built);
    EXPECT_GE(built->facts.width, 640u) << c.what;
    EXPECT_FALSE(built->facts.spawns.empty()) << c.what;

    // The same map with only the near miss in place has to fail as a missing archive: the build
    // doesn't fall back to the other folder.
    test::TempDir wrong;
    test::put_theme(wrong, c.wrong_folder);
    EXPECT_EQ(build_map_land(c.map, kOptions, filesystem::GameFolder(wrong.path())),
              std::unexpected(kThemeArchiveMissing))
        << c.what;
  }
}

TEST(MapLand, RefusalsCarryTheirKindsAndTexts) {
  test::TempDir dir;
  // With every theme in place, none of the refusals in the table can be caused by a missing
  // archive.
  test::put_every_theme(dir);
  const filesystem::GameFolder folder(dir.path());
  // A drawn map file whose drawing doesn't decode.
  assets::MapFile undecodable{.kind = 1, .level = land_level_of(5), .picture = std::nullopt,
                              .drawn = utils::make_bytes({'L', 'T', 'R', 'I', 0, 0}), .png = {}};
  assets::MapFile no_picture = picture_file(5);
  // Leaves a file that still says kind 3 but holds no picture, so the build has nothing to make
  // land from.
  no_picture.picture.reset();
  struct Case {
    const char* what;
    MapDescriptor map;
    match_engine::SetupError error;
  };
  const Case cases[] = {
      {"a theme past the table", seeded(29), kTerrainPastTable},
      {"undecodable drawing", undecodable, kDrawnMapPicture},
      {"library picture that isn't an IMG", LibraryMap{.name = "Tech", .picture = utils::make_bytes({1, 2, 3, 4}), .number = 1},
       kDrawnMapPicture},
      {"picture file without its picture", no_picture, kLandscapeRefused},
  };
  for (const Case& c : cases) {
    const auto built = build_map_land(c.map, kOptions, folder);
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error(), c.error) << c.what << ": " << built.error().text;
  }
  // The table compares errors with the same constants, so it would still pass if their kinds
  // changed. These two checks fix the numbers themselves.
  EXPECT_EQ(kDrawnMapPicture.kind, 5);
  EXPECT_EQ(kLandscapeRefused.kind, 8);

  // A theme past the table fails before any folder is looked at.
  test::TempDir empty;
  // The folder is empty, so looking for the archive first would give kThemeArchiveMissing. Getting
  // kTerrainPastTable shows that the theme is checked before.
  EXPECT_EQ(build_map_land(seeded(29), kOptions, filesystem::GameFolder(empty.path())),
            std::unexpected(kTerrainPastTable));
  // A theme archive that holds none of the theme's pictures opens but can't make land.
  test::TempDir bare;
  // The archive exists but has no entries, which is told apart from one that isn't there: the
  // error is kLandscapeRefused and not kThemeArchiveMissing.
  bare.write("Data/Level/Art/Level.dir", test::write_dir_archive({}));
  EXPECT_EQ(build_map_land(seeded(5), kOptions, filesystem::GameFolder(bare.path())),
            std::unexpected(kLandscapeRefused));
}

TEST(MapLand, MapFilesChooseTheBorderAndFactsComeFromTheLand) {
  test::TempDir dir;
  test::put_every_theme(dir);
  const filesystem::GameFolder folder(dir.path());
  struct Case {
    MapDescriptor map;
    std::optional<bool> border;
  };
  // The stored number is turned round: 0 gives true, and both 1 and 7 give false. Random and
  // library maps carry no such number, so their border is left unset and not set to false.
  const Case cases[] = {
      {seeded(5, 0), true},
      {seeded(5, 1), false},
      {seeded(5, 7), false},
      {RandomMap{.seed = 5, .logic_version = 500}, std::nullopt},
      {LibraryMap{.name = "Tech", .picture = test::library_picture(), .number = 2}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto built = build_map_land(c.map, kOptions, folder);
    ASSERT_TRUE(built.has_value()) << text_of(built);
    EXPECT_EQ(built->border, c.border) << c.map.index();
    // The facts returned beside the land have to be the ones that its bytes give when read afresh,
    // so callers may use either.
    EXPECT_EQ(read_land_facts(built->land), built->facts);

    assets::Palette palette(1, 255);
    // Reads the whole land a second time through the asset reader, so the facts are also compared
    // with a record that read_land_facts didn't make.
    const auto record = assets::read_land(built->land, palette);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(built->facts.spawns, record->spawns);
    EXPECT_EQ(built->facts.water_level, record->water_level);
    ASSERT_TRUE(built->facts.first_mask.has_value());
    // The mask is copied with its row padding: its size is height times stride, not the width in
    // bits divided by eight.
    EXPECT_EQ(built->facts.first_mask->bytes.size(), record->solid_mask->height * record->solid_mask->stride);
  }
  const auto art = build_map_land(seeded(5), kOptions, folder);
  ASSERT_TRUE(art.has_value());
  // The theme folder is stored with backslashes, whatever separators the folder on disk was
  // written with.
  EXPECT_EQ(art->facts.theme_folder, "Data\\Level\\Art");
}

TEST(MapLand, FactsKeepTheThemeFolderOnlyForTexturedOrFewColouredLand) {
  struct Case {
    std::uint32_t textured;  // the header's third value after the height
    int colours;
    bool kept;
  };
  // The folder is kept when the third value isn't 0 or when the land has at most 64 colours. 64
  // and 65 colours with a value of 0 are the two sides of that limit, and 65 colours with a value
  // of 1 show that either condition is enough.
  const Case cases[] = {{0, 64, true}, {0, 65, false}, {1, 65, true}, {18, 200, true}, {0, 1, true}};
  for (const Case& c : cases) {
    assets::Palette palette(1, 255);
    // The colours differ in their first channel, so each call adds a new entry. The largest count,
    // 200, still fits in that byte.
    for (int i = 1; i <= c.colours; ++i) palette.index_of({static_cast<std::uint8_t>(i), 7, 9});
    assets::LandRecord land;
    land.cavern = 1;
    land.water_level = -3;
    land.carved_places = c.textured;
    land.spawns = {{1, 2}, {-3, 4}};
    // The indexes run from 1 to the colour count in reading order. The land has 100 * 8 = 800
    // pixels, enough for all 200 colours of the largest case to occur.
    land.land = test::land_picture(8, 100, 8, [&](int x, int y) -> std::uint8_t { return 1 + (y * 100 + x) % c.colours; });
    land.solid_mask = test::land_picture(1, 100, 8, [](int x, int) -> std::uint8_t { return x % 3 == 0; });
    land.land_mask = land.solid_mask;
    land.theme_path = "Data\\Level\\Hell";
    const auto bytes = assets::write_land_file(land, palette);
    ASSERT_TRUE(bytes.has_value());
    const auto facts = read_land_facts(*bytes);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->theme_folder, c.kept ? "Data\\Level\\Hell" : "") << c.textured << " " << c.colours;
    EXPECT_EQ(facts->width, 100u);
    EXPECT_EQ(facts->height, 8u);
    EXPECT_EQ(facts->cavern, 1);
    EXPECT_EQ(facts->water_level, -3);
    EXPECT_EQ(facts->spawns, land.spawns);
    ASSERT_TRUE(facts->first_mask.has_value());
    // A row of 100 one-bit pixels needs 13 bytes and is padded to 16. The eight rows therefore
    // take 128 bytes, which is all the mask may hold.
    EXPECT_EQ(facts->first_mask->stride, 16u);
    EXPECT_EQ(facts->first_mask->bytes,
              std::vector<std::uint8_t>(land.solid_mask->pixels.begin(), land.solid_mask->pixels.begin() + 8 * 16));
  }
  // The four signature bytes with nothing after them are an error of their own kind, not land with
  // empty facts.
  EXPECT_EQ(read_land_facts(utils::make_bytes({'L', 'N', 'D', 0x1A})), std::unexpected(kLandUnreadable));
}

TEST(MapLand, LibraryMapsReadTheirPictureWhole) {
  test::TempDir dir;
  const utils::Bytes picture = test::library_picture();
  dir.write("data/image/Tech.IMG", picture);
  const filesystem::GameFolder folder(dir.path());
  // The number is only carried along: -4 comes back unchanged and has no part in finding the
  // picture.
  const auto found = read_library_map(folder, "Tech", -4);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (LibraryMap{.name = "Tech", .picture = picture, .number = -4}));
  // Neither a name without a picture nor one that steps out of the picture folder gives a map.
  EXPECT_FALSE(read_library_map(folder, "Mars", 1).has_value());
  EXPECT_FALSE(read_library_map(folder, "..\\Tech", 1).has_value());
}

}  // namespace
}  // namespace pvr::game
