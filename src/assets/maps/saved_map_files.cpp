/// @file saved_map_files.cpp Level files, custom maps, and the pictures of saved land files and IMG pictures.
#include "assets/maps/saved_map_files.h"

#include <algorithm>
#include <cstring>

#include "assets/maps/land_file.h"
#include "assets/pictures/lz.h"

namespace pvr::assets {
namespace {

using Error = EditorPictureError;

// Reads pictures and levels out of saved files, refusing bad input with an error value. The land
// and IMG readers follow one path: check the magic, find the format word, read the palette and
// size there, hold the area to the limit, then copy or unpack the pixels and build the picture.
// The byte reader's position carries the state between these steps, so palette and size must be
// read in that order. Level files and custom maps have fixed layouts and need little more than a
// length check.
constexpr std::uint32_t kPackedLandMagic = 0x1B444E4C;  // "LND\x1B"
constexpr std::uint16_t kPaletteBit = 0x8000;
constexpr std::uint16_t kPackedBit = 0x4000;
constexpr std::uint16_t kLandPaletteCap = 255;
constexpr std::uint16_t kImgPaletteCap = 64;
/// A run-code back reference writes at most 255 bytes per 4 input bytes.
constexpr std::size_t kRunsMostBytesPerInputByte = 64;

// Rounds up and leaves multiples alone: 9 gives 12, 12 stays 12.
std::size_t next_multiple_of_4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

bool magic_at(utils::ByteView bytes, std::size_t offset, std::uint32_t magic) {
  // The load gives an optional, and an empty one equals no value, so a word that couldn't be
  // loaded counts as a different magic.
  return utils::load_u32(bytes, offset) == magic;
}

PalettedPicture make_picture(const ImgPalette& palette, std::uint32_t width, std::uint32_t height,
                             std::vector<std::uint8_t> pixels) {
  PalettedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = palette.colours;
  const std::uint8_t largest = pixels.empty() ? 0 : *std::ranges::max_element(pixels);
  // The count must cover the largest pixel value as well as the palette: with 10 palette colours
  // and a pixel of 200 it becomes 201, and the colours in between keep their default.
  picture.colour_count = std::max<std::uint16_t>(palette.colour_count, static_cast<std::uint16_t>(largest + 1));
  picture.pixels = std::move(pixels);
  return picture;
}

struct PictureSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

std::expected<PictureSize, Error> read_size(utils::ByteReader& reader) {
  const auto width = reader.u16();
  const auto height = reader.u16();
  if (!width || !height) return std::unexpected(Error::cut_short);
  return PictureSize{*width, *height};
}

}  // namespace

std::expected<ImgPalette, EditorPictureError> read_img_palette(utils::ByteReader& reader, std::uint16_t cap) {
  const auto count = reader.u16();
  if (!count) return std::unexpected(Error::cut_short);
  // The file's colours move up by one entry, so 255 is the most that fit the 256 entries.
  if (*count >= 256) return std::unexpected(Error::too_many_colours);
  const auto colours = reader.bytes(std::size_t{*count} * 3);
  if (!colours) return std::unexpected(Error::cut_short);
  ImgPalette palette;
  // The cap limits what is stored, not what is read: all the colours were already taken from the
  // reader, which leaves it at the size words that follow.
  const std::size_t kept = std::min(*count, cap);
  for (std::size_t i = 0; i < kept; ++i) {
    palette.colours[i + 1] = Rgb{std::to_integer<std::uint8_t>((*colours)[i * 3]),
                                 std::to_integer<std::uint8_t>((*colours)[i * 3 + 1]),
                                 std::to_integer<std::uint8_t>((*colours)[i * 3 + 2])};
  }
  // This counts the file's colours, not the kept ones: 100 colours under a cap of 64 fill entries
  // 1 to 64 and give a count of 101. A caller that needs the kept number must apply its cap again.
  palette.colour_count = static_cast<std::uint16_t>(*count + 1);
  return palette;
}

// A byte below 255 is followed by that many literal bytes. 255 starts a back reference: a distance
// of two bytes, high byte first, then a count; distance 0 ends the data. For example 02 41 42 FF
// 00 02 04 FF 00 00 writes 41 42, copies four bytes from two back, and ends with six bytes, 41 42
// three times over.
std::expected<std::vector<std::uint8_t>, EditorPictureError> unpack_runs(utils::ByteView bytes, std::uint64_t size) {
  std::vector<std::uint8_t> out;
  // Reserve no more than the input can make, whatever size it claims.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size() * kRunsMostBytesPerInputByte)));
  std::size_t at = 0;
  const auto byte = [&](std::size_t offset) { return std::to_integer<std::uint8_t>(bytes[offset]); };
  while (at < bytes.size()) {
    const std::uint8_t first = byte(at);
    if (first < 255) {
      // Both branches check the room left before they write, so the output never passes size and
      // this subtraction can't wrap.
      if (bytes.size() - at - 1 < first || size - out.size() < first) return std::unexpected(Error::bad_packing);
      for (std::size_t i = 0; i < first; ++i) out.push_back(byte(at + 1 + i));
      at += 1 + first;
      continue;
    }
    // The end mark is three bytes without a count, so the fourth byte is asked for only once the
    // distance is known not to be 0.
    if (bytes.size() - at < 3) return std::unexpected(Error::bad_packing);
    const std::size_t distance = (std::size_t{byte(at + 1)} << 8) | byte(at + 2);
    if (distance == 0) {
      // The end mark counts only when the output is exactly full; data that stops early is an
      // error.
      if (out.size() == size) return out;
      return std::unexpected(Error::bad_packing);
    }
    if (bytes.size() - at < 4) return std::unexpected(Error::bad_packing);
    const std::uint8_t count = byte(at + 3);
    if (out.size() < distance || size - out.size() < count) return std::unexpected(Error::bad_packing);
    // Copies byte by byte and measures from the growing end, because the count may exceed the
    // distance: the copy then repeats bytes it has just written. A block copy would read past the
    // end.
    for (std::size_t i = 0; i < count; ++i) out.push_back(out[out.size() - distance]);
    at += 4;
  }
  // Input that runs out without an end mark fails, even if size bytes have been written.
  return std::unexpected(Error::bad_packing);
}

std::expected<PalettedPicture, EditorPictureError> read_land_picture(utils::ByteView bytes, std::uint64_t limit) {
  // The first 24 bytes hold the header words read below, up to the one at offset 20, so these
  // reads need no checks of their own.
  if (bytes.size() < 24) return std::unexpected(Error::cut_short);
  const std::uint32_t magic = utils::get_u32(bytes, 0);
  if (magic != kLandMagic && magic != kPackedLandMagic) return std::unexpected(Error::bad_magic);
  const std::uint32_t width = utils::get_u32(bytes, 8);
  const std::uint32_t height = utils::get_u32(bytes, 12);

  std::optional<std::size_t> format_at;
  if (magic == kLandMagic) {
    // The older layout: a count at 20 and the picture after that many records from 28.
    const std::uint64_t n = utils::get_u32(bytes, 20);
    // The older layout is taken only if its count is plausible and an IMG magic stands where the
    // count says. With 12 records the magic is looked for at 124 and the format word at 133.
    if (n >= 12 && n <= 32 && 28 + 8 * n + 4 <= bytes.size() && magic_at(bytes, 28 + 8 * n, kImgMagic)) {
      format_at = 28 + 8 * n + 9;
    }
  }
  // A land file of the unpacked magic that fails the test above comes here too, so this layout
  // serves both magics.
  if (!format_at) {
    const auto count = utils::load_u32(bytes, 28);
    if (!count) return std::unexpected(Error::cut_short);
    // Worked out in 64 bits, since eight times a 32-bit count can pass 32 bits and wrap back into
    // the file.
    const std::uint64_t start = 32 + 8 * std::uint64_t{*count};
    if (start + 4 > bytes.size()) return std::unexpected(Error::no_picture);
    if (!magic_at(bytes, start, kImgMagic)) return std::unexpected(Error::no_picture);
    format_at = start + 8;
  }

  utils::ByteReader reader(bytes);
  if (!reader.seek(*format_at)) return std::unexpected(Error::cut_short);
  const auto format = reader.u16();
  if (!format) return std::unexpected(Error::cut_short);
  if ((*format & kPaletteBit) == 0) return std::unexpected(Error::no_palette);
  const auto palette = read_img_palette(reader, kLandPaletteCap);
  if (!palette) return std::unexpected(palette.error());
  const auto size = read_size(reader);
  if (!size) return std::unexpected(size.error());
  // The size is stored twice, in the land header and with the picture. Both must agree, as the
  // header's values are the ones used from here on.
  if (size->width != width || size->height != height) return std::unexpected(Error::size_mismatch);
  if (width == 0 || height == 0) return std::unexpected(Error::empty);
  const std::uint64_t area = std::uint64_t{width} * height;
  // The limit is applied before room is made for the pixels.
  if (area > limit) return std::unexpected(Error::above_limit);

  if (magic == kLandMagic) {
    const auto pixels = reader.bytes(static_cast<std::size_t>(area));
    if (!pixels) return std::unexpected(Error::pixels_short);
    std::vector<std::uint8_t> values(pixels->size());
    std::memcpy(values.data(), pixels->data(), values.size());
    return make_picture(*palette, width, height, std::move(values));
  }
  if ((*format & kPackedBit) == 0) return std::unexpected(Error::not_packed);
  // The packed data starts at a multiple of 4 counted from the start of the file, not of the
  // picture. Rounding up can pass the end, so the offset is held to the file's size to keep the
  // subspan valid; the empty input then fails as bad packing.
  const std::size_t packed_at = std::min(next_multiple_of_4(reader.position()), bytes.size());
  auto pixels = unpack_runs(bytes.subspan(packed_at), area);
  if (!pixels) return std::unexpected(pixels.error());
  return make_picture(*palette, width, height, std::move(*pixels));
}

std::expected<PalettedPicture, EditorPictureError> read_img_picture(utils::ByteView bytes, std::uint64_t limit) {
  if (bytes.size() < 4) return std::unexpected(Error::cut_short);
  if (!magic_at(bytes, 0, kImgMagic)) return std::unexpected(Error::bad_magic);
  utils::ByteReader reader(bytes);
  reader.skip(4);
  const auto size_field = reader.u32();
  const auto format = reader.u16();
  if (!size_field || !format) return std::unexpected(Error::cut_short);
  if ((*format & 0xFF) != 8) return std::unexpected(Error::not_8_bits);
  if ((*format & kPaletteBit) == 0) return std::unexpected(Error::no_palette);
  const auto palette = read_img_palette(reader, kImgPaletteCap);
  if (!palette) return std::unexpected(palette.error());
  // The palette's count includes colours above the cap, so the cap is applied again to get the
  // highest colour number that has a stored colour.
  const std::size_t kept = std::min<std::size_t>(palette->colour_count - 1, kImgPaletteCap);
  const auto size = read_size(reader);
  if (!size) return std::unexpected(size.error());
  if (size->width == 0 || size->height == 0) return std::unexpected(Error::empty);
  const std::uint64_t area = std::uint64_t{size->width} * size->height;
  // Nor above what the file's bytes can fill, packed or not: the pixels
  // start all 0, and a few bytes must not make room for millions of them.
  if (area > limit || area > std::uint64_t{bytes.size()} * kLzMostBytesPerPackedByte) {
    return std::unexpected(Error::above_limit);
  }

  const std::size_t start = next_multiple_of_4(reader.position());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(area), 0);
  if ((*format & kPackedBit) != 0) {
    // The size field is an end offset from the start of the file, cut to the bytes there are. An
    // end at or before start gives empty packed data.
    const std::size_t end = std::min<std::size_t>(*size_field, bytes.size());
    const auto packed = start < end ? bytes.subspan(start, end - start) : utils::ByteView{};
    ColourTable table{};
    // Colours up to kept map to themselves and the others to 255. As kept is at most 64, the 255
    // stands out in the check after unpacking: with 64 kept, a packed 65 becomes 255 and is
    // refused.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = i <= kept ? static_cast<std::uint8_t>(i) : 255;
    const auto unpacked = unpack_lz_into(packed, table, pixels);
    if (!unpacked) return std::unexpected(Error::bad_packing);
    // Only the part the unpacker reports as filled is checked; pixels after it keep their starting
    // 0, which is black.
    const auto filled = std::span(pixels).first(unpacked->size);
    if (std::ranges::any_of(filled, [&](std::uint8_t value) { return value > kept; })) {
      return std::unexpected(Error::colour_not_kept);
    }
  } else {
    if (size->width % 4 != 0) return std::unexpected(Error::unaligned_width);
    if (start < bytes.size()) {
      // Missing pixel bytes are no error here, unlike in a land picture: what there is gets copied
      // and the rest stays colour 0.
      const std::size_t count = std::min(pixels.size(), bytes.size() - start);
      std::memcpy(pixels.data(), bytes.data() + start, count);
    }
  }
  return make_picture(*palette, size->width, size->height, std::move(pixels));
}

