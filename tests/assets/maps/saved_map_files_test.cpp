/// @file saved_map_files_test.cpp The saved levels folder's formats: run
/// unpacking, land and IMG pictures with every refusal, level files and
/// custom maps.
#include "assets/maps/saved_map_files.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/maps/land_file.h"
#include "assets/pictures/lz.h"
#include "support/img_writer.h"
#include "support/lz_writer.h"
#include "support/saved_map_writer.h"

namespace pvr::assets {
namespace {

using Error = EditorPictureError;

// Values run 0 to modulo - 1 and repeat, so with modulo 4 they stay within index 0 and three file
// colours.
std::vector<std::uint8_t> ramp(std::size_t count, std::uint8_t modulo) {
  std::vector<std::uint8_t> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<std::uint8_t>(i % modulo);
  return values;
}

// A count byte is followed by that many literals. 255 starts a reference: a distance of two bytes,
// high byte first, then a count; distance 0 is the end mark. In the first case 9 is written once
// and copied 5 times from distance 1, giving 6 bytes. The second copies 3 bytes from distance 2,
// reading a byte it has just written. The output must have exactly the given size when the mark is
// met.
TEST(UnpackRuns, LiteralsBackReferencesAndTheEndMark) {
  struct Case {
    std::vector<std::uint8_t> data;
    std::uint64_t size;
    std::optional<std::vector<std::uint8_t>> expected;
  };
  const std::vector<Case> cases = {
      {{1, 9, 255, 0, 1, 5, 255, 0, 0}, 6, std::vector<std::uint8_t>(6, 9)},
      {{2, 1, 2, 255, 0, 2, 3, 255, 0, 0}, 5, std::vector<std::uint8_t>{1, 2, 1, 2, 1}},
      {{255, 0, 0}, 0, std::vector<std::uint8_t>{}},
      {{255, 0, 0}, 1, std::nullopt},                 // the end mark before size bytes
      {{1, 9}, 1, std::nullopt},                      // no end mark
      {{3, 1, 2}, 3, std::nullopt},                   // a literal run past the input
      {{2, 1, 2, 255, 0, 0}, 1, std::nullopt},        // more than size bytes
      {{1, 9, 255, 0, 2, 1, 255, 0, 0}, 2, std::nullopt},  // a distance before the first byte
      {{1, 9, 255, 0, 1}, 5, std::nullopt},           // a reference without its count
      {{1, 9, 255, 0}, 1, std::nullopt},              // a cut distance
      {{1, 9, 255, 0, 1, 5, 255, 0, 0}, 4, std::nullopt},  // a copy past size
  };
  for (const auto& c : cases) {
    utils::Bytes bytes;
    for (const auto v : c.data) bytes.push_back(std::byte{v});
    const auto out = unpack_runs(bytes, c.size);
    if (c.expected) {
      ASSERT_TRUE(out.has_value()) << testing::PrintToString(c.data);
      EXPECT_EQ(*out, *c.expected);
    } else {
      ASSERT_FALSE(out.has_value()) << testing::PrintToString(c.data);
      EXPECT_EQ(out.error(), Error::bad_packing);
    }
  }
}

// The base that the land tests alter: 16 x 8 pixels, three colours and indices 0 to 3. The tests
// below count on its three 8-byte spawn records, which put the picture at 32 + 24 = 56.
test::SavedLandFixture small_land(bool packed) {
  test::SavedLandFixture f;
  f.packed_magic = packed;
  f.width = 16;
  f.height = 8;
  f.colours = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  f.pixels = ramp(16 * 8, 4);
  std::fill(f.pixels.begin() + 40, f.pixels.begin() + 80, 2);  // a run the packer references
  return f;
}

// File colours land one index up, because index 0 is black: the first colour is palette[1], and
// palette[4] past the third stays black. The colour count of 4 includes that black.
TEST(SavedLandPicture, ReadsBothMagicsAndTheOlderLayoutWithTheFilesOwnPalette) {
  for (const bool packed : {false, true}) {
    for (const bool older : {false, true}) {
      if (packed && older) continue;
      auto f = small_land(packed);
      f.older_layout = older;
      f.spawn_count = older ? 14 : 3;
      const auto picture = read_land_picture(test::write_saved_land(f), kSavedMapPixelLimit);
      ASSERT_TRUE(picture.has_value()) << packed << older << int(picture.error());
      EXPECT_EQ(picture->width, 16u);
      EXPECT_EQ(picture->height, 8u);
      EXPECT_EQ(picture->pixels, f.pixels);
      EXPECT_EQ(picture->palette[0], (Rgb{0, 0, 0}));
      EXPECT_EQ(picture->palette[1], (Rgb{10, 20, 30}));
      EXPECT_EQ(picture->palette[3], (Rgb{70, 80, 90}));
      EXPECT_EQ(picture->palette[4], (Rgb{0, 0, 0}));
      EXPECT_EQ(picture->colour_count, 4);
    }
  }
}

// Three colours alone would give a count of 4, but pixel value 9 lifts it to 9 + 1 = 10, so that
// each pixel value stays below the count.
TEST(SavedLandPicture, ColourCountCoversTheLargestPixel) {
  auto f = small_land(false);
  f.pixels[5] = 9;
  const auto picture = read_land_picture(test::write_saved_land(f), kSavedMapPixelLimit);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->colour_count, 10);
}

// A land file as the land builder writes it, with 12 spawn places and water
// at 20: the older layout is tried at 28 + 8 * 20 and the picture found after
// the 12 records.
TEST(SavedLandPicture, ReadsTheLandBuildersOwnFiles) {
  Palette palette(1, 255);
  const std::uint8_t a = *palette.index_of({1, 2, 3});
  const std::uint8_t b = *palette.index_of({4, 5, 6});
  LandRecord record;
  record.water_level = 20;
  record.carved_places = 18;
  for (int i = 0; i < 12; ++i) record.spawns.push_back({i, i * 2});
  // Rows are padded to 4 bytes, so 8 pixels take 8 bytes at 8 bits and 4 bytes at 1 bit, and 32
  // spare bytes follow the rows. The value function is used at 8 bits only, which leaves the masks
  // all zero.
  const auto picture_of = [](std::uint8_t bits, const std::function<std::uint8_t(int)>& value) {
    ImgPicture p;
    p.bits = bits;
    p.format = bits;
    p.width = 8;
    p.height = 4;
    p.stride = bits == 8 ? 8 : 4;
    p.pixels.assign(p.stride * 4 + 32, 0);
    for (int i = 0; i < 32; ++i) {
      if (bits == 8) p.pixels[i] = value(i);
    }
    return p;
  };
  record.land = picture_of(8, [&](int i) { return i % 3 == 0 ? 0 : (i % 3 == 1 ? a : b); });
  record.solid_mask = picture_of(1, [](int) { return 0; });
  record.land_mask = picture_of(1, [](int) { return 0; });
  const auto file = write_land_file(record, palette);
  ASSERT_TRUE(file.has_value());
  // This word makes the test meaningful: read as an older layout's spawn count, it points to 28 +
  // 160 = 188, whereas the picture follows 12 records of 8 bytes, at 32 + 96 = 128.
  ASSERT_EQ(utils::get_u32(*file, 20), 20u);
  const auto picture = read_land_picture(*file, kSavedMapPixelLimit);
  ASSERT_TRUE(picture.has_value()) << int(picture.error());
  ASSERT_EQ(picture->pixels.size(), 32u);
  // Colours are compared through each side's own palette, so the test doesn't depend on the file
  // keeping the builder's indices.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(picture->palette[picture->pixels[i]], palette.colours[record.land.pixels[i]]);
}

// In each case change alters the fixture before it is written, and edit damages the finished
// bytes. The picture starts at 56: its format word is at 64, the colour count at 66, nine palette
// bytes at 68 and the width and height at 77, so the resizes each end inside a different field.
// Clearing bit 0x40 of byte 65 takes the packed flag 0x4000 out of the format while the file's
// magic still says packed. With 1000 spawn records in 200 bytes the picture's place is past the
// end, which is no_picture and not cut_short.
TEST(SavedLandPicture, RefusesEachFaultWithItsCode) {
  struct Case {
    Error error;
    bool packed;
    std::function<void(test::SavedLandFixture&)> change;
    std::function<void(utils::Bytes&)> edit;
  };
  const auto none = [](test::SavedLandFixture&) {};
  const auto keep = [](utils::Bytes&) {};
  const std::vector<Case> cases = {
      {Error::bad_magic, false, none, [](utils::Bytes& b) { b[3] = std::byte{0x1C}; }},
      {Error::size_mismatch, false, [](auto& f) { f.picture_width = 17; }, keep},
      {Error::no_picture, false, none, [](utils::Bytes& b) { b[32 + 24] = std::byte{'J'}; }},
      {Error::no_picture, false, [](auto& f) { f.spawn_count = 1000; }, [](utils::Bytes& b) { b.resize(200); }},
      {Error::pixels_short, false, none, [](utils::Bytes& b) { b.pop_back(); }},
      {Error::bad_packing, true, none, [](utils::Bytes& b) { b.resize(b.size() - 3); }},
      {Error::cut_short, false, none, [](utils::Bytes& b) { b.resize(23); }},
      {Error::cut_short, false, none, [](utils::Bytes& b) { b.resize(30); }},
      {Error::cut_short, false, none, [](utils::Bytes& b) { b.resize(32 + 24 + 9); }},
      {Error::cut_short, false, none, [](utils::Bytes& b) { b.resize(32 + 24 + 12 + 5); }},
      {Error::cut_short, false, none, [](utils::Bytes& b) { b.resize(32 + 24 + 12 + 9 + 3); }},
      {Error::no_palette, false, [](auto& f) { f.format = 0x0008; }, keep},
      {Error::too_many_colours, false, [](auto& f) { f.colours.resize(256); }, keep},
      {Error::empty, false, [](auto& f) { f.width = 0; f.picture_width = 0; f.pixels.clear(); }, keep},
      {Error::not_packed, true, none, [](utils::Bytes& b) { b[32 + 24 + 9] &= std::byte{0xBF}; }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto f = small_land(cases[i].packed);
    cases[i].change(f);
    auto bytes = test::write_saved_land(f);
    cases[i].edit(bytes);
    const auto picture = read_land_picture(bytes, kSavedMapPixelLimit);
    ASSERT_FALSE(picture.has_value()) << "case " << i;
    EXPECT_EQ(picture.error(), cases[i].error) << "case " << i;
  }
  // The limit is inclusive and counts pixels: 16 * 8 = 128 pixels are refused at 127 and read at
  // 128.
  EXPECT_EQ(read_land_picture(test::write_saved_land(small_land(false)), 16 * 8 - 1).error(), Error::above_limit);
  EXPECT_TRUE(read_land_picture(test::write_saved_land(small_land(false)), 16 * 8).has_value());
}

// Formats 0xC008 and 0x8008 differ only in the packed flag 0x4000; the low byte is the depth.
// Colour i is (i, 2i, 7), so a palette entry shows which file colour it came from. Both forms
// carry the same 24 values, 0 to 4.
test::ImgFixture small_img(std::size_t colours, bool packed) {
  test::ImgFixture f;
  f.format = packed ? 0xC008 : 0x8008;
  for (std::size_t i = 0; i < colours; ++i) {
    f.colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 2), 7});
  }
  f.width = 8;
  f.height = 3;
  const auto values = ramp(24, 5);
  f.pixel_data = packed ? test::lz_literals(values) : utils::Bytes{};
  if (!packed) {
    for (const auto v : values) f.pixel_data.push_back(std::byte{v});
  }
  return f;
}

