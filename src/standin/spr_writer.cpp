/// @file spr_writer.cpp Writes SPR sprites.
#include "standin/spr_writer.h"

namespace pvr::standin {
namespace {

// Writes SPR sprites with either plain pixels or LZ blocks, chosen by flag 0x4000. write_spr lays
// out the header, palette, block table when packed, and frames, then the pixel data. pad4 aligns,
// counting from the sprite's start, before the block table and before the frames. The data end at
// byte 4 is patched last, once the length is known.
void pad4(utils::ByteWriter& out) {
  while (out.size() % 4 != 0) out.u8(0);
}

}  // namespace

utils::Bytes write_spr(const SprFixture& fixture) {
  utils::ByteWriter out;
  out.u32(0).u32(0).u16(fixture.flags).u16(static_cast<std::uint16_t>(fixture.colours.size()));
  for (const auto& c : fixture.colours) out.u8(c.red).u8(c.green).u8(c.blue);
  const bool packed = (fixture.flags & 0x4000) != 0;
  if (packed) {
    out.u16(static_cast<std::uint16_t>(fixture.blocks.size()));
    pad4(out);
    std::uint32_t offset = 0;
    for (const auto& block : fixture.blocks) {
      // Offsets count from the data start: if the first stream has 10 bytes, the second begins at
      // 10.
      out.u32(offset).u32(0).u32(block.unpacked_size);
      offset += static_cast<std::uint32_t>(block.packed.size());
    }
  }
  out.u32(fixture.sprite_value).u16(fixture.animation_flags).u16(fixture.width).u16(fixture.height);
  out.u16(fixture.frame_count_word.value_or(static_cast<std::uint16_t>(fixture.frames.size())));
  pad4(out);
  for (const auto& f : fixture.frames) out.u32(f.offset).i16(f.left).i16(f.top).i16(f.right).i16(f.bottom);
  const auto data_start = static_cast<std::uint32_t>(out.size());
  if (packed) {
    for (const auto& block : fixture.blocks) out.bytes(block.packed);
  } else {
    out.bytes(fixture.pixel_data);
  }
  // A given end is relative, so data_start is added to it; this applies to packed sprites too.
  const std::uint32_t data_end =
      data_start + fixture.data_end_from_start.value_or(static_cast<std::uint32_t>(out.size() - data_start));
  out.patch_u32(4, data_end);
  return out.take();
}

}  // namespace pvr::standin
