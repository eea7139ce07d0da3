/// @file map_preview_test.cpp Previews of built land: where the land sits,
/// how its boxes are averaged and how the water hides it.
#include "game/maps/map_preview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "assets/maps/files/map_file.h"
#include "assets/maps/files/png_writer.h"
#include "filesystem/game_folder.h"
#include "game/maps/land_pictures.h"
#include "game/maps/map_land.h"
#include "support/map_folder.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

using test::land_picture;

// The fields follow the byte order of a preview pixel, and the defaulted comparison lets a check
// cover all four at once.
struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Counts on rows of 480 pixels with four bytes each and checks no bounds, so x has to be below 480
// and y below 160. Pixel (19, 1) starts at byte (480 + 19) * 4 = 1996.
Rgba at(const MapPicture& preview, int x, int y) {
  const std::uint8_t* p = preview.pixels.data() + (static_cast<std::size_t>(y) * 480 + static_cast<std::size_t>(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A palette of two colours: index 1 (10, 20, 30), index 2 (21, 40, 61).
assets::Palette two_colours() {
  assets::Palette palette(1, 255);
  // The order of the calls gives the indexes: the first colour becomes 1, the second 2. Two of the
  // channel sums are odd, 10 + 21 and 30 + 61, so an average of both shows its rounding: 15 and
  // 45, each rounded down.
  palette.index_of({10, 20, 30});
  palette.index_of({21, 40, 61});
  return palette;
}

TEST(MapPreview, FullLandOfMapSizeSitsCentredOnTheBottom) {
  const assets::Palette palette = two_colours();
  assets::LandRecord land;
  land.land = land_picture(8, 1920, 696, [](int, int) { return 1; });
  // The height is the tighter limit: 1920 * 160 / 696 is 441.4, so the width becomes 441, and 696
  // * 441 / 1920 is 159.9, so the height becomes 159. The 39 columns left over are split with 19
  // on the left, and the one spare row goes on top.
  const MapPicture preview = map_preview_of_land(land, palette);
  ASSERT_EQ(preview.width, 480);
  ASSERT_EQ(preview.height, 160);
  ASSERT_EQ(preview.pixels.size(), 307'200u);
  // 441 x 159 at x 19, y 1.
  const Rgba solid{10, 20, 30, 255};
  const Rgba clear{0, 0, 0, 0};
  // Columns 18 and 460 lie just outside the land, and 19 and 459 are its first and last, so a
  // shift by one pixel either way fails.
  for (int x : {0, 18, 460, 479}) EXPECT_EQ(at(preview, x, 100), clear) << x;
  for (int x : {19, 200, 459}) {
    EXPECT_EQ(at(preview, x, 0), clear) << x;
    EXPECT_EQ(at(preview, x, 1), solid) << x;
    EXPECT_EQ(at(preview, x, 159), solid) << x;
  }
}

TEST(MapPreview, BoxesAverageTheLandAndAreAsOpaqueAsItsShare) {
  // 960 x 320 shrinks to 480 x 160: 2 x 2 boxes, filling the preview.
  const assets::Palette palette = two_colours();
  struct Case {
    const char* what;
    std::function<std::uint8_t(int, int)> land;
    std::optional<std::function<std::uint8_t(int, int)>> solid;
    Rgba expected;
  };
  // Alpha is the solid share of the box times 255, rounded down: two pixels of four give 127, one
  // gives 63. The colour is averaged over the solid pixels alone, so the quarter case keeps the
  // full (21, 40, 61) and isn't darkened by its three empty pixels.
  const Case cases[] = {
      {"half the box is land", [](int x, int y) -> std::uint8_t { return y % 2 == 0 ? 1 + x % 2 : 0; }, std::nullopt,
       {15, 30, 45, 127}},
      {"the solid mask decides, the land gives the colours", [](int x, int) -> std::uint8_t { return 1 + x % 2; },
       [](int, int y) -> std::uint8_t { return y % 2; }, {15, 30, 45, 127}},
      {"a quarter", [](int x, int y) -> std::uint8_t { return x % 2 == 0 && y % 2 == 0 ? 2 : 0; }, std::nullopt,
       {21, 40, 61, 63}},
      {"no land", [](int, int) -> std::uint8_t { return 0; }, std::nullopt, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    assets::LandRecord land;
    land.land = land_picture(8, 960, 320, c.land);
    // Without a solid mask, any land pixel that isn't 0 counts as solid.
    if (c.solid) land.solid_mask = land_picture(1, 960, 320, *c.solid);
    const MapPicture preview = map_preview_of_land(land, palette);
    // The patterns repeat every two pixels, so every box is alike, and two opposite corners and
    // the middle can stand for all of them.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{479, 159}, std::pair{240, 80}})
      EXPECT_EQ(at(preview, x, y), c.expected) << c.what << " at " << x << "," << y;
  }
}

TEST(MapPreview, FullWaterShowsOnlyTheTopRow) {
  // Row 0 holds colour 2, the rest colour 1: only row 0 is above the water.
  const assets::Palette palette = two_colours();
  // 100 and anything above it, as well as any of these negative levels, count as full water.
  for (const std::int32_t water : {100, 101, 250, -1, -100}) {
    assets::LandRecord land;
    land.water_level = water;
    land.land = land_picture(8, 1920, 696, [](int, int y) -> std::uint8_t { return y == 0 ? 2 : 1; });
    const MapPicture preview = map_preview_of_land(land, palette);
    // One row of 1920 pixels shrinks to 480 x 0.25, and the height is held at one row, which sits
    // on the bottom line of the preview.
    EXPECT_EQ(at(preview, 0, 159), (Rgba{21, 40, 61, 255})) << water;
    EXPECT_EQ(at(preview, 479, 159), (Rgba{21, 40, 61, 255})) << water;
    EXPECT_EQ(at(preview, 240, 158), (Rgba{0, 0, 0, 0})) << water;
  }
  // Half the height under water: the shown part is 1920 x 348.
  assets::LandRecord half;
  half.water_level = 50;
  // The colour changes exactly at the water line, 50 percent of 696 rows. If one row below it were
  // counted, colour 1 would be mixed into the bottom line.
  half.land = land_picture(8, 1920, 696, [](int, int y) -> std::uint8_t { return y < 348 ? 2 : 1; });
  const MapPicture preview = map_preview_of_land(half, palette);
  EXPECT_EQ(at(preview, 0, 39), (Rgba{0, 0, 0, 0}));  // 480 x 87 at y 73
  EXPECT_EQ(at(preview, 0, 73), (Rgba{21, 40, 61, 255}));
  EXPECT_EQ(at(preview, 479, 159), (Rgba{21, 40, 61, 255}));
  EXPECT_EQ(at(preview, 0, 72), (Rgba{0, 0, 0, 0}));
}

TEST(MapPreview, NarrowAndTinyLandKeepTheirShape) {
  const assets::Palette palette = two_colours();
  // 100 x 1000: 16 x 160 at x 232.
  assets::LandRecord tall;
  tall.land = land_picture(8, 100, 1000, [](int, int) { return 1; });
  const MapPicture preview = map_preview_of_land(tall, palette);
  EXPECT_EQ(at(preview, 231, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(at(preview, 232, 0), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(at(preview, 247, 159), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(at(preview, 248, 159), (Rgba{0, 0, 0, 0}));

  // 256 x 40960 of one bright colour: one column of 256 x 256 boxes, whose
  // colour sums are far larger than a single row's.
  assets::Palette bright(1, 255);
  bright.index_of({250, 251, 252});
  assets::LandRecord deep;
  deep.land.bits = 8;
  deep.land.width = 256;
  deep.land.height = 40960;
  deep.land.stride = 256;
  // The rows are followed by 32 spare bytes, so the pixel data is longer than height times stride
  // and its size can't be used to work out the height.
  deep.land.pixels.assign(std::size_t{256} * 40960 + 32, 1);
  // The scale is 40960 / 160 = 256, which leaves a single column at x 239. One row of a box sums
  // to at most 256 * 252 = 64512, which fits in 16 bits, but the whole box reaches 16515072, which
  // doesn't.
  const MapPicture column = map_preview_of_land(deep, bright);
  for (int y : {0, 80, 159}) {
    EXPECT_EQ(at(column, 238, y), (Rgba{0, 0, 0, 0})) << y;
    EXPECT_EQ(at(column, 239, y), (Rgba{250, 251, 252, 255})) << y;
    EXPECT_EQ(at(column, 240, y), (Rgba{0, 0, 0, 0})) << y;
  }

  assets::LandRecord empty;
  // An empty picture gives one pixel's box, which nothing covers.
  const MapPicture none = map_preview_of_land(empty, palette);
  // Empty land still gives a preview of the usual size, fully transparent, so callers need no
  // special case for it.
  EXPECT_EQ(none.pixels, std::vector<std::uint8_t>(307'200, 0));
}

TEST(MapPreview, LandFileBytesPreviewAsTheirRecord) {
  assets::Palette palette = two_colours();
  assets::LandRecord land;
  land.water_level = 10;
  land.land = land_picture(8, 640, 320, [](int x, int y) -> std::uint8_t { return y > 100 + x / 8 ? 1 + (x / 3) % 2 : 0; });
  // The mask begins 20 rows below the land's own pixels. The band between them has colours but
  // isn't solid, so the two previews agree only if the mask survives the trip through the file.
  land.solid_mask = land_picture(1, 640, 320, [](int x, int y) -> std::uint8_t { return y > 120 + x / 8; });
  land.land_mask = land.solid_mask;
  const auto bytes = assets::write_land_file(land, palette);
  ASSERT_TRUE(bytes.has_value());
  const auto preview = map_preview(*bytes);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(*preview, map_preview_of_land(land, palette));

  // Land that breaks off after 40 bytes gives no preview at all, not a partly filled one.
  utils::Bytes cut(bytes->begin(), bytes->begin() + 40);
  EXPECT_FALSE(map_preview(cut).has_value());
  EXPECT_FALSE(map_preview({}).has_value());
}

// A picture map file of the size with pixel(x, y) as its picture, three
// colours and this water level, carving no spawn places.
utils::Bytes picture_map(std::uint32_t width, std::uint32_t height, std::uint32_t water_level,
                         const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& pixel) {
  assets::PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colour_count = 3;
  picture.palette[1] = {90, 60, 30};
  picture.palette[2] = {30, 60, 90};
  picture.pixels.resize(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) picture.pixels[std::size_t{y} * width + x] = pixel(x, y);
  // With no objects, bridges or spawn places, nothing is added to the picture or cut from it. That
  // is what allows a preview made from its rows alone to match the built land.
  picture.level = {.land_seed = 11, .object_seed = 12, .cavern = 0, .shape = 0, .border = 1, .objects_percent = 0,
                   .bridges_percent = 0, .water_level = water_level,
                   .theme_code = assets::theme_code({.index = 5, .group = 0}), .last_field = 0, .spawn_places = 0};
  const auto halves = assets::write_png_map(picture);
  // The function returns a value, so it can't use a fatal assertion. On failure it notes the error
  // and returns no bytes, and the caller's own assertion then stops the test.
  EXPECT_TRUE(halves.has_value());
  return halves ? assets::write_picture_map(picture.level, *halves) : utils::Bytes{};
}

// The preview made while a picture map is read is the preview of the land
// built from it, for its shape, its water, its colours and pixels past its
// colours; a file that isn't a readable picture map gives none.
TEST(MapPreview, APictureMapPreviewsAsItsBuiltLandWhileItsRowsAreRead) {
  test::TempDir dir;
  test::put_every_theme(dir);
  const filesystem::GameFolder folder(dir.path());
  const assets::LandOptions open_water{.water_cap = std::nullopt, .spawn_count = 32, .take_file_spawn_places = false};
  // A file with water at 90 is built under this cap of 30, so the preview has to apply the options
  // just as the build does.
  const assets::LandOptions capped{.water_cap = 30, .spawn_count = 32, .take_file_spawn_places = false};
  // The surface is a saw edge that repeats every 97 columns: at x 0 the ground starts at row 54,
  // since 54 * 3 = 162 is above 160, and at x 96 it starts at row 86. Many boxes are therefore
  // only partly solid.
  const auto ground = [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
    return y * 3 > 160 + (x % 97) ? static_cast<std::uint8_t>(1 + (x / 5 + y) % 2) : 0;
  };
  const struct {
    std::string_view what;
    utils::Bytes file;
    assets::LandOptions options;
  } cases[] = {
      {"land below a sky", picture_map(640, 256, 0, ground), open_water},
      {"under water", picture_map(640, 256, 40, ground), open_water},
      {"water past the cap", picture_map(640, 256, 90, ground), capped},
      {"pixels past the colours", picture_map(1000, 600, 0, [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
         // The indexes run from 0 to 5 while the picture declares three colours, so 3, 4 and 5
         // have no colour of their own.
         return static_cast<std::uint8_t>((x * 7 + y * 3) % 6);
       }), open_water},
      {"boxes of many pixels", picture_map(4096, 2048, 10, ground), open_water},
      {"tall and narrow", picture_map(640, 4000, 0, ground), open_water},
  };
  for (const auto& c : cases) {
    // The same bytes take two ways. The long one reads the map file, builds its land from the game
    // folder and previews that; the short one gives the bytes straight to picture_map_preview,
    // which gets no folder. The options have to be the same for both.
    const auto file = assets::read_map_file(c.file);
    ASSERT_TRUE(file.has_value()) << c.what;
    const auto built = build_map_land(*file, c.options, folder);
    ASSERT_TRUE(built.has_value()) << c.what << ": " << built.error().text;
    const auto expected = map_preview(built->land);
    ASSERT_TRUE(expected.has_value()) << c.what;
    const auto preview = picture_map_preview(c.file, c.options);
    ASSERT_TRUE(preview.has_value()) << c.what;
    EXPECT_EQ(*preview, *expected) << c.what;
  }

  auto broken = picture_map(640, 256, 0, ground);
  // The exclusive or with a value other than 0 is certain to change the byte. It lies near the end
  // of the file, and the result is still no preview, not one of the rows before it.
  broken[broken.size() - 20] ^= std::byte{0x5A};
  EXPECT_EQ(picture_map_preview(broken, open_water), std::nullopt);
  // A seeded map reads well as a map file but holds no picture, so there are no rows to preview.
  EXPECT_EQ(picture_map_preview(assets::write_seeded_map({}), open_water), std::nullopt);
  EXPECT_EQ(picture_map_preview(utils::Bytes{}, open_water), std::nullopt);
}

}  // namespace
}  // namespace pvr::game
