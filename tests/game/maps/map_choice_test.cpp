/// @file map_choice_test.cpp Map choices: their descriptors and levels, the
/// map build of the menus with its failures, builds side by side, and the
/// order of the library's names.
#include "game/maps/map_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/maps/files/map_file.h"
#include "assets/maps/land_builder.h"
#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_land.h"
#include "game/maps/map_preview.h"
#include "support/map_folder.h"
#include "support/standin_folder.h"
#include "utils/background.h"

namespace pvr::game {
namespace {

// The tests that share this folder all get the same one, filled on the first call. The statics
// initialise in order, so dir exists before the comma expression runs put_every_theme on it and
// yields true. Later calls skip the filling, so a test that changed the folder would change it for
// the others.
const test::TempDir& game_folder() {
  static const test::TempDir dir;
  static const bool filled = (test::put_every_theme(dir), true);
  (void)filled;
  return dir;
}

// Only the theme varies, so two levels of one theme compare equal. The index isn't checked here,
// which lets the tests ask for level_of(29), the first index past the table.
assets::LevelInfo level_of(std::int32_t theme) {
  return {.land_seed = 21, .object_seed = 22, .cavern = 0, .shape = 2, .border = 1, .objects_percent = 40,
          .bridges_percent = 60, .water_level = 20, .theme_code = assets::theme_code({.index = theme, .group = 0}),
          .last_field = 0, .spawn_places = 18};
}

// The same level as level_of gives, in map file form: reading the bytes back must yield
// level_of(theme).
utils::Bytes seeded_file(std::int32_t theme) { return assets::write_seeded_map(level_of(theme)); }

// The seed passes through unchanged, zero and negative ones included.
TEST(MapChoice, RandomChoicesDrawAsLogicVersion500) {
  EXPECT_EQ(random_map_choice(0), MapChoice(RandomMap{.seed = 0, .logic_version = 500}));
  EXPECT_EQ(random_map_choice(-9), MapChoice(RandomMap{.seed = -9, .logic_version = 500}));
}

// Index 28 is the last with a name. From 29 on the result is an empty string instead of a read
// past the table.
TEST(MapChoice, ThemeNamesStopAtTheTable) {
  EXPECT_EQ(theme_name_or_empty(0), "-Beach");
  EXPECT_EQ(theme_name_or_empty(5), "Art");
  EXPECT_EQ(theme_name_or_empty(28), "Urban");
  EXPECT_EQ(theme_name_or_empty(29), "");
  EXPECT_EQ(theme_name_or_empty(1000), "");
}

TEST(MapChoice, DescriptorsAndThemeNamesByAlternative) {
  const RandomMap random{.seed = 123, .logic_version = 500};
  // Drawing twice from the same RandomMap must give the same level, so this draw tells which theme
  // name the descriptor has to carry.
  const auto draw = assets::random_level(random, assets::kDataFolder);
  const auto of_random = map_descriptor_of(random);
  ASSERT_TRUE(of_random.has_value());
  EXPECT_EQ(std::get<RandomMap>(of_random->map), random);
  EXPECT_EQ(of_random->theme_name, *assets::theme_name(draw.theme));

  // A bare level becomes a map file of kind 2 that holds the level alone, with neither a picture
  // nor anything drawn.
  const auto of_level = map_descriptor_of(level_of(5));
  ASSERT_TRUE(of_level.has_value());
  const auto& generated = std::get<assets::MapFile>(of_level->map);
  EXPECT_EQ(generated.kind, 2u);
  EXPECT_EQ(generated.level, level_of(5));
  EXPECT_FALSE(generated.picture.has_value());
  EXPECT_TRUE(generated.drawn.empty());
  EXPECT_EQ(of_level->theme_name, "Art");
  // A theme past the table still gets a descriptor, only with an empty name. The failure comes
  // later, when the map is built.
  EXPECT_EQ(map_descriptor_of(level_of(29))->theme_name, "");

  // The descriptor is made without a game folder, so a library map keeps just its name and number;
  // its picture and theme name stay empty.
  const auto of_library = map_descriptor_of(LibraryChoice{.name = "Tech", .number = 4});
  ASSERT_TRUE(of_library.has_value());
  EXPECT_EQ(std::get<LibraryMap>(of_library->map), (LibraryMap{.name = "Tech", .picture = {}, .number = 4}));
  EXPECT_EQ(of_library->theme_name, "");

  const auto of_file = map_descriptor_of(seeded_file(11));
  ASSERT_TRUE(of_file.has_value());
  EXPECT_EQ(std::get<assets::MapFile>(of_file->map).level, level_of(11));
  EXPECT_EQ(of_file->theme_name, "Forest");
  // An empty file, one of three bytes and one of four bytes starting with 9 all give the same
  // error text.
  for (const utils::Bytes& bad : {utils::Bytes{}, utils::make_bytes({2, 0, 0}), utils::make_bytes({9, 0, 0, 0})})
    EXPECT_EQ(map_descriptor_of(bad), std::unexpected(std::string("the map file doesn't read")));
}

TEST(MapChoice, LevelsOfChoices) {
  const RandomMap random{.seed = 99, .logic_version = 500};
  const auto draw = assets::random_level(random, assets::kDataFolder);
  // The land seed is the choice's own seed, 99, while the object seed, shape, percentages and
  // theme come from the draw. The remaining fields are the same for every random map.
  const assets::LevelInfo drawn{.land_seed = 99, .object_seed = static_cast<std::uint32_t>(draw.params.object_seed),
                                .cavern = 0, .shape = static_cast<std::uint32_t>(draw.params.shape), .border = 1,
                                .objects_percent = static_cast<std::uint32_t>(draw.params.objects_percent),
                                .bridges_percent = static_cast<std::uint32_t>(draw.params.bridges_percent),
                                .water_level = 0, .theme_code = assets::theme_code({.index = draw.theme, .group = 0}),
                                .last_field = 0, .spawn_places = 18};
  EXPECT_EQ(level_of_choice(random), drawn);
  EXPECT_EQ(level_of_choice(level_of(7)), level_of(7));
  EXPECT_EQ(level_of_choice(seeded_file(7)), level_of(7));
  // A library choice carries no level, and a file that doesn't read gives nullopt as well, without
  // an error text.
  EXPECT_EQ(level_of_choice(LibraryChoice{.name = "Tech", .number = 1}), std::nullopt);
  EXPECT_EQ(level_of_choice(utils::make_bytes({2, 0})), std::nullopt);
}

TEST(MapChoice, BuildFailuresSayWhere) {
  const auto folder = game_folder().path();
  struct Case {
    const char* what;
    MapChoice choice;
    std::string text;
  };
  // An empty text marks a case that must build; any other text must match the error exactly.
  const Case cases[] = {
      {"short map file", utils::make_bytes({2, 0, 0}), "the map file doesn't read"},
      {"a library name the folder lacks", LibraryChoice{.name = "Nowhere Land", .number = 1},
       "the map library has no Nowhere Land"},
      {"a library name in the wrong case is still found", LibraryChoice{.name = "tech", .number = 1}, ""},
      {"a theme past the table", level_of(29), "the map can't be built: a terrain past the 29"},
  };
  for (const Case& c : cases) {
    const auto built = build_match_map(c.choice, folder);
    if (c.text.empty()) {
      EXPECT_TRUE(built.has_value()) << c.what << ": " << built.error();
    } else {
      EXPECT_EQ(built, std::unexpected(c.text)) << c.what;
    }
  }
  // A folder without the theme's archive.
  test::TempDir empty;
  // Theme 5 is in the table, so the missing archive is what stops this build.
  EXPECT_EQ(build_match_map(level_of(5), empty.path()),
            std::unexpected(std::string("the map can't be built: the theme's Level.dir does not open")));
}

// The texts are checked on the failure codes alone, with no build. The second is the one the build
// on an empty folder returns above.
TEST(MapChoice, ALandBuiltThatDoesntReadBackSaysSo) {
  EXPECT_EQ(map_build_failure(kLandUnreadable), "the map built doesn't read");
  EXPECT_EQ(map_build_failure(kThemeArchiveMissing), "the map can't be built: the theme's Level.dir does not open");
}

TEST(MapChoice, BuiltMapsCarryThePreviewThemeAndSpawnPlaces) {
  const auto folder = game_folder().path();
  // One choice of each alternative: random, level, file bytes and library.
  const MapChoice choices[] = {random_map_choice(31), level_of(5), seeded_file(20),
                               LibraryChoice{.name = "Mars", .number = 7}};
  for (const MapChoice& choice : choices) {
    const auto built = build_match_map(choice, folder);
    ASSERT_TRUE(built.has_value()) << choice.index() << ": " << built.error();
    EXPECT_EQ(built->width, 480);
    EXPECT_EQ(built->height, 160);
    EXPECT_EQ(built->theme_name, map_descriptor_of(choice)->theme_name);

    // The same land as the map builder makes with the menus' options.
    auto described = map_descriptor_of(choice)->map;
    // The descriptor's library map has no picture yet, so it is read from the folder and put in
    // place inside the variant before the land is built.
    if (auto* library = std::get_if<LibraryMap>(&described))
      *library = *read_library_map(filesystem::GameFolder(folder), library->name, library->number);
    // These options have to stay equal to those build_match_map uses, or the preview and the spawn
    // count below part from it.
    const auto land = build_map_land(
        described, {.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false},
        filesystem::GameFolder(folder));
    ASSERT_TRUE(land.has_value());
    EXPECT_EQ(built->preview, map_preview(land->land)->pixels);
    EXPECT_EQ(built->spawn_places, land->facts.spawns.size());
    EXPECT_GT(built->spawn_places, 0u);
    // Two blank previews would also compare equal, so at least one byte must be set.
    EXPECT_TRUE(std::any_of(built->preview.begin(), built->preview.end(), [](std::uint8_t v) { return v != 0; }));
  }
}

// Every map of the library table builds on the stand-in folder with a
// preview, spawn places and its own shape: no two previews alike, and the
// caverns roofed where the others have open sky. A map has one figure
// wherever and whenever it shows: any other number the program draws for
// it, in another run or for another round, builds the same worm places, and
// the same land where its surface holds more than the 18 a land carves
// holes for.
TEST(MapChoice, EveryLibraryMapOfTheStandInFolderBuildsWithAPreviewOfItsOwn) {
  const test::TempDir dir;
  test::write_standin_folder(dir.path());
  const filesystem::GameFolder folder(dir.path());
  const auto names = assets::map_library_names();
  std::vector<std::vector<std::uint8_t>> previews;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string name(names[k].name);
    SCOPED_TRACE(name);
    // The number a library map gets for a given random value. The test passes 0 and then a value
    // near the top of the 32-bit range, and both must lead to the same map.
    const auto number_of = [&](std::uint32_t random) {
      return static_cast<std::int32_t>(assets::read_library_map_number(folder, name, random));
    };
    const auto built = build_match_map(LibraryChoice{.name = name, .number = number_of(0)}, dir.path());
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_GE(built->spawn_places, 18u);
    const auto again = build_match_map(LibraryChoice{.name = name, .number = number_of(0xFFFF0000u + k)}, dir.path());
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(again->spawn_places, built->spawn_places);
    if (built->spawn_places > 18) {
      EXPECT_TRUE(again->preview == built->preview);
    }
    // A row near the preview's top: sky over an island map, the roof of a
    // cavern.
    std::size_t roof = 0;
    // Pixels take four bytes and the fourth is non-zero on land. For row 2 and x = 0 the index is
    // (2 * 480 + 0) * 4 + 3 = 3843.
    for (std::size_t x = 0; x < 480; ++x) roof += built->preview[(2 * 480 + x) * 4 + 3] != 0 ? 1 : 0;
    if (names[k].flag != 0) {
      EXPECT_GT(roof, 400u);
    } else {
      EXPECT_EQ(roof, 0u);
    }
    previews.push_back(built->preview);
  }
  // Any two previews differ in a good share of their land.
  for (std::size_t a = 0; a < previews.size(); ++a)
    for (std::size_t b = a + 1; b < previews.size(); ++b) {
      std::size_t differ = 0;
      // Only land against no land counts, so two maps of one shape in different colours would not
      // pass as different. The bound is 480 * 160 / 20 = 3840 pixels, a twentieth of the preview.
      for (std::size_t p = 3; p < previews[a].size(); p += 4) differ += (previews[a][p] != 0) != (previews[b][p] != 0);
      EXPECT_GT(differ, 480u * 160 / 20) << names[a].name << " and " << names[b].name;
    }
}

TEST(MapChoice, BuildsSideBySideMatchBuildsOneByOne) {
  const std::filesystem::path folder = game_folder().path();
  std::vector<MapChoice> choices;
  for (std::int32_t seed : {1, 2, 3, 500, -77, 65536}) choices.emplace_back(random_map_choice(seed));
  choices.emplace_back(level_of(12));
  choices.emplace_back(LibraryChoice{.name = "Tech", .number = 2});
  // A one-byte file that can't be read, so that a failure is compared between the two ways of
  // building too.
  choices.emplace_back(utils::make_bytes({1}));

  std::vector<std::expected<MatchMap, std::string>> alone;
  // Built one at a time first, as the results the tasks must reproduce.
  for (const MapChoice& choice : choices) alone.push_back(build_match_map(choice, folder));

  using Task = utils::Background<std::expected<MatchMap, std::string>>;
  std::vector<Task> tasks;
  // The lambda copies the choice and the folder, so no task refers to the loop's variables. All
  // tasks are made before the first wait, which lets their builds overlap.
  for (const MapChoice& choice : choices) tasks.emplace_back([choice, folder] { return build_match_map(choice, folder); });
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    tasks[i].wait();
    auto taken = tasks[i].take();
    // This checks that the task handed over a result; the result itself may still be an error,
    // which the next line compares with the lone build's.
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, alone[i]) << i;
  }
  EXPECT_FALSE(alone.back().has_value());
}

TEST(MapChoice, LibraryNamesSortWithLettersFolded) {
  const auto names = sorted_library_map_names();
  ASSERT_EQ(names.size(), 52u);
  EXPECT_EQ(names.front(), "ArtClass");
  EXPECT_EQ(names.back(), "Wormore");
  const auto position = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  // Plain byte order would put "MPSLogo" first, as a capital P sorts before a small a. With the
  // case folded, a comes before p. "T17logo" and "T17Space" test the same thing with l and S.
  EXPECT_LT(position("Mars"), position("MPSLogo"));
  EXPECT_LT(position("T17logo"), position("T17Space"));
  // A name that is the start of another comes before it.
  EXPECT_LT(position("Fruit"), position("Fruity2"));
  // The game's table is already in this order.
  const auto table = assets::map_library_names();
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], table[i].name) << i;
}

}  // namespace
}  // namespace pvr::game
