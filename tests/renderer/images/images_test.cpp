/// @file images_test.cpp Picture sets, the sky gradient, Gfx sprites by id and
/// the loading screen.
#include <gtest/gtest.h>

#include <set>

#include "renderer/images/image_set.h"
#include "renderer/images/loading_screen.h"
#include "renderer/images/sky.h"
#include "support/img_writer.h"
#include "support/sprite_fixtures.h"

namespace pvr::renderer {
namespace {

using test::archive_of;

// Checks how pictures are found and built from small archives written in memory: image sets, the
// sky, sprites by id and the loading screen's disc. The sky tests fill part of a colour bank, then
// ask for a sky whose gradient has to share what room is left. What comes back is the file's own
// picture or a dithered one, together with the bank as the call changed it. The helper here gives
// n colours that differ only in red, 1, 3, 5 and so on, so a colour in the bank can be traced to
// its place in the gradient.
std::vector<assets::Rgb> grey_colours(std::size_t n) {
  std::vector<assets::Rgb> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::uint8_t>(2 * i + 1), 7, 9});
  return out;
}

/// An 8-wide gradient whose rows run through colour numbers 1 to n.
utils::Bytes gradient(std::size_t n, std::uint16_t height) {
  std::vector<std::uint8_t> values;
  for (std::uint16_t y = 0; y < height; ++y) {
    // Spreads n colours evenly over the rows: with 40 colours and 120 rows each takes three, row 0
    // getting number 1 and row 119 getting 39 + 1 = 40.
    for (int x = 0; x < 8; ++x) values.push_back(static_cast<std::uint8_t>(1 + (y * n) / height));
  }
  return test::write_packed_img(8, height, grey_colours(n), values);
}

/// The theme bank with used colours already handed out.
assets::Palette theme_bank(std::size_t used) {
  // The bank hands out indices 143 to 254, 112 in all. Each colour below differs in green, so each
  // takes an index of its own, and none equals a gradient colour, whose blue is 9.
  assets::Palette bank(143, 254);
  for (std::size_t i = 0; i < used; ++i) bank.index_of({200, static_cast<std::uint8_t>(i), 1});
  return bank;
}

