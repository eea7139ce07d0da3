/// @file spr_writer.h Writes SPR sprites.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/pictures/pictures.h"
#include "utils/bytes.h"

namespace pvr::standin {

struct SprFrameFixture {
  std::uint32_t offset = 0;
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
};

struct SprBlockFixture {
  pvr::utils::Bytes packed;     ///< the block's LZ stream
  std::uint32_t unpacked_size = 0;
};

struct SprFixture {
  std::uint16_t flags = 0;      ///< 0x4000: pixels in LZ blocks
  std::vector<pvr::assets::Rgb> colours;
  std::vector<SprBlockFixture> blocks;  ///< written when packed; streams follow the data start in order
  std::uint32_t sprite_value = 0;
  std::uint16_t animation_flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::optional<std::uint16_t> frame_count_word;  ///< the number of frames when not given
  std::vector<SprFrameFixture> frames;
  pvr::utils::Bytes pixel_data;  ///< plain: the frames' pixels from the data start
  /// Plain: the data end, counted from the data start (its length when not given).
  std::optional<std::uint32_t> data_end_from_start;
};

pvr::utils::Bytes write_spr(const SprFixture& fixture);

}  // namespace pvr::standin
