/// @file land_of_map_test.cpp Land of every kind of map: what each land
/// maker is given, the water cap, picture spawn counts and library names.
#include "assets/maps/land_of_map.h"

#include <gtest/gtest.h>

#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_writer.h"
#include "assets/maps/land_file.h"
#include "support/dir_writer.h"
#include "support/drawn_map_writer.h"
#include "support/img_writer.h"
#include "support/land_theme.h"
#include "support/map_file_writer.h"

namespace pvr::assets {
namespace {

// Parses the synthetic theme once and lends it to the tests here by const reference. They give
// this same archive for island, picture and library lands alike, so the theme paths they compare
// come from the map's kind and code, not from the archive.
const DirArchive& map_theme() {
  static const DirArchive archive = [] {
    auto read = read_dir_archive(test::write_dir_archive(test::land_theme_archive_files(test::land_theme_files())));
    EXPECT_TRUE(read);
    return std::move(*read);
  }();
  return archive;
}

// Reads a built land file back so that a test can look at single fields. A refused land is
// reported with its kind and detail and comes back as an empty record, so the test runs on and its
// later checks compare against default values.
LandRecord land_record(const std::expected<utils::Bytes, LandError>& land) {
  EXPECT_TRUE(land.has_value()) << (land ? std::string() : std::to_string(static_cast<int>(land.error().kind)) + " " + land.error().detail);
  if (!land) return {};
  Palette palette(1, 255);
  auto record = read_land(*land, palette);
  EXPECT_TRUE(record.has_value());
  return record ? std::move(*record) : LandRecord{};
}

// The water level and the theme are the parts the tests vary. Code 5 is the theme whose folder is
// "Art", which is where the expected paths get their last part.
LevelInfo level_of(std::uint32_t water, std::uint32_t theme_code = 5) {
  return {.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 1, .border = 1, .objects_percent = 50,
          .bridges_percent = 50, .water_level = water, .theme_code = theme_code, .last_field = 0,
          .spawn_places = 18};
}

MapFile seeded(const LevelInfo& level) { return {.kind = 2, .level = level, .picture = std::nullopt, .drawn = {}, .png = {}}; }

// A picture map with empty sky down to row 399 and ground below it. The level is stored twice, in
// the file and in the picture, and both copies start out equal.
MapFile picture_file(std::uint16_t spawn_places) {
  PngPicture picture;
  picture.width = 1920;
  picture.height = 696;
  picture.colour_count = 3;
  picture.palette[1] = {90, 60, 30};
  picture.palette[2] = {30, 60, 90};
  picture.pixels.assign(1920 * 696, 0);
  // Stripes of 64 pixels alternate between colours 1 and 2. A row holds 30 of them, an even
  // number, so each row starts with the same colour and the stripes stand upright.
  for (std::size_t i = 1920 * 400; i < picture.pixels.size(); ++i) picture.pixels[i] = 1 + (i / 64) % 2;
  LevelInfo level = level_of(0);
  level.spawn_places = spawn_places;
  picture.level = level;
  return {.kind = 3, .level = level, .picture = picture, .drawn = {}, .png = {}};
}

// The same split as in picture_file, empty above row 400 and filled with the second colour below,
// but as the bytes of an IMG file, since library maps carry those.
utils::Bytes library_img() {
  test::ImgFixture fixture;
  fixture.colours = {{200, 10, 10}, {10, 200, 10}};
  fixture.width = 1920;
  fixture.height = 696;
  fixture.align = false;
  for (int i = 0; i < 1920 * 696; ++i)
    fixture.pixel_data.push_back(std::byte{static_cast<std::uint8_t>(i >= 1920 * 400 ? 2 : 0)});
  return test::write_img(fixture);
}

TEST(LandOfMap, PathsOfThemesWaterAndLibrary) {
  // Kind 3 takes its theme from the Custom folder, kinds 1 and 2 from Level. Code 29 has no path
  // at all. Code 28 still has a folder here, although land_of_map refuses it with no_theme_name in
  // the tests below.
  EXPECT_EQ(theme_folder_path(3, 5, kDataFolder), "Data\\Custom\\Art");
  EXPECT_EQ(theme_folder_path(2, 5, kDataFolder), "Data\\Level\\Art");
  EXPECT_EQ(theme_folder_path(1, 28, kDataFolder), "Data\\Level\\Urban");
  EXPECT_FALSE(theme_folder_path(2, 29, kDataFolder).has_value());
  EXPECT_EQ(theme_archive_path(2, 0, kDataFolder), "Data\\Level\\-Beach\\Level.dir");
  EXPECT_FALSE(theme_archive_path(3, 29, kDataFolder).has_value());
  EXPECT_EQ(water_folder_path(kDataFolder), "Data\\water\\blue");
  EXPECT_EQ(snow_soil_path(kDataFolder), "Data\\custom\\snow");
  EXPECT_EQ(library_picture_path(kDataFolder, "Tech"), "Data\\Image\\Tech.img");
  // Names are matched exactly: another case, a trailing blank or a shortened name doesn't count as
  // a cavern map.
  for (const char* name : {"Horny", "Tech", "Junk"}) EXPECT_TRUE(is_cavern_library_map(name)) << name;
  for (const char* name : {"horny", "TECH", "Junk ", "Horn", ""}) EXPECT_FALSE(is_cavern_library_map(name)) << name;
}

TEST(LandOfMap, WaterCapAndPictureSpawnCounts) {
  const LandOptions capped{.water_cap = 50, .spawn_count = 32, .take_file_spawn_places = false};
  EXPECT_EQ(capped_water_level(80, capped), 50u);
  // The field is unsigned, so -5 arrives as 4,294,967,291. Under a cap it is read as signed and
  // becomes 0; a plain unsigned comparison would give 50.
  EXPECT_EQ(capped_water_level(static_cast<std::uint32_t>(-5), capped), 0u);
  EXPECT_EQ(capped_water_level(30, capped), 30u);
  EXPECT_EQ(capped_water_level(50, capped), 50u);
  // Without a cap the level passes through untouched, even one that is negative when read as
  // signed.
  EXPECT_EQ(capped_water_level(static_cast<std::uint32_t>(-5), LandOptions{}), static_cast<std::uint32_t>(-5));

  struct Case {
    std::uint16_t file_places;
    std::uint16_t asked;
    bool take;
    std::int32_t spawns;
  };
  // When the file's places are taken, the larger of the two counts wins: 40 against 32 gives 40,
  // and 20 against 32 gives 32. Otherwise the asked count holds, whatever the file says.
  const Case cases[] = {
      {40, 32, true, 40}, {40, 20, true, 40}, {40, 32, false, 32},
      {40, 48, true, 48}, {40, 48, false, 48}, {20, 32, true, 32},
  };
  for (const Case& c : cases) {
    LevelInfo level = level_of(0);
    level.spawn_places = c.file_places;
    const LandOptions options{.water_cap = std::nullopt, .spawn_count = c.asked, .take_file_spawn_places = c.take};
    EXPECT_EQ(picture_spawn_count(level, options), c.spawns) << c.file_places << " " << c.asked << " " << c.take;
  }
}

TEST(LandOfMap, SharesPastAHundredBuildAsAHundred) {
  // A crafted file's 3,080,192 % of bridges would be 985,661 bridge tries.
  const LandOptions options{.water_cap = std::nullopt, .spawn_count = 18, .take_file_spawn_places = false};
  LevelInfo full = level_of(0);
  full.objects_percent = 100;
  full.bridges_percent = 100;
  LevelInfo crafted = full;
  // 0x2F0000 is the 3,080,192 from the comment above, far past the 100 that the share is held to.
  crafted.objects_percent = 0x2F0000;
  crafted.bridges_percent = 0x2F0000;
  const auto expected = land_of_map(seeded(full), options, map_theme(), kDataFolder);
  // Two equal refusals would compare as equal too, so the full land has to be built before it can
  // serve as the measure.
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(land_of_map(seeded(crafted), options, map_theme(), kDataFolder), expected);
  // Negative shares build as 0: -1 times 32 / 100 places nothing, and
  // -2^31 + 2^24 times 32 wraps to 536,870,912 / 100 tries.
  LevelInfo none = level_of(0);
  none.objects_percent = 0;
  none.bridges_percent = 0;
  LevelInfo negative = none;
  // Read as signed this is -2^31 + 2^24. Multiplied without the limit at 0 it would come out
  // positive and ask for 5,368,709 tries, which is why a check of the product's sign would not do.
  negative.objects_percent = 0x81000000;
  negative.bridges_percent = 0xFFFFFFFF;
  EXPECT_EQ(land_of_map(seeded(negative), options, map_theme(), kDataFolder),
            land_of_map(seeded(none), options, map_theme(), kDataFolder));
}

TEST(LandOfMap, SeededMapBuildsWithTheCappedWater) {
  const LandOptions options{.water_cap = 50, .spawn_count = 18, .take_file_spawn_places = false};
  // The file says 80 and the cap 50, and the built land has to record the capped level, not the
  // file's.
  const auto high = land_record(land_of_map(seeded(level_of(80)), options, map_theme(), kDataFolder));
  EXPECT_EQ(high.water_level, 50);
  EXPECT_EQ(high.theme_path, "Data\\Level\\Art");
  EXPECT_EQ(high.water_path, "Data\\water\\blue");
  // The capped level builds as a file with that level would.
  LandParams direct{.theme_path = "Data\\Level\\Art", .water_path = "Data\\water\\blue",
                    .logic_version = seeded(level_of(50)).needed_logic_version_at(50), .water_level = 50, .seed = 11,
                    .object_seed = 12, .cavern = 0, .shape = 1, .objects_percent = 50, .bridges_percent = 50,
                    .spawn_places = 18, .max_points = kMaxOutlinePoints};
  // The whole files are compared. The logic version in direct is worked out for a level of 50, so
  // this also shows that the version follows the capped water and not the 80 in the file.
  EXPECT_EQ(land_of_map(seeded(level_of(80)), options, map_theme(), kDataFolder), build_land(direct, map_theme()));
  // The negative level is raised to 0 before the land is made, as in
  // WaterCapAndPictureSpawnCounts.
  EXPECT_EQ(land_record(land_of_map(seeded(level_of(static_cast<std::uint32_t>(-5))), options, map_theme(), kDataFolder))
                .water_level,
            0);
  EXPECT_EQ(land_record(land_of_map(seeded(level_of(30)), options, map_theme(), kDataFolder)).water_level, 30);

  // A map_theme without a name fails before any land is made.
  const auto nameless = land_of_map(seeded(level_of(0, 0x1C)), options, map_theme(), kDataFolder);
  // Code 0x1C is 28, the one that has a folder path but no land.
  ASSERT_FALSE(nameless.has_value());
  EXPECT_EQ(nameless.error().kind, LandErrorKind::no_theme_name);
}

TEST(LandOfMap, DrawnMapBuildsOnItsDrawing) {
  std::vector<std::uint8_t> pixels(1920 * 696, 0);
  for (std::size_t i = 1920 * 400; i < pixels.size(); ++i) pixels[i] = 1;
  // The drawing is encoded and the file written and read back, so the land is built from what
  // read_map_file keeps and not from the pixels above.
  const auto bytes = test::drawn_map_file_of(level_of(0), test::encode_drawn_map(1920, 696, pixels));
  const auto file = read_map_file(bytes);
  ASSERT_TRUE(file.has_value());
  const LandOptions options{.water_cap = std::nullopt, .spawn_count = 8, .take_file_spawn_places = false};
  const auto record = land_record(land_of_map(*file, options, map_theme(), kDataFolder));
  EXPECT_EQ(record.theme_path, "Data\\Level\\Art");
  ASSERT_TRUE(record.land_mask.has_value());
  // Row 690 lies in the drawn ground, which starts at row 400, and row 10 far above it. Together
  // they show that the land follows the drawing and isn't upside down.
  EXPECT_EQ(record.land_mask->pixel(5, 690), 1);
  EXPECT_EQ(record.land_mask->pixel(5, 10), 0);

  MapFile broken = *file;
  // Ten bytes can't hold the encoded drawing. The cut is made after reading, so it is land_of_map
  // that has to notice it.
  broken.drawn.resize(10);
  const auto refused = land_of_map(broken, options, map_theme(), kDataFolder);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, LandErrorKind::bad_picture_data);
  MapFile nameless = *file;
  // The theme is the one thing changed, so the refusal can't come from the drawing.
  nameless.level.theme_code = 0x1C;
  EXPECT_EQ(land_of_map(nameless, options, map_theme(), kDataFolder).error().kind, LandErrorKind::no_theme_name);
}

TEST(LandOfMap, PictureMapTakesItsSpawnPlacesAndCustomFolder) {
  const LandOptions take{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = true};
  const auto record = land_record(land_of_map(picture_file(40), take, map_theme(), kDataFolder));
  EXPECT_EQ(record.theme_path, "Data\\Custom\\Art");
  // The file brings 40 places against the 32 asked for, and with take_file_spawn_places set the
  // larger count is carved.
  EXPECT_EQ(record.carved_places, 40u);

  MapFile without = picture_file(18);
  // This file has no PNG bytes either, so there is nothing left to take the rows from.
  without.picture.reset();
  EXPECT_EQ(land_of_map(without, take, map_theme(), kDataFolder).error().kind, LandErrorKind::no_decoded_picture);
  MapFile nameless = picture_file(18);
  nameless.level.theme_code = 0x1C;
  EXPECT_EQ(land_of_map(nameless, take, map_theme(), kDataFolder).error().kind, LandErrorKind::no_theme_name);
}

// A picture map read for its land keeps its PNG in place of its pixels and
// builds, row by row, the very land the decoded picture builds (carved
// spawn places, capped water and refusals alike); a PNG that doesn't read
// is refused as the picture's size.
TEST(LandOfMap, APictureMapReadForItsLandBuildsTheSameLandRowByRow) {
  const LandOptions take{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = true};
  const LandOptions capped{.water_cap = 20, .spawn_count = 32, .take_file_spawn_places = false};
  MapFile watery = picture_file(18);
  // The file's bytes are written from the picture's copy of the level, so the water has to be
  // raised there. A level of 45 then meets the cap of 20.
  watery.picture->level.water_level = 45;
  const struct {
    const char* what;
    MapFile file;
    LandOptions options;
  } cases[] = {
      {"carving 40 places", picture_file(40), take},
      {"water past the cap", watery, capped},
      {"too many places wanted", picture_file(300), {.water_cap = std::nullopt, .spawn_count = 302, .take_file_spawn_places = true}},
  };
  for (const auto& c : cases) {
    // The picture is encoded once and the resulting file read in two ways, so any difference
    // between the lands comes from the reading and not from the input.
    const auto halves = write_png_map(*c.file.picture);
    ASSERT_TRUE(halves.has_value()) << c.what;
    const utils::Bytes bytes = write_picture_map(c.file.picture->level, *halves);
    const auto whole = read_map_file(bytes);
    const auto lazy = read_map_file_for_land(bytes);
    ASSERT_TRUE(whole.has_value()) << c.what;
    ASSERT_TRUE(lazy.has_value()) << c.what;
    ASSERT_TRUE(lazy->picture.has_value()) << c.what;
    // The size, palette count and level are known already, but the pixels stay undecoded until the
    // land is built; the kept PNG bytes checked further down take their place.
    EXPECT_TRUE(lazy->picture->pixels.empty()) << c.what;
    EXPECT_EQ(lazy->picture->width, whole->picture->width) << c.what;
    EXPECT_EQ(lazy->picture->colour_count, whole->picture->colour_count) << c.what;
    EXPECT_EQ(lazy->level, whole->level) << c.what;
    // The logic version must not depend on the decoded pixels, or the two readings of one file
    // would ask for different versions.
    EXPECT_EQ(needed_logic_version(*lazy), needed_logic_version(*whole)) << c.what;
    EXPECT_FALSE(lazy->png.empty()) << c.what;
    const auto from_whole = land_of_map(*whole, c.options, map_theme(), kDataFolder);
    const auto from_rows = land_of_map(*lazy, c.options, map_theme(), kDataFolder);
    // Both must succeed or both must fail before either result is opened, since the branches below
    // read the value or the error of both.
    ASSERT_EQ(from_rows.has_value(), from_whole.has_value()) << c.what;
    if (from_whole) {
      EXPECT_TRUE(*from_rows == *from_whole) << c.what;
    } else {
      // The case with 302 wanted places is compared this way if it is refused: the row-by-row path
      // has to give the same kind of error as the decoded one.
      EXPECT_EQ(from_rows.error().kind, from_whole.error().kind) << c.what;
    }
  }

  const auto halves = write_png_map(*picture_file(18).picture);
  ASSERT_TRUE(halves.has_value());
  utils::Bytes bytes = write_picture_map(picture_file(18).level, *halves);
  auto cut = *read_map_file_for_land(bytes);
  // The PNG is cut after a successful read, so the fault first shows while the land takes its
  // rows.
  cut.png.resize(cut.png.size() / 2);
  EXPECT_EQ(land_of_map(cut, take, map_theme(), kDataFolder).error().kind, LandErrorKind::picture_size);
  // A map made from a seed has no picture, so the reading for its land leaves the PNG bytes empty.
  EXPECT_EQ(read_map_file_for_land(write_seeded_map(level_of(0))).value().png.size(), 0u);
}

// The rows of a picture map read for its land are decoded once, into the
// land: the read takes the picture up to its image data, so a file cut in
// its rows reads for its land, and its land is what refuses it; a file cut
// before them is refused as read_map_file refuses it.
TEST(LandOfMap, APictureMapReadForItsLandLeavesItsRowsToTheLand) {
  const LandOptions take{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = true};
  const auto halves = write_png_map(*picture_file(18).picture);
  ASSERT_TRUE(halves.has_value());
  utils::Bytes in_rows = write_picture_map(picture_file(18).level, *halves);
  // The last 30 bytes reach into the image data. The full reader decodes the rows and refuses the
  // file, while the reading for a land stops before them.
  in_rows.resize(in_rows.size() - 30);
  ASSERT_FALSE(read_map_file(in_rows).has_value());
  const auto file = read_map_file_for_land(in_rows);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->level, picture_file(18).level);
  // The level is still intact, so the error comes from the missing rows, and it is the same kind
  // as for a PNG cut after reading.
  EXPECT_EQ(land_of_map(*file, take, map_theme(), kDataFolder).error().kind, LandErrorKind::picture_size);

