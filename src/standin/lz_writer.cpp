/// @file lz_writer.cpp Packs LZ pixel streams.
#include "standin/lz_writer.h"

#include <algorithm>
#include <span>

namespace pvr::standin {

// Encodes values as an LZ stream of literals and back references, closed by the bytes 0x80 0x00.
// lz_pack_from walks the values greedily, taking the longest copy at each position and calling
// lz_reference for it. Literals must stay below 0x80, because the top bit marks a reference.
void lz_reference(utils::ByteWriter& out, std::size_t distance, std::size_t length) {
  if (length <= 17) {
    const std::size_t d = distance - 1;
    out.u8(static_cast<std::uint8_t>(0x80 | ((length - 2) << 3) | (d >> 8))).u8(static_cast<std::uint8_t>(d & 0xFF));
  } else {
    // A zero length field in bits 3 to 6 marks this form. Distance 300 with length 20 becomes 0x81
    // 0x2C 0x02.
    out.u8(static_cast<std::uint8_t>(0x80 | (distance >> 8)))
        .u8(static_cast<std::uint8_t>(distance & 0xFF))
        .u8(static_cast<std::uint8_t>(length - 18));
  }
}

utils::Bytes lz_literals(const std::vector<std::uint8_t>& values) {
  utils::ByteWriter out;
  for (const std::uint8_t v : values) out.u8(v);
  out.u8(0x80).u8(0x00);
  return out.take();
}

utils::Bytes lz_pack(const std::vector<std::uint8_t>& values, std::size_t row) {
  const std::size_t distances[] = {1, row};
  return lz_pack_from(values, distances);
}

utils::Bytes lz_pack_from(const std::vector<std::uint8_t>& values, std::span<const std::size_t> distances) {
  utils::ByteWriter out;
  std::size_t i = 0;
  const auto match = [&](std::size_t distance) {
    std::size_t n = 0;
    // A copy must start at an earlier value but may overlap itself, so distance 1 repeats one
    // value.
    if (distance == 0 || distance > i || distance > 2047) return n;
    while (i + n < values.size() && n < 273 && values[i + n] == values[i + n - distance]) ++n;
    return n;
  };
  while (i < values.size()) {
    // The longest copy; the first distance given wins a tie.
    std::size_t best = 0, best_distance = 0;
    for (const std::size_t distance : distances) {
      if (const std::size_t n = match(distance); n > best) best = n, best_distance = distance;
    }
    // Length 2 would put zero in the short form's length field, which marks the long form.
    if (best >= 3) {
      lz_reference(out, best_distance, best);
      i += best;
    } else {
      out.u8(values[i]);
      ++i;
    }
  }
  out.u8(0x80).u8(0x00);
  return out.take();
}

}  // namespace pvr::standin
