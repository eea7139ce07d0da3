/// @file bmp_test.cpp Reading BMP files and turning bitmap resources into them.
#include "assets/pictures/bmp.h"

#include <gtest/gtest.h>

#include "support/bmp_writer.h"
#include "support/pe_writer.h"

namespace pvr::assets {
namespace {

using test::BmpFixture;
using utils::make_bytes;

std::vector<Rgb> greys(std::size_t n) {
  std::vector<Rgb> colours;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 10);
    colours.push_back(Rgb{v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2)});
  }
  return colours;
}

BmpFixture eight_bit(std::int32_t width, const std::vector<std::vector<std::uint8_t>>& rows) {
  BmpFixture fixture;
  fixture.width = width;
  fixture.height = static_cast<std::int32_t>(rows.size());
  fixture.colours = greys(16);
  fixture.pixel_data = test::bmp_rows(8, width, rows);
  return fixture;
}

TEST(ReadBmp, HeaderFields) {
  const auto file = test::write_bmp(eight_bit(3, {{1, 2, 3}}));
  const auto header = read_bmp_header(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->pixel_offset, 14u + 40 + 64);
  EXPECT_EQ(header->info_size, 40u);
  EXPECT_EQ(header->width, 3);
  EXPECT_EQ(header->height, 1);
  EXPECT_EQ(header->planes, 1);
  EXPECT_EQ(header->bits, 8);
  EXPECT_EQ(header->colours_used, 16u);
  EXPECT_EQ(read_bmp_header(make_bytes({'B', 'A'})).error(), BmpError::not_bmp);
  EXPECT_EQ(read_bmp_header(make_bytes({'B'})).error(), BmpError::not_bmp);
  utils::Bytes short_file(53, std::byte{0});
  short_file[0] = std::byte{'B'};
  short_file[1] = std::byte{'M'};
  EXPECT_EQ(read_bmp_header(short_file).error(), BmpError::cut_short);
}

TEST(ReadBmp, EightBitRowsBottomUpAndMergedColours) {
  BmpFixture fixture = eight_bit(3, {{1, 2, 7}, {3, 4, 5}});
  fixture.colours[7] = fixture.colours[3];
  for (const bool any_depth : {false, true}) {
    const auto picture = read_bmp(test::write_bmp(fixture), any_depth);
    ASSERT_TRUE(picture) << any_depth;
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->bits, 8);
    EXPECT_EQ(picture->palette.size(), 16u);
    EXPECT_EQ(picture->palette[2], (Rgb{20, 21, 22}));
    // Only the 8-bit mode merges equal colours.
    const std::uint8_t seven = any_depth ? 7 : 3;
    EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{1, 2, seven, 3, 4, 5}));
  }
  // A pixel offset of 0 means right after the colour table.
  fixture.pixel_offset = 0;
  EXPECT_TRUE(read_bmp(test::write_bmp(fixture), false));
}

TEST(ReadBmp, LowerDepths) {
  // 4 bits, 3 wide: 2 bytes of pixels plus 2 of padding per row.
  BmpFixture four;
  four.bits = 4;
  four.width = 3;
  four.height = 2;
  four.colours = greys(16);
  four.pixel_data = make_bytes({0xAB, 0xC0, 0xFF, 0xFF, 0x12, 0x30, 0xFF, 0xFF});
  auto picture = read_bmp(test::write_bmp(four), true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bits, 4);
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{1, 2, 3, 0xA, 0xB, 0xC}));

  // 1 bit, highest bit first; compression 1 is ignored at this depth.
  BmpFixture one;
  one.bits = 1;
  one.width = 10;
  one.height = 1;
  one.compression = 1;
  one.colours = greys(2);
  one.colours_used = 0;
  one.pixel_data = test::bmp_rows(1, 10, {{1, 0, 0, 0, 0, 0, 0, 1, 1, 0}});
  picture = read_bmp(test::write_bmp(one), true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->palette.size(), 2u);
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
}

BmpFixture rle(std::uint16_t bits, std::int32_t width, std::int32_t height, utils::Bytes data) {
  BmpFixture fixture;
  fixture.bits = bits;
  fixture.width = width;
  fixture.height = height;
  fixture.compression = bits == 8 ? 1 : 2;
  fixture.colours = greys(16);
  fixture.pixel_data = std::move(data);
  return fixture;
}

