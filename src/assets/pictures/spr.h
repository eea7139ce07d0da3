/// @file spr.h SPR sprites: a palette, an animation header, frame rectangles
/// and their pixels, plain or packed in LZ blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/pictures/palette.h"

namespace pvr::assets {

inline constexpr std::uint16_t spr_packed_flag = 0x4000;
inline constexpr std::uint16_t spr_loop_flag = 0x0001;
inline constexpr std::uint16_t spr_back_and_forth_flag = 0x0002;

struct SprFrameRecord {
  std::uint32_t offset = 0;  ///< packed: bits 24..31 the block, 0..23 the position in it
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
};

struct SprBlock {
  std::uint32_t packed_offset = 0;  ///< from the data start
  std::uint32_t unpacked_size = 0;
};

/// A parsed sprite. bytes is the file, at least 266 bytes, whose offsets
/// 10..265 hold the colour table (shared index of colour number v at 10 + v);
/// a plain sprite's pixel data there is already translated.
struct SpriteFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;  ///< the file's real length
  std::vector<Rgb> palette;
  std::vector<SprFrameRecord> frames;
  std::vector<SprBlock> blocks;
  std::uint32_t data_end = 0;
  std::uint32_t sprite_value = 0;
  std::uint16_t flags = 0;
  std::uint16_t animation_flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frame_count_word = 0;
  std::uint16_t frame_count = 0;
  bool single_frame = false;
  std::uint64_t frame_table_start = 0;
  std::uint64_t block_table_start = 0;
  std::uint64_t data_start = 0;

  /// The frame to show at an animation time (nearest rounds to the closest
  /// frame). May equal the frame count for a sprite without frames: the
  /// caller draws nothing for a number not below it.
  std::uint64_t frame_at(std::int32_t time, bool nearest) const;
};

/// One frame as an 8-bit picture of shared-palette indices.
struct SprFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

enum class SprError : std::uint8_t {
  cut_short = 0,
  pixels_dont_fit = 1,
};

enum class SprFrameError : std::uint8_t {
  no_frame = 2,
  bad_rectangle = 3,
  pixels_outside = 4,
  bad_block = 5,
  block_outside = 6,
  lz_cut_short = 7,
  lz_reference_before = 8,
  lz_too_long = 9,
};

/// Parses a sprite, merging its colours into the palette (255 when full).
std::expected<SpriteFile, SprError> read_spr(std::span<const std::byte> bytes, Palette& palette);
/// Decodes one frame; a packed sprite unpacks the frame's whole block again.
std::expected<SprFrame, SprFrameError> decode_spr_frame(const SpriteFile& sprite, std::uint64_t frame);
/// Decodes every frame in order, as decode_spr_frame does one by one, but
/// unpacking each block of a packed sprite once (what the renderer's sprite
/// sets need). The first frame that doesn't decode gives its error.
std::expected<std::vector<SprFrame>, SprFrameError> decode_spr_frames(const SpriteFile& sprite);

}  // namespace pvr::assets