// The palette stops at 64 file colours while the count covers all 100 and black: 101. File colour
// 63, (63, 126, 7), is the last one kept, at index 64, and index 65 stays black.
TEST(SavedImgPicture, KeepsSixtyFourColoursAndCountsThemAll) {
  for (const bool packed : {false, true}) {
    const auto picture = read_img_picture(test::write_img(small_img(100, packed)), kSavedMapPixelLimit);
    ASSERT_TRUE(picture.has_value()) << packed << int(picture.error());
    EXPECT_EQ(picture->colour_count, 101);
    EXPECT_EQ(picture->palette[64], (Rgb{63, 126, 7}));
    EXPECT_EQ(picture->palette[65], (Rgb{0, 0, 0}));
    EXPECT_EQ(picture->pixels, ramp(24, 5));
  }
}

// Value 65 is the first index past the 64 kept colours. Packed data holding it is refused, while
// plain data passes it through even though its palette entry is black.
TEST(SavedImgPicture, PackedValuesAboveTheKeptColoursAreRefusedPlainOnesTaken) {
  auto packed = small_img(100, true);
  auto values = ramp(24, 5);
  values[7] = 65;
  packed.pixel_data = test::lz_literals(values);
  EXPECT_EQ(read_img_picture(test::write_img(packed), kSavedMapPixelLimit).error(), Error::colour_not_kept);
  auto plain = small_img(100, false);
  plain.pixel_data[7] = std::byte{65};
  const auto picture = read_img_picture(test::write_img(plain), kSavedMapPixelLimit);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixels[7], 65);
  EXPECT_EQ(picture->colour_count, 101);
}

