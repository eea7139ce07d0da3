/// @file bmp_writer.cpp Writes BMP files and DIBs.
#include "standin/bmp_writer.h"

namespace pvr::standin {

utils::Bytes write_dib(const BmpFixture& fixture) {
  utils::ByteWriter out;
  out.u32(fixture.info_size).i32(fixture.width).i32(fixture.height).u16(fixture.planes).u16(fixture.bits);
  out.u32(fixture.compression).u32(static_cast<std::uint32_t>(fixture.pixel_data.size())).u32(2835).u32(2835);
  out.u32(fixture.colours_used.value_or(static_cast<std::uint32_t>(fixture.colours.size()))).u32(0);
  // A larger info header is filled up with zeros so that the colour table begins info_size bytes
  // in: 56 gives 16 zeros.
  if (fixture.info_size > 40) out.zeros(fixture.info_size - 40);
  for (const auto& c : fixture.colours) out.u8(c.blue).u8(c.green).u8(c.red).u8(0);
  out.bytes(fixture.pixel_data);
  return out.take();
}

utils::Bytes write_bmp(const BmpFixture& fixture) {
  const utils::Bytes dib = write_dib(fixture);
  // Each table entry takes four bytes, as write_dib stores them, so a 40-byte header with 2
  // colours ends at 14 + 40 + 8 = 62.
  const std::uint32_t table_end = 14 + fixture.info_size + 4 * static_cast<std::uint32_t>(fixture.colours.size());
  utils::ByteWriter out;
  out.text("BM").u32(static_cast<std::uint32_t>(dib.size() + 14)).u32(0);
  out.u32(fixture.pixel_offset.value_or(table_end));
  out.bytes(dib);
  return out.take();
}

utils::Bytes bmp_rows(std::uint16_t bits, std::int32_t width, const std::vector<std::vector<std::uint8_t>>& rows) {
  // Rounds the row's bits up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, so 2 words or
  // 8 bytes.
  const std::size_t stride = ((std::size_t{bits} * static_cast<std::size_t>(width) + 31) / 32) * 4;
  utils::ByteWriter out;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::vector<std::uint8_t> line(stride, 0);
    for (std::size_t x = 0; x < row->size(); ++x) {
      const std::size_t bit = x * bits;
      // At 4 bits, pixel 0 shifts by 4 and pixel 1 by 0. The depth must be 1, 2, 4 or 8, and a
      // value too big for it would spill into its neighbour's bits.
      const int shift = 8 - bits - static_cast<int>(bit % 8);
      line[bit / 8] |= static_cast<std::uint8_t>((*row)[x] << shift);
    }
    for (const std::uint8_t b : line) out.u8(b);
  }
  return out.take();
}

}  // namespace pvr::standin
