/// @file picture_test.cpp The picture header probe and decoding through
/// SDL3_image, on pictures the tests write themselves.
#include "sdl/picture.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <gtest/gtest.h>

#include "support/picture_files.h"

namespace {

using namespace pvr::sdl;
using pvr::assets::RgbPicture;
using pvr::utils::ByteWriter;
using pvr::utils::Bytes;
using pvr::utils::make_bytes;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Meant for shortening only: a size above the present one would append zero bytes instead.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Writes the 14-byte file header and the start of the picture header. Width begins at offset 18.
// With a header size of 12, width and height take two bytes each and the result is 26 bytes long;
// otherwise they take four signed bytes each and it is 30. Cutting the long form at 24 therefore
// splits the height, which lies at 22 to 25, and cutting the short form at 21 splits the one at 20
// to 21.
Bytes bmp_header(std::uint32_t header_size, std::int32_t width, std::int32_t height) {
  ByteWriter out;
  out.text("BM").u32(0).u32(0).u32(54).u32(header_size);
  if (header_size == 12) {
    out.u16(static_cast<std::uint16_t>(width)).u16(static_cast<std::uint16_t>(height)).u16(1).u16(24);
  } else {
    out.i32(width).i32(height).u16(1).u16(24);
  }
  return out.take();
}

// The bounds are inclusive: 10 to 19 by 20 to 24 is 10 x 5 = 50 pixels, and equal bounds still
// make one pixel. The result is 12 bytes, just enough to reach the end of ymax.
Bytes pcx_header(std::uint16_t xmin, std::uint16_t ymin, std::uint16_t xmax, std::uint16_t ymax) {
  ByteWriter out;
  out.u8(0x0A).u8(5).u8(1).u8(8).u16(xmin).u16(ymin).u16(xmax).u16(ymax);
  return out.take();
}

// An 18-byte header for an uncompressed true-colour picture, with width at offset 12 and height at
// 14. The format has no signature at its start, so the probe has to rely on the type it is given.
Bytes tga_header(std::uint16_t width, std::uint16_t height) {
  ByteWriter out;
  out.u8(0).u8(0).u8(2).zeros(9).u16(width).u16(height).u8(24).u8(0x20);
  return out.take();
}

// The 8-byte signature, the IHDR length and name, then width at offset 16 and height at 20. Those
// 24 bytes are all the probe needs; cut to 23, the height lacks its last byte.
Bytes png_header(std::uint32_t width, std::uint32_t height) {
  Bytes out = make_bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  for (std::uint32_t v : {width, height}) {
    // PNG stores numbers with the high byte first, unlike the other headers here, so ByteWriter's
    // calls above don't serve.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>(v >> shift));
  }
  return out;
}

// Known signatures win over the type passed in: a PNG passed as BMP and a BMP passed as PCX are
// still measured by their own headers. TGA is the exception and is read as the caller says. A
// BMP's bytes read as TGA have 0 at offset 12 and 40 at 14, which gives a count of 0 rather than
// none. Negative sizes count by their magnitude, so -3 x 5 is 15.
TEST(PixelCount, Headers) {
  const struct {
    const char* what;
    Bytes bytes;
    PictureType type;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"BMP info header", bmp_header(40, 640, 480), PictureType::bmp, 307200},
      {"BMP top-down", bmp_header(40, 640, -480), PictureType::bmp, 307200},
      {"BMP negative width", bmp_header(40, -3, 5), PictureType::bmp, 15},
      {"BMP core header", bmp_header(12, 300, 200), PictureType::bmp, 60000},
      {"BMP of 17 bytes", cut(bmp_header(40, 1, 1), 17), PictureType::bmp,
       std::nullopt},
      {"BMP cut in its height", cut(bmp_header(40, 1, 1), 24),
       PictureType::bmp, std::nullopt},
      {"BMP core header cut short", cut(bmp_header(12, 2, 2), 21),
       PictureType::bmp, std::nullopt},
      {"PCX", pcx_header(10, 20, 19, 24), PictureType::pcx, 50},
      {"PCX of one pixel", pcx_header(7, 7, 7, 7), PictureType::pcx, 1},
      {"PCX xmax below xmin", pcx_header(10, 0, 9, 5), PictureType::pcx, std::nullopt},
      {"PCX ymax below ymin", pcx_header(0, 6, 9, 5), PictureType::pcx, std::nullopt},
      {"PCX cut short", make_bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, 1, 0, 1}), PictureType::pcx, std::nullopt},
      {"PCX version byte 2 above 1", make_bytes({0x0A, 5, 2, 8, 0, 0, 0, 0, 1, 0, 1, 0}), PictureType::pcx,
       std::nullopt},
      {"PNG", png_header(100, 70000), PictureType::bmp, 7000000},
      {"PNG cut short", cut(png_header(1, 1), 23), PictureType::jpg,
       std::nullopt},
      {"TGA by its type", tga_header(1920, 1080), PictureType::tga, 2073600},
      {"TGA of a BMP's bytes", bmp_header(40, 640, 480), PictureType::tga, 0},
      {"TGA cut short", make_bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}), PictureType::tga, std::nullopt},
      {"a BMP passed as a PCX", bmp_header(40, 2, 3), PictureType::pcx, 6},
      {"nothing known", make_bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0}), PictureType::bmp,
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture_pixel_count(c.bytes, c.type), c.count) << c.what;
  }
}