// Unlike a land file, where a missing pixel byte is pixels_short, a plain IMG may end early: after
// 10 of its 24 bytes the rest reads as 0.
TEST(SavedImgPicture, ShortPlainPixelsStayBlack) {
  auto f = small_img(3, false);
  f.pixel_data.resize(10);
  const auto picture = read_img_picture(test::write_img(f), kSavedMapPixelLimit);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixels[9], 9 % 5);
  EXPECT_EQ(picture->pixels[10], 0);
  EXPECT_EQ(picture->pixels[23], 0);
}

// The picture starts at byte 0 here: format at 8, colour count at 10, nine palette bytes at 12,
// width and height at 21. The cuts at 3, 9, 20 and 24 bytes each fall inside one of these parts or
// the magic. Format 0x8004 has a palette but a depth of 4, and 0x0008 is 8 bits deep without the
// palette flag.
TEST(SavedImgPicture, RefusesEachFaultWithItsCode) {
  struct Case {
    Error error;
    std::function<void(test::ImgFixture&)> change;
    std::function<void(utils::Bytes&)> edit;
  };
  const auto none = [](test::ImgFixture&) {};
  const auto keep = [](utils::Bytes&) {};
  const std::vector<Case> cases = {
      {Error::cut_short, none, [](utils::Bytes& b) { b.resize(3); }},
      {Error::bad_magic, none, [](utils::Bytes& b) { b[0] = std::byte{'J'}; }},
      {Error::cut_short, none, [](utils::Bytes& b) { b.resize(9); }},
      {Error::not_8_bits, [](auto& f) { f.format = 0x8004; }, keep},
      {Error::no_palette, [](auto& f) { f.format = 0x0008; }, keep},
      {Error::too_many_colours, [](auto& f) { f.colours.resize(256); }, keep},
      {Error::cut_short, none, [](utils::Bytes& b) { b.resize(10 + 2 + 8); }},
      {Error::cut_short, none, [](utils::Bytes& b) { b.resize(10 + 2 + 9 + 3); }},
      {Error::empty, [](auto& f) { f.height = 0; f.pixel_data.clear(); }, keep},
      {Error::unaligned_width, [](auto& f) { f.width = 6; f.pixel_data.resize(18); }, keep},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto f = small_img(3, false);
    cases[i].change(f);
    auto bytes = test::write_img(f);
    cases[i].edit(bytes);
    const auto picture = read_img_picture(bytes, kSavedMapPixelLimit);
    ASSERT_FALSE(picture.has_value()) << "case " << i;
    EXPECT_EQ(picture.error(), cases[i].error) << "case " << i;
  }
  // These two need a setup of their own: a packed stream cut 2 bytes before its end, and a limit
  // of 23 for a picture of 8 * 3 = 24 pixels.
  auto packed = small_img(3, true);
  packed.pixel_data.resize(packed.pixel_data.size() - 2);
  EXPECT_EQ(read_img_picture(test::write_img(packed), kSavedMapPixelLimit).error(), Error::bad_packing);
  EXPECT_EQ(read_img_picture(test::write_img(small_img(3, false)), 23).error(), Error::above_limit);
}

