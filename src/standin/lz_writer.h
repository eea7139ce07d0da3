/// @file lz_writer.h Packs bytes into the LZ stream of IMG pictures and
/// sprite blocks,.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "utils/bytes.h"

namespace pvr::standin {

/// Literal codes only (each value below 0x80), then the end marker.
pvr::utils::Bytes lz_literals(const std::vector<std::uint8_t>& values);

/// A packed stream of values below 0x80 using runs (distance 1) and copies
/// of the row above (distance row), then the end marker.
pvr::utils::Bytes lz_pack(const std::vector<std::uint8_t>& values, std::size_t row);

/// A packed stream using copies from any of the distances (each 1..2047;
/// the longest copy wins, the first distance given on a tie), then the end
/// marker: lz_pack is this with the distances 1 and `row`.
pvr::utils::Bytes lz_pack_from(const std::vector<std::uint8_t>& values, std::span<const std::size_t> distances);

/// One back reference command of the given distance and length: the short
/// form for lengths 3..17 (distance 1..2048), else the long one (18..273,
/// distance 1..2047).
void lz_reference(pvr::utils::ByteWriter& out, std::size_t distance, std::size_t length);

}  // namespace pvr::standin
