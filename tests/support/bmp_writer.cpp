/// @file bmp_writer.cpp Writes BMP files and DIBs for tests.
#include "support/bmp_writer.h"

namespace pvr::test {

utils::Bytes write_dib(const BmpSpec& spec) {
  utils::ByteWriter out;
  out.u32(spec.info_size).i32(spec.width).i32(spec.height).u16(spec.planes).u16(spec.bits);
  out.u32(spec.compression).u32(static_cast<std::uint32_t>(spec.pixel_data.size())).u32(2835).u32(2835);
  // The count can be set apart from the colours really written, so a test can make a header that
  // disagrees with its table.
  out.u32(spec.colours_used.value_or(static_cast<std::uint32_t>(spec.colours.size()))).u32(0);
  if (spec.info_size > 40) out.zeros(spec.info_size - 40);
  for (const auto& c : spec.colours) out.u8(c.blue).u8(c.green).u8(c.red).u8(0);
  out.bytes(spec.pixel_data);
  return out.take();
}

utils::Bytes write_bmp(const BmpSpec& spec) {
  const utils::Bytes dib = write_dib(spec);
  // The default pixel offset is the end of the colour table: with a 40-byte header and two
  // colours, 14 + 40 + 8 = 62.
  const std::uint32_t table_end = 14 + spec.info_size + 4 * static_cast<std::uint32_t>(spec.colours.size());
  utils::ByteWriter out;
  out.text("BM").u32(static_cast<std::uint32_t>(dib.size() + 14)).u32(0);
  out.u32(spec.pixel_offset.value_or(table_end));
  out.bytes(dib);
  return out.take();
}

utils::Bytes bmp_rows(std::uint16_t bits, std::int32_t width, const std::vector<std::vector<std::uint8_t>>& rows) {
  // Rows are padded to whole four-byte units: 33 pixels of 1 bit give (33 + 31) / 32 = 2 units, so
  // 8 bytes.
  const std::size_t stride = ((std::size_t{bits} * static_cast<std::size_t>(width) + 31) / 32) * 4;
  utils::ByteWriter out;
  // The rows come top first and are stored bottom first.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::vector<std::uint8_t> line(stride, 0);
    for (std::size_t x = 0; x < row->size(); ++x) {
      const std::size_t bit = x * bits;
      // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 shifts by 4 and pixel 1 by
      // 0.
      const int shift = 8 - bits - static_cast<int>(bit % 8);
      line[bit / 8] |= static_cast<std::uint8_t>((*row)[x] << shift);
    }
    for (const std::uint8_t b : line) out.u8(b);
  }
  return out.take();
}

}  // namespace pvr::test
