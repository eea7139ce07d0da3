/// @file spr.cpp Reading SPR sprites, decoding their frames and choosing a
/// frame by animation time.
#include "assets/pictures/spr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "assets/pictures/lz.h"
#include "utils/bytes.h"

namespace pvr::assets {
namespace {

constexpr std::size_t table_offset = 10;
constexpr std::size_t min_bytes = table_offset + 256;

bool align4(utils::ByteReader& in) {
  const std::size_t aligned = (in.position() + 3) & ~std::size_t{3};
  return in.seek(aligned);
}

}  // namespace

std::expected<SpriteFile, SprError> read_spr(std::span<const std::byte> bytes, Palette& palette) {
  SpriteFile sprite;
  sprite.data_end = utils::load_u32(bytes, 4).value_or(0);
  sprite.flags = utils::load_u16(bytes, 8).value_or(0);
  const std::uint16_t colour_count = utils::load_u16(bytes, 10).value_or(0);
  sprite.size = bytes.size();

  utils::ByteReader in(bytes);
  in.seek(std::min<std::size_t>(12, bytes.size()));
  const auto colours = in.bytes(3 * static_cast<std::size_t>(colour_count));
  if (bytes.size() < 12 || !colours) return std::unexpected(SprError::cut_short);

  sprite.bytes.assign(std::max(bytes.size(), min_bytes), 0);
  std::memcpy(sprite.bytes.data(), bytes.data(), bytes.size());
  std::uint8_t* table = sprite.bytes.data() + table_offset;
  table[0] = 0;
  sprite.palette.reserve(colour_count);
  // The table's entry k (at 10 + k) always lies before colour k's triple
  // (at 9 + 3k), so writing it never touches a colour still to be read, nor
  // anything after the colours.
  for (std::size_t k = 1; k <= colour_count; ++k) {
    const Rgb colour{static_cast<std::uint8_t>((*colours)[3 * k - 3]),
                     static_cast<std::uint8_t>((*colours)[3 * k - 2]),
                     static_cast<std::uint8_t>((*colours)[3 * k - 1])};
    sprite.palette.push_back(colour);
    table[k] = shared_index(palette, colour);
  }

  const bool packed = (sprite.flags & spr_packed_flag) != 0;
  if (packed) {
    const auto count = in.u16();
    if (!count || !align4(in)) return std::unexpected(SprError::cut_short);
    sprite.block_table_start = in.position();
    if (in.remaining() / 12 < *count) return std::unexpected(SprError::cut_short);
    sprite.blocks.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
      const std::uint32_t packed_offset = *in.u32();
      in.skip(4);
      sprite.blocks.push_back(SprBlock{packed_offset, *in.u32()});
    }
  }

  const auto value = in.u32();
  const auto animation = in.u16();
  const auto width = in.u16();
  const auto height = in.u16();
  const auto count_word = in.u16();
  if (!value || !animation || !width || !height || !count_word) return std::unexpected(SprError::cut_short);
  sprite.sprite_value = *value;
  sprite.animation_flags = *animation;
  sprite.width = *width;
  sprite.height = *height;
  sprite.frame_count_word = *count_word;
  sprite.single_frame = (*count_word & 0x8000) != 0;
  sprite.frame_count = sprite.single_frame ? 1 : *count_word;

  if (!align4(in)) return std::unexpected(SprError::cut_short);
  sprite.frame_table_start = in.position();
  if (in.remaining() / 12 < sprite.frame_count) return std::unexpected(SprError::cut_short);
  sprite.frames.reserve(sprite.frame_count);
  for (std::size_t i = 0; i < sprite.frame_count; ++i) {
    SprFrameRecord frame;
    frame.offset = *in.u32();
    frame.left = *in.i16();
    frame.top = *in.i16();
    frame.right = *in.i16();
    frame.bottom = *in.i16();
    sprite.frames.push_back(frame);
  }
  sprite.data_start = in.position();

  if (!packed) {
    if (sprite.data_end < sprite.data_start) return std::unexpected(SprError::pixels_dont_fit);
    const std::uint64_t units = (sprite.data_end - sprite.data_start) / 4;
    if (units == 0 || sprite.data_start + 4 * units > sprite.size) {
      return std::unexpected(SprError::pixels_dont_fit);
    }
    // Translated in place, in order, through the table at 10..265. Entries
    // above the colour count hold whatever the file has there (pixel bytes,
    // in a short file): the game's own files never use such values.
    std::uint8_t* pixels = sprite.bytes.data() + sprite.data_start;
    for (std::uint64_t i = 0; i < 4 * units; ++i) pixels[i] = table[pixels[i]];
  }
  return sprite;
}

