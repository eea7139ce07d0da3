/// @file match_view_makers_test.cpp The match's art loaded with the match
/// view's makers: the words, the driver and the text pictures they make, and
/// the text pictures' failures inside the art's.
#include "game/view_makers/match_view_makers.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/resources/art_fixture.h"
#include "game/resources/match_resources.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

/// The stand-in folder's files that a match's art reads, after a change.
struct StandinGame : art_test::ArtFolder {
  using ArtFolder::ArtFolder;
  std::expected<std::unique_ptr<MatchResources>, std::string> load(std::int32_t width) const {
    return load_match_art(game(), "English", art_test::art_land({}), art_test::art_record(2, 500), width, {},
                          match_view_makers());
  }
};

TEST(MatchViewMakers, TheArtLoadsWithTheMatchsTextPieces) {
  const StandinGame folder;
  auto loaded = folder.load(800);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  MatchResources& resources = **loaded;

  // The folder has no English texts: the words are their keys.
  EXPECT_EQ(resources.words().phrase("GAME_UTIL"), "GAME_UTIL");
  EXPECT_EQ(resources.words().weapon_names()[1], "GAME_BAZOOKA");
  EXPECT_EQ(resources.board_phrases()[7], "GAME_YES");
  ASSERT_NE(resources.words().board_texts(), nullptr);

  const assets::Font* standard = resources.text_driver().font(9);
  ASSERT_NE(standard, nullptr);
  const ScenePictures scene = resources.scene_pictures();
  ASSERT_NE(scene.text_pictures, nullptr);
  EXPECT_EQ(scene.team_panel_top, standard->height);
  for (std::int32_t id : {1, 17, 18, 22, 40, 42}) EXPECT_TRUE(resources.image(id).has_value()) << id;
  EXPECT_FALSE(resources.image(43).has_value());
  EXPECT_EQ(resources.image(42)->width, 226);
  EXPECT_EQ(resources.image(18)->width, std::min(800, 1280));

  renderer::match_view::MatchTextPictures* store = scene.text_pictures->store();
  ASSERT_NE(store, nullptr);
  const auto drawn = store->board().draw(0, {"GAME_YES", 6, 0, 0, 0x10000});
  ASSERT_TRUE(drawn.has_value());
  EXPECT_GT(drawn->width, 1);
  ASSERT_TRUE(resources.remake_text_pictures().has_value());
}

TEST(MatchViewMakers, TextPicturesThatCantBeMadeStopTheArt) {
  const std::string build = "the match's art doesn't build: ";
  const StandinGame folder;
  for (const std::int32_t width : {0, -1}) {
    const auto loaded = folder.load(width);
    ASSERT_FALSE(loaded.has_value()) << width;
    EXPECT_EQ(loaded.error(), build + fmt::format("the match's text doesn't fit a screen {} wide", width));
  }
  for (const char* font : {"stdred1.fnt", "lnumred1.fnt", "digiwht.fnt"}) {
    const StandinGame without([&](test::StandinFolder& f) { ASSERT_TRUE(f.remove_from("Data/Gfx/Gfx0.dir", font)); });
    const auto loaded = without.load(800);
    ASSERT_FALSE(loaded.has_value()) << font;
    EXPECT_EQ(loaded.error(), build + "the game's files have no font for the match's text") << font;
  }
}

}  // namespace
}  // namespace pvr::game