std::optional<LevelInfo> read_lev_file(utils::ByteView bytes) {
  if (bytes.size() < kLevelInfoSize) return std::nullopt;
  return read_level_info(bytes.first<kLevelInfoSize>(), kDefaultSpawnPlaces);
}

std::expected<CusMap, CusError> read_cus_map(utils::ByteView bytes) {
  if (bytes.size() < kLevelInfoSize) return std::unexpected(CusError::no_level);
  // This one check covers the offsets used below: colours from byte 40, pixels from byte 296.
  if (bytes.size() < kCusSize) return std::unexpected(CusError::cut_short);
  CusMap map;
  map.level = read_level_info(bytes.first<kLevelInfoSize>(), 0);
  map.picture.width = kCusWidth;
  map.picture.height = kCusHeight;
  map.picture.colour_count = kCusColours + 1;
  for (std::size_t k = 0; k < kCusColours; ++k) {
    const std::size_t at = kLevelInfoSize + k * 4;
    // Each colour takes four bytes, stored blue, green, red; the fourth is not read. The first
    // goes to entry 1, so entry 0 keeps its default.
    map.picture.palette[k + 1] = Rgb{std::to_integer<std::uint8_t>(bytes[at + 2]),
                                     std::to_integer<std::uint8_t>(bytes[at + 1]),
                                     std::to_integer<std::uint8_t>(bytes[at])};
  }
  const auto pixels = bytes.subspan(kLevelInfoSize + kCusColours * 4, std::size_t{kCusWidth} * kCusHeight);
  map.picture.pixels.resize(pixels.size());
  std::memcpy(map.picture.pixels.data(), pixels.data(), pixels.size());
  return map;
}

}  // namespace pvr::assets
