/// @file font_writer.cpp Writes .fnt fonts and .fex extensions.
#include "standin/font_writer.h"

namespace pvr::standin {

// The second header word is the offset where the pixel data ends. It is written as 0 and patched
// at the end, once the start of that data is known.
utils::Bytes write_fnt(const FntFixture& fixture) {
  utils::ByteWriter out;
  out.u32(0).u32(0).u16(0).u16(static_cast<std::uint16_t>(fixture.colours.size()));
  for (const auto& c : fixture.colours) out.u8(c.red).u8(c.green).u8(c.blue);
  for (const std::uint8_t entry : fixture.character_map) out.u8(entry);
  out.u16(fixture.height).u16(static_cast<std::uint16_t>(fixture.glyphs.size()));
  while (out.size() % 4 != 0) out.u8(0);
  for (const auto& g : fixture.glyphs) out.u16(g.x).u16(g.top).u16(g.width).u16(g.height).u32(g.pixel_offset);
  const auto data_start = static_cast<std::uint32_t>(out.size());
  out.bytes(fixture.pixel_data);
  // data_end_from_start replaces the real data length when given, so a fixture can state an end
  // that differs from its data.
  out.patch_u32(4, data_start + fixture.data_end_from_start.value_or(static_cast<std::uint32_t>(fixture.pixel_data.size())));
  return out.take();
}

FntFixture simple_fnt(std::uint16_t height, const std::vector<std::pair<char, std::uint16_t>>& widths) {
  FntFixture fixture;
  fixture.colours = {{255, 0, 0}, {0, 255, 0}};
  fixture.height = height;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const auto [character, width] = widths[i];
    // Map entries count glyphs from 1, so the first pair's character maps to 1 and its glyph sits
    // at index 0. A character given twice keeps the later glyph, and the byte holds at most 255.
    fixture.character_map[static_cast<unsigned char>(character)] = static_cast<std::uint8_t>(i + 1);
    // The offset is the pixel data's size so far, so the glyph must be added before its own pixels
    // are.
    fixture.glyphs.push_back(FntGlyphFixture{0, 0, width, height, static_cast<std::uint32_t>(fixture.pixel_data.size())});
    for (std::size_t k = 0; k < std::size_t{width} * height; ++k) {
      fixture.pixel_data.push_back(static_cast<std::byte>(1 + (i + k) % 2));
    }
  }
  while (fixture.pixel_data.size() % 4 != 0 || fixture.pixel_data.size() < 4) fixture.pixel_data.push_back(std::byte{0});
  return fixture;
}

utils::Bytes write_fex(std::uint16_t height, const std::vector<utils::Bytes>& cells) {
  // Rows are as wide as the height below 16 and one byte wider from there: 12 gives 12, 16 gives
  // 17.
  const std::size_t pitch = height < 16 ? height : height + 1u;
  utils::ByteWriter out;
  for (const auto& cell : cells) {
    out.bytes(cell);
    // Fills a short cell up to the fixed size, 16 * 17 = 272 bytes at height 16. A cell must not
    // be longer, as the unsigned subtraction would wrap.
    out.zeros(std::size_t{height} * pitch - cell.size());
  }
  return out.take();
}

}  // namespace pvr::standin
