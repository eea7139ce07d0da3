/// @file font_writer.cpp Writes .fnt fonts and .fex extensions for tests.
#include "support/font_writer.h"

namespace pvr::test {

// The colour count lands at offset 10 and the colours start at 12, three bytes each.
utils::Bytes write_fnt(const FntSpec& spec) {
  utils::ByteWriter out;
  out.u32(0).u32(0).u16(0).u16(static_cast<std::uint16_t>(spec.colours.size()));
  for (const auto& c : spec.colours) out.u8(c.red).u8(c.green).u8(c.blue);
  for (const std::uint8_t entry : spec.character_map) out.u8(entry);
  out.u16(spec.height).u16(static_cast<std::uint16_t>(spec.glyphs.size()));
  while (out.size() % 4 != 0) out.u8(0);
  for (const auto& g : spec.glyphs) out.u16(g.x).u16(g.top).u16(g.width).u16(g.height).u32(g.pixel_offset);
  const auto data_start = static_cast<std::uint32_t>(out.size());
  out.bytes(spec.pixel_data);
  // Patched last, since the end of the pixel data depends on where the glyph table stops.
  // data_end_from_start replaces the real size, so the stored end can disagree with the data.
  out.patch_u32(4, data_start + spec.data_end_from_start.value_or(static_cast<std::uint32_t>(spec.pixel_data.size())));
  return out.take();
}

FntSpec simple_fnt(std::uint16_t height, const std::vector<std::pair<char, std::uint16_t>>& widths) {
  FntSpec spec;
  spec.colours = {{255, 0, 0}, {0, 255, 0}};
  spec.height = height;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const auto [character, width] = widths[i];
    // Numbered from 1 and stored in a byte, so at most 255 widths fit. A repeated character maps
    // to its last glyph.
    spec.character_map[static_cast<unsigned char>(character)] = static_cast<std::uint8_t>(i + 1);
    spec.glyphs.push_back(FntGlyphSpec{0, 0, width, height, static_cast<std::uint32_t>(spec.pixel_data.size())});
    for (std::size_t k = 0; k < std::size_t{width} * height; ++k) {
      spec.pixel_data.push_back(static_cast<std::byte>(1 + (i + k) % 2));
    }
  }
  while (spec.pixel_data.size() % 4 != 0 || spec.pixel_data.size() < 4) spec.pixel_data.push_back(std::byte{0});
  return spec;
}

// Zeros fill each cell to height x pitch: 225 bytes at height 15, 272 (16 x 17) at height 16. A
// longer cell would wrap the unsigned subtraction.
utils::Bytes write_fex(std::uint16_t height, const std::vector<utils::Bytes>& cells) {
  const std::size_t pitch = height < 16 ? height : height + 1u;
  utils::ByteWriter out;
  for (const auto& cell : cells) {
    out.bytes(cell);
    out.zeros(std::size_t{height} * pitch - cell.size());
  }
  return out.take();
}

}  // namespace pvr::test
