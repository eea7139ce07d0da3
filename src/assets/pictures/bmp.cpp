/// @file bmp.cpp Reading BMP files of every depth, RLE included.
#include "assets/pictures/bmp.h"

#include <algorithm>
#include <cstring>

namespace pvr::assets {
namespace {

// Turns BMP bytes into pixels of palette numbers, top row first. The header is read once and
// handed to one of two readers: a strict one for uncompressed 8-bit files, which also merges equal
// colours, and a wider one for 1, 4 and 8 bits with run-length packing. The wider reader checks
// the sizes, then lets a decoder write through a canvas that marks each pixel set, and refuses the
// picture if one was left out. Other helpers find a bitmap in an executable and put a file header
// before a bare bitmap.
constexpr std::uint64_t max_pixels = 16'777'216;

/// Reads the colour table after the info header; false when it doesn't fit.
bool read_colour_table(utils::ByteView bytes, const BmpHeader& header, std::uint64_t colours,
                       std::vector<Rgb>& palette) {
  // The table follows the 14-byte file header and an info header whose length the file gives, so a
  // longer info header moves it.
  const std::uint64_t start = 14 + std::uint64_t{header.info_size};
  // Compares by division after the start is known to lie inside the file, so neither step can
  // wrap, and no room is reserved for colours that aren't there.
  if (start > bytes.size() || (bytes.size() - start) / 4 < colours) return false;
  palette.reserve(colours);
  for (std::uint64_t i = 0; i < colours; ++i) {
    const auto* entry = bytes.data() + start + 4 * i;
    // Table entries are four bytes in the order blue, green, red and one that is not read.
    palette.push_back(Rgb{static_cast<std::uint8_t>(entry[2]), static_cast<std::uint8_t>(entry[1]),
                          static_cast<std::uint8_t>(entry[0])});
  }
  return true;
}

// Rows are padded to whole 32-bit words: 5 pixels of 8 bits are 40 bits and take 8 bytes, and so
// do 33 pixels of 1 bit.
std::uint64_t stride_of(std::uint64_t bits, std::uint64_t width) { return ((bits * width + 31) / 32) * 4; }

std::expected<BmpPicture, BmpError> read_8_bit(utils::ByteView bytes, const BmpHeader& header) {
  if ((header.info_size != 40 && header.info_size != 108 && header.info_size != 124) || header.planes != 1) {
    return std::unexpected(BmpError::bad_info_header);
  }
  if (header.bits != 8) return std::unexpected(BmpError::not_8_bits);
  if (header.compression != 0) return std::unexpected(BmpError::compressed);
  // A negative height means rows stored from the top. It is refused before the height is made
  // unsigned, where it would become a huge number.
  if (header.height < 0) return std::unexpected(BmpError::top_down);
  if (header.height == 0 || header.width <= 0) return std::unexpected(BmpError::empty);
  const std::uint64_t colours = header.colours_used == 0 ? 256 : header.colours_used;
  if (colours > 256) return std::unexpected(BmpError::too_many_colours);
  BmpPicture picture;
  if (!read_colour_table(bytes, header, colours, picture.palette)) return std::unexpected(BmpError::cut_short);

  const std::uint64_t width = static_cast<std::uint64_t>(header.width);
  const std::uint64_t height = static_cast<std::uint64_t>(header.height);
  // An offset of 0 means the pixels follow the colour table directly: with a 40-byte info header
  // and 256 colours that is 14 + 40 + 1024 = 1078.
  const std::uint64_t start = header.pixel_offset != 0 ? header.pixel_offset : 14 + header.info_size + 4 * colours;
  const std::uint64_t stride = stride_of(8, width);
  // The last row needs its padding here as well, unlike in decode_plain. The width is at least 1
  // by now, so the stride is not 0.
  if (start > bytes.size() || (bytes.size() - start) / stride < height) {
    return std::unexpected(BmpError::pixels_dont_fit);
  }

  // Each colour number becomes the lowest number of the same colour.
  const auto merged = merge_equal_colours(picture.palette);
  picture.width = header.width;
  picture.height = header.height;
  picture.bits = 8;
  picture.pixels.resize(width * height);
  for (std::uint64_t row = 0; row < height; ++row) {
    const auto* from = bytes.data() + start + row * stride;
    // File rows run from the bottom up, so file row 0 goes to the last row of the picture.
    std::uint8_t* to = picture.pixels.data() + (height - 1 - row) * width;
    for (std::uint64_t x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>(from[x]);
      // Must come before the lookup: entries of merged past the palette are 0, so a number without
      // a colour would quietly turn into colour 0.
      if (v >= colours) return std::unexpected(BmpError::pixel_above_colours);
      to[x] = merged[v];
    }
  }
  return picture;
}

/// The pixels of an any-depth picture with a mark for each one written.
struct Canvas {
  std::uint64_t width;
  std::uint64_t height;
  // Held by reference, so the vector must outlive the canvas and keep its size while decoding.
  std::vector<std::uint8_t>& pixels;
  // Kept apart from the pixels because they start as 0, which is also a colour number: the value
  // alone can't tell whether a pixel was written.
  std::vector<bool> written;