TEST(ReadBmp, Rle8) {
  // Bottom row: a run of 2 then a literal run of 3 (padded); top row: a run
  // of 4 up to the width; end of bitmap.
  const auto picture = read_bmp(
      test::write_bmp(rle(8, 5, 2, make_bytes({2, 9, 0, 3, 1, 2, 3, 0, 0, 0, 5, 4, 0, 1}))), true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{4, 4, 4, 4, 4, 9, 9, 1, 2, 3}));
  // Running out of rows ends the picture too.
  EXPECT_TRUE(read_bmp(test::write_bmp(rle(8, 2, 1, make_bytes({2, 1, 0, 0}))), true));

  struct Case {
    const char* what;
    BmpFixture fixture;
    BmpError error;
  };
  const Case cases[] = {
      {"end of bitmap before every pixel", rle(8, 2, 2, make_bytes({2, 1, 0, 0, 1, 1, 0, 1})),
       BmpError::pixels_unwritten},
      {"delta stops", rle(8, 2, 1, make_bytes({1, 1, 0, 2, 1, 1})), BmpError::pixels_unwritten},
      {"run one past the width", rle(8, 2, 1, make_bytes({3, 1, 0, 1})), BmpError::run_past_row},
      {"literal past the width", rle(8, 2, 1, make_bytes({0, 3, 1, 1, 1, 0})), BmpError::run_past_row},
      {"pair cut short", rle(8, 2, 1, make_bytes({2, 1, 0})), BmpError::pixels_dont_fit},
      {"literal cut short", rle(8, 4, 1, make_bytes({0, 4, 1, 1})), BmpError::pixels_dont_fit},
      {"more than 128 pixels a byte", rle(8, 129, 1, make_bytes({0})), BmpError::pixels_unwritten},
  };
  for (const Case& c : cases) {
    const auto read = read_bmp(test::write_bmp(c.fixture), true);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
}

TEST(ReadBmp, Rle4) {
  // Bottom row: a run of 4 alternating 1 and 2, then a literal of 3 nibbles
  // (2 bytes, padded to 2); end of line. Top row: a run of 2 of 5, end of
  // line: the rest of the row keeps the bottom row's cells.
  const auto picture = read_bmp(
      test::write_bmp(rle(4, 7, 2, make_bytes({4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 2, 0x55, 0, 0}))), true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{5, 5, 1, 2, 3, 4, 5, 1, 2, 1, 2, 3, 4, 5}));
  // A literal of 5 nibbles takes 3 bytes and a pad byte.
  const auto odd = read_bmp(test::write_bmp(rle(4, 5, 1, make_bytes({0, 5, 0x12, 0x34, 0x50, 0xFF, 0, 1}))), true);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  // A run may pass the width up to 4 x width + 28 cells; one more is refused.
  EXPECT_TRUE(read_bmp(test::write_bmp(rle(4, 2, 1, make_bytes({36, 0x11, 0, 1}))), true));
  EXPECT_EQ(read_bmp(test::write_bmp(rle(4, 2, 1, make_bytes({37, 0x11, 0, 1}))), true).error(),
            BmpError::run_past_row);
  // Delta stops without copying the row.
  EXPECT_EQ(read_bmp(test::write_bmp(rle(4, 2, 1, make_bytes({2, 0x11, 0, 2}))), true).error(),
            BmpError::pixels_unwritten);
  EXPECT_EQ(read_bmp(test::write_bmp(rle(4, 4, 1, make_bytes({0, 5, 0x11}))), true).error(),
            BmpError::pixels_dont_fit);
}

