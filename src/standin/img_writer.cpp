/// @file img_writer.cpp Writes IMG pictures.
#include "standin/img_writer.h"

#include "standin/lz_writer.h"

namespace pvr::standin {

// Builds IMG picture bytes, either from a fixture as the caller laid it out or as an 8-bit packed
// picture. The packed path pads the rows, compresses them with lz_pack and hands the stream to
// write_img. The size field is written as zero and patched at the end, because the total length is
// known only then.
utils::Bytes write_img(const ImgFixture& fixture) {
  utils::ByteWriter out;
  out.text("IMG\x1A").u32(0);
  if (!fixture.name.empty()) out.text(fixture.name).u8(0);
  out.u16(fixture.format);
  if ((fixture.format & 0x8000) != 0) {
    out.u16(static_cast<std::uint16_t>(fixture.colours.size()));
    for (const auto& c : fixture.colours) out.u8(c.red).u8(c.green).u8(c.blue);
  }
  out.u16(fixture.width).u16(fixture.height);
  if (fixture.align) {
    while (out.size() % 4 != 0) out.u8(0);
  }
  out.bytes(fixture.pixel_data);
  out.patch_u32(4, fixture.size_field.value_or(static_cast<std::uint32_t>(out.size())));
  return out.take();
}

utils::Bytes write_packed_img(std::uint16_t width, std::uint16_t height, const std::vector<assets::Rgb>& colours,
                              const std::vector<std::uint8_t>& values) {
  // The packed stream holds the rows as memory has them, padded to 4 bytes.
  const std::size_t stride = (width + 3u) & ~3u;
  // A width of 5 gives a stride of 8, so each row ends in three zeros.
  std::vector<std::uint8_t> padded(stride * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) padded[y * stride + x] = values[y * width + x];
  }
  ImgFixture fixture;
  fixture.format = 0xC008;
  fixture.colours = colours;
  fixture.width = width;
  fixture.height = height;
  fixture.pixel_data = lz_pack(padded, stride);
  return write_img(fixture);
}

}  // namespace pvr::standin
