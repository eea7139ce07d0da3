/// @file device_sprite.cpp Reading the device form of a sprite.
#include "assets/pictures/device_sprite.h"

#include <array>

#include "utils/bytes.h"

namespace pvr::assets {

// Reads a sprite front to back through one bounds-checked reader: colour table, fixed fields, the
// boxes of the frames, then their pixels. The colour table becomes a lookup from file pixel bytes
// to indices that shared_index gives for the bank, and the last loop passes each pixel through it.
// Since every read starts where the previous one ended, the order of the steps is the file layout,
// and a failed read ends the whole call with cut_short.
std::expected<DeviceSprite, DeviceSpriteError> read_device_sprite(std::span<const std::byte> bytes, Palette& bank) {
  using enum DeviceSpriteError;
  utils::ByteReader in(bytes);
  if (!in.skip(10)) return std::unexpected(cut_short);
  const auto n = in.u16();
  if (!n) return std::unexpected(cut_short);
  if (*n >= 243) return std::unexpected(too_many_colours);

  // Colour number v of the file is entry v + 1 of the map; numbers past the
  // file's colours map to 0, and black is transparent.
  std::array<std::uint8_t, 256> map{};
  for (std::uint16_t i = 0; i < *n; ++i) {
    const auto rgb = in.bytes(3);
    if (!rgb) return std::unexpected(cut_short);
    const Rgb colour{std::to_integer<std::uint8_t>((*rgb)[0]), std::to_integer<std::uint8_t>((*rgb)[1]),
                     std::to_integer<std::uint8_t>((*rgb)[2])};
    map[i + 1] = colour == Rgb{0, 0, 0} ? 0 : shared_index(bank, colour);
  }

  DeviceSprite sprite;
  const auto header = in.u32();
  const auto flags = in.u16();
  const auto width = in.u16();
  const auto height = in.u16();
  const auto count = in.u16();
  if (!header || !flags || !width || !height || !count) return std::unexpected(cut_short);
  sprite.header_value = *header;
  sprite.flags = *flags;
  sprite.cell_width = static_cast<std::int16_t>(*width);
  sprite.cell_height = static_cast<std::int16_t>(*height);
  sprite.frame_count = static_cast<std::int16_t>(*count);
  // Padding depends on the colour count: with one colour the position here is 10 + 2 + 3 + 12 =
  // 27, so one byte is skipped to reach 28.
  while (in.position() % 4 != 0) {
    if (!in.skip(1)) return std::unexpected(cut_short);
  }

  sprite.frames.resize(*count);
  for (DeviceSpriteFrame& frame : sprite.frames) {
    const bool unused = in.skip(4);
    const auto x0 = in.i16();
    const auto y0 = in.i16();
    const auto x1 = in.i16();
    const auto y1 = in.i16();
    if (!unused || !x0 || !y0 || !x1 || !y1) return std::unexpected(cut_short);
    frame.x0 = *x0;
    frame.y0 = *y0;
    frame.x1 = *x1;
    frame.y1 = *y1;
  }
  // Pixels need a second pass because all boxes are stored before the first pixel.
  for (DeviceSpriteFrame& frame : sprite.frames) {
    // x1 and y1 are exclusive, so equal edges pass and give a frame of zero bytes.
    if (frame.x1 < frame.x0 || frame.y1 < frame.y0) return std::unexpected(reversed_box);
    const std::size_t size = static_cast<std::size_t>(frame.x1 - frame.x0) * static_cast<std::size_t>(frame.y1 - frame.y0);
    const auto pixels = in.bytes(size);
    if (!pixels) return std::unexpected(cut_short);
    frame.bytes.resize(size);
    for (std::size_t i = 0; i < size; ++i) frame.bytes[i] = map[std::to_integer<std::uint8_t>((*pixels)[i])];
  }
  return sprite;
}

}  // namespace pvr::assets
