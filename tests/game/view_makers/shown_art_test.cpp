/// @file shown_art_test.cpp A shown world's art taken from the match's
/// resources: the sprites, pictures, land, HUD stores and menus it points
/// at, and the rising texts drawn through the match's pop-up pictures.
#include "game/view_makers/shown_art.h"

#include <gtest/gtest.h>

#include "game/resources/art_fixture.h"
#include "game/view_makers/match_view_makers.h"

namespace pvr::game {
namespace {

TEST(ShownArt, PointsAtTheResourcesPieces) {
  const art_test::ArtFolder folder;
  auto loaded = load_match_art(folder.game(), "English", art_test::art_land({}), art_test::art_record(2, 500), 800,
                               {}, match_view_makers());
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  MatchResources& resources = **loaded;
  const auto shown = make_shown_art(resources);
  const WorldArt& art = shown->world;

  EXPECT_EQ(art.sprites, resources.art().sprites.get());
  EXPECT_EQ(art.images, &resources);
  EXPECT_EQ(art.land.land.width, static_cast<std::int32_t>(resources.art().land.land.width));
  EXPECT_EQ(art.land.land.height, static_cast<std::int32_t>(resources.art().land.land.height));
  EXPECT_EQ(art.colours, resources.art().colours);
  EXPECT_EQ(art.gfx_bank, &resources.art().gfx_bank);
  EXPECT_NE(art.hud.timer, nullptr);
  EXPECT_NE(art.hud.board, nullptr);
  EXPECT_NE(art.hud.teams, nullptr);
  EXPECT_EQ(art.hud.words, resources.words().board_texts());
  EXPECT_EQ(art.hud.row_height, resources.scene_pictures().team_panel_top);
  EXPECT_NE(art.menus, nullptr);
  EXPECT_EQ(art.menu_driver, &resources.text_driver());
  EXPECT_EQ(art.objects, &shown->objects);
  EXPECT_EQ(shown->objects.pictures, &shown->pictures);

  EXPECT_EQ(art.resources, &resources);
  EXPECT_TRUE(static_cast<bool>(shown->objects.preview)) << "objects are drawn moved by the step's fraction";

  ASSERT_TRUE(art.effects.has_value());
  // The waves and the sky take the sky gradient's colours; the debris fall
  // when the theme gave their sprite.
  ASSERT_FALSE(resources.sky_column().empty());
  EXPECT_EQ(art.effects->wave_bytes.data(), resources.sky_column().data());
  EXPECT_EQ(art.effects->wave_bytes.size(), resources.sky_column().size());
  EXPECT_EQ(art.effects->debris, resources.art().sprites->static_sprite(622) != nullptr);
  EXPECT_FALSE(art.effects->fallout);
  EXPECT_EQ(art.effects->wind_bar_id, image_ids::kSpare);
  ASSERT_NE(art.effects->wind_bar, nullptr);
  EXPECT_EQ(resources.image(static_cast<std::int32_t>(image_ids::kSpare))->bytes.data(),
            art.effects->wind_bar->pixels().data());

  // A rising text is drawn into a picture the resources answer by its id.
  ASSERT_NE(art.effects->popups, nullptr);
  const auto drawn = art.effects->popups->draw(7, 0, {.text = "25", .column = 6});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_GT(drawn->width, 1);
  const auto picture = resources.image(static_cast<std::int32_t>(drawn->image));
  ASSERT_TRUE(picture.has_value());
  EXPECT_GE(picture->width, drawn->width);
  art.effects->popups->drop(7);
  EXPECT_FALSE(resources.image(static_cast<std::int32_t>(drawn->image)).has_value());
}

}  // namespace
}  // namespace pvr::game
