/// @file picture_files.cpp Writers of small BMP, TGA and PCX picture files.
#include "support/picture_files.h"

namespace pvr::test {

using pvr::utils::ByteWriter;
using pvr::utils::Bytes;

Bytes bmp_file(const pvr::assets::RgbPicture& picture, bool top_down) {
  const std::uint32_t row = (picture.width * 3 + 3) / 4 * 4;
  const std::uint32_t data_size = row * picture.height;
  ByteWriter out;
  // BITMAPFILEHEADER: "BM", file size, two reserved words, pixel offset.
  out.text("BM").u32(14 + 40 + data_size).u16(0).u16(0).u32(14 + 40);
  // BITMAPINFOHEADER: size, width, height, planes, bits, compression, image
  // size, resolutions, colours used and important.
  const auto height = static_cast<std::int32_t>(picture.height);
  out.u32(40).i32(static_cast<std::int32_t>(picture.width)).i32(top_down ? -height : height);
  out.u16(1).u16(24).u32(0).u32(data_size).i32(2835).i32(2835).u32(0).u32(0);
  for (std::uint32_t i = 0; i < picture.height; ++i) {
    const std::uint32_t y = top_down ? i : picture.height - 1 - i;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
      out.u8(picture.pixels[at + 2]).u8(picture.pixels[at + 1]).u8(picture.pixels[at]);
    }
    out.zeros(row - picture.width * 3);
  }
  return out.take();
}

Bytes tga_file(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& pixels, bool with_alpha) {
  ByteWriter out;
  // ID length, colour map type, image type 2 (true colour, uncompressed),
  // an empty colour map description, origin, size, bits per pixel and the
  // descriptor: bit 5 for top-down rows, the low bits the alpha bits.
  out.u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(width).u16(height);
  out.u8(with_alpha ? 32 : 24).u8(static_cast<std::uint8_t>(0x20 | (with_alpha ? 8 : 0)));
  const std::size_t step = with_alpha ? 4 : 3;
  for (std::size_t at = 0; at + step <= pixels.size(); at += step) {
    out.u8(pixels[at + 2]).u8(pixels[at + 1]).u8(pixels[at]);
    if (with_alpha) out.u8(pixels[at + 3]);
  }
  return out.take();
}

Bytes pcx_file(const pvr::assets::PalettedPicture& picture) {
  const auto bytes_per_line = static_cast<std::uint16_t>((picture.width + 1) / 2 * 2);
  ByteWriter out;
  // Manufacturer, version 5, run-length encoding, 8 bits per pixel, window.
  out.u8(0x0A).u8(5).u8(1).u8(8);
  out.u16(0).u16(0).u16(static_cast<std::uint16_t>(picture.width - 1)).u16(static_cast<std::uint16_t>(picture.height - 1));
  out.u16(72).u16(72).zeros(48).u8(0);
  // One plane, bytes per line, palette info (colour), screen size, filler.
  out.u8(1).u16(bytes_per_line).u16(1).u16(0).u16(0).zeros(54);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::vector<std::uint8_t> line(bytes_per_line, 0);
    for (std::uint32_t x = 0; x < picture.width; ++x) line[x] = picture.pixels[y * picture.width + x];
    for (std::size_t x = 0; x < line.size();) {
      std::size_t run = 1;
      while (x + run < line.size() && line[x + run] == line[x] && run < 63) ++run;
      if (run > 1 || line[x] >= 0xC0) out.u8(static_cast<std::uint8_t>(0xC0 | run));
      out.u8(line[x]);
      x += run;
    }
  }
  out.u8(0x0C);
  for (const auto& colour : picture.palette) out.u8(colour.red).u8(colour.green).u8(colour.blue);
  return out.take();
}

}  // namespace pvr::test