// The claimed size is held against what the file's bytes could unpack to, as well as against the
// caller's limit. Otherwise a file under 200 bytes could ask for 268,419,072 pixels. The bound
// applies to plain pictures too.
TEST(SavedImgPicture, APictureLargerThanItsFileCanFillIsAboveTheLimit) {
  // 65,532 x 4,096 pixels, within the loader's limit, claimed by a few bytes.
  for (const bool packed : {false, true}) {
    auto f = small_img(3, packed);
    f.width = 65'532;
    f.height = 4'096;
    const auto bytes = test::write_img(f);
    ASSERT_LT(bytes.size(), 200u);
    EXPECT_EQ(read_img_picture(bytes, kSavedMapPixelLimit).error(), Error::above_limit) << packed;
  }
  // What the bytes can fill still reads, the rest black.
  auto f = small_img(3, false);
  f.width = 64;
  f.height = 32;
  const auto bytes = test::write_img(f);
  // Guards the setup: 2,048 pixels must stay within the bound for the file's length. If the factor
  // shrinks, this stops the test before the read is blamed.
  ASSERT_LE(std::size_t{64} * 32, bytes.size() * kLzMostBytesPerPackedByte);
  const auto picture = read_img_picture(bytes, kSavedMapPixelLimit);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixels.size(), std::size_t{64} * 32);
  EXPECT_EQ(picture->pixels[23], 23 % 5);
  EXPECT_EQ(picture->pixels[24], 0);
}

