/// @file match_loading_test.cpp A round's starting state from the stand-in
/// game folder: every kind of map, each refusal for its cause, the map rules
/// of the settings record and the border choice.
#include "game/loading/match_loading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_reader.h"
#include "assets/maps/files/png_writer.h"
#include "assets/maps/land_builder.h"
#include "assets/maps/land_of_map.h"
#include "game/loading/sim_resources.h"
#include "sim/core/state_image.h"
#include "sim/setup/version_flags.h"
#include "support/drawn_map_writer.h"
#include "support/map_file_writer.h"
#include "support/match_request_fixture.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "utils/bytes.h"

namespace pvr::game {
namespace {

using match_engine::SetupError;
using sim::setup::MatchRequest;

/// The stand-in folder, written once for the tests that don't change it.
const filesystem::GameFolder& standin() {
  // The three statics are initialised in this order on the first call, so the files are written
  // before the GameFolder is made on them. The bool exists only to run write_standin_folder once,
  // through the comma operator.
  static const test::TempDir dir;
  static const bool written = (test::write_standin_folder(dir.path()), true);
  static const filesystem::GameFolder folder(dir.path());
  (void)written;
  return folder;
}

assets::LevelInfo level_of(std::int32_t theme, std::uint32_t border = 1) {
  return {.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 1, .border = border, .objects_percent = 50,
          .bridges_percent = 50, .water_level = 0, .theme_code = assets::theme_code({.index = theme, .group = 0}),
          .last_field = 0, .spawn_places = 18};
}

assets::MapFile seeded_file(std::int32_t theme, std::uint32_t border = 1) {
  return {.kind = 2, .level = level_of(theme, border), .picture = std::nullopt, .drawn = {}, .png = {}};
}

assets::MapFile drawn_file() {
  std::vector<std::uint8_t> pixels(1920 * 696, 0);
  // Rows 0 to 419 stay empty and rows 420 to 695 are solid, as 1920 * 420 is the first pixel of
  // row 420.
  for (std::size_t i = 1920 * 420; i < pixels.size(); ++i) pixels[i] = 1;
  auto file = assets::read_map_file(test::drawn_map_file_of(level_of(3), test::encode_drawn_map(1920, 696, pixels)));
  EXPECT_TRUE(file.has_value());
  return *file;
}

// A picture map of many colours: its land is not textured and holds more
// than 64 colours, so it names no theme for the simulation.
assets::MapFile many_coloured_picture() {
  assets::PngPicture picture;
  picture.width = 640;
  picture.height = 256;
  picture.colour_count = 100;
  // Colour 0 is left for the empty upper part. From 1 to 99 the red value c * 2 stays at or below
  // 198 and differs for each c, so no two of these colours are the same.
  for (std::size_t c = 1; c < 100; ++c)
    picture.palette[c] = {static_cast<std::uint8_t>(c * 2), static_cast<std::uint8_t>(255 - c), 90};
  picture.pixels.resize(640 * 256);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = i < 640 * 160 ? 0 : static_cast<std::uint8_t>(1 + i % 99);
  assets::LevelInfo level = level_of(5);
  level.spawn_places = 0;  // no places carved: the header's third value is 0
  // The level is kept both in the picture and in the file, and this copy comes after spawn_places
  // is cleared so that the two agree. picture_read_for_land writes its map file from both.
  picture.level = level;
  return {.kind = 3, .level = level, .picture = picture, .drawn = {}, .png = {}};
}

/// The picture map file of a picture, read for its land as a round reads it.
assets::MapFile picture_read_for_land(const assets::MapFile& picture) {
  // Goes out to the bytes of a map file and back, so a round can be checked to reach the same
  // checksum from the file read for its land as from the picture in memory.
  const auto halves = assets::write_png_map(*picture.picture);
  EXPECT_TRUE(halves.has_value());
  auto file = assets::read_map_file_for_land(assets::write_picture_map(picture.level, *halves));
  EXPECT_TRUE(file.has_value());
  return *file;
}

// The request is the match's record and the map is the description it is loaded with. The helpers
// below keep the two in step; a test may set them apart to see which one counts.
struct Round {
  MatchRequest request;
  MapDescriptor map;
};

utils::Bytes text_bytes(std::string_view text) {
  const utils::ByteView view = utils::bytes_of(text);
  return {view.begin(), view.end()};
}

// The seed goes into both the record and the description. In the record, kind -1 stands for a
// random map, where the next helpers use -2 for a library map and 1 for a map file.
Round random_round(std::int32_t seed) {
  Round round{test::offline_record(2, 2, 7), RandomMap{.seed = seed, .logic_version = 500}};
  round.request.map = {.kind = -1, .seed = seed, .number = 0, .name = {}};
  return round;
}

// The number given lands in the record's seed, not in either of the number fields, which stay 0.
Round library_round(std::string_view name, std::int32_t number) {
  Round round{test::offline_record(2, 2, 7), LibraryMap{.name = std::string(name), .picture = {}, .number = 0}};
  round.request.map = {.kind = -2, .seed = number, .number = 0, .name = text_bytes(name)};
  return round;
}

Round file_round(assets::MapFile file) {
  Round round{test::offline_record(2, 2, 7), std::move(file)};
  round.request.map = {.kind = 1, .seed = 0, .number = 0, .name = {}};
  return round;
}

std::expected<LoadedMatch, SetupError> load(const Round& round, const filesystem::GameFolder& folder,
                                            LoadStages* stages = nullptr) {
  return load_match_resources(round.request, round.map, folder, kMatchSpriteArchive, stages);
}

TEST(MatchLoading, EveryKindOfMapStartsFromTheStandinFolder) {
  struct Case {
    const char* what;
    Round round;
    std::uint32_t checksum;
  };
  // The checksums are fixed results, so a change to the set-up that alters the starting state
  // shows here for the kind of map it touches. The two picture maps share one value because
  // reading a picture only for its land must not change the match.
  const Case cases[] = {
      {"random map", random_round(1234), 0x5D7A3506},
      {"library map", library_round("Tech", 99), 0x00A0AE95},
      {"map file", file_round(seeded_file(5)), 0x9452C399},
      {"drawn map", file_round(drawn_file()), 0x4EDD3EEA},
      {"picture map", file_round(many_coloured_picture()), 0xA5889C6B},
      {"picture map read for its land", file_round(picture_read_for_land(many_coloured_picture())), 0xA5889C6B},
  };
  for (const Case& c : cases) {
    const auto loaded = load(c.round, standin());
    ASSERT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().text;
    ASSERT_NE(loaded->built, nullptr);
    EXPECT_EQ(loaded->checksum, sim::state_checksum(loaded->built->state)) << c.what;
    EXPECT_FALSE(loaded->land.empty()) << c.what;
    EXPECT_GT(loaded->built->state.objects.size(), 4u) << c.what;
    // Sprite facts reached the state: slot 1 ("cdrom.spr") and a worm's.
    EXPECT_EQ(loaded->built->state.land.sprite_timing[16 + 12], 1) << c.what;
    EXPECT_EQ(loaded->checksum, c.checksum) << c.what << std::hex << " 0x" << loaded->checksum;
  }
}

TEST(MatchLoading, EachRefusalForItsCause) {
  using Change = std::function<void(test::StandinFolder&)>;
  // Archive and name are captured by copy, since the change runs after this helper has returned.
  // The ASSERT makes sure the piece was there to remove: a misspelled name would otherwise leave
  // the folder whole.
  const auto drop = [](std::string archive, std::string name) -> Change {
    return [=](test::StandinFolder& f) { ASSERT_TRUE(f.remove_from(archive, name)) << archive << " " << name; };
  };
  const auto drop_file = [](std::string path) -> Change {
    return [=](test::StandinFolder& f) { ASSERT_EQ(f.files.erase(path), 1u) << path; };
  };
  const auto drop_archive = [](std::string path) -> Change {
    return [=](test::StandinFolder& f) { ASSERT_EQ(f.archives.erase(path), 1u) << path; };
  };
  assets::MapFile broken_drawing = drawn_file();
  // Cut to 10 bytes, the drawing no longer holds its picture, so this refusal comes from the map
  // file while the folder stays whole.
  broken_drawing.drawn.resize(10);
  struct Case {
    const char* what;
    Round round;
    Change change;
    SetupError error;
  };
  const Case cases[] = {
      {"library picture", library_round("Tech", 1), drop_file("Data/Image/Tech.img"), kLibraryPictureMissing},
      {"theme 29", file_round(seeded_file(29)), [](test::StandinFolder&) {}, kTerrainPastTable},
      {"no Level.dir", file_round(seeded_file(5)), drop_archive("Data/Level/Art/Level.dir"), kThemeArchiveMissing},
      {"land pieces", file_round(seeded_file(5)), drop("Data/Level/Art/Level.dir", "text.img"), kLandscapeRefused},
      {"drawing", file_round(broken_drawing), [](test::StandinFolder&) {}, kDrawnMapPicture},
      {"Gfx.dir", random_round(5), drop_archive("Data/Gfx/Gfx.dir"), kArchiveMissing},
      {"Water.dir", random_round(5), drop_archive("Data/Gfx/Water.dir"), kArchiveMissing},
      {"a sprite", random_round(5),
       [](test::StandinFolder& f) { f.put_in("Data/Gfx/Gfx.dir", "wwalk.spr", utils::make_bytes({1, 2, 3})); },
       kSpriteUnreadable},
      {"masks", random_round(5), drop("Data/Gfx/Gfx.dir", "masks.img"), kMasksUnreadable},
      {"one arrow", random_round(5), drop("Data/Gfx/Gfx.dir", "arrow17.img"), kMasksUnreadable},
      {"stop sign", random_round(5), drop("Data/Gfx/Gfx.dir", "stopsign.img"), kGirdersUnreadable},
      {"a girder", random_round(5), drop("Data/Gfx/Gfx.dir", "grdl8.img"), kGirdersUnreadable},
  };
  const test::StandinFolder whole = test::standin_folder();
  for (const Case& c : cases) {
    // Each case changes its own copy and writes it to its own directory, so one case's missing
    // piece can't cause the next one's refusal.
    test::StandinFolder crafted = whole;
    c.change(crafted);
    test::TempDir dir;
    crafted.write(dir.path());
    const auto loaded = load(c.round, filesystem::GameFolder(dir.path()));
    ASSERT_FALSE(loaded.has_value()) << c.what;
    EXPECT_EQ(loaded.error(), c.error) << c.what << ": " << loaded.error().text;
  }
}

TEST(MatchLoading, RandomMapTakesItsSeedAndVersionFromTheRecord) {
  Round round = random_round(4321);
  round.map = RandomMap{.seed = 1, .logic_version = 3};  // not what the record says
  LoadStages stages;
  ASSERT_TRUE(load(round, standin(), &stages).has_value());
  const auto kept = assets::random_level({.seed = 4321, .logic_version = 500}, assets::kDataFolder).seed;
  EXPECT_EQ(stages.fixed->setup_random, static_cast<std::uint32_t>(kept));
  // The made stage is copied before the map's seed is put in and the fixed stage after it, so
  // equal values would mean the seed was not carried over.
  EXPECT_NE(stages.made->setup_random, stages.fixed->setup_random);
  EXPECT_EQ(stages.fixed->cavern, kRandomMapCavern);

  // The same record, now with a description that agrees with it. Equal land and an equal
  // initialised state show that the other description's seed 1 and version 3 had no effect.
  LoadStages right;
  ASSERT_TRUE(load(random_round(4321), standin(), &right).has_value());
  EXPECT_EQ(stages.land->land, right.land->land);
  EXPECT_EQ(*stages.initialised, *right.initialised);

  // Only the copies asked for are made.
  LoadStages fixed_only;
  fixed_only.wanted = {.made = false, .land = false, .fixed = true, .built = false, .initialised = false};
  ASSERT_TRUE(load(random_round(4321), standin(), &fixed_only).has_value());
  ASSERT_NE(fixed_only.fixed, nullptr);
  EXPECT_EQ(fixed_only.fixed->setup_random, right.fixed->setup_random);
  EXPECT_FALSE(fixed_only.made || fixed_only.land || fixed_only.built || fixed_only.initialised);
}

TEST(MatchLoading, LibraryMapNameGivesItsCavernByte) {
  for (const auto& [name, cavern] : {std::pair{"Tech", 1}, std::pair{"Mars", 0}}) {
    LoadStages stages;
    const auto loaded = load(library_round(name, 77), standin(), &stages);
    ASSERT_TRUE(loaded.has_value()) << name << ": " << loaded.error().text;
    EXPECT_EQ(stages.fixed->cavern, cavern) << name;
    // Both names load with the same record seed, so the cavern byte can differ only through the
    // name. The set-up seed is one next_seed step on from 77.
    EXPECT_EQ(stages.fixed->setup_random, assets::next_seed(77)) << name;
    // The library's land is laid on the "custom\snow" theme.
    EXPECT_EQ(stages.land->facts.theme_folder, "Data\\custom\\snow") << name;
  }
}

TEST(MatchLoading, BorderChoice) {
  const auto border_of = [](const Round& round) {
    LoadStages stages;
    const auto loaded = load(round, standin(), &stages);
    EXPECT_TRUE(loaded.has_value()) << loaded.error().text;
    // 255 is neither of the two values checked, so a load without its fixed stage fails the
    // comparison and can't pass for a map with no border.
    return stages.fixed ? stages.fixed->block.options.u8(sim::setup::kBorderOption) : 255;
  };
  // A map file's own border value decides: 0 means a border.
  EXPECT_EQ(border_of(file_round(seeded_file(5, 0))), 1);
  EXPECT_EQ(border_of(file_round(seeded_file(5, 2))), 0);
  // Other maps keep the record's byte, as 0 or 1.
  LoadStages stages;
  ASSERT_TRUE(load(random_round(77), standin(), &stages).has_value());
  // The made stage has the record's byte from before it was brought to 0 or 1, so the expected
  // value is worked out from it here: 0 stays 0 and a nonzero byte becomes 1.
  EXPECT_EQ(stages.fixed->block.options.u8(sim::setup::kBorderOption),
            stages.made->block.options.u8(sim::setup::kBorderOption) != 0 ? 1 : 0);
}

TEST(MatchLoading, ThemeSpriteOnlyWithTheLandsTheme) {
  // A sprite slot takes 16 bytes and byte 12 tells whether the sprite is present, so slot 622 has
  // its mark at 622 * 16 + 12 = 9964.
  constexpr std::size_t kDebrisPresent = 622 * 16 + 12;
  LoadStages stages;
  auto loaded = load(file_round(seeded_file(5)), standin(), &stages);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  EXPECT_EQ(stages.land->facts.theme_folder, "Data\\Level\\Art");
  EXPECT_EQ(loaded->built->state.land.sprite_timing[kDebrisPresent], 1);

  // The folder is the same as before, so the sprite's file is still there. This land names no
  // theme, and the load must then succeed with the sprite marked as not present.
  loaded = load(file_round(many_coloured_picture()), standin(), &stages);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  EXPECT_EQ(stages.land->facts.theme_folder, "");
  EXPECT_EQ(loaded->built->state.land.sprite_timing[kDebrisPresent], 0);
}

TEST(MatchLoading, TeamsThatSpeakRussianAreMarked) {
  Round round = random_round(9);
  round.request.teams[1].speech_flag = 1;
  round.request.teams[1].speech_bank = text_bytes("Russian");
  const auto loaded = load(round, standin());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  EXPECT_EQ(loaded->built->state.team_speech, (std::array<std::uint8_t, 6>{0, 1, 0, 0, 0, 0}));
}

TEST(MatchLoading, LandOfSetupBuildsWhatTheMatchBuilds) {
  const Round round = library_round("Mars", 5);
  LoadStages stages;
  ASSERT_TRUE(load(round, standin(), &stages).has_value());
  // land_of_setup works from the request, the map and the folder, with no sprite archive and no
  // stages. Comparing its whole result with the land stage of a full load keeps the two ways of
  // building from drifting apart.
  const auto land = land_of_setup(round.request, round.map, standin());
  ASSERT_TRUE(land.has_value());
  EXPECT_EQ(*land, *stages.land);
}

}  // namespace
}  // namespace pvr::game