  utils::Bytes in_head = write_picture_map(picture_file(18).level, *halves);
  // Forty bytes end before the image data, in the part both readers go through, so both have to
  // refuse with the same code and the same PNG message.
  in_head.resize(40);
  ASSERT_FALSE(read_map_file_for_land(in_head).has_value());
  EXPECT_EQ(read_map_file_for_land(in_head).error().code, read_map_file(in_head).error().code);
  EXPECT_EQ(read_map_file_for_land(in_head).error().png->text, read_map_file(in_head).error().png->text);
}

TEST(LandOfMap, LibraryMapsByName) {
  // The name decides, not the picture or the number: "Horny" is one of the exact names
  // is_cavern_library_map accepts. The lower-case copy below differs in nothing else and builds as
  // an island.
  const game::LibraryMap tech{.name = "Horny", .picture = library_img(), .number = 4};
  const auto cavern = land_record(land_of_map(tech, LandOptions{}, map_theme(), kDataFolder));
  EXPECT_EQ(cavern.cavern, 1u);
  // A library map has no theme code, so its land records the snow folder as its theme.
  EXPECT_EQ(cavern.theme_path, "Data\\custom\\snow");
  EXPECT_EQ(cavern.carved_places, 18u);
  const game::LibraryMap lower{.name = "horny", .picture = library_img(), .number = 4};
  EXPECT_EQ(land_record(land_of_map(lower, LandOptions{}, map_theme(), kDataFolder)).cavern, 0u);

  // The "IMG" letters are checked in any case; what follows is the IMG reader's.
  game::LibraryMap small = tech;
  // Small letters get past the check of the first three bytes, so the refusal comes later and as
  // picture_size. A failed letter check would give bad_picture_data, as the next two cases do.
  small.picture[0] = std::byte{'i'};
  small.picture[1] = std::byte{'m'};
  small.picture[2] = std::byte{'g'};
  EXPECT_EQ(land_of_map(small, LandOptions{}, map_theme(), kDataFolder).error().kind, LandErrorKind::picture_size);
  // Two bytes are fewer than the three letters, so the length has to be checked before they are
  // compared.
  small.picture.resize(2);
  EXPECT_EQ(land_of_map(small, LandOptions{}, map_theme(), kDataFolder).error().kind, LandErrorKind::bad_picture_data);
  small.picture = test::text_bytes("BMP picture");
  EXPECT_EQ(land_of_map(small, LandOptions{}, map_theme(), kDataFolder).error().kind, LandErrorKind::bad_picture_data);
}

TEST(LandOfMap, RandomSeedBuildsItsDrawnLevel) {
  const game::RandomMap map{.seed = 77, .logic_version = 500};
  // A random map is its drawn level and nothing more: building the parameters from random_level
  // directly must give the same file.
  EXPECT_EQ(land_of_map(map, LandOptions{}, map_theme(), kDataFolder),
            build_land(random_level(map, kDataFolder).params, map_theme()));
}

}  // namespace
}  // namespace pvr::assets
