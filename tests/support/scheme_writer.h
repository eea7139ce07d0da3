/// @file scheme_writer.h Writes the outside game's scheme files (".wsc") for
/// tests: the bytes "SCHM", a version byte, then the first bytes of a block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "utils/bytes.h"

namespace pvr::test {

/// A scheme file: "SCHM", the version byte (any value), then `body`.
pvr::utils::Bytes scheme_file(std::uint8_t version, std::span<const std::uint8_t> body);

/// A block's first bytes of a plausible scheme: general options and the
/// standard weapons' settings from a seeded pattern (every weapon byte within
/// its setting's range), super weapons zero; `size` bytes (216 or 292).
std::vector<std::uint8_t> scheme_body(std::size_t size, std::uint32_t seed);

}  // namespace pvr::test