TEST(ImageSet, GivesItsPicturesByIdInPlace) {
  std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
  // Two pixels wide but four bytes from row to row: the zeros are padding, and width and stride
  // must not be mixed up.
  pictures.push_back({1, OwnedPicture{2, 1, 4, {1, 2, 0, 0}}});
  const ImageSet set(std::move(pictures));
  const auto picture = set.image(1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(picture->stride, 4);
  EXPECT_EQ(picture->bytes[1], 2);
  EXPECT_FALSE(set.image(2));
}

TEST(MakeSky, TakesTheFileAsItIsOnlyForAFittingLand) {
  const auto archive = archive_of({{"gradient.img", gradient(40, 120)}});
  auto empty_bank = theme_bank(0);
  // Without an archive there is no sky, even at the height that fits.
  EXPECT_FALSE(make_sky(nullptr, empty_bank, 0, 696).made);

  // 96 colours used and a height of 696 is the one pair here for which the file's picture is taken
  // unchanged, 8 wide.
  auto bank = theme_bank(96);
  const Sky fitting = make_sky(&archive, bank, 96, 696);
  ASSERT_TRUE(fitting.made);
  EXPECT_EQ(fitting.made->width, 8);
  EXPECT_FALSE(fitting.as_read);
  EXPECT_EQ(bank.handed_out_count, 112);  // 16 of the 40 colours found room

  // Each pair misses the fitting case by one value: a colour too many in the bank, or another
  // height. Both then get a dithered sky, 64 wide.
  for (const auto& [used, height] : {std::pair{97, 696}, std::pair{96, 700}}) {
    auto other = theme_bank(static_cast<std::size_t>(used));
    const Sky made = make_sky(&archive, other, static_cast<std::uint64_t>(used), height);
    ASSERT_TRUE(made.made);
    EXPECT_EQ(made.made->width, 64);
    EXPECT_EQ(made.made->stride, 64u);
    EXPECT_EQ(made.made->height, height + 220);
    // The rows are followed by 32 spare bytes: for height 696 that is 64 * 916 + 32 = 58'656. The
    // loop below leaves them out.
    EXPECT_EQ(made.made->pixels.size(), 64u * static_cast<std::size_t>(height + 220) + 32);
    EXPECT_FALSE(made.as_read);
    EXPECT_EQ(other.handed_out_count, 112);
    // Every pixel is one of the bank's colours.
    for (std::size_t i = 0; i < 64u * static_cast<std::size_t>(height + 220); ++i) {
      ASSERT_GE(made.made->pixels[i], 143);
    }
  }
  auto broken_bank = theme_bank(0);
  // Three bytes are no readable picture: neither the sky nor the file's picture comes back.
  const auto broken = archive_of({{"gradient.img", utils::make_bytes({1, 2, 3})}});
  const Sky none = make_sky(&broken, broken_bank, 0, 700);
  EXPECT_FALSE(none.made);
  EXPECT_FALSE(none.as_read);
}

TEST(MakeSky, SpreadsTheGradientsColoursOverTheBanksRoom) {
  const auto colours = grey_colours(40);
  const auto archive = archive_of({{"gradient.img", gradient(40, 120)}});
  auto bank = theme_bank(100);
  const Sky sky = make_sky(&archive, bank, 100, 700);
  // The picture as read is left out when the bank can't take all its colours; the smaller gradient
  // below fits and gets it.
  EXPECT_FALSE(sky.as_read);
  ASSERT_EQ(bank.handed_out_count, 112);
  // 100 used colours leave room for 12 of the 40, taken at i * 40 / 12 rounded down: i = 1 gives
  // 3, i = 3 gives 10, i = 11 gives 36. They land from index 143 + 100 = 243 on.
  const std::size_t taken[] = {0, 3, 6, 10, 13, 16, 20, 23, 26, 30, 33, 36};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(bank.colours[243 + i], colours[taken[i]]) << i;

  const auto small = archive_of({{"gradient.img", gradient(10, 40)}});
  auto roomy = theme_bank(20);
  const Sky fits = make_sky(&small, roomy, 20, 700);
  ASSERT_TRUE(fits.as_read);
  EXPECT_EQ(fits.as_read->width, 8);
  // 20 colours were there and all 10 of the gradient's were added.
  EXPECT_EQ(roomy.handed_out_count, 30);
}

TEST(SkyRows, RunBetweenTheKeys) {
  std::array<DeepColour, 7> keys{};
  for (std::int32_t k = 0; k < 7; ++k) keys[static_cast<std::size_t>(k)] = {k * 10'000, 60'000 - k * 10'000, 100};
  const auto rows = sky_row_colours(keys, 916);
  ASSERT_EQ(rows.size(), 916u);
  EXPECT_EQ(rows[0], keys[0]);
  // Seven keys bound six bands of 916 / 6 = 152 rows, so key 1 falls on row 152 and row 76 lies
  // halfway to it.
  EXPECT_EQ(rows[152], keys[1]);
  EXPECT_EQ(rows[76], (DeepColour{5'000, 55'000, 100}));
  // Row 915: b = 5, g = 155, a little past key 6 and clamped.
  EXPECT_EQ(rows[915], (DeepColour{50'000 + (10'000 * 155) / 152, 0, 100}));
  // Five rows over six bands leave none for a band, so the result is empty.
  EXPECT_TRUE(sky_row_colours(keys, 5).empty());
}

TEST(SkyDither, WalksBlocksAlongTheHilbertCurve) {
  const auto one = hilbert_walk(1);
  EXPECT_EQ(one, (std::vector<CurvePoint>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  const auto six = hilbert_walk(6);
  ASSERT_EQ(six.size(), 4096u);
  std::set<std::pair<int, int>> seen;
  for (std::size_t i = 0; i < six.size(); ++i) {
    seen.insert({six[i].x, six[i].y});
    if (i > 0) {
      // Each step goes to a direct neighbour, so an error carried along the walk moves on by one
      // pixel at a time.
      EXPECT_EQ(std::abs(six[i].x - six[i - 1].x) + std::abs(six[i].y - six[i - 1].y), 1);
    }
  }
  // As many different points as steps: the walk enters each pixel of the 64 by 64 block once.
  EXPECT_EQ(seen.size(), 4096u);
  EXPECT_EQ(six.back(), (CurvePoint{63, 0}));

  // A row colour that is exactly a bank colour gets it everywhere.
  assets::Palette bank(143, 254);
  bank.index_of({10, 20, 30});
  bank.index_of({200, 200, 200});
  // Deep colours are 8-bit channels times 256. The 70 rows are more than one block of 64, so a
  // cut-off second block is covered too.
  const std::vector<DeepColour> rows(70, DeepColour{200 * 256, 200 * 256, 200 * 256});
  const auto sky = dither_sky(rows, bank);
  EXPECT_EQ(sky.height, 70);
  // The bank's indices start at 143, so the second colour, which matches exactly, is 144.
  for (std::size_t i = 0; i < 64u * 70; ++i) ASSERT_EQ(sky.pixels[i], 144);
  // Halfway between two colours the errors make the pixels alternate.
  const std::vector<DeepColour> middle(64, DeepColour{105 * 256, 110 * 256, 115 * 256});
  const auto mixed = dither_sky(middle, bank);
  const auto highs = std::count(mixed.pixels.begin(), mixed.pixels.end(), 144);
  // The share of the brighter colour is only bounded, between 1'024 and 3'072 of 4'096 pixels, as
  // the exact pattern depends on how the errors spread.
  EXPECT_GT(highs, 64 * 64 / 4);
  EXPECT_LT(highs, 64 * 64 * 3 / 4);
  // A bank with no colours handed out gives 0 rather than an index of its range.
  EXPECT_EQ(nearest_bank_index(assets::Palette(1, 10), {0, 0, 0}), 0);
}

TEST(ReadGfxSprite, FindsTheTablesFile) {
  test::SprFixture empty = test::frames_sprite(0, 1, 1);
  const auto archive =
      archive_of({{"fallout.spr", test::write_spr(test::frames_sprite(2, 2, 2))}, {"blob.spr", test::write_spr(empty)}});
  // 65'536 on top of 106 still finds fallout.spr: an id beyond 16 bits isn't turned away.
  const auto fallout = read_gfx_sprite(archive, 106 + 65'536);
  ASSERT_TRUE(fallout);
  EXPECT_EQ(fallout->file.frames.size(), 2u);
  EXPECT_EQ(fallout->palette.handed_out_count, 2);
  EXPECT_FALSE(read_gfx_sprite(archive, 619));  // no frames
  EXPECT_FALSE(read_gfx_sprite(archive, 620));  // no row
  EXPECT_FALSE(read_gfx_sprite(archive, 14));   // no file
}

TEST(LoadingScreen, DiscAndCommands) {
  const auto archive = archive_of({{"cdrom.spr", test::write_spr(test::frames_sprite(3, 4, 4))}});
  const auto disc = load_cdrom_sprite(archive);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->set->kind(1), SpriteKind::static_sprite);
  EXPECT_EQ(disc->palette[0], (assets::Rgb{0, 0, 0}));
  EXPECT_EQ(disc->palette[1], (assets::Rgb{1, 10, 20}));
  EXPECT_EQ(disc->palette[3], (assets::Rgb{3, 10, 20}));
  // The three frames' colours end at index 3. What follows is black, but for the last index, which
  // is white.
  EXPECT_EQ(disc->palette[4], (assets::Rgb{0, 0, 0}));
  EXPECT_EQ(disc->palette[255], (assets::Rgb{255, 255, 255}));
  const auto none = load_cdrom_sprite(archive_of({{"other.spr", utils::make_bytes({1})}}));
  ASSERT_TRUE(none);
  // A missing file is no error: the set comes back without a sprite under id 1. Only a file that
  // is there but cut short, as below, gives an error.
  EXPECT_EQ(none->set->kind(1), SpriteKind::none);
  auto broken = test::write_spr(test::frames_sprite(1, 1, 1));
  broken.resize(14);
  EXPECT_EQ(load_cdrom_sprite(archive_of({{"cdrom.spr", broken}})).error(), (SpriteLoadError{1, 0, 1}));

  const auto commands = loading_screen_commands(1'280, 720, 77);
  // For 1'280 by 720 the rectangle starts a full width and height before the origin and ends at
  // half of each, 640 and 360.
  EXPECT_EQ(std::get<FillCommand>(commands[0]), (FillCommand{-1'280, -720, 640, 360, 0}));
  EXPECT_EQ(std::get<SpriteCommand>(commands[1]), (SpriteCommand{0, -3'145'728, 1, 77}));
}

}  // namespace
}  // namespace pvr::renderer
