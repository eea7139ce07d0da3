/// @file png_writer_raw.cpp Crafted PNG files for the reader's tests.
#include "support/png_writer_raw.h"

#include <array>
#include <cstdlib>

namespace pvr::test {

namespace {

// Most significant byte first, the order PNG chunk fields and the Adler-32 trailer need:
// 0x01020304 goes out as 01 02 03 04.
void put_be32(pvr::utils::Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
}

// Picks whichever neighbour lies nearest to a + b - c. The order of the tests settles ties as a,
// then b, then c, and a decoder must settle them the same way. With a = 10, b = 20, c = 15 the
// estimate is 15, the distances are 5, 5 and 0, and c wins.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

}  // namespace

std::uint32_t png_crc(pvr::utils::ByteView bytes) {
  // Built on the first call and kept: entry n is the remainder of the single byte n, worked out
  // low bit first.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The register starts as all ones and is inverted at the end, so empty input gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (auto byte : bytes) c = table[(c ^ std::to_integer<std::uint32_t>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

pvr::utils::Bytes stored_zlib(pvr::utils::ByteView raw, std::size_t block_size) {
  // The two header bytes name deflate with a 32 KiB window; read as one big-endian number they
  // must divide by 31, and 0x7801 is 31 * 991.
  pvr::utils::Bytes out = pvr::utils::make_bytes({0x78, 0x01});
  std::size_t at = 0;
  // Testing at the end gives empty input its one final block of length 0, which the stream needs.
  // block_size must be from 1 to 65535: the length field has 16 bits, and 0 would never advance.
  do {
    const std::size_t n = std::min(block_size, raw.size() - at);
    const bool last = at + n == raw.size();
    out.push_back(static_cast<std::byte>(last ? 1 : 0));  // BFINAL, BTYPE 00
    out.push_back(static_cast<std::byte>(n & 0xFF));
    out.push_back(static_cast<std::byte>(n >> 8));
    // The length is followed by its complement, both low byte first: 5 bytes give 05 00 FA FF.
    out.push_back(static_cast<std::byte>(~n & 0xFF));
    out.push_back(static_cast<std::byte>((~n >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // The check runs over the uncompressed bytes alone, without block headers, so the block size
  // doesn't change it. The single byte 1 gives a = 2 and b = 2, stored as 00 02 00 02.
  std::uint32_t a = 1, b = 0;
  for (auto byte : raw) {
    a = (a + std::to_integer<std::uint32_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(out, (b << 16) | a);
  return out;
}

pvr::utils::Bytes filtered_rows(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                const std::vector<std::uint8_t>& filters) {
  pvr::utils::Bytes out;
  out.reserve((std::size_t{width} + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t filter = filters.empty() ? 0 : filters[y % filters.size()];
    out.push_back(static_cast<std::byte>(filter));
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto at = [&](std::uint32_t px, std::uint32_t py) { return int{pixels[std::size_t{py} * width + px]}; };
      const int raw = at(x, y);
      // Neighbours outside the picture count as 0. They are read from the unfiltered pixels, since
      // a decoder predicts from rows it has already restored.
      const int left = x > 0 ? at(x - 1, y) : 0;
      const int up = y > 0 ? at(x, y - 1) : 0;
      const int up_left = x > 0 && y > 0 ? at(x - 1, y - 1) : 0;
      int predictor = 0;
      switch (filter) {
        case 1: predictor = left; break;
        case 2: predictor = up; break;
        // The sum is taken as int and so doesn't wrap at 256: 200 and 100 give 150.
        case 3: predictor = (left + up) / 2; break;
        case 4: predictor = paeth(left, up, up_left); break;
        // An unknown filter number still goes out as the row's first byte, with the pixels
        // unchanged, so a row with an invalid filter can be made.
        default: break;
      }
      // Differences wrap modulo 256: raw 5 with predictor 10 is stored as 251, and adding 10 back
      // gives 5.
      out.push_back(static_cast<std::byte>((raw - predictor) & 0xFF));
    }
  }
  return out;
}

RawPng::RawPng() : bytes_(pvr::utils::make_bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {}

RawPng& RawPng::chunk(std::string_view type, pvr::utils::ByteView data, std::uint32_t crc_change) {
  // The length counts the data alone, while the CRC covers the type and the data but not the
  // length.
  put_be32(bytes_, static_cast<std::uint32_t>(data.size()));
  pvr::utils::Bytes covered(pvr::utils::bytes_of(type).begin(), pvr::utils::bytes_of(type).end());
  covered.insert(covered.end(), data.begin(), data.end());
  bytes_.insert(bytes_.end(), covered.begin(), covered.end());
  put_be32(bytes_, png_crc(covered) ^ crc_change);
  return *this;
}

RawPng& RawPng::ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t colour_type,
                     std::uint8_t compression, std::uint8_t filter, std::uint8_t interlace) {
  pvr::utils::Bytes data;
  put_be32(data, width);
  put_be32(data, height);
  for (auto v : {bit_depth, colour_type, compression, filter, interlace}) data.push_back(static_cast<std::byte>(v));
  return chunk("IHDR", data);
}

RawPng& RawPng::plte(const std::vector<std::uint8_t>& rgb) {
  pvr::utils::Bytes data;
  for (auto v : rgb) data.push_back(static_cast<std::byte>(v));
  return chunk("PLTE", data);
}

// Cuts fall wherever piece lands, whatever the zlib blocks inside: 250 bytes with piece 100 give
// chunks of 100, 100 and 50. Empty data still gives one empty chunk; piece must be above 0 for the
// loop to advance.
RawPng& RawPng::idat(pvr::utils::ByteView data, std::size_t piece) {
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(piece, data.size() - at);
    chunk("IDAT", data.subspan(at, n));
    at += n;
  } while (at < data.size());
  return *this;
}

RawPng& RawPng::iend() { return chunk("IEND", {}); }

RawPng& RawPng::raw(pvr::utils::ByteView bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> sample_palette(std::size_t count) {
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0) {
      rgb.insert(rgb.end(), {0, 0, 0});
    } else {
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i / 2)});
    }
  }
  return rgb;
}

}  // namespace pvr::test
