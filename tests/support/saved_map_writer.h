/// @file saved_map_writer.h Writes the saved levels folder's own formats for
/// tests: land files with a picture of either magic, run-packed pixels and
/// custom maps.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::test {

/// A land file as far as the map editor reads it: the header, the spawn
/// records and the land picture (the masks and names are left out).
struct SavedLandFixture {
  bool packed_magic = false;          ///< "LND\x1B" with run-packed pixels; "LND\x1A" with plain ones
  std::uint32_t width = 0;            ///< the header's size
  std::uint32_t height = 0;
  std::uint32_t word_20 = 0;          ///< the header word at offset 20
  std::uint32_t spawn_count = 3;
  /// Write the older layout: spawn_count records from offset 28 (word_20 is
  /// set to the count) and one name byte before the format word.
  bool older_layout = false;
  std::uint16_t format = 0x8008;      ///< 0x4000 is added for packed_magic
  std::vector<pvr::assets::Rgb> colours;
  std::optional<std::uint16_t> picture_width;  ///< the picture's own size; the header's when not given
  std::optional<std::uint16_t> picture_height;
  std::vector<std::uint8_t> pixels;   ///< width * height values
};

pvr::utils::Bytes write_saved_land(const SavedLandFixture& fixture);

/// Run-packs bytes: literal runs of at most 254 bytes, a back reference of
/// distance 1 for each repeat of 4 or more, and the end mark.
pvr::utils::Bytes pack_runs(const std::vector<std::uint8_t>& values);

/// A 1920 x 696 custom map: the level bytes, 64 colours (blue, green, red,
/// 0) and the pixels.
pvr::utils::Bytes write_cus(pvr::utils::ByteView level, const std::vector<pvr::assets::Rgb>& colours,
                            const std::vector<std::uint8_t>& pixels);

}  // namespace pvr::test
