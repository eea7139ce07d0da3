/// @file img.cpp Reading IMG pictures into shared-palette indices.
#include "assets/pictures/img.h"

#include <algorithm>
#include <cstring>

#include "assets/pictures/lz.h"
#include "utils/bytes.h"

namespace pvr::assets {
namespace {

// Parses a picture's header, merges its colours into the caller's palette, then produces pixel
// rows, either unpacked from an LZ stream or copied from plain bytes. Both public readers share
// one routine, where a null or non-null row sink decides whether rows are kept or handed out.
// Colours must be read before pixels, because the table built from them translates LZ literals and
// plain 8-bit pixels. An error met after that leaves the merged colours in the caller's palette.
constexpr std::size_t max_packed_bytes = 0xC0000;

}  // namespace

std::span<const std::uint8_t> ImgPicture::row(std::uint16_t y) const {
  // Needs a picture whose rows were kept: after read_img_rows pixels is empty while height is not,
  // so the subspan would reach outside it.
  if (y >= height) return {};
  return std::span<const std::uint8_t>(pixels).subspan(static_cast<std::size_t>(y) * stride, stride);
}

namespace {

/// The reader of both forms: without rows the pixels are kept in the
/// picture, with rows each row goes to rows and none is kept.
std::expected<ImgRead, ImgError> read_img_of(std::span<const std::byte> bytes, Palette& palette, bool align,
                                             std::size_t limit, const ImgRowSink* rows) {
  utils::ByteReader in(bytes);
  const auto magic = in.u32();
  if (!magic) return std::unexpected(ImgError::cut_short);
  if (*magic != 0x1A474D49) return std::unexpected(ImgError::bad_magic);
  const auto size_field = in.u32();
  if (!size_field) return std::unexpected(ImgError::cut_short);

  ImgRead result;
  ImgPicture& picture = result.picture;
  auto format = in.u16();
  if (!format) return std::unexpected(ImgError::cut_short);
  // The mask covers every bit but the two flags and the bits of depths 1 and 8. So 0xC008 passes
  // as a format word, while a first letter "A" (0x41) leaves 0x40 and is taken as the start of a
  // name.
  if ((*format & 0x3FF6) != 0) {
    // Those two bytes begin a name; the format word follows its NUL.
    const auto rest = bytes.subspan(8);
    const auto nul = std::find(rest.begin(), rest.end(), std::byte{0});
    if (nul == rest.end()) return std::unexpected(ImgError::name_unended);
    const auto length = static_cast<std::size_t>(nul - rest.begin());
    picture.name.assign(reinterpret_cast<const char*>(rest.data()), length);
    in.seek(8 + length + 1);
    format = in.u16();
    if (!format) return std::unexpected(ImgError::cut_short);
  }
  picture.format = *format;

  // Entry 0 and the entries above the colour count stay 0. File value 1 means the first colour, so
  // the loop below starts at k = 1.
  ColourTable table{};
  if ((*format & img_palette_flag) != 0) {
    const auto count = in.u16();
    if (!count) return std::unexpected(ImgError::palette_cut_short);
    if (*count >= 255) return std::unexpected(ImgError::too_many_colours);
    const auto colours = in.bytes(3 * static_cast<std::size_t>(*count));
    if (!colours) return std::unexpected(ImgError::palette_cut_short);
    picture.palette.reserve(*count);
    for (std::size_t k = 1; k <= *count; ++k) {
      const Rgb colour{static_cast<std::uint8_t>((*colours)[3 * k - 3]),
                       static_cast<std::uint8_t>((*colours)[3 * k - 2]),
                       static_cast<std::uint8_t>((*colours)[3 * k - 1])};
      picture.palette.push_back(colour);
      table[k] = shared_index(palette, colour);
    }
  }

  const auto width = in.u16();
  const auto height = in.u16();
  if (!width || !height) return std::unexpected(ImgError::cut_short);
  picture.width = *width;
  picture.height = *height;
  picture.bits = static_cast<std::uint8_t>(*format & 0xFF);
  if (picture.bits != 1 && picture.bits != 8) return std::unexpected(ImgError::bad_depth);

  // A 1-bit picture 10 pixels wide takes (10 + 7) / 8 = 2 bytes a row, kept at a stride of 4.
  const std::size_t row_bytes = (static_cast<std::size_t>(picture.bits) * picture.width + 7) / 8;
  picture.stride = (row_bytes + 3) & ~std::size_t{3};
  const std::size_t area = static_cast<std::size_t>(picture.height) * picture.stride;
  if (area > limit) return std::unexpected(ImgError::too_large);

  std::size_t position = in.position();
  if (align) {
    position = (position + 3) & ~std::size_t{3};
    if (position > bytes.size()) return std::unexpected(ImgError::cut_short);
  }
  const bool has_palette = (*format & img_palette_flag) != 0;

  if ((*format & img_packed_flag) != 0) {
    if (!has_palette) return std::unexpected(ImgError::packed_without_palette);
    // The size field counts from the start of bytes; a value below position would make the
    // subtraction below wrap to a huge length.
    if (*size_field < position) return std::unexpected(ImgError::size_before_pixels);
    const std::size_t packed_length = std::min<std::size_t>(bytes.size(), *size_field) - position;
    if (packed_length > max_packed_bytes) return std::unexpected(ImgError::packed_too_long);
    // The 32 extra bytes count towards the stream's limit, so only output beyond area + 32 gives
    // lz_too_long; a shorter stream leaves the rest 0.
    picture.pixels.assign(area + 32, 0);
    const auto unpacked = unpack_lz_into(bytes.subspan(position, packed_length), table, picture.pixels);
    if (!unpacked) {
      switch (unpacked.error()) {
        case LzError::cut_short: return std::unexpected(ImgError::lz_cut_short);
        case LzError::reference_before: return std::unexpected(ImgError::lz_reference_before);
        case LzError::too_long: return std::unexpected(ImgError::lz_too_long);
      }
    }
    // Follows the size field, or the end of bytes if that comes first, not the place where the
    // stream's end marker stood.
    result.consumed = position + packed_length;
    if (rows != nullptr) {
      // Back references can reach into earlier rows, so the picture is unpacked whole before the
      // first row goes out. The swap leaves picture.pixels empty for the sink.
      std::vector<std::uint8_t> pixels;
      pixels.swap(picture.pixels);
      for (std::uint16_t y = 0; y < picture.height; ++y) {
        (*rows)(picture, y, std::span<const std::uint8_t>(pixels).subspan(std::size_t{y} * picture.stride, picture.stride));
      }
    }
    return result;
  }

  // A 1-bit byte holds eight pixels rather than one colour number, so it is copied untranslated.
  const bool translate = picture.bits == 8 && has_palette;
  if (translate && area == 0) return std::unexpected(ImgError::no_pixels);
  // Rows go through the table as they are copied; what no row covers (the
  // padding, rows past a short file, the 32 bytes after) stays 0, which is
  // also what table[0] gives. Rows handed out are made one at a time in a
  // row of room.
  std::vector<std::uint8_t> room;
  if (rows != nullptr) {
    room.assign(picture.stride, 0);
  } else {
    picture.pixels.assign(area + 32, 0);
  }
  const auto* source = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t y = 0; y < picture.height; ++y) {
    // Kept rows are already 0, so the loop can stop at the end of the bytes; a sink must still get
    // the remaining rows.
    if (rows == nullptr && position >= bytes.size()) break;
    const std::size_t count = position < bytes.size() ? std::min(row_bytes, bytes.size() - position) : 0;
    std::uint8_t* row = rows != nullptr ? room.data() : picture.pixels.data() + y * picture.stride;
    if (translate) {
      for (std::size_t x = 0; x < count; ++x) row[x] = table[source[position + x]];
    } else if (count > 0) {
      std::memcpy(row, source + position, count);
    }
    // Rows have no padding in the file: at 8 bits and width 5 the source moves on by 5 bytes while
    // kept rows lie 8 apart.
    position += count;
    if (rows != nullptr) {
      std::fill(room.begin() + static_cast<std::ptrdiff_t>(count), room.end(), std::uint8_t{0});
      (*rows)(picture, static_cast<std::uint16_t>(y), room);
    }
  }
  result.consumed = position;
  return result;
}

}  // namespace

std::expected<ImgRead, ImgError> read_img(std::span<const std::byte> bytes, Palette& palette, bool align,
                                          std::size_t limit) {
  return read_img_of(bytes, palette, align, limit, nullptr);
}

std::expected<ImgRead, ImgError> read_img_rows(std::span<const std::byte> bytes, Palette& palette, bool align,
                                               std::size_t limit, const ImgRowSink& rows) {
  return read_img_of(bytes, palette, align, limit, &rows);
}

}  // namespace pvr::assets
