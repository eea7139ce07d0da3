/// @file lz.cpp Unpacking of the LZ pixel streams.
#include "assets/pictures/lz.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace pvr::assets {
namespace {

/// The first room a growing output takes.
constexpr std::size_t kFirstRoom = 4096;

/// Copies count bytes (at least 4) between ranges that don't overlap, in
/// fixed-size pieces the compiler turns into plain moves; the last piece
/// ends at the last byte and may write some bytes twice, with equal values.
[[gnu::always_inline]] inline void copy_apart(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count >= 16) {
    for (std::size_t i = 0; i + 16 < count; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  }
}

/// Copies a back reference of length bytes (3 to 273) from distance bytes
/// before `to`. A reference shorter than its length repeats the bytes it
/// writes: each byte must be read after it was written. So a source that
/// ends before the destination starts is copied as a block; distance 1
/// repeats one byte; a distance of 8 or more goes in 8-byte steps, each
/// reading bytes written before it; a shorter one goes byte by byte.
[[gnu::always_inline]] inline void copy_reference(std::uint8_t* to, std::size_t distance, std::size_t length) {
  const std::uint8_t* from = to - distance;
  if (distance >= length && length >= 4) {
    copy_apart(to, from, length);
  } else if (distance == 1) {
    std::memset(to, *from, length);
  } else if (distance >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) std::memcpy(to + i, from + i, 8);
    for (; i < length; ++i) to[i] = from[i];
  } else {
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

/// Unpacks into `data`, whose first `room` bytes are writable. When a
/// command needs more, grow(wanted) gives a buffer of at least wanted bytes
/// holding what was written (never asked beyond limit). Gives the input
/// bytes read and sets size to the bytes written.
template <class Grow>
std::expected<std::size_t, LzError> unpack(std::span<const std::byte> input, const ColourTable& table,
                                           std::size_t limit, std::uint8_t* data, std::size_t room,
                                           std::size_t& size, Grow&& grow) {
  const std::size_t end = input.size();
  const auto at = [&input](std::size_t i) { return std::to_integer<std::uint8_t>(input[i]); };
  std::size_t pos = 0;
  size = 0;
  for (;;) {
    if (pos >= end) return std::unexpected(LzError::cut_short);
    const std::uint8_t f = at(pos);
    if (f < 0x80) {
      if (size >= limit) return std::unexpected(LzError::too_long);
      if (size == room) std::tie(data, room) = grow(size + 1);
      // The literals up to the next command, the end of the input or of
      // the room (which never passes the limit).
      const std::size_t run_end = pos + std::min(end - pos, room - size);
      do {
        data[size++] = table[at(pos++)];
      } while (pos < run_end && at(pos) < 0x80);
      continue;
    }
    if (pos + 1 >= end) return std::unexpected(LzError::cut_short);
    const std::size_t d = (static_cast<std::size_t>(f & 7) << 8) | at(pos + 1);
    const std::size_t n = (f >> 3) & 15;
    std::size_t distance = d + 1;
    std::size_t length = n + 2;
    std::size_t command = 2;
    if (n == 0) {
      if (d == 0) return pos + 2;  // the end marker
      if (pos + 2 >= end) return std::unexpected(LzError::cut_short);
      distance = d;
      length = static_cast<std::size_t>(at(pos + 2)) + 18;
      command = 3;
    }
    if (distance > size) return std::unexpected(LzError::reference_before);
    if (limit - size < length) return std::unexpected(LzError::too_long);
    if (room - size < length) std::tie(data, room) = grow(size + length);
    copy_reference(data + size, distance, length);
    size += length;
    pos += command;
  }
}

}  // namespace

std::expected<LzOutput, LzError> unpack_lz(std::span<const std::byte> input, const ColourTable& table,
                                           std::size_t limit) {
  LzOutput result;
  std::vector<std::uint8_t>& bytes = result.bytes;
  // Room doubles as the output grows, up to the limit.
  const auto grow = [&bytes, limit](std::size_t wanted) {
    bytes.resize(std::min(limit, std::max({wanted, 2 * bytes.size(), kFirstRoom})));
    return std::pair{bytes.data(), bytes.size()};
  };
  std::size_t size = 0;
  const auto consumed = unpack(input, table, limit, nullptr, 0, size, grow);
  if (!consumed) return std::unexpected(consumed.error());
  bytes.resize(size);
  result.consumed = *consumed;
  return result;
}

std::expected<LzSpan, LzError> unpack_lz_into(std::span<const std::byte> input, const ColourTable& table,
                                              std::span<std::uint8_t> output) {
  // The buffer is the limit: a command never needs more room than it has.
  const auto no_growth = [&output](std::size_t) { return std::pair{output.data(), output.size()}; };
  std::size_t size = 0;
  const auto consumed = unpack(input, table, output.size(), output.data(), output.size(), size, no_growth);
  if (!consumed) return std::unexpected(consumed.error());
  return LzSpan{size, *consumed};
}

}  // namespace pvr::assets