namespace {

/// A block of a packed sprite, unpacked whole.
struct UnpackedBlock {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

/// A frame of the record's size, without its pixels yet.
std::expected<SprFrame, SprFrameError> sized_frame(const SprFrameRecord& record) {
  if (record.right < record.left || record.bottom < record.top) {
    return std::unexpected(SprFrameError::bad_rectangle);
  }
  SprFrame frame;
  frame.width = static_cast<std::uint32_t>(record.right - record.left);
  frame.height = static_cast<std::uint32_t>(record.bottom - record.top);
  return frame;
}

/// The block a packed frame's offset names, or bad_block.
std::expected<std::uint32_t, SprFrameError> block_of(const SpriteFile& sprite, const SprFrameRecord& record) {
  const std::uint32_t block = record.offset >> 24;
  if ((block & 0x80) != 0 || block >= sprite.blocks.size()) return std::unexpected(SprFrameError::bad_block);
  return block;
}

/// Unpacks a block whole, from its packed offset to the end of the file,
/// into a buffer of its unpacked size: the stream's limit. The buffer is
/// never larger than the stream could fill, so a size field far beyond the
/// data costs no more than the data can give.
std::expected<UnpackedBlock, SprFrameError> unpack_block(const SpriteFile& sprite, std::uint32_t block) {
  const std::uint64_t start = sprite.data_start + sprite.blocks[block].packed_offset;
  if (start > sprite.size) return std::unexpected(SprFrameError::block_outside);
  const auto input = std::as_bytes(std::span<const std::uint8_t>(sprite.bytes).subspan(start, sprite.size - start));
  const std::size_t room =
      std::min<std::uint64_t>(sprite.blocks[block].unpacked_size, kLzMostBytesPerPackedByte * input.size());
  ColourTable table;
  std::memcpy(table.data(), sprite.bytes.data() + table_offset, table.size());
  UnpackedBlock unpacked{std::make_unique_for_overwrite<std::uint8_t[]>(room), 0};
  const auto result = unpack_lz_into(input, table, std::span(unpacked.bytes.get(), room));
  if (!result) {
    switch (result.error()) {
      case LzError::cut_short: return std::unexpected(SprFrameError::lz_cut_short);
      case LzError::reference_before: return std::unexpected(SprFrameError::lz_reference_before);
      case LzError::too_long: return std::unexpected(SprFrameError::lz_too_long);
    }
  }
  unpacked.size = result->size;
  return unpacked;
}

/// Copies the frame's width x height bytes from start on out of data, or
/// pixels_outside when they don't lie inside its size bytes.
std::expected<void, SprFrameError> take_pixels(SprFrame& frame, const std::uint8_t* data, std::uint64_t size,
                                               std::uint64_t start) {
  const std::uint64_t need = std::uint64_t{frame.width} * frame.height;
  if (start > size || size - start < need) return std::unexpected(SprFrameError::pixels_outside);
  frame.pixels.assign(data + start, data + start + need);
  return {};
}

bool is_packed(const SpriteFile& sprite) { return (sprite.flags & spr_packed_flag) != 0; }

}  // namespace

std::expected<SprFrame, SprFrameError> decode_spr_frame(const SpriteFile& sprite, std::uint64_t number) {
  if (number >= sprite.frames.size()) return std::unexpected(SprFrameError::no_frame);
  const SprFrameRecord& record = sprite.frames[number];
  auto frame = sized_frame(record);
  if (!frame) return frame;
  if (!is_packed(sprite)) {
    const auto taken = take_pixels(*frame, sprite.bytes.data(), sprite.size, sprite.data_start + record.offset);
    if (!taken) return std::unexpected(taken.error());
    return frame;
  }
  const auto block = block_of(sprite, record);
  if (!block) return std::unexpected(block.error());
  const auto unpacked = unpack_block(sprite, *block);
  if (!unpacked) return std::unexpected(unpacked.error());
  const auto taken = take_pixels(*frame, unpacked->bytes.get(), unpacked->size, record.offset & 0xFFFFFF);
  if (!taken) return std::unexpected(taken.error());
  return frame;
}

std::expected<std::vector<SprFrame>, SprFrameError> decode_spr_frames(const SpriteFile& sprite) {
  std::vector<SprFrame> frames;
  frames.reserve(sprite.frames.size());
  if (!is_packed(sprite)) {
    for (std::uint64_t number = 0; number < sprite.frames.size(); ++number) {
      auto frame = decode_spr_frame(sprite, number);
      if (!frame) return std::unexpected(frame.error());
      frames.push_back(std::move(*frame));
    }
    return frames;
  }
  // A block stays unpacked from the first frame that needs it to the last.
  std::vector<std::size_t> last_use(sprite.blocks.size(), 0);
  for (std::size_t number = 0; number < sprite.frames.size(); ++number) {
    if (const auto block = block_of(sprite, sprite.frames[number])) last_use[*block] = number;
  }
  std::vector<std::optional<UnpackedBlock>> blocks(sprite.blocks.size());
  for (std::size_t number = 0; number < sprite.frames.size(); ++number) {
    const SprFrameRecord& record = sprite.frames[number];
    auto frame = sized_frame(record);
    if (!frame) return std::unexpected(frame.error());
    const auto block = block_of(sprite, record);
    if (!block) return std::unexpected(block.error());
    std::optional<UnpackedBlock>& unpacked = blocks[*block];
    if (!unpacked) {
      auto fresh = unpack_block(sprite, *block);
      if (!fresh) return std::unexpected(fresh.error());
      unpacked = std::move(*fresh);
    }
    const auto taken = take_pixels(*frame, unpacked->bytes.get(), unpacked->size, record.offset & 0xFFFFFF);
    if (!taken) return std::unexpected(taken.error());
    frames.push_back(std::move(*frame));
    if (last_use[*block] == number) unpacked.reset();
  }
  return frames;
}

std::uint64_t SpriteFile::frame_at(std::int32_t time, bool nearest) const {
  std::int32_t t = (animation_flags & spr_loop_flag) != 0 ? (time & 0xFFFF) : std::clamp(time, 0, 0xFFFF);
  if ((animation_flags & spr_back_and_forth_flag) != 0) {
    t = (t & 0xFFFF) * 2;
    if (t >= 0x10000) t = 0x1FFFE - t;
  }
  if (single_frame) return 0;
  const std::int32_t n = frame_count;
  if (nearest) {
    const std::int32_t f = (n * t + 0x8000) >> 16;
    return f == n ? 0 : static_cast<std::uint64_t>(f);
  }
  return static_cast<std::uint64_t>((n * t) >> 16);
}

}  // namespace pvr::assets
