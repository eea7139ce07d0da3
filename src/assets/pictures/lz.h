/// @file lz.h The LZ scheme that packs the pixels of IMG pictures, sprite
/// blocks and land-file pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace pvr::assets {

enum class LzError : std::uint8_t {
  cut_short = 0,        ///< the input ends before the end marker
  reference_before = 1, ///< a back reference reaches before the first byte
  too_long = 2,         ///< the output would grow beyond the limit
};

struct LzOutput {
  std::vector<std::uint8_t> bytes;
  std::size_t consumed = 0;  ///< input bytes read, end marker included
};

/// The most bytes a stream unpacks to per packed byte: a long reference
/// takes 3 bytes and writes up to 273.
inline constexpr std::size_t kLzMostBytesPerPackedByte = 91;

/// A 256-byte translation of literal codes (only the first 128 are reachable).
using ColourTable = std::array<std::uint8_t, 256>;

/// Unpacks a stream: literals go through the table, back references copy
/// bytes already unpacked. The output never holds more than limit bytes.
std::expected<LzOutput, LzError> unpack_lz(std::span<const std::byte> input, const ColourTable& table,
                                           std::size_t limit);

/// What unpack_lz_into wrote: the count of bytes and the input bytes read.
struct LzSpan {
  std::size_t size = 0;
  std::size_t consumed = 0;
};

/// The same, unpacking straight into a caller's buffer whose size is the limit.
std::expected<LzSpan, LzError> unpack_lz_into(std::span<const std::byte> input, const ColourTable& table,
                                              std::span<std::uint8_t> output);

}  // namespace pvr::assets
