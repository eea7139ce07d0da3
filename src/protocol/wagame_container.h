/// @file wagame_container.h The `.WAgame` recording file split into its map
/// block, header block and body, and joined back.
#pragma once

#include <cstdint>
#include <expected>

#include "filesystem/file_checks.h"
#include "utils/bytes.h"

namespace pvr::protocol::wagame {

/// The largest recording file the readers take: the cap of every whole-file
/// reader of the program.
inline constexpr std::size_t kRecordingFileCap = pvr::filesystem::kFileReadCap;

/// A recording split into its parts; owns copies of their bytes.
struct WagameContainer {
  std::uint16_t file_version = 0;
  pvr::utils::Bytes map_block;
  pvr::utils::Bytes header_block;
  /// Every byte after the header block; may be empty.
  pvr::utils::Bytes body;
  friend bool operator==(const WagameContainer&, const WagameContainer&) = default;
};

/// Why a file doesn't split; container_error_code gives the number it is
/// reported under.
enum class ContainerError : std::uint8_t {
  not_wagame = 0,          ///< fewer than 4 bytes, or no "WA" magic
  bad_version = 1,         ///< file version 0 or above 20
  map_cut_short = 2,
  map_empty = 3,
  version_one = 4,         ///< file version 1 (tested after the map block)
  header_cut_short = 5,
  header_empty = 6,
  too_large = 7,           ///< more than kRecordingFileCap bytes
};

/// What read_wagame_block refuses.
enum class BlockError : std::uint8_t { cut_short = 0, empty = 1 };

/// Splits a whole file (already in memory). Never reads outside the span.
std::expected<WagameContainer, ContainerError> read_wagame_container(pvr::utils::ByteView file);

/// Reads one block of a u32 length and that many bytes at the cursor and
/// moves past it; the block is a view into the cursor's span.
std::expected<pvr::utils::ByteView, BlockError> read_wagame_block(pvr::utils::ByteReader& cursor);

/// Joins the parts into a file. Checks nothing: the caller gives blocks of 1
/// to 2^32 - 1 bytes.
pvr::utils::Bytes write_wagame_container(const WagameContainer& container);

/// The signed number under which a fault is reported ("WA's error {}").
int container_error_code(ContainerError error);

}  // namespace pvr::protocol::wagame