// The walk goes from marker to marker by each segment's length until it meets a frame header, and
// gives no count if the scan, the end marker or the end of the data comes first.
TEST(PixelCount, JpegMarkerWalk) {
  // Builds a one-component frame segment. The length 11 counts its own two bytes but not the
  // marker, so the whole is 13 bytes. Height comes before width, high byte first.
  const auto sof = [](std::uint8_t marker, std::uint16_t height, std::uint16_t width) {
    return make_bytes({0xFF, marker, 0, 11, 8, static_cast<std::uint8_t>(height >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
  };
  const Bytes start = make_bytes({0xFF, 0xD8});
  // Length 6 is the two length bytes plus the four letters; a wrong length would send the walk to
  // the wrong place.
  const Bytes app0 = make_bytes({0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F'});
  // 0xC4 lies within the range of the frame markers but defines Huffman tables. Taking it for a
  // frame would read its contents as a size.
  const Bytes dht = make_bytes({0xFF, 0xC4, 0, 4, 0, 0});
  const struct {
    const char* what;
    Bytes bytes;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"APP0 then SOF0", concat({start, app0, sof(0xC0, 480, 640)}), 307200},
      {"progressive SOF2 after a DHT", concat({start, dht, sof(0xC2, 3, 5)}), 15},
      {"fill bytes and a restart marker", concat({start, make_bytes({0xFF, 0xFF, 0xD0}), sof(0xC1, 2, 2)}), 4},
      {"the scan before any frame", concat({start, make_bytes({0xFF, 0xDA, 0, 8}), sof(0xC0, 1, 1)}), std::nullopt},
      {"DHT, JPG and DAC are no frames", concat({start, make_bytes({0xFF, 0xC8, 0, 2, 0xFF, 0xCC, 0, 2}),
                                                 sof(0xC3, 1, 7)}),
       7},
      {"a byte that is no marker", concat({start, make_bytes({0x00, 0xC0, 0, 11})}), std::nullopt},
      {"frame cut short", concat({start, cut(sof(0xC0, 1, 1), 8)}),
       std::nullopt},
      {"a segment longer than the file", concat({start, make_bytes({0xFF, 0xE1, 0x40, 0})}), std::nullopt},
      {"length cut short", concat({start, make_bytes({0xFF, 0xE1, 0})}), std::nullopt},
      {"only the start", concat({start, make_bytes({0xFF, 0xD9})}), std::nullopt},
      {"three bytes", make_bytes({0xFF, 0xD8, 0xFF}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jpeg_pixel_count(c.bytes), c.count) << c.what;
    // The general probe must give the same result as the JPEG walk, for the files without a count
    // too.
    EXPECT_EQ(picture_pixel_count(c.bytes, PictureType::jpg), c.count) << c.what;
  }
}

// The checks come in order: empty data, then an unreadable header, then the pixel count. Each has
// its own text, and none of them needs pixel data, so bare headers are enough here.
TEST(Decode, RefusalsBeforeDecoding) {
  EXPECT_EQ(decode_picture({}, PictureType::bmp).error(), "the file is empty");
  const Bytes short_bmp = cut(bmp_header(40, 1, 1), 17);
  EXPECT_EQ(decode_picture(short_bmp, PictureType::bmp).error(), "the file isn't a BMP, JPG, PCX or TGA");
  // 16384 x 16384 is exactly the limit: it passes and SDL3_image refuses
  // the cut-off file in its own words; one row more is too large.
  const auto at_limit = decode_picture(tga_header(16384, 16384), PictureType::tga);
  // error() may only be read on a result that holds no picture, so the rest of the test depends on
  // this check.
  ASSERT_FALSE(at_limit.has_value());
  EXPECT_NE(at_limit.error(), "the picture is too large");
  EXPECT_FALSE(at_limit.error().empty());
  EXPECT_EQ(decode_picture(tga_header(16384, 16385), PictureType::tga).error(), "the picture is too large");
  // 0x10000 x 0x10000 is 2 to the 32nd, which would wrap to 0 in 32 bits and slip under the limit.
  // The count has to be 64 bits wide.
  EXPECT_EQ(decode_picture(png_header(0x10000, 0x10000), PictureType::jpg).error(), "the picture is too large");
  // 65537 x 4096 is 268439552, only 4096 above the limit of 268435456. The negative height must
  // not turn the product negative.
  EXPECT_EQ(decode_picture(bmp_header(40, 0x10001, -0x1000), PictureType::bmp).error(), "the picture is too large");
}

// All six pixels differ, so swapped rows, swapped channels or misread padding would each show up
// in a comparison.
RgbPicture test_picture() {
  // 3 x 2, so BMP rows need padding.
  return RgbPicture{3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 150, 100, 1, 2, 3}};
}

TEST(Decode, BmpBothRowOrders) {
  const RgbPicture picture = test_picture();
  // The same picture is stored bottom row first and top row first; both must decode to the same
  // top-down pixels.
  for (const bool top_down : {false, true}) {
    const auto decoded = decode_picture(pvr::test::bmp_file(picture, top_down), PictureType::bmp);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, picture) << top_down;
  }
}

TEST(Decode, TgaWithAlphaDroppedNotBlended) {
  const RgbPicture picture = test_picture();
  const auto plain = decode_picture(pvr::test::tga_file(3, 2, picture.pixels, false), PictureType::tga);
  ASSERT_TRUE(plain.has_value()) << plain.error();
  EXPECT_EQ(*plain, picture);

  std::vector<std::uint8_t> rgba;
  // Steps through the RGB triples and adds an alpha byte: 0 for the first pixel, 128 for the
  // others. Blending would darken or lighten the colours, so equality with the original shows that
  // alpha is simply left out.
  for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
    rgba.insert(rgba.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2],
                             static_cast<std::uint8_t>(i == 0 ? 0 : 128)});
  }
  const auto with_alpha = decode_picture(pvr::test::tga_file(3, 2, rgba, true), PictureType::tga);
  ASSERT_TRUE(with_alpha.has_value()) << with_alpha.error();
  EXPECT_EQ(*with_alpha, picture);
}

