/// @file map_file_writer.h Writes map files of the drawn kind for tests: an
/// "LTRI" block with the header fields a map file must carry, after the kind
/// and level. Header only, so that the support library needs no map code.
#pragma once

#include "assets/maps/files/level_info.h"
#include "utils/bytes.h"

namespace pvr::test {

/// u32 1, the level, then the block with its fixed header fields set (format
/// 1, one plane, equal pair 1/1, 2 colours, 0, 0xFFFFFF). The block's own
/// width and height stay.
inline utils::Bytes drawn_map_file_of(const assets::LevelInfo& level, utils::Bytes block) {
  if (block.size() >= 28) {
    utils::store_u32(block, 4, 1);
    utils::store_u16(block, 8, 1);
    utils::store_u16(block, 14, 1);
    utils::store_u16(block, 16, 1);
    utils::store_u16(block, 18, 2);
    utils::store_u32(block, 20, 0);
    utils::store_u32(block, 24, 0xFFFFFF);
  }
  utils::ByteWriter out;
  out.u32(1).bytes(assets::write_level_info(level)).bytes(block);
  return out.take();
}

}  // namespace pvr::test
