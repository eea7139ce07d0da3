/// @file recording_map_picture_test.cpp The map picture of a recording for
/// each kind of map block, made from the land its match is played on, and
/// the recordings that give none.
#include "game/maps/recording/recording_map_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_writer.h"
#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_choice.h"
#include "game/match.h"
#include "protocol/wagame_container.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"
#include "utils/bytes.h"

namespace pvr::game {
namespace {

// One game folder serves all tests in this file. It is set up on the first call and lives until
// the program ends, so the references that the two functions below return stay valid.
const test::StandinGame& picture_game() {
  static const test::StandinGame game;
  return game;
}

const std::filesystem::path& picture_folder() { return picture_game().path(); }
const assets::BuiltinSchemes& picture_schemes() { return picture_game().schemes(); }

/// A library map's block: kind -2, a seed and the name.
utils::Bytes library_block(std::string_view name) {
  utils::ByteWriter out;
  out.i32(-2).i32(3);
  out.text(name);
  return out.take();
}

/// A picture map of 1920 x 696: hills of two colours, the water at 20.
utils::Bytes picture_map_block() {
  assets::PngPicture picture;
  picture.width = 1920;
  picture.height = 696;
  picture.colour_count = 3;
  picture.palette[1] = {90, 60, 30};
  picture.palette[2] = {30, 60, 90};
  picture.pixels.resize(std::size_t{1920} * 696);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::size_t x = i % 1920;
    const std::size_t y = i / 1920;
    // The ground starts below row 300 or row 400, by turns in strips 240 columns wide, and is a
    // chequerboard of 16 x 16 squares. At x 0 the first solid row is 301, and at x 240 it is 401.
    picture.pixels[i] = y > 300 + (x / 240 % 2) * 100 ? static_cast<std::uint8_t>(1 + (x / 16 + y / 16) % 2) : 0;
  }
  // The other level values come from a random map. Only the water and the spawn places are
  // replaced, and the level goes into the file with write_picture_map, not through the picture.
  assets::LevelInfo level = *level_of_choice(random_map_choice(9));
  level.water_level = 20;
  level.spawn_places = 0;
  const auto halves = assets::write_png_map(picture);
  EXPECT_TRUE(halves.has_value());
  return halves ? assets::write_picture_map(level, *halves) : utils::Bytes{};
}

/// The preview of the land the recording's match is played on.
std::optional<MapPicture> played_land_preview(const std::filesystem::path& recording) {
  // Sets up the whole match as for playing, so its land comes by a different way from the picture
  // under test.
  auto match = Match::from_recording(recording, picture_folder(), picture_schemes(), controls::default_bindings(), {});
  if (!match) return std::nullopt;
  auto preview = map_preview(match->playing().land);
  if (!preview) return std::nullopt;
  // The picture is moved out of the result and owns its pixels, so it stays valid after the match
  // is gone.
  return std::move(*preview);
}

TEST(RecordingMapPicture, IsThePreviewOfTheLandItsMatchIsPlayedOn) {
  const test::TempDir dir;
  const auto level = level_of_choice(random_map_choice(9));
  ASSERT_TRUE(level.has_value());
  const struct {
    std::string_view what;
    utils::Bytes block;
  } cases[] = {
      {"seed 7", test::seeded_map_block(7)},
      {"seed 12345", test::seeded_map_block(12345)},
      {"library map", library_block("Tech")},
      {"map file", assets::write_seeded_map(*level)},
      {"picture map", picture_map_block()},
  };
  std::vector<MapPicture> pictures;
  for (const auto& c : cases) {
    // All recordings have the same header and no actions, so they differ in their map block alone.
    const auto path = dir.write(std::string(c.what) + ".WAgame", test::recording_file(test::two_team_header(), c.block, {}));
    const auto picture = recording_map_picture(path, picture_folder(), picture_schemes());
    ASSERT_TRUE(picture.has_value()) << c.what;
    EXPECT_EQ(picture->width, 480) << c.what;
    EXPECT_EQ(picture->height, 160) << c.what;
    const auto played = played_land_preview(path);
    // Where no match can be set up there is nothing to compare with, so that ends the test instead
    // of counting as two equal failures.
    ASSERT_TRUE(played.has_value()) << c.what;
    EXPECT_EQ(*picture, *played) << c.what;
    pictures.push_back(*picture);
  }
  // If both ways ignored the seed, they would still agree with each other above. The first two
  // cases differ in their seed alone and have to give different pictures, so they must stay at the
  // head of the table.
  EXPECT_NE(pictures[0], pictures[1]) << "the seed is the recording's";
}

TEST(RecordingMapPicture, GivesNoneForARecordingThatDoesntReadOrBuild) {
  const test::TempDir dir;
  // A readable header shared by the last three files in the table, so that only their map block
  // can be the cause of the failure.
  const auto header = test::write_header_block(test::two_team_header());
  utils::ByteWriter mission;
  // A map block of kind -3, complete with its two values, so it isn't refused for being cut short.
  mission.i32(-3).i32(0).i32(4);
  const struct {
    std::string_view what;
    utils::Bytes file;
  } cases[] = {
      {"not a recording", utils::make_bytes({'n', 'o', 't', ' ', 'W', 'A'})},
      {"a header that doesn't decode", test::write_wagame_file(20, test::seeded_map_block(7), utils::make_bytes({1}), {})},
      {"a map block without its seed", test::write_wagame_file(20, utils::make_bytes({0xFF, 0xFF, 0xFF, 0xFF}), header, {})},
      {"a mission's map", test::write_wagame_file(20, mission.take(), header, {})},
      {"a library map the folder lacks", test::write_wagame_file(20, library_block("Absent"), header, {})},
  };
  // Each file fails at a different stage, from the container through the header and the map block
  // to the search for the library picture, and all of them end in an empty result.
  for (const auto& c : cases) {
    const auto path = dir.write(std::string(c.what) + ".WAgame", c.file);
    EXPECT_EQ(recording_map_picture(path, picture_folder(), picture_schemes()), std::nullopt) << c.what;
  }
  EXPECT_EQ(recording_map_picture(dir.path() / "missing.WAgame", picture_folder(), picture_schemes()), std::nullopt);

  // A recording whose map builds, grown past the size a recording can have.
  const auto large = dir.write("large.WAgame", test::recording_file(test::two_team_header(), test::seeded_map_block(7), {}));
  // The recording first has to give a picture, so that its size is the only thing that can explain
  // the empty result below.
  ASSERT_TRUE(recording_map_picture(large, picture_folder(), picture_schemes()).has_value());
  // Growing the file leaves its first bytes as they were and fills the rest with zeros. One byte
  // over the cap is enough for it to be refused.
  std::filesystem::resize_file(large, protocol::wagame::kRecordingFileCap + 1);
  EXPECT_EQ(recording_map_picture(large, picture_folder(), picture_schemes()), std::nullopt);
}

}  // namespace
}  // namespace pvr::game
