/// @file load_match_art_test.cpp Loading a match's resources from a game
/// folder: the stand-in folder loads whole, the pictures by image id and the
/// scene's lists, what the view's pieces are made from, every failure's
/// text, and the text pictures made again.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "game/art/gfx_tables.h"
#include "game/resources/match_resources.h"
#include "sim/setup/version_flags.h"
#include "support/land_theme.h"
#include "support/temp_dir.h"

namespace pvr::game {

namespace {


/// Records what the view's pieces are made from; the text pictures answer
/// id 5 with a picture as wide as the screen they were made for, and fail
/// with `refusal` (when set) below a width of 640.
struct RecordingMakers final : MatchViewMakers {
  // The making methods are const, so what they record has to be mutable. This one stays empty
  // until a weapon panel has been made.
  mutable std::optional<std::int32_t> panel_font_height;
  mutable std::string panel_util;
  mutable std::array<std::int32_t, 4> board_colours{};
  mutable std::int32_t board_scale = 0;
  mutable std::vector<std::int32_t> text_widths;
  // Can be set after loading, to make a later remake fail where the first making succeeded.
  std::optional<TextSizeError> refusal;

  // A picture's width shows which screen width it was made for, so a test can tell old pictures
  // from new ones.
  struct WidthPictures final : TextPictures {
    explicit WidthPictures(std::int32_t w) : bytes(static_cast<std::size_t>(w), 7), width(w) {}
    std::optional<renderer::PictureView> image(std::int32_t id) const override {
      if (id != 5) return std::nullopt;
      // One row high with a stride equal to its width, over `bytes`, so this object has to outlive
      // the view.
      return renderer::PictureView{width, 1, width, bytes};
    }
    // The scene's `team_panel_top` of 13 in the first test comes from this height.
    std::int32_t team_panel_height() const override { return 14; }
    std::vector<std::uint8_t> bytes;
    std::int32_t width;
  };

