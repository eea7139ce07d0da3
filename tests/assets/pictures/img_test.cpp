/// @file img_test.cpp Reading IMG pictures.
#include "assets/pictures/img.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "support/img_writer.h"
#include "support/lz_writer.h"

namespace pvr::assets {
namespace {

using test::ImgFixture;
using test::write_img;
using utils::make_bytes;

// Casts the values one by one, because std::byte has no implicit conversion from an integer. This
// lets a test build its file data from an ordinary number list, such as 20 copies of 1.
utils::Bytes bytes_of(const std::vector<std::uint8_t>& values) {
  utils::Bytes out;
  for (const auto v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

// Spells out the file byte by byte instead of using write_img, so the header layout is pinned
// without relying on the fixture writer. The name puts the format word at offset 12 instead of 8.
TEST(ReadImg, EightBitPlainWithPaletteAndName) {
  // A hand-made file: "IMG\x1A", size, name "abc" + NUL, format 0x8008,
  // 2 colours, width 3, height 2, padding to 4, rows of 3 bytes.
  const auto file = make_bytes({0x49, 0x4D, 0x47, 0x1A, 36, 0, 0, 0, 'a', 'b', 'c', 0,   0x08, 0x80,
                                2,    0,    10,   20,   30, 40, 50, 60, 3,   0,   2,   0,   0,    0,
                                1,    2,    0,    2,    9,  1,  0xEE});
  // Indices are handed out from 1, so 0 stays free for pixels that have no colour. Taking index 1
  // for the file's second colour beforehand makes file values and palette indices differ, so a
  // reader that skipped the translation would fail here.
  Palette palette(1, 255);
  palette.index_of(Rgb{40, 50, 60});  // already there: index 1
  const auto read = read_img(file, palette, true, img_archive_limit);
  // A failed ASSERT leaves the test at once, which keeps the lines below from reaching into a
  // result that holds an error.
  ASSERT_TRUE(read);
  const ImgPicture& picture = read->picture;
  EXPECT_EQ(picture.name, "abc");
  EXPECT_EQ(picture.format, 0x8008);
  EXPECT_EQ(picture.bits, 8);
  EXPECT_EQ(picture.width, 3);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(picture.stride, 4u);
  EXPECT_EQ(picture.palette, (std::vector<Rgb>{{10, 20, 30}, {40, 50, 60}}));
  // The header takes 8 + 4 + 2 + 2 + 6 + 4 = 26 bytes and is padded to 28, then two rows of 3
  // bytes end at 34. The 0xEE after them is not consumed, and the size field of 36 doesn't change
  // that for plain pixels.
  EXPECT_EQ(read->consumed, 34u);
  // Colour 1 took index 2, colour 2 found index 1; 0 and 9 (above the
  // count) become 0; the padding bytes are 0.
  EXPECT_EQ(picture.pixels.size(), 2 * 4 + 32u);
  // The file rows are 1 2 0 and 2 9 1. They become 2 1 0 and 1 0 2, each followed by one byte that
  // fills the stride of 4.
  EXPECT_EQ(std::vector<std::uint8_t>(picture.pixels.begin(), picture.pixels.begin() + 8),
            (std::vector<std::uint8_t>{2, 1, 0, 0, 1, 0, 2, 0}));
  EXPECT_EQ(picture.pixel(1, 1), 0);
  EXPECT_EQ(picture.pixel(2, 1), 2);
  EXPECT_EQ(picture.pixel(3, 1), 0);
  // Coordinates outside the picture read as 0 instead of touching the vector, to the left of a row
  // as well as past its width.
  EXPECT_EQ(picture.pixel(-1, 0), 0);
  // A row is as long as the stride, so it includes the padding byte. A row number equal to the
  // height gives an empty row.
  EXPECT_EQ(picture.row(1).size(), 4u);
  EXPECT_TRUE(picture.row(2).empty());
}

// The two bytes at offset 8 are either the format word or the start of a name. The loop covers
// words with no bit of 0x3FF6 set, which are read as formats, and the files after it cover words
// that have one.
TEST(ReadImg, FormatWordOrName) {
  for (const std::uint16_t format : {std::uint16_t{0x4008}, std::uint16_t{0x8008}, std::uint16_t{0x0001}}) {
    ImgFixture fixture;
    fixture.format = static_cast<std::uint16_t>(format & ~0x4000);  // plain pixels either way
    fixture.colours = {{1, 2, 3}};
    fixture.width = 1;
    fixture.height = 1;
    fixture.pixel_data = make_bytes({1});
    auto file = write_img(fixture);
    // Without a name the format word lies at bytes 8 and 9, low byte first. Patching it here puts
    // the 0x4000 bit back into a file that was written with plain pixels.
    file[8] = static_cast<std::byte>(format & 0xFF);
    file[9] = static_cast<std::byte>(format >> 8);
    Palette palette(1, 255);
    const auto read = read_img(file, palette, true, img_archive_limit);
    if (format == 0x4008) {
      // Packed without a palette: read as a format word, not a name.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), ImgError::packed_without_palette);
    } else {
      ASSERT_TRUE(read) << format;
      EXPECT_TRUE(read->picture.name.empty());
    }
  }
  // Any bit of 0x3FF6 starts a name: here "\x18\x80", then the format word.
  Palette palette(1, 255);
  // The first two bytes make the word 0x8018, and 0x8018 & 0x3FF6 is 0x0010, so a name starts
  // here. After its NUL the format word sits at the odd offset 11, the header ends at 17 and the
  // pixel follows at 20. Format 0x0008 has no palette, so the 5 stays as it is.
  const auto named = read_img(
      make_bytes({0x49, 0x4D, 0x47, 0x1A, 0, 0, 0, 0, 0x18, 0x80, 0, 0x08, 0x00, 1, 0, 1, 0, 0, 0, 0, 5}), palette, true,
      img_archive_limit);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->picture.name, "\x18\x80");
  EXPECT_EQ(named->picture.pixels[0], 5);
  // 0x0108 is the start of a name: "\x08\x01" runs to a NUL that isn't there.
  auto file = make_bytes({0x49, 0x4D, 0x47, 0x1A, 0, 0, 0, 0, 0x08, 0x01, 'x'});
  // 0x0108 & 0x3FF6 is 0x0100, so these bytes can't be taken for a format word, although their low
  // byte is 8 as in an 8-bit format.
  EXPECT_EQ(read_img(file, palette, true, img_archive_limit).error(), ImgError::name_unended);
}

// Rows lie tightly packed in the file but are widened to a multiple of 4 bytes in memory. The
// offsets checked here fall on both sides of a row's end to catch any mix-up of the two lengths.
TEST(ReadImg, PlainRowsAndDepths) {
  // 10 pixels wide: stride 12, file rows of 10 bytes.
  ImgFixture wide;
  wide.format = 0x8008;
  wide.colours = {{9, 9, 9}};
  wide.width = 10;
  wide.height = 2;
  wide.pixel_data = bytes_of(std::vector<std::uint8_t>(20, 1));
  Palette palette(1, 255);
  auto read = read_img(write_img(wide), palette, true, img_archive_limit);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->picture.stride, 12u);
  EXPECT_EQ(read->picture.pixels[9], 1);
  EXPECT_EQ(read->picture.pixels[10], 0);
  EXPECT_EQ(read->picture.pixels[11], 0);
  // The second row starts at offset 12, the stride, although its data starts 10 bytes into the
  // file's pixels.
  EXPECT_EQ(read->picture.pixels[12], 1);

  // 1-bit, 9 wide: 2 bytes per file row, stride 4, lowest bit first, not
  // translated even with a palette.
  ImgFixture mono;
  mono.format = 0x8001;
  mono.colours = {{1, 1, 1}, {2, 2, 2}};
  mono.width = 9;
  mono.height = 2;
  mono.pixel_data = make_bytes({0x05, 0x01, 0xFF, 0x00});
  read = read_img(write_img(mono), palette, true, img_archive_limit);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->picture.stride, 4u);
  // 0x05 has bits 0 and 2 set, which gives pixels 1 0 1 from the left. Pixel 8 comes from the
  // lowest bit of the row's second byte.
  EXPECT_EQ(read->picture.pixel(0, 0), 1);
  EXPECT_EQ(read->picture.pixel(1, 0), 0);
  EXPECT_EQ(read->picture.pixel(2, 0), 1);
  EXPECT_EQ(read->picture.pixel(8, 0), 1);
  EXPECT_EQ(read->picture.pixel(7, 1), 1);
  EXPECT_EQ(read->picture.pixel(8, 1), 0);
  // One-bit pixels stay eight to a byte in the pixel vector, and pixel() picks out the bit. Offset
  // 4 is therefore the first byte of the second row, unchanged from the file.
  EXPECT_EQ(read->picture.pixels[4], 0xFF);