// 1922 leaves 2 when divided by 4. All 1,922 pixel bytes are present, so the width alone causes
// the refusal.
TEST(SavedImgPicture, UnalignedWidthOf1922IsRefusedWhenUnpacked) {
  test::ImgFixture f = small_img(3, false);
  f.width = 1922;
  f.height = 1;
  f.pixel_data.assign(1922, std::byte{1});
  EXPECT_EQ(read_img_picture(test::write_img(f), kSavedMapPixelLimit).error(), Error::unaligned_width);
}

// The level takes the first 40 bytes, with the seed at 0 and the theme code at 32; the 5 bytes
// after it are ignored and 39 bytes are refused. The 18 spawn places can't come from this file,
// whose other bytes are zero, so the reader supplies them.
TEST(LevelFiles, ReadWithEighteenSpawnPlacesAndIgnoreWhatFollows) {
  utils::Bytes bytes(45, std::byte{0});
  utils::store_u32(bytes, 0, 77);
  utils::store_u32(bytes, 32, 5);
  const auto level = read_lev_file(bytes);
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->land_seed, 77u);
  EXPECT_EQ(level->theme_code, 5u);
  EXPECT_EQ(level->spawn_places, 18);
  EXPECT_FALSE(read_lev_file(utils::ByteView(bytes).first(39)).has_value());
}

// The first and last pixels are marked so that a shifted or shortened pixel block shows. Only two
// colours are given, yet the count is 65 and pixel value 64 is taken.
TEST(CusMaps, ReadTheLevelPaletteAndPixels) {
  utils::Bytes level(40, std::byte{0});
  utils::store_u32(level, 0, 123);
  std::vector<std::uint8_t> pixels(1920 * 696, 0);
  pixels[0] = 1;
  pixels.back() = 64;
  const auto bytes = test::write_cus(level, {{1, 2, 3}, {9, 8, 7}}, pixels);
  const auto map = read_cus_map(bytes);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->level.land_seed, 123u);
  // The same kind of level block gives 0 spawn places here, where read_lev_file gives 18.
  EXPECT_EQ(map->level.spawn_places, 0);
  EXPECT_EQ(map->picture.width, 1920u);
  EXPECT_EQ(map->picture.height, 696u);
  EXPECT_EQ(map->picture.colour_count, 65);
  EXPECT_EQ(map->picture.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(map->picture.palette[1], (Rgb{1, 2, 3}));
  EXPECT_EQ(map->picture.palette[2], (Rgb{9, 8, 7}));
  EXPECT_EQ(map->picture.pixels, pixels);
  // Fewer than 40 bytes can't hold the level and give no_level; a file with the level but one byte
  // under kCusSize gives cut_short.
  EXPECT_EQ(read_cus_map(utils::ByteView(bytes).first(39)).error(), CusError::no_level);
  EXPECT_EQ(read_cus_map(utils::ByteView(bytes).first(kCusSize - 1)).error(), CusError::cut_short);
}

}  // namespace
}  // namespace pvr::assets