TEST(Decode, PcxThroughItsPalette) {
  pvr::assets::PalettedPicture paletted;
  paletted.width = 5;
  paletted.height = 2;
  paletted.palette[0] = {0, 0, 0};
  paletted.palette[1] = {250, 10, 20};
  paletted.palette[200] = {1, 2, 3};
  // Index 200 is above 191, where a PCX byte means a run length, so it can only be stored as a run
  // of its own. The four 1s make a longer run, and the odd width tests the row's end.
  paletted.pixels = {1, 1, 1, 1, 200, 0, 200, 1, 0, 0};
  const auto decoded = decode_picture(pvr::test::pcx_file(paletted), PictureType::pcx);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, 5u);
  ASSERT_EQ(decoded->height, 2u);
  // Each index must come out as its palette colour, three bytes per pixel.
  for (std::size_t i = 0; i < paletted.pixels.size(); ++i) {
    const auto& colour = paletted.palette[paletted.pixels[i]];
    EXPECT_EQ(decoded->pixels[i * 3], colour.red) << i;
    EXPECT_EQ(decoded->pixels[i * 3 + 1], colour.green) << i;
    EXPECT_EQ(decoded->pixels[i * 3 + 2], colour.blue) << i;
  }
}

// JPEG and PNG files made by SDL3_image's own writers from a flat picture.
Bytes saved(bool jpeg, std::uint8_t r, std::uint8_t g, std::uint8_t b, int width, int height) {
  SDL_Surface* surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGB24);
  EXPECT_NE(surface, nullptr);
  SDL_FillSurfaceRect(surface, nullptr, SDL_MapSurfaceRGB(surface, r, g, b));
  SDL_IOStream* io = SDL_IOFromDynamicMem();
  // The false argument leaves the stream open after saving, since it is read back below.
  EXPECT_TRUE(jpeg ? IMG_SaveJPG_IO(surface, io, false, 95) : IMG_SavePNG_IO(surface, io, false)) << SDL_GetError();
  const auto size = static_cast<std::size_t>(SDL_GetIOSize(io));
  Bytes out(size);
  // Saving leaves the position at the end; without going back to the start, nothing would be read.
  SDL_SeekIO(io, 0, SDL_IO_SEEK_SET);
  SDL_ReadIO(io, out.data(), size);
  // Closing frees the stream's memory, so the bytes have to be copied out first.
  SDL_CloseIO(io);
  SDL_DestroySurface(surface);
  return out;
}