  // Pixel data that stops early leaves the missing rows 0.
  ImgFixture short_data = wide;
  // 13 bytes fill the first row of 10 and three pixels of the second. Those three land at offsets
  // 12 to 14, so offset 15 is the first one without data.
  short_data.pixel_data = bytes_of(std::vector<std::uint8_t>(13, 1));
  const auto file = write_img(short_data);
  read = read_img(file, palette, true, img_archive_limit);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->consumed, file.size());
  EXPECT_EQ(read->picture.pixels[14], 1);
  EXPECT_EQ(read->picture.pixels[15], 0);
}

// With the align argument false the pixels start directly at offset 14, after 8 + 2 + 4 header
// bytes. An aligned read would start at 16 and pick up the 0xAA instead.
TEST(ReadImg, UnalignedPixelsFollowTheHeader) {
  ImgFixture fixture;
  fixture.format = 0x0008;
  fixture.width = 2;
  fixture.height = 1;
  fixture.align = false;
  fixture.pixel_data = make_bytes({7, 8, 0xAA});
  const auto file = write_img(fixture);
  Palette palette(1, 255);
  const auto read = read_img(file, palette, false, 1000);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->consumed, file.size() - 1);
  EXPECT_EQ(read->picture.pixels[0], 7);  // no palette: not translated
  EXPECT_EQ(read->picture.pixels[1], 8);
}

