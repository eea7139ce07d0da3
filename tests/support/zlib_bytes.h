/// @file zlib_bytes.h Whole-buffer zlib packing for stored test outputs.
#pragma once

#include <cstddef>
#include <optional>

#include "utils/bytes.h"

namespace pvr::test {

/// The bytes as one zlib stream at the best compression.
utils::Bytes zlib_pack(utils::ByteView raw);

/// A zlib stream unpacked; none unless it holds exactly size bytes.
std::optional<utils::Bytes> zlib_unpack(utils::ByteView packed, std::size_t size);

}  // namespace pvr::test
