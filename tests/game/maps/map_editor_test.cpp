/// @file map_editor_test.cpp The map editor's state: its start from each
/// choice, the steps of a generated level, picture maps and the limits.
#include "game/maps/map_editor.h"

#include <gtest/gtest.h>

#include "assets/maps/files/map_file.h"
#include "support/map_file_writer.h"

namespace pvr::game {
namespace {

using assets::LevelInfo;
using assets::PalettedPicture;

// The pixel at i gets index i * 31 % colours. 31 shares no factor with the counts used here, so
// the indexes run through every value from 0 to colours - 1 before they repeat: with 4 colours the
// order is 0, 3, 2, 1. The colour count is therefore the number of indexes really in use, which
// the colour limit test needs. Entry 0 keeps its default colour, and the others differ from each
// other in their first channel.
PalettedPicture picture_of(std::uint32_t width, std::uint32_t height, std::uint16_t colours) {
  PalettedPicture p;
  p.width = width;
  p.height = height;
  p.colour_count = colours;
  for (std::uint16_t i = 1; i < colours; ++i) {
    p.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
  }
  p.pixels.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 31 % colours);
  return p;
}

// Nearly every field has its own value, so a check that reads the wrong field fails. The shares 44
// and 55 are neighbours among the ten values that the percentage steps use, so one step forward or
// back turns one into the other.
LevelInfo generated_level() {
  return LevelInfo{.land_seed = 11, .object_seed = 22, .cavern = 0, .shape = 2, .border = 0,
                   .objects_percent = 44, .bridges_percent = 55, .water_level = 10,
                   .theme_code = 3, .last_field = 0, .spawn_places = 18};
}

// The level an editor is expected to fall back on when its choice holds none. It is made on the
// first call and kept, so the returned reference stays valid in all tests.
const LevelInfo& level_of_random_seed_0() {
  static const LevelInfo level = *level_of_choice(random_map_choice(0));
  return level;
}

TEST(MapEditor, StartsFromEachKindOfChoice) {
  const LevelInfo level = generated_level();
  EXPECT_EQ(MapEditor(MapChoice{level}).level(), level);
  EXPECT_EQ(MapEditor(MapChoice{level}).choice(), MapChoice{level});
  EXPECT_EQ(MapEditor(random_map_choice(7)).level(), *level_of_choice(random_map_choice(7)));
  // The bytes of a seeded map file are a choice too: the editor reads the level back out of them.
  EXPECT_EQ(MapEditor(MapChoice{assets::write_seeded_map(level)}).level(), level);
  // No level of its own: a library map, a drawn map file, bytes that don't read.
  const MapChoice without_level[] = {
      LibraryChoice{.name = "Hills", .number = 3},
      test::drawn_map_file_of(level, utils::Bytes(40, std::byte{0})),
      utils::Bytes(3, std::byte{1}),
  };
  // Each of these falls back to the level of random seed 0 without a picture, instead of failing.
  // That holds even for the drawn map file, although it is made from generated_level().
  for (const auto& choice : without_level) {
    const MapEditor editor(choice);
    EXPECT_EQ(editor.level(), level_of_random_seed_0());
    EXPECT_FALSE(editor.picture().has_value());
  }
}

TEST(MapEditor, StartsFromAPictureMapFileWithItsPictureAndOwnShares) {
  MapEditor source(MapChoice{generated_level()});
  source.take_picture(picture_of(640, 32, 5));
  // The border changes after the picture was taken, so the file has to hold the level as it is
  // when map_file_bytes() is called.
  source.toggle_border();
  const utils::Bytes file = source.map_file_bytes();
  const MapEditor editor(MapChoice{file});
  // An assertion, because the next check dereferences the picture.
  ASSERT_TRUE(editor.picture().has_value());
  EXPECT_EQ(editor.picture()->pixels, source.picture()->pixels);
  // The file's own level, shares and all: opened again on the map it made,
  // the editor stands for that same map.
  EXPECT_EQ(editor.level().objects_percent, 44u);
  EXPECT_EQ(editor.level().bridges_percent, 55u);
  EXPECT_EQ(editor.level().border, source.level().border);
  EXPECT_EQ(editor.choice(), source.choice());
}

TEST(MapEditor, SetGeneratedClampsTheShapeCode) {
  MapEditor editor(MapChoice{generated_level()});
  // The shape code joins two fields as cavern * 4 + shape. 9 is past the last code and becomes 7,
  // which splits into cavern 1 and shape 3. The seeds pass through unchanged.
  editor.set_generated(9, 100, 200);
  EXPECT_EQ(editor.level().cavern, 1u);
  EXPECT_EQ(editor.level().shape, 3u);
  EXPECT_EQ(editor.shape(), 7);
  EXPECT_EQ(editor.level().land_seed, 100u);
  EXPECT_EQ(editor.level().object_seed, 200u);
  // A code below the range becomes 0, the first shape without a cavern.
  editor.set_generated(-2, 1, 2);
  EXPECT_EQ(editor.level().cavern, 0u);
  EXPECT_EQ(editor.level().shape, 0u);
  EXPECT_EQ(editor.choice(), MapChoice{editor.level()});
  editor.take_picture(picture_of(640, 32, 4));
  const LevelInfo before = editor.level();
  // While the editor holds a picture, the land's shape comes from that picture, so the whole call
  // is ignored, seeds included.
  editor.set_generated(5, 9, 9);
  EXPECT_EQ(editor.level(), before);
}

TEST(MapEditor, ReseedStepsTheLandSeedOfAPictureElseTheObjectSeed) {
  MapEditor editor(MapChoice{generated_level()});
  editor.reseed();
  EXPECT_EQ(editor.level().land_seed, 11u);
  // One step of a linear congruential generator in 32-bit unsigned arithmetic, which wraps on
  // overflow. Here 22 * 1664525 + 1013904223 gives 1050523773.
  EXPECT_EQ(editor.level().object_seed, 22u * 1664525u + 1013904223u);
  editor.take_picture(picture_of(640, 32, 4));
  // Read after the first reseed, so the later check compares with the stepped object seed and not
  // with the starting 22.
  const std::uint32_t objects = editor.level().object_seed;
  editor.reseed();
  EXPECT_EQ(editor.level().land_seed, 11u * 1664525u + 1013904223u);
  EXPECT_EQ(editor.level().object_seed, objects);
}

TEST(MapEditor, ThemeStepsWrapAndKeepTheGroupOnlyForPictures) {
  // Takes one theme step from the given index and group, with or without a picture, and decodes
  // the resulting code. Each call has its own editor, so no case depends on the one before.
  const auto index_after = [](std::int32_t index, std::int32_t group, bool picture, bool back) {
    LevelInfo level = generated_level();
    level.theme_code = assets::theme_code({index, group});
    MapEditor editor(MapChoice{level});
    if (picture) {
      editor.take_picture(picture_of(640, 32, 4));
    }
    editor.step_theme(back);
    return assets::theme_index(editor.level().theme_code);
  };
  // The indexes run from 0 to 28: a step forward from 28 gives 0, and a step back from 0 gives 28.
  EXPECT_EQ(index_after(28, 0, false, false), (assets::ThemeIndex{0, 0}));
  EXPECT_EQ(index_after(0, 0, false, true).index, 28);
  // The same group of -1 is replaced by 0 on a generated level but survives the step when a
  // picture is held.
  EXPECT_EQ(index_after(3, -1, false, false), (assets::ThemeIndex{4, 0}));
  EXPECT_EQ(index_after(5, -1, true, false), (assets::ThemeIndex{6, -1}));

  LevelInfo level = generated_level();
  level.theme_code = assets::theme_code({25, 0});
  MapEditor editor(MapChoice{level});
  editor.step_theme(false);
  // Compares the stored code itself, which the decoded checks above can't do: theme 26 of group 0
  // is stored with bit 16 set, as 65562, and not as plain 26.
  EXPECT_EQ(editor.level().theme_code, (1u << 16) | 26u);
}

TEST(MapEditor, PercentagesStepThroughTenValues) {
  struct Case {
    std::int32_t value;
    bool back;
    std::int32_t expected;
  };
  // The steps go through 0, 11, 22 and so on to 88, then 100, and wrap at both ends. A value
  // between them first counts as one of the ten: 50 is taken as 55, so it goes on to 66 and back
  // to 44. Values out of range are clamped first, so -30 steps from 0 to 11 and 400 steps back
  // from 100 to 88.
  const Case cases[] = {{100, false, 0}, {0, true, 100}, {11, false, 22}, {50, false, 66},
                        {50, true, 44},  {-30, false, 11}, {400, true, 88}, {88, false, 100}};
  for (const auto& c : cases) EXPECT_EQ(step_percentage(c.value, c.back), c.expected) << c.value << c.back;

  MapEditor editor(MapChoice{generated_level()});
  editor.step_objects(false);
  editor.step_bridges(true);
  EXPECT_EQ(editor.level().objects_percent, 55u);
  EXPECT_EQ(editor.level().bridges_percent, 44u);
  editor.take_picture(picture_of(640, 32, 4));
  // With a picture the shares are fixed: both stay at the values the two steps above gave them.
  editor.step_objects(false);
  editor.step_bridges(false);
  EXPECT_EQ(editor.level().objects_percent, 55u);
  EXPECT_EQ(editor.level().bridges_percent, 44u);
}

TEST(MapEditor, APictureMakesAPictureMapFileThatFollowsEveryChange) {
  MapEditor editor(MapChoice{generated_level()});
  const PalettedPicture picture = picture_of(640, 32, 6);
  editor.take_picture(picture);
  // Taking a picture this way leaves the level alone, unlike take_picture_level, take_cus and
  // take_png, which each rewrite parts of it.
  EXPECT_EQ(editor.level(), generated_level());
  ASSERT_TRUE(editor.png_halves().has_value());
  // One editor goes through all three rounds, so the changes add up: first the picture as taken,
  // then the border toggled, then a theme step back on top. Bytes kept from an earlier round would
  // fail the level checks.
  for (int change = 0; change < 3; ++change) {
    if (change == 1) editor.toggle_border();
    if (change == 2) editor.step_theme(true);
    const auto file = assets::read_map_file(editor.map_file_bytes());
    ASSERT_TRUE(file.has_value()) << change;
    EXPECT_EQ(file->kind, 3u);
    EXPECT_EQ(file->level.border, editor.level().border);
    EXPECT_EQ(file->level.theme_code, editor.level().theme_code);
    ASSERT_TRUE(file->picture.has_value());
    EXPECT_EQ(file->picture->pixels, picture.pixels);
    const auto png = editor.png_bytes();
    ASSERT_TRUE(png.has_value());
    const utils::Bytes bytes = editor.map_file_bytes();
    // The map file is four bytes followed by the complete PNG, so the PNG has to equal the file
    // without its first four bytes.
    EXPECT_EQ(*png, utils::Bytes(bytes.begin() + 4, bytes.end()));
  }
  MapEditor generated(MapChoice{generated_level()});
  // Without a picture there is no PNG to give, and the map file is just the seeded map of the
  // level.
  EXPECT_FALSE(generated.png_bytes().has_value());
  EXPECT_EQ(generated.map_file_bytes(), assets::write_seeded_map(generated_level()));
}

TEST(MapEditor, NewPictureLevelsKeepTheSharesAndTheThemeGroup) {
  LevelInfo level = generated_level();
  level.theme_code = assets::theme_code({7, -1});
  MapEditor editor(MapChoice{level});
  editor.take_picture_level(picture_of(640, 32, 4));
  // The shares 44 and 55 and the theme's group -1 come from the old level. The theme index goes
  // from 7 back to 0, the border is set to 1 and all the rest is cleared.
  const LevelInfo expected{.land_seed = 0, .object_seed = 0, .cavern = 0, .shape = 0, .border = 1,
                           .objects_percent = 44, .bridges_percent = 55, .water_level = 0,
                           .theme_code = assets::theme_code({0, -1}), .last_field = 0, .spawn_places = 0};
  EXPECT_EQ(editor.level(), expected);

  LevelInfo cus{.land_seed = 5, .object_seed = 6, .cavern = 1, .shape = 2, .border = 0,
                .objects_percent = 99, .bridges_percent = 98, .water_level = 101,
                .theme_code = 12, .last_field = 77, .spawn_places = 40};
  MapEditor from_cus(MapChoice{level});
  from_cus.take_cus(cus, picture_of(640, 32, 4));
  // The seeds, cavern, shape and border come from the taken level, while the shares stay the
  // editor's own. Its theme 12 isn't used: the index becomes 0 in the editor's group. Water level,
  // last field and spawn places are cleared.
  EXPECT_EQ(from_cus.level(), (LevelInfo{.land_seed = 5, .object_seed = 6, .cavern = 1, .shape = 2, .border = 0,
                                         .objects_percent = 44, .bridges_percent = 55, .water_level = 0,
                                         .theme_code = assets::theme_code({0, -1}), .last_field = 0,
                                         .spawn_places = 0}));

  assets::PngPicture png;
  png.level = cus;
  png.width = 640;
  png.height = 32;
  png.colour_count = 2;
  png.pixels.assign(640 * 32, 1);
  MapEditor from_png(MapChoice{level});
  from_png.take_png(png);
  // A PNG's own level keeps more than the one given to take_cus: its 40 spawn places and theme
  // code 12 stay. Its water level of 101 is still cleared, and its share of 99 still gives way to
  // the editor's 44.
  EXPECT_EQ(from_png.level().spawn_places, 40);
  EXPECT_EQ(from_png.level().water_level, 0u);
  EXPECT_EQ(from_png.level().objects_percent, 44u);
  EXPECT_EQ(from_png.level().theme_code, 12u);
}

TEST(MapEditor, LimitsAndColourReduction) {
  MapEditor editor(MapChoice{generated_level()});
  // An editor without a picture is never over a limit, so both questions can be asked before one
  // is taken.
  EXPECT_FALSE(editor.too_many_colours());
  EXPECT_FALSE(editor.unplayable_size());
  editor.take_picture(picture_of(640, 32, 113));
  EXPECT_FALSE(editor.too_many_colours());
  const auto before = editor.picture()->pixels;
  // At or below the limit the reduction changes no pixel, so calling it without asking
  // too_many_colours() first does no harm.
  editor.reduce_colours();
  EXPECT_EQ(editor.picture()->pixels, before);

  // A second picture replaces the first, so the limits are judged on the new one alone.
  editor.take_picture(picture_of(640, 32, 200));
  EXPECT_TRUE(editor.too_many_colours());
  editor.reduce_colours();
  EXPECT_FALSE(editor.too_many_colours());
  EXPECT_LE(editor.picture()->colour_count, kMapEditorColourLimit);

  // The first three sizes each miss one rule by a little: 632 is narrower than 640, 24 is lower
  // than 32, and 644 isn't a multiple of 8. The width of 28416 is refused only without a cavern.
  // Its area isn't the reason, since 28416 x 32 is 909312 pixels and the accepted 1920 x 696 has
  // 1336320.
  const struct {
    std::uint32_t width, height, cavern;
    bool unplayable;
  } sizes[] = {{632, 32, 0, true}, {640, 24, 0, true}, {644, 32, 0, true}, {28416, 32, 0, true},
               {28416, 32, 1, false}, {1920, 696, 0, false}};
  for (const auto& s : sizes) {
    LevelInfo level = generated_level();
    level.cavern = s.cavern;
    MapEditor sized(MapChoice{level});
    sized.take_picture(picture_of(s.width, s.height, 3));
    EXPECT_EQ(sized.unplayable_size(), s.unplayable) << s.width << " x " << s.height;
  }
}

}  // namespace
}  // namespace pvr::game