  // The makers that only need to work pass straight on to the placeholders; the others note their
  // inputs first and then do the same.
  std::unique_ptr<MatchWords> make_words(const filesystem::GameFolder& folder, std::string_view language,
                                         std::int32_t version) const override {
    return placeholder_view_makers().make_words(folder, language, version);
  }
  std::unique_ptr<TextDriver> make_text_driver(const FontList& fonts) const override {
    return placeholder_view_makers().make_text_driver(fonts);
  }
  std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_text_pictures(const TextDriver&,
                                                                                 std::int32_t width) const override {
    // Noted before the refusal is looked at, so failed attempts are in the list too.
    text_widths.push_back(width);
    // At 320 wide a set refusal takes effect; at 800 it would not.
    if (refusal && width < 640) return std::unexpected(*refusal);
    return std::make_unique<WidthPictures>(width);
  }
  std::unique_ptr<WeaponPanel> make_weapon_panel(const WeaponPanelInputs& inputs) const override {
    panel_font_height = inputs.font_height;
    panel_util = inputs.util_phrase;
    return placeholder_view_makers().make_weapon_panel(inputs);
  }
  std::unique_ptr<TextBoards> make_text_boards(const std::array<std::int32_t, 4>& colours,
                                               std::int32_t scale) const override {
    board_colours = colours;
    board_scale = scale;
    return placeholder_view_makers().make_text_boards(colours, scale);
  }
  std::unique_ptr<ChatPanel> make_chat_panel(const ChatPanelSource& chat, std::int32_t width, std::int32_t height,
                                             const ColourRecord& colours, const TextDriver& driver,
                                             const MatchWords& words) const override {
    return placeholder_view_makers().make_chat_panel(chat, width, height, colours, driver, words);
  }
};

// Two teams that differ in their graves, so one record covers both a grave that is present and one
// that is absent. The wins option of 2 comes back in the first board phrase.
sim::setup::SettingsRecord two_teams_record(std::int32_t version = 500) {
  auto record = art_test::art_record(2, version);
  record.block.teams[1].slot_value_plus_one = 3;  // no grave of its own
  record.block.options.set_u8(sim::setup::kMatchWinsOption, 2);
  return record;
}

// Loads once at 800 wide and then compares three views of the result: the pictures by id, the
// scene's lists, and the inputs that the makers noted.
TEST(LoadMatchArt, LoadsTheStandinFolderWholeAndAnswersEveryImageId) {
  const art_test::ArtFolder folder;
  const RecordingMakers makers;
  int steps = 0;
  auto loaded = load_match_art(folder.game(), "English", art_test::art_land({}), two_teams_record(), 800,
                               [&] { ++steps; }, makers);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // The callback runs once for each step, so a step added to or dropped from the loading changes
  // this count.
  EXPECT_EQ(steps, 694);
  MatchResources& resources = **loaded;
  const MatchArt& art = resources.art();

  // Ids are written unsigned because those of the match's own pictures have the top bit set; the
  // cast at the call makes them the negative values that `image` takes.
  struct Case {
    std::uint32_t id;
    bool present;
  };
  // Flags start at 0x80000006, one for each team, so 0x80000008 is a third team's and absent.
  // Graves start at 0x8000000C, two for each team, so 0x8000000E is the second team's, which has
  // none. Girder pictures run from 0x80000018 to 0x8000002A, and 0x8000002B lies just past them.
  // Of the plain ids, the recording text pictures answer 5 alone.
  const Case cases[] = {
      {0x80000000, true},  {0x80000001, true},  {0x80000002, true},  {0x80000003, true},  {0x80000004, true},
      {0x80000005, false}, {0x80000006, true},  {0x80000007, true},  {0x80000008, false}, {0x8000000B, false},
      {0x8000000C, true},  {0x8000000D, true},  {0x8000000E, false}, {0x8000000F, false}, {0x80000010, false},
      {0x80000018, true},  {0x80000019, true},  {0x8000002A, true},  {0x8000002B, false}, {0xFFFFFFFF, false},
      {5, true},           {6, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resources.image(static_cast<std::int32_t>(c.id)).has_value(), c.present) << std::hex << c.id;
  const auto spare = resources.image(static_cast<std::int32_t>(image_ids::kSpare));
  ASSERT_TRUE(spare);
  EXPECT_EQ(spare->width, 181);
  EXPECT_EQ(spare->height, 17);
  // As wide as the screen passed to the loading, so the text pictures were made for that screen.
  EXPECT_EQ(resources.image(5)->width, 800);
  EXPECT_EQ(resources.screen_width(), 800);

  // The chat panel's band is there once the world has made it.
  resources.make_chat_panel(ChatPanelSource{}, 640, 40);
  EXPECT_TRUE(resources.image(static_cast<std::int32_t>(image_ids::kChatBand)).has_value());

  // Girder sizes: the stop sign, then the short and the long girders.
  const auto sizes = resources.girder_sizes();
  EXPECT_EQ(sizes[0], (ImageSize{static_cast<std::int32_t>(0x80000018), art.weapon_icons.stop_sign->width,
                                 art.weapon_icons.stop_sign->height}));
  // Entry 0 is the stop sign, 1 to 9 are the short girders and 10 to 18 the long ones. The last
  // short girder, n = 8, has id 0x80000021, directly before the first long one at 0x80000022.
  for (std::size_t n = 0; n < kGirderSizes; ++n) {
    EXPECT_EQ(sizes[1 + n].id, static_cast<std::int32_t>(0x80000019 + n));
    EXPECT_EQ(sizes[1 + n].width, art.weapon_icons.short_girders[n]->width);
    EXPECT_EQ(sizes[10 + n].id, static_cast<std::int32_t>(0x80000022 + n));
    EXPECT_EQ(sizes[10 + n].height, art.weapon_icons.long_girders[n]->height);
  }

  const ScenePictures scene = resources.scene_pictures();
  EXPECT_EQ(scene.spare_id, static_cast<std::int32_t>(0x80000001));
  EXPECT_EQ(scene.wind_left.width, art.weapon_icons.wind_left->width);
  // One less than the height of 14 that `WidthPictures` reports.
  EXPECT_EQ(scene.team_panel_top, 13);
  EXPECT_EQ(scene.flags[0], (FlagImage{static_cast<std::int32_t>(0x80000006), true}));
  EXPECT_EQ(scene.flags[1], (FlagImage{static_cast<std::int32_t>(0x80000007), true}));
  // The record has two teams, so the places from the third on keep their default value.
  EXPECT_EQ(scene.flags[2], FlagImage{});
  EXPECT_EQ(scene.graves[0][0], (ImageSize{static_cast<std::int32_t>(0x8000000C), 24, 32}));
  EXPECT_EQ(scene.graves[0][1], (ImageSize{static_cast<std::int32_t>(0x8000000D), 24, 32}));
  // The second team's `slot_value_plus_one` leaves it without a grave of its own, although its
  // record does hold grave pixels.
  EXPECT_EQ(scene.graves[1][0], ImageSize{});
  ASSERT_EQ(scene.icons.size(), 71u);
  EXPECT_EQ(scene.girders.size(), 19u);
  // The list has a place for each index, with or without a picture, so a weapon's number can be
  // used as the index; the first place and the last two are empty.
  EXPECT_FALSE(scene.icons[0] || scene.icons[69] || scene.icons[70]);
  ASSERT_TRUE(scene.icons[1]);
  EXPECT_EQ(scene.icons[1]->width, art.weapon_icons.icons[1].lo->width);
  // The late icons repeat the main list from 63 on: late icon 0 has to be present exactly when
  // icon 63 is.
  for (std::size_t k = 0; k < kLateWeapons; ++k)
    EXPECT_EQ(scene.late_icons[k].has_value(), scene.icons[63 + k].has_value()) << k;

  // What the view's pieces were made from.
  EXPECT_EQ(resources.chat_font_height(), art.fonts[14]->height);
  // The chat and the weapon panel have to agree on one font, number 14, whose height both are
  // given.
  EXPECT_EQ(makers.panel_font_height, art.fonts[14]->height);
  EXPECT_EQ(makers.panel_util, "GAME_UTIL");
  // The order matters, as the boards take the four colours by position: 8, 7, 4 and then 1.
  EXPECT_EQ(makers.board_colours, (std::array{art.colours[8], art.colours[7], art.colours[4], art.colours[1]}));
  // A scale of one in 16.16.
  EXPECT_EQ(makers.board_scale, 0x10000);
  // The placeholder words show a phrase's key instead of its text; the 2 is the number of wins set
  // in `two_teams_record`.
  EXPECT_EQ(resources.board_phrases()[0], "GAME_ROUNDS_TO_WIN 2");
  EXPECT_EQ(resources.board_phrases()[8], "GAME_NO");
  // The second sky picture is preferred, and the first serves when there is no second. The column
  // is that picture's leftmost one, with one value for each row.
  const auto& sky = art.sky[1] ? *art.sky[1] : *art.sky[0];
  ASSERT_EQ(resources.sky_column().size(), sky.height);
  for (std::uint16_t y = 0; y < sky.height; ++y) EXPECT_EQ(resources.sky_column()[y], sky.pixel(0, y));
}

// Every case spoils one thing in an otherwise complete folder, land or record and compares the
// whole text, so a failure reported under another cause shows up too.
TEST(LoadMatchArt, EachFailureGivesItsText) {
  // The broken sprite's file and the id in the expected text come from the same row, so the case
  // holds whatever the table has there.
  const renderer::SpriteRow& row = gfx_sprite_table()[5];
  // The defaults describe a load that works, so a case states only what it changes.
  struct Case {
    std::string_view what;
    std::function<void(test::StandinFolder&)> change;
    std::int32_t version = 500;
    art_test::LandShape land{};
    std::optional<TextSizeError> refusal{};
    std::string text;
  };
  // Begins the texts of failures met while building the art. An archive that doesn't open is
  // reported before that, without it.
  const std::string build = "the match's art doesn't build: ";
  // The case with a missing theme also needs a land of 80 colours and a `textured` value above 0.
  // The last two cases have different causes but share one text.
  const Case cases[] = {
      {"no Gfx0", [](test::StandinFolder& f) { f.archives.erase("Data/Gfx/Gfx0.dir"); }, 500, {}, {},
       "DATA\\Gfx\\Gfx0.dir doesn't open"},
      {"logic version 32", {}, 32, {}, {},
       build + "logic version 32 draws from the GfxC archive; replays that old aren't supported"},
      {"no fill.img", [](test::StandinFolder& f) { f.remove_from("Data/Gfx/Water.dir", "fill.img"); }, 500, {}, {},
       build + "Water.dir has no fill.img"},
      {"a sprite that doesn't read",
       [&](test::StandinFolder& f) { f.put_in("Data/Gfx/Gfx0.dir", row.file, test::text_bytes("?")); }, 500, {}, {},
       build + fmt::format("sprite {} doesn't read", row.id)},
      {"extra glyphs of another height",
       [](test::StandinFolder& f) { f.files["Data/Gfx/FontExt/std2.fex"] = f.files.at("Data/Gfx/FontExt/sml2.fex"); },
       500, {}, {}, build + "font 9 doesn't read"},
      {"no soil.img", [](test::StandinFolder& f) { f.remove_from("Data/Level/Forest/Level.dir", "soil.img"); }, 500,
       {}, {}, build + "the theme's soil or grass doesn't read"},
      {"a textured land without its theme archive", {}, 500,
       {.colours = 80, .textured = 4, .theme = "data\\Level\\Nowhere"}, {}, build + "the theme's Level.dir is missing"},
      {"a screen too narrow for the text", {}, 500, {}, TextSizeError::no_width,
       build + "the match's text doesn't fit a screen 320 wide"},
      {"no font for the text", {}, 500, {}, TextSizeError::no_font,
       build + "the game's files have no font for the match's text"},
      {"no font set for the text", {}, 500, {}, TextSizeError::no_font_set,
       build + "the game's files have no font for the match's text"},
  };
  for (const Case& c : cases) {
    // Each case writes its own folder, so one change can't reach the next case. The cases with no
    // change pass an empty function, which the fixture skips.
    const art_test::ArtFolder folder(c.change);
    RecordingMakers makers;
    // The screen below is 320 wide, under the 640 at which these makers stop refusing, so a
    // refusal that is set does take effect.
    makers.refusal = c.refusal;
    const auto loaded = load_match_art(folder.game(), "English", art_test::art_land(c.land), two_teams_record(c.version),
                                       320, {}, makers);
    // Asserted rather than expected, because `error()` may only be read when there is no value.
    ASSERT_FALSE(loaded.has_value()) << c.what;
    EXPECT_EQ(loaded.error(), c.text) << c.what;
  }
  // Causes the loading can't meet: it takes at most six teams and has
  // checked the land before the art reads it.
  EXPECT_EQ(art_error_text(ArchiveArtError{2}, 500), "it has too many teams");
  // These causes are handed straight to the text function, since no change to the folder would
  // bring them about.
  EXPECT_EQ(art_error_text(LandArtError{0}, 500), "the land doesn't read");
}

TEST(LoadMatchArt, TextPicturesThatCantBeMadeAgainLeaveTheOldOnes) {
  const art_test::ArtFolder folder;
  RecordingMakers makers;
  // The makers are still used after the loading, by each remake, so they are declared first and
  // outlive the resources.
  auto loaded = load_match_art(folder.game(), "English", art_test::art_land({}), two_teams_record(), 320, {}, makers);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  MatchResources& resources = **loaded;
  ASSERT_TRUE(resources.remake_text_pictures().has_value());
  // Remaking takes no width: it uses the one given at loading, so 320 stands twice.
  EXPECT_EQ(makers.text_widths, (std::vector<std::int32_t>{320, 320}));

  // Changes the makers that the loaded resources already use, so the next remake fails while the
  // pictures from the last one still exist.
  makers.refusal = TextSizeError::no_width;
  const auto remade = resources.remake_text_pictures();
  ASSERT_FALSE(remade.has_value());
  EXPECT_EQ(remade.error(), "the match's text doesn't fit a screen 320 wide");
  // The failed remake must not have dropped or emptied the pictures: id 5 still answers, at its
  // old width.
  const auto kept = resources.image(5);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->width, 320);
}

}  // namespace
}  // namespace pvr::game