TEST(ReadImg, PackedPixels) {
  const std::vector<Rgb> colours = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  std::vector<std::uint8_t> values;
  for (int y = 0; y < 5; ++y) {
    // Each row starts one value later than the one above, so an unpacked row that is shifted or
    // not widened from 7 to 8 bytes shows up as a wrong pixel.
    for (int x = 0; x < 7; ++x) values.push_back(static_cast<std::uint8_t>((x + y) % 4));
  }
  const auto file = test::write_packed_img(7, 5, colours, values);
  Palette palette(1, 255);
  const auto read = read_img(file, palette, true, img_archive_limit);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->consumed, file.size());
  EXPECT_EQ(read->picture.stride, 8u);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const int v = (x + y) % 4;
      ASSERT_EQ(read->picture.pixel(x, y), v == 0 ? 0 : v) << x << "," << y;  // colour k took index k
    }
  }

  // A stream shorter than the picture is accepted with the rest 0.
  ImgFixture fixture;
  fixture.format = 0xC008;
  fixture.colours = colours;
  fixture.width = 4;
  fixture.height = 4;
  // The two literals cover only the first two of 16 pixels. The palette already holds these
  // colours from the first read, so value 3 still maps to index 3.
  fixture.pixel_data = test::lz_literals({3, 3});
  const auto short_read = read_img(write_img(fixture), palette, true, img_archive_limit);
  ASSERT_TRUE(short_read);
  EXPECT_EQ(short_read->picture.pixel(1, 0), 3);
  EXPECT_EQ(short_read->picture.pixel(2, 0), 0);
}

