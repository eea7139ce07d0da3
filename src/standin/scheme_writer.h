/// @file scheme_writer.h Writes the outside game's scheme files (".wsc"): the bytes
/// "SCHM", a version byte, then the first bytes of a block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "standin/pe_writer.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// A scheme file: "SCHM", the version byte (any value), then `body`.
pvr::utils::Bytes scheme_file(std::uint8_t version, std::span<const std::uint8_t> body);

/// A block's first bytes of a plausible scheme: general options and the
/// standard weapons' settings from a seeded pattern (every weapon byte within
/// its setting's range), super weapons zero; `size` bytes (216 or 292).
std::vector<std::uint8_t> scheme_body(std::size_t size, std::uint32_t seed);

/// The 17 built-in schemes as resources of a WA.exe (type "SCHEMES", the
/// game's resource ids): scheme n is scheme_file of scheme_body(n as seed),
/// version 2 (297 bytes) for schemes 5 and 17, version 1 (221 bytes) for the
/// others. Add a version_resource and hand them to write_pe.
std::vector<PeResource> builtin_scheme_resources();
/// The resource id of built-in scheme n (1-17) in WA.exe.
std::uint32_t builtin_scheme_resource_id(int number);

}  // namespace pvr::standin