TEST(Decode, JpegAndPngPassedAsJpg) {
  const Bytes jpeg = saved(true, 40, 160, 220, 16, 8);
  ASSERT_EQ(picture_pixel_count(jpeg, PictureType::jpg), 128u);
  const auto decoded = decode_picture(jpeg, PictureType::jpg);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, 16u);
  ASSERT_EQ(decoded->height, 8u);
  ASSERT_EQ(decoded->pixels.size(), 16u * 8u * 3u);
  // JPEG is lossy, so even a flat colour may come back slightly changed; each channel may be off
  // by up to 4.
  for (std::size_t i = 0; i < decoded->pixels.size(); i += 3) {
    EXPECT_NEAR(decoded->pixels[i], 40, 4);
    EXPECT_NEAR(decoded->pixels[i + 1], 160, 4);
    EXPECT_NEAR(decoded->pixels[i + 2], 220, 4);
  }

  // PNG is lossless, so here the pixels are compared exactly, although the type passed in says
  // JPG.
  const Bytes png = saved(false, 9, 8, 7, 2, 3);
  const auto from_png = decode_picture(png, PictureType::jpg);
  ASSERT_TRUE(from_png.has_value()) << from_png.error();
  EXPECT_EQ(*from_png, (RgbPicture{2, 3, {9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}}));
}

TEST(Decode, DamagedFileGivesSdlsText) {
  Bytes damaged = pvr::test::bmp_file(test_picture());
  // The first 40 bytes still hold the width and height, so the header probe passes and the failure
  // comes from the decoder.
  damaged.resize(40);  // the header promises pixels that aren't there
  const auto decoded = decode_picture(damaged, PictureType::bmp);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_FALSE(decoded.error().empty());
}

}  // namespace
