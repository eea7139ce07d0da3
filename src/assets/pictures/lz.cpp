/// @file lz.cpp Unpacking of the LZ pixel streams.
#include "assets/pictures/lz.h"

namespace pvr::assets {
namespace {

/// Output that grows a vector up to a limit.
struct GrowingOutput {
  std::vector<std::uint8_t>& bytes;
  std::size_t limit;
  std::size_t size() const { return bytes.size(); }
  std::uint8_t* grow(std::size_t count) {
    const std::size_t old = bytes.size();
    bytes.resize(old + count);
    return bytes.data();
  }
};

/// Output into a fixed buffer whose size is the limit.
struct FixedOutput {
  std::span<std::uint8_t> buffer;
  std::size_t used = 0;
  std::size_t limit;
  std::size_t size() const { return used; }
  std::uint8_t* grow(std::size_t count) {
    used += count;
    return buffer.data();
  }
};

template <class Output>
std::expected<std::size_t, LzError> unpack(std::span<const std::byte> input, const ColourTable& table,
                                           Output& out) {
  const std::size_t end = input.size();
  const std::size_t limit = out.limit;
  std::size_t pos = 0;
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(input[i]); };
  while (true) {
    if (pos >= end) return std::unexpected(LzError::cut_short);
    const std::uint8_t f = at(pos);
    const std::size_t size = out.size();
    if (f < 0x80) {
      if (size >= limit) return std::unexpected(LzError::too_long);
      out.grow(1)[size] = table[f];
      ++pos;
      continue;
    }
    if (pos + 1 >= end) return std::unexpected(LzError::cut_short);
    const std::size_t d = (static_cast<std::size_t>(f & 7) << 8) | at(pos + 1);
    const std::size_t n = (f >> 3) & 15;
    std::size_t distance = 0;
    std::size_t length = 0;
    std::size_t command = 2;
    if (n != 0) {
      distance = d + 1;
      length = n + 2;
    } else if (d == 0) {
      return pos + 2;  // the end marker
    } else {
      if (pos + 2 >= end) return std::unexpected(LzError::cut_short);
      distance = d;
      length = static_cast<std::size_t>(at(pos + 2)) + 18;
      command = 3;
    }
    if (distance > size) return std::unexpected(LzError::reference_before);
    if (limit - size < length) return std::unexpected(LzError::too_long);
    // Byte by byte: a reference shorter than its length repeats what it writes.
    std::uint8_t* data = out.grow(length);
    const std::size_t from = size - distance;
    for (std::size_t i = 0; i < length; ++i) data[size + i] = data[from + i];
    pos += command;
  }
}

}  // namespace

std::expected<LzOutput, LzError> unpack_lz(std::span<const std::byte> input, const ColourTable& table,
                                           std::size_t limit) {
  LzOutput result;
  GrowingOutput out{result.bytes, limit};
  const auto consumed = unpack(input, table, out);
  if (!consumed) return std::unexpected(consumed.error());
  result.consumed = *consumed;
  return result;
}

std::expected<LzSpan, LzError> unpack_lz_into(std::span<const std::byte> input, const ColourTable& table,
                                              std::span<std::uint8_t> output) {
  FixedOutput out{output, 0, output.size()};
  const auto consumed = unpack(input, table, out);
  if (!consumed) return std::unexpected(consumed.error());
  return LzSpan{out.used, *consumed};
}

}  // namespace pvr::assets