  /// File row (counted from the bottom) and column to a pixel.
  void set(std::uint64_t file_row, std::uint64_t x, std::uint8_t value) {
    // For a height of 3, file row 0 lands on row 2. There are no bounds checks here, so each
    // decoder must keep row and column inside the picture.
    const std::uint64_t at = (height - 1 - file_row) * width + x;
    pixels[at] = value;
    written[at] = true;
  }
};

std::expected<void, BmpError> decode_plain(utils::ByteView bytes, const BmpHeader& header, Canvas& canvas) {
  const std::uint64_t bits = header.bits;
  const std::uint64_t stride = stride_of(bits, canvas.width);
  // The last row counts only the bytes its pixels use, so a file that leaves out the final padding
  // still reads: 5 pixels of 8 bits need 5 bytes there, not 8.
  const std::uint64_t need = (canvas.height - 1) * stride + header.pixel_offset + (bits * canvas.width + 7) / 8;
  if (need > bytes.size()) return std::unexpected(BmpError::pixels_dont_fit);
  for (std::uint64_t row = 0; row < canvas.height; ++row) {
    const auto* from = bytes.data() + header.pixel_offset + row * stride;
    for (std::uint64_t x = 0; x < canvas.width; ++x) {
      std::uint8_t value = 0;
      if (bits == 8) {
        value = static_cast<std::uint8_t>(from[x]);
      } else if (bits == 4) {
        const auto byte = static_cast<std::uint8_t>(from[x / 2]);
        // The high half of a byte is the left pixel.
        value = (x & 1) == 0 ? byte >> 4 : byte & 15;
      } else {
        // The highest bit is the leftmost pixel: column 0 shifts by 7, column 7 by 0.
        value = (static_cast<std::uint8_t>(from[x / 8]) >> (7 - (x & 7))) & 1;
      }
      canvas.set(row, x, value);
    }
  }
  return {};
}

std::expected<void, BmpError> decode_rle8(utils::ByteView bytes, std::uint64_t offset, Canvas& canvas) {
  std::uint64_t pos = offset;
  std::uint64_t row = 0;
  std::uint64_t x = 0;
  const std::uint64_t end = bytes.size();
  const auto at = [&](std::uint64_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  while (true) {
    // The caller has made sure the offset lies inside the file and pos never moves past end, so
    // the subtraction can't wrap. Codes that run out before an end are an error even if the whole
    // picture is written.
    if (end - pos < 2) return std::unexpected(BmpError::pixels_dont_fit);
    const std::uint8_t count = at(pos);
    const std::uint8_t value = at(pos + 1);
    pos += 2;
    if (count > 0) {
      // Runs don't go on into the next row: one that passes the width is an error, which also
      // keeps the canvas write in range.
      if (x + count > canvas.width) return std::unexpected(BmpError::run_past_row);
      for (std::uint64_t i = 0; i < count; ++i) canvas.set(row, x + i, value);
      x += count;
    } else if (value == 0) {
      x = 0;
      // Ending the last row ends the picture, so the end code itself may be missing.
      if (++row >= canvas.height) return {};
    } else if (value == 1 || value == 2) {
      return {};
    } else {
      if (end - pos < value) return std::unexpected(BmpError::pixels_dont_fit);
      if (x + value > canvas.width) return std::unexpected(BmpError::run_past_row);
      for (std::uint64_t i = 0; i < value; ++i) canvas.set(row, x + i, at(pos + i));
      x += value;
      pos += value;
      // Literal pixels are padded to an even number of bytes: 3 pixels take 4 bytes. The padding
      // may be absent when the file ends there.
      if ((value & 1) != 0 && pos < end) ++pos;
    }
  }
}

std::expected<void, BmpError> decode_rle4(utils::ByteView bytes, std::uint64_t offset, Canvas& canvas) {
  // Runs may pass the row's width up to this bound; cells past the width are
  // never shown, and cells keep their values from earlier rows.
  const std::uint64_t cells = 4 * canvas.width + 28;
  // Rows are gathered here first, as a run may be longer than the row. The marks are not cleared
  // between rows, so a row that ends early takes its remaining pixels from the rows before it, and
  // these count as written.
  std::vector<std::uint8_t> buffer(cells, 0);
  std::vector<bool> marked(cells, false);
  const auto copy_row = [&](std::uint64_t row) {
    for (std::uint64_t i = 0; i < canvas.width; ++i) {
      if (marked[i]) canvas.set(row, i, buffer[i]);
    }
  };
  const auto put = [&](std::uint64_t i, std::uint8_t value) {
    buffer[i] = value;
    marked[i] = true;
  };
  std::uint64_t pos = offset;
  std::uint64_t row = 0;
  std::uint64_t x = 0;
  const std::uint64_t end = bytes.size();
  const auto at = [&](std::uint64_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  while (true) {
    if (end - pos < 2) return std::unexpected(BmpError::pixels_dont_fit);
    const std::uint8_t count = at(pos);
    const std::uint8_t value = at(pos + 1);
    pos += 2;
    if (count > 0) {
      if (x + count > cells) return std::unexpected(BmpError::run_past_row);
      // A run alternates the two halves of its byte, high half first: 5 pixels of 0x12 give 1, 2,
      // 1, 2, 1.
      for (std::uint64_t i = 0; i < count; ++i) put(x + i, (i & 1) == 0 ? value >> 4 : value & 15);
      x += count;
    } else if (value == 0) {
      // The row reaches the canvas only at its end code, so this must come before row moves on.
      copy_row(row);
      x = 0;
      if (++row >= canvas.height) return {};
    } else if (value == 1) {
      // The end code first copies the row under way, which may have had no row end of its own;
      // code 2 below stops without copying it.
      copy_row(row);
      return {};
    } else if (value == 2) {
      return {};
    } else {
      // Two pixels share a byte, rounded up: 5 pixels take 3 bytes, and one more byte of padding
      // makes the length even.
      const std::uint64_t data = (std::uint64_t{value} + 1) / 2;
      if (end - pos < data) return std::unexpected(BmpError::pixels_dont_fit);
      if (x + value > cells) return std::unexpected(BmpError::run_past_row);
      for (std::uint64_t i = 0; i < value; ++i) {
        const std::uint8_t byte = at(pos + i / 2);
        put(x + i, (i & 1) == 0 ? byte >> 4 : byte & 15);
      }
      x += value;
      pos += data;
      if ((data & 1) != 0 && pos < end) ++pos;
    }
  }
}

std::expected<BmpPicture, BmpError> read_any_depth(utils::ByteView bytes, const BmpHeader& header) {
  if (header.info_size < 40) return std::unexpected(BmpError::bad_info_header);
  BmpPicture picture;
  if (header.bits <= 8) {
    // A colour count with the top bit set is taken as 0, which stands for the full table of the
    // depth.
    const std::uint32_t used = header.colours_used >= 0x80000000u ? 0 : header.colours_used;
    // A count of 0 means two to the power of the depth: 16 colours for 4 bits, 256 for 8.
    const std::uint64_t colours = used == 0 ? std::uint64_t{1} << header.bits : used;
    if (colours > 256) return std::unexpected(BmpError::too_many_colours);
    if (!read_colour_table(bytes, header, colours, picture.palette)) return std::unexpected(BmpError::cut_short);
  }
  if (header.height < 0) return std::unexpected(BmpError::top_down);
  if (header.height == 0 || header.width <= 0) return std::unexpected(BmpError::empty);
  if (header.bits == 24 || header.bits == 32) return std::unexpected(BmpError::true_colour);
  if (header.bits != 1 && header.bits != 4 && header.bits != 8) return std::unexpected(BmpError::bad_depth);
  // The decoders and the size limits below subtract the offset from the file's size and rely on
  // this check.
  if (header.pixel_offset >= bytes.size()) return std::unexpected(BmpError::pixels_dont_fit);

  // 1-bit pictures are read as plain whatever their compression field says.
  const bool packed = header.compression != 0 && header.bits != 1;
  const std::uint64_t width = static_cast<std::uint64_t>(header.width);
  const std::uint64_t height = static_cast<std::uint64_t>(header.height);
  const std::uint64_t n = width * height;
  const std::uint64_t data = bytes.size() - header.pixel_offset;
  // A two-byte run gives at most 255 pixels, under 128 a byte, and plain data at most 8 a byte, at
  // 1 bit. The claimed size is held to this before the pixels are allocated, so a tiny file can't
  // ask for a huge picture.
  if (packed && n > 128 * data) return std::unexpected(BmpError::pixels_unwritten);
  if (!packed && n > 8 * data) return std::unexpected(BmpError::pixels_dont_fit);
  if (n > max_pixels) return std::unexpected(BmpError::too_many_pixels);

  picture.width = header.width;
  picture.height = header.height;
  picture.bits = header.bits;
  picture.pixels.assign(n, 0);
  Canvas canvas{width, height, picture.pixels, std::vector<bool>(n, false)};
  std::expected<void, BmpError> decoded;
  if (!packed) {
    decoded = decode_plain(bytes, header, canvas);
  } else if (header.bits == 4) {
    decoded = decode_rle4(bytes, header.pixel_offset, canvas);
  } else {
    decoded = decode_rle8(bytes, header.pixel_offset, canvas);
  }
  if (!decoded) return std::unexpected(decoded.error());
  // Packed data may end before it fills the picture, so success of the decoder alone isn't enough.
  if (std::find(canvas.written.begin(), canvas.written.end(), false) != canvas.written.end()) {
    return std::unexpected(BmpError::pixels_unwritten);
  }
  return picture;
}

}  // namespace

std::expected<BmpHeader, BmpError> read_bmp_header(utils::ByteView bytes) {
  if (bytes.size() < 2 || bytes[0] != std::byte{'B'} || bytes[1] != std::byte{'M'}) {
    return std::unexpected(BmpError::not_bmp);
  }
  // 54 bytes are the file header of 14 and the smallest info header of 40, which covers the fields
  // read below.
  if (bytes.size() < 54) return std::unexpected(BmpError::cut_short);
  BmpHeader header;
  header.pixel_offset = utils::get_u32(bytes, 10);
  header.info_size = utils::get_u32(bytes, 14);
  header.width = static_cast<std::int32_t>(utils::get_u32(bytes, 18));
  // Read as signed so that the readers can tell a top-down picture by its negative height.
  header.height = static_cast<std::int32_t>(utils::get_u32(bytes, 22));
  header.planes = utils::get_u16(bytes, 26);
  header.bits = utils::get_u16(bytes, 28);
  header.compression = utils::get_u32(bytes, 30);
  header.colours_used = utils::get_u32(bytes, 46);
  return header;
}

std::array<std::uint8_t, 256> merge_equal_colours(std::span<const Rgb> palette) {
  std::array<std::uint8_t, 256> merged{};
  for (std::size_t j = 0; j < palette.size() && j < merged.size(); ++j) {
    merged[j] = static_cast<std::uint8_t>(j);
    // Searches from the front and stops at the first match, so the lowest number wins: red, blue,
    // red gives 0, 1, 0. A colour always equals itself, so a number without an earlier match stays
    // as it is.
    for (std::size_t i = 0; i < j; ++i) {
      if (palette[i] == palette[j]) {
        merged[j] = static_cast<std::uint8_t>(i);
        break;
      }
    }
  }
  return merged;
}

std::expected<BmpPicture, BmpError> read_bmp(utils::ByteView bytes, bool any_depth) {
  const auto header = read_bmp_header(bytes);
  if (!header) return std::unexpected(header.error());
  return any_depth ? read_any_depth(bytes, *header) : read_8_bit(bytes, *header);
}

std::expected<utils::ByteView, ResourceError> exe_bitmap_resource(utils::ByteView exe, std::uint32_t number) {
  // Type 2 is the Windows resource type for bitmaps. Such a resource has no file header, so it
  // needs bmp_file_of_dib before read_bmp can take it.
  return exe_resource(exe, std::uint32_t{2}, number);
}

utils::Bytes bmp_file_of_dib(utils::ByteView dib) {
  // If the info header can't be read, the pixel offset stays at the end of the data.
  std::uint64_t pixel_offset = dib.size();
  const auto header_size = utils::load_u32(dib, 0);
  const auto bits = utils::load_u16(dib, 14);
  const auto used = utils::load_u32(dib, 32);
  if (header_size && bits && used && dib.size() >= 40) {
    std::uint64_t colours = *used;
    if (colours == 0 && *bits <= 8) colours = std::uint64_t{1} << *bits;
    // With a 40-byte header, compression 3 puts three 32-bit colour masks between the header and
    // the colours, which moves the pixels by 12 bytes.
    const std::uint64_t masks = (*header_size == 40 && utils::get_u32(dib, 16) == 3) ? 12 : 0;
    // Header, masks and colours add up to where the pixels start: 40 + 4 * 256 = 1064 for 8 bits,
    // written as 1078 with the file header. A colour count too large for the data is held to its
    // end.
    pixel_offset = std::min<std::uint64_t>(*header_size + masks + 4 * colours, dib.size());
  }
  utils::ByteWriter out;
  out.text("BM")
      .u32(static_cast<std::uint32_t>(dib.size() + 14))
      .u32(0)
      .u32(static_cast<std::uint32_t>(pixel_offset + 14))
      .bytes(dib);
  return out.take();
}

}  // namespace pvr::assets
