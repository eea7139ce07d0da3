/// @file map_pages_test.cpp Match setup's map fields, the shared preview
/// fields, the map editor's fields and actions and the map library's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fields.h"
#include "app/map_pages/map_pages.h"
#include "assets/maps/land_of_map.h"
#include "game/maps/map_choice.h"

namespace pvr::app {
namespace {

using game::MapChoice;
using game::MapEditor;

using test::flag;
using test::text;

// Turns a random choice into generated land of the given shape. The other two numbers stay the
// same for every caller, so two of these editors are told apart by shape alone.
MapEditor generated(std::int32_t shape) {
  MapEditor editor(game::random_map_choice(0));
  editor.set_generated(shape, 1, 2);
  return editor;
}

// A picture of the map's size, 1920 x 696, with one palette index a pixel, all of them 1. Two
// colours at that size keep both warning flags of the fields down, which EditorFields relies on.
MapEditor with_picture() {
  MapEditor editor(game::random_map_choice(0));
  assets::PalettedPicture picture;
  picture.width = 1920;
  picture.height = 696;
  picture.colour_count = 2;
  picture.palette[1] = {200, 100, 50};
  picture.pixels.assign(std::size_t{1920} * 696, 1);
  editor.take_picture_level(picture);
  return editor;
}

TEST(MapPages, MapKindAndNameByChoice) {
  EXPECT_EQ(text(map_fields(game::random_map_choice(4)), "map_kind"), "Random map");
  EXPECT_EQ(text(map_fields(MapChoice{assets::LevelInfo{}}), "map_kind"), "Generated map");
  const auto library = map_fields(MapChoice{game::LibraryChoice{"Hills", 3}});
  EXPECT_EQ(text(library, "map_kind"), "Library map");
  EXPECT_EQ(text(library, "map_name"), "Hills");
  // The kind follows from which alternative the choice holds. A file choice is only bytes, with no
  // name beside them, so its name is empty, not missing; a missing field would throw.
  const auto file = map_fields(MapChoice{utils::Bytes(4)});
  EXPECT_EQ(text(file, "map_kind"), "Map file");
  EXPECT_EQ(text(file, "map_name"), "");
}

TEST(MapPages, PreviewFieldsOfNoResultAFailureAndBuiltMaps) {
  // A null pointer means there is no result to show: neither shown nor failed. Both texts are
  // still there, empty, so a page can read them in every state.
  const auto none = map_preview_fields(nullptr);
  EXPECT_FALSE(flag(none, "map_shown"));
  EXPECT_FALSE(flag(none, "map_failed"));
  EXPECT_EQ(text(none, "map_theme"), "");
  EXPECT_EQ(text(none, "map_places"), "");

  const MapBuildResult failed = std::unexpected("the map can't be built: no");
  const auto fail = map_preview_fields(&failed);
  EXPECT_FALSE(flag(fail, "map_shown"));
  EXPECT_TRUE(flag(fail, "map_failed"));
  EXPECT_EQ(text(fail, "map_theme"), "");
  EXPECT_EQ(text(fail, "map_places"), "");

  for (const auto& [places, shown] : {std::pair<std::uint64_t, const char*>{1, "1 worm place"}, {18, "18 worm places"}}) {
    const MapBuildResult built = game::MatchMap{480, 160, {}, "Jungle", places};
    const auto fields = map_preview_fields(&built);
    EXPECT_TRUE(flag(fields, "map_shown"));
    EXPECT_FALSE(flag(fields, "map_failed"));
    EXPECT_EQ(text(fields, "map_theme"), "Jungle");
    EXPECT_EQ(text(fields, "map_places"), shown);
  }
}

TEST(MapPages, EditorFields) {
  // Caverns count from shape 4: 5 is Cavern 2 and 7 is Cavern 4, while shape 0 is Island 1.
  EXPECT_EQ(text(mapedit_fields(generated(5)), "shape"), "Cavern 2");
  EXPECT_EQ(text(mapedit_fields(generated(0)), "shape"), "Island 1");
  EXPECT_EQ(text(mapedit_fields(generated(7)), "shape"), "Cavern 4");
  MapEditor editor = generated(2);
  // The field reads Off where the level's border value isn't 0 and On where it is 0. The start is
  // read from the level, as the test doesn't fix it, and the toggle has to flip the word.
  const bool bordered = editor.level().border != 0;
  EXPECT_EQ(text(mapedit_fields(editor), "border"), bordered ? "Off" : "On");
  editor.toggle_border();
  EXPECT_EQ(text(mapedit_fields(editor), "border"), bordered ? "On" : "Off");
  EXPECT_EQ(text(mapedit_fields(editor), "bridges"), std::to_string(editor.level().bridges_percent) + " %");
  EXPECT_FALSE(flag(mapedit_fields(editor), "colour"));

  const auto picture = mapedit_fields(with_picture());
  EXPECT_EQ(text(picture, "shape"), "Picture");
  EXPECT_TRUE(flag(picture, "colour"));
  EXPECT_FALSE(flag(picture, "too_many_colours"));
  EXPECT_FALSE(flag(picture, "unplayable_size"));
}

TEST(MapPages, ParsesEditorActions) {
  using K = MapEditKind;
  // The flag is true for down. Roll, reseed and use have no direction and parse with false, the
  // same as up.
  const std::vector<std::pair<const char*, MapEditAction>> read = {
      {"mapedit:roll", {K::roll, false}},          {"mapedit:reseed", {K::reseed, false}},
      {"mapedit:use", {K::use, false}},            {"mapedit:shape:up", {K::shape, false}},
      {"mapedit:shape:down", {K::shape, true}},    {"mapedit:theme:up", {K::theme, false}},
      {"mapedit:bridges:down", {K::bridges, true}}, {"mapedit:objects:up", {K::objects, false}},
      {"mapedit:border:down", {K::border, true}},
  };
  for (const auto& [action, parsed] : read) EXPECT_EQ(parse_mapedit_action(action), parsed) << action;
  // The whole text has to match: a wrong or empty direction, a direction on roll, a space at the
  // end and another page's prefix all give nullopt.
  for (const char* none : {"mapedit:shape:left", "mapedit:shapes:up", "mapedit:roll:up", "mapedit:", "mapedit:use ",
                           "map:new", "mapedit:border:"}) {
    EXPECT_EQ(parse_mapedit_action(none), std::nullopt) << none;
  }
}

TEST(MapPages, ShapeStepsWrapAndRollKeepsTheShape) {
  // Shapes run in a ring of eight: up from 7 gives 0 and down from 0 gives 7. A roll gives back
  // the shape it had.
  EXPECT_EQ(mapedit_next_shape(generated(7), {MapEditKind::shape, false}), 0);
  EXPECT_EQ(mapedit_next_shape(generated(0), {MapEditKind::shape, true}), 7);
  EXPECT_EQ(mapedit_next_shape(generated(3), {MapEditKind::shape, false}), 4);
  EXPECT_EQ(mapedit_next_shape(generated(5), {MapEditKind::roll, false}), 5);
}

TEST(MapPages, BorderTogglesBothWaysAndAPictureRefusesTheLandSteps) {
  MapEditor editor = generated(1);
  const auto before = editor.level().border;
  EXPECT_TRUE(apply_mapedit_step(editor, *parse_mapedit_action("mapedit:border:up")));
  EXPECT_NE(editor.level().border, before);
  EXPECT_TRUE(apply_mapedit_step(editor, *parse_mapedit_action("mapedit:border:down")));
  EXPECT_EQ(editor.level().border, before);
  // False means the action isn't one this function carries out, as with roll and use.
  EXPECT_FALSE(apply_mapedit_step(editor, {MapEditKind::roll, false}));
  EXPECT_FALSE(apply_mapedit_step(editor, {MapEditKind::use, false}));

  MapEditor picture = with_picture();
  // Bridges, objects, shape and roll belong to generated land, so a picture refuses them. The
  // theme and use stay open to it, and generated land takes the bridges step.
  for (const char* refused : {"mapedit:bridges:up", "mapedit:objects:down", "mapedit:shape:up", "mapedit:roll"}) {
    EXPECT_TRUE(mapedit_refused(picture, *parse_mapedit_action(refused))) << refused;
  }
  const auto theme = picture.level().theme_code;
  EXPECT_FALSE(mapedit_refused(picture, *parse_mapedit_action("mapedit:theme:up")));
  EXPECT_TRUE(apply_mapedit_step(picture, *parse_mapedit_action("mapedit:theme:up")));
  EXPECT_NE(picture.level().theme_code, theme);
  EXPECT_FALSE(mapedit_refused(picture, {MapEditKind::use, false}));
  EXPECT_FALSE(mapedit_refused(generated(1), *parse_mapedit_action("mapedit:bridges:up")));
}

TEST(MapPages, LibraryFieldsRowsAndLobby) {
  const std::vector<std::string_view> names = {"Alpine", "Cavern", "Hills"};
  auto fields = library_fields(names, std::string("Hills"), false);
  EXPECT_EQ(text(fields, "count_note"), "3 maps");
  EXPECT_EQ(text(fields, "chosen_line"), "The match's map");
  EXPECT_EQ(text(fields, "back_hint"), "Back to Match setup");
  // A reference into fields, which is assigned anew below: don't use rows after that.
  const auto& rows = std::get<std::vector<rmlui::ModelRow>>(fields.at("rows"));
  ASSERT_EQ(rows.size(), 3u);
  // Key and action both carry the row's index in the names given, here 1 for Cavern. The chosen
  // row is found by its name.
  EXPECT_EQ(std::get<std::string>(rows[1].at("key")), "m1");
  EXPECT_EQ(std::get<std::string>(rows[1].at("action")), "library:1");
  EXPECT_EQ(std::get<bool>(rows[1].at("cavern")), assets::is_cavern_library_map("Cavern"));
  EXPECT_FALSE(std::get<bool>(rows[1].at("chosen")));
  EXPECT_TRUE(std::get<bool>(rows[2].at("chosen")));

  // One name gives the singular note, and no chosen map is allowed. The last argument picks the
  // lobby's wording over Match setup's.
  fields = library_fields(std::span(names).first(1), std::nullopt, true);
  EXPECT_EQ(text(fields, "count_note"), "1 map");
  EXPECT_EQ(text(fields, "chosen_line"), "The game's map");
  EXPECT_EQ(text(fields, "back_hint"), "Back to the lobby");
}

TEST(MapPages, LibraryNumbers) {
  EXPECT_EQ(parse_library_action("library:5"), 5u);
  EXPECT_EQ(parse_library_action("library:05"), 5u);
  // The largest 64-bit number still reads; one more would overflow and gives nullopt instead of
  // wrapping to 0.
  EXPECT_EQ(parse_library_action("library:18446744073709551615"), 18446744073709551615u);
  for (const char* none : {"library:", "library:5x", "library:-1", "library:18446744073709551616", "library: 5"}) {
    EXPECT_EQ(parse_library_action(none), std::nullopt) << none;
  }
  EXPECT_EQ(parse_library_key("m12"), 12u);
  EXPECT_EQ(parse_library_key("x12"), std::nullopt);
  EXPECT_EQ(library_element_id(7), "library-7");
}

// A theme shows by its name, without the dash its folder's name starts
// with; a second look of a theme with a plain folder too is numbered.
TEST(MapPages, ThemesShowWithoutTheirFoldersDash) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"-Beach", "Beach"}, {"-Farm", "Farm"}, {"-Desert", "Desert 2"}, {"Desert", "Desert"}, {"Urban", "Urban"}};
  for (const auto& [folder, shown] : cases) EXPECT_EQ(theme_shown_name(folder), shown) << folder;
}

}  // namespace
}  // namespace pvr::app