TEST(ReadBmp, ModeChecks) {
  const auto base = [] { return eight_bit(2, {{1, 2}}); };
  const auto with = [&](auto change) {
    BmpFixture fixture = base();
    change(fixture);
    return test::write_bmp(fixture);
  };
  struct Case {
    const char* what;
    utils::Bytes file;
    bool any_depth;
    BmpError error;
  };
  auto cut = [](utils::Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const Case cases[] = {
      {"info header 56", with([](BmpFixture& s) { s.info_size = 56; }), false, BmpError::bad_info_header},
      {"two planes", with([](BmpFixture& s) { s.planes = 2; }), false, BmpError::bad_info_header},
      {"info header 36", with([](BmpFixture& s) { s.info_size = 36; }), true, BmpError::bad_info_header},
      {"4 bits in the 8-bit mode", with([](BmpFixture& s) { s.bits = 4; }), false, BmpError::not_8_bits},
      {"24 bits", with([](BmpFixture& s) { s.bits = 24; }), true, BmpError::true_colour},
      {"2 bits", with([](BmpFixture& s) { s.bits = 2; s.colours = greys(4); }), true, BmpError::bad_depth},
      {"compressed in the 8-bit mode", with([](BmpFixture& s) { s.compression = 1; }), false, BmpError::compressed},
      {"top-down", with([](BmpFixture& s) { s.height = -1; }), false, BmpError::top_down},
      {"top-down", with([](BmpFixture& s) { s.height = -1; }), true, BmpError::top_down},
      {"no rows", with([](BmpFixture& s) { s.height = 0; }), false, BmpError::empty},
      {"no columns", with([](BmpFixture& s) { s.width = 0; }), true, BmpError::empty},
      {"257 colours", with([](BmpFixture& s) { s.colours_used = 257; }), false, BmpError::too_many_colours},
      {"257 colours", with([](BmpFixture& s) { s.colours_used = 257; }), true, BmpError::too_many_colours},
      {"colour table past the end", cut(test::write_bmp(base()), 60), false, BmpError::cut_short},
      {"rows past the end", cut(test::write_bmp(base()), 14 + 40 + 64 + 3), false, BmpError::pixels_dont_fit},
      // The any-depth mode doesn't need the last row's padding.
      {"rows past the end", cut(test::write_bmp(base()), 14 + 40 + 64 + 1), true, BmpError::pixels_dont_fit},
      {"pixel offset at the end", with([](BmpFixture& s) { s.pixel_offset = 14 + 40 + 64 + 4; }), true,
       BmpError::pixels_dont_fit},
      {"pixel above the colours", with([](BmpFixture& s) { s.colours_used = 2; s.colours = greys(2); }), false,
       BmpError::pixel_above_colours},
  };
  for (const Case& c : cases) {
    const auto read = read_bmp(c.file, c.any_depth);
    ASSERT_FALSE(read) << c.what << " " << c.any_depth;
    EXPECT_EQ(read.error(), c.error) << c.what << " " << c.any_depth;
  }
  // Colours used 16 and a pixel of 16: refused in the 8-bit mode.
  EXPECT_EQ(read_bmp(test::write_bmp(eight_bit(1, {{16}})), false).error(), BmpError::pixel_above_colours);
  // A colours-used count of 2^31 or more counts as 0 in the any-depth mode.
  BmpFixture huge_count = base();
  huge_count.colours = greys(256);
  huge_count.colours_used = 0x80000000u;
  EXPECT_EQ(read_bmp(test::write_bmp(huge_count), true)->palette.size(), 256u);
  // More than 16,777,216 pixels.
  BmpFixture big = rle(8, 4097, 4097, utils::Bytes(131200, std::byte{0}));
  EXPECT_EQ(read_bmp(test::write_bmp(big), true).error(), BmpError::too_many_pixels);
}

TEST(BmpFileOfDib, PutsTheFileHeaderInFront) {
  BmpFixture fixture = eight_bit(2, {{1, 2}});
  fixture.colours_used = 0;
  fixture.colours = greys(256);
  const auto dib = test::write_dib(fixture);
  const auto file = bmp_file_of_dib(dib);
  ASSERT_EQ(file.size(), dib.size() + 14);
  EXPECT_EQ(utils::load_u32(file, 2), dib.size() + 14);
  EXPECT_EQ(utils::load_u32(file, 10), 14u + 40 + 1024);
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14));
  EXPECT_EQ(read_bmp(file, false)->pixels, (std::vector<std::uint8_t>{1, 2}));

  // Bit-field masks after a 40-byte header with compression 3.
  BmpFixture masks;
  masks.bits = 16;
  masks.compression = 3;
  masks.colours_used = 0;
  masks.width = 1;
  masks.height = 1;
  masks.pixel_data = utils::Bytes(16, std::byte{0});
  EXPECT_EQ(utils::load_u32(bmp_file_of_dib(test::write_dib(masks)), 10), 14u + 40 + 12);
  // Too short to have the fields, or an offset past the DIB: its length.
  EXPECT_EQ(utils::load_u32(bmp_file_of_dib(make_bytes({1, 2, 3})), 10), 14u + 3);
  auto cut_dib = dib;
  cut_dib.resize(100);
  EXPECT_EQ(utils::load_u32(bmp_file_of_dib(cut_dib), 10), 14u + 100);
}

TEST(ExeBitmapResource, ReadsABitmapOfTheProgram) {
  BmpFixture fixture = eight_bit(2, {{1, 2}, {3, 4}});
  const std::vector<test::PeResource> resources = {
      {.type = 2, .type_name = "", .id = 1200, .language = 0x409, .data = test::write_dib(fixture)},
      {.type = 3, .type_name = "", .id = 1201, .language = 0x409, .data = make_bytes({1})},
  };
  const auto exe = test::write_pe(resources);
  const auto dib = exe_bitmap_resource(exe.bytes, 1200);
  ASSERT_TRUE(dib);
  const auto picture = read_bmp(bmp_file_of_dib(*dib), true);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // A bitmap is looked for under type 2 only.
  EXPECT_EQ(exe_bitmap_resource(exe.bytes, 1201).error(), ResourceError::not_found);
  EXPECT_EQ(exe_bitmap_resource(make_bytes({'M'}), 1200).error(), ResourceError::not_pe);
}

}  // namespace
}  // namespace pvr::assets