TEST(ReadImg, FullPaletteMapsTo255) {
  Palette palette(1, 1);
  // This takes the only index the palette has, so the picture's own colour finds no room.
  palette.index_of(Rgb{0, 0, 1});
  ImgFixture fixture;
  fixture.colours = {{5, 5, 5}};
  fixture.width = 1;
  fixture.height = 1;
  fixture.pixel_data = make_bytes({1});
  const auto read = read_img(write_img(fixture), palette, true, img_archive_limit);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->picture.pixels[0], 255);
}

// Each case starts from a file that reads well and breaks one thing, so the expected error can be
// traced to that change.
TEST(ReadImg, Errors) {
  const auto with = [](auto change) {
    ImgFixture fixture;
    fixture.colours = {{1, 1, 1}};
    fixture.width = 2;
    fixture.height = 2;
    fixture.pixel_data = make_bytes({1, 1, 1, 1});
    change(fixture);
    return write_img(fixture);
  };
  const auto packed = [](ImgFixture& s) {
    s.format = 0xC008;
    s.pixel_data = test::lz_literals({1, 1, 1, 1});
  };
  const auto magic = [] {
    auto f = make_bytes({0x49, 0x4D, 0x47, 0x1B, 0, 0, 0, 0});
    return f;
  };
  // Every entry is the same colour, so the limit is shown to count the entries in the file and not
  // the distinct colours: 255 copies are refused, while 254 are accepted further down.
  const auto many = [](std::size_t count) {
    return [count](ImgFixture& s) { s.colours.assign(count, Rgb{1, 2, 3}); };
  };
  struct Case {
    const char* what;
    utils::Bytes file;
    std::size_t limit;
    ImgError error;
  };
  // Takes the file by value, so shortening it leaves the good file whole for the other cases.
  auto cut = [](utils::Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  // The cut lengths below follow from this file's layout: format word at 8, colour count at 10,
  // the colour at 12, width at 15, height at 17, one padding byte at 19 and pixels from 20. A cut
  // to 14, for example, leaves two of the colour's three bytes.
  const auto good = with([](ImgFixture&) {});
  const Case cases[] = {
      {"3 bytes", cut(good, 3), img_archive_limit, ImgError::cut_short},
      {"no size", cut(good, 6), img_archive_limit, ImgError::cut_short},
      {"no format word", cut(good, 9), img_archive_limit, ImgError::cut_short},
      {"bad magic", magic(), img_archive_limit, ImgError::bad_magic},
      {"no colour count", cut(good, 11), img_archive_limit, ImgError::palette_cut_short},
      {"colours cut", cut(good, 14), img_archive_limit, ImgError::palette_cut_short},
      {"255 colours", with(many(255)), img_archive_limit, ImgError::too_many_colours},
      {"no height", cut(good, 17), img_archive_limit, ImgError::cut_short},
      {"9 bits", with([](ImgFixture& s) { s.format = 0x8009; }), img_archive_limit, ImgError::bad_depth},
      {"beyond the limit", good, 7, ImgError::too_large},
      {"aligned start beyond the end", cut(good, 19), img_archive_limit, ImgError::cut_short},
      {"no pixels", with([](ImgFixture& s) { s.width = 0; }), img_archive_limit, ImgError::no_pixels},
      {"packed without palette", with([](ImgFixture& s) { s.format = 0x4008; }), img_archive_limit,
       ImgError::packed_without_palette},
      {"size before the pixels", with([&](ImgFixture& s) { packed(s); s.size_field = 10; }), img_archive_limit,
       ImgError::size_before_pixels},
      {"stream cut by the size field", with([&](ImgFixture& s) { packed(s); s.size_field = 22; }), img_archive_limit,
       ImgError::lz_cut_short},
      {"reference before the start",
       with([](ImgFixture& s) { s.format = 0xC008; s.pixel_data = make_bytes({0x88, 0x00, 0x80, 0x00}); }),
       img_archive_limit, ImgError::lz_reference_before},
      {"unpacks too long",
       with([](ImgFixture& s) { s.format = 0xC008; s.pixel_data = test::lz_literals(std::vector<std::uint8_t>(41, 1)); }),
       img_archive_limit, ImgError::lz_too_long},
  };
  for (const Case& c : cases) {
    // Reading can add colours to the palette, so a fresh one for each case keeps the cases
    // independent of their order.
    Palette palette(1, 255);
    const auto read = read_img(c.file, palette, true, c.limit);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
  Palette palette(1, 255);
  EXPECT_TRUE(read_img(with(many(254)), palette, true, img_archive_limit));
  // The limit applies to stride times height, here 4 x 2 = 8, without the 32 extra bytes at the
  // end of the vector. Hence 8 is accepted and 7 is refused above.
  EXPECT_TRUE(read_img(good, palette, true, 8));
  // 2 x 2 x 8 bits: stride 4, so 8 + 32 unpacked bytes fit and 41 don't.
  EXPECT_TRUE(read_img(with([](ImgFixture& s) {
                         s.format = 0xC008;
                         s.pixel_data = test::lz_literals(std::vector<std::uint8_t>(40, 1));
                       }),
                       palette, true, img_archive_limit));

  // More than 786,432 packed bytes.
  ImgFixture huge;
  huge.format = 0xC008;
  huge.colours = {{1, 1, 1}};
  huge.width = 4;
  huge.height = 4;
  // 0xC0001 is 786,433, one byte more than is allowed.
  huge.pixel_data = utils::Bytes(0xC0001, std::byte{1});
  EXPECT_EQ(read_img(write_img(huge), palette, true, img_archive_limit).error(), ImgError::packed_too_long);
}

// Compares the entire pixel vector, including row padding, rows without data and the 32 trailing
// bytes, which all have to be 0.
TEST(ReadImg, PlainPixelVectorsComeOutWhole) {
  // 7 pixels wide (stride 8), 3 rows, the data stopping inside the second
  // row; colour 1 already has index 1, so colour 2 takes 2 and colour 1's
  // twin 3 finds 1. Values 0, above the count and 255 become 0.
  const std::vector<std::uint8_t> data = {1, 2, 3, 0, 4, 255, 2, 3, 3, 1};
  const std::vector<Rgb> colours = {{7, 7, 7}, {8, 8, 8}, {7, 7, 7}};
  struct Case {
    const char* what;
    std::uint16_t format;
    std::vector<std::uint8_t> expected;  // the first two rows; the rest is 0
  };
  const Case cases[] = {
      {"8 bits with a palette", 0x8008, {1, 2, 1, 0, 0, 0, 2, 0, 1, 1, 1, 0, 0, 0, 0, 0}},
      {"8 bits without a palette", 0x0008, {1, 2, 3, 0, 4, 255, 2, 0, 3, 3, 1, 0, 0, 0, 0, 0}},
      // 1 bit, 7 wide: one byte per file row, stride 4, never translated.
      {"1 bit with a palette", 0x8001, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ImgFixture fixture;
    fixture.format = c.format;
    fixture.colours = colours;
    fixture.width = 7;
    fixture.height = 3;
    fixture.pixel_data = bytes_of(c.format == 0x8001 ? std::vector<std::uint8_t>{1, 2, 3} : data);
    Palette palette(1, 255);
    // Gives the first and third colours index 1 before the read, so the second must take 2. File
    // values 1 2 3 then come out as 1 2 1.
    palette.index_of(Rgb{7, 7, 7});
    const auto file = write_img(fixture);
    const auto read = read_img(file, palette, true, img_archive_limit);
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(read->consumed, file.size()) << c.what;
    std::vector<std::uint8_t> expected = c.expected;
    // Pads the listed bytes with zeros to the full vector: 3 x 8 + 32 = 56 bytes at 8 bits, and 3
    // x 4 + 32 = 44 at 1 bit.
    expected.resize(3 * read->picture.stride + 32, 0);
    EXPECT_EQ(read->picture.pixels, expected) << c.what;
  }
}

// The rows handed out one at a time are the rows read_img keeps, for
// plain, packed, 1-bit and cut pictures alike, and the rest of the read
// (size, palette, what was consumed, the colours taken) is the same.
TEST(ReadImg, RowsHandedOutAreTheRowsKept) {
  const std::vector<Rgb> colours = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  std::vector<std::uint8_t> values;
  for (int i = 0; i < 7 * 5; ++i) values.push_back(static_cast<std::uint8_t>(i % 4));
  ImgFixture plain;
  plain.format = 0x8008;
  plain.colours = colours;
  plain.width = 10;
  plain.height = 3;
  plain.pixel_data = bytes_of({1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0, 3, 1, 1});
  ImgFixture mono;
  mono.format = 0x0001;
  mono.width = 9;
  mono.height = 2;
  mono.pixel_data = make_bytes({0x05, 0x01, 0xFF, 0x00});
  utils::Bytes cut = write_img(plain);
  // Five bytes fewer leave 17 pixel bytes, which is one row of 10 and 7 pixels of the next. The
  // third row has no data at all but must still be handed out.
  cut.resize(cut.size() - 5);
  const struct {
    const char* what;
    utils::Bytes file;
  } cases[] = {
      {"plain, the data stopping in the last row", write_img(plain)},
      {"plain, the file cut in the last row", cut},
      {"1 bit", write_img(mono)},
      {"packed", test::write_packed_img(7, 5, colours, values)},
  };
  for (const auto& c : cases) {
    // Both reads add colours to the palette they are given, so each gets its own. Sharing one
    // would let the second read find the first one's colours and hide a difference in the count
    // compared at the end.
    Palette kept_palette(1, 255);
    Palette rows_palette(1, 255);
    const auto kept = read_img(c.file, kept_palette, true, img_archive_limit);
    std::vector<std::uint8_t> pixels;
    std::uint16_t next = 0;
    const auto rows = read_img_rows(c.file, rows_palette, true, img_archive_limit,
                                    [&](const ImgPicture& picture, std::uint16_t y, std::span<const std::uint8_t> row) {
                                      // Comparing with a running counter demands that rows arrive
                                      // from 0 upwards without gaps or repeats. The check against
                                      // the height after the read then shows that none is missing
                                      // at the end.
                                      EXPECT_EQ(y, next++) << c.what;
                                      // The picture passed along carries the header fields, such
                                      // as the stride, but no pixels, so a row's data is reached
                                      // through the span alone.
                                      EXPECT_TRUE(picture.pixels.empty()) << c.what;
                                      EXPECT_EQ(row.size(), picture.stride) << c.what;
                                      pixels.insert(pixels.end(), row.begin(), row.end());
                                    });
    ASSERT_TRUE(kept) << c.what;
    ASSERT_TRUE(rows) << c.what;
    EXPECT_TRUE(rows->picture.pixels.empty()) << c.what;
    EXPECT_EQ(next, kept->picture.height) << c.what;
    // The 32 extra bytes at the end of the kept vector belong to no row, so they are left out of
    // the comparison.
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(kept->picture.pixels.begin(), kept->picture.pixels.end() - 32)) << c.what;
    EXPECT_EQ(rows->consumed, kept->consumed) << c.what;
    EXPECT_EQ(rows->picture.stride, kept->picture.stride) << c.what;
    EXPECT_EQ(rows->picture.palette, kept->picture.palette) << c.what;
    EXPECT_EQ(rows_palette.handed_out_count, kept_palette.handed_out_count) << c.what;
  }
}

}  // namespace
}  // namespace pvr::assets
