/// @file device_sprite.h The device form of an SPR sprite: frames kept as raw
/// rows of shared-palette indices, copied straight onto a raster.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/pictures/palette.h"

namespace pvr::assets {

/// One frame: its box in the cell (x1 and y1 exclusive) and its
/// (x1 - x0) x (y1 - y0) palette indices, row by row.
struct DeviceSpriteFrame {
  std::int16_t x0 = 0;
  std::int16_t y0 = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::vector<std::uint8_t> bytes;
};

struct DeviceSprite {
  std::uint32_t header_value = 0;  ///< kept, not used in drawing
  std::uint16_t flags = 0;         ///< bit 0 the time wraps, bit 1 forward then back
  std::int16_t cell_width = 0;
  std::int16_t cell_height = 0;
  std::int16_t frame_count = 0;
  std::vector<DeviceSpriteFrame> frames;
};

enum class DeviceSpriteError : std::uint8_t {
  cut_short = 0,        ///< the bytes end before a field
  too_many_colours = 1, ///< 243 colours or more
  reversed_box = 2,     ///< a frame box ends before it starts
};

/// Reads a sprite in its device form; its colours take indices of the bank
/// (255 when it has none left, 0 for black, which is transparent).
std::expected<DeviceSprite, DeviceSpriteError> read_device_sprite(std::span<const std::byte> bytes, Palette& bank);

}  // namespace pvr::assets
