/// @file png_writer_raw.h A PNG fixture writer for crafted files: chunks in
/// any order with right or wrong CRCs, and zlib streams of stored blocks, all
/// written from the file format alone (no compression library).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "utils/bytes.h"

namespace pvr::test {

/// CRC-32 as PNG and zlib define it (polynomial 0xEDB88320, from 0).
std::uint32_t png_crc(pvr::utils::ByteView bytes);

/// A zlib stream holding the bytes in stored (uncompressed) blocks of at most
/// block_size bytes, with its Adler-32 check.
pvr::utils::Bytes stored_zlib(pvr::utils::ByteView raw, std::size_t block_size = 65'535);

/// Rows as a PNG stores them before compression: each row a filter byte, then
/// width pixel bytes. Row y uses filters[y % filters.size()] (0 when empty) and
/// the pixels are filtered for real, one byte per pixel.
pvr::utils::Bytes filtered_rows(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                const std::vector<std::uint8_t>& filters = {});

/// Builds a PNG chunk by chunk. Every chunk is length, type, data, CRC.
class RawPng {
 public:
  RawPng();  // starts with the signature

  /// A chunk with its right CRC, or with crc_change xor-ed into it.
  RawPng& chunk(std::string_view type, pvr::utils::ByteView data, std::uint32_t crc_change = 0);
  RawPng& ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth = 8, std::uint8_t colour_type = 3,
               std::uint8_t compression = 0, std::uint8_t filter = 0, std::uint8_t interlace = 0);
  /// A PLTE chunk of RGB triples.
  RawPng& plte(const std::vector<std::uint8_t>& rgb);
  /// The data as IDAT chunks of at most piece bytes each.
  RawPng& idat(pvr::utils::ByteView data, std::size_t piece = 1 << 20);
  RawPng& iend();
  /// Raw bytes appended as they are (a cut-off chunk, garbage after IEND).
  RawPng& raw(pvr::utils::ByteView bytes);

  const pvr::utils::Bytes& bytes() const { return bytes_; }

 private:
  pvr::utils::Bytes bytes_;
};

/// Palette entries of count colours: colour 0 black, colour i (i, 255 - i, i / 2).
std::vector<std::uint8_t> sample_palette(std::size_t count);

}  // namespace pvr::test
